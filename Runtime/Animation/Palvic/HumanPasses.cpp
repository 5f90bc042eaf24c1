/*
 * Fits an evaluated human pose to the rig in three steps that share the workspace's human skeleton
 * poses. EvaluateAvatarIK prepares the goals and holds back the feet, RunIKPass solves them on
 * pose A with B as its global pose, and RetargetToAvatarSkeleton copies A over B and writes the
 * result into the output. They build on each other in that order. The feet that RunIKPass stores
 * in the memory are where StabilizeFoot starts at the next evaluation.
 */
#include "Runtime/Animation/Palvic/HumanPasses.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/HumanIK.h"
#include "Runtime/Animation/Palvic/HumanLimbs.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/Skeleton.h"

namespace palvic
{
namespace humanpasses
{
// Below these a foot's allowed speed counts as none; above the second
// limits it is doubled so a fast body is not held back.
constexpr float kStillTranslationSpeed = 0.1F;
// Radians per second, like the angles of AngleVector over time: 10 degrees here, 100 degrees for
// the fast limit.
constexpr float kStillRotationSpeed = 0.17453292F;
constexpr float kFastRotationSpeed = 1.7453293F;
constexpr float kFastTranslationSpeed = 1;
constexpr float kHalfAngleMin = -1.5707954F;
constexpr float kHalfAngleMax = 1.5707973F;

// The human, its skeleton poses and the output poses, when all are there.
bool HasHumanBlocks(const AvatarConstant& avatar, const AvatarWorkspace& workspace, const AvatarOutput& output)
{
    return IsHumanoid(avatar) && workspace.m_HumanSkeletonPoseA != nullptr &&
           workspace.m_HumanSkeletonPoseB != nullptr && workspace.m_HumanSkeletonPoseC != nullptr &&
           output.m_BodyPose != nullptr && output.m_GoalPose != nullptr;
}

// Twice the arctangent of each part over w, in radians: a quarter turn about x, (0.7071, 0, 0,
// 0.7071), gives (1.5708, 0, 0). q and -q give the same angles, as the signs cancel in the
// division.
float4 AngleVector(const float4& q)
{
    // A half turn has w = 0; the small divisor avoids 0 / 0 in the lanes that are zero and gives
    // an angle close to pi in the turning one.
    const float w = q.w != 0 ? q.w : 1e-6F;
    return {2 * std::atan(q.x / w), 2 * std::atan(q.y / w), 2 * std::atan(q.z / w), 0};
}

// The allowed speed: none at or below `still`, doubled above `fast`.
float SpeedLimit(float limit, float still, float fast)
{
    // With the translation limits, 0.1 gives 0, 0.6 stays 0.6 and 1.5 becomes 3.
    if (limit <= still)
        return 0;
    return limit > fast ? 2 * limit : limit;
}
} // namespace humanpasses
using namespace humanpasses;

void EvaluateAvatarIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HasHumanBlocks(avatar, workspace, output))
        return;
    const xform avatarX = memory.m_AvatarX;
    HumanPose second;
    const HumanPose* secondPose = nullptr;
    if (input.m_AllLayersMoveBody)
        CopyHumanPose(*output.m_BodyPose, *output.m_GoalPose, 0);
    else if (LinkedCount(controller->m_LayerArray) >= 2)
    {
        // Copied because the goal pose itself is also handed to PrepareHumanIK as the pose to
        // fill.
        second = *output.m_GoalPose;
        secondPose = &second;
    }
    PrepareHumanIK(*avatar.m_Human, *output.m_BodyPose, secondPose, avatarX, *output.m_GoalPose,
                   *workspace.m_HumanSkeletonPoseA, *workspace.m_HumanSkeletonPoseB);
    if (workspace.m_IKOnFeet)
    {
        StabilizeFoot(true, avatar, input, memory, workspace, output);
        StabilizeFoot(false, avatar, input, memory, workspace, output);
    }
}

