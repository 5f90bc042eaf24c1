// Queuing, running, repeating and cancelling delayed calls, driven run by
// run on the test clock.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Tests/DelayedCallTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using delayedcalltest::RunOtherTestCall;
using delayedcalltest::RunTestCall;

namespace
{
// Drives the manager's queue by hand: a test sets the clock, queues calls, makes single runs with
// a chosen mask and compares the log written by callbacks and cleanups. The queue is ordered by
// due time and, for equal times, by queuing order, and a run walks it from the front. A record's
// mode, first frame and pass stamp can each hold back a call that is already due. RunAfter moves
// the clock on first and then runs, so a call due at exactly the new time is included.
typedef std::vector<std::string> Log;

// The reference points into the queue, so it holds only as long as the record is neither run,
// cancelled nor cleared.
const DelayedCall& OnlyRecord(const DelayedCallManager& manager)
{
    EXPECT_EQ(manager.GetQueue().size(), 1u);
    return *manager.GetQueue().begin();
}

// The times come in queue order, which is the order a run would take them in.
std::vector<float> QueuedTimes(const DelayedCallManager& manager)
{
    std::vector<float> times;
    for (const DelayedCall& call : manager.GetQueue())
        times.push_back(call.time);
    return times;
}
} // namespace

TEST_F(DelayedCallFixture, ScheduleBuildsTheRecordFromTheClockAndTheMode)
{
    struct Case
    {
        const char* what;
        double now;
        int32_t frameCount;
        int32_t mode;
        float delay;
        float repeatRate;
        float time;
        int32_t firstFrame;
        bool repeat;
    };
    // The due time is the clock plus the delay, as in 10 + 2.5 = 12.5, but a delay of exactly 0
    // counts as -1: 10 - 1 = 9. A delay of -10 is taken as it is: 3 - 10 = -7. The first frame is
    // -1 unless the mode has bit 8, which asks for the frame after the current one, 41 + 1 = 42.
    // Any rate other than 0 makes the call repeat, a negative one too.
    const Case cases[] = {
        {"given delay", 10.0, 5, 3, 2.5f, 0.0f, 12.5f, -1, false},
        {"delay exactly 0 is due a second early", 10.0, 5, 3, 0.0f, 0.0f, 9.0f, -1, false},
        {"negative zero is exactly 0", 10.0, 5, 3, -0.0f, 0.0f, 9.0f, -1, false},
        {"negative delay", 10.0, 5, 32, -1.0f, 0.0f, 9.0f, -1, false},
        // 16777217 is not a float: summed in float this would be 16777216.
        {"summed in double precision", 16777217.0, 5, 3, 1.0f, 0.0f, 16777218.0f, -1, false},
        {"not before the next frame", 3.0, 41, 10, 0.0f, 0.0f, 2.0f, 42, false},
        {"deferred start", 3.0, 41, 7, -10.0f, 0.0f, -7.0f, -1, false},
        {"repeating", 1.0, 0, 3, 0.5f, 0.25f, 1.5f, -1, true},
        {"web-request polling", 1.0, 7, 10, 0.0f, -1.0f, 0.0f, 8, true},
    };
    // Only its address matters, as user data that can be recognised. No cleanup is given, so
    // nothing tries to free it.
    int marker = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        clock.SetTime(c.now);
        clock.SetFrameCount(c.frameCount);
        manager->ScheduleDelayedCall(&RunTestCall, owner, &marker, nullptr, c.mode, c.delay, c.repeatRate);
        const DelayedCall& record = OnlyRecord(*manager);
        EXPECT_EQ(record.time, c.time);
        EXPECT_EQ(record.firstFrame, c.firstFrame);
        EXPECT_EQ(record.repeatRate, c.repeatRate);
        EXPECT_EQ(record.repeat, c.repeat);
        EXPECT_EQ(record.userData, &marker);
        EXPECT_EQ(record.callback, &RunTestCall);
        EXPECT_EQ(record.cleanup, nullptr);
        EXPECT_EQ(record.object, owner);
        EXPECT_EQ(record.mode, c.mode);
    }
}

