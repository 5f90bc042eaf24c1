// Level loading from script code end to end: a player bundle written to disk
// by the data folder writer, the player's own launch, and a script
// coroutine that yields the AsyncOperation of Application.LoadLevelAsync and
// goes on once the level from the file has replaced the first one.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace LevelLoadScriptTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// One constant serves both places that need the name: the image declared when the runtime starts
// and the list handed to the manager in SetUp. The two have to agree for LevelLoader to be found.
constexpr const char* kLevelScripts = "LevelScripts.dll";

// Loads a level in a coroutine and notes what it saw on either side of the wait.
class LevelLoader : public E::DurnexBehaviour
{
public:
    // Must be set before the coroutine starts, since Load reads it in its first step.
    Ref<System::String> levelName;
    Ref<System::String> nameBefore;
    Ref<System::String> nameAfter;
    // Null when the load was refused. The tests read it as soon as MakeLoader returns, before a
    // frame has run.
    Ref<E::AsyncOperation> operation;
    bool operationDoneOnResume;
    bool resumed;

    // Runs in two halves. Everything up to the yield happens inside StartCoroutine; the rest runs
    // in a later frame, once the wait is over. The fields are how the tests see both halves.
    Durnex::Enumerator Load()
    {
        nameBefore = E::Application::get_loadedLevelName();
        operation = E::Application::LoadLevelAsync(levelName);
        // A refused load yields null here, and the coroutine still has to resume: two of the tests
        // run frames until it does.
        co_yield operation;
        // A refused load leaves no operation to look into, so the null check comes before m_Ptr is
        // read and the done flag then ends up false.
        auto* native = operation.Get() != nullptr ? static_cast<::AsyncOperation*>(operation->m_Ptr) : nullptr;
        operationDoneOnResume = native != nullptr && native->HasFinished();
        nameAfter = E::Application::get_loadedLevelName();
        // Set last, because the frame loop stops on this flag: once it is true, the name and the
        // done flag above are already written.
        resumed = true;
    }
};

void RegisterLevelScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // LevelLoader derives from an engine class, so the engine's image is opened before the class
    // is built on it.
    OpenImage("OrvelEngine.dll");
    // The strings are the names the runtime knows the members by. StartCoroutine asks for "Load"
    // by name, so renaming it here alone would break MakeLoader.
    ClassBuilder<LevelLoader>(image, "", "LevelLoader")
        .Parent<E::DurnexBehaviour>()
        .Field("levelName", &LevelLoader::levelName)
        .Field("nameBefore", &LevelLoader::nameBefore)
        .Field("nameAfter", &LevelLoader::nameAfter)
        .Field("operation", &LevelLoader::operation)
        .Field("operationDoneOnResume", &LevelLoader::operationDoneOnResume)
        .Field("resumed", &LevelLoader::resumed)
        .Method<&LevelLoader::Load>("Load")
        .Build();
}

// The player's runtime start, with the game's image declared beside the engine's.
bool StartRuntimeWithLevelScripts(const char* managedFolder, const char* dataFolder, int32_t argumentCount,
                                  const char* const* arguments)
{
    // A failed start is passed on at once, and the game's image is declared only on a runtime that
    // is up.
    if (!StartScriptRuntime(managedFolder, dataFolder, argumentCount, arguments))
        return false;
    Durnex::DeclareImage(kLevelScripts, &RegisterLevelScripts);
    return true;
}

std::vector<std::string> LiveGameObjectNames()
{
    std::vector<::Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
    std::vector<std::string> names;
    for (::Object* object : objects)
        names.push_back(object->GetName());
    // Sorted so that the tests can compare against a fixed list whatever order the search returns.
    // Duplicates stay, so a second object of the same name would fail the comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// Every live game object with its components (the transform roots first).
void DestroyLiveGameObjects()
{
    std::vector<::Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, false);
    // Ids are kept instead of pointers because destroying one object may take others of the list
    // with it. Each id is looked up again just before use, and one that no longer resolves is
    // skipped.
    std::vector<InstanceID> ids;
    for (::Object* object : gameObjects)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
        if (::Object* object = FindLiveObject(id))
            DestroyObjectImmediate(object);
}

class LevelLoadScriptTest : public ::testing::Test
{
protected:
    static constexpr const char* kProgramArguments[] = {"player"};

