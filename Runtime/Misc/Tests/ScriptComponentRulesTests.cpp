// What the bridge tells the object model about script components when they
// are added and removed: script assets, destruction in progress and the
// script calls that add components. (The attribute rules are asked of the
// engine's own script classes; their tests sit with those classes.)
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
// Checks which script components may be added to a game object, which may be destroyed, and what
// the script calls report when they refuse. The fixture starts the script runtime with an engine
// image and a small image of rule scripts, both built in memory by the two register functions.
// Tests look a class up by name, give it a script asset where needed, add it to a game object and
// then read the component list and the log. Game objects made on the way are remembered by id, so
// that TearDown can destroy them before the scripts stop.
constexpr const char* kRuleScriptsImage = "RuleScripts.dll";

void RegisterEngineImageWithRigidbody(Durnex::Image* image)
{
    using namespace Durnex;
    CommonClassesTest::RegisterEngineImage(image);
    // Component is looked up as the parent, so the common engine classes have to be registered
    // first.
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Rigidbody", FindClass(image, "OrvelEngine", "Component"));
}

void RegisterRuleScripts(Durnex::Image* image)
{
    using namespace Durnex;
    typedef ClassBuilder<CommonClassesTest::EngineObjectLayout> Builder;
    // The engine image has to be open before it can be found by name, and the behaviour class that
    // both scripts derive from is taken from it.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");

    Builder(image, "", "Helper").Parent(behaviour).Build();
    // Abstract, so it can have a script asset but no component can be made from it.
    Builder(image, "", "Unfinished").Parent(behaviour).Abstract().Build();
}

class ScriptComponentRulesTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&RegisterEngineImageWithRigidbody, kRuleScriptsImage, &RegisterRuleScripts); }
    void TearDown() override
    {
        // Ids are kept instead of pointers, so an object that died during its test is looked up
        // again and not reached through a stale pointer.
        for (InstanceID id : m_Made)
            DestroyObjectImmediate(FindLiveObject(id));
        // Swapping with an empty vector gives the storage back at once, which clear() need not do.
        std::vector<InstanceID>().swap(m_Made);
        DeleteSceneObjects();
        StopScripts();
    }

    static ScriptClass ClassNamed(const char* name)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kRuleScriptsImage), "", name);
        // An ASSERT can only be used in a function returning void, so a missing class is reported
        // here and null is still returned.
        EXPECT_NE(klass, nullptr) << name;
        return klass;
    }
    // The class with a script asset of its own.
    static ScriptClass WithAsset(const char* name)
    {
        ScriptClass klass = ClassNamed(name);
        EXPECT_NE(CreateDurnexScriptForClass(klass), nullptr) << name;
        return klass;
    }

    GameObject& NewGameObject(const char* name)
    {
        // The Transform counts as a component, so a new game object starts with a count of 1.
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Lists the components in their stored order, so a comparison checks the order of adding as
    // well as the names.
    static std::vector<std::string> Describe(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(GetComponentDisplayName(*gameObject.GetComponentAtIndex(i)));
        return names;
    }

    std::vector<InstanceID> m_Made;
};
} // namespace

TEST_F(ScriptComponentRulesTest, AbstractScriptIsRefusedByItsAsset)
{
    ScriptClass unfinished = WithAsset("Unfinished");
    GameObject& gameObject = NewGameObject("Host");
    std::string error;
    EXPECT_EQ(AddComponent(gameObject, 114, unfinished, &error), nullptr);
    EXPECT_EQ(error, "Can't add script behaviour Unfinished. The script class can't be abstract!");
    // Only the Transform is there: the refused script left nothing behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(ScriptComponentRulesTest, ScriptComponentInDestructionIsNotDestroyedAgain)
{
    ScriptClass helper = WithAsset("Helper");
    GameObject& gameObject = NewGameObject("Host");
    std::string error;
    Component* added = AddComponent(gameObject, 114, helper, &error);
    ASSERT_NE(added, nullptr) << error;
    // Marks the component as being destroyed while it is still attached, the state it would be in
    // during its own OnDisable or OnDestroy.
    added->WillDestroy();
    DestroyObjectImmediate(added);
    EXPECT_TRUE(m_Log->HasError(
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
    // Transform and Helper are both still there, so the second destruction was refused rather than
    // half done.
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
}

TEST_F(ScriptComponentRulesTest, ScriptCallsMakeGameObjectsAndAddComponentsByType)
{
    GameObject& unnamed = CreateGameObjectFromScript(nullptr);
    // This object did not come from NewGameObject, so its id is added by hand for TearDown.
    m_Made.push_back(unnamed.GetInstanceID());
    EXPECT_STREQ(unnamed.GetName(), "New Game Object");
    EXPECT_TRUE(unnamed.IsActive());
    EXPECT_EQ(Describe(unnamed), (std::vector<std::string>{"Transform"}));
    GameObject& named = CreateGameObjectFromScript(NewScriptString("Crate"));
    m_Made.push_back(named.GetInstanceID());
    EXPECT_STREQ(named.GetName(), "Crate");

    // A script class without a script asset gets one on the way.
    ScriptClass helper = ClassNamed("Helper");
    // ClassNamed makes no asset, unlike WithAsset. This has to hold first, or the check after the
    // call would prove nothing.
    ASSERT_EQ(m_Manager->FindScriptForClass(helper), nullptr);
    EXPECT_NE(AddComponentFromScript(&named, ScriptClassTypeObject(helper)), nullptr);
    EXPECT_NE(m_Manager->FindScriptForClass(helper), nullptr);

    ScriptClass rigidbody = FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "Rigidbody");
    ASSERT_NE(rigidbody, nullptr);
    EXPECT_NE(AddComponentFromScript(&named, ScriptClassTypeObject(rigidbody)), nullptr);
    EXPECT_EQ(Describe(named), (std::vector<std::string>{"Transform", "Helper (Script)", "Rigidbody"}));

    // Emptied so that the single entry expected below can only come from the second Rigidbody.
    m_Log->Clear();
    EXPECT_EQ(AddComponentFromScript(&named, ScriptClassTypeObject(rigidbody)), nullptr);
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Can't add component 'Rigidbody' to Crate because such a component is already added to the game object!");
    // The refusal is logged as a plain message, not as an error, and carries the game object's id.
    EXPECT_EQ(entries[0].mode, kLogModeLog);
    EXPECT_EQ(entries[0].instanceId, named.GetInstanceID());
    EXPECT_EQ(AddComponentFromScript(&named, nullptr), nullptr);
    // Still the one entry from before: a null type adds nothing and logs nothing.
    EXPECT_EQ(m_Log->Count(), 1u);
}