TEST_F(DelayedCallFixture, EachRunCountsAPassAndARecordKeepsThePassItWasQueuedIn)
{
    EXPECT_EQ(manager->GetPassCounter(), 0);
    for (int run = 0; run < 3; ++run)
        manager->Update(RunAfterUpdate);
    EXPECT_EQ(manager->GetPassCounter(), 3);
    Schedule("later", RunAfterUpdate, 100.0f);
    // The stamp is the counter at the time of queuing, here 3 after three runs.
    EXPECT_EQ(OnlyRecord(*manager).passStamp, 3);
}

TEST_F(DelayedCallFixture, EqualDueTimesRunInQueuingOrder)
{
    // Calls spread over three due times in random order: the run must equal
    // a stable sort of the queuing order by due time.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pickDelay(1, 3);
    std::vector<std::pair<float, std::string>> queued;
    for (int i = 0; i < 60; ++i)
    {
        const float delay = static_cast<float>(pickDelay(random));
        const std::string name = "call" + std::to_string(i);
        // Queued without a cleanup, so the log holds the names of the calls and nothing else.
        manager->ScheduleDelayedCall(&RunTestCall, owner, NewCall(name), nullptr, 3, delay, 0);
        queued.push_back({delay, name});
    }
    // The sort has to be stable: an ordinary one could swap calls with equal delays, and their
    // order is what is tested.
    std::stable_sort(queued.begin(), queued.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Log expected;
    for (const auto& entry : queued)
        expected.push_back(entry.second);

    // Later than the longest delay of 3, so one run takes all sixty calls.
    RunAfter(5.0, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), expected);
}

TEST_F(DelayedCallFixture, ACallRunsOnlyAtRunsItsModeAllows)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t mask;
        int32_t framesLater; // frames passed between queuing and the run
        bool runs;
    };
    // One bit shared by mode and mask is enough: mode 1 runs under a mask of 1 and 32 together.
    // Bit 8 in mode 10 is no run of its own, so the call still needs bit 2 in the mask, even in a
    // later frame.
    const Case cases[] = {
        {"Invoke after a fixed step", 3, RunAfterFixedStep, 0, true},
        {"Invoke after Update", 3, RunAfterUpdate, 0, true},
        {"Invoke not before the fixed steps", 3, RunBeforeFixedSteps, 0, false},
        {"Invoke not at the end of the frame", 3, RunEndOfFrame, 0, false},
        {"Invoke not after a level load", 3, RunAfterLevelLoad, 0, false},
        {"deferred start before the fixed steps", 7, RunBeforeFixedSteps, 0, true},
        {"end of frame at the end of the frame", 32, RunEndOfFrame, 0, true},
        {"end of frame not after Update", 32, RunAfterUpdate, 0, false},
        {"fixed-step wait not after Update", 1, RunAfterUpdate, 0, false},
        {"level load", 16, RunAfterLevelLoad, 0, true},
        {"next frame held back in its own frame", 10, RunAfterUpdate, 0, false},
        {"next frame in the next frame", 10, RunAfterUpdate, 1, true},
        {"next frame also later", 10, RunAfterUpdate, 3, true},
        {"next frame still needs its bit", 10, RunAfterFixedStep, 1, false},
        {"a mask of several bits", 1, RunAfterFixedStep | RunEndOfFrame, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        // After ClearAll, because the cleanups of calls left over from the last case write to the
        // log.
        TakeLog();
        clock.SetFrameCount(100);
        Schedule("call", c.mode, 1.0f);
        // With bit 8 the call queued in frame 100 may run from frame 101 on: 0 frames later it is
        // held back, 1 or 3 frames later it runs.
        clock.SetFrameCount(100 + c.framesLater);
        // The clock lands exactly on the due time, so only the mode and the frame decide.
        RunAfter(1.0, c.mask);
        EXPECT_EQ(TakeLog(), c.runs ? Log({"call", "call cleanup"}) : Log());
        EXPECT_EQ(manager->GetQueue().size(), c.runs ? 0u : 1u) << "a call that does not run stays queued";
    }
}