    void SetUp() override
    {
        FakeShell::Instance().Reset();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        // Has to come before the launch: it brings up an engine of its own to write the files and
        // shuts it down again.
        WriteBundle();
        // In place before the launch, so that the player's own start goes through the function
        // that also declares the game's image.
        SetScriptRuntimeStarter(&StartRuntimeWithLevelScripts);
        {
            // Ends with this block, so messages of the launch do not reach the captures the tests
            // open later.
            const TestSupport::LogCapture launching;
            EngineSetCommandLine(1, kProgramArguments);
            EngineStartWithoutGraphics(m_Bundle.Path().c_str());
            // Installed before graphics start, so that the start creates the fake device; the
            // assertion after the block checks that it did.
            engine_test::FakeGfxDevice::InstallFactory();
            EngineStartGraphics();
            EngineLoadFirstScene();
        }
        ASSERT_NE(engine_test::FakeGfxDevice::Active(), nullptr);
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kLevelScripts});
    }
    void TearDown() override
    {
        // The reference is dropped first, while the script runtime that owns the object is still
        // up.
        m_Loader = nullptr;
        // The scene's script components give their caches back to the
        // manager before it goes, and it goes before the player does.
        DestroyLiveGameObjects();
        DurnexTest::RemoveDurnexManager(m_Manager);
        ShutdownPlayer(true, true);
        engine_test::FakeGfxDevice::DestroyActive();
        ShutdownRuntime();
        // The starter and the device factory are cleared so that they do not carry over to tests
        // that run later in the same process.
        SetScriptRuntimeStarter(nullptr);
        engine_test::FakeGfxDevice::RemoveFactory();
        FakeShell::Instance().Reset();
    }

    // Two levels: a title with a camera, then a forest with a tree.
    void WriteBundle()
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        {
            DataFolderDescription description;
            DataFolderScene title;
            title.path = "Assets/Scenes/Title.scene";
            title.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
            DataFolderScene forest;
            forest.path = "Assets/Scenes/Forest.scene";
            forest.gameObjects = {{"Tree", -1, Vector3f(2.0f, 0.0f, 0.0f), {}, true}};
            // The order counts: the launch opens the first entry, so Title is the scene at
            // start-up and Forest is reached only by its name.
            description.scenes = {title, forest};
            const TestSupport::LogCapture writing;
            // An expectation, not an assertion: a failed write must not return early and leave
            // this engine running past the shutdown below.
            EXPECT_TRUE(WriteDataFolder(m_Bundle.File("Data"), description));
        }
        ShutdownEngine();
    }

    // A loader on a game object the level load keeps.
    void MakeLoader(const std::string& level)
    {
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Loader"));
            m_Loader = holder->AddComponent<LevelLoader>();
            // The length is passed along because a level name may hold a NUL, where a plain C
            // string would end.
            m_Loader->levelName = Durnex::NewStringWithLength(level.data(), static_cast<int32_t>(level.size()));
            // Without this the level load would destroy the holder along with the old scene, and
            // the coroutine would never resume to report.
            RegisterDontDestroyOnLoad(static_cast<::Object*>(GetScriptObjectNativePtr(holder.Get())));
            // Comes last, as this call already runs Load up to its yield and so uses the level
            // name set above.
            m_Loader->StartCoroutine(Durnex::NewString("Load"));
        });
        ASSERT_EQ(raised, nullptr);
        ASSERT_NE(m_Loader.Get(), nullptr);
    }

    void RunFramesUntilResumed()
    {
        // Gives up after 500 frames, about a second of sleeping at 2 ms each, and reports nothing
        // itself. Callers check the resumed flag afterwards.
        for (int frame = 0; frame < 500 && !m_Loader->resumed; ++frame)
        {
            EngineRunFrame();
            SleepSeconds(0.002);
        }
    }

    TestSupport::TempDirectory m_Bundle{"level-scripts"};
    DurnexManager* m_Manager = nullptr;
    Ref<LevelLoader> m_Loader;
};

