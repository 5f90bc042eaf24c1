// Engine messages reaching scripts: the forwarder, argument conversion by
// parameter code, disabled behaviours, exceptions and the interest mask.
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
// Messages here go in through the game object and reach the script by way of its components; the
// tests then compare the recorded calls, the log and the interest mask with what each message
// should cause.
class DurnexBehaviourMessageDispatchTest : public Fixture
{
};

// Sends to the whole game object, not straight to the behaviour, so the normal component dispatch
// is exercised. The default data suits messages that carry no argument.
void Send(DurnexBehaviour* behaviour, const MessageIdentifier& message, const MessageData& data = MessageData())
{
    behaviour->GetGameObject().SendMessageToComponents(message, data);
}

TEST_F(DurnexBehaviourMessageDispatchTest, ArgumentsAreConvertedByParameterCode)
{
    struct Case
    {
        const MessageIdentifier* message;
        MessageData data;
        const char* expectedText;
        double expectedNumber;
    };
    // A bool is recorded as text, a float as a number and an int as both, so -3 shows up as "-3"
    // and -3.0. A 2D collision with a zero record still calls its handler once.
    const Case cases[] = {
        {&kOnApplicationPause, MessageData::FromBool(true), "true", 0.0},
        {&kOnApplicationPause, MessageData::FromBool(false), "false", 0.0},
        {&kOnLevelWasLoaded, MessageData::FromInt(-3), "-3", -3.0},
        {&kOnJointBreak, MessageData::FromFloat(2.5f), "", 2.5},
        {&kOnCollisionEnter2D, MessageData(MessageIdentifier::kCollision2DParameter, 0), "", 0.0},
    };
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message->name);
        Calls().clear();
        Send(behaviour, *c.message, c.data);
        const std::vector<Call> calls = CallsOf(behaviour);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.message->name);
        EXPECT_EQ(calls[0].text, c.expectedText);
        EXPECT_EQ(calls[0].number, c.expectedNumber);
    }
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DurnexBehaviourMessageDispatchTest, EngineObjectAndCollisionArgumentsBecomeScriptObjects)
{
    DurnexBehaviour* behaviour = MakeReceiver();
    Send(behaviour, kOnTriggerEnter, MessageData::FromObject(behaviour->GetGameObject().GetTransform(), Transform::kClassID));

    // Without a physics module the collision argument is null; with one,
    // its maker turns the record into the script object.
    int record = 0;
    // The message carries the record's address as an integer. No maker is set yet, so the handler
    // is called with null rather than skipped.
    Send(behaviour, kOnCollisionStay2D, MessageData(MessageIdentifier::kCollision2DParameter, reinterpret_cast<intptr_t>(&record)));
    // Static so that the maker, a lambda without captures, can write to it. The separate
    // assignment below clears it again if the test runs more than once in the same process.
    static void* s_SeenRecord = nullptr;
    s_SeenRecord = nullptr;
    DurnexBehaviour::SetScriptCollisionMakers(nullptr, [](void* collision) -> ScriptingObjectPtr {
        s_SeenRecord = collision;
        return NewScriptObject(FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", "HitInfo"));
    });
    Send(behaviour, kOnCollisionStay2D, MessageData(MessageIdentifier::kCollision2DParameter, reinterpret_cast<intptr_t>(&record)));
    // The makers belong to the class, not to one behaviour, so they are reset before the
    // assertions; a failing ASSERT would otherwise leave this one in place for later tests.
    DurnexBehaviour::SetScriptCollisionMakers(nullptr, nullptr);
    EXPECT_EQ(s_SeenRecord, &record);

    const std::vector<Call> calls = CallsOf(behaviour);
    // Three sends give three calls: the trigger, the collision without a maker and the collision
    // with one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "OnTriggerEnter");
    EXPECT_EQ(calls[0].text, "Transform");
    EXPECT_EQ(calls[1].text, "null");
    EXPECT_EQ(calls[2].text, "HitInfo");
}

TEST_F(DurnexBehaviourMessageDispatchTest, EnabledOnlyMessagesSkipDisabledBehaviours)
{
    struct Case
    {
        bool enabled;
        const MessageIdentifier* message;
        bool received;
    };
    // Of the three messages tried on a disabled behaviour, OnWillRenderObject is the one held
    // back; the collision and level messages still arrive.
    const Case cases[] = {
        {true, &kOnCollisionEnter2D, true},
        {true, &kOnWillRenderObject, true},
        {false, &kOnCollisionEnter2D, true},
        {false, &kOnWillRenderObject, false},
        {false, &kOnLevelWasLoaded, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message->name) + (c.enabled ? " enabled" : " disabled"));
        // A new receiver for each case keeps the recorded calls apart, so the shared list needs no
        // clearing here.
        DurnexBehaviour* behaviour = MakeReceiver(c.enabled);
        // OnLevelWasLoaded declares an int parameter and so is sent with int data; the other
        // messages go out with empty data.
        Send(behaviour, *c.message, c.message->parameter == MessageIdentifier::kIntParameter ? MessageData::FromInt(1)
                                                                                            : MessageData());
        const std::vector<std::string> called = MethodsCalledOn(behaviour);
        EXPECT_EQ(called.size(), c.received ? 1u : 0u);
    }
}

