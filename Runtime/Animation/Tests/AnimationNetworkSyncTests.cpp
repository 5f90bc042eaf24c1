// An Animation's states carried by a network view from a server to a client
// over 127.0.0.1, through the provider the animation module installs: which
// states are enabled, their weights and times.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

namespace
{
// A server and a client run in one process, each with its own dancer whose Animation is observed
// by a network view. The test changes states on the server's dancer, pumps the network and
// compares the client's dancer with what was sent. The clips are shared by both dancers and belong
// to the fixture, which deletes them at tear-down before the managers go.
class AnimationNetworkSyncTest : public NetworkManagersTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NetworkManagersTest::RegisterExtraClassCallbacks();
        AnimationClip::RegisterClassCallbacks();
        Animation::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DeleteObject(clip);
        NetworkManagersTest::TearDown();
    }

    AnimationClip& MakeLegacyClip(const char* name)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        clip.m_AnimationType = 1;
        clip.m_WrapMode = 2;
        Vector3Curve position;
        position.curve.m_Curve.PushBack(VectorKey(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        // Four seconds long, so the times the test sets, up to 3.0, all lie inside the clip.
        position.curve.m_Curve.PushBack(VectorKey(4, Vector3f(4, 0, 0), Vector3f(1, 0, 0)));
        clip.m_PositionCurves.PushBack(position);
        clip.AwakeAfterLoad(kAwakeFromCode);
        m_Clips.push_back(&clip);
        return clip;
    }

    // A dancer with three states and a view observing its Animation, linked to `manager`.
    Animation& MakeDancer(NetworkManager& manager, const std::vector<AnimationClip*>& clips)
    {
        Animation* made = nullptr;
        // The dancer is created while `manager` is the current one, which is how its view gets
        // linked to the server or to the client. The result leaves the lambda through `made`.
        AsCurrent(manager, [&] {
            GameObject& dancer = MakeGameObject("Dancer");
            Animation& animation = AddComponent<Animation>(dancer);
            DynamicArray<AnimationClip*> array;
            // Both dancers get the clips in the same order, so their states line up one to one.
            for (AnimationClip* clip : clips)
                array.PushBack(clip);
            animation.SetClips(array);
            NetworkView& view = AddComponent<NetworkView>(dancer);
            // Defaults first: called later, this would undo the settings that follow.
            view.ResetToDefaults();
            view.SetObserved(&animation);
            view.SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);
            // The same scene ID on both sides is what pairs the server's view with the client's.
            view.SetViewID(NetworkViewID::MakeSceneID(5));
            made = &animation;
        });
        return *made;
    }

    std::vector<AnimationClip*> m_Clips;
};

TEST_F(AnimationNetworkSyncTest, ThreeStatesReachTheClientThroughTheInstalledProvider)
{
    ASSERT_NE(IAnimationStateNetworkProvider::Get(), nullptr);
    const std::vector<AnimationClip*> clips = {&MakeLegacyClip("Walk"), &MakeLegacyClip("Run"), &MakeLegacyClip("Wave")};
    NetworkManager& server = StartServer();
    // A high send rate keeps the waits short and leaves room for several sends during the PumpFor
    // below.
    server.SetSendRate(200.0f);
    NetworkManager& client = JoinClient(server, "client");
    Animation& sender = MakeDancer(server, clips);
    Animation& receiver = MakeDancer(client, clips);
    ASSERT_EQ(sender.GetStateCount(), 3);
    ASSERT_EQ(receiver.GetStateCount(), 3);

    sender.Play("Run", 0);
    sender.FindState("Run")->SetTime(1.5f);
    sender.FindState("Wave")->SetEnabled(true);
    sender.FindState("Wave")->SetWeight(0.25f, false);
    sender.FindState("Wave")->SetTime(3.0f);
    // Polled while pumping, because the values take a while to arrive. The margin of 1e-4 is far
    // below the sending threshold, so a value that is merely close does not pass.
    auto arrived = [&] {
        const AnimationState& run = *receiver.FindState("Run");
        const AnimationState& wave = *receiver.FindState("Wave");
        return run.IsEnabled() && std::fabs(run.GetTime() - 1.5) < 1e-4 && wave.IsEnabled() && std::fabs(wave.GetWeight() - 0.25f) < 1e-4f &&
               std::fabs(wave.GetTime() - 3.0) < 1e-4;
    };
    EXPECT_TRUE(PumpUntil(arrived));
    EXPECT_FALSE(receiver.FindState("Walk")->IsEnabled());

    // A change below the threshold of 0.01 stays off the wire; one above it arrives.
    sender.FindState("Run")->SetTime(1.505f);
    // From 1.5 to 1.505 is a change of 0.005, under the threshold. That nothing arrives cannot be
    // polled for, so the test pumps for a fixed time and expects the old 1.5. The step to 2.0 is
    // 0.5 away from the last value sent and goes out.
    PumpFor(60);
    EXPECT_NEAR(receiver.FindState("Run")->GetTime(), 1.5, 1e-4);
    sender.FindState("Run")->SetTime(2.0f);
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(receiver.FindState("Run")->GetTime() - 2.0) < 1e-4; }));
}
} // namespace
