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
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "tools/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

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

    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            m_Clock.Advance(0.02);
            EngineRunFrame();
        }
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
                    EXPECT_EQ(buttons[i]->SetTrigger(Animator::StringToHash("Pressed")), kParameterSet);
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
    const double loadStarted = clock->GetCurTime();
    LoadLevel("Menu", LevelLoadMode::kReplace);
    std::vector<Object*> renderers;
    FindAllObjectsOfClass(SkinnedMeshRenderer::kClassID, &renderers, true);
    ASSERT_EQ(renderers.size(), 1u);
    auto& skin = *static_cast<SkinnedMeshRenderer*>(renderers[0]);
    // Node 30 moves from (0, 1, 2) to (1, 2, 3) over the clip's second,
    // below the hand at (1, 2, 0). Identity bind poses and root: the skin
    // matrices are the bone matrices.
    Frames(25);
    Matrix4x4f bones[2];
    ASSERT_TRUE(skin.GetSkinMatrices(Matrix4x4f::Identity(), bones, 2));
    const Vector3f hand = bones[0].GetPosition();
    const Vector3f tip = bones[1].GetPosition();
    EXPECT_NEAR(hand.x, 1, 1e-4F);
    EXPECT_NEAR(hand.y, 2, 1e-4F);
    // Played for about the half second of frames, and never longer than the
    // game time since the load began: the frame that finished the load
    // counts too, and on a loaded machine it adds its real length.
    const float played = tip.x - 1;
    EXPECT_GT(played, 0.4F);
    EXPECT_LE(played, static_cast<float>(clock->GetCurTime() - loadStarted) + 1e-4F);
    EXPECT_NEAR(tip.y, 3 + played, 1e-4F);
    EXPECT_NEAR(tip.z, 2 + played, 1e-4F);
}
} // namespace animatorplayerscenetest
