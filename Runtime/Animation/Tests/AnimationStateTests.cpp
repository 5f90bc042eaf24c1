// Animation states: wrap modes, play time, fades and the automatic end,
// and the clip's notices to the states that play it.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationTimeLimits.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
TEST(WrapAnimationTimeTest, MapsTimeIntoTheRangeByMode)
{
    struct Case
    {
        int32_t mode;
        float time;
        float expected;
    } cases[] = {
        {kWrapRepeat, 2.25f, 0.25f},     {kWrapRepeat, 1.0f, 0.0f},       {kWrapRepeat, -0.25f, 0.75f},
        {kWrapRepeat, 0.5f, 0.5f},       {kWrapBackAndForth, 1.25f, 0.75f}, {kWrapBackAndForth, 2.0f, 0.0f},
        {kWrapBackAndForth, 0.5f, 0.5f}, {kWrapBackAndForth, 3.5f, 0.5f},  {kWrapStopAtEnd, 1.5f, 1.0f},
        {kWrapHoldAtEnd, 1.5f, 1.0f},    {kWrapStopAtEnd, -1.0f, 0.0f},    {kWrapUnset, 1.5f, 1.5f},
        {3, 1.5f, 1.5f},                 {16, -2.0f, -2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapAnimationTime(0, 1, c.mode, c.time), c.expected) << "mode " << c.mode << " time " << c.time;
    // Every key at one time: repeating modes land on it instead of dividing by 0.
    for (int32_t mode : {kWrapRepeat, kWrapBackAndForth})
    {
        EXPECT_EQ(WrapAnimationTime(0.5f, 0.5f, mode, 2.0f), 0.5f);
        EXPECT_EQ(WrapAnimationTime(0.5f, 0.5f, mode, -2.0f), 0.5f);
    }
}

class AnimationStateTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { AnimationClip::RegisterClassCallbacks(); }

    AnimationClip& MakeClip(float start = 0, float stop = 1)
    {
        AnimationClip& clip = Make<AnimationClip>();
        clip.m_CachedRangeStart = start;
        clip.m_CachedRangeStop = stop;
        return clip;
    }

    // A playing state of the clip at full weight, its clock at the fake time.
    void Play(AnimationState& state, AnimationClip* clip, int32_t mode)
    {
        state.Init("Run", clip, mode, false, time.GetFrameTime());
        state.SetEnabled(true);
        state.SetWeight(1, false);
    }

    bool Advance(AnimationState& state, double seconds)
    {
        time.SetTime(time.GetFrameTime() + seconds);
        return state.Update(time.GetFrameTime(), nullptr);
    }

    FakeTimeManager time;
};

TEST_F(AnimationStateTest, InitSetsUpAFreshDisabledState)
{
    AnimationClip& clip = MakeClip(0.25f, 2);
    AnimationState state;
    state.SetFlag(AnimationState::kEnabled | AnimationState::kAutoCleanup, true);
    state.Init("Walk", &clip, kWrapStopAtEnd, true, 7.5);
    EXPECT_STREQ(state.GetName(), "Walk");
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FALSE(state.HasFlag(AnimationState::kAutoCleanup));
    EXPECT_TRUE(state.HasFlag(AnimationState::kClone));
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetLastGlobalTime(), 7.5);
    EXPECT_EQ(state.GetRangeStart(), 0.25f);
    EXPECT_EQ(state.GetRangeStop(), 2.0f);
    EXPECT_EQ(state.GetStopTime(), 2.0f);
    // Clamped into the range at time 0.
    EXPECT_EQ(state.GetWrappedTime(), 0.25f);
    EXPECT_EQ(state.GetEventCursor(), -1);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorTimeWasSet);
    EXPECT_EQ(state.GetDirtyFlags(), 3);
    EXPECT_EQ(clip.GetStateList().Count(), 1u);

    // Looping modes, unknown ones included, never reach a stop time.
    for (int32_t mode : {int32_t(kWrapRepeat), int32_t(kWrapBackAndForth), int32_t(kWrapHoldAtEnd), int32_t(3)})
    {
        state.SetWrapMode(mode);
        EXPECT_EQ(state.GetStopTime(), kInfiniteAnimationTime) << mode;
    }
    state.SetWrapMode(kWrapUnset);
    EXPECT_EQ(state.GetStopTime(), 2.0f);
}

