// Messages from native code to scripts: delivery on the main thread in
// posting order, the two console lines, the payload as a script string,
// posts made during delivery, and the bound of one pass.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"
#include "Runtime/Misc/NativeMessageQueue.h"

namespace MessageTest
{
namespace
{
// Drives the process-wide native message queue from C++ and checks what reaches recording scripts.
// A test posts through EngineSendMessage, or builds a NativeMessage and calls Enqueue when it
// needs a value kind or a counted name; nothing runs until Dispatch, which looks up the object by
// name and calls the method on its scripts. The results are read from two shared records, the
// calls made by scripts and the captured log, so loops over several cases clear them between
// rounds. Tests that need native code to run inside a delivery send Ping to an object with the
// Destroyer script, whose handler ends in the OnDestroyRequest callback.
class NativeMessageQueueTest : public Fixture
{
protected:
    void TearDown() override
    {
        // The queue outlives the test's objects: nothing may stay queued.
        NativeMessageQueue::Get().Dispatch();
        // Comes after the drain, since a message delivered there can still run scripts of this
        // test's objects. One Dispatch is one bounded pass, so a test whose handler keeps posting
        // must remove that handler itself before it ends.
        Fixture::TearDown();
    }

    // An active game object with a receiver script under the name.
    DurnexBehaviour* MakeNamedReceiver(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        DurnexBehaviour* behaviour = AddScript(gameObject, "Receiver", true, "Game");
        // Without this step the object cannot be found by name: a test below leaves one inactive
        // and gets the "not found" line.
        gameObject.Activate();
        return behaviour;
    }

    // Copies the text of each captured print with its line break kept, so expected lines must end
    // in \n.
    std::vector<std::string> ConsoleLines() const
    {
        std::vector<std::string> lines;
        for (const TestSupport::PrintedText& printed : m_Log->Console())
            lines.push_back(printed.text);
        return lines;
    }

