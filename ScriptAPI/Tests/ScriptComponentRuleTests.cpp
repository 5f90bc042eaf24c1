// The rules script classes declare with the engine's attribute classes, as
// the engine enforces them when it adds components: it asks script code
// (OrvelEngine.AttributeHelperEngine) on the player's start-up.
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "ScriptAPI/BoxCollider2D.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ScriptComponentRuleTests
{
using namespace SceneTest;

namespace
{
// RegisterRuleScripts is declared under this name, and SetUp and WithAsset open and search it by
// the same name; if they differ, the class lookups come back empty.
constexpr const char* kRuleImage = "RuleScripts.dll";

// The bodies are empty because the rules under test live in the attributes that
// RegisterRuleScripts attaches to each class. The C++ bases must match the parents named there.
class Needy : public E::DurnexBehaviour {};
class NeedyChild : public Needy {};
class Single : public E::DurnexBehaviour {};
class SingleChild : public Single {};
class Plain : public E::DurnexBehaviour {};

// Runs as the image's registration callback. The engine and game images are opened first, since
// the builders name DurnexBehaviour as a parent and BoxCollider2D, Marker and Pinger as required
// types.
void RegisterRuleScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    OpenImage(kGameImage);
    auto needs = [](Ref<System::Type> type) { return Attr<E::NeedsComponentAttribute>(type); };
    // Two attributes: the long path, each type in attribute order.
    ClassBuilder<Needy>(image, "", "Needy")
        .Parent<E::DurnexBehaviour>()
        .Attribute(needs(SceneTest::TypeOf<E::BoxCollider2D>()))
        .Attribute(needs(SceneTest::TypeOf<Marker>()))
        .Build();
    // One attribute of its own, above its base's: the child's type comes first.
    ClassBuilder<NeedyChild>(image, "", "NeedyChild").Parent<Needy>().Attribute(needs(SceneTest::TypeOf<Pinger>())).Build();
    ClassBuilder<Single>(image, "", "Single")
        .Parent<E::DurnexBehaviour>()
        .Attribute(Attr(ClassOf<E::OneInstancePerObjectAttribute>()))
        .Build();
    // SingleChild carries no attribute of its own, so a refusal that involves it shows that the
    // rule reaches down from Single.
    ClassBuilder<SingleChild>(image, "", "SingleChild").Parent<Single>().Build();
    ClassBuilder<Plain>(image, "", "Plain").Parent<E::DurnexBehaviour>().Build();
}

class ScriptComponentRuleTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Declaring binds the name to the callback, so it has to come before OpenImage. The base
        // fixture is set up before either.
        Durnex::DeclareImage(kRuleImage, &RegisterRuleScripts);
        ASSERT_NE(Durnex::OpenImage(kRuleImage), nullptr);
    }

    // The class with a script asset of its own.
    ScriptClass WithAsset(const char* name)
    {
        // Looks in the rule image first and falls back to the game image, which is how "Marker"
        // and "Pinger" are found. A script asset is made just when the manager has none for the
        // class, so asking twice for one class adds no second asset.
        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage(kRuleImage), "", name);
        if (klass == nullptr)
            klass = Durnex::FindClass(Durnex::FindOpenImage(kGameImage), "", name);
        EXPECT_NE(klass, nullptr) << name;
        if (m_Manager->FindScriptForClass(klass) == nullptr)
        {
            EXPECT_NE(CreateDurnexScriptForClass(klass), nullptr) << name;
        }
        return klass;
    }

    static GameObject& NewGameObject(const char* name) { return CreateGameObjectWithComponents(name, {"Transform"}); }

    // Lists display names in component order, so one comparison checks which components were added
    // and where they stand.
    static std::vector<std::string> Describe(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(GetComponentDisplayName(*gameObject.GetComponentAtIndex(i)));
        return names;
    }
};
} // namespace

TEST_F(ScriptComponentRuleTest, RequiredEngineClassesAndScriptsComeFirstInTheHelpersOrder)
{
    WithAsset("Marker");
    WithAsset("Pinger");
    ScriptClass needy = WithAsset("Needy");
    ScriptClass needyChild = WithAsset("NeedyChild");
    GameObject& robot = NewGameObject("Robot");
    std::string error;
    // Needy requires BoxCollider2D and Marker, so this single add puts three components after
    // Transform. The returned component is the requested Needy, not one of those added for it.
    Component* added = AddComponent(robot, 114, needy, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(static_cast<DurnexBehaviour*>(added)->GetScriptClass(), needy);
    EXPECT_EQ(Describe(robot), (std::vector<std::string>{"Transform", "BoxCollider2D", "Marker (Script)", "Needy (Script)"}));
    // Met requirements are not added again; a required component may still be removed.
    ASSERT_NE(AddComponent(robot, 114, needy, &error), nullptr) << error;
    // Four components were there, and the second Needy adds just itself: 4 + 1 = 5.
    EXPECT_EQ(robot.GetComponentCount(), 5);
    // Index 2 is the Marker that both Needy components require.
    EXPECT_TRUE(CanRemoveComponent(*robot.GetComponentAtIndex(2), &error));

    // The class's own requirement before its base's.
    GameObject& child = NewGameObject("Child");
    ASSERT_NE(AddComponent(child, 114, needyChild, &error), nullptr) << error;
    EXPECT_EQ(Describe(child),
              (std::vector<std::string>{"Transform", "Pinger (Script)", "BoxCollider2D", "Marker (Script)", "NeedyChild (Script)"}));
}

TEST_F(ScriptComponentRuleTest, OneInstancePerObjectRefusesASecondOfTheMarkedFamily)
{
    ScriptClass single = WithAsset("Single");
    ScriptClass child = WithAsset("SingleChild");
    ScriptClass plain = WithAsset("Plain");
    GameObject& first = NewGameObject("First");
    std::string error;
    ASSERT_NE(AddComponent(first, 114, single, &error), nullptr) << error;
    // A derived class counts as the same family, so the Single already present blocks SingleChild
    // and the add returns null with the reason in error.
    EXPECT_EQ(AddComponent(first, 114, child, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'SingleChild' to First because a 'Single' is already added to the game object!");
    // Classes without the attribute may come twice.
    ASSERT_NE(AddComponent(first, 114, plain, &error), nullptr) << error;
    ASSERT_NE(AddComponent(first, 114, plain, &error), nullptr) << error;

    GameObject& second = NewGameObject("Second");
    ASSERT_NE(AddComponent(second, 114, child, &error), nullptr) << error;
    EXPECT_EQ(AddComponent(second, 114, single, &error), nullptr);
    // Here the derived component came first and the class that carries the attribute is refused.
    // The message then has a second line, which the refusal of SingleChild above does not have.
    EXPECT_EQ(error, "Can't add 'Single' to Second because a 'SingleChild' is already added to the game object!\n"
                     "A GameObject can only contain one 'Single' component");
}
} // namespace ScriptComponentRuleTests