TEST_F(DelayedCallFixture, ACallIsDueOnceTheClockReachesItsTime)
{
    Schedule("call", RunAfterUpdate, 2.0f);
    RunAfter(1.5, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log());
    // The two steps add up to exactly 2.0, so a call is due at its time and not only after it.
    RunAfter(0.5, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"call", "call cleanup"}));
}

TEST_F(DelayedCallFixture, ACallQueuedDuringARunWaitsForTheNextRun)
{
    // "outer" is due 5 s ago and queues "inner"; "other", due 3 s ago, stays
    // queued (end of frame) and is the walk's next record, so the new call
    // lands after the point the walk has reached and is due: only its pass
    // stamp keeps it from running now.
    struct Case
    {
        const char* what;
        float delay;
    };
    // A delay of 0 puts "inner" one second back and -2 puts it two seconds back. Both are later
    // than "other", three seconds back, so the walk would reach "inner" in either case.
    const Case cases[] = {{"Invoke with delay 0", 0.0f}, {"overdue", -2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        TakeLog();
        Schedule("outer", RunAfterUpdate, -5.0f, 0.0f, [&](Object*) { Schedule("inner", 3, c.delay); });
        Schedule("other", RunEndOfFrame, -3.0f);
        manager->Update(RunAfterUpdate);
        EXPECT_EQ(TakeLog(), Log({"outer", "outer cleanup"}));
        // "inner" has mode 3 and so may run here too. "other" waits for the end of the frame and
        // stays queued until the next case clears it.
        manager->Update(RunAfterFixedStep);
        EXPECT_EQ(TakeLog(), Log({"inner", "inner cleanup"}));
    }
}

TEST_F(DelayedCallFixture, TheCallbackGetsTheLiveObjectAndItsUserData)
{
    Object* seen = nullptr;
    Schedule("call", 3, 0.0f, 0.0f, [&](Object* object) { seen = object; });
    manager->Update(RunAfterUpdate);
    // The record holds only an instance ID, and the callback is given the object which that ID
    // stands for at the run.
    EXPECT_EQ(seen, FindLiveObject(owner));
    EXPECT_EQ(TakeLog(), Log({"call", "call cleanup"})) << "the user data reaches the callback and the cleanup";
}

TEST_F(DelayedCallFixture, ACallOfADestroyedObjectIsDroppedWithItsCleanup)
{
    struct Case
    {
        const char* what;
        float repeatRate;
    };
    const Case cases[] = {{"single", 0.0f}, {"repeating", 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const InstanceID doomed = NewOwner();
        ScheduleFor(doomed, "doomed", 3, 1.0f, c.repeatRate);
        Schedule("kept", 3, 1.0f);
        DeleteObject(FindLiveObject(doomed));
        RunAfter(1.0, RunAfterUpdate);
        // The callback must not run without its object, but the user data still has to be
        // released, so the cleanup is logged alone.
        EXPECT_EQ(TakeLog(), Log({"doomed cleanup", "kept", "kept cleanup"}));
        // The repeating call is gone as well: a call without its object is not queued again.
        EXPECT_TRUE(manager->GetQueue().empty());
    }
}

TEST_F(DelayedCallFixture, ACallbackMayCancelCallsWhileTheRunGoesOn)
{
    struct Case
    {
        const char* what;
        std::function<void(DelayedCallFixture&, TestCall* b, TestCall* c)> action;
        Log expected;
        size_t stillQueued = 0;
    };
    // "a cleanup" comes after the cleanups that the action causes, because "a" is still inside its
    // callback while it cancels the others.
    const Case cases[] = {
        {"its successor: the run goes on with the one after it",
         [](DelayedCallFixture& f, TestCall* b, TestCall*) { f.Cancel(b); },
         {"a", "b cleanup", "a cleanup", "c", "c cleanup"}},
        // New records may take the freed one's memory: a walk that still
        // pointed there would end at a new, later record.
        {"its successor, then queue later calls",
         [](DelayedCallFixture& f, TestCall* b, TestCall*) {
             // The eight new calls are due far later. A run that lost its place would end at one
             // of them and never reach "c".
             f.Cancel(b);
             for (int i = 0; i < 8; ++i)
                 f.Schedule("later", 3, 100.0f);
         },
         {"a", "b cleanup", "a cleanup", "c", "c cleanup"},
         8},
        {"the one after its successor",
         [](DelayedCallFixture& f, TestCall*, TestCall* c) { f.Cancel(c); },
         {"a", "c cleanup", "a cleanup", "b", "b cleanup"}},
        {"every call of the object: the run ends",
         [](DelayedCallFixture& f, TestCall*, TestCall*) {
             f.manager->CancelCallsOfEither(f.owner, &RunTestCall, &RunOtherTestCall);
         },
         {"a", "b cleanup", "c cleanup", "a cleanup"}},
        {"everything",
         [](DelayedCallFixture& f, TestCall*, TestCall*) { f.manager->ClearAll(); },
         {"a", "b cleanup", "c cleanup", "a cleanup"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestCall* b = nullptr;
        TestCall* cc = nullptr;
        // The lambda takes b and cc by reference because they are queued only after this call. All
        // three are due at the same time, so they run as a, b, c.
        Schedule("a", 3, 1.0f, 0.0f, [&](Object*) { c.action(*this, b, cc); });
        b = Schedule("b", 3, 1.0f);
        cc = Schedule("c", 3, 1.0f);
        RunAfter(1.0, RunAfterUpdate);
        EXPECT_EQ(TakeLog(), c.expected);
        EXPECT_EQ(manager->GetQueue().size(), c.stillQueued);
        // One case leaves eight calls queued; their cleanups must not reach the log of the next.
        manager->ClearAll();
        TakeLog();
    }
}

TEST_F(DelayedCallFixture, ARepeatingCallCancellingItselfRemovesItsRequeuedCopy)
{
    int runs = 0;
    TestCall* tick = nullptr;
    tick = Schedule("tick", 3, 1.0f, 1.0f, [&](Object*) {
        // The second run happens at 2.0, when the call already has a repetition at 3.0. Cancelling
        // has to take that one out too, and its cleanup must run just once.
        if (++runs == 2)
            Cancel(tick);
    });
    RunAfter(1.0, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"tick"})) << "a repetition runs no cleanup";
    // The repetition stands at 1.0 + 1.0, the old due time plus the rate.
    EXPECT_EQ(QueuedTimes(*manager), std::vector<float>({2.0f}));
    RunAfter(1.0, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"tick", "tick cleanup"}));
    EXPECT_TRUE(manager->GetQueue().empty());
    RunAfter(1.0, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log());
}

