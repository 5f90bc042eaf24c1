// The per-Animator evaluation blocks as the four rig kinds get them: no
// human and no root-motion bone, generic root motion, a humanoid, and a
// humanoid without its avatar skeleton; and the controller blocks over them.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"

namespace
{
// Each kind settles which of the avatar's skeleton, human and root-motion skeleton exist. The
// tests work out from it which optional blocks must be there and which must be null.
enum class BlockRig
{
    kPlain,
    kRootMotion,
    kHumanoid,
    kHumanoidWithoutSkeleton
};

const char* BlockRigName(BlockRig rig)
{
    switch (rig)
    {
        case BlockRig::kPlain: return "plain";
        case BlockRig::kRootMotion: return "root motion";
        case BlockRig::kHumanoid: return "humanoid";
        // Covers kHumanoidWithoutSkeleton and gives the function a result on every path.
        default: return "humanoid without avatar skeleton";
    }
}

// Constants and tested blocks come from separate allocators. What the tests create and destroy
// goes through m_Heap, so m_Heap.Live() returning to 0 shows that each block was given back,
// without the avatars and controllers in the count.
class PalvicEvaluationBlocks : public ::testing::Test
{
protected:
    const palvic::AvatarConstant& Avatar(BlockRig rig)
    {
        // Three nodes here against two in the human and root-motion skeletons, so the size of a
        // pose tells which skeleton it was made for.
        palvic::Skeleton* skeleton = palvic::CreateSkeleton(3, 0, m_Constants);
        palvic::Human* human = nullptr;
        palvic::Skeleton* rootMotion = nullptr;
        int32_t rootBone = -1;
        if (rig == BlockRig::kHumanoid || rig == BlockRig::kHumanoidWithoutSkeleton)
        {
            human = m_Constants.Construct<palvic::Human>(16);
            human->m_Skeleton.Set(palvic::CreateSkeleton(2, 0, m_Constants));
            // Only the pointer is dropped: the human part stays, while the avatar is built with no
            // skeleton of its own.
            if (rig == BlockRig::kHumanoidWithoutSkeleton)
                skeleton = nullptr;
        }
        if (rig == BlockRig::kRootMotion)
        {
            rootMotion = palvic::CreateSkeleton(2, 0, m_Constants);
            // The bone index goes together with the root-motion skeleton; the other kinds pass
            // null and -1.
            rootBone = 1;
        }
        // The avatar is built in m_Constants, so the reference stays usable for the whole test,
        // including when a loop asks for several rigs in turn.
        return *palvic::CreateAvatarConstant(skeleton, nullptr, nullptr, human, rootMotion, rootBone, palvic::xform(),
                                             m_Constants);
    }

    palvic::ControllerConstant& Controller(const palvictest::ControllerSpec& spec)
    {
        // The builder ends with this call, but the controller it returns was made from m_Constants
        // and outlives it.
        palvictest::ControllerConstantBuilder builder(m_Constants);
        return *builder.Build(spec);
    }

    static palvictest::ControllerSpec TwoLayerSpec()
    {
        palvictest::ControllerSpec spec;
        // Both layers play the single machine, which lets the tests tell blocks counted per layer
        // (2) from blocks counted per machine (1).
        spec.layers.resize(2);
        spec.layers[0].defaultWeight = 0.25F;
        spec.layers[1].defaultWeight = 0.75F;
        spec.machines.resize(1);
        spec.machines[0].states.push_back(palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(0, {1, 2})}));
        // One float and one int parameter, with defaults 0.5 and 4 and no bool or trigger. The
        // tests of the controller memory and of the trigger flags depend on exactly this set.
        spec.parameters = {{7, palvic::kFloatType, false, 0, 0.5F}, {8, palvic::kIntType, false, 4}};
        return spec;
    }

    palvic::memory::ChainedAllocator m_Constants{1 << 16};
    palvictest::CountingAllocator m_Heap;
};

