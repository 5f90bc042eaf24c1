// The kit's scale, punch, shake, wave, audio, screen-position and clip-player
// animations on the kit's player bench (real objects, sound sources, screen
// placements under a real main camera and the engine's clip animation; the
// engine's random numbers from a seed): their curves at the edges,
// zero-length runs, effects replacing each other, random magnitudes, loops,
// delayed starts, the clip player's own timing, and starts without an object.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/KitAliases.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"

namespace KitAnimationClassTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Vector3;

// One full sine cycle in radians, in single precision; the punch test builds its expected midpoint
// from it.
constexpr float kTwoPi = 6.2831855F;

// Compares per axis within a tolerance, for values that come out of summed frame times. Where a
// run has to land exactly on a value, the tests use EXPECT_EQ instead. A failure here names the
// axis but is reported at the helper's own line.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Counts how often an animation calls back. The entry handed out holds a bare pointer to this
// object, so a Calls has to outlive any run that can still report to it.
struct Calls
{
    int count = 0;
    static void Count(void* self, KitoAnimation*) { ++static_cast<Calls*>(self)->count; }
    // Builds a new delegate on each call, but with the same counter behind it: three animations
    // given one object's delegate add up in one count.
    AnimationDelegate Delegate()
    {
        AnimationDelegate d;
        d.Add({this, &Count});
        return d;
    }
};

using kit_player::AnimatedObject;

// gtest builds a new fixture object per test, so done starts at zero and params starts with its
// defaults. Within one test params keeps what was set, and later starts reuse it.
class KitAnimationClassTest : public kit_player::AnimationPlayerBench
{
protected:
    KitAnimationClassTest() : AnimationPlayerBench("kit-animation-classes") {}

    Calls done;
    AnimationParams params;

    // An ASSERT inside a called function only leaves that function; the wrapper is what makes a
    // failed bench start end SetUp as well and so skip the test body.
    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimationBench(parts));
    }
    // gtest runs this even after a fatal failure in SetUp, so the bench can be stopped when it was
    // only partly started.
    void TearDown() override { StopAnimationBench(); }

};

