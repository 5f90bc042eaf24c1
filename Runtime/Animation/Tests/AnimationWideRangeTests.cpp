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
} // namespace