TEST_F(LevelLoadScriptTest, ACoroutineWaitsForTheLevelFileToReplaceTheScene)
{
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera"}));
    MakeLoader("Forest");
    ASSERT_NE(m_Loader->operation.Get(), nullptr);
    // The first scene, read at start-up, is build level 0.
    EXPECT_EQ(Durnex::StringToUtf8(m_Loader->nameBefore.Get()), "Title");
    EXPECT_FALSE(m_Loader->resumed);
    RunFramesUntilResumed();
    ASSERT_TRUE(m_Loader->resumed);
    EXPECT_TRUE(m_Loader->operationDoneOnResume);
    EXPECT_EQ(Durnex::StringToUtf8(m_Loader->nameAfter.Get()), "Forest");
    // Camera went with the title scene, Tree came from the file, and Loader stayed because it was
    // registered to survive the load.
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Loader", "Tree"}));
}

TEST_F(LevelLoadScriptTest, AnUnknownLevelGivesNullAndTheCoroutineGoesOn)
{
    // Opened before MakeLoader, because the refusal is logged while the coroutine takes its first
    // step.
    const TestSupport::LogCapture log;
    MakeLoader("Desert");
    EXPECT_EQ(m_Loader->operation.Get(), nullptr);
    RunFramesUntilResumed();
    EXPECT_TRUE(m_Loader->resumed);
    EXPECT_EQ(Durnex::StringToUtf8(m_Loader->nameAfter.Get()), "Title");
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Loader"}));
    const std::vector<std::string> messages = log.Messages();
    // Exactly one message: the coroutine asks once, and the frames run afterwards must not repeat
    // the complaint.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) {
                                return message.find("Level 'Desert' (-1) couldn't be loaded because it has not been added to the build settings.") !=
                                       std::string::npos;
                            }),
              1);
}
// A level name holding a NUL, as a script may build one: cut there, it
// would name the forest.
const std::string kForestCutAtNul("Forest\0x", 8);

struct NulNameLoadCase
{
    // Only a label for the failure trace. Each case calls the same LoadLevelAsync overload, and
    // the two flags make the difference.
    const char* how;
    bool additive;
    bool mustComplete;
};

TEST_F(LevelLoadScriptTest, ALevelNameHoldingANulLoadsNothingAndGivesNull)
{
    const TestSupport::LogCapture log;
    MakeLoader(kForestCutAtNul);
    EXPECT_EQ(m_Loader->operation.Get(), nullptr);
    // Every way a script loads a level by name: replacing or additive, each
    // with and without forced completion.
    const NulNameLoadCase cases[] = {
        {"LoadLevel", false, true},
        {"LoadLevelAsync", false, false},
        {"LoadLevelAdditive", true, true},
        {"LoadLevelAdditiveAsync", true, false},
    };
    for (const NulNameLoadCase& c : cases)
    {
        SCOPED_TRACE(c.how);
        Ref<E::AsyncOperation> operation;
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            // All eight characters are passed: the six of "Forest", the NUL and the x. A refusal
            // shows as a null operation and not as a script exception, which is why both are
            // checked.
            operation = E::Application::LoadLevelAsync(
                Durnex::NewStringWithLength(kForestCutAtNul.data(), static_cast<int32_t>(kForestCutAtNul.size())), -1,
                c.additive, c.mustComplete);
        });
        EXPECT_EQ(raised, nullptr);
        EXPECT_EQ(operation.Get(), nullptr);
    }
    RunFramesUntilResumed();
    EXPECT_TRUE(m_Loader->resumed);
    // Frames enough for a queued load to have replaced or joined the scene.
    for (int frame = 0; frame < 50; ++frame)
    {
        EngineRunFrame();
        SleepSeconds(0.002);
    }
    // Asked for afresh, since the loader's nameAfter was noted at its resume, before the extra
    // frames ran.
    EXPECT_EQ(Durnex::StringToUtf8(E::Application::get_loadedLevelName().Get()), "Title");
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Loader"}));
    const std::vector<std::string> messages = log.Messages();
    // Five refusals: one from the loader's coroutine and one for each of the four cases. The
    // message spells the NUL out as a backslash and a zero, so the whole name can be read in the
    // log.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) {
                                return message.find("Level 'Forest\\0x' couldn't be loaded because its name holds "
                                                    "a NUL character.") != std::string::npos;
                            }),
              5);
}
} // namespace
} // namespace LevelLoadScriptTests
