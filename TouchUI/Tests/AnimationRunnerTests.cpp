// The animator and the shared stepping of every animation on the kit's
// player bench: the animator is a real component on an object the kit makes,
// its pump a real coroutine stepped once per player frame, its clock the
// kit's animation clock the test moves. A recording kind notes what the base
// stepping asks of a kind.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"

namespace AnimationRunnerTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Vector3;

// Writes one letter per call the base stepping makes: D for DoAnim, E for EndInternal, L for
// LoopReset, S for LateStart. It is made as a Grow kind, so a finished recorder goes to the Grow
// pool, and it has ping-pong on unless a test turns it off.
class RecordingKind : public KitoAnimation
{
public:
    RecordingKind() : KitoAnimation(AnimationKind::Grow, true) {}
    bool Start(OrvelEngine::GameObject*, AnimationParams*) override { return false; }
    void DoAnim() override
    {
        // The elapsed time is stored next to the letter, so a test can check both how often a step
        // was applied and at what time.
        log += "D";
        times.push_back(timeElapsed);
    }
    void EndInternal() override
    {
        log += "E";
        // Ending has to stop the animation as well. Without this call it would be logged as ended
        // and yet stay among the running ones.
        StopInternal();
    }
    void LoopReset() override { log += "L"; }
    void LateStart() override { log += "S"; }
    // Each recorder is its own subject, so the per-subject calls such as Stop(&a) reach that one
    // animation and leave the others alone.
    const void* GetSubject() override { return this; }

    // Starts as the kinds do: timing, then the animator.
    void Run(float runDelay, float runDuration)
    {
        // Delay and duration must be set before ResetTiming, which reads the delay and, when it is
        // 0, calls the started callback at once. When AddAnimation starts the pump, the first tick
        // also runs before this returns, so tests often clear the logs after it.
        delay = runDelay;
        duration = runDuration;
        ResetTiming();
        AnimationRunner::Instance()->AddAnimation(this);
    }

    // What it holds on the engine's heap, let go before the engine stops.
    void Release()
    {
        // Swapping with an empty container gives the buffer back, where clear would keep the
        // capacity. The recorders are fixture members and are destroyed after the engine has
        // stopped, too late to return its memory.
        ClearCallbacks();
        std::string().swap(log);
        std::vector<float>().swap(times);
    }

    std::string log;
    std::vector<float> times;
};

// Adds an s for a started callback and a c for a completed one. The delegates carry a plain
// pointer to this object, so it has to stay alive while an animation may still call them.
struct CallbackLog
{
    std::string text;
    static void Started(void* self, KitoAnimation*) { static_cast<CallbackLog*>(self)->text += "s"; }
    static void Completed(void* self, KitoAnimation*) { static_cast<CallbackLog*>(self)->text += "c"; }
    AnimationDelegate OnStart()
    {
        AnimationDelegate d;
        d.Add({this, &Started});
        return d;
    }
    AnimationDelegate OnComplete()
    {
        AnimationDelegate d;
        d.Add({this, &Completed});
        return d;
    }
};

class AnimationRunnerTest : public kit_player::AnimationPlayerBench
{
protected:
    AnimationRunnerTest() : AnimationPlayerBench("animation-runner") {}

    RecordingKind a, b, c;
    CallbackLog calls;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAnimationBench({})); }
    void TearDown() override
    {
        // The runner lets go of its animations first, because Release takes away the callbacks and
        // buffers that a listed recorder would still use.
        AnimationRunner::ClearState();
        for (RecordingKind* kind : {&a, &b, &c})
            kind->Release();
        // Returned before the bench stops, for the same reason as the recorders' buffers.
        std::string().swap(calls.text);
        StopAnimationBench();
    }
};

TEST_F(AnimationRunnerTest, ADelayOfZeroStartsInsideTheStartCallWithoutLateStart)
{
    // Set before ResetTiming, since with a delay of 0 the callback is called in there.
    a.set_startDelegate(calls.OnStart());
    a.delay = 0.0F;
    a.duration = 1.0F;
    // The steps of Run are written out so that the callback can be checked between the timing
    // reset and the handover to the animator.
    a.ResetTiming();
    EXPECT_EQ(calls.text, "s");
    AnimationRunner::Instance()->AddAnimation(&a);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(a.log.find('S'), std::string::npos);
    EXPECT_EQ(calls.text, "s");
    ASSERT_GE(a.times.size(), 2U);
    EXPECT_NEAR(a.times.back(), 0.5F, 1e-5F);
}

