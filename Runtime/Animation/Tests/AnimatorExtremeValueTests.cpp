// Controllers whose numbers are finite but near the ends of the float range
// (layer weights of 1e20 and more, state speeds near the largest float,
// blend thresholds, positions and parameters near it, bone poses composed
// past it), and frame deltas that are no finite number, played by Animators
// through the manager's passes: what they animate stays a number.
#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/PalvicAnimation.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/AnimatorWalkerRig.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/Animation/TestSupport/TwoClipSceneAnimatorFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"

namespace animatorextremevaluetest
{
using setbindingtest::Crc;

bool ExtremeFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class AnimatorExtremeValueTest : public TwoClipSceneAnimatorTest
{
protected:
    static const palvic::StateMachineMemory& Machine(const Animator& animator, uint32_t index)
    {
        return *animator.GetEvaluationState().memory->m_ControllerMemory->m_StateMachineMemory[index];
    }

    // The two-clip scene's clip A ("Hips" moves; clip B with `clipB`, which
    // turns "Hips/Spine" too) on two layers, each with a machine of its own;
    // the second layer adds to the first at `weight`.
    AnimatorController& AdditiveController(float weight, bool clipB = false)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        if (clipB)
            m_Scene.FillB(clip);
        else
            m_Scene.FillA(clip);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerSpec spec;
        spec.layers.resize(2);
        spec.layers[1].stateMachineIndex = 1;
        spec.layers[1].blendingMode = 1;
        spec.layers[1].defaultWeight = weight;
        spec.machines.resize(2);
        for (palvictest::StateMachineSpec& machine : spec.machines)
            machine.states.push_back(palvictest::StatePlayingSpec(1, {{palvictest::ClipLeafSpec(500)}}));
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }

    // The directional freeform tables of the node's positions, worked out
    // in double: magnitudes, per pair the signed angle and the magnitude
    // difference over the average magnitude, and that inverse average.
    static void FillDirectionalTables(palvictest::BlendNodeSpec& node)
    {
        const size_t n = node.positions.size();
        const auto length = [&](size_t i) {
            return std::hypot(static_cast<double>(node.positions[i].x), node.positions[i].y);
        };
        node.magnitudes.clear();
        node.pairVectors.assign(n * n, Vector2f(0, 0));
        node.pairAvgMagInv.assign(n * n, 0.0F);
        for (size_t i = 0; i < n; ++i)
        {
            node.magnitudes.push_back(static_cast<float>(length(i)));
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                const double ax = node.positions[i].x, ay = node.positions[i].y;
                const double bx = node.positions[j].x, by = node.positions[j].y;
                const bool atOrigin = length(i) == 0 || length(j) == 0;
                const double angle = atOrigin ? 0.0 : std::atan2(ax * by - ay * bx, ax * bx + ay * by);
                const double averageInverse = 2.0 / (length(i) + length(j));
                node.pairVectors[j * n + i] = Vector2f(static_cast<float>(angle),
                                                       static_cast<float>((length(j) - length(i)) * averageInverse));
                node.pairAvgMagInv[j * n + i] = static_cast<float>(averageInverse);
            }
        }
    }

    // Clips A and B of the two-clip scene (both move "Hips") under one
    // blend node of `blendType` on the float parameters "Blend" (x) and the
    // one of the next id (y).
    AnimatorController& BlendController(uint32_t blendType, const std::vector<float>& thresholds,
                                        const std::vector<Vector2f>& positions, float x, float y)
    {
        AnimationClip& a = Make<AnimationClip>(kMemAnimation);
        m_Scene.FillA(a);
        AnimationClip& b = Make<AnimationClip>(kMemAnimation);
        m_Scene.FillB(b);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        const uint32_t blend = Crc("Blend");
        palvictest::BlendTreeSpec tree = palvictest::BlendOverClipsSpec(blendType, {500, 501}, blend);
        tree[0].thresholds = thresholds;
        tree[0].positions = positions;
        if (blendType == 2)
            FillDirectionalTables(tree[0]);
        palvictest::ControllerSpec spec;
        spec.layers.resize(1);
        spec.machines.resize(1);
        spec.machines[0].states.push_back(palvictest::StatePlayingSpec(1, {tree}));
        spec.parameters = {{blend, palvic::kFloatType, false, 0, x}, {blend + 1, palvic::kFloatType, false, 0, y}};
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&a));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&b));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }
};