TEST_F(AnimationStateTest, UpdateWrapsPlayTimeByMode)
{
    AnimationClip& clip = MakeClip();
    struct Case
    {
        int32_t mode;
        float expected;
    } cases[] = {{kWrapRepeat, 0.75f}, {kWrapBackAndForth, 0.25f}, {kWrapHoldAtEnd, 1.0f}};
    for (const Case& c : cases)
    {
        AnimationState state;
        Play(state, &clip, c.mode);
        Advance(state, 0.75);
        Advance(state, 1.0);  // 1.75
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.expected) << c.mode;
        EXPECT_DOUBLE_EQ(state.GetTime(), 1.75) << c.mode;
        EXPECT_TRUE(state.IsEnabled()) << c.mode;
    }

    // An unknown mode plays unwrapped, complains on every moving update and
    // never ends on its own.
    AnimationState unknown;
    Play(unknown, &clip, 5);
    TestSupport::LogCapture log;
    Advance(unknown, 3.0);
    Advance(unknown, 0.0);
    Advance(unknown, 3.0);
    EXPECT_EQ(log.CountContaining("Unknown wrapMode"), 2u);
    EXPECT_FLOAT_EQ(unknown.GetWrappedTime(), 6.0f);
    EXPECT_TRUE(unknown.IsEnabled());

    // Zero-length range: repeating modes stay on it.
    AnimationClip& point = MakeClip(0.5f, 0.5f);
    for (int32_t mode : {kWrapRepeat, kWrapBackAndForth})
    {
        AnimationState state;
        Play(state, &point, mode);
        Advance(state, 2.3);
        EXPECT_EQ(state.GetWrappedTime(), 0.5f) << mode;
    }
}

TEST_F(AnimationStateTest, NonLoopingModesEndByTheirOwnFadeOut)
{
    AnimationClip& clip = MakeClip();
    for (int32_t mode : {kWrapUnset, kWrapStopAtEnd})
    {
        // Without a fade-out length: the first update past the end stops it.
        AnimationState state;
        Play(state, &clip, mode);
        EXPECT_FALSE(Advance(state, 0.9));
        EXPECT_TRUE(Advance(state, 0.2));
        EXPECT_FALSE(state.IsEnabled());
        EXPECT_EQ(state.GetTime(), 0.0);
        EXPECT_EQ(state.GetWeight(), 0.0f);

        // With one, the fade starts that long before the end.
        AnimationState fading;
        Play(fading, &clip, mode);
        fading.SetFadeOutLength(0.5f);
        EXPECT_FALSE(Advance(fading, 0.5));
        EXPECT_FALSE(fading.IsFading());
        // The update that starts it fades by the time past its start and
        // then by the frame's step.
        EXPECT_FALSE(Advance(fading, 0.125));
        EXPECT_TRUE(fading.IsFading());
        EXPECT_NEAR(fading.GetWeight(), 0.5f, 1e-5f);
        EXPECT_FALSE(Advance(fading, 0.125));
        EXPECT_NEAR(fading.GetWeight(), 0.25f, 1e-5f);
        EXPECT_TRUE(Advance(fading, 0.25));
        EXPECT_FALSE(fading.IsEnabled());
        EXPECT_EQ(fading.GetWeight(), 0.0f);
    }
    for (int32_t mode : {kWrapRepeat, kWrapHoldAtEnd})
    {
        AnimationState state;
        Play(state, &clip, mode);
        EXPECT_FALSE(Advance(state, 5.0));
        EXPECT_TRUE(state.IsEnabled());
        EXPECT_EQ(state.GetWeight(), 1.0f);
    }
}

TEST_F(AnimationStateTest, FadeRatesAndTheirShortcuts)
{
    AnimationClip& clip = MakeClip();
    AnimationState state;
    Play(state, &clip, kWrapRepeat);
    state.SetWeight(0.25f, false);

    state.FadeTo(0.75f, 0.5f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 1.0f);
    // Too short to divide by: near-instant.
    state.FadeTo(0.75f, 0.0005f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 0.5f * 100000.0f);
    // A slower re-issue to the same target keeps the faster fade...
    state.FadeTo(0.75f, 2.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 0.5f * 100000.0f);
    // ...but a new target takes the new rate.
    state.FadeTo(0.5f, 2.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 0.125f);

    // Towards the current weight: arrives in the next step.
    AnimationState still;
    Play(still, &clip, kWrapRepeat);
    still.SetWeight(0.5f, false);
    still.FadeTo(0.5f, 1.0f, true);
    EXPECT_EQ(still.GetFadeSpeed(), 100000.0f);
    EXPECT_TRUE(Advance(still, 0.01));
    EXPECT_FALSE(still.IsEnabled());
    EXPECT_EQ(still.GetWeight(), 0.5f);

    // A blend to 0 without stop leaves the state running at weight 0.
    AnimationState blended;
    Play(blended, &clip, kWrapRepeat);
    blended.FadeTo(0, 0.5f, false);
    EXPECT_FALSE(Advance(blended, 0.25));
    EXPECT_NEAR(blended.GetWeight(), 0.5f, 1e-6f);
    EXPECT_FALSE(Advance(blended, 0.5));
    EXPECT_EQ(blended.GetWeight(), 0.0f);
    EXPECT_TRUE(blended.IsEnabled());
    EXPECT_FALSE(blended.IsFading());
    EXPECT_FLOAT_EQ(blended.GetWrappedTime(), 0.75f);
}