    // Joins method and text into one string so that a single vector comparison checks the number,
    // order and payload of the calls. TakeString with "A" becomes "TakeString:A", and an empty
    // text leaves the bare colon, as in "Throws:".
    static std::vector<std::string> Texts(const std::vector<Call>& calls)
    {
        std::vector<std::string> texts;
        for (const Call& call : calls)
            texts.push_back(call.method + ":" + call.text);
        return texts;
    }
};

TEST_F(NativeMessageQueueTest, MessagesArriveInPostingOrderInTheNextFrame)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    EngineSendMessage("Manager", "TakeString", "A");
    EngineSendMessage("Manager", "TakeString", "B");
    EngineSendMessage("Manager", "TakeString", "C");
    // Posting by itself runs no script, even on the main thread; the three messages only wait.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 3u);

    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(Texts(CallsOf(manager)), (std::vector<std::string>{"TakeString:A", "TakeString:B", "TakeString:C"}));
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
    // A second pass over the emptied queue must add nothing. The record of calls is not cleared in
    // between, so a repeated delivery would raise the count above 3.
    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(CallsOf(manager).size(), 3u);
    EXPECT_TRUE(ConsoleLines().empty());
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(NativeMessageQueueTest, PayloadArrivesAsAScriptStringEvenWhenEmpty)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    struct Case
    {
        const char* method;
        const char* payload;
        const char* expected;
    };
    // The third row carries a two-byte UTF-8 character, which must survive the way into a script
    // string and back. For TakeObject the recorded text is the class name of the argument, which
    // is how a null argument would be told from an empty string.
    const Case cases[] = {
        {"TakeString", "ok", "ok"},
        {"TakeString", "", ""},
        {"TakeString", "caf\xC3\xA9", "caf\xC3\xA9"},
        // The argument's class: a string, never null.
        {"TakeObject", "", "String"},
        {"TakeObject", nullptr, "String"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        EngineSendMessage("Manager", c.method, c.payload);
        NativeMessageQueue::Get().Dispatch();
        const std::vector<Call> calls = CallsOf(manager);
        // An assertion that ends the test, because the next line reads calls[0].
        ASSERT_EQ(calls.size(), 1u) << c.method;
        EXPECT_EQ(calls[0].text, c.expected) << c.method;
    }
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(NativeMessageQueueTest, EachValueKindBecomesItsScriptArgument)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    // Takes the value by copy and moves only that copy into the message, so the same integer can
    // be posted to TakeInt and again to TakeObject.
    auto post = [](const char* method, NativeMessageValue value) {
        NativeMessage message;
        message.objectName = MessageString("Manager");
        message.methodName = MessageString(method);
        message.value = std::move(value);
        NativeMessageQueue::Get().Enqueue(&message, 1);
    };
    NativeMessageValue integer;
    integer.kind = NativeMessageValue::kInteger;
    integer.intValue = -7;
    NativeMessageValue real;
    real.kind = NativeMessageValue::kFloat;
    real.floatValue = 1.5f;
    NativeMessageValue list;
    list.kind = NativeMessageValue::kList;
    // The list mixes two kinds on purpose: its script form is an Object[], whose elements may
    // differ in type.
    list.listValue = {integer, real};
    NativeMessageValue none;
    // A kind that matches none of those used above, so the message is delivered without an
    // argument.
    none.kind = 9;
    post("TakeInt", integer);
    post("TakeFloat", real);
    post("TakeObject", integer);
    post("TakeObject", list);
    post("TakeObject", none);
    NativeMessageQueue::Get().Dispatch();

    // No argument: the one-parameter method is not called (the bridge logs
    // that), but the object had a receiver, so no console line.
    const std::vector<Call> calls = CallsOf(manager);
    // Five messages were posted and four calls are expected, the missing one being the last. On
    // failure the calls themselves are printed, since a bare count would not tell which one went
    // astray.
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(Texts(calls));
    // Exact comparison is sound here: -7 and 1.5 both have exact binary forms, so passing through
    // float or double loses nothing.
    EXPECT_EQ(calls[0].number, -7.0);
    EXPECT_EQ(calls[1].number, 1.5);
    EXPECT_EQ(calls[2].text, "Int32");
    EXPECT_EQ(calls[3].text, "Object[]");
    // Looks for the queue's own prefix instead of demanding an empty console, because the bridge's
    // message about the uncalled method may be printed there too.
    for (const std::string& line : ConsoleLines())
        EXPECT_EQ(line.find("SendMessage:"), std::string::npos) << line;
}

TEST_F(NativeMessageQueueTest, MissingObjectsAndReceiversPrintOneLineEach)
{
    MakeNamedReceiver("Manager");
    GameObject& hidden = MakeGameObject("Hidden");
    AddScript(hidden, "Receiver", true, "Game"); // never activated

    struct Case
    {
        const char* object;
        const char* method;
        const char* line;
    };
    // The first three rows fail at the object lookup, the last one at the method. An object that
    // exists but is inactive gets the same line as one that does not exist, and an empty name
    // leaves two spaces in a row in the text.
    const Case cases[] = {
        {"Foo", "TakeString", "SendMessage: object Foo not found!\n"},
        {"Hidden", "TakeString", "SendMessage: object Hidden not found!\n"},
        {"", "TakeString", "SendMessage: object  not found!\n"},
        {"Manager", "Bar", "SendMessage: object Manager does not have receiver for function Bar!\n"},
    };
    for (const Case& c : cases)
    {
        m_Log->Clear();
        Calls().clear();
        EngineSendMessage(c.object, c.method, "x");
        NativeMessageQueue::Get().Dispatch();
        // Comparing the whole vector also proves that the line is printed once and that nothing
        // else is printed with it.
        EXPECT_EQ(ConsoleLines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(m_Log->Entries().empty()) << "plain console output, not log entries";
    }
}

// Counted names reach the queue whole: one that holds a NUL names no object
// or method (cut at the NUL it would reach "Manager" or "TakeString").
TEST_F(NativeMessageQueueTest, ANameHoldingANulNamesNothing)
{
    MakeNamedReceiver("Manager");
    struct Case
    {
        MessageString object;
        MessageString method;
        const char* line;
    };
    // The explicit lengths count the NUL: 7 + 1 + 5 = 13 for the object name and 10 + 1 + 5 = 16
    // for the method name. In the printed line the NUL shows as the two characters \0, so the name
    // is neither cut short nor written raw to the console.
    const Case cases[] = {
        {MessageString("Manager\0Other", 13), MessageString("TakeString"),
         "SendMessage: object Manager\\0Other not found!\n"},
        {MessageString("\0", 1), MessageString("TakeString"), "SendMessage: object \\0 not found!\n"},
        {MessageString("Manager"), MessageString("TakeString\0Other", 16),
         "SendMessage: object Manager does not have receiver for function TakeString\\0Other!\n"},
    };
    for (const Case& c : cases)
    {
        m_Log->Clear();
        Calls().clear();
        // Filled in by hand because a name passed as a plain C string would end at its first NUL,
        // and the rest would never reach the queue.
        NativeMessage message;
        message.objectName = c.object;
        message.methodName = c.method;
        message.value.kind = NativeMessageValue::kText;
        message.value.stringValue = MessageString("x");
        NativeMessageQueue::Get().Enqueue(&message, 1);
        NativeMessageQueue::Get().Dispatch();
        EXPECT_EQ(ConsoleLines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(Calls().empty()) << ::testing::PrintToString(Texts(Calls()));
        // A message that finds no target is used up by the pass; it is not kept for another try.
        EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
    }
}

// A text too long for a script string is refused before any of its bytes is
// read, so a short buffer stands for it here: the count must not wrap (at the
// top of uint32 the copy with its terminator would come out 0 bytes long),
// and the record is left without text, with one error.
TEST_F(NativeMessageQueueTest, ATextLongerThanAMessageCarriesIsRefusedWithOneError)
{
    const char bytes[] = "abcd";
    // Adding one byte for the terminator wraps UINT32_MAX to 0, while UINT32_MAX - 1 becomes
    // UINT32_MAX without wrapping. The last value is the smallest length that must be refused, so
    // it pins the bound itself.
    const uint32_t lengths[] = {UINT32_MAX, UINT32_MAX - 1u, MessageString::kMaxLength + 1u};
    for (uint32_t length : lengths)
    {
        m_Log->Clear();
        const MessageString refused(bytes, length);
        // A refused text ends up in the same state as no text at all: null, size 0, and c_str()
        // still giving a readable empty string that callers can use without a check.
        EXPECT_TRUE(refused.IsNull()) << length;
        EXPECT_EQ(refused.size(), 0u) << length;
        EXPECT_STREQ(refused.c_str(), "") << length;
        const std::vector<std::string> errors = m_Log->Errors();
        ASSERT_EQ(errors.size(), 1u) << length;
        EXPECT_NE(errors[0].find("a text of " + std::to_string(length) + " bytes"), std::string::npos) << errors[0];
    }
    // Within the bound the text is kept, without an error.
    m_Log->Clear();
    // The length excludes the terminator: the array holds 5 bytes, 4 of them text, and
    // MessageString has to supply the ending NUL that c_str() relies on.
    const MessageString kept(bytes, 4);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_STREQ(kept.c_str(), "abcd");
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(NativeMessageQueueTest, EveryScriptOfTheObjectReceivesIt)
{
    DurnexBehaviour* first = MakeNamedReceiver("Manager");
    GameObject& gameObject = first->GetGameObject();
    // Added to an object that is already active, so no second Activate is needed for this script
    // to receive messages.
    DurnexBehaviour* second = AddScript(gameObject, "Receiver", true, "Game");
    AddScript(gameObject, "Silent");
    // The leading slash is a path from the scene root; it reaches the same object as the plain
    // name does, since this one has no parent.
    EngineSendMessage("/Manager", "TakeString", "both");
    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(Texts(CallsOf(first)), std::vector<std::string>{"TakeString:both"});
    EXPECT_EQ(Texts(CallsOf(second)), std::vector<std::string>{"TakeString:both"});
}

TEST_F(NativeMessageQueueTest, DeliveryStopsAtAScriptThatDestroyedItsGameObject)
{
    GameObject& doomed = MakeGameObject("Doomed");
    DurnexBehaviour* destroyer = AddScript(doomed, "Destroyer");
    AddScript(doomed, "Pinger");
    doomed.Activate();
    // Read before the delivery, because the script is destroyed along with its game object and the
    // pointer must not be followed afterwards.
    const InstanceID destroyerId = destroyer->GetInstanceID();
    // Destroys the object at once, while the queue is still walking its scripts. The reference to
    // it stays valid for the single time this runs, as the second message no longer finds the
    // object.
    OnDestroyRequest() = [this, &doomed](int32_t) { DestroyNow(doomed); };
    EngineSendMessage("Doomed", "Ping", "");
    EngineSendMessage("Doomed", "Ping", "");
    NativeMessageQueue::Get().Dispatch();

    // Only the destroyer ran; the second message found no object.
    ASSERT_EQ(Calls().size(), 1u);
    // Compared by instance ID, which outlives the script. The Pinger added after it on the same
    // object must not appear in the record, as its owner was gone before its turn.
    EXPECT_EQ(Calls()[0].instanceId, destroyerId);
    EXPECT_EQ(Calls()[0].method, "DestroySelf");
    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{"SendMessage: object Doomed not found!\n"});
}

TEST_F(NativeMessageQueueTest, APostDuringDeliveryArrivesInTheSameFrame)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    MakeScripted("Destroyer");
    // Runs in the middle of the pass, when the queue holds nothing but the message being
    // delivered. The new post must be picked up by the same Dispatch, so the one call below is
    // enough to see it arrive.
    OnDestroyRequest() = [](int32_t) { EngineSendMessage("Manager", "TakeString", "posted by a handler"); };
    EngineSendMessage("Destroyer", "Ping", "");
    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(Texts(CallsOf(manager)), std::vector<std::string>{"TakeString:posted by a handler"});
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
}

// A handler that dispatches the queue itself (a native plugin running its
// own pump) is refused: the pass under way delivers every message once, in
// posting order, and empties the queue.
TEST_F(NativeMessageQueueTest, ADispatchFromInsideADeliveryIsRefusedAndNothingIsRepeated)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    DurnexBehaviour* pump = MakeScripted("Destroyer");
    // Fires while A and B are already waiting, so its own post lines up behind them. If the inner
    // Dispatch ran, it would deliver them in the middle of the outer pass and the outer one could
    // repeat them.
    OnDestroyRequest() = [](int32_t) {
        EngineSendMessage("Manager", "TakeString", "posted by the pump");
        NativeMessageQueue::Get().Dispatch();
    };
    EngineSendMessage("Destroyer", "Ping", "");
    EngineSendMessage("Manager", "TakeString", "A");
    EngineSendMessage("Manager", "TakeString", "B");
    NativeMessageQueue::Get().Dispatch();
    OnDestroyRequest() = nullptr;

    // The pump must run exactly once: an inner pass that started again from the front would
    // deliver its Ping a second time.
    EXPECT_EQ(CallsOf(pump).size(), 1u);
    EXPECT_EQ(Texts(CallsOf(manager)),
              (std::vector<std::string>{"TakeString:A", "TakeString:B", "TakeString:posted by the pump"}));
    const std::string refusal = "SendMessage: the native message queue cannot be dispatched from inside a delivery";
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{refusal});
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
    // The refused pass left the queue usable.
    EngineSendMessage("Manager", "TakeString", "C");
    NativeMessageQueue::Get().Dispatch();
    // Three deliveries from the first pass and one from this one. A flag left set by the refused
    // call would keep the count at 3.
    EXPECT_EQ(CallsOf(manager).size(), 4u);
}

TEST_F(NativeMessageQueueTest, AThrowingHandlerIsLoggedAndNothingIsLostOrRepeated)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    DurnexBehaviour* thrower = MakeScripted("Destroyer");
    // Posts, then fails: the post must survive the exception.
    OnDestroyRequest() = [](int32_t) {
        EngineSendMessage("Manager", "TakeString", "posted before the throw");
        Durnex::ThrowInvalidOperationException("handler failed");
    };
    // Two different failures in one pass: a script method that throws by itself, and native code
    // called from a script that raises a script exception.
    EngineSendMessage("Manager", "Throws", "");
    EngineSendMessage("Destroyer", "Ping", "");
    EngineSendMessage("Manager", "TakeString", "after");
    NativeMessageQueue::Get().Dispatch();
    OnDestroyRequest() = nullptr;

