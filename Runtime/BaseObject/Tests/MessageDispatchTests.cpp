// Messages to the components of a game object: order, handlers that change
// the component list, the script forwarder and WillHandleMessage.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;

namespace
{
// Handles "ForceRecreateCollider" (engine only) and "OnTriggerEnter" (also
// for scripts); logs "Probe <label> <message>" and runs its hook once.
class MessageProbe : public Component
{
    ORVEL_OBJECT_CLASS(MessageProbe, Component, 205)
public:
    MessageProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<MessageProbe>(&ProduceObject<MessageProbe>, false); }
    // Both messages go to the same Handle, which tells them apart by id. Others, such as
    // OnTriggerExit, are left without a handler, and the WillHandleMessage tests count on that.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kForceRecreateCollider, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTriggerEnter, &Handle, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    std::string label;
    // Runs on the next message received and is then cleared. Tests use it to change the component
    // list in the middle of a send.
    std::function<void(MessageProbe&)> onceOnMessage;
    // The data value of each message handled, in order of arrival.
    std::vector<intptr_t> dataSeen;

private:
    // Static because the registry takes a plain function. The cast holds because it is registered
    // for this class id, so receivers are probes or of a class derived from it.
    static void Handle(Object* receiver, int messageID, MessageData& data)
    {
        MessageProbe& self = *static_cast<MessageProbe*>(receiver);
        // Logged before the hook runs, so the line is there whatever the hook does to the list,
        // and lines that the hook causes come after it.
        RecordScene("Probe " + self.label + " " + GetMessageRegistry().MessageName(messageID));
        self.dataSeen.push_back(data.data);
        if (self.onceOnMessage)
        {
            // Taken out of the member before the call, so a hook that sends a message back to this
            // probe does not run itself again. A moved-from std::function has an unspecified
            // value, which is why the member is also set to null.
            std::function<void(MessageProbe&)> hook = std::move(self.onceOnMessage);
            self.onceOnMessage = nullptr;
            hook(self);
        }
    }
};

// Registers nothing: everything it handles comes from MessageProbe.
class DerivedMessageProbe : public MessageProbe
{
    ORVEL_OBJECT_CLASS(DerivedMessageProbe, MessageProbe, 206)
public:
    DerivedMessageProbe(MemoryLabel label, ObjectCreationMode mode) : MessageProbe(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<DerivedMessageProbe>(&ProduceObject<DerivedMessageProbe>, false); }
    // No initialize callback is given, so a message reaches this class through the handlers of its
    // base.
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// Tests build a game object, add labelled probes and script forwarders, send a message and compare
// the lines logged by the handlers. The order of the lines is the order of the calls, so one
// comparison covers who was called, how often and when.
class MessageDispatchTest : public SceneTest
{
protected:
    // Adds the probe classes to those of the scene fixture, base before derived. Without this, ids
    // 205 and 206 would have no class record and no handlers.
    void RegisterExtraClassCallbacks() override
    {
        MessageProbe::RegisterClassCallbacks();
        DerivedMessageProbe::RegisterClassCallbacks();
    }

    template<class T = MessageProbe>
    static T& AddProbe(GameObject& gameObject, const std::string& label)
    {
        T& probe = Make<T>();
        // Set before the probe joins the list, so a line logged while it is being added would
        // already carry the label.
        probe.label = label;
        gameObject.AddComponentInternal(&probe);
        return probe;
    }

    // The methods are the names the forwarder says it can handle, which matters to
    // WillHandleMessage. Sending does not depend on them: a script with an empty list still
    // receives OnTriggerEnter in the first test.
    static RecordingScriptForwarder& AddScript(GameObject& gameObject, const std::string& label,
                                          std::vector<std::string> methods = {})
    {
        RecordingScriptForwarder& script = Make<RecordingScriptForwarder>();
        script.label = label;
        script.scriptMethods = std::move(methods);
        gameObject.AddComponentInternal(&script);
        return script;
    }

