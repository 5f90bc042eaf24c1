// The script module's serialized classes through their one transfer body,
// end to end: an object filled with values other than the defaults is
// written, read back into a fresh object and compared field by field, and
// its type tree is walked over the written bytes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
// Fills script-module objects with chosen values, passes each through ExpectObjectRoundTrip into a
// second object and checks the copy through its getters. The asset tests need only the runtime:
// the fixture initializes it, registers the fixture classes and runs the class registrations
// before any object is made from its class ID. The behaviour test needs a live script instance as
// well, so its own fixture starts the script system with an engine image and an image holding a
// class built from C++. The values written into that instance have to travel with the component.
class ScriptAssetRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
    }
    void TearDown() override { ShutdownEngine(); }

    template<class T>
    static T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        return *static_cast<T*>(object);
    }
};
} // namespace

TEST_F(ScriptAssetRoundTrip, TextAsset)
{
    TextAsset& source = Make<TextAsset>();
    source.SetName("notes");
    // The length is given twice because the text holds a null character. "line one", the newline
    // and "line" make 13 characters, the null is the 14th and "two" ends at 17. Without the
    // explicit length the text would stop at 13 and the test would no longer cover embedded nulls.
    source.SetScriptText(EngineString(std::string("line one\nline\0two", 17).c_str(), 17));
    source.SetPathName(EngineString("Assets/notes.txt"));
    TextAsset& copy = Make<TextAsset>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_STREQ(copy.GetName(), "notes");
    EXPECT_EQ(EngineStringText(copy.GetScriptText()), EngineStringText(source.GetScriptText()));
    EXPECT_EQ(EngineStringText(copy.GetPathName()), "Assets/notes.txt");
}

TEST_F(ScriptAssetRoundTrip, DurnexScript)
{
    // The properties hash has no setter: the source takes every field from
    // a stream of its own layout first.
    const std::vector<uint8_t> file = WriteBytes(0, [](BinaryWriteTransfer& transfer) {
        std::string name = "Mover", className = "Mover", nameSpace = "Game.Motion", assembly = "Game.dll";
        int32_t executionOrder = -150;
        uint32_t propertiesHash = 0xC0FFEE;
        bool isEditorScript = true;
        // The calls pass no field names, so their order alone is the layout: it has to match the
        // order in which DurnexScript reads its fields. Swapping two of them would put values into
        // the wrong fields.
        transfer.Transfer(name);
        transfer.Transfer(executionOrder);
        transfer.Transfer(propertiesHash);
        transfer.Transfer(className);
        transfer.Transfer(nameSpace);
        transfer.Transfer(assembly);
        transfer.Transfer(isEditorScript);
    });
    DurnexScript& source = Make<DurnexScript>();
    ASSERT_TRUE(ReadBytes(file, 0, [&](BinaryReadTransfer& transfer) { source.ReadObjectData(transfer); }));
    // Checked on the source first, so that a stream that was read wrongly shows up here and not as
    // a round trip failure further down.
    ASSERT_EQ(source.GetPropertiesHash(), 0xC0FFEEu);
    ASSERT_TRUE(source.IsEditorScript());

    DurnexScript& copy = Make<DurnexScript>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_STREQ(copy.GetName(), "Mover");
    EXPECT_EQ(copy.GetExecutionOrder(), -150);
    EXPECT_EQ(copy.GetPropertiesHash(), 0xC0FFEEu);
    EXPECT_EQ(EngineStringText(copy.GetClassName()), "Mover");
    EXPECT_EQ(EngineStringText(copy.GetNamespace()), "Game.Motion");
    EXPECT_EQ(EngineStringText(copy.GetAssemblyName()), "Game.dll");
    EXPECT_TRUE(copy.IsEditorScript());
}