TEST_F(DelayedCallFixture, ARepetitionAddsTheRateToTheDueTime)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        Log expected;
        float nextTime;
        int32_t nextFirstFrame;
    };
    // "tick" is due at 1, every second, "other" at 1.5; the run comes at
    // 3.5. The copy of "tick" lands after "other", the successor the walk
    // remembered, so the walk meets it again unless it waits for the next
    // frame; the second copy lands after the remembered end.
    const Case cases[] = {
        {"catching up", 3, {"tick", "other", "other cleanup", "tick"}, 3.0f, -1},
        {"held to the next frame", 10, {"tick", "other", "other cleanup"}, 2.0f, 21},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        TakeLog();
        clock.SetTime(0);
        clock.SetFrameCount(10);
        // The counter is not reset between cases, so the expected stamp has to be read here.
        const int32_t queuedInPass = manager->GetPassCounter();
        Schedule("tick", c.mode, 1.0f, 1.0f);
        Schedule("other", 3, 1.5f);
        // The call was queued in frame 10 and may run from 11 on. The copy's first frame counts
        // from the frame of the run, so it is 20 + 1 = 21.
        clock.SetFrameCount(20);
        RunAfter(3.5, RunAfterUpdate);
        EXPECT_EQ(TakeLog(), c.expected);
        const DelayedCall& next = OnlyRecord(*manager);
        EXPECT_EQ(next.time, c.nextTime);
        EXPECT_EQ(next.firstFrame, c.nextFirstFrame);
        // With a new stamp the copy would count as queued during this run and be held back, and
        // nothing could be caught up.
        EXPECT_EQ(next.passStamp, queuedInPass) << "a copy keeps the pass its call was first queued in";
    }
}

