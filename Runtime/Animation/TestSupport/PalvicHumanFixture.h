/*
 * Builds a complete human in one constructor: a table of bones in parent-first order, then the
 * finger chains, then the skeleton, default pose, axes and human index tables filled from that
 * list. A bone's position in the list is its node index throughout, so the tables, the parents and
 * the fixed row numbers all depend on the order. HumanOptions takes optional bones out of the
 * human's index only, leaving the skeleton the same for every choice. Everything lives in the
 * object's own allocator, poses from NewPose included, and ends with it.
 */
#pragma once
// A whole human for the humanoid solvers: a T-posed skeleton facing +Z with
// left at -X, every human bone and both hands' fingers, axes whose bone axis
// (X of the frame) runs along each bone, limits of ±1 rad (so a DoF value
// is an angle) and the swing-twist kind. Knees and elbows are bent a
// little, as a rig's are, so each limb has a bend axis.
#include <cmath>
#include <vector>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/HumanBody.h"

namespace palvictest
{
// Quaternion from the half angle, with w last. A quarter turn about axis 2 gives (0, 0, 0.707,
// 0.707), which takes +X to +Y.
inline palvic::float4 RotationAbout(int axis, float angle)
{
    const float s = std::sin(angle * 0.5F);
    return {axis == 0 ? s : 0.0F, axis == 1 ? s : 0.0F, axis == 2 ? s : 0.0F, std::cos(angle * 0.5F)};
}

struct HumanOptions
{
    bool chest = true;
    bool neck = true;
    bool eyes = true;
    bool shoulders = true;
    bool leftHand = true;
    bool rightHand = true;
};

class TestHuman
{
public:
    explicit TestHuman(const HumanOptions& options = HumanOptions()) : m_Allocator(1 << 16)
    {
        using namespace palvic;
        const float kQuarter = 1.57079632679F;
        // Each frame turns +X onto the direction in its name: a quarter turn back about Z points
        // it to -Y, one about Y to +Z, and a half turn about Y to -X. Rightward needs no turn.
        const float4 down = RotationAbout(2, -kQuarter);
        const float4 forward = RotationAbout(1, -kQuarter);
        const float4 leftward = RotationAbout(1, 2 * kQuarter);
        const float4 rightward(0, 0, 0, 1);
        // Bone axis up, -Y of the frame forward: the look direction of the spine and head.
        const float4 upLooking = QuatMul(RotationAbout(1, -kQuarter), RotationAbout(2, kQuarter));
        struct Bone
        {
            int human;
            int parent;
            float4 t;
            float4 frame;
        };
        // `parent` is a row of this table and `t` the offset from that parent, so a parent must
        // stand above its children. Adding or moving a row shifts the parents below it, the limb
        // list and the hand rows 20 and 24. Summed down the left leg, the offsets put the foot at
        // height 1 - 0.45 - 0.45 = 0.1, with the knee 0.02 forward.
        std::vector<Bone> bones = {
            {-1, -1, {0, 0, 0, 0}, {0, 0, 0, 1}},
            {kHips, 0, {0, 1, 0, 0}, upLooking},
            {kLeftUpperLeg, 1, {-0.1F, 0, 0, 0}, down},
            {kLeftLowerLeg, 2, {0, -0.45F, 0.02F, 0}, down},
            {kLeftFoot, 3, {0, -0.45F, -0.02F, 0}, forward},
            {kLeftToes, 4, {0, -0.05F, 0.12F, 0}, forward},
            {kRightUpperLeg, 1, {0.1F, 0, 0, 0}, down},
            {kRightLowerLeg, 6, {0, -0.45F, 0.02F, 0}, down},
            {kRightFoot, 7, {0, -0.45F, -0.02F, 0}, forward},
            {kRightToes, 8, {0, -0.05F, 0.12F, 0}, forward},
            {kSpine, 1, {0, 0.1F, 0, 0}, upLooking},
            {kChest, 10, {0, 0.15F, 0, 0}, upLooking},
            {kNeck, 11, {0, 0.25F, 0, 0}, upLooking},
            {kHead, 12, {0, 0.1F, 0, 0}, upLooking},
            {kLeftEye, 13, {-0.03F, 0.05F, 0.08F, 0}, forward},
            {kRightEye, 13, {0.03F, 0.05F, 0.08F, 0}, forward},
            {kJaw, 13, {0, -0.02F, 0.05F, 0}, forward},
            {kLeftShoulder, 11, {-0.05F, 0.2F, 0, 0}, leftward},
            {kLeftUpperArm, 17, {-0.1F, 0, 0, 0}, leftward},
            {kLeftLowerArm, 18, {-0.3F, 0, -0.02F, 0}, leftward},
            {kLeftHand, 19, {-0.25F, 0, 0.02F, 0}, leftward},
            {kRightShoulder, 11, {0.05F, 0.2F, 0, 0}, rightward},
            {kRightUpperArm, 21, {0.1F, 0, 0, 0}, rightward},
            {kRightLowerArm, 22, {0.3F, 0, -0.02F, 0}, rightward},
            {kRightHand, 23, {0.25F, 0, 0.02F, 0}, rightward},
        };
        // The limbs' bone axes run exactly to the next joint.
        for (int limb : {2, 3, 6, 7, 18, 19, 22, 23})
            bones[limb].frame = QuatFromTo(float4(1, 0, 0, 0), bones[limb + 1].t);
        // A hand's axis carries on from its forearm's.
        bones[20].frame = bones[19].frame;
        bones[24].frame = bones[23].frame;
        const int leftHandNode = 20;
        const int rightHandNode = 24;
        for (int side = 0; side < 2; ++side)
        {
            const float x = side == 0 ? -1.0F : 1.0F;
            // Fingers fan out along Z around finger 2: finger 0 starts at -0.04 and finger 2 at 0,
            // each 0.08 out from the hand, with later phalanges 0.03 further along. Each phalanx
            // becomes the parent of the next.
            for (int f = 0; f < kFingerCount; ++f)
            {
                int parent = side == 0 ? leftHandNode : rightHandNode;
                for (int p = 0; p < kPhalanxCount; ++p)
                {
                    // Read before the push, so the size is the index the new node will get; the
                    // first left one is 25. Fingers have no human bone and are found only through
                    // this table.
                    m_FingerNodes[side][f * kPhalanxCount + p] = static_cast<int>(bones.size());
                    const float4 t = p == 0 ? float4(0.08F * x, 0, 0.02F * (f - 2), 0) : float4(0.03F * x, 0, 0, 0);
                    bones.push_back({-1, parent, t, side == 0 ? leftward : rightward});
                    parent = static_cast<int>(bones.size()) - 1;
                }
            }
        }
        const uint32_t count = static_cast<uint32_t>(bones.size());
        m_Skeleton = CreateSkeleton(count, count - 1, m_Allocator);
        m_DefaultPose = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Human = m_Allocator.Construct<Human>(16);
        InitHuman(*m_Human);
        for (uint32_t i = 0; i < count; ++i)
        {
            const Bone& bone = bones[i];
            m_Skeleton->m_Node[i].m_ParentId = bone.parent;
            m_Skeleton->m_ID[i] = i + 1;
            m_DefaultPose->m_X[i].t = bone.t;
            if (i > 0)
            {
                // Every node but the root has axes, hence count - 1 of them above, and node i uses
                // entry i - 1.
                m_Skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(i - 1);
                Axes& axes = m_Skeleton->m_AxesArray[i - 1];
                axes.m_PreQ = axes.m_PostQ = bone.frame;
                axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
                axes.m_Limit.m_Max = float4(1, 1, 1, 0);
                axes.m_Type = kAxesSwingTwist;
                axes.m_Length = bone.human == kLeftFoot || bone.human == kRightFoot ? 0.08F : 0.1F;
            }
            if (bone.human >= 0)
                m_Human->m_HumanBoneIndex[bone.human] = static_cast<int32_t>(i);
        }
        // A -1 here means there is nothing to remove. Only the human's index is cleared: without a
        // chest, Node(kChest) is -1, but node 11 stays in the skeleton and still carries the neck
        // and shoulders.
        const int absent[] = {options.chest ? -1 : kChest, options.neck ? -1 : kNeck,
                              options.eyes ? -1 : kLeftEye, options.eyes ? -1 : kRightEye,
                              options.shoulders ? -1 : kLeftShoulder, options.shoulders ? -1 : kRightShoulder};
        for (int bone : absent)
        {
            if (bone >= 0)
                m_Human->m_HumanBoneIndex[bone] = -1;
        }
        m_Human->m_Skeleton.Set(m_Skeleton);
        m_Human->m_SkeletonPose.Set(m_DefaultPose);
        // Both hands get their finger nodes whatever the options say; leaving out a hand only
        // clears its flag below.
        Hand* hands[2] = {m_Allocator.Construct<Hand>(), m_Allocator.Construct<Hand>()};
        for (int side = 0; side < 2; ++side)
        {
            for (int b = 0; b < Hand::kBoneCount; ++b)
                hands[side]->m_HandBoneIndex[b] = m_FingerNodes[side][b];
        }
        m_Human->m_LeftHand.Set(hands[0]);
        m_Human->m_RightHand.Set(hands[1]);
        m_Human->m_HasLeftHand = options.leftHand;
        m_Human->m_HasRightHand = options.rightHand;
    }