TEST_F(PalvicEvaluationBlocks, AvatarBlocksFollowTheRig)
{
    for (BlockRig rig : {BlockRig::kPlain, BlockRig::kRootMotion, BlockRig::kHumanoid, BlockRig::kHumanoidWithoutSkeleton})
    {
        const palvic::AvatarConstant& avatar = Avatar(rig);
        // True for both humanoids. Checks that need the avatar's skeleton as well compare with
        // kHumanoid instead.
        const bool humanoid = rig == BlockRig::kHumanoid || rig == BlockRig::kHumanoidWithoutSkeleton;
        palvic::AvatarWorkspace* workspace = palvic::CreateAvatarWorkspace(avatar, m_Heap);
        ASSERT_NE(workspace, nullptr);
        // The workspace's human poses need the human and the avatar skeleton together, so the
        // humanoid without a skeleton gets none of them.
        EXPECT_EQ(workspace->m_HumanSkeletonPoseA != nullptr, rig == BlockRig::kHumanoid) << BlockRigName(rig);
        EXPECT_EQ(workspace->m_HumanSkeletonPoseC != nullptr, rig == BlockRig::kHumanoid) << BlockRigName(rig);
        EXPECT_EQ(workspace->m_HumanPose != nullptr, rig == BlockRig::kHumanoid) << BlockRigName(rig);
        EXPECT_EQ(workspace->m_RootMotionSkeletonPoseB != nullptr, rig == BlockRig::kRootMotion) << BlockRigName(rig);
        if (rig == BlockRig::kHumanoid)
        {
            // Two is the human skeleton's node count; the avatar's own skeleton would give three.
            EXPECT_EQ(workspace->m_HumanSkeletonPoseB->m_X.Size(), 2u) << "poses of the human skeleton";
        }
        EXPECT_EQ(workspace->m_BodyX, palvic::xform());
        EXPECT_FALSE(workspace->m_IKOnFeet);
        for (bool hierarchy : {true, false})
        {
            palvic::AvatarOutput* output = palvic::CreateAvatarOutput(avatar, hierarchy, m_Heap);
            // Without an avatar skeleton there is no pose to hold. With one, a humanoid gets the
            // pose either way, while the plain and root-motion rigs get it only when hierarchy is
            // false.
            const bool skeletonPose = rig != BlockRig::kHumanoidWithoutSkeleton && (!hierarchy || humanoid);
            EXPECT_EQ(output->m_OutputSkeletonPose != nullptr, skeletonPose) << BlockRigName(rig) << hierarchy;
            EXPECT_EQ(output->m_MotionOutput != nullptr, rig != BlockRig::kPlain) << BlockRigName(rig);
            // The output's body and goal poses depend on the human alone, so they exist even
            // without an avatar skeleton, unlike the workspace's human poses above.
            EXPECT_EQ(output->m_BodyPose != nullptr, humanoid) << BlockRigName(rig);
            EXPECT_EQ(output->m_GoalPose != nullptr, humanoid) << BlockRigName(rig);
            // The plain rig has no motion output, so its contents are looked at only where it was
            // created.
            if (output->m_MotionOutput != nullptr)
            {
                EXPECT_EQ(output->m_MotionOutput->m_TargetX, palvic::xform());
                EXPECT_EQ(output->m_MotionOutput->m_GravityWeight, 0);
            }
            palvic::DestroyAvatarOutput(output, m_Heap);
        }
        palvic::DestroyAvatarWorkspace(workspace, m_Heap);
    }
    EXPECT_EQ(m_Heap.Live(), 0u);
}