TEST_F(DelayedCallFixture, WebRequestPollingRunsOncePerFrameUntilItCancelsItself)
{
    // Two runs with bit 2 per frame, as after Update and after LateUpdate.
    int polls = 0;
    TestCall* poll = nullptr;
    // Each repetition is due a second earlier than the one before, so the call is due at every run
    // and only its first frame holds it back.
    poll = Schedule("poll", 10, 0.0f, -1.0f, [&](Object*) {
        if (++polls == 3)
            Cancel(poll);
    });
    std::vector<int> pollsPerFrame;
    for (int frame = 1; frame <= 5; ++frame)
    {
        const int before = polls;
        clock.SetFrameCount(frame);
        RunAfter(0.02, RunAfterUpdate);
        // A second run in the same frame with the clock standing still. The copy queued by the
        // first run may not run before the next frame.
        RunAfter(0.0, RunAfterUpdate);
        pollsPerFrame.push_back(polls - before);
    }
    // One poll in each of the first three frames although there are two runs in each, then none
    // after the cancel.
    EXPECT_EQ(pollsPerFrame, std::vector<int>({1, 1, 1, 0, 0}));
    EXPECT_EQ(TakeLog(), Log({"poll", "poll", "poll", "poll cleanup"}));
}

TEST_F(DelayedCallFixture, ARepetitionThatDoesNotMoveTheTimeWaitsForTheNextRun)
{
    // At a million seconds a float cannot hold a step of 0.00002 s, nor at a
    // hundred million seconds one of a second. Two such calls due together
    // would otherwise requeue after each other for ever within one run.
    struct Case
    {
        const char* what;
        double now;
        float delay;
        float repeatRate;
    };
    // Near a million, neighbouring floats are 0.0625 apart, and near a hundred million they are 8
    // apart. Adding 0.00002 to the one or -1 to the other therefore rounds back to the same due
    // time.
    const Case cases[] = {
        {"rate below the float step", 1.0e6, 0.0f, 0.00002f},
        {"rate below the float step, moving earlier", 1.0e8, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        TakeLog();
        clock.SetTime(c.now);
        // Should they follow each other all the same, they stop themselves
        // so that the test fails instead of hanging.
        int runs = 0;
        TestCall* tick = nullptr;
        TestCall* tock = nullptr;
        // Takes tick and tock by reference, since both are assigned only after the lambda is made.
        // The limit of 100 is far above the 6 runs expected.
        const auto stopRunaway = [&](Object*) {
            if (++runs > 100)
            {
                Cancel(tick);
                Cancel(tock);
            }
        };
        tick = Schedule("tick", 3, c.delay, c.repeatRate, stopRunaway);
        tock = Schedule("tock", 3, c.delay, c.repeatRate, stopRunaway);
        for (int run = 0; run < 3; ++run)
            manager->Update(RunAfterUpdate);
        // Two calls in three runs, each of them once in each run.
        EXPECT_EQ(runs, 6);
        EXPECT_EQ(TakeLog(), Log({"tick", "tock", "tick", "tock", "tick", "tock"}));
    }
}

TEST_F(DelayedCallFixture, CancellingMatchesObjectCallbackAndPredicate)
{
    struct Case
    {
        const char* what;
        std::function<void(DelayedCallFixture&, InstanceID other, TestCall* a)> cancel;
        Log cancelled; // cleanups, in queue order
    };
    const Case cases[] = {
        {"one callback", [](DelayedCallFixture& f, InstanceID, TestCall*) { f.manager->CancelCalls(f.owner, &RunTestCall); },
         {"a cleanup", "d cleanup"}},
        {"one callback and a predicate",
         [](DelayedCallFixture& f, InstanceID, TestCall* a) {
             // Both "a" and "d" match the object and the callback; the predicate, given a as its
             // argument, keeps "d" in the queue.
             f.manager->CancelCalls(f.owner, &RunTestCall, &delayedcalltest::IsThisCall, a);
         },
         {"a cleanup"}},
        {"either of two callbacks",
         [](DelayedCallFixture& f, InstanceID, TestCall*) {
             f.manager->CancelCallsOfEither(f.owner, &RunTestCall, &RunOtherTestCall);
         },
         {"a cleanup", "b cleanup", "d cleanup"}},
        {"the other object", [](DelayedCallFixture& f, InstanceID other, TestCall*) { f.manager->CancelCalls(other, &RunTestCall); },
         {"c cleanup"}},
        {"nothing matches",
         [](DelayedCallFixture& f, InstanceID other, TestCall*) { f.manager->CancelCalls(other, &RunOtherTestCall); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->ClearAll();
        TakeLog();
        const InstanceID other = NewOwner();
        TestCall* a = Schedule("a", 3, 1.0f);
        TestCall* b = NewCall("b");
        // Queued on the manager directly, because this call needs a different callback from the
        // others. The delays of 1 to 4 fix the queue order as a, b, c, d.
        manager->ScheduleDelayedCall(&RunOtherTestCall, owner, b, &delayedcalltest::CleanUpTestCall, 3, 2.0f, 0);
        ScheduleFor(other, "c", 3, 3.0f);
        Schedule("d", 3, 4.0f);
        c.cancel(*this, other, a);
        EXPECT_EQ(TakeLog(), c.cancelled);
        // Each cancelled call leaves exactly one cleanup, so the length of the expected log also
        // says how many records are gone.
        EXPECT_EQ(manager->GetQueue().size(), 4u - c.cancelled.size());
    }
}

namespace
{
// A global, because the cleanup is a plain function: if it were called with null user data, it
// would have no other way to reach a counter.
int g_Cleanups = 0;
void CountCleanup(void*)
{
    ++g_Cleanups;
}
// Leaves its user data alone, which in this test is null or the address of an int and not a
// TestCall.
void DoNothing(Object*, void*) {}
} // namespace

TEST_F(DelayedCallFixture, ACleanupRunsOnlyWithUserData)
{
    struct Case
    {
        const char* what;
        // The way in which both calls leave the queue. The rule about user data has to hold for
        // each of them.
        std::function<void(DelayedCallFixture&)> end;
    };
    const Case cases[] = {
        {"run", [](DelayedCallFixture& f) { f.manager->Update(RunAfterUpdate); }},
        {"cancelled", [](DelayedCallFixture& f) { f.manager->CancelCalls(f.owner, &DoNothing); }},
        {"cleared", [](DelayedCallFixture& f) { f.manager->ClearAll(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_Cleanups = 0;
        int marker = 0;
        // These two calls differ only in their user data, so a count of 2 would mean that the
        // cleanup also ran for null, and 0 that it was skipped for both.
        manager->ScheduleDelayedCall(&DoNothing, owner, nullptr, &CountCleanup, 3, 0.0f, 0);
        manager->ScheduleDelayedCall(&DoNothing, owner, &marker, &CountCleanup, 3, 0.0f, 0);
        c.end(*this);
        EXPECT_EQ(g_Cleanups, 1) << "only the call with user data is cleaned up";
        EXPECT_TRUE(manager->GetQueue().empty());
    }
}

TEST_F(DelayedCallFixture, ClearAllRunsTheCleanupsInQueueOrder)
{
    Schedule("late", 3, 5.0f);
    Schedule("early", 3, 1.0f);
    Schedule("repeating", 10, 3.0f, 1.0f);
    Schedule("end of frame", 32, 4.0f);
    manager->ClearAll();
    // Queued as 5, 1, 3 and 4 seconds, cleaned up as 1, 3, 4 and 5. The repeating call gets its
    // cleanup once like the rest.
    EXPECT_EQ(TakeLog(), Log({"early cleanup", "repeating cleanup", "end of frame cleanup", "late cleanup"}));
    EXPECT_TRUE(manager->GetQueue().empty());
    // The time and the mask would suit any of the four calls, so an empty log means that none
    // survived.
    RunAfter(10.0, RunAfterUpdate | RunEndOfFrame);
    EXPECT_EQ(TakeLog(), Log());
}

TEST_F(DelayedCallFixture, ACleanupMayQueueACallWhileEverythingIsCleared)
{
    struct Requeue
    {
        DelayedCallFixture* fixture;
        bool done = false;
    };
    static Requeue requeue;
    // Assigned anew each time, because the static would keep done set if the test ran again in the
    // same process.
    requeue = Requeue{this};
    // The call is cleared before it can run, so RunTestCall never sees this user data, which is
    // not a TestCall.
    manager->ScheduleDelayedCall(&RunTestCall, owner, &requeue,
                                 [](void* data) {
                                     Requeue* r = static_cast<Requeue*>(data);
                                     if (!r->done)
                                         r->fixture->Schedule("queued by a cleanup", 3, 0.0f);
                                     // Keeps the cleanup from queuing a second call, should it run
                                     // more than once.
                                     r->done = true;
                                 },
                                 3, 1.0f, 0);
    manager->ClearAll();
    // ClearAll takes the calls that were there when it began; one queued by a cleanup meanwhile
    // stays for the next run.
    ASSERT_EQ(manager->GetQueue().size(), 1u);
    manager->Update(RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"queued by a cleanup", "queued by a cleanup cleanup"}));
}

TEST_F(DelayedCallFixture, ACallThatCannotBeQueuedIsRefusedWithAnErrorAndItsCleanup)
{
    struct Case
    {
        const char* what;
        DelayedCallback callback;
        double now;
        float delay;
        float repeatRate;
    };
    // A value that is not a number compares false with everything, so a due time made from it
    // would have no place in an ordered queue.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case spoils one argument and keeps the others valid, so the refusal can only come from
    // that one.
    const Case cases[] = {
        {"no callback", nullptr, 0.0, 1.0f, 0.0f},
        {"delay not a number", &RunTestCall, 0.0, nan, 0.0f},
        {"clock not a number", &RunTestCall, std::nan(""), 1.0f, 0.0f},
        {"infinite repeat rate", &RunTestCall, 0.0, 1.0f, infinity},
        {"repeat rate not a number", &RunTestCall, 0.0, 1.0f, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture capture;
        // Set in each case, or the clock that is not a number would spoil the cases after it.
        clock.SetTime(c.now);
        TestCall* call = NewCall("refused");
        manager->ScheduleDelayedCall(c.callback, owner, call, &delayedcalltest::CleanUpTestCall, 3, c.delay, c.repeatRate);
        EXPECT_EQ(capture.CountErrorsStartingWith("A delayed call was not queued: "), 1u);
        // A refused call still gets its cleanup, so the caller gives up the user data whether or
        // not the call is queued.
        EXPECT_EQ(TakeLog(), Log({"refused cleanup"}));
        EXPECT_TRUE(manager->GetQueue().empty());
    }
    // Infinite delays order fine: never due, or always due.
    clock.SetTime(0);
    Schedule("never", 3, infinity);
    Schedule("always", 3, -infinity);
    // Even 1.0e30 is less than infinity, so "never" stays in the queue, while minus infinity lies
    // before any clock time.
    RunAfter(1.0e30, RunAfterUpdate);
    EXPECT_EQ(TakeLog(), Log({"always", "always cleanup"}));
    EXPECT_EQ(manager->GetQueue().size(), 1u);
}
