// The script side of the player's start, end to end: the launch starts the
// runtime (internal calls first), the engine registers the player's classes,
// the global managers load from "mainData" with the DurnexManager among
// them, and from then on engine objects get script objects of the right
// script class and script calls reach the engine's log with their traces.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Goes through the player's launch instead of installing a manager by hand. Each test calls
// StartPlayer first; it writes a small managers file into a temporary directory and loads it back,
// so the DurnexManager under test comes from serialized data. TearDown then takes down the
// persistent manager, the base directory and the engine.
class ScriptingStartupTest : public ::testing::Test
{
protected:
    // The launch: runtime first, then the engine without graphics, then
    // every global manager from the managers file.
    void StartPlayer()
    {
        RuntimeInitialize();
        // The records start over with each launch, since a test compares CatcherRuns with exactly
        // 1.
        CommonClassesTest::ResetRecords();
        const char* const arguments[] = {""};
        ASSERT_TRUE(StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments));
        // Both images are declared before the managers load, because the loaded manager opens its
        // assemblies by these names.
        Durnex::DeclareImage("OrvelEngine.dll", &CommonClassesTest::RegisterEngineImage);
        Durnex::DeclareImage("GameScripts.dll", &CommonClassesTest::RegisterGameImage);

        // The classes have to be registered before CreateObjectOfClass below can make a
        // DurnexManager from its class id.
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();

        // The managers file holds the script manager with the two assemblies.
        SetBaseDirectory(m_Data.Path());
        {
            // This manager serves only to produce the file. It is deleted before loading, so the
            // instance the tests see is the one read back.
            auto* written = static_cast<DurnexManager*>(
                CreateObjectOfClass(DurnexManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(written, nullptr);
            // The order of the names carries over to GetAssemblyImages: index 0 is the engine
            // image and index 1 the game image.
            written->GetAssemblyNames().push_back("OrvelEngine.dll");
            written->GetAssemblyNames().push_back("GameScripts.dll");
            SerializedFileWriter writer;
            writer.AddObject(1, *written);
            // The writer takes the object's data in AddObject, so the object can go before the
            // file is written.
            DeleteObject(written);
            ASSERT_TRUE(writer.WriteFile(m_Data.File(kGlobalManagersPath)));
        }
        // The persistent manager has to exist before the load, and the base directory must already
        // point at the temporary folder that kGlobalManagersPath is resolved in.
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        // The result is kept, not asserted, so that a test can compare it; an empty string means
        // the load reported no error.
        m_LoadError = PlayerLoadGlobalManagers(kGlobalManagersPath);
    }
    void TearDown() override
    {
        // Closes the persistent manager while the engine is still running; the temporary directory
        // is a member and goes last, with the fixture.
        DestroyPersistentManager();
        ClearBaseDirectory();
        ShutdownEngine();
    }

    TestSupport::TempDirectory m_Data{"player-data"};
    std::string m_LoadError;
};

TEST_F(ScriptingStartupTest, TheManagersFileBringsUpTheScriptManagerInSlotFive)
{
    StartPlayer();
    EXPECT_EQ("", m_LoadError);
    // Stops the test if the runtime is not up, because the following lines read its domain and the
    // manager.
    ASSERT_TRUE(IsScriptingRuntimeStarted());
    EXPECT_STREQ(kScriptRootDomainName, Durnex::DomainName(ScriptRuntimeDomain()));

    DurnexManager* manager = DurnexManagerInstance();
    ASSERT_NE(nullptr, manager);
    // Both accessors must lead to the same object, whichever one a caller uses.
    EXPECT_EQ(manager, ScriptingManagerInstance());
    // Loaded from the file, not made from code.
    EXPECT_GT(manager->GetInstanceID(), 0);
    ASSERT_EQ(2u, manager->GetAssemblyNames().size());
    ASSERT_EQ(2u, manager->GetAssemblyImages().size());
    // The first assembly named in the file must be the one the engine treats as its own script
    // image.
    EXPECT_EQ(manager->GetAssemblyImages()[0], GetEngineScriptImage());
    EXPECT_NE(nullptr, manager->GetAssemblyImages()[1]);
    EXPECT_NE(nullptr, manager->GetCommonClasses().durnexBehaviour);
    EXPECT_EQ(CommonClassesTest::CatcherRuns(), 1);
}

TEST_F(ScriptingStartupTest, EngineObjectsGetScriptObjectsOfTheirMappedScriptClass)
{
    StartPlayer();
    // A fatal assertion inside StartPlayer ends only that function, not the test, so the manager
    // is checked again before anything depends on it.
    ASSERT_NE(nullptr, DurnexManagerInstance());

    auto* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, gameObject);
    ASSERT_NE(nullptr, transform);
    gameObject->ResetToDefaults();
    transform->ResetToDefaults();