TEST_F(PalvicEvaluationBlocks, NewMemoryAndInputCarryTheirDefaults)
{
    const palvic::AvatarConstant& avatar = Avatar(BlockRig::kPlain);
    palvic::AvatarMemory* memory = palvic::CreateAvatarMemory(avatar, m_Heap);
    // The block holds four-lane vectors, which aligned loads need on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    EXPECT_TRUE(memory->m_ControllerMemory.IsNull());
    EXPECT_EQ(memory->m_AvatarX, palvic::xform());
    EXPECT_EQ(memory->m_Pivot, palvic::float4(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(memory->m_PivotWeight, 0.5F);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    palvic::AvatarInput* input = palvic::CreateAvatarInput(avatar, m_Heap);
    // The input made on its own has no such array. The runtime test below finds one with an entry
    // for each of two layers.
    EXPECT_EQ(input->m_GotoStateInfoArray, nullptr);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_FLOAT_EQ(input->m_TargetNormalizedTime, 1);
    EXPECT_FLOAT_EQ(input->m_FeetPivotWeight, 1);
    EXPECT_FALSE(input->m_StabilizeFeet);
    palvic::MotionOutput motion;
    // Non-zero values go in first, so that the zeros read back are the work of the reset and not
    // of the constructor.
    motion.m_DX.t = palvic::float4(1, 2, 3, 0);
    motion.m_GravityWeight = 3;
    palvic::ResetMotionOutput(motion);
    EXPECT_EQ(motion.m_DX, palvic::xform());
    EXPECT_EQ(motion.m_GravityWeight, 0);
    palvic::DestroyAvatarInput(input, m_Heap);
    palvic::DestroyAvatarMemory(memory, m_Heap);
    EXPECT_EQ(m_Heap.Live(), 0u);
}

TEST_F(PalvicEvaluationBlocks, ControllerMemoryStartsAtTheDefaultsAndFollowsTheRig)
{
    const palvic::ControllerConstant& controller = Controller(TwoLayerSpec());
    // Three floats, where the controller has a single float parameter, so a count of 3 in the
    // blocks shows that they were sized by the bound values and not by the parameters.
    palvic::ValueArrayConstant* bound = palvic::CreateValueArrayConstant(palvic::kFloatType, 3, m_Constants);
    for (BlockRig rig : {BlockRig::kPlain, BlockRig::kRootMotion, BlockRig::kHumanoid})
    {
        palvic::ControllerMemory* memory = palvic::CreateControllerMemory(controller, Avatar(rig), *bound, m_Heap);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_StateMachineCount, 1u);
        EXPECT_EQ(memory->m_LayerCount, 2u);
        EXPECT_FLOAT_EQ(memory->m_LayerWeights[0], 0.25F);
        EXPECT_FLOAT_EQ(memory->m_LayerWeights[1], 0.75F);
        // Values are indexed within their type, so the float and the int parameter are both at
        // index 0 of their own arrays.
        EXPECT_FLOAT_EQ(memory->m_Values->m_FloatValues[0], 0.5F);
        EXPECT_EQ(memory->m_Values->m_IntValues[0], 4);
        EXPECT_EQ(memory->m_StateMachineMemory[0]->m_CurrentStateIndex, 0u);
        for (uint32_t layer = 0; layer < 2; ++layer)
        {
            // One blending state per layer, although the two layers share one state machine.
            const palvic::BlendingState& blending = memory->m_InteruptedTransitionsBlendingStateArray[layer];
            EXPECT_EQ(blending.m_DynamicValuesBlending->m_FloatCount, 3u);
            EXPECT_EQ(blending.m_DynamicValuesBlendingMask->m_FloatCount, 3u);
            // Motion is blended on any rig but the plain one, human poses on the humanoid alone.
            // The pointers that do not apply are null, and code that uses them has to check.
            EXPECT_EQ(blending.m_MotionBlending.IsNull(), rig == BlockRig::kPlain) << BlockRigName(rig);
            EXPECT_EQ(blending.m_HumanPoseBlending.IsNull(), rig != BlockRig::kHumanoid) << BlockRigName(rig);
            EXPECT_FLOAT_EQ(blending.m_BlendFactor, 0);
        }
        palvic::DestroyControllerMemory(memory, m_Heap);
    }
    EXPECT_EQ(m_Heap.Live(), 0u);
}

TEST_F(PalvicEvaluationBlocks, ControllerWorkspaceIsSizedAtBindTime)
{
    palvictest::ControllerSpec spec = TwoLayerSpec();
    palvic::ValueArrayConstant* bound = palvic::CreateValueArrayConstant(palvic::kFloatType, 3, m_Constants);
    for (BlockRig rig : {BlockRig::kPlain, BlockRig::kHumanoid})
    {
        const palvic::ControllerConstant& controller = Controller(spec);
        // The animation set is made for this controller and two clips, and has to be made again
        // whenever the controller is.
        palvic::AnimationSet* set = palvic::CreateAnimationSet(controller, 2, m_Constants);
        palvic::ControllerWorkspace* workspace =
            palvic::CreateControllerWorkspace(controller, Avatar(rig), *set, *bound, m_Heap);
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->m_StateMachineCount, 1u);
        // One machine with one motion set gives one timing weight, however many layers play it.
        EXPECT_EQ(workspace->m_MotionSetTimingWeightCount, 1u);
        ASSERT_NE(workspace->m_MotionSetTimingWeights, nullptr);
        EXPECT_EQ(workspace->m_TriggerResetFlags, nullptr) << "no bool or trigger parameter";
        // Two layers times four leaves. A layer can sample two states at once during a transition,
        // and each state blends two clips, so 2 * 2 * 2 = 8.
        ASSERT_EQ(workspace->m_ClipPlayedCapacity, 8u) << "layers times the leaves one layer samples";
        // The last entry is checked, so the start value of -1 must have reached the end of the
        // array.
        EXPECT_EQ(workspace->m_ClipPlayedArray[7].m_ClipIndex, -1);
        const palvic::LeafOutputArrays& leaves = *workspace->m_LeafOutputs;
        EXPECT_EQ(leaves.m_Count, 4u) << "a transition between two states that blend both clips samples four";
        EXPECT_EQ(leaves.m_Values[1]->m_FloatCount, 3u);
        EXPECT_EQ(leaves.m_Motions != nullptr, rig == BlockRig::kHumanoid) << BlockRigName(rig);
        EXPECT_EQ(leaves.m_HumanPoses != nullptr, rig == BlockRig::kHumanoid) << BlockRigName(rig);
        EXPECT_EQ(workspace->m_LayerMotion.IsNull(), rig == BlockRig::kPlain);
        EXPECT_EQ(workspace->m_LayerHumanPose.IsNull(), rig == BlockRig::kPlain);
        const palvic::StateMachineOutput& output = *workspace->m_StateMachineOutputArray[0];
        // A single state needs room for the two clips of its own tree; the doubling for a
        // transition is in the leaf arrays.
        EXPECT_EQ(output.m_CurrentStateOutput.m_MotionSetClipArray[0].m_Capacity, 2u);
        palvic::DestroyControllerWorkspace(workspace, m_Heap);
    }

    // No motion sets anywhere, and a trigger and a bool.
    spec.machines[0].motionSetCount = 0;
    // Layer 0 still plays machine 0, which now has no motion set, and layer 1 plays nothing, so no
    // timing weight is left to store and the array is null.
    spec.layers[1].stateMachineIndex = palvic::kNoStateMachine;
    spec.parameters.push_back({9, palvic::kTriggerType});
    spec.parameters.push_back({10, palvic::kBoolType});
    const palvic::ControllerConstant& controller = Controller(spec);
    palvic::AnimationSet* set = palvic::CreateAnimationSet(controller, 2, m_Constants);
    palvic::ControllerWorkspace* workspace =
        palvic::CreateControllerWorkspace(controller, Avatar(BlockRig::kPlain), *set, *bound, m_Heap);
    EXPECT_EQ(workspace->m_MotionSetTimingWeights, nullptr);
    EXPECT_EQ(workspace->m_MotionSetTimingWeightCount, 0u);
    ASSERT_NE(workspace->m_TriggerResetFlags, nullptr);
    // Bool parameters are counted along with triggers: the bool and the trigger make two flags,
    // and the float and int from the spec add none.
    EXPECT_EQ(workspace->m_TriggerResetFlagCount, 2u);
    palvic::DestroyControllerWorkspace(workspace, m_Heap);
    EXPECT_EQ(m_Heap.Live(), 0u);
}