// Blend weights depend on where the parameters stand between the children,
// not on the scale: thresholds, positions and parameters near the ends of
// the float range give the pose their scaled-down copies give, instead of
// weights of 0 or no number that leave the pose at its defaults.
TEST_F(AnimatorExtremeValueTest, BlendNodesNearTheEndsOfTheFloatRangeWeighAsTheirScaledDownCopies)
{
    struct Case
    {
        const char* name;
        uint32_t blendType;
        std::vector<float> thresholds;
        std::vector<Vector2f> positions;
        float x;
        float y;
    };
    const Case cases[] = {
        // A third of the way from -3 to 3.
        {"1D", 0, {-3, 3}, {Vector2f(0, 0), Vector2f(1, -1)}, 1, 0},
        // Beyond the triangle of the two directions and the origin: half each.
        {"2D simple directional, outside", 1, {0, 1}, {Vector2f(2, 0), Vector2f(0, 2)}, 3, 3},
        // Inside it: a share for each, and the rest spread over both.
        {"2D simple directional, inside", 1, {0, 1}, {Vector2f(2, 0), Vector2f(0, 2)}, 0.5F, 0.25F},
        // A quarter of the way out from the centre child to the outer one.
        {"2D freeform directional, outward", 2, {0, 1}, {Vector2f(0, 0), Vector2f(2, 0)}, 0.5F, 0},
        // Between the two directions, nearer the first.
        {"2D freeform directional, around", 2, {0, 1}, {Vector2f(2, 0), Vector2f(0, 2)}, 1.2F, 0.6F},
    };
    // The huge copy: every threshold, position and parameter times 1e38.
    constexpr float kScale = 1e38F;
    for (const Case& c : cases)
    {
        std::vector<float> thresholds = c.thresholds;
        std::vector<Vector2f> positions = c.positions;
        for (float& t : thresholds)
            t *= kScale;
        for (Vector2f& p : positions)
            p = Vector2f(p.x * kScale, p.y * kScale);
        Transform& small = NewCharacter(BlendController(c.blendType, c.thresholds, c.positions, c.x, c.y));
        Transform& huge =
            NewCharacter(BlendController(c.blendType, thresholds, positions, c.x * kScale, c.y * kScale));
        Frame(0.25F);
        const Vector3f expected = small.GetLocalPosition();
        const Vector3f p = huge.GetLocalPosition();
        EXPECT_GT(expected.y, 0.5F) << c.name << ": the blend moved Hips";
        EXPECT_NEAR(p.x, expected.x, 1e-5F) << c.name;
        EXPECT_NEAR(p.y, expected.y, 1e-5F) << c.name;
        EXPECT_NEAR(p.z, expected.z, 1e-5F) << c.name;
        DestroyObjectImmediate(small.GetParent()->GetGameObjectPtr());
        DestroyObjectImmediate(huge.GetParent()->GetGameObjectPtr());
    }
}

