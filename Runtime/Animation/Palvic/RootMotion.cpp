#include "Runtime/Animation/Palvic/RootMotion.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace rootmotion
{
// The slot of a bound channel in its group, or null when the channel is not
// bound or its index lies outside the group.
float4* BoundChannel(ValueArray& values, int channel, int32_t index)
{
    if (index < 0)
        return nullptr;
    const uint32_t i = static_cast<uint32_t>(index);
    switch (channel)
    {
    case 0:
        return i < values.m_PositionCount ? values.m_PositionValues.Get() + i : nullptr;
    case 1:
        return i < values.m_QuaternionCount ? values.m_QuaternionValues.Get() + i : nullptr;
    default:
        return i < values.m_ScaleCount ? values.m_ScaleValues.Get() + i : nullptr;
    }
}

// The channels of an avatar node; all -1 for a node the table does not reach.
SkeletonNodeValueIndices NodeChannels(const ControllerBindingSet& bindings, int32_t avatarNode)
{
    if (bindings.nodeIndices == nullptr || avatarNode < 0 || static_cast<uint32_t>(avatarNode) >= bindings.nodeCount)
        return {-1, -1, -1};
    return bindings.nodeIndices[avatarNode];
}

// The avatar node of each chain node, within the avatar pose; -1 for none.
int32_t AvatarNodeOf(const AvatarConstant& avatar, uint32_t chainNode)
{
    const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    if (chainNode >= LinkedCount(avatar.m_RootMotionSkeletonIndexArray) || pose == nullptr)
        return -1;
    const int32_t node = avatar.m_RootMotionSkeletonIndexArray[chainNode];
    return node >= 0 && static_cast<uint32_t>(node) < pose->m_X.Size() ? node : -1;
}
} // namespace rootmotion
using namespace rootmotion;