    // The throwing method still shows up because its call is recorded before it fails. The message
    // behind each failure is delivered as usual, and the post made just before the throw comes
    // last.
    EXPECT_EQ(Texts(CallsOf(manager)),
              (std::vector<std::string>{"Throws:", "TakeString:after", "TakeString:posted before the throw"}));
    EXPECT_EQ(CallsOf(thrower).size(), 1u);
    EXPECT_EQ(LoggedExceptions().size(), 2u);
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
    // Nothing is delivered twice.
    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(CallsOf(manager).size(), 3u);
    EXPECT_EQ(CallsOf(thrower).size(), 1u);
}

TEST_F(NativeMessageQueueTest, AHandlerPostingToItselfCannotHangTheFrame)
{
    DurnexBehaviour* looper = MakeScripted("Destroyer");
    OnDestroyRequest() = [](int32_t) { EngineSendMessage("Destroyer", "Ping", ""); };
    EngineSendMessage("Destroyer", "Ping", "");
    NativeMessageQueue::Get().Dispatch();
    // Each delivered Ping posts the next one, so the queue never runs dry and only the limit ends
    // the pass. The number of calls therefore equals the limit exactly.
    EXPECT_EQ(CallsOf(looper).size(), static_cast<size_t>(NativeMessageQueue::kMaxMessagesPerPass));
    // The one it posted last waits for the next frame.
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 1u);
    // Removed before the next pass, so the leftover Ping is delivered without posting another.
    // That gives one call more than the limit and an empty queue, which TearDown's single pass
    // could not reach with the handler in place.
    OnDestroyRequest() = nullptr;
    NativeMessageQueue::Get().Dispatch();
    EXPECT_EQ(CallsOf(looper).size(), static_cast<size_t>(NativeMessageQueue::kMaxMessagesPerPass) + 1);
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
}