// An additive layer adds its value times its weight; where that passes the
// float range the value is the largest float of its sign, not infinity.
TEST_F(AnimatorExtremeValueTest, AnAdditiveLayerOfAHugeWeightGivesTheNearestFiniteValue)
{
    // The value of Hips alone (the added layer weighs nothing).
    Transform& reference = NewCharacter(AdditiveController(0));
    const float weights[] = {2, 1e20F, 3e38F, -3e38F};
    std::vector<Transform*> hips;
    for (float weight : weights)
        hips.push_back(&NewCharacter(AdditiveController(weight)));
    Frame(0.1F);
    const Vector3f alone = reference.GetLocalPosition();
    ASSERT_GT(alone.z, 1.0F) << "the clip moved Hips";
    for (size_t c = 0; c < hips.size(); ++c)
    {
        const Vector3f p = hips[c]->GetLocalPosition();
        EXPECT_TRUE(ExtremeFinite(p)) << "weight " << weights[c];
        for (int lane = 0; lane < 3; ++lane)
        {
            const double exact = static_cast<double>(alone[lane]) * (1.0 + static_cast<double>(weights[c]));
            const float expected = static_cast<float>(std::clamp(exact, -static_cast<double>(FLT_MAX),
                                                                 static_cast<double>(FLT_MAX)));
            EXPECT_FLOAT_EQ(p[lane], expected) << "weight " << weights[c] << ", lane " << lane;
        }
    }
    EXPECT_EQ(hips[2]->GetLocalPosition().z, FLT_MAX) << "1.5 times 3e38 is past the float range";
    EXPECT_EQ(hips[3]->GetLocalPosition().z, -FLT_MAX);
}

// A state of a speed near the largest float over a short clip, entered by
// an exit-time transition, steps past the float range at once: its time
// ends at the largest float, so the walker is carried through the whole of
// its clip that does not loop, instead of taking no number from a time of
// infinity less infinity.
TEST_F(AnimatorExtremeValueTest, AStateFasterThanTheFloatRangeKeepsAFiniteTimeAndPose)
{
    AnimationClip& walk = Make<AnimationClip>(kMemAnimation);
    animatorwalkerrig::FillWalkClip(walk);
    walk.m_MuscleClip->m_LoopTime = false;
    AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
    palvictest::ControllerSpec spec;
    palvictest::LayerSpec layer;
    layer.bodyMask[0] = 0xFFFFFFFFu;
    layer.bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
    spec.layers.push_back(layer);
    spec.machines.resize(1);
    palvictest::StateSpec slow = palvictest::StatePlayingSpec(Crc("Slow"), {{palvictest::ClipLeafSpec(900)}});
    // A hundredth of the clip's length at 3.4e38 times its speed.
    palvictest::StateSpec fast = palvictest::StatePlayingSpec(Crc("Fast"), {{palvictest::ClipLeafSpec(900, 0.01F)}});
    fast.speed = 3.4e38F;
    palvictest::TransitionSpec atHalf;
    atHalf.destination = 1;
    atHalf.conditions = {{5, 0, 0, 0.5F}};
    slow.transitions.push_back(atHalf);
    spec.machines[0].states = {slow, fast};
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(spec));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&walk));
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    Avatar& avatar = Make<Avatar>(kMemAnimation);
    animatorwalkerrig::FillHumanoidAvatar(avatar);
    GameObject& walker = MakeGameObject("Walker");
    Animator& animator = AddComponent<Animator>(walker);
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    animator.AwakeAfterLoad(kAwakeLoadedFromFile);

    for (int frame = 0; frame < 6; ++frame)
    {
        Frame(0.2F);
        const Vector3f p = TransformOf(walker).GetPosition();
        const palvic::StateMachineMemory& machine = Machine(animator, 0);
        ASSERT_TRUE(ExtremeFinite(p)) << "frame " << frame;
        ASSERT_TRUE(ExtremeFinite(animator.deltaPosition)) << "frame " << frame;
        EXPECT_TRUE(std::isfinite(machine.m_CurrentStatePreviousTime)) << "frame " << frame;
        if (frame < 2)
        {
            EXPECT_EQ(machine.m_CurrentStateIndex, 0u) << "frame " << frame;
            continue;
        }
        EXPECT_EQ(machine.m_CurrentStateIndex, 1u) << "frame " << frame;
        EXPECT_EQ(machine.m_CurrentStatePreviousTime, FLT_MAX) << "frame " << frame;
        // The whole walk (1 m in the human's units) and no further.
        EXPECT_NEAR(p.z, animatorwalkerrig::kHumanScale, 1e-4F) << "frame " << frame;
    }
}
// An additive layer turns by its rotation scaled by its weight; past about
// 1e19 the scaled rotation's length passes the float range, and the turn
// still tends to the half turn about the rotation's axis (as at 1e15)
// instead of falling back to no turn at all (as at weight 0).
TEST_F(AnimatorExtremeValueTest, AnAdditiveLayerOfAHugeWeightStillTurns)
{
    const float weights[] = {0, 1e15F, 1e20F, 3e38F};
    std::vector<Transform*> spines;
    for (float weight : weights)
    {
        AnimatorController& controller = AdditiveController(weight, true);
        GameObject& character = MakeGameObject("Character");
        GameObject& hips = MakeGameObject("Hips");
        LinkChildRaw(character, hips);
        GameObject& spine = MakeGameObject("Spine");
        LinkChildRaw(hips, spine);
        Animator& animator = AddComponent<Animator>(character);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        spines.push_back(&TransformOf(spine));
    }
    Frame(0.1F);
    const Quaternionf none = spines[0]->GetLocalRotation();
    const Quaternionf limit = spines[1]->GetLocalRotation();
    ASSERT_GT(std::fabs(limit.w - none.w), 0.5F) << "the layer turned Hips/Spine";
    for (size_t c = 2; c < spines.size(); ++c)
    {
        const Quaternionf q = spines[c]->GetLocalRotation();
        EXPECT_NEAR(q.x, limit.x, 1e-5F) << "weight " << weights[c];
        EXPECT_NEAR(q.y, limit.y, 1e-5F) << "weight " << weights[c];
        EXPECT_NEAR(q.z, limit.z, 1e-5F) << "weight " << weights[c];
        EXPECT_NEAR(q.w, limit.w, 1e-5F) << "weight " << weights[c];
    }
}