void ComputeRootMotionBoneX(const ControllerBindingSet& bindings, const xform& motionX, ValueArray& values,
                            SkeletonPose& local, SkeletonPose& global)
{
    if (bindings.avatar == nullptr)
        return;
    const AvatarConstant& avatar = *bindings.avatar;
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    if (chain == nullptr || chain->m_Count < 2 || local.m_X.Size() < chain->m_Count ||
        global.m_X.Size() < chain->m_Count || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const int32_t bone = static_cast<int32_t>(chain->m_Count) - 1;
    // The nodes from the bone up to (not including) the chain's root, parents
    // first: the nearest to the bone in `path`, those of a deeper chain in
    // `deeper` (the first ancestor the path does not hold), walked child first
    // before the path. A parent that does not come before its node ends the
    // chain, as the pose computations take it as a root.
    constexpr int32_t kPathCapacity = 64;
    int32_t path[kPathCapacity];
    int32_t length = 0;
    int32_t deeper = bone;
    for (; deeper > 0 && length < kPathCapacity; deeper = SkeletonNodeParent(*chain, deeper))
        path[length++] = deeper;
    const SkeletonPose& avatarPose = *avatar.m_AvatarSkeletonPose;
    const auto readNode = [&](int32_t j) {
        const int32_t a = AvatarNodeOf(avatar, static_cast<uint32_t>(j));
        const xform fallback = a >= 0 ? avatarPose.m_X[a] : xform();
        const SkeletonNodeValueIndices channels = NodeChannels(bindings, a);
        const float4* t = BoundChannel(values, 0, channels.position);
        const float4* q = BoundChannel(values, 1, channels.rotation);
        const float4* s = BoundChannel(values, 2, channels.scale);
        xform& x = local.m_X[j];
        x.t = t != nullptr ? *t : fallback.t;
        x.q = q != nullptr ? *q : fallback.q;
        x.s = s != nullptr ? *s : fallback.s;
    };
    const auto writeNode = [&](int32_t j) {
        const int32_t a = AvatarNodeOf(avatar, static_cast<uint32_t>(j));
        const SkeletonNodeValueIndices channels = NodeChannels(bindings, a);
        const xform& x = local.m_X[j];
        if (float4* t = BoundChannel(values, 0, channels.position))
            *t = x.t;
        if (float4* q = BoundChannel(values, 1, channels.rotation))
            *q = x.q;
        if (float4* s = BoundChannel(values, 2, channels.scale))
            *s = x.s;
    };
    for (int32_t j = deeper; j > 0; j = SkeletonNodeParent(*chain, j))
        readNode(j);
    for (int32_t k = length - 1; k >= 0; --k)
        readNode(path[k]);
    SkeletonPoseComputeGlobal(*chain, local, global);
    local.m_X[0] = motionX;
    if (avatar.m_RootMotionBoneIndex > 0 && bone >= 1)
        SkeletonPoseComputeGlobalChain(*chain, local, global, bone - 1, 0);
    SkeletonPoseComputeLocalChain(*chain, global, local, bone, bone);
    local.m_X[0] = xform();
    for (int32_t j = deeper; j > 0; j = SkeletonNodeParent(*chain, j))
        writeNode(j);
    for (int32_t k = length - 1; k >= 0; --k)
        writeNode(path[k]);
}

void ExtractRootMotionBone(const ControllerBindingSet& bindings, const MotionOutput& motion, ValueArray& values,
                           AvatarWorkspace& workspace)
{
    ControllerWorkspace* controller = workspace.m_ControllerWorkspace;
    SkeletonPose* local = workspace.m_RootMotionSkeletonPoseA;
    SkeletonPose* global = workspace.m_RootMotionSkeletonPoseB;
    if (controller == nullptr || local == nullptr || global == nullptr)
        return;
    ComputeRootMotionBoneX(bindings, motion.m_MotionStartX, *controller->m_ClipStartValues, *local, *global);
    ComputeRootMotionBoneX(bindings, motion.m_MotionStopX, *controller->m_ClipStopValues, *local, *global);
    ComputeRootMotionBoneX(bindings, motion.m_MotionX, values, *local, *global);
}

void AccumulateAvatarX(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                       AvatarWorkspace&)
{
    const bool humanoid = IsHumanoid(avatar);
    if ((!humanoid && !HasGenericRootMotion(avatar)) || output.m_MotionOutput == nullptr)
        return;
    xform delta = output.m_MotionOutput->m_DX;
    if (humanoid)
        delta.t = delta.t * HumanScale(*avatar.m_Human);
    memory.m_AvatarX = XformMul(memory.m_AvatarX, delta);
}

uint32_t WriteSkeletonPoseOutput(const ControllerBindingSet& bindings, AvatarOutput& output, AvatarMemory& memory)
{
    const AvatarConstant* avatar = bindings.avatar;
    SkeletonPose* pose = output.m_OutputSkeletonPose;
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const SkeletonPose* defaults = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    if (pose == nullptr || skeleton == nullptr || defaults == nullptr || output.m_OutputValues == nullptr ||
        skeleton->m_Count == 0 || pose->m_X.Size() < skeleton->m_Count)
        return 0;
    const bool humanoid = IsHumanoid(*avatar);
    const int32_t* skip = nullptr;
    if (humanoid)
    {
        // A skip map shorter than the skeleton cannot tell the human's nodes apart: nothing is written.
        if (LinkedCount(avatar->m_HumanSkeletonReverseIndexArray) < skeleton->m_Count)
            return 0;
        skip = avatar->m_HumanSkeletonReverseIndexArray.Data();
    }
    const SkeletonNodeValueIndices* nodes = bindings.nodeCount >= skeleton->m_Count ? bindings.nodeIndices : nullptr;
    ValuesToSkeletonPose(*skeleton, *defaults, *output.m_OutputValues, nodes, *pose, skip, 1);
    if (!humanoid)
        pose->m_X[0] = memory.m_AvatarX;
    // Renderers and exposed transforms read this pose: a bone composed past
    // the float range would hand them (and every bone below it) infinities
    // and NaNs, so it stands in its default pose instead.
    const uint32_t replaced = SkeletonPoseComputeGlobalFinite(*skeleton, *pose, *defaults);
    memory.m_SkeletonPoseOutputReady = true;
    return replaced;
}
} // namespace palvic