TEST_F(NativeMessageQueueTest, PostsFromOtherThreadsAreDeliveredOnTheMainThreadInOrder)
{
    DurnexBehaviour* manager = MakeNamedReceiver("Manager");
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value; by reference each thread would read the loop
        // variable while the loop changes it.
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                EngineSendMessage("Manager", "TakeString", (std::to_string(t) + ":" + std::to_string(i)).c_str());
        });
    }
    // Joining first ensures that the 4 x 50 = 200 posts are in the queue before the pass. The
    // check after it shows that no script ran on a posting thread.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(Calls().empty());

    NativeMessageQueue::Get().Dispatch();
    const std::vector<Call> calls = CallsOf(manager);
    ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kPerThread));
    // Each thread's messages keep their order.
    std::vector<int> next(kThreads, 0);
    // Threads may interleave in any way, so order is checked per thread. The text "2:17" is split
    // into thread 2 and index 17, and next[2] must be 17 at that point; a lost, repeated or
    // swapped message breaks the sequence.
    for (const Call& call : calls)
    {
        const size_t colon = call.text.find(':');
        const int thread = std::stoi(call.text.substr(0, colon));
        const int index = std::stoi(call.text.substr(colon + 1));
        EXPECT_EQ(index, next[thread]) << call.text;
        next[thread] = index + 1;
    }
}

TEST(NativeMessageValue, CopiesAreDeep)
{
    NativeMessage message;
    message.objectName = MessageString("Manager");
    message.value.kind = NativeMessageValue::kList;
    NativeMessageValue element;
    element.kind = NativeMessageValue::kText;
    element.stringValue = MessageString("inner");
    message.value.listValue.push_back(element);

    // The original is then changed at two depths, the object name and a text inside the list.
    // Shared storage at either level would let the change show through in the copy.
    NativeMessage copy = message;
    message.objectName = MessageString("Changed");
    message.value.listValue[0].stringValue = MessageString("changed");
    EXPECT_STREQ(copy.objectName.c_str(), "Manager");
    EXPECT_STREQ(copy.value.listValue[0].stringValue.c_str(), "inner");
    EXPECT_EQ(copy.value.listValue[0].stringValue.size(), 5u);

    // No text reads as the empty string.
    const MessageString none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_STREQ(none.c_str(), "");
    // 4 + 1 + 3 = 8: the size is the count that was given, not the distance to the first NUL.
    EXPECT_EQ(MessageString("with\0nul", 8).size(), 8u);
}
} // namespace
} // namespace MessageTest
