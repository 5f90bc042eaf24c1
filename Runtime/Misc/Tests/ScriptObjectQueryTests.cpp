// Object descriptions, tag names that must exist, and components looked up
// by engine class or by script.
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
// Registered by the player's class list; the test needs no header of it.
constexpr ClassID kLightClassID = 108;

// Adds engine components to the scene that the shared Fixture provides. Each test builds its own
// game objects, attaches scripts with AddScript and built-in components with the helper below,
// then compares a query's answer with the pointers it kept.
class ScriptObjectQueryTest : public Fixture
{
protected:
    // Creates the component by class id alone, which lets a test use a class whose header it
    // doesn't include. The cast to Component is unchecked, so classId must belong to a component
    // class. A failed creation is recorded as a test failure and gives null.
    static Component* AddEngineComponent(GameObject& gameObject, ClassID classId)
    {
        Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << classId;
        if (object == nullptr)
            return nullptr;
        // Defaults are set before the object is attached, so the game object receives a component
        // that already holds its default values.
        object->ResetToDefaults();
        gameObject.AddComponentInternal(static_cast<Component*>(object));
        return static_cast<Component*>(object);
    }
};

TEST_F(ScriptObjectQueryTest, DescriptionsNameTheObjectAndItsType)
{
    GameObject& lamp = MakeGameObject("Lamp");
    Component* light = AddEngineComponent(lamp, kLightClassID);
    GameObject& holder = MakeGameObject("Holder");
    // The last argument is the script's namespace. It comes back as "Game.Receiver" in the
    // description, while Pinger, added without one, is shown with no leading dot.
    DurnexBehaviour* receiver = AddScript(holder, "Receiver", true, "Game");
    DurnexBehaviour* pinger = AddScript(holder, "Pinger");

    struct Case
    {
        Object* object;
        const char* expected;
    };
    // A component has no name of its own here: the game object's name stands first and the type in
    // parentheses tells the rows apart. For script components the type is the script class, not
    // DurnexBehaviour.
    const Case cases[] = {
        {nullptr, "null"},
        {light, "Lamp (OrvelEngine.Light)"},
        {&lamp, "Lamp (OrvelEngine.GameObject)"},
        {lamp.GetTransform(), "Lamp (OrvelEngine.Transform)"},
        {receiver, "Holder (Game.Receiver)"},
        {pinger, "Holder (Pinger)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GetObjectDescription(c.object), c.expected);
    }
}

TEST_F(ScriptObjectQueryTest, AnUnknownTagNameRaisesTheEngineException)
{
    // The default tags are registered first so that the two known names have ids to compare with;
    // the failing lookup below then differs in its name alone.
    RegisterDefaultTagsAndLayers();
    EXPECT_EQ(TagNameToIdOrThrow(NewScriptString("Player")), static_cast<uint32_t>(kPlayerTag));
    EXPECT_EQ(TagNameToIdOrThrow(NewScriptString("MainCamera")), static_cast<uint32_t>(kMainCameraTag));

    // Two separate marks: returned is set if the call comes back normally, raised if the wrapper
    // was caught. The checks at the end need both, since a catch block that is never entered would
    // otherwise pass unnoticed.
    bool returned = false;
    System::Exception* raised = nullptr;
    // Capturing starts before the throwing call because the fallback case in the handler looks for
    // a message logged while the exception is made.
    TestSupport::LogCapture capture;
    try
    {
        TagNameToIdOrThrow(NewScriptString("Nobody"));
        returned = true;
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        raised = wrapper.Exception();
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(ScriptExceptionMessage(raised), "Tag: Nobody is not defined!");
        ScriptClass klass = ScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(raised));
        std::string logged;
        // The messages are joined into one string, so the class name is found whichever message
        // carries it.
        for (const std::string& message : capture.Messages())
            logged += message + "\n";
        // Without the class in the engine image the runtime names it in the log and raises a plain one.
        if (FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "OrvelException") != nullptr)
            EXPECT_STREQ(ScriptClassName(klass), "OrvelException");
        else
            EXPECT_NE(logged.find("OrvelEngine.OrvelException"), std::string::npos) << logged;
    }
    EXPECT_FALSE(returned);
    EXPECT_NE(raised, nullptr);
}

TEST_F(ScriptObjectQueryTest, ComponentsAreFoundByEngineClassOrByScript)
{
    GameObject& gameObject = MakeGameObject("Mixed");
    DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
    DurnexBehaviour* receiver = AddScript(gameObject, "Receiver", true, "Game");
    gameObject.Activate();
    DurnexScript* pingerScript = pinger->GetScript();
    DurnexScript* baseScript = CreateDurnexScriptForClass(ClassNamed("", "BaseReceiver"));
    DurnexScript* damageableScript = CreateDurnexScriptForClass(ClassNamed("", "Damageable"));
    ASSERT_NE(pingerScript, nullptr);
    ASSERT_NE(baseScript, nullptr);

    struct Case
    {
        const char* what;
        ClassID classId;
        DurnexScript* script;
        Component* expected;
    };
    // The class id decides whether the script counts. Component with pingerScript still gives the
    // transform, so the script is ignored there; DurnexBehaviour without a script gives null
    // although two behaviours are attached. With a script, a component of a derived class matches
    // too: BaseReceiver finds the receiver.
    const Case cases[] = {
        {"engine class", Transform::kClassID, nullptr, gameObject.GetTransform()},
        {"engine base class", Component::kClassID, pingerScript, gameObject.GetTransform()},
        {"script component without a script", DurnexBehaviour::kClassID, nullptr, nullptr},
        {"the script's own class", DurnexBehaviour::kClassID, pingerScript, pinger},
        {"a base class of the script", DurnexBehaviour::kClassID, baseScript, receiver},
        {"a script nobody has", DurnexBehaviour::kClassID, damageableScript, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindComponentByClassOrScript(gameObject, c.classId, c.script), c.expected);
    }

    // The conversion checks the object's class: a behaviour comes back as the same pointer, while
    // another component, a game object or null gives null.
    EXPECT_EQ(AsDurnexBehaviour(receiver), receiver);
    EXPECT_EQ(AsDurnexBehaviour(gameObject.GetTransform()), nullptr);
    EXPECT_EQ(AsDurnexBehaviour(&gameObject), nullptr);
    EXPECT_EQ(AsDurnexBehaviour(nullptr), nullptr);
}
} // namespace
} // namespace MessageTest