    // The first request creates the script object and links both sides: it carries the transform's
    // instance id and its native pointer. The repeated request below must return this same object,
    // not a second one.
    ScriptingObjectPtr scriptTransform = GetOrCreateScriptObject(transform);
    ASSERT_NE(nullptr, scriptTransform);
    EXPECT_STREQ("Transform", ScriptClassName(ScriptObjectClass(scriptTransform)));
    EXPECT_EQ(transform->GetInstanceID(), GetScriptObjectInstanceId(scriptTransform));
    EXPECT_EQ(transform, GetScriptObjectNativePtr(scriptTransform));
    EXPECT_EQ(scriptTransform, GetOrCreateScriptObject(transform));

    // The other way in, by instance id alone. Nothing has asked for this game object's script
    // object before, so the call has to create it.
    ScriptingObjectPtr scriptGameObject = ScriptObjectFromInstanceId(gameObject->GetInstanceID());
    ASSERT_NE(nullptr, scriptGameObject);
    EXPECT_STREQ("GameObject", ScriptClassName(ScriptObjectClass(scriptGameObject)));

    // Saved before the deletion, since the transform can't be read afterwards.
    const InstanceID transformId = transform->GetInstanceID();
    DeleteObject(transform);
    // The script side outlives the engine object: same id, no native object.
    EXPECT_EQ(transformId, GetScriptObjectInstanceId(scriptTransform));
    EXPECT_EQ(nullptr, GetScriptObjectNativePtr(scriptTransform));
}

TEST_F(ScriptingStartupTest, AGameScriptBecomesAnAssetAndAComponentInstance)
{
    StartPlayer();
    ASSERT_NE(nullptr, DurnexManagerInstance());
    ScriptClass player = FindScriptClass("GameScripts.dll", "", "Player");
    ASSERT_NE(nullptr, player);

    // The script asset is made straight from the class. The manager must then find this same asset
    // when asked for the class.
    DurnexScript* script = CreateDurnexScriptForClass(player);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(player, script->GetScriptClass());
    EXPECT_EQ(kScriptTypeBehaviour, script->GetScriptType());
    EXPECT_EQ(script, DurnexManagerInstance()->FindScriptForClass(player));

    auto* behaviour =
        static_cast<DurnexBehaviour*>(CreateObjectOfClass(DurnexBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, behaviour);
    behaviour->ResetToDefaults();
    // The behaviour refers to its script by instance id, not by pointer. Setting it is what gives
    // the behaviour its script instance, so the validity check comes right after.
    behaviour->SetScript(script->GetInstanceID());
    ASSERT_TRUE(behaviour->IsInstanceValid());
    EXPECT_EQ(player, ScriptObjectClass(behaviour->GetInstance()));
    // The instance points back to the behaviour as its native object, just as the script object of
    // a built-in component does.
    EXPECT_EQ(behaviour, GetScriptObjectNativePtr(behaviour->GetInstance()));
    // Both hold the class's one cache.
    EXPECT_EQ(script->GetScriptCache(), behaviour->GetScriptCache());
    // For a behaviour the script object is the instance it already has; creating another would
    // split the component's state in two.
    EXPECT_EQ(behaviour->GetInstance(), GetOrCreateScriptObject(behaviour));
}
} // namespace
