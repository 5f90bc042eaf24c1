// When each step of a coroutine runs: what it yielded decides the frame and
// the delayed-call pass.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntimeCoroutines.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/Tests/CoroutineTestImage.h"

namespace
{
using namespace CoroutineTest;

// Runs iterator methods of small test scripts through headless frames and compares the steps they
// note, each with its frame and part of the frame, with exact lists. A coroutine is started
// between frames, from a behaviour's Update through the hook that StartInUpdateOf sets, or by the
// engine calling a script method; RunFrames then moves the clock on. Steps() is one static list,
// so tests that loop over cases clear it for each case. A coroutine to be waited for is handed
// over with YieldNext, which has to come before the waiting script starts, because that script
// reads Yielded() in its first step.
class CoroutineSchedulingTest : public Fixture
{
protected:
    // Starts the method by name from the behaviour's Update in `frame`.
    void StartInUpdateOf(DurnexBehaviour* behaviour, int32_t frame, const char* method)
    {
        // The hook runs in the Update of every Runner, and behaviours from earlier cases stay in
        // the scene, so it compares the id. The test on the frame makes it start the method once
        // and not in each Update.
        const InstanceID id = behaviour->GetInstanceID();
        OnUpdate() = [this, behaviour, id, frame, method](int32_t instanceId) {
            if (instanceId == id && m_Clock.GetFrameCount() == frame)
                StartDropped(*behaviour, method);
        };
    }
};

// A step queued before or during frame n's Update pass must not run too early: started in Update
// of frame 1, A1 belongs to frame 2 and A2 to frame 3.
TEST_F(CoroutineSchedulingTest, YieldOfNullResumesAfterTheUpdatePassOfTheNextFrameOnly)
{
    struct Case
    {
        int32_t startFrame; // 0: between frames, before the first one
        std::vector<Step> expected;
    };
    const Case cases[] = {
        {0, {{"A0", 0, "outside"}, {"A1", 1, "update"}, {"A2", 2, "update"}}},
        // Queued during the Update pass: neither that frame's passes after
        // Update and LateUpdate nor anything before the next Update pass.
        {1, {{"A0", 1, "update"}, {"A1", 2, "update"}, {"A2", 3, "update"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.startFrame);
        Steps().clear();
        m_Clock.SetFrameCount(0);
        DurnexBehaviour* behaviour = MakeScripted();
        if (c.startFrame == 0)
            StartDropped(*behaviour, "YieldNull");
        else
            StartInUpdateOf(behaviour, m_Clock.GetFrameCount() + c.startFrame, "YieldNull");
        // Frames are compared relative to this count. The start between frames has already noted
        // A0 by now, but the count has not moved since, so A0 still comes out as frame 0.
        const int32_t base = m_Clock.GetFrameCount();
        RunFrames(4);
        std::vector<Step> relative = Steps();
        for (Step& step : relative)
            step.frame -= base;
        EXPECT_EQ(relative, c.expected);
        // The last step ends the coroutine, which takes it out of the behaviour's list without any
        // stop call.
        EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
        // The hook holds this case's behaviour and the clock goes back to 0 for each case, so a
        // hook left in place would start the method again when its frame number came round.
        OnUpdate() = nullptr;
    }
    // StartDropped gave up the script's handle right after the start, so what kept each record
    // alive was the running coroutine alone. A count above 0 means an ended coroutine left a
    // reference behind.
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

// The wait ends in the first frame whose time is at or past the due time. With 0.6 s, frame 2 is
// at 0.5 s and too early, so frame 3 at 0.75 s resumes it; 0.5 s is met exactly by frame 2. Zero
// and negative waits still take until the next frame, as the start call does not go on to S1
// itself.
TEST_F(CoroutineSchedulingTest, WaitForSecondsResumesInTheFirstFrameWhoseTimeHasCome)
{
    struct Case
    {
        float seconds;
        int32_t resumeFrame;
    };
    // Frames of a quarter second, exact in binary: frame n is at n/4 s.
    const Case cases[] = {{0.6f, 3}, {0.5f, 2}, {0.25f, 1}, {0.0f, 1}, {-1.0f, 1}};
    // Binary fractions add up without rounding, which the cases of 0.5 s and 0.25 s need: a sum
    // slightly below the due time would move the step one frame later.
    m_Frames.SetDeltaTime(0.25);
    m_Frames.SetFixedDeltaTime(0.25);
    DurnexBehaviour* behaviour = MakeScripted();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        Steps().clear();
        SecondsToWait() = c.seconds;
        // One behaviour and one running clock serve all cases, so each case starts four frames
        // after the one before and its expected frames are offsets from here.
        const int32_t startFrame = m_Clock.GetFrameCount();
        EXPECT_TRUE(StartDropped(*behaviour, "WaitSeconds"));
        RunFrames(4);
        const std::vector<Step> expected = {{"S0", startFrame, "outside"}, {"S1", startFrame + c.resumeFrame, "update"}};
        EXPECT_EQ(Steps(), expected);
    }
}

TEST_F(CoroutineSchedulingTest, WaitForFixedUpdateResumesAfterTheNextFixedStepEachTime)
{
    // Two fixed steps per frame.
    m_Frames.SetDeltaTime(0.25);
    // A frame of 0.25 s holds two fixed steps of 0.125 s, which is what lets both waits end within
    // one frame.
    m_Frames.SetFixedDeltaTime(0.125);
    DurnexBehaviour* behaviour = MakeScripted();
    // The Update pass comes after the fixed steps of its frame, so the wait begun in frame 1 can
    // be met in frame 2 at the earliest.
    StartInUpdateOf(behaviour, 1, "WaitFixed");
    RunFrames(3);
    // Yielded again in the pass after the first fixed step: the pass after
    // the second one, not the same pass.
    const std::vector<Step> expected = {{"F0", 1, "update"}, {"F1", 2, "fixed1"}, {"F2", 2, "fixed2"}};
    EXPECT_EQ(Steps(), expected);
}

TEST_F(CoroutineSchedulingTest, WaitForEndOfFrameResumesAfterRenderingOfTheSameFrame)
{
    DurnexBehaviour* behaviour = MakeScripted();
    // The coroutine starts in frame 2, the one run without rendering. Its wait has to outlast that
    // frame and end with the rendering of frame 3, neither resuming unrendered nor getting lost.
    StartInUpdateOf(behaviour, 2, "WaitEndOfFrame");
    RunFrames(1);
    RunFrames(1, false); // no rendering: no end-of-frame pass
    RunFrames(1);
    const std::vector<Step> expected = {{"E0", 2, "update"}, {"E1", 3, "render"}};
    EXPECT_EQ(Steps(), expected);
}

TEST_F(CoroutineSchedulingTest, AWaiterResumesInsideTheLastStepOfTheCoroutineItWaitsFor)
{
    DurnexBehaviour* behaviour = MakeScripted();
    // The handle is pinned, so the record behind it can still be inspected after the coroutine has
    // ended.
    YieldNext(behaviour->StartCoroutineByName("YieldNull", nullptr));
    ASSERT_NE(ObjectHandleTarget(Yielded()), nullptr);
    ScriptingObjectPtr waiting = behaviour->StartCoroutineByName("WaitYielded", nullptr);
    ASSERT_NE(waiting, nullptr);
    // The link is made during the waiter's first step, inside the start call, before any frame has
    // run.
    EXPECT_EQ(CoroutineFromHandle(waiting)->waitingFor, CoroutineFromHandle(ObjectHandleTarget(Yielded())));
    RunFrames(3);
    // W1 has the same frame and phase as A2: the end of the awaited coroutine resumes the waiter
    // directly, with no extra frame queued for it. The third frame shows that nothing follows.
    const std::vector<Step> expected = {
        {"A0", 0, "outside"}, {"W0", 0, "outside"}, {"A1", 1, "update"}, {"A2", 2, "update"}, {"W1", 2, "update"}};
    EXPECT_EQ(Steps(), expected);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

// There is no later step of a finished coroutine to resume a waiter, so queueing the waiter behind
// it would leave it waiting for good. The yield has to fall through instead.
TEST_F(CoroutineSchedulingTest, YieldingAFinishedCoroutineContinuesAtOnce)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(behaviour->StartCoroutineByName("YieldNull", nullptr));
    RunFrames(3);
    // YieldNull ends in frame 2, so the third frame leaves room. The pinned handle keeps the
    // record readable here.
    ASSERT_EQ(CoroutineFromHandle(ObjectHandleTarget(Yielded()))->done, 1);
    Steps().clear();
    // Ended within the start call: no handle.
    EXPECT_EQ(behaviour->StartCoroutineByName("WaitYielded", nullptr), nullptr);
    const std::vector<Step> expected = {{"W0", 3, "outside"}, {"W1", 3, "outside"}};
    EXPECT_EQ(Steps(), expected);
}

// Each yield of a finished coroutine continues within the same step, however
// many there are in a row: a script that waits on a long list of coroutines
// that have all ended must not use up the stack.
TEST_F(CoroutineSchedulingTest, ManyYieldsOfAFinishedCoroutineInARowAllContinueAtOnce)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(behaviour->StartCoroutineByName("YieldNull", nullptr));
    RunFrames(3);
    ASSERT_EQ(CoroutineFromHandle(ObjectHandleTarget(Yielded()))->done, 1);
    Steps().clear();
    // Large enough that one nested native call per yield would exhaust the stack, so the test
    // passes only if the yields are worked off in a loop.
    int32_t count = 200000;
    EXPECT_EQ(behaviour->StartCoroutineByName("WaitYieldedTimes",
                                              Durnex::Detail::BoxForScript(Durnex::ClassOf<int32_t>(), &count)),
              nullptr);
    // R1 in the same frame and phase as R0 shows that all 200000 yields were passed within the
    // start call.
    const std::vector<Step> expected = {{"R0", 3, "outside"}, {"R1", 3, "outside"}};
    EXPECT_EQ(Steps(), expected);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

// A record holds one waiter. The first keeps its place, and the second is ended in its first step
// instead of replacing it.
TEST_F(CoroutineSchedulingTest, OnlyOneCoroutineCanWaitForAnother)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(behaviour->StartCoroutineByName("YieldNull", nullptr));
    ASSERT_NE(behaviour->StartCoroutineByName("WaitYielded", nullptr), nullptr);
    // The second waiter queues nothing and ends in its first step.
    EXPECT_EQ(behaviour->StartCoroutineByName("WaitYielded", nullptr), nullptr);
    const std::string text =
        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!";
    // Exactly one entry is asserted first; otherwise the loop below could find no match and check
    // nothing.
    ASSERT_EQ(m_Log->CountMessage(text), 1u);
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        if (entry.message == text)
        {
            // The refusal is logged as a plain message, not as an error, with the behaviour as its
            // context.
            EXPECT_EQ(entry.mode, kLogModeLog);
            EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID());
        }
    }
    RunFrames(3);
    const std::vector<std::string> names = StepNames();
    // Both waiters ran their first step, but only the first was resumed when YieldNull ended in
    // frame 2.
    EXPECT_EQ(std::count(names.begin(), names.end(), "W0"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "W1"), 1);
}

