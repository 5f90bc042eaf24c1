// The social platform's callback delivery: the queue the player loop drains
// one entry a frame, immediate invocations, and the attach scope of threads
// that run script code.
#include <latch>
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Social/Tests/GameCenterTestPlatform.h"

using namespace GameCenterTest;

namespace
{
// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class GameCenterQueueTest : public PlatformFixture
{
};

// Renders each call as text for comparison: a call of "Answer" with 1 becomes "Answer(1)", while a
// call without a value becomes "NoArgument()". An argument of 0 therefore stays distinct from no
// argument.
std::vector<std::string> GameCenterQueueCallNames(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.name + (call.value ? "(" + std::to_string(*call.value) + ")" : "()"));
    return names;
}
} // namespace

TEST_F(GameCenterQueueTest, AnswersQueuedBetweenDrainsArriveOnePerFrameOldestFirst)
{
    QueueGameCenterCallback("Answer", 1);
    QueueGameCenterCallback("Answer", 2);
    QueueGameCenterCallback("NoArgument");
    // One inner list per drain. The fourth is empty because three entries were queued, so the last
    // drain meets an empty queue.
    const std::vector<std::vector<std::string>> expectedPerFrame = {{"Answer(1)"}, {"Answer(2)"}, {"NoArgument()"}, {}};
    for (size_t frame = 0; frame < expectedPerFrame.size(); ++frame)
    {
        Drain(1);
        const std::vector<Call> calls = TakeCalls();
        EXPECT_EQ(GameCenterQueueCallNames(calls), expectedPerFrame[frame]) << "frame " << frame;
        for (const Call& call : calls)
            EXPECT_TRUE(call.mainThread);
    }
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
}

TEST_F(GameCenterQueueTest, TheNoArgumentValueCallsAParameterlessMethod)
{
    struct Case
    {
        const char* name;
        int32_t value;
        const char* expected; // "" when the call is refused
    };
    // -999 sits right beside the reserved -1000 and 0 is the usual "nothing" value; both must
    // still arrive as ordinary arguments.
    const Case cases[] = {
        {"NoArgument", kGameCenterNoArgument, "NoArgument()"},
        {"Answer", -999, "Answer(-999)"},
        {"Answer", 0, "Answer(0)"},
        // -1000 cannot be sent to a method that takes an int: it goes without.
        {"Answer", kGameCenterNoArgument, ""},
    };
    for (const Case& c : cases)
    {
        // Each case is drained before the next one is queued, so the names taken below belong to
        // this case alone.
        QueueGameCenterCallback(c.name, c.value);
        Drain(1);
        const std::vector<std::string> names = GameCenterQueueCallNames(TakeCalls());
        if (c.expected[0] == '\0')
            EXPECT_TRUE(names.empty()) << c.name << " " << c.value;
        else
            EXPECT_EQ(names, std::vector<std::string>{c.expected});
    }
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u) << "a refused entry still leaves the queue";
}

TEST_F(GameCenterQueueTest, AnEntryQueuedDuringADeliveryWaitsAFrameWithoutBlocking)
{
    Platform::s_RequeueName = "Answer";
    // Requeue records 10 and then queues "Answer" with 10 + 1 while its own delivery is still
    // running. A non-recursive lock held across the script call would hang here.
    QueueGameCenterCallback("Requeue", 10);
    Drain(1);
    EXPECT_EQ(GameCenterQueueCallNames(TakeCalls()), std::vector<std::string>{"Requeue(10)"});
    // The new entry must still be pending after the first drain: a drain delivers what was at the
    // front, not what its callback added.
    EXPECT_EQ(PendingGameCenterCallbackCount(), 1u);
    Drain(1);
    EXPECT_EQ(GameCenterQueueCallNames(TakeCalls()), std::vector<std::string>{"Answer(11)"});
}