TEST_F(KitAnimationClassTest, APunchIsExactlyAtRestAtBothEndsAndDecaysBetween)
{
    // The punch curve at half its duration: 0.03125 * sin(10.472) is about 0.03125 * -0.866, or
    // -0.027. It is negative, so at that moment the object stands on the far side of its rest from
    // the punch.
    const float k = std::pow(2.0F, -5.0F) * std::sin(0.5F * kTwoPi / 0.3F);
    AnimatedObject& o = NewObject("hit");
    o.SetLocalPosition(Vector3{1, 2, 3});
    o.SetLocalScale(Vector3{1, 1, 1});
    // The position and the scale punch are different kinds, so both run on the one object at once
    // without ending each other.
    PunchPositionAnimation* position = PunchPositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{2, 0, 4}, 1.0F, 0.0F);
    PunchScaleAnimation* scale = PunchScaleAnimation::Do(o.AsGameObject(), {}, {}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    // The casts give the list a single element type; two different pointer types would not deduce.
    for (EffectAnimation* punch : {static_cast<EffectAnimation*>(position), static_cast<EffectAnimation*>(scale)})
    {
        // Exact, not merely close: the curve is not evaluated at the ends.
        EXPECT_EQ(punch->ValueAt(0.0F), punch->start);
        EXPECT_EQ(punch->ValueAt(1.0F), punch->start);
    }
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // With k near -0.027, x is about 0.946 and z about 2.892, while y has no magnitude and stays
    // at 2. The scale is about 0.973 on all axes.
    ExpectVector(o.LocalPosition(), Vector3{1 + 2 * k, 2, 3 + 4 * k});
    ExpectVector(o.LocalScale(), Vector3{1 + k, 1 + k, 1 + k});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // Compared exactly: the end puts the stored rest value back, so no rounding of the curve may
    // remain.
    EXPECT_EQ(o.LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(o.LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(KitAnimationClassTest, AZeroDurationEndsOnTheFirstStepAfterTheDelayWithoutAnEvaluation)
{
    AnimatedObject& panel = NewObject("panel");
    ScreenPlacement* placement = GivePlacement(panel, Vector3{0, 0, 1});
    ASSERT_NE(placement, nullptr);
    // Taken before the move is started, so that placements made while setting up the panel don't
    // count towards the one expected at the end.
    const int placedAtStart = panel.counter->placements;
    AnimatedObject& box = NewObject("box");
    ScaleAnimation::Do(box.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Vector3{2, 2, 2}, 0.0F,
                       0.5F);
    AnimatedObject& hit = NewObject("hit");
    hit.SetLocalPosition(Vector3{5, 0, 0});
    PunchPositionAnimation::Do(hit.AsGameObject(), {}, done.Delegate(), Vector3{1, 1, 1}, 0.0F, 0.5F);
    ScreenMoveAnimation::Do(panel.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(),
                            Vector3{10, 20, 1}, 0.0F, 0.5F);
    // Read after the position set above and after the start, so that the difference checked below
    // holds just what the steps send.
    const int hitMessagesAtStart = hit.counter->positions;

    // 0.25 of the 0.5 second delay: nothing may be written or reported yet.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(box.LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(done.count, 0);
    // 0.55 seconds in total, past the delay; with no duration left, this same step has to end all
    // three runs.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.3F));
    // The three runs share one counter, one completion from each.
    EXPECT_EQ(done.count, 3);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    // Tweens land on their end, effects on their rest value, each with the
    // end's one message and no evaluation (which would have sent another).
    EXPECT_EQ(box.LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(box.counter->scales, 1);
    EXPECT_EQ(hit.LocalPosition(), (Vector3{5, 0, 0}));
    EXPECT_EQ(hit.counter->positions, hitMessagesAtStart + 1);
    // The screen move: placed once, by the re-application at its end.
    EXPECT_EQ(placement->screenOffset, (Vector3{10, 20, 1}));
    EXPECT_EQ(panel.counter->placements, placedAtStart + 1);
}

TEST_F(KitAnimationClassTest, ASecondEffectOfAKindEndsTheFirstWhichRestoresItsOwnRest)
{
    AnimatedObject& o = NewObject("wobbly");
    o.SetLocalPosition(Vector3{0, 10, 0});
    params.vector1 = Vector3{0, 4, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.duration = 1.0F;
    Calls firstDone;
    // Taken from the runner and started through params rather than through Do, which leaves the
    // pointer at hand for the checks on running and start.
    auto* first = static_cast<DampedWavePositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::WobblePosition));
    ASSERT_TRUE(first->Start(o.AsGameObject(), &params));
    first->completionDelegate = firstDone.Delegate();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.2F));
    const Vector3 displaced = o.LocalPosition();
    // Without a real displacement the two rest values would be equal, and the checks below could
    // not tell which effect restored which.
    ASSERT_NE(displaced.y, 10.0F);

    // Another kind on the same object leaves it running.
    WavePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{}, 1.0F, 5.0F, 0.0F);
    EXPECT_TRUE(first->running);
    EXPECT_EQ(firstDone.count, 0);

    auto* second = static_cast<DampedWavePositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::WobblePosition));
    // The first is still running, so the runner has to hand out another instance; the same one
    // would merely be started over.
    ASSERT_NE(second, first);
    ASSERT_TRUE(second->Start(o.AsGameObject(), &params));
    // The first is ended early, 0.2 seconds into its 1, and still reports its completion once.
    EXPECT_EQ(firstDone.count, 1);
    // The second took the displaced value as its rest; the first, ending,
    // put its own rest value back.
    ExpectVector(second->start, displaced);
    ExpectVector(o.LocalPosition(), Vector3{0, 10, 0});
    // Stops the wave of zero magnitude, so that the second effect alone writes the position that
    // is checked last.
    AnimationRunner::StopKind(o.AsGameObject(), AnimationKind::SwingPosition, false);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    // The second runs out within these 1.5 seconds and puts back the rest it took at its start, so
    // the object stays at the displaced value and not at y = 10.
    ExpectVector(o.LocalPosition(), displaced);
}