TEST_F(DurnexBehaviourMessageDispatchTest, ScriptObjectArgumentMustDeriveFromTheParameterClass)
{
    struct Case
    {
        const char* argumentClass;
        bool called;
    };
    // The class check accepts HitInfo and anything derived from it. A mismatch ends in a logged
    // error with no call, unlike calls by name, which go on to the reflective path.
    const Case cases[] = {{"HitInfo", true}, {"DerivedHit", true}, {"OtherInfo", false}};
    DurnexBehaviour* behaviour = MakeReceiver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argumentClass);
        Calls().clear();
        m_Log.emplace();
        // The integer value stays 0 because a script object travels in its own field, set on the
        // next line.
        MessageData data(MessageIdentifier::kScriptObjectParameter, 0);
        data.scriptObject = NewOf(c.argumentClass);
        Send(behaviour, kOnControllerColliderHit, data);
        const std::vector<Call> calls = CallsOf(behaviour);
        ASSERT_EQ(calls.size(), c.called ? 1u : 0u);
        if (c.called)
        {
            EXPECT_EQ(calls[0].text, c.argumentClass);
            EXPECT_TRUE(m_Log->Errors().empty());
        }
        else
        {
            EXPECT_EQ(m_Log->CountMessage(
                          "OnControllerColliderHit couldn't be called because the expected parameter HitInfo doesn't match OtherInfo."),
                      1u);
            // Exactly one entry, tied to the behaviour, so the mismatch is reported once and
            // nothing else is logged with it.
            ASSERT_EQ(m_Log->Entries().size(), 1u);
            EXPECT_EQ(m_Log->Entries()[0].instanceId, behaviour->GetInstanceID());
        }
    }
}

TEST_F(DurnexBehaviourMessageDispatchTest, ThrowingHandlerIsLoggedAndLaterReceiversStillGetTheMessage)
{
    GameObject& gameObject = MakeGameObject("two");
    // Added ahead of the receiver, so its exception comes while the message still has a component
    // to reach.
    DurnexBehaviour* throwing = AddScript(gameObject, "ThrowingLevel");
    DurnexBehaviour* receiver = AddScript(gameObject, "Receiver", true, "Game");
    gameObject.Activate();
    gameObject.SendMessageToComponents(kOnLevelWasLoaded, MessageData::FromInt(4));
    EXPECT_EQ(MethodsCalledOn(throwing), std::vector<std::string>({"OnLevelWasLoaded"}));
    ASSERT_EQ(CallsOf(receiver).size(), 1u);
    // The value 4 arrives intact after the other handler has thrown.
    EXPECT_EQ(CallsOf(receiver)[0].number, 4.0);
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_EQ(LoggedExceptions()[0].instanceId, throwing->GetInstanceID());
}

TEST_F(DurnexBehaviourMessageDispatchTest, CanHandleAnswersFromTheCachedMessageSlot)
{
    DurnexBehaviour* receiver = MakeReceiver();
    DurnexBehaviour* silent = MakeScripted("Silent");
    MessageData empty;
    EXPECT_TRUE(DurnexBehaviour::CanHandleMessage(receiver, kOnWillRenderObject.messageID, empty));
    // The receiver's script has no handler for this message, so a script being present is not
    // enough for a yes.
    EXPECT_FALSE(DurnexBehaviour::CanHandleMessage(receiver, kOnCollisionStay.messageID, empty));
    EXPECT_FALSE(DurnexBehaviour::CanHandleMessage(silent, kOnWillRenderObject.messageID, empty));
    // The game object's answer follows from its components: true with the receiver on it, false
    // with the silent script.
    EXPECT_TRUE(receiver->GetGameObject().WillHandleMessage(kOnWillRenderObject));
    EXPECT_FALSE(silent->GetGameObject().WillHandleMessage(kOnWillRenderObject));

    GameObject& bare = MakeGameObject("bare");
    DurnexBehaviour* withoutScript = Make<DurnexBehaviour>();
    bare.AddComponentInternal(withoutScript);
    // Without a script there is nothing to look up, and the answer is a plain false.
    EXPECT_FALSE(DurnexBehaviour::CanHandleMessage(withoutScript, kOnWillRenderObject.messageID, empty));
    // Sent anyway: nothing happens, nothing is logged.
    bare.SendMessageToComponents(kOnWillRenderObject, empty);
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DurnexBehaviourMessageDispatchTest, InterestMaskHasTheBitsOfTheHandledMessages)
{
    struct Case
    {
        const char* className;
        uint32_t mask;
    };
    // Enter and exit share the value 2, and the three 2D collision handlers share 256. Bits add up
    // within one script: StayAndExit2D has 1 and 256, which makes 257.
    const Case cases[] = {
        {"Silent", 0u},          {"StayOnly", 1u},          {"EnterOnly", 2u},     {"ExitOnly", 2u},
        {"WillRenderOnly", 16u}, {"AnimatorMoveOnly", 64u}, {"AnimatorIKOnly", 128u}, {"Enter2DOnly", 256u},
        {"Exit2DOnly", 256u},    {"Stay2DOnly", 256u},      {"StayAndExit2D", 257u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        DurnexBehaviour* behaviour = MakeScripted(c.className);
        EXPECT_EQ(behaviour->GetMessageInterestMask(), c.mask);
        // With a single script on the object, the object's mask equals that of the behaviour.
        EXPECT_EQ(behaviour->GetGameObject().GetMessageInterestMask(), c.mask);
    }

    // The game object combines its behaviours' masks.
    GameObject& both = MakeGameObject("both");
    AddScript(both, "WillRenderOnly");
    AddScript(both, "Exit2DOnly");
    // 16 from one script and 256 from the other combine to 272, and the object need not be
    // activated first.
    EXPECT_EQ(both.GetMessageInterestMask(), 16u | 256u);

    GameObject& bare = MakeGameObject("bare");
    DurnexBehaviour* withoutScript = Make<DurnexBehaviour>();
    bare.AddComponentInternal(withoutScript);
    // No script means no handled messages, so the mask is zero.
    EXPECT_EQ(withoutScript->GetMessageInterestMask(), 0u);
}
} // namespace
} // namespace MessageTest