TEST_F(GameCenterQueueTest, ACallbackThatDrainsOrClearsTheQueueSeesNoEntryTwiceAndLosesNone)
{
    struct Case
    {
        int action;
        // What the first drain alone is expected to deliver, nested deliveries included.
        std::vector<std::string> calls;
        size_t pendingAfter;
    };
    const Case cases[] = {
        // A drain from inside the call delivers the next entry, not this one again.
        {1, {"Reenter(5)", "Answer(6)"}, 1u},
        // A clear from inside the call empties the queue; the delivery still ends cleanly.
        {2, {"Reenter(5)"}, 0u},
    };
    for (const Case& c : cases)
    {
        // Set anew in each round because Reenter puts it back to 0 before it acts.
        Platform::s_ReenterAction = c.action;
        QueueGameCenterCallback("Reenter", 5);
        QueueGameCenterCallback("Answer", 6);
        QueueGameCenterCallback("Answer", 7);
        // The queue holds 5, 6, 7. With action 1 the call for 5 drains once more and delivers 6,
        // which leaves 7. With action 2 it clears 6 and 7, which leaves nothing.
        Drain(1);
        EXPECT_EQ(GameCenterQueueCallNames(TakeCalls()), c.calls) << "action " << c.action;
        EXPECT_EQ(PendingGameCenterCallbackCount(), c.pendingAfter) << "action " << c.action;
        // More drains than entries left, so that an entry delivered twice would show up in the
        // rest.
        Drain(3);
        const std::vector<std::string> rest = GameCenterQueueCallNames(TakeCalls());
        EXPECT_EQ(rest, c.pendingAfter == 1u ? std::vector<std::string>{"Answer(7)"} : std::vector<std::string>{})
            << "action " << c.action;
        ClearGameCenterCallbacks();
    }
}

TEST_F(GameCenterQueueTest, AnEmptyQueueOrAnUnknownNameDeliversNothing)
{
    Drain(3);
    EXPECT_TRUE(TakeCalls().empty());
    QueueGameCenterCallback("NoSuchCallback", 3);
    QueueGameCenterCallback(nullptr, 3);
    // One drain for each name queued above. The count below must be zero whether an entry is
    // dropped on queueing or on delivery.
    Drain(2);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    EXPECT_EQ(m_Log->CountContaining("no script method NoSuchCallback"), 1u);
}

// The writer is a plain function pointer and cannot capture, so the count lives outside the test,
// which sets it to zero before use.
int s_GameCenterQueueExceptionEntries = 0;
void CountGameCenterQueueException(const char*, const char*, const char*, int, const char*, int, int, int, int)
{
    ++s_GameCenterQueueExceptionEntries;
}

TEST_F(GameCenterQueueTest, AScriptExceptionOfACallbackIsLoggedAndTheQueueGoesOn)
{
    s_GameCenterQueueExceptionEntries = 0;
    SetScriptExceptionEntryWriter(&CountGameCenterQueueException);
    QueueGameCenterCallback("Raising", 1);
    QueueGameCenterCallback("Answer", 2);
    Drain(2);
    // Taken out before the checks, so that the counter sees just the exceptions of the two drains.
    SetScriptExceptionEntryWriter(nullptr);
    // Raising throws without recording a call, so only the entry behind it appears here; the
    // exception shows in the counter instead.
    EXPECT_EQ(GameCenterQueueCallNames(TakeCalls()), std::vector<std::string>{"Answer(2)"});
    EXPECT_EQ(s_GameCenterQueueExceptionEntries, 1);
}

TEST_F(GameCenterQueueTest, OtherThreadsQueueWhileTheMainThreadDrains)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    // The thread index is captured by value because the loop goes on changing it. A step of 1000
    // keeps the arguments distinct: entry 7 of thread 2 is 2007.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                QueueGameCenterCallback("Answer", t * 1000 + i);
        });
    int delivered = 0;
    // Ends once 4 * 50 = 200 calls have arrived. An empty queue is no reason to stop, as the
    // threads may not have queued everything yet.
    while (delivered < kThreads * kEach)
    {
        Drain(1);
        delivered += static_cast<int>(TakeCalls().size());
        if (PendingGameCenterCallbackCount() == 0)
            std::this_thread::yield();
    }
    // Needed even though all calls have arrived: destroying a std::thread that is still joinable
    // ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(delivered, kThreads * kEach);
}