// A humanoid clip holding each given muscle-curve slot at its value.
void FillExtremeHumanClip(AnimationClip& clip, const std::vector<std::pair<int, float>>& slots)
{
    palvictest::ClipCurveSet curves;
    clip.m_AnimationType = 3;
    clip.m_MuscleClipSize = 8192;
    palvic::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
    clip.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
    clip.m_ClipBindingConstant.genericBindings.Clear();
    for (size_t c = 0; c < slots.size(); ++c)
    {
        const float value = slots[c].second;
        curves.streamed.push_back({{0, value, 0, 0}, {1, value, 0, 0}});
        clip.m_MuscleClip->m_IndexArray[slots[c].first] = static_cast<int32_t>(c);
        clip.m_ClipBindingConstant.genericBindings.PushBack(
            setbindingtest::SetFloatCurve(95, Crc(palvic::GetMuscleCurveName(slots[c].first)), 8));
    }
    clip.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    clip.m_MuscleClip->m_LoopTime = true;
}

bool ExtremeFinite(const palvic::xform& x)
{
    for (const palvic::float4* v : {&x.t, &x.q, &x.s})
    {
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->w))
            return false;
    }
    return true;
}

// A humanoid additive layer adds its muscles and its body root times its
// weight; where that passes the float range the value is the largest float
// of its sign, not infinity, so the body and goal poses and the skeleton
// the human is retargeted onto stay numbers. An ordinary weight adds as it
// always did.
TEST_F(AnimatorExtremeValueTest, AHumanoidAdditiveLayerOfAHugeWeightGivesFinitePoses)
{
    constexpr int kRootTz = 9;
    constexpr int kRootQw = 13;
    constexpr int kLeftFootTx = palvic::kFirstGoalCurve;
    constexpr int kLeftFootQw = palvic::kFirstGoalCurve + 6;
    constexpr int kMuscle = palvic::kFirstBodyMuscleCurve;
    AnimationClip& base = Make<AnimationClip>(kMemAnimation);
    FillExtremeHumanClip(base, {{kRootTz, 1}, {kRootQw, 1}, {kLeftFootTx, 0.3F}, {kLeftFootQw, 1}, {kMuscle, 0.25F}});
    AnimationClip& added = Make<AnimationClip>(kMemAnimation);
    FillExtremeHumanClip(added, {{kRootTz, 2}, {kRootQw, 1}, {kLeftFootTx, 2}, {kLeftFootQw, 1}, {kMuscle, 2}});
    Avatar& avatar = Make<Avatar>(kMemAnimation);
    animatorwalkerrig::FillHumanoidAvatar(avatar);

    const float weights[] = {0.5F, 1e38F, 2e38F, 3e38F};
    std::vector<Animator*> animators;
    for (float weight : weights)
    {
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerSpec spec;
        spec.layers.resize(2);
        for (palvictest::LayerSpec& layer : spec.layers)
        {
            layer.bodyMask[0] = 0xFFFFFFFFu;
            layer.bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
        }
        spec.layers[1].stateMachineIndex = 1;
        spec.layers[1].blendingMode = 1;
        spec.layers[1].defaultWeight = weight;
        spec.machines.resize(2);
        spec.machines[0].states.push_back(palvictest::StatePlayingSpec(1, {{palvictest::ClipLeafSpec(900)}}));
        spec.machines[1].states.push_back(palvictest::StatePlayingSpec(2, {{palvictest::ClipLeafSpec(901)}}));
        spec.machines[1].states[0].leafInfos[0].indexOffset = 1;
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&base));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&added));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        GameObject& human = MakeGameObject("Human");
        Animator& animator = AddComponent<Animator>(human);
        animator.SetAvatar(&avatar);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        animators.push_back(&animator);
    }
    Frame(0.1F);
    for (size_t c = 0; c < animators.size(); ++c)
    {
        SCOPED_TRACE(testing::Message() << "weight " << weights[c]);
        const palvic::AvatarOutput& output = *animators[c]->GetEvaluationState().output;
        ASSERT_NE(output.m_BodyPose, nullptr);
        ASSERT_NE(output.m_GoalPose, nullptr);
        for (const palvic::HumanPose* pose : {output.m_BodyPose, output.m_GoalPose})
        {
            EXPECT_TRUE(ExtremeFinite(pose->m_RootX));
            for (const palvic::HumanGoal& goal : pose->m_GoalArray)
                EXPECT_TRUE(ExtremeFinite(goal.m_X));
            EXPECT_TRUE(std::all_of(std::begin(pose->m_DoFArray), std::end(pose->m_DoFArray),
                                    [](float m) { return std::isfinite(m); }));
        }
        // The muscle and the root's forward place: the base's plus twice the weight.
        const auto added = [&](double base) {
            const double exact = base + 2.0 * static_cast<double>(weights[c]);
            return static_cast<float>(std::clamp(exact, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
        };
        EXPECT_FLOAT_EQ(output.m_BodyPose->m_DoFArray[0], added(0.25));
        // The base layer's root goes to the motion; the added one's stays in the body.
        EXPECT_FLOAT_EQ(output.m_BodyPose->m_RootX.t.z, added(0));
        // The human skeleton the pose was set on, locally and globally.
        const palvic::AvatarWorkspace& workspace = *animators[c]->GetEvaluationState().workspace;
        for (const palvic::SkeletonPose* skeleton : {workspace.m_HumanSkeletonPoseA, workspace.m_HumanSkeletonPoseB})
        {
            ASSERT_NE(skeleton, nullptr);
            ASSERT_GT(skeleton->m_X.Size(), 0u);
            for (uint32_t b = 0; b < skeleton->m_X.Size(); ++b)
                EXPECT_TRUE(ExtremeFinite(skeleton->m_X[b])) << "bone " << b;
        }
        EXPECT_TRUE(ExtremeFinite(TransformOf(animators[c]->GetGameObject()).GetPosition()));
    }
}

// A frame delta that is no finite number (a broken clock) holds every state
// still for that frame instead of leaving its time no number for good; one
// error is logged for each run of such deltas, and the states go on at the
// next finite one.
TEST_F(AnimatorExtremeValueTest, ADeltaThatIsNoFiniteNumberHoldsTheStatesStillWithOneError)
{
    Transform& hips = NewCharacter(AdditiveController(1));
    auto& animator = *static_cast<Animator*>(hips.GetParent()->GetGameObjectPtr()->FindComponent(Animator::kClassID));
    Frame(0.1F);
    ASSERT_FLOAT_EQ(Machine(animator, 0).m_CurrentStatePreviousTime, 0.1F);
    const Vector3f shown = hips.GetLocalPosition();
    TestSupport::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float delta : {nan, nan, infinity, -infinity})
    {
        Frame(delta);
        for (uint32_t m = 0; m < 2; ++m)
        {
            EXPECT_FLOAT_EQ(Machine(animator, m).m_CurrentStatePreviousTime, 0.1F) << "delta " << delta;
        }
        EXPECT_EQ(hips.GetLocalPosition(), shown) << "delta " << delta;
    }
    EXPECT_EQ(log.CountContaining("is not a finite number"), 1u);
    Frame(0.1F);
    EXPECT_FLOAT_EQ(Machine(animator, 0).m_CurrentStatePreviousTime, 0.2F);
    EXPECT_TRUE(ExtremeFinite(hips.GetLocalPosition()));
    EXPECT_NE(hips.GetLocalPosition(), shown);
    Frame(nan);
    EXPECT_EQ(log.CountContaining("is not a finite number"), 2u) << "a new run of bad deltas";
}