TEST_F(AnimationStateTest, StopKeepsTheWeightAndEnablingSkipsThePause)
{
    AnimationClip& clip = MakeClip(0, 10);
    AnimationState state;
    Play(state, &clip, kWrapRepeat);
    state.SetWeight(0.6f, false);
    Advance(state, 2.0);
    state.Stop();
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetWeight(), 0.6f);
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetCursorState(), AnimationState::kCursorTimeWasSet);

    // Paused for 5 seconds, then enabled: none of that time applies.
    time.SetTime(time.GetFrameTime() + 5.0);
    state.SetEnabled(true);
    Advance(state, 1.0);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0f);

    // A queued clone stopped while enabled is marked for destruction.
    AnimationState clone;
    Play(clone, &clip, kWrapRepeat);
    clone.SetFlag(AnimationState::kAutoCleanup, true);
    clone.Stop();
    EXPECT_TRUE(clone.HasFlag(AnimationState::kMarkedForDestruction));
}

TEST_F(AnimationStateTest, StopSampleShowsTheLastPoseOnce)
{
    AnimationClip& clip = MakeClip();
    AnimationState state;
    Play(state, &clip, kWrapStopAtEnd);
    Advance(state, 0.5);
    EXPECT_TRUE(Advance(state, 0.7));
    state.BeginStopSample();
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_EQ(state.GetWrappedTime(), 1.0f);
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.00100005e-4f);
    state.EndStopSample();
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_EQ(state.GetWeight(), 0.0f);
}

TEST_F(AnimationStateTest, ClipNoticesReachItsStates)
{
    AnimationClip& clip = MakeClip();
    AnimationState::ClipStatesChanged(nullptr, clip.GetStateList());  // nothing listed yet
    AnimationState first, second;
    Play(first, &clip, kWrapRepeat);
    Play(second, &clip, kWrapRepeat);
    first.ClearDirtyFlags();
    clip.m_CachedRangeStop = 4;
    AnimationState::ClipStatesChanged(&clip, clip.GetStateList());
    EXPECT_EQ(first.GetRangeStop(), 4.0f);
    EXPECT_EQ(first.GetDirtyFlags(), AnimationState::kDirtyRebind);

    AnimationState::ClipStatesChanged(nullptr, clip.GetStateList());
    EXPECT_EQ(first.GetClip(), nullptr);
    EXPECT_EQ(second.GetClip(), nullptr);
    EXPECT_TRUE(clip.GetStateList().IsEmpty());

    // A state that goes away leaves its clip's list.
    AnimationClip& other = MakeClip();
    {
        AnimationState brief;
        brief.Init("Brief", &other, kWrapRepeat, false, 0);
        EXPECT_EQ(other.GetStateList().Count(), 1u);
    }
    EXPECT_TRUE(other.GetStateList().IsEmpty());
}

TEST_F(AnimationStateTest, CurveTablesOwnedOrShared)
{
    AnimationState owner, clone;
    owner.AllocateCurveTable(3);
    ASSERT_NE(owner.GetCurveTable(), nullptr);
    EXPECT_EQ(owner.GetCurveTable()[2], nullptr);
    EXPECT_TRUE(owner.HasFlag(AnimationState::kOwnsCurves));
    clone.ShareCurveTable(owner);
    EXPECT_EQ(clone.GetCurveTable(), owner.GetCurveTable());
    EXPECT_FALSE(clone.HasFlag(AnimationState::kOwnsCurves));
    clone.ReleaseCurveTable();  // not its table to free
    EXPECT_EQ(clone.GetCurveTable(), nullptr);
    EXPECT_NE(owner.GetCurveTable(), nullptr);
}
} // namespace