TEST_F(ScriptAssetRoundTrip, DurnexManager)
{
    DurnexManager& source = Make<DurnexManager>();
    // Inserted out of order on purpose: the container keeps its entries sorted by instance ID, so
    // 40, -8, 12 must come back as -8, 12, 40.
    for (InstanceID id : {40, -8, 12})
        source.GetScripts().insert(PPtr<DurnexScript>(id));
    // The empty name in the middle must keep its place; dropping it would shift "Game.dll" from
    // index 2 to 1.
    source.GetAssemblyNames() = {"OrvelEngine.dll", "", "Game.dll"};
    DurnexManager& copy = Make<DurnexManager>();
    // Reading must replace what the target already holds. If it merged instead, 99 would turn up
    // in the ID list compared below.
    copy.GetScripts().insert(PPtr<DurnexScript>(99));
    ExpectObjectRoundTrip(source, copy);

    std::vector<InstanceID> ids;
    for (const PPtr<DurnexScript>& script : copy.GetScripts())
        ids.push_back(script.GetInstanceID());
    EXPECT_EQ(ids, (std::vector<InstanceID>{-8, 12, 40}));
    std::vector<std::string> names;
    for (const EngineString& name : copy.GetAssemblyNames())
        names.push_back(EngineStringText(name));
    EXPECT_EQ(names, (std::vector<std::string>{"OrvelEngine.dll", "", "Game.dll"}));
}

namespace
{
using CommonClassesTest::EngineObjectLayout;

constexpr const char* kRoundTripImageName = "RoundTripScripts.dll";

class Walker : public EngineObjectLayout
{
public:
    int32_t steps;
    float pace;
};

void RegisterWalkerImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    // The parent lives in another image than the one being registered, so that image is opened and
    // searched first; the builder needs the class itself, not its name.
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<Walker>(image, "", "Walker").Parent(behaviour).Field("steps", &Walker::steps).Field("pace", &Walker::pace).Build();
}

class ScriptComponentRoundTrip : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&CommonClassesTest::RegisterEngineImage, kRoundTripImageName, &RegisterWalkerImage); }
    void TearDown() override
    {
        // The scene objects go first, while the script system that their instances belong to is
        // still running.
        DeleteSceneObjects();
        StopScripts();
    }
};
} // namespace

TEST_F(ScriptComponentRoundTrip, DurnexBehaviour)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kRoundTripImageName), "", "Walker");
    ASSERT_NE(klass, nullptr);
    DurnexScript* script = CreateDurnexScriptForClass(klass);
    ASSERT_NE(script, nullptr);

    GameObject& gameObject = MakeGameObject("Walker");
    DurnexBehaviour* source = Make<DurnexBehaviour>();
    source->SetScript(script->GetInstanceID());
    gameObject.AddComponentInternal(source);
    source->SetEnabled(false);
    source->SetBehaviourName(EngineString("walker"));
    ASSERT_NE(source->GetInstance(), nullptr);
    // The cast holds because the script was created for the class built from Walker. Writing
    // straight into the instance means the copy can get 31 and 1.75 only through the transfer.
    auto& walker = *static_cast<Walker*>(source->GetInstance());
    walker.steps = 31;
    walker.pace = 1.75f;

    for (TransferOptions options : {TransferOptions(0), TransferOptions(kSkipHierarchyLinks)})
    {
        SCOPED_TRACE(options);
        DurnexBehaviour* copy = Make<DurnexBehaviour>();
        ExpectObjectRoundTrip(*source, *copy, options);
        // With options 0 the copy carries the game object's ID; with kSkipHierarchyLinks that link
        // reads back as 0. The script reference and the instance's fields are expected in both
        // passes.
        EXPECT_EQ(copy->GetGameObjectInstanceID(), options == 0 ? gameObject.GetInstanceID() : 0);
        EXPECT_FALSE(copy->GetEnabled());
        EXPECT_EQ(copy->GetScriptId(), script->GetInstanceID());
        EXPECT_EQ(copy->GetBehaviourName(), EngineString("walker"));
        ASSERT_NE(copy->GetInstance(), nullptr);
        const auto& copied = *static_cast<Walker*>(copy->GetInstance());
        EXPECT_EQ(copied.steps, 31);
        EXPECT_EQ(copied.pace, 1.75f);
    }
}