TEST_F(KitAnimationClassTest, NegativeMagnitudesBecomeOneRandomAmountExceptOnTheRotationSwing)
{
    struct Case
    {
        AnimationKind kind;
        bool randomised;
    };
    const Case cases[] = {
        {AnimationKind::KickPosition, true},   {AnimationKind::JitterPosition, true}, {AnimationKind::WobblePosition, true},
        {AnimationKind::SwingPosition, true},  {AnimationKind::KickScale, true},      {AnimationKind::KickRotation, true},
        {AnimationKind::SwingRotation, false}, {AnimationKind::WobbleRotation, true},
    };
    // Only x is negative, so a start makes one draw. The range runs from 1 to the size of the
    // given value: -3 gives a number from 1 to 3, while y = 2 is kept.
    params.vector1 = Vector3{-3, 2, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.float1 = 1.0F;
    params.duration = 1.0F;
    for (const Case& c : cases)
    {
        AnimatedObject& o = NewObject("o");
        // The engine's numbers from a seed of the case: the draw the start
        // makes is the first one after it.
        const int32_t seed = 17 + static_cast<int32_t>(c.kind);
        OrvelEngine::Random::set_seed(seed);
        const float drawn = OrvelEngine::Random::Range(1.0F, 3.0F);
        // Rewinds the sequence. Without seeding again the start would get the second number, not
        // the one held in drawn.
        OrvelEngine::Random::set_seed(seed);
        auto* effect = static_cast<EffectAnimation*>(AnimationRunner::GetAnimation(c.kind));
        ASSERT_TRUE(effect->Start(o.AsGameObject(), &params));
        const std::string what = "kind " + std::to_string(static_cast<int>(c.kind));
        if (c.randomised)
        {
            // One draw in [1, 3] at the start.
            EXPECT_EQ(effect->magnitude.x, drawn) << what;
            EXPECT_GE(effect->magnitude.x, 1.0F) << what;
            EXPECT_LE(effect->magnitude.x, 3.0F) << what;
        }
        else
            EXPECT_EQ(effect->magnitude.x, -3.0F) << what;
        EXPECT_EQ(effect->magnitude.y, 2.0F) << what;
        // Removes this case's effect, which would otherwise still be running when the next case
        // starts.
        AnimationRunner::ClearAll();
    }

    // The kept negative magnitude inverts the rotation swing.
    AnimatedObject& o = NewObject("swing");
    WaveRotationAnimation::Do(o.AsGameObject(), {}, {}, Vector3{0, 0, -3}, 1.0F, 1.0F, 0.0F);
    // After a quarter of a second the wave stands at its full magnitude, so the kept sign shows as
    // -3 degrees where a positive magnitude would give +3.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    const OrvelEngine::Quaternion expected = OrvelEngine::Quaternion::FromEulerDegrees(Vector3{0, 0, -3});
    // A quaternion and its negative are the same rotation, hence the absolute value. The tolerance
    // still tells the signs apart: +3 against -3 degrees gives cos(3 degrees), about 0.9986.
    EXPECT_NEAR(std::fabs(OrvelEngine::Quaternion::DotProduct(o.Transform()->get_localRotation(), expected)), 1.0F, 1e-6F);
}

TEST_F(KitAnimationClassTest, ByScaleMultipliesAndLoopsAddTheSameChangeEachRepetition)
{
    AnimatedObject& o = NewObject("box");
    params.mode = AnimationMode::By;
    params.vector1 = Vector3{2, 2, 2};
    // A negative duration loops without end, with its size as the length of one repetition: here 1
    // second.
    params.duration = -1.0F;
    params.pingPong = false;
    KitoAnimation* grow = AnimationRunner::GetAnimation(AnimationKind::Grow);
    ASSERT_TRUE(grow->Start(o.AsGameObject(), &params));
    // Stops just short of the first repetition's end, so the following 1 second frames also stop
    // just short, at 1.999 and 2.999. The wide tolerance covers the missing thousandth.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.999F));
    ExpectVector(o.LocalScale(), Vector3{2, 2, 2}, 1e-2F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    // The factor 2 is turned into a change of +1 at the start, and that change is what repeats: 1,
    // 2, 3, 4 and not 1, 2, 4, 8.
    ExpectVector(o.LocalScale(), Vector3{3, 3, 3}, 1e-2F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    ExpectVector(o.LocalScale(), Vector3{4, 4, 4}, 1e-2F);
    // The loop never ends by itself, so it is removed before the next part.
    AnimationRunner::ClearAll();

    // With restartOnRepeat each repetition starts over from the first start.
    AnimatedObject& r = NewObject("restart");
    // The other params still hold: mode By, factor 2, looping with a length of 1 second.
    params.restartOnRepeat = true;
    KitoAnimation* again = AnimationRunner::GetAnimation(AnimationKind::Grow);
    ASSERT_TRUE(again->Start(r.AsGameObject(), &params));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    // Half way through the second repetition, again from 1 towards 2, is 1.5; without the flag it
    // would be 2.5.
    ExpectVector(r.LocalScale(), Vector3{1.5F, 1.5F, 1.5F}, 1e-4F);
}

TEST_F(KitAnimationClassTest, ARestartedByRunsAgainFromWhereItStandsWithoutItsStartCallback)
{
    AnimatedObject& box = NewObject("box");
    Calls started;
    ScaleAnimation* grow =
        ScaleAnimation::Do(box.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, started.Delegate(), {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(started.count, 1);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ExpectVector(box.LocalScale(), Vector3{1.5F, 1.5F, 1.5F});
    // Restarted in mid-run, at scale 1.5. The screen move further down is restarted after it has
    // ended, so both situations are covered.
    grow->Restart();
    EXPECT_EQ(grow->timeElapsed, 0.0F);
    // The change worked out at the first start is added again, 1.5 + 1 = 2.5; multiplying by the
    // factor once more would have given 3.
    ExpectVector(grow->end, Vector3{2.5F, 2.5F, 2.5F});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    ExpectVector(box.LocalScale(), Vector3{2.5F, 2.5F, 2.5F});
    EXPECT_EQ(started.count, 1);

    AnimatedObject& panel = NewObject("panel");
    ScreenPlacement* placement = GivePlacement(panel, Vector3{10, 0, 1});
    ASSERT_NE(placement, nullptr);
    ScreenMoveAnimation* move =
        ScreenMoveAnimation::Do(panel.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{5, 5, 0}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    ExpectVector(placement->screenOffset, Vector3{15, 5, 1});
    move->Restart();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    // The first run went from (10, 0, 1) to (15, 5, 1); the restart adds the same (5, 5, 0) to
    // where that one ended.
    ExpectVector(placement->screenOffset, Vector3{20, 10, 1});
    // A restart of an animation whose object is gone does nothing.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(panel.object));
    move->Restart();
    EXPECT_FALSE(move->running);
}

TEST_F(KitAnimationClassTest, AFromToWithADelayJumpsToItsStartOnlyAtTheFirstEvaluation)
{
    AnimatedObject& o = NewObject("box");
    o.SetLocalScale(Vector3{9, 9, 9});
    ScaleAnimation::Do(o.AsGameObject(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1},
                       Vector3{3, 3, 3}, 1.0F, 0.5F);
    // The start itself writes nothing: during the delay the object keeps the scale it had,
    // although the mode names a start value.
    EXPECT_EQ(o.LocalScale(), (Vector3{9, 9, 9}));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(o.LocalScale(), (Vector3{9, 9, 9}));
    // The two quarter-second frames reach the 0.5 second delay, so the first evaluation is at
    // progress 0 and shows the start value.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ExpectVector(o.LocalScale(), Vector3{1, 1, 1});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // Half of the 1 second run from 1 to 3.
    ExpectVector(o.LocalScale(), Vector3{2, 2, 2});

    AnimatedObject& speaker = NewObject("speaker");
    OrvelEngine::AudioSource* source = GiveSound(speaker);
    ASSERT_NE(source, nullptr);
    source->set_volume(0.9F);
    // The four numbers are start volume, end volume, duration and delay. The volume stays at 0.9
    // through the delay, then drops to 0 at the first evaluation.
    FadeAudioAnimation::Do(source, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, 0.0F, 1.0F, 1.0F, 0.5F);
    EXPECT_EQ(source->get_volume(), 0.9F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(source->get_volume(), 0.0F);
}

TEST_F(KitAnimationClassTest, TheClipPlayerPlaysOrBlendsEndsAfterTheClipAndIgnoresPause)
{
    // A weight of 0 plays the clip at full weight; another weight or a fade
    // length blends towards the weight over the fade.
    struct Case
    {
        float weight, fade;
        bool blends;
    };
    // The middle case shows that a fade length alone is enough to blend: the clip is then faded
    // towards weight 0, not played at full weight.
    const Case cases[] = {
        {0.0F, 0.0F, false},
        {0.0F, 0.3F, true},
        {0.7F, 0.0F, true},
    };
    for (const Case& c : cases)
    {
        const std::string what = "weight " + std::to_string(c.weight) + " fade " + std::to_string(c.fade);
        AnimatedObject& o = NewObject("actor");
        ::Animation* clips = GiveClips(o, {"run"});
        ASSERT_NE(clips, nullptr);
        Calls ended;
        PlayClipAnimation* clip = PlayClipAnimation::Do(o.AsGameObject(), "run", {}, ended.Delegate(), c.weight, c.fade, 0.0F);
        // The animation's duration is the fade length, not the length of the clip, so it says
        // nothing about when the run ends.
        EXPECT_EQ(clip->get_duration(), c.fade) << what;
        // Stays set for the rest of the case; the clip must start, and the run must end, all the
        // same.
        clip->set_paused(true);
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
        EXPECT_TRUE(clips->IsPlaying("run")) << what;
        ::AnimationState* state = clips->FindState("run");
        ASSERT_NE(state, nullptr) << what;
        if (c.blends)
        {
            EXPECT_EQ(state->GetFadeTarget(), c.weight) << what;
            EXPECT_EQ(state->GetFadeOutLength(), c.fade) << what;
        }
        else
        {
            EXPECT_EQ(state->GetWeight(), 1.0F) << what;
            EXPECT_FALSE(state->IsFading()) << what;
        }
        // Far beyond the longest fade of 0.3 seconds. The run goes on because the clip still
        // plays, which shows that the duration doesn't end it.
        ASSERT_NO_FATAL_FAILURE(FrameAfter(5.0F));
        EXPECT_TRUE(clip->running) << what;
        clips->StopAll();
        // Stopping the clip reports nothing by itself; the run finds out at its next step, which
        // the short frame below provides.
        EXPECT_EQ(ended.count, 0) << what;
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.01F));
        EXPECT_EQ(ended.count, 1) << what;
        EXPECT_FALSE(clip->running) << what;
    }
    // Without the clip animation component the record start refuses.
    AnimatedObject& bare = NewObject("bare");
    // The clip name is given, so the missing component is what the start refuses on.
    params.textValue = "run";
    KitoAnimation* clip = AnimationRunner::GetAnimation(AnimationKind::ClipPlay);
    EXPECT_FALSE(clip->Start(bare.AsGameObject(), &params));
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// A playing clip asks the engine at every step whether it still plays, by
// the clip's name: the name's script string is kept, so the steps allocate
// nothing on the script heap.
TEST_F(KitAnimationClassTest, TheClipPlayersStepsWhileTheClipPlaysAllocateNothingOnTheScriptHeap)
{
    AnimatedObject& o = NewObject("actor");
    ::Animation* clips = GiveClips(o, {"run"});
    ASSERT_NE(clips, nullptr);
    PlayClipAnimation* clip = PlayClipAnimation::Do(o.AsGameObject(), "run", {}, {}, 0.0F, 0.0F, 0.0F);
    ASSERT_NE(clip, nullptr);
    // Lets the start and the first step happen before counting, so that whatever they allocate
    // stays out of the count.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    ASSERT_TRUE(clips->IsPlaying("run"));
    for (int frame = 0; frame < 5; ++frame)
    {
        const int64_t allocations = Durnex::Gc::AllocationCount();
        // Stepped directly instead of through a frame, so that allocations by the rest of the
        // frame can't enter the count.
        const bool stepped = clip->Step(0.01F);
        EXPECT_EQ(Durnex::Gc::AllocationCount() - allocations, 0) << "step " << frame;
        EXPECT_TRUE(stepped) << "step " << frame;
    }
    clips->StopAll();
    // Step returns true as long as the clip plays and false once it doesn't, which is the sign
    // that the run is over.
    EXPECT_FALSE(clip->Step(0.01F)) << "a stopped clip ends the run";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(KitAnimationClassTest, AFullStartWithoutItsObjectRaisesTheNullReferenceError)
{
    // Whether the start raised the runtime's null-reference exception (and
    // nothing else).
    auto raises = [&](auto&& start) {
        // RaisedBy runs the start and hands back what it raised, or null. An exception of another
        // class fails the check below but still counts as raised.
        System::Exception* raised = DurnexTest::RaisedBy(start);
        if (raised == nullptr)
            return false;
        EXPECT_EQ(DurnexTest::RaisedClassName(raised), "System.NullReferenceException");
        return true;
    };
    AnimatedObject& gone = NewObject("gone");
    // A destroyed object has to be treated like a null one, so one of the starts below is given
    // this object.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone.object));
    EXPECT_TRUE(raises([] {
        ScaleAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1}, Vector3{2, 2, 2}, 1.0F,
                           0.0F);
    }));
    EXPECT_TRUE(raises([&] {
        // The form decides, not the mode: with both a start and an end value it raises even for
        // To, while the form with a target alone, further down, refuses quietly.
        ScaleAnimation::Do(gone.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1},
                           Vector3{2, 2, 2}, 1.0F, 0.0F);
    }));
    // The volume fade raises in its short form too, with just a target, a duration and a delay.
    EXPECT_TRUE(raises([] { FadeAudioAnimation::Do(nullptr, AnimationMode::To, &KitoAnimation::Linear, {}, {}, 1.0F, 1.0F, 0.0F); }));
    EXPECT_TRUE(
        raises([] { PitchAudioAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, 1.0F, 2.0F, 1.0F, 0.0F); }));
    EXPECT_TRUE(raises([] {
        PunchPositionAnimation* punch = static_cast<PunchPositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::KickPosition));
        // StartAt is given the rest value instead of reading it from the object, and raises
        // without an object; the punch rotation's Do below, which has no rest value to take,
        // doesn't.
        punch->StartAt(nullptr, {}, {}, Vector3{}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    }));
    EXPECT_TRUE(raises([] { PlayClipAnimation::Do(nullptr, "run", {}, {}, 0.0F, 0.0F, 0.0F); }));

    // The forms that start from the current value, every screen move and the
    // record starts refuse quietly.
    EXPECT_FALSE(raises([] {
        // A refused Do still returns an animation, so a caller has to look at running to learn
        // whether it started.
        ScaleAnimation* grow = ScaleAnimation::Do(nullptr, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
        EXPECT_FALSE(grow->running);
    }));
    EXPECT_FALSE(raises([] { PunchRotationAnimation::Do(nullptr, {}, {}, Vector3{1, 1, 1}, 1.0F, 0.0F); }));
    EXPECT_FALSE(raises([] {
        // The screen move refuses quietly even when both its start and its end are given, unlike
        // the scale.
        ScreenMoveAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    }));
    // Started through params, these kinds answer a null object with false and no exception. That
    // includes the volume and the clip player, whose Do raises.
    for (AnimationKind kind : {AnimationKind::Grow, AnimationKind::SoundVolume, AnimationKind::ClipPlay, AnimationKind::KickScale,
                               AnimationKind::ScreenSlide})
        EXPECT_FALSE(raises([&] { EXPECT_FALSE(AnimationRunner::GetAnimation(kind)->Start(nullptr, &params)); }));
    // Neither the refused starts nor those that raised may leave an animation behind in the
    // runner.
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}
} // namespace
} // namespace KitAnimationClassTests
