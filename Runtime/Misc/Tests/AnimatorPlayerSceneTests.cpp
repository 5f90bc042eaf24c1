// Animators in the launched player: levels written by our scene writer
// (buttons whose Animator plays a controller with the trigger "Pressed"
// and clips scaling the child "Knob"; a puppet without transform hierarchy
// whose skinned child takes its bones from the evaluated pose) loaded by
// the player's PersistentManager and animated by its player loop.
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TestSupport/AnimatorButtonRig.h"
#include "Runtime/Animation/TestSupport/AnimatorPuppetRig.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace animatorplayerscenetest
{
class AnimatorPlayerSceneTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        LaunchQuietly();
    }
    void TearDown() override
    {
        ShutdownLaunchedPlayer();
        PlayerBundleTest::TearDown();
    }

    // The level "Menu": `count` buttons "Button i" at x = i, each with a
    // child "Knob", sharing the controller and its two clips.
    void WriteButtons(int count)
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Menu", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        auto* idle = SceneFileBuilder::Make<AnimationClip>();
        animatorbuttonrig::FillScaleClip(*idle, "Idle", 1);
        auto* grow = SceneFileBuilder::Make<AnimationClip>();
        animatorbuttonrig::FillScaleClip(*grow, "Grow", 1.2F);
        auto* controller = SceneFileBuilder::Make<AnimatorController>();
        animatorbuttonrig::FillButtonController(*controller, 0.25F);
        controller->GetClipList().PushBack(PPtr<AnimationClip>(idle));
        controller->GetClipList().PushBack(PPtr<AnimationClip>(grow));
        file.Add(*idle);
        file.Add(*grow);
        file.Add(*controller);
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "Button " + std::to_string(i);
            GameObject& button = file.MakeGameObject(name.c_str(), Vector3f(static_cast<float>(i), 0, 0));
            GameObject& knob = file.MakeGameObject("Knob");
            SceneFileBuilder::SetParent(knob, button);
            file.AddComponent<Animator>(button).SetRuntimeAnimatorController(controller);
        }
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    // The level "Menu": the puppet "Puppet" (an Animator without transform
    // hierarchy on the chain avatar) with the skinned child "Skin".
    void WritePuppet()
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles("Menu", -1, levelFile, sharedAssets, index));
        SceneFileBuilder file;
        auto* clip = SceneFileBuilder::Make<AnimationClip>();
        animatorpuppetrig::FillPuppetClip(*clip);
        auto* controller = SceneFileBuilder::Make<AnimatorController>();
        animatorpuppetrig::FillPuppetController(*controller, *clip);
        auto* avatar = SceneFileBuilder::Make<Avatar>();
        animatorpuppetrig::FillChainAvatar(*avatar);
        auto* mesh = SceneFileBuilder::Make<Mesh>();
        animatorpuppetrig::FillPuppetMesh(*mesh);
        for (Object* asset : std::initializer_list<Object*>{clip, controller, avatar, mesh})
            file.Add(*asset);
        GameObject& puppet = file.MakeGameObject("Puppet");
        GameObject& skin = file.MakeGameObject("Skin");
        SceneFileBuilder::SetParent(skin, puppet);
        Animator& animator = file.AddComponent<Animator>(puppet);
        animator.SetAvatar(avatar);
        animator.SetRuntimeAnimatorController(controller);
        animator.SetHasTransformHierarchy(false);
        file.AddComponent<SkinnedMeshRenderer>(skin).SetMesh(mesh);
        ASSERT_TRUE(file.Write(DataFolder() + "/" + levelFile));
    }

    // The deltas that frames reported, added up: all of them, and those of
    // the frames that held the clock.
    struct FrameDeltas
    {
        float reported = 0;
        float held = 0;
    };
    static void CountFrame(FrameDeltas& deltas, double timeBefore)
    {
        const TimeSource* clock = GetTimeSource();
        deltas.reported += clock->GetDeltaTime();
        if (clock->GetCurTime() == timeBefore)
            deltas.held += clock->GetDeltaTime();
    }
    // Frames of 0.02 s of real time each.
    FrameDeltas Frames(int count)
    {
        FrameDeltas deltas;
        for (int frame = 0; frame < count; ++frame)
        {
            const double before = GetTimeSource()->GetCurTime();
            m_Clock.Advance(0.02);
            EngineRunFrame();
            CountFrame(deltas, before);
        }
        return deltas;
    }

    // The loaded puppet's skinned renderer.
    static SkinnedMeshRenderer* PuppetSkin()
    {
        std::vector<Object*> renderers;
        FindAllObjectsOfClass(SkinnedMeshRenderer::kClassID, &renderers, true);
        return renderers.size() == 1 ? static_cast<SkinnedMeshRenderer*>(renderers[0]) : nullptr;
    }
    // Node 30 after `seconds` of the clip: its keys have flat tangents, so it
    // eases from (0, 1, 2) to (1, 2, 3) as 3s^2 - 2s^3, below the hand at (1, 2, 0).
    static Vector3f TipAfter(float seconds)
    {
        const float eased = seconds * seconds * (3 - 2 * seconds);
        return Vector3f(1 + eased, 3 + eased, 2 + eased);
    }
    // The skin's second bone (node 30) is where `seconds` of the clip put it.
    static void ExpectTipAfter(SkinnedMeshRenderer& skin, float seconds, const char* what)
    {
        // Identity bind poses and root: the skin matrices are the bone matrices.
        Matrix4x4f bones[2];
        ASSERT_TRUE(skin.GetSkinMatrices(Matrix4x4f::Identity(), bones, 2)) << what;
        const Vector3f tip = bones[1].GetPosition();
        const Vector3f expected = TipAfter(seconds);
        EXPECT_NEAR(tip.x, expected.x, 1e-5F) << what;
        EXPECT_NEAR(tip.y, expected.y, 1e-5F) << what;
        EXPECT_NEAR(tip.z, expected.z, 1e-5F) << what;
    }

    // The loaded buttons' Animators in the order of their names.
    static std::vector<Animator*> Buttons(int count)
    {
        std::vector<Animator*> buttons(static_cast<size_t>(count), nullptr);
        std::vector<Object*> animators;
        FindAllObjectsOfClass(Animator::kClassID, &animators, true);
        for (Object* object : animators)
        {
            auto* animator = static_cast<Animator*>(object);
            const std::string name = animator->GetGameObject().GetName();
            const int i = std::stoi(name.substr(name.find(' ') + 1));
            if (i >= 0 && i < count)
                buttons[static_cast<size_t>(i)] = animator;
        }
        return buttons;
    }
    static Transform& KnobOf(Animator& button)
    {
        return *button.GetGameObject().GetTransform()->GetChild(0);
    }

    player_test::VirtualClock m_Clock;
};