    // What the message did: the probe and script lines of the log.
    static std::vector<std::string> Send(GameObject& gameObject, const MessageIdentifier& message,
                                         const MessageData& data = MessageData())
    {
        // Drops lines from building the scene or from earlier sends.
        SceneLog().clear();
        gameObject.SendMessageToComponents(message, data);
        std::vector<std::string> lines;
        // rfind with position 0 tests for a prefix. Lines from recorders and from the scene itself
        // are left out, so a test that wants those reads SceneLog directly.
        for (const std::string& line : SceneLog())
            if (line.rfind("Probe ", 0) == 0 || line.rfind("Script ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // A failed ASSERT returns from this helper alone; the calling test goes on. It also requires
    // the void return type.
    static void Remove(GameObject& gameObject, Component& component)
    {
        const int index = gameObject.IndexOfComponent(&component);
        ASSERT_GE(index, 0);
        gameObject.RemoveComponentAtIndex(index);
    }
};
} // namespace

TEST_F(MessageDispatchTest, EveryComponentWhoseClassHandlesTheMessageIsCalledInListOrder)
{
    GameObject& gameObject = MakeGameObject("Go");
    AddProbe(gameObject, "A");
    AddRecorder(gameObject, "R");
    RecordingScriptForwarder& script = AddScript(gameObject, "S");
    AddProbe<DerivedMessageProbe>(gameObject, "D");
    AddProbe(gameObject, "B");

    // The recorder and the script are skipped: one has no handler for this message, and the
    // message is not for scripts. D is called through the handler of its base class.
    EXPECT_EQ(Send(gameObject, kForceRecreateCollider),
              (std::vector<std::string>{"Probe A ForceRecreateCollider", "Probe D ForceRecreateCollider",
                                        "Probe B ForceRecreateCollider"}));
    int collider = 0;
    // The address of a local int stands in for an object. It is compared but not followed, so what
    // counts is that the pointer and the type 56 arrive unchanged.
    const MessageData data = MessageData::FromObject(reinterpret_cast<Object*>(&collider), 56);
    EXPECT_EQ(Send(gameObject, kOnTriggerEnter, data),
              (std::vector<std::string>{"Probe A OnTriggerEnter", "Script S OnTriggerEnter", "Probe D OnTriggerEnter",
                                        "Probe B OnTriggerEnter"}));
    ASSERT_EQ(script.received.size(), 1u);
    EXPECT_EQ(script.received[0].messageID, kOnTriggerEnter.messageID);
    EXPECT_EQ(script.received[0].type, 56);
    EXPECT_EQ(script.received[0].data, reinterpret_cast<intptr_t>(&collider));

    // Engine-only messages never reach the script; the recorder has its own handler.
    SceneLog().clear();
    // Sent directly, because Send would filter out the recorder's line.
    gameObject.SendMessageToComponents(kOnLayersChanged, MessageData());
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"OnLayersChanged R"}));
    EXPECT_EQ(script.received.size(), 1u);
}

TEST_F(MessageDispatchTest, HandlersThatChangeTheComponentListAreFollowed)
{
    struct Case
    {
        const char* what;
        // Which probe acts ("A" or "B") and what it does to the list.
        int actor;
        // Receives the game object and the probes A, B and C as elements 0, 1 and 2.
        std::function<void(GameObject&, std::vector<MessageProbe*>&)> act;
        std::vector<std::string> called;
    };
    // Removal shifts later components down. Counting just the probes, A, B and C sit at 0, 1 and
    // 2. When B removes A, C moves to 1, and a loop that simply went on to index 2 would miss it.
    // When A removes itself, B moves to 0 and could be missed the same way. Components removed
    // before their turn are not called, and one added at the end is reached by the same send.
    const Case cases[] = {
        {"A removes the later C", 0, [](GameObject& go, std::vector<MessageProbe*>& p) { Remove(go, *p[2]); },
         {"A", "B"}},
        {"A removes B and C", 0,
         [](GameObject& go, std::vector<MessageProbe*>& p) { Remove(go, *p[1]); Remove(go, *p[2]); },
         {"A"}},
        {"A removes itself", 0, [](GameObject& go, std::vector<MessageProbe*>& p) { Remove(go, *p[0]); },
         {"A", "B", "C"}},
        {"B removes the earlier A", 1, [](GameObject& go, std::vector<MessageProbe*>& p) { Remove(go, *p[0]); },
         {"A", "B", "C"}},
        {"A adds N", 0, [](GameObject& go, std::vector<MessageProbe*>&) { AddProbe(go, "N"); },
         {"A", "B", "C", "N"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& gameObject = MakeGameObject("Go");
        std::vector<MessageProbe*> probes = {&AddProbe(gameObject, "A"), &AddProbe(gameObject, "B"), &AddProbe(gameObject, "C")};
        // Captures by reference, which works because the send happens within the same round of the
        // loop. The hook runs once, so the change is made a single time.
        probes[c.actor]->onceOnMessage = [&](MessageProbe&) { c.act(gameObject, probes); };

        std::vector<std::string> expected;
        for (const std::string& label : c.called)
            expected.push_back("Probe " + label + " ForceRecreateCollider");
        EXPECT_EQ(Send(gameObject, kForceRecreateCollider), expected);
    }
}

TEST_F(MessageDispatchTest, AComponentSendsToItsGameObjectAndADetachedOneToNobody)
{
    GameObject& gameObject = MakeGameObject("Go");
    MessageProbe& a = AddProbe(gameObject, "A");
    AddProbe(gameObject, "B");
    SceneLog().clear();
    a.SendMessageToGameObject(kForceRecreateCollider, MessageData::FromInt(9));
    // The sender is a component like the others and receives its own message, in list order.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Probe A ForceRecreateCollider", "Probe B ForceRecreateCollider"}));
    EXPECT_EQ(a.dataSeen, (std::vector<intptr_t>{9}));

    MessageProbe& detached = Make<MessageProbe>();
    detached.label = "X";
    LogCapture log;
    SceneLog().clear();
    // With no game object there is nobody to receive it, not even the sender, and that counts as
    // normal: no line and no error.
    detached.SendMessageToGameObject(kForceRecreateCollider, MessageData());
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MessageDispatchTest, AnUnnumberedMessageIsNotSent)
{
    GameObject& gameObject = MakeGameObject("Go");
    AddProbe(gameObject, "A");
    // The script lists a method of that very name, so the empty result comes from the missing id
    // and not from a lack of takers.
    AddScript(gameObject, "S", {"OnDestroyedComponent"});
    LogCapture log;
    EXPECT_TRUE(Send(gameObject, kOnDestroyedComponent).empty());
    // Checked before the question below, so the count covers the send alone.
    EXPECT_EQ(log.CountErrorsStartingWith("The message OnDestroyedComponent has no id and cannot be sent."), 1u);
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnDestroyedComponent));
}