// ---- Immediate invocations and the attach scope ---------------------------------

TEST_F(GameCenterQueueTest, AnImmediateInvocationAttachesAnotherThreadForTheCallOnly)
{
    // Each flag starts as the opposite of what is expected, so a worker that never wrote them
    // would fail the test.
    bool attachedBefore = true;
    bool attachedAfter = true;
    bool ran = false;
    std::thread worker([&] {
        attachedBefore = CurrentScriptThread() != nullptr;
        ran = InvokeGameCenterCallback("Answer", 5);
        attachedAfter = CurrentScriptThread() != nullptr;
    });
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(attachedBefore);
    EXPECT_FALSE(attachedAfter);
    const std::vector<Call> calls = TakeCalls();
    // Stops the test on a wrong count, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].mainThread);
    EXPECT_TRUE(calls[0].attached);
    EXPECT_TRUE(InvokeGameCenterCallback("Answer", 6));
    EXPECT_FALSE(CurrentScriptThread() == nullptr && !CurrentThreadIsMainThread());
}

TEST_F(GameCenterQueueTest, ScopesNestAndTheThreadStaysAttachedUntilTheOuterOneEnds)
{
    struct Seen
    {
        bool outerAttached, innerAttached, afterInner, afterOuter;
    } seen{};
    std::thread worker([&] {
        {
            ScriptingThreadAttachScope outer(GameCenterScriptDomain());
            seen.outerAttached = outer.Attached();
            {
                ScriptingThreadAttachScope inner(GameCenterScriptDomain());
                seen.innerAttached = inner.Attached();
                InvokeGameCenterCallback("Answer", 1);
            }
            // Read after the inner scope's destructor and before the outer one's; the braces set
            // this order.
            seen.afterInner = CurrentScriptThread() != nullptr;
        }
        seen.afterOuter = CurrentScriptThread() != nullptr;
    });
    worker.join();
    EXPECT_TRUE(seen.outerAttached);
    EXPECT_TRUE(seen.innerAttached) << "a nested scope counts its own attachment";
    EXPECT_TRUE(seen.afterInner) << "the outer scope's attachment outlives the inner one";
    EXPECT_FALSE(seen.afterOuter);
    EXPECT_EQ(TakeCalls().size(), 1u);

    // On the main thread a scope reports no attachment of its own and is usable all the same, so
    // Attached() being false does not mean refused.
    ScriptingThreadAttachScope onMain(GameCenterScriptDomain());
    EXPECT_FALSE(onMain.Attached());
    EXPECT_TRUE(onMain.Usable());
}

TEST_F(GameCenterQueueTest, AFifthThreadIsRefusedAndItsInvocationSkipped)
{
    // The first latch opens when four holders are inside their scopes; the second keeps them
    // there.
    std::latch attached(4);
    std::latch release(1);
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            ScriptingThreadAttachScope scope(GameCenterScriptDomain());
            attached.count_down();
            release.wait();
        });
    // Without this wait the fifth thread could run before the four entries are taken, and its call
    // would succeed.
    attached.wait();
    bool ran = true;
    bool attachedAfter = true;
    std::thread fifth([&] {
        ran = InvokeGameCenterCallback("Answer", 5);
        attachedAfter = CurrentScriptThread() != nullptr;
    });
    fifth.join();
    // Comes after the fifth thread has finished, so that no entry frees up during its attempt.
    release.count_down();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(attachedAfter);
    EXPECT_TRUE(TakeCalls().empty()) << "the script method never runs unattached";
    EXPECT_EQ(m_Log->CountContaining("could not be attached to the script runtime"), 1u);

    // With a free entry the same call goes through.
    std::thread again([&] { ran = InvokeGameCenterCallback("Answer", 6); });
    // The join makes the worker's write to the shared flag visible here. The flag was false until
    // now, so true can only come from this call.
    again.join();
    EXPECT_TRUE(ran);
}