TEST_F(AnimatorPlayerSceneTest, APressedButtonGrowsItsKnobWithinHalfASecondAndConsumesTheTrigger)
{
    WriteButtons(1);
    LoadLevel("Menu", LevelLoadMode::kReplace);
    const std::vector<Animator*> buttons = Buttons(1);
    ASSERT_NE(buttons[0], nullptr);
    Animator& button = *buttons[0];
    Frames(2);
    EXPECT_EQ(KnobOf(button).GetLocalScale(), Vector3f(1, 1, 1)) << "idle";

    EXPECT_EQ(button.SetTrigger(Animator::StringToHash("Pressed")), kParameterSet);
    EXPECT_TRUE(animatorbuttonrig::BoolParameter(button, "Pressed"));
    Frames(25);
    const Vector3f scale = KnobOf(button).GetLocalScale();
    EXPECT_NEAR(scale.x, 1.2F, 1e-5F);
    EXPECT_NEAR(scale.y, 1.2F, 1e-5F);
    EXPECT_NEAR(scale.z, 1.2F, 1e-5F);
    EXPECT_FALSE(animatorbuttonrig::BoolParameter(button, "Pressed")) << "the transition consumed it";
}

TEST_F(AnimatorPlayerSceneTest, AHundredButtonsGiveTheSameTransformsOnNoWorkersAndOnThree)
{
    WriteButtons(100);
    std::vector<std::vector<Vector3f>> runs;
    for (int workers : {0, 3})
    {
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        LoadLevel("Menu", LevelLoadMode::kReplace);
        const std::vector<Animator*> buttons = Buttons(100);
        std::vector<Vector3f> scales;
        for (int frame = 0; frame < 12; ++frame)
        {
            // Button i is pressed at frame i % 12: some are still cross-fading at the end.
            for (size_t i = 0; i < buttons.size(); ++i)
                if (static_cast<int>(i % 12) == frame)
                {
                    EXPECT_EQ(buttons[i]->SetTrigger(Animator::StringToHash("Pressed")), kParameterSet);
                }
            Frames(1);
        }
        for (Animator* button : buttons)
            scales.push_back(KnobOf(*button).GetLocalScale());
        runs.push_back(scales);
    }
    ASSERT_EQ(runs[0].size(), 100u);
    int fading = 0;
    for (size_t i = 0; i < runs[0].size(); ++i)
    {
        EXPECT_EQ(runs[0][i], runs[1][i]) << "button " << i;
        fading += runs[0][i].x > 1.0001F && runs[0][i].x < 1.1999F ? 1 : 0;
    }
    EXPECT_GT(fading, 0) << "some buttons were caught in their cross-fade";
    EXPECT_EQ(runs[0][11].x, 1.0F) << "pressed in the last frame: its fade has not moved yet";
}
TEST_F(AnimatorPlayerSceneTest, ASkinnedRendererUnderAPuppetWithoutHierarchyTakesItsBonesFromTheEvaluatedPose)
{
    WritePuppet();
    const TimeSource* clock = GetTimeSource();
    ASSERT_NE(clock, nullptr);
    // The puppet first plays in the frame that finished the load. Which frame
    // that is depends on the loading thread: the player's first (it holds the
    // clock and keeps the 0.02 s delta of the start), the nominal step after
    // it (0.02 s) or a later one (1e-5 s: no real time passes in the load).
    double loadFrameBegan = clock->GetCurTime();
    LoadLevel("Menu", LevelLoadMode::kReplace, [&] { loadFrameBegan = clock->GetCurTime(); });
    FrameDeltas loadFrame;
    CountFrame(loadFrame, loadFrameBegan);
    SkinnedMeshRenderer* skin = PuppetSkin();
    ASSERT_NE(skin, nullptr);
    const FrameDeltas frames = Frames(25);
    Matrix4x4f bones[2];
    ASSERT_TRUE(skin->GetSkinMatrices(Matrix4x4f::Identity(), bones, 2));
    const Vector3f hand = bones[0].GetPosition();
    EXPECT_NEAR(hand.x, 1, 1e-4F);
    EXPECT_NEAR(hand.y, 2, 1e-4F);
    // The clip played every delta the frames reported from that frame on:
    // the game time since it began, and once more the delta of each frame
    // that held the clock (the first frame after a load always does).
    const float played = loadFrame.reported + frames.reported;
    EXPECT_GT(played, 0.48F - 1e-4F);
    EXPECT_GT(frames.held, 0.0F);
    EXPECT_NEAR(played, static_cast<float>(clock->GetCurTime() - loadFrameBegan) + loadFrame.held + frames.held, 1e-4F);
    ExpectTipAfter(*skin, played, "half a second of frames");
}