    // Runs before the members go, so the human is still in place when its report is dropped.
    ~TestHuman() { palvic::ForgetHumanReport(m_Human); }
    TestHuman(const TestHuman&) = delete;
    TestHuman& operator=(const TestHuman&) = delete;

    palvic::Human& GetHuman() const { return *m_Human; }
    const palvic::Skeleton& GetSkeleton() const { return *m_Skeleton; }
    palvic::memory::Allocator& GetAllocator() { return m_Allocator; }
    int32_t Node(int bone) const { return m_Human->m_HumanBoneIndex[bone]; }
    // The 3 has to match the kPhalanxCount the table was filled with. Side 0 is left and 1 is
    // right.
    int FingerNode(int side, int finger, int phalanx) const { return m_FingerNodes[side][finger * 3 + phalanx]; }

    // A pose of the skeleton, a copy of the default pose.
    palvic::SkeletonPose* NewPose()
    {
        // The pose belongs to this object's allocator, so the caller does not free it and must not
        // keep it beyond the TestHuman.
        palvic::SkeletonPose* pose = palvic::CreateSkeletonPose(*m_Skeleton, m_Allocator);
        palvic::SkeletonPoseCopy(*m_DefaultPose, *pose);
        return pose;
    }

private:
    palvic::memory::ChainedAllocator m_Allocator;
    palvic::Skeleton* m_Skeleton = nullptr;
    palvic::SkeletonPose* m_DefaultPose = nullptr;
    palvic::Human* m_Human = nullptr;
    int m_FingerNodes[2][palvic::Hand::kBoneCount] = {};
};
} // namespace palvictest