TEST_F(AnimationRunnerTest, ADelayRunningOutExactlyIsOverWithinThatStep)
{
    a.set_startDelegate(calls.OnStart());
    // Half a second of delay is used up in two frames of 0.25. Both values are exact in binary, so
    // the wait reaches exactly 0 and the boundary itself is what gets tested.
    a.Run(0.5F, 1.0F);
    EXPECT_EQ(calls.text, "");
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(calls.text, "");
    EXPECT_EQ(a.log.find('S'), std::string::npos);
    // Leaves just the next frame's steps in the list, so its size shows that the remaining time of
    // 0 was applied once.
    a.times.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // Started callback and LateStart once, and the rest of the step (0) applied.
    EXPECT_EQ(calls.text, "s");
    EXPECT_EQ(std::count(a.log.begin(), a.log.end(), 'S'), 1);
    ASSERT_EQ(a.times.size(), 1U);
    EXPECT_EQ(a.times[0], 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    EXPECT_NEAR(a.times.back(), 0.1F, 1e-5F);
    EXPECT_EQ(calls.text, "s");
}

TEST_F(AnimationRunnerTest, ADurationOfZeroEndsAtTheFirstStepAndLeavesInThatTick)
{
    a.set_completionDelegate(calls.OnComplete());
    // The pump's first tick runs inside the call that starts it.
    a.Run(0.0F, 0.0F);
    // No D comes before the E: with no duration there is nothing to apply, and the animation goes
    // straight to its end.
    EXPECT_EQ(a.log, "E");
    EXPECT_EQ(calls.text, "c");
    EXPECT_FALSE(a.running);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    // A finished animation is put into the pool of its kind by itself, here at the head as the
    // latest one returned.
    EXPECT_EQ(AnimationRunner::get_pool(AnimationKind::Grow)->get_Head(), &a);

    b.set_completionDelegate(calls.OnComplete());
    // Now the end falls in a later frame. After 0.1 the delay of 0.2 is still running; after 0.25
    // it is over, and the late start and the end both happen in that same step.
    b.Run(0.2F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    EXPECT_TRUE(b.running);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.15F));
    EXPECT_EQ(b.log, "SE");
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(AnimationRunnerTest, ANegativeDurationLoopsForEver)
{
    // Without ping-pong: each repetition calls the started callback and
    // LoopReset, and carries the overshoot.
    a.pingPong = false;
    a.set_startDelegate(calls.OnStart());
    a.Run(0.0F, -1.0F);
    // The start has already called the callback once, and a first tick may have been logged, so
    // the records are emptied to count repetitions alone.
    calls.text.clear();
    a.log.clear();
    a.times.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.75F));
    // 0.75 + 0.5 is 1.25, which is past the end at 1. The run starts over and keeps the 0.25,
    // giving D, then L and D for the second frame.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(calls.text, "s");
    EXPECT_EQ(a.log, "DLD");
    EXPECT_NEAR(a.times.back(), 0.25F, 1e-5F);
    for (int i = 0; i < 8; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The eight frames add 4 seconds to the 1.25 already run. At 5.25 the end has been passed five
    // times, once before the loop and four times in it.
    EXPECT_EQ(calls.text, "sssss");
    EXPECT_TRUE(a.running);

    // With ping-pong: reflected at the end without a callback, and at the
    // start with one.
    AnimationRunner::Stop(&a);
    b.set_startDelegate(calls.OnStart());
    b.Run(0.0F, -1.0F);
    calls.text.clear();
    b.times.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.75F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // 1.25 is reflected at the end to 0.75 and the direction turns to -1. One second backwards
    // then gives -0.25, which is reflected at the start to 0.25 with the direction back at 1.
    EXPECT_NEAR(b.times.back(), 0.75F, 1e-5F);
    EXPECT_EQ(b.direction, -1.0F);
    EXPECT_EQ(calls.text.find('s'), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    EXPECT_NEAR(b.times.back(), 0.25F, 1e-5F);
    EXPECT_EQ(b.direction, 1.0F);
    EXPECT_NE(calls.text.find('s'), std::string::npos);
    EXPECT_EQ(b.log.find('L'), std::string::npos);
}

TEST_F(AnimationRunnerTest, ARepeatedDelayWaitsAgainBeforeEachRun)
{
    a.pingPong = false;
    a.repeatDelay = true;
    a.set_startDelegate(calls.OnStart());
    a.Run(0.5F, -1.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(calls.text, "s");
    // The run began at time 0 when the delay ran out, so 1.25 passes its end at 1.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.25F));
    // Past the end: a new wait instead of the started callback.
    EXPECT_EQ(calls.text, "s");
    EXPECT_GT(a.get_wait(), 0.0F);
    // A frame as long as the whole delay is enough to use up the new wait, and the second started
    // callback comes then.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(calls.text, "ss");
}

TEST_F(AnimationRunnerTest, TheTimeScaleIsNeverNegativeAndZeroHaltsEverything)
{
    // A new animator starts at 1.
    AnimationRunner::set_TimeScale(3.0F);
    // The first call makes the animator, and making it puts the scale back to 1. A scale set
    // earlier is lost, so it has to be set once the animator exists.
    AnimationRunner::Instance();
    EXPECT_EQ(AnimationRunner::get_TimeScale(), 1.0F);
    AnimationRunner::set_TimeScale(-1.0F);
    EXPECT_EQ(AnimationRunner::get_TimeScale(), 0.0F);
    a.Run(0.0F, 1.0F);
    a.times.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ASSERT_FALSE(a.times.empty());
    // At scale 0 the steps still happen, but with no time in them: DoAnim is called and the
    // elapsed time stays at 0. The animation is not marked as paused.
    EXPECT_EQ(a.times.back(), 0.0F);
    EXPECT_FALSE(a.paused);
    AnimationRunner::set_TimeScale(2.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // 0.25 seconds at scale 2 count as 0.5. The second spent at scale 0 is not made up for.
    EXPECT_NEAR(a.times.back(), 0.5F, 1e-5F);
}

TEST_F(AnimationRunnerTest, TimeTheApplicationSpentPausedIsNotCounted)
{
    a.Run(0.0F, 10.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The pause messages are sent by hand with the clock moved 30 seconds between them and no
    // frame run. Without the correction the next step would take those 30 seconds and finish the
    // animation.
    AnimationRunner::Instance()->OnApplicationPause(true);
    kit_player::KitAnimationNow() += 30.0F;
    AnimationRunner::Instance()->OnApplicationPause(false);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_NEAR(a.times.back(), 0.75F, 1e-4F);
}

TEST_F(AnimationRunnerTest, PausedAnimationsKeepTheirTimeAndPausingIdleOnesDoesNothing)
{
    // This one was never started, so the request has no effect and the flag stays down.
    c.set_paused(true);
    EXPECT_FALSE(c.get_paused());
    a.Run(0.0F, 10.0F);
    b.Run(0.0F, 10.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    AnimationRunner::PauseAll();
    EXPECT_TRUE(a.paused);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    EXPECT_NEAR(a.timeElapsed, 0.5F, 1e-5F);
    AnimationRunner::UnpauseAll();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // 0.5 before the pause and 0.25 after it. The second that passed while paused is dropped and
    // does not arrive as one large step.
    EXPECT_NEAR(a.timeElapsed, 0.75F, 1e-5F);
    EXPECT_NEAR(b.timeElapsed, 0.75F, 1e-5F);
}

TEST_F(AnimationRunnerTest, PoolsHandBackTheLastReturnedFirstWithPingPongRestored)
{
    KitoAnimation* first = AnimationRunner::GetAnimation(AnimationKind::SoundVolume);
    KitoAnimation* second = AnimationRunner::GetAnimation(AnimationKind::SoundVolume);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->pingPong); // this kind's constructor default
    // Changed from the defaults on purpose, so that the later checks can tell whether an object
    // from the pool was reset.
    first->restartOnRepeat = true;
    first->set_data(&calls);
    AnimationRunner::ReturnToPool(first);
    AnimationRunner::ReturnToPool(second);
    AnimationRunner::ReturnToPool(second); // a second return links nothing twice
    EXPECT_EQ(AnimationRunner::get_pool(AnimationKind::SoundVolume)->get_Count(), 2);
    // The second was returned last and comes out first, and the next request gets the first one
    // again. Nothing new is made while the pool has entries.
    EXPECT_EQ(AnimationRunner::GetAnimation(AnimationKind::SoundVolume), second);
    KitoAnimation* again = AnimationRunner::GetAnimation(AnimationKind::SoundVolume);
    EXPECT_EQ(again, first);
    // The pool sets ping-pong to true and does not restore the kind's own default, which is false
    // for this kind. Code that reuses such an object has to set the flag itself.
    EXPECT_TRUE(again->pingPong);
    EXPECT_FALSE(again->restartOnRepeat);
    EXPECT_EQ(again->get_data(), nullptr);
    // Numbers beyond either end of the kinds give null, so a caller with a number from outside has
    // to check the result.
    EXPECT_EQ(AnimationRunner::NewAnimation(static_cast<AnimationKind>(21)), nullptr);
    EXPECT_EQ(AnimationRunner::NewAnimation(static_cast<AnimationKind>(-1)), nullptr);
    for (int k = 0; k < kAnimationKindCount; ++k)
    {
        KitoAnimation* made = AnimationRunner::NewAnimation(static_cast<AnimationKind>(k));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<int>(made->kind), k);
    }
}

TEST_F(AnimationRunnerTest, AFinishedAnimationLeavesMidWalkAndTheOthersStepOnce)
{
    a.Run(0.0F, 10.0F);
    // Placed between the other two, so that its removal happens while the walk still has an
    // animation to visit.
    b.Run(0.0F, 0.3F);
    c.Run(0.0F, 10.0F);
    a.log.clear();
    b.log.clear();
    c.log.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(a.log, "D");
    EXPECT_EQ(b.log, "E");
    EXPECT_EQ(c.log, "D");
    EXPECT_EQ(AnimationRunner::get_Count(), 2);
}

TEST_F(AnimationRunnerTest, ACallbackMayStopTheAnimationTheWalkVisitsNext)
{
    // The callback is a plain function that gets its object through self, so the stopper hands
    // over its own address and finds the victim there.
    struct Stopper
    {
        KitoAnimation* victim;
        static void Go(void* self, KitoAnimation*) { AnimationRunner::Instance()->StopAnimation(static_cast<Stopper*>(self)->victim); }
    } stopper{&b};
    AnimationDelegate d;
    d.Add({&stopper, &Stopper::Go});
    // The newest animation is stepped first, so starting a, b, c gives a walk of c, b, a, and the
    // victim is exactly the next one due.
    a.Run(0.0F, 10.0F);
    b.Run(0.0F, 10.0F);
    c.set_completionDelegate(d);
    c.Run(0.0F, 0.3F); // newest: stepped first
    a.log.clear();
    b.log.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(c.log.back(), 'E');
    // Neither stepped nor ended after being stopped. The walk must not hold on to a next entry
    // that a callback can remove, yet it still has to reach a behind it.
    EXPECT_EQ(b.log, "");
    EXPECT_FALSE(b.running);
    EXPECT_EQ(a.log, "D");
    EXPECT_EQ(AnimationRunner::get_Count(), 1);
}

TEST_F(AnimationRunnerTest, AnimationsStartedDuringATickWaitForTheNext)
{
    struct Starter
    {
        RecordingKind* next;
        static void Go(void* self, KitoAnimation*) { static_cast<Starter*>(self)->next->Run(0.0F, 5.0F); }
    } starter{&b};
    AnimationDelegate d;
    d.Add({&starter, &Starter::Go});
    a.set_completionDelegate(d);
    a.Run(0.0F, 0.1F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_TRUE(b.running);
    // Already running but without a step: the 0.5 seconds of this tick passed before it was
    // started and must not count for it.
    EXPECT_TRUE(b.times.empty());
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ASSERT_EQ(b.times.size(), 1U);
}

TEST_F(AnimationRunnerTest, EndAllAlsoEndsWhatItsCallbacksStart)
{
    struct Starter
    {
        RecordingKind* next;
        static void Go(void* self, KitoAnimation*) { static_cast<Starter*>(self)->next->Run(0.0F, 5.0F); }
    } starter{&c};
    AnimationDelegate d;
    d.Add({&starter, &Starter::Go});
    a.set_completionDelegate(d);
    a.Run(0.0F, 5.0F);
    b.Run(0.0F, 5.0F);
    // The completion of a starts c while the ending is under way, so the work has to go on until
    // nothing is listed. A single pass over the animations present at the call would leave c
    // running.
    AnimationRunner::EndAll();
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    EXPECT_NE(a.log.find('E'), std::string::npos);
    EXPECT_NE(b.log.find('E'), std::string::npos);
    EXPECT_NE(c.log.find('E'), std::string::npos);
}

TEST_F(AnimationRunnerTest, PerSubjectStopsEndsAndCancels)
{
    a.set_completionDelegate(calls.OnComplete());
    b.set_completionDelegate(calls.OnComplete());
    a.Run(0.0F, 5.0F);
    b.Run(0.0F, 5.0F);
    // The ways to finish differ in two points. Stop calls the completed callback without
    // EndInternal, End does both, and Cancel further down does neither, so the text stays at "cc"
    // after it.
    AnimationRunner::Stop(&a);
    EXPECT_EQ(calls.text, "c");
    EXPECT_EQ(a.log.find('E'), std::string::npos);
    AnimationRunner::End(&b);
    EXPECT_EQ(calls.text, "cc");
    EXPECT_NE(b.log.find('E'), std::string::npos);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);

    c.set_completionDelegate(calls.OnComplete());
    c.Run(0.0F, 5.0F);
    // The recorder is a Grow kind, so a stop meant for Slide must pass it by although the subject
    // matches.
    AnimationRunner::StopKind(&c, AnimationKind::Slide, true);
    EXPECT_TRUE(c.running);
    AnimationRunner::Cancel(&c);
    EXPECT_FALSE(c.running);
    EXPECT_EQ(calls.text, "cc");
    // Stopping what is not running does nothing.
    AnimationRunner::Instance()->StopAnimation(&c, true);
    EXPECT_EQ(c.log.find('E'), std::string::npos);
}

TEST_F(AnimationRunnerTest, ThePumpStartsOnceOnAnActiveAnimatorAndTheAnimatorIsMadeOnDemand)
{
    EXPECT_FALSE(AnimationRunner::Exists());
    AnimationRunner* runner = AnimationRunner::Instance();
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(AnimationRunner::Exists());
    Durnex::Ref<OrvelEngine::GameObject> holder = runner->get_ownerGameObject();
    EXPECT_EQ(Durnex::StringToUtf8(holder->get_name().Get()), "KitAnimator");
    // The id is kept for the comparison after the holder is destroyed, when the object itself can
    // no longer be asked.
    const int32_t firstHolder = holder->get_instanceIdValue();
    // On an inactive animator the pump waits.
    holder->SetActive(false);
    // Adding still lists the animation on the inactive animator, but no pump runs, so the
    // following frame does not step it.
    a.Run(0.0F, 5.0F);
    EXPECT_FALSE(AnimationRunner::get_pumpRunning());
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_TRUE(a.times.empty());
    holder->SetActive(true);
    b.Run(0.0F, 5.0F);
    EXPECT_TRUE(AnimationRunner::get_pumpRunning());
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_FALSE(a.times.empty());
    // A further start neither starts a second pump nor makes an animator:
    // every frame steps each animation once.
    c.Run(0.0F, 5.0F);
    // Emptied so that the next frame shows the number of steps per frame: with a second pump there
    // would be two entries and not one.
    a.times.clear();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(a.times.size(), 1U);
    EXPECT_EQ(AnimationRunner::Instance(), runner);

    // A destroyed animator drops its lists; the next start makes a new one.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(holder.Get()));
    EXPECT_FALSE(AnimationRunner::Exists());
    EXPECT_FALSE(a.running);
    a.log.clear();
    a.Run(0.0F, 5.0F);
    ASSERT_TRUE(AnimationRunner::Exists());
    EXPECT_NE(AnimationRunner::Instance()->get_ownerGameObject()->get_instanceIdValue(), firstHolder);
    // Just the animation started again is listed; b and c went with the old animator and do not
    // come back with the new one.
    EXPECT_EQ(AnimationRunner::get_Count(), 1);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_NE(a.log.find('D'), std::string::npos);
}

TEST_F(AnimationRunnerTest, TheOlderOfTwoAnimationsOnOnePropertyWins)
{
    kit_player::AnimatedObject& o = NewObject("box");
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{10, 0, 0}, 1.0F, 0.0F);
    // The newer slide is stepped first and writes -5 halfway through, then the older one writes 5
    // over it in the same frame. The winner follows from the order of the walk, so a change to
    // that order would change the result.
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{-10, 0, 0}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_NEAR(o.Transform()->get_localPosition().x, 5.0F, 1e-4F);
}
} // namespace
} // namespace AnimationRunnerTests