TEST_F(PalvicEvaluationBlocks, ARuntimeWithoutAnAvatarOwnsAnEmptyOneAndGivesEveryBlockBack)
{
    const palvic::ControllerConstant& controller = Controller(TwoLayerSpec());
    palvic::AnimationSet* set = palvic::CreateAnimationSet(controller, 2, m_Constants);
    palvic::ValueArrayConstant* bound = palvic::CreateValueArrayConstant(palvic::kFloatType, 3, m_Constants);
    // The null avatar makes the runtime create one of its own, which it keeps in m_OwnedAvatar and
    // must release along with its other blocks.
    palvic::ControllerRuntime* runtime =
        palvic::CreateControllerRuntime(nullptr, controller, *set, *bound, false, m_Heap);
    ASSERT_NE(runtime, nullptr);
    EXPECT_NE(runtime->m_OwnedAvatar, nullptr);
    EXPECT_EQ(runtime->m_Output->m_OutputSkeletonPose, nullptr) << "the empty avatar has no skeleton";
    EXPECT_EQ(runtime->m_Output->m_OutputValues->m_FloatCount, 3u);
    EXPECT_NE(runtime->m_Workspace->m_ControllerWorkspace, nullptr);
    EXPECT_EQ(palvic::GetControllerMemory(*runtime).m_LayerCount, 2u);
    EXPECT_EQ(runtime->m_Input->m_GotoStateInfoArray[1].m_StateID, 0);
    // Runs the state machines without the rest of the controller. That alone has to turn on
    // m_IKOnFeet, which is false in a new workspace.
    palvic::EvaluateControllerStateMachines(*runtime, 0.5F);
    EXPECT_TRUE(runtime->m_Workspace->m_IKOnFeet) << "the playing state asks for IK on the feet";
    // A single call gives back the whole runtime. The live count below would stay above zero if
    // any block taken from m_Heap were left behind.
    palvic::DestroyControllerRuntime(runtime, m_Heap);
    EXPECT_EQ(m_Heap.Live(), 0u);
}
} // namespace