TEST_F(AnimatorPlayerSceneTest, TheFrameAfterALoadHoldsTheClockAndThePuppetPlaysTheDeltaItKeptOnce)
{
    WritePuppet();
    const TimeSource* clock = GetTimeSource();
    ASSERT_NE(clock, nullptr);
    // Real time moves during the load: whichever frame finishes it has a delta of 0.02 s.
    LoadLevel("Menu", LevelLoadMode::kReplace, [this] { m_Clock.Advance(0.02); });
    const double loaded = clock->GetCurTime();
    const float kept = clock->GetDeltaTime();
    ASSERT_NEAR(kept, 0.02F, 1e-6F);
    SkinnedMeshRenderer* skin = PuppetSkin();
    ASSERT_NE(skin, nullptr);
    ExpectTipAfter(*skin, kept, "played in the frame that finished the load");

    Frames(1);
    EXPECT_EQ(clock->GetCurTime(), loaded) << "the first frame after a load holds the clock";
    EXPECT_EQ(clock->GetDeltaTime(), kept) << "and keeps the delta";
    ExpectTipAfter(*skin, 2 * kept, "the kept delta played once more: one delta ahead of the clock");

    Frames(1);
    EXPECT_NEAR(clock->GetCurTime() - loaded, 0.02, 1e-6) << "then one nominal step";
    ExpectTipAfter(*skin, 3 * kept, "and from then on as the clock moves");
}
} // namespace animatorplayerscenetest