TEST_F(MessageDispatchTest, WillHandleMessageAsksHandlersAndTheScriptsCanHandle)
{
    struct Case
    {
        const char* what;
        bool withProbe;
        bool withScript;
        std::vector<std::string> scriptMethods;
        const MessageIdentifier* message;
        bool handled;
    };
    // A component says yes if its class has a handler for that exact message, or if it is a script
    // with the method and the message is one meant for scripts. That is why the OnLayersChanged
    // row is false although the method exists. One yes is enough for the game object.
    const Case cases[] = {
        {"transform only", false, false, {}, &kOnTriggerEnter, false},
        {"own handler", true, false, {}, &kForceRecreateCollider, true},
        {"own handler, other message", true, false, {}, &kOnTriggerExit, false},
        {"script method for a script message", false, true, {"OnTriggerEnter"}, &kOnTriggerEnter, true},
        {"script without the method", false, true, {"OnTriggerStay"}, &kOnTriggerEnter, false},
        {"script method for an engine message", false, true, {"OnLayersChanged"}, &kOnLayersChanged, false},
        {"script says no, probe says yes", true, true, {}, &kOnTriggerEnter, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& gameObject = MakeGameObject("Go");
        // The script is added before the probe, so in the last case the search has to go on past a
        // component that says no.
        if (c.withScript)
            AddScript(gameObject, "S", c.scriptMethods);
        if (c.withProbe)
            AddProbe(gameObject, "A");
        EXPECT_EQ(gameObject.WillHandleMessage(*c.message), c.handled);
    }
}

// Read data can name a script forwarder's class in the list while the object
// is of another class (until the load's check mends the entry): the question
// goes to the object's own class, never to the forwarder's on another object.
TEST_F(MessageDispatchTest, WillHandleMessageAsksTheClassOfTheObjectNotOfTheEntry)
{
    // The probe takes OnTriggerEnter but not OnTriggerExit; the forwarder's
    // class is asked about both.
    for (const bool objectHandles : {false, true})
    {
        SCOPED_TRACE(objectHandles ? "the object's class takes the message" : "the object's class does not");
        GameObject& gameObject = MakeGameObject("Go");
        MessageProbe& probe = AddProbe(gameObject, "A");
        // A reference to the object's own list, so the change below is seen by WillHandleMessage.
        GameObject::ComponentList& list = gameObject.GetComponentListInternal();
        const int probeIndex = gameObject.IndexOfComponent(&probe);
        ASSERT_GE(probeIndex, 0);
        // Changes the class id in the entry alone; the component it points to is still a probe.
        list[static_cast<size_t>(probeIndex)].classId = RecordingScriptForwarder::kClassID;

        const MessageIdentifier& message = objectHandles ? kOnTriggerEnter : kOnTriggerExit;
        // The probe's class gives true for OnTriggerEnter and false for OnTriggerExit. Going by
        // the entry would run the forwarder's check on an object that is not a forwarder.
        EXPECT_EQ(gameObject.WillHandleMessage(message), objectHandles);
    }
}
