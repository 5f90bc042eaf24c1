// Wrapping play time into clip ranges so wide, or so short, that wrapping
// in single precision overflows.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
Vector3Keyframe WideRangeKey(float time, float x)
{
    Vector3Keyframe key;
    key.time = time;
    key.value = Vector3f(x, 0, 0);
    key.inSlope = Vector3f(1, 0, 0);
    key.outSlope = Vector3f(1, 0, 0);
    return key;
}

class AnimationWideRangeTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        AnimationClip::RegisterClassCallbacks();
        Animation::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        root = &MakeGameObject("Root");
    }
    void TearDown() override
    {
        if (root != nullptr)
            DestroyObjectImmediate(root);
        for (AnimationClip* clip : madeClips)
            DeleteObject(clip);
        SceneTest::TearDown();
    }
    AnimationClip& MakeClip(const char* name, int32_t wrapMode, float eventTime, float lastKeyTime = 1)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 1;
        clip.m_WrapMode = wrapMode;
        Vector3Curve position;
        position.curve.m_Curve.PushBack(WideRangeKey(0, 0));
        position.curve.m_Curve.PushBack(WideRangeKey(lastKeyTime, 1));
        clip.m_PositionCurves.PushBack(position);
        AnimationEvent event;
        event.time = eventTime;
        event.functionName = "Step";
        clip.m_Events.PushBack(event);
        clip.AwakeAfterLoad(kAwakeFromCode);
        madeClips.push_back(&clip);
        return clip;
    }
    Animation& AddAnimation(AnimationClip& clip)
    {
        Animation& animation = AddComponent<Animation>(*root);
        DynamicArray<AnimationClip*> array;
        array.PushBack(&clip);
        animation.SetClips(array);
        return animation;
    }
    void Frame(double seconds)
    {
        clock.SetTime(clock.GetFrameTime() + seconds);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
    }
    float X() { return TransformOf(*root).GetLocalPosition().x; }

    FakeTimeManager clock;
    GameObject* root = nullptr;
    std::vector<AnimationClip*> madeClips;
};

// A damaged event or key time far out widens a clip's range past half the
// float range; a network record may carry any finite time. The repeating
// modes must still map every time into the range, or NaN reaches the pose.
TEST_F(AnimationWideRangeTest, RepeatingModesMapTimesIntoAVeryWideRange)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    struct Case
    {
        int32_t mode;
        float eventTime;
        bool fromNetwork;  // else played past the end of the keys
        float lastKeyTime;
    } cases[] = {
        {kWrapBackAndForth, -2e38f, false, 1}, {kWrapBackAndForth, -kLargest, false, 1},
        {kWrapBackAndForth, 2e38f, true, 1},   {kWrapBackAndForth, -2e38f, true, 1},
        {kWrapRepeat, -2e38f, true, 1},        {kWrapRepeat, -kLargest, true, 1},
        // A range so short that a second holds more of its lengths than a float can count.
        {kWrapBackAndForth, 0, false, 1e-40f},
    };
    IAnimationStateNetworkProvider* provider = IAnimationStateNetworkProvider::Get();
    ASSERT_NE(provider, nullptr);
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeClip("Wide", c.mode, c.eventTime, c.lastKeyTime);
        Animation& animation = AddAnimation(clip);
        animation.Play("Wide", kPlayStopSameLayer);
        AnimationState& state = *animation.FindState("Wide");
        Frame(0.6);
        if (c.fromNetwork)
        {
            uint8_t record[12] = {1};
            const float weight = 1;
            std::memcpy(record + 4, &weight, 4);
            std::memcpy(record + 8, &kLargest, 4);
            provider->UnpackStates(animation, record, 1);
        }
        Frame(0.6);
        const float wrapped = state.GetWrappedTime();
        const std::string label = "mode " + std::to_string(c.mode) + ", event at " + std::to_string(c.eventTime) +
                                  ", keys to " + std::to_string(c.lastKeyTime);
        EXPECT_TRUE(wrapped >= state.GetRangeStart() && wrapped <= state.GetRangeStop()) << label << ": " << wrapped;
        EXPECT_TRUE(std::isfinite(X())) << label << ": x " << X();
        DestroyObjectImmediate(&animation);
    }
}

// A clock that reads no finite time advances nothing: every state keeps its
// time and weight, one error is logged for the run of bad readings, and at
// the next good reading the states step on from their last one. A state
// played while the clock read no time starts from the first good reading.
TEST_F(AnimationWideRangeTest, AClockThatReadsNoFiniteTimeLeavesTheStatesAsTheyWere)
{
    AnimationClip& walk = MakeClip("Walk", kWrapRepeat, 0.5F);
    AnimationClip& wave = MakeClip("Wave", kWrapRepeat, 0.5F);
    Animation& animation = AddAnimation(walk);
    DynamicArray<AnimationClip*> clips;
    clips.PushBack(&walk);
    clips.PushBack(&wave);
    animation.SetClips(clips);
    animation.Play("Walk", kPlayStopSameLayer);
    Frame(0.25);
    AnimationState& walking = *animation.FindState("Walk");
    ASSERT_FLOAT_EQ(static_cast<float>(walking.GetTime()), 0.25F);
    const double lastGood = clock.GetFrameTime();
    TestSupport::LogCapture log;
    for (double reading : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()})
    {
        clock.SetTime(reading);
        CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
        if (std::isnan(reading))
        {
            animation.Blend("Wave", 1, 0.1F);
        }
        EXPECT_FLOAT_EQ(static_cast<float>(walking.GetTime()), 0.25F) << "clock " << reading;
        EXPECT_FLOAT_EQ(walking.GetWeight(), 1) << "clock " << reading;
    }
    EXPECT_EQ(log.CountContaining("is not a finite number"), 1u) << "one error for the run of bad readings";
    clock.SetTime(lastGood + 0.5);
    CallModuleLoopHook(GetModuleLoopHooks().clipAnimationUpdate);
    AnimationState& waving = *animation.FindState("Wave");
    EXPECT_FLOAT_EQ(static_cast<float>(walking.GetTime()), 0.75F);
    EXPECT_TRUE(std::isfinite(waving.GetTime()) && std::isfinite(waving.GetWeight()))
        << waving.GetTime() << " " << waving.GetWeight();
    Frame(0.05);
    EXPECT_FLOAT_EQ(static_cast<float>(walking.GetTime()), 0.8F);
    EXPECT_FLOAT_EQ(static_cast<float>(waving.GetTime()), 0.05F) << "from the first good reading on";
    EXPECT_TRUE(std::isfinite(X())) << X();
    DestroyObjectImmediate(&animation);
}
} // namespace