// The bones of an Animator without transform hierarchy, made global: under
// "Hand", turned a quarter about z and scaled from 2 up to 5 over the clip,
// "Tip" stands at x = 1e38 (the translation case) or has a scale of 1e37
// (the scale case), and "Nail" hangs below it at its default place. At
// scale 5 the composition passes the float range (Tip's place in the first
// case, Nail's in the second): that bone, and every bone it carries past
// the range, stands in its default pose below its parent instead (where
// that passes the range too, at its parent), the other bones go on, and the
// renderer's bone matrices stay numbers. The Animator logs one error for
// it, not one a frame.
TEST_F(AnimatorExtremeValueTest, ABonePosedPastTheFloatRangeStandsInItsDefaultPoseWithOneError)
{
    enum : uint32_t
    {
        kRoot,
        kHand,
        kTip,
        kNail,
        kThumb,
        kNodes
    };
    struct Case
    {
        const char* name;
        uint32_t tipChannel; // 1 position, 3 scale
        std::vector<float> tipValues;
        Vector3f tip; // where Tip and Nail stand at scale 5
        Vector3f nail;
        uint32_t replaced; // bones not placed as evaluated
    };
    // Below Hand at (1, 2, 0), turned a quarter about z, at scale 5: Tip's
    // default place (2, 4, 0) gives (-19, 12, 0); Nail's (3, 6, 0) below
    // that, turned alike, (-49, 27, 0).
    const Case cases[] = {
        {"Puppet moved past the range", 1, {1e38F, 0, 0}, Vector3f(-19, 12, 0), Vector3f(-49, 27, 0), 2},
        {"Puppet scaled past the range", 3, {1e37F, 1e37F, 1e37F}, Vector3f(-19, 12, 0), Vector3f(-19, 12, 0), 1},
    };
    const float half = std::sqrt(0.5F);
    std::vector<Animator*> animators;
    for (const Case& c : cases)
    {
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        palvic::memory::Allocator& allocator = avatar.GetAllocator();
        palvic::Skeleton* skeleton =
            palvictest::SkeletonWithIds({-1, kRoot, kHand, kTip, kHand}, {10, 20, 30, 40, 50}, allocator);
        avatar.SetAvatarConstant(palvic::CreateAvatarConstant(skeleton, palvictest::PoseOf(*skeleton, allocator),
                                                              palvictest::PoseOf(*skeleton, allocator), nullptr,
                                                              nullptr, -1, palvic::xform(), allocator));
        // Hand's scale 1 + 4t (a straight Hermite segment), its quarter
        // turn and Tip's channel held.
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        palvictest::ClipCurveSet curves;
        for (int lane = 0; lane < 3; ++lane)
            curves.streamed.push_back({{0, 1, 4, 4}, {1, 5, 4, 4}});
        std::vector<float> held = {0, 0, half, half};
        held.insert(held.end(), c.tipValues.begin(), c.tipValues.end());
        for (float value : held)
            curves.streamed.push_back({{0, value}, {1, value}});
        setbindingtest::SetEncodedClip(clip, curves,
                                       {setbindingtest::SetTransformCurve(20, 3),
                                        setbindingtest::SetTransformCurve(20, 2),
                                        setbindingtest::SetTransformCurve(30, c.tipChannel)});
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        Animator& animator = AddComponent<Animator>(MakeGameObject(c.name));
        animator.SetAvatar(&avatar);
        animator.SetHasTransformHierarchy(false);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_TRUE(animator.IsReady()) << c.name;
        animators.push_back(&animator);
    }
    IAnimation* skinning = IAnimation::Get();
    ASSERT_NE(skinning, nullptr);
    const auto near = [](const palvic::float4& actual, const Vector3f& expected) {
        return std::fabs(actual.x - expected.x) <= 1e-4F && std::fabs(actual.y - expected.y) <= 1e-4F &&
               std::fabs(actual.z - expected.z) <= 1e-4F;
    };
    TestSupport::LogCapture log;
    Frame(0.25F);
    for (size_t c = 0; c < animators.size(); ++c)
    {
        const palvic::SkeletonPose* pose = animators[c]->GetSkeletonPoseIfReady();
        ASSERT_NE(pose, nullptr) << cases[c].name;
        for (uint32_t node = 0; node < kNodes; ++node)
        {
            EXPECT_TRUE(ExtremeFinite(pose->m_X[node])) << cases[c].name << ", scale 2, node " << node;
        }
    }
    EXPECT_GT(animators[0]->GetSkeletonPoseIfReady()->m_X[kTip].t.y, 1e38F) << "Tip placed as evaluated";
    EXPECT_EQ(log.Count(), 0u) << "every pose is a number at scale 2";

    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.75F);
        for (size_t c = 0; c < animators.size(); ++c)
        {
            SCOPED_TRACE(testing::Message() << cases[c].name << ", frame " << frame);
            const palvic::SkeletonPose* pose = animators[c]->GetSkeletonPoseIfReady();
            ASSERT_NE(pose, nullptr);
            for (uint32_t node = 0; node < kNodes; ++node)
            {
                EXPECT_TRUE(ExtremeFinite(pose->m_X[node])) << "node " << node;
            }
            EXPECT_TRUE(near(pose->m_X[kTip].t, cases[c].tip)) << testing::PrintToString(pose->m_X[kTip].t.y);
            EXPECT_TRUE(near(pose->m_X[kNail].t, cases[c].nail)) << testing::PrintToString(pose->m_X[kNail].t.y);
            // Thumb goes on below Hand: (1, 2, 0) + the quarter turn of 5 (4, 8, 0).
            EXPECT_TRUE(near(pose->m_X[kThumb].t, Vector3f(-39, 22, 0)));
            const int32_t indices[kNodes] = {kRoot, kHand, kTip, kNail, kThumb};
            Matrix4x4f bones[kNodes];
            ASSERT_TRUE(skinning->QueryBoneMatrices(*animators[c], indices, kNodes, bones));
            for (const Matrix4x4f& bone : bones)
            {
                EXPECT_TRUE(std::all_of(bone.GetPtr(), bone.GetPtr() + 16, [](float v) { return std::isfinite(v); }));
            }
            EXPECT_EQ(log.CountContaining(cases[c].name), 1u) << "one error for the Animator";
            EXPECT_EQ(log.CountContaining(FormatString("'%s' could not place %u of its bones", cases[c].name,
                                                       cases[c].replaced)),
                      1u)
                << testing::PrintToString(log.Messages());
        }
    }
    EXPECT_EQ(log.CountContaining("not a finite number"), animators.size());
    EXPECT_EQ(log.Count(), animators.size());
}
} // namespace animatorextremevaluetest