void StabilizeFoot(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHumanoid(avatar) || output.m_GoalPose == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanGoal& goal = output.m_GoalPose->m_GoalArray[left ? 0 : 1];
    // A reference, so following the goal below moves the stored foot at once; RunIKPass later
    // stores the final goal over it.
    xform& foot = left ? memory.m_LeftFootX : memory.m_RightFootX;
    const float speedT = left ? workspace.m_LeftFootSpeedT : workspace.m_RightFootSpeedT;
    const float speedQ = left ? workspace.m_LeftFootSpeedQ : workspace.m_RightFootSpeedQ;
    const float dt = input.m_DeltaTime;
    // Set even when the foot is not held back, so RunIKPass sees an active goal and solves.
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;
    // A paused Animator (no time passing, or time running backwards) has no
    // speed to follow the goal by: its feet are not stabilised.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt > 0)
    {
        // How far the body moves in this step, from the stored avatar transform to the new body
        // transform.
        const float bodyT = Length3(workspace.m_BodyX.t - memory.m_AvatarX.t);
        const float bodyR =
            Length3(AngleVector(QuatNormalize(QuatMul(QuatConj(memory.m_AvatarX.q), workspace.m_BodyX.q))));
        // Offset and turn are both measured in the stored foot's own frame.
        float4 offset = QuatRotate(QuatConj(foot.q), goal.m_X.t - foot.t);
        const float distance = Length3(offset);
        float4 turn = QuatNormalize(QuatMul(QuatConj(foot.q), goal.m_X.q));
        float4 angles = AngleVector(turn);
        const float angle = Length3(angles);
        if (distance > 0)
        {
            // The step is cut to limit × dt. With dt 0.02, a body step of 0.008 and a clip foot
            // speed of 0.2, the limit is 0.4 + 0.2 = 0.6; a goal 0.03 away needs speed 1.5, so the
            // offset shrinks by 0.4 to 0.012. The distance test above keeps the division from
            // being 0 / 0.
            const float limit = SpeedLimit(bodyT / dt + speedT, kStillTranslationSpeed, kFastTranslationSpeed);
            const float speed = distance / dt;
            offset = offset * (std::min(speed, limit) / speed);
        }
        if (angle > 0)
        {
            const float limit = SpeedLimit(bodyR / dt + speedQ, kStillRotationSpeed, kFastRotationSpeed);
            const float speed = angle / dt;
            angles = angles * (std::min(speed, limit) / speed);
            const float hx = std::clamp(angles.x * 0.5F, kHalfAngleMin, kHalfAngleMax);
            const float hy = std::clamp(angles.y * 0.5F, kHalfAngleMin, kHalfAngleMax);
            const float hz = std::clamp(angles.z * 0.5F, kHalfAngleMin, kHalfAngleMax);
            // The inverse of AngleVector: an angle of 1.5708 about x gives tan(0.7854) = 1, and
            // (1, 0, 0, 1) normalises to a quarter turn.
            turn = QuatNormalize(float4(std::tan(hx), std::tan(hy), std::tan(hz), 1));
        }
        // Must come before the rotation changes, since the offset is expressed in the old foot
        // frame.
        foot.t += QuatRotate(foot.q, foot.s * offset);
        foot.q = QuatNormalize(QuatMul(foot.q, turn));
        goal.m_X = foot;
    }
    // The feet spread sideways along their own axes, never up or down.
    const float spacing = (left ? -1.0F : 1.0F) * HumanScale(human) * human.m_FeetSpacing;
    // The offset lies along the goal's local z, negative for the left foot and positive for the
    // right.
    float4 side = QuatRotate(goal.m_X.q, float4(0, 0, spacing, 0));
    side.y = 0;
    goal.m_X.t += memory.m_AvatarX.s * side;
}

void RunIKPass(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
               AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HasHumanBlocks(avatar, workspace, output))
        return;
    HumanPose& pose = *output.m_GoalPose;
    const float4& look = pose.m_LookAtWeight;
    bool active = look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0;
    for (const HumanGoal& goal : pose.m_GoalArray)
        active = active || goal.m_WeightT > 0 || goal.m_WeightR > 0;
    SkeletonPose& local = *workspace.m_HumanSkeletonPoseA;
    SkeletonPose& global = *workspace.m_HumanSkeletonPoseB;
    if (local.m_X.Size() == 0)
        return;
    // Done even when nothing is solved, because RetargetToAvatarSkeleton takes the hips' global
    // place from this root.
    local.m_X[0] = pose.m_RootX;
    if (active)
    {
        SkeletonPoseComputeGlobal(*avatar.m_Human->m_Skeleton, local, global);
        HumanSolveIK(*avatar.m_Human, pose, local, global, *workspace.m_HumanSkeletonPoseC);
    }
    // Stored for inactive goals too, so the feet have a recent starting place if stabilisation
    // begins later.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0;
}

void RetargetToAvatarSkeleton(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output,
                              AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant*)
{
    if (!HasHumanBlocks(avatar, workspace, output) || output.m_OutputSkeletonPose == nullptr)
        return;
    const Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* avatarPose = avatar.m_AvatarSkeletonPose.Get();
    const Skeleton& humanSkeleton = *avatar.m_Human->m_Skeleton;
    SkeletonPose& local = *workspace.m_HumanSkeletonPoseA;
    SkeletonPose& human = *workspace.m_HumanSkeletonPoseB;
    SkeletonPose& out = *output.m_OutputSkeletonPose;
    const uint32_t humanCount = std::min(humanSkeleton.m_Count, human.m_X.Size());
    // At least two human nodes are needed: the root and node 1, which is re-parented below.
    if (avatarSkeleton == nullptr || avatarPose == nullptr || LinkedCount(avatar.m_HumanSkeletonIndexArray) == 0 ||
        humanCount < 2 || out.m_X.Size() == 0)
        return;
    const int32_t root = avatar.m_HumanSkeletonIndexArray[0];
    if (root < 0 || static_cast<uint32_t>(root) >= std::min(avatarSkeleton->m_Count, out.m_X.Size()))
        return;
    // Twist is fixed on the copy, leaving the solved local pose as it was; the global pose in B is
    // no longer needed.
    SkeletonPoseCopy(local, human);
    HumanFixTwist(*avatar.m_Human, human, *workspace.m_HumanSkeletonPoseC);
    // Nodes without a human counterpart keep the avatar's own pose.
    SkeletonPoseCopy(*avatarPose, out);
    out.m_X[0] = memory.m_AvatarX;
    // The human root moves into the avatar's hierarchy at the root node: the
    // hips keep their global place against it.
    SkeletonPoseComputeGlobalChain(*avatarSkeleton, out, out, root, 0);
    SkeletonPoseComputeGlobalChain(humanSkeleton, human, human, 1, 1);
    // Both sides are global here. Node 1 is then made local against this new root, which is what
    // preserves its place.
    human.m_X[0] = out.m_X[root];
    SkeletonPoseComputeLocalChain(*avatarSkeleton, out, out, root, 0);
    SkeletonPoseComputeLocalChain(humanSkeleton, human, human, 1, 1);
    // The avatar chain is local again, so the root is taken a second time; the copy below would
    // otherwise write a global transform into a local pose.
    human.m_X[0] = out.m_X[root];
    SkeletonPoseCopyIndexed(human, out, std::min(humanCount, avatar.m_HumanSkeletonIndexArray.Size()),
                            avatar.m_HumanSkeletonIndexArray.Data());
}
} // namespace palvic