// The exception comes in frame 1, right after T1. The waiter is then ended as well, without
// running W1, so it does not stay in the list waiting for an end that cannot come.
TEST_F(CoroutineSchedulingTest, AWaiterOfACoroutineThatRaisesIsNeverResumed)
{
    DurnexBehaviour* behaviour = MakeScripted();
    YieldNext(behaviour->StartCoroutineByName("Throwing", nullptr));
    ScriptingObjectPtr waiting = behaviour->StartCoroutineByName("WaitYielded", nullptr);
    ASSERT_NE(waiting, nullptr);
    RunFrames(3);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"T0", "W0", "T1"}));
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
    // Done means that no more steps will run, not that the method reached its end. The link is
    // cleared too, so the waiter's record does not point at the failed one.
    EXPECT_EQ(CoroutineFromHandle(waiting)->done, 1);
    EXPECT_EQ(CoroutineFromHandle(waiting)->waitingFor, nullptr);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

TEST_F(CoroutineSchedulingTest, AStepThatRaisesIsLoggedAndEndsOnlyItsCoroutine)
{
    DurnexBehaviour* behaviour = MakeScripted();
    int updates = 0;
    OnUpdate() = [&updates](int32_t) { ++updates; };
    EXPECT_TRUE(StartDropped(*behaviour, "Throwing"));
    EXPECT_TRUE(StartDropped(*behaviour, "YieldNullToo"));
    RunFrames(3);
    // Both coroutines are stepped in starting order in frame 1. The exception after T1 does not
    // keep B1 from running in that same pass, nor B2 in the next frame.
    EXPECT_EQ(StepNames(), std::vector<std::string>({"T0", "B0", "T1", "B1", "B2"}));
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
    // One Update in each of the three frames: a failed step does not disable the behaviour.
    EXPECT_EQ(updates, 3);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

TEST_F(CoroutineSchedulingTest, AStartThatReturnsAnEnumeratorRunsAsACoroutine)
{
    DurnexBehaviour* behaviour = MakeScripted("StartRoutine");
    RunFrames(1);
    ASSERT_EQ(StepNames(), std::vector<std::string>({"Start0"}));
    EXPECT_EQ(behaviour->GetCoroutines().Count(), 1u);
    // The coroutine is recorded under the method's name although no script asked for it by name.
    EXPECT_EQ(behaviour->GetCoroutines().First()->NameSourceName(), std::string("Start"));
    RunFrames(2);
    ASSERT_EQ(StepNames(), std::vector<std::string>({"Start0", "Start1"}));
    // Compared with the frame of the first step, so the test does not depend on which frame calls
    // Start.
    EXPECT_EQ(Steps()[1].frame, Steps()[0].frame + 1);
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}

TEST_F(CoroutineSchedulingTest, AnEngineMessageHandlerThatReturnsAnEnumeratorRunsAsACoroutine)
{
    DurnexBehaviour* behaviour = MakeScripted("Messenger");
    behaviour->GetGameObjectPtr()->SendMessageToComponents(kOnLevelWasLoaded, MessageData::FromInt(4));
    // The first step runs inside the send call, before any frame, and the message's number 4
    // arrives as the method's int argument.
    EXPECT_EQ(StepNames(), std::vector<std::string>({"L4"}));
    ASSERT_EQ(behaviour->GetCoroutines().Count(), 1u);
    EXPECT_EQ(behaviour->GetCoroutines().First()->NameSourceName(), std::string("OnLevelWasLoaded"));
    RunFrames(2);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"L4", "Loaded"}));
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineSchedulingTest, CallsByNameStartCoroutinesOnlyForIteratorMethods)
{
    DurnexBehaviour* behaviour = MakeScripted();
    int32_t two = 2;
    // The argument reaches the iterator method.
    ScriptingObjectPtr handle =
        behaviour->StartCoroutineByName("TakesCount", Durnex::Detail::BoxForScript(Durnex::ClassOf<int32_t>(), &two));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CoroutineFromHandle(handle)->NameSourceName(), std::string("TakesCount"));
    // A script message to an iterator method starts it too; a plain method
    // is only called.
    EXPECT_TRUE(SendScriptMessage(*behaviour->GetGameObjectPtr(), "YieldNullToo", nullptr));
    EXPECT_TRUE(SendScriptMessage(*behaviour->GetGameObjectPtr(), "Plain", nullptr));
    // TakesCount and YieldNullToo are running; the call to Plain has left no coroutine behind.
    EXPECT_EQ(behaviour->GetCoroutines().Count(), 2u);
    RunFrames(3);
    // With a count of 2, TakesCount notes C in the start call and in frame 1. In frame 2 its loop
    // ends without a note, so B2 stands alone there.
    EXPECT_EQ(StepNames(), std::vector<std::string>({"C", "B0", "Plain", "C", "B1", "B2"}));
    EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
}
// The engine's part of a step (MoveNext, Current, queueing the next step)
// allocates nothing on the script heap: a coroutine yielding null costs no
// collection however long it runs, and one yielding a new wait costs just
// that wait.
TEST_F(CoroutineSchedulingTest, StepsAllocateOnTheScriptHeapOnlyWhatTheScriptMakes)
{
    struct Case
    {
        const char* method;
        int64_t allocationsPerStep;
    };
    // TakesCount yields null and may cost nothing, while WaitsEachStep makes one WaitForSeconds a
    // step. Over 100 frames the expected differences are therefore 0 and 100.
    const Case cases[] = {{"TakesCount", 0}, {"WaitsEachStep", 1}};
    constexpr int kFrames = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        DurnexBehaviour* behaviour = MakeScripted();
        // The frames without a coroutine: what the rest of the frame costs.
        RunFrames(2);
        int64_t before = Durnex::Gc::AllocationCount();
        RunFrames(kFrames);
        const int64_t framesAlone = Durnex::Gc::AllocationCount() - before;

        // Twice the measured frames, so the coroutine cannot run out while it is measured: the
        // start, two frames and 100 frames use 103 of the 200 steps.
        int32_t count = 2 * kFrames;
        ASSERT_TRUE(StartDropped(*behaviour, c.method, Durnex::Detail::BoxForScript(Durnex::ClassOf<int32_t>(), &count)));
        // The start call and the first steps are kept out of the measurement, so only steady
        // stepping is counted.
        RunFrames(2);
        Steps().clear();
        Steps().reserve(kFrames);
        before = Durnex::Gc::AllocationCount();
        RunFrames(kFrames);
        const int64_t framesWithSteps = Durnex::Gc::AllocationCount() - before;

        // Without this check a coroutine that had stopped early would pass the case of 0
        // allocations.
        EXPECT_EQ(Steps().size(), static_cast<size_t>(kFrames)) << "one step a frame";
        EXPECT_EQ(framesWithSteps - framesAlone, c.allocationsPerStep * kFrames);
        // Steps are still left at this point. Left running, the coroutine would add its own notes
        // and allocations to the frames of the next case.
        behaviour->StopAllCoroutines();
    }
}
// The unboxed step of an iterator method's enumerator answers what the
// general call answers, step by step, and its exception carries the same
// stack trace.
TEST_F(CoroutineSchedulingTest, TheUnboxedStepAnswersAsTheGeneralCallDoes)
{
    DurnexBehaviour* behaviour = MakeScripted();
    // Two enumerators of the same method, neither started as a coroutine, are stepped side by
    // side: each keeps its own position, so every round compares the same step of both.
    ScriptingObjectPtr general = EnumeratorOf(*behaviour, "Throwing");
    ScriptingObjectPtr unboxed = EnumeratorOf(*behaviour, "Throwing");
    const ScriptMethodRef moveNext = ScriptObjectVirtualMethod(general, ScriptingManagerInstance()->GetCommonClasses().enumeratorMoveNext);
    ASSERT_FALSE(moveNext.IsNull());
    // The first step yields, the second raises, and the third asks an enumerator that has already
    // failed.
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE(step);
        ScriptingExceptionPtr generalException = nullptr;
        ScriptingObjectPtr answer = InvokeScriptMethod(moveNext, general, nullptr, 0, &generalException, false);
        // A call that raised gives no boxed answer, which counts here as no more steps.
        const bool generalMore = answer != nullptr && *reinterpret_cast<const uint8_t*>(Durnex::UnboxData(answer)) != 0;
        // Set to the opposite of the expected answer, so a call that reports success without
        // writing its result is caught.
        bool more = !generalMore;
        ScriptingExceptionPtr exception = nullptr;
        ASSERT_TRUE(MoveNextWithoutBoxing(moveNext, unboxed, &more, &exception));
        EXPECT_EQ(more, generalMore);
        // Must hold before the block below, which reads both exceptions once one of them is there.
        ASSERT_EQ(exception == nullptr, generalException == nullptr);
        if (exception != nullptr)
        {
            const auto* raised = static_cast<System::Exception*>(exception);
            const auto* expected = static_cast<System::Exception*>(generalException);
            EXPECT_EQ(Durnex::ObjectClass(raised), Durnex::ObjectClass(expected));
            EXPECT_EQ(Durnex::StringToUtf8(raised->_message), Durnex::StringToUtf8(expected->_message));
            EXPECT_EQ(Durnex::StringToUtf8(raised->_stackTraceString), Durnex::StringToUtf8(expected->_stackTraceString));
            EXPECT_NE(Durnex::StringToUtf8(raised->_stackTraceString).find("Durnex.Iterator:MoveNext"), std::string::npos);
        }
    }
    // Each note appears twice, once per enumerator. The third round adds none, since a failed
    // enumerator does not run its body again.
    EXPECT_EQ(StepNames(), std::vector<std::string>({"T0", "T0", "T1", "T1"}));
    // Nothing but an iterator method's enumerator is stepped this way.
    bool more = true;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(MoveNextWithoutBoxing(moveNext, behaviour->GetInstance(), &more, &exception));
    // A refused call leaves the caller's value as it was.
    EXPECT_TRUE(more);
}
} // namespace
