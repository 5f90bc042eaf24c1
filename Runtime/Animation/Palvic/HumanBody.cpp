// Body tables, the defaults of humans and hands, skeleton driving from
// muscles, and the body measures.
#include "Runtime/Animation/Palvic/HumanBody.h"
#include <algorithm>
#include <cfloat>
#include <iterator>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Animation/Palvic/BoneDoF.h"
#include "Runtime/Animation/Palvic/ReportedOnce.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace palvic
{
namespace humanbody
{
// Fingers, phalanges, finger muscles, bones and body muscles, in that order.
const char* const kHumanNameTable[] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
static_assert(sizeof(kHumanNameTable) / sizeof(kHumanNameTable[0]) == 88, "5 + 3 + 4 + 24 + 52 names");
// Where each group starts in the table: 0 + 5 = 5, 5 + 3 = 8, 8 + 4 = 12, 12 + 24 = 36, and 36 +
// 52 = 88 ends it. The assertion above tests only the total, so names moved between groups need
// these changed by hand.
constexpr int kPhalanxNames = 5;
constexpr int kFingerMuscleNames = 8;
constexpr int kBoneNames = 12;
constexpr int kMuscleNames = 36;

// Per bone, the muscles of its twist (x) and two swings (y, z).
const int8_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

// Relative weights adding up to 82.5, in the bone order of the name table; InitHuman divides them
// by that sum. The eyes and the jaw weigh 0, so they never shift the center of mass.
const float kDefaultBoneMass[kHumanBoneCount] = {12, 10, 10, 4, 4, 0.8F, 0.8F, 2.5F, 24, 1, 4, 0.5F,
                                                 0.5F, 2, 2, 1.5F, 1.5F, 0.5F, 0.5F, 0.2F, 0.2F, 0, 0, 0};

// The bones every measure and the IK read without testing.
const int kCoreBones[] = {kHips,         kLeftUpperLeg,  kRightUpperLeg, kLeftLowerLeg,  kRightLowerLeg,
                          kLeftFoot,     kRightFoot,     kSpine,         kHead,          kLeftUpperArm,
                          kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand,      kRightHand};

// Stretch muscle of each phalanx of a finger.
const int kPhalanxStretch[kPhalanxCount] = {0, 2, 3};
constexpr int kSpreadMuscle = 1;

// One set of reported humans per fault, built on the first call. The second static is initialized
// after the array, so the range it passes on is already constructed.
ReportedOnce<Human>& HumanReports(HumanFault fault)
{
    static ReportedOnce<Human> reports[kHumanFaultCount];
    [[maybe_unused]] static const bool s_Unscanned =
        Durnex::ExcludeStaticDataFromCollection(std::begin(reports), std::end(reports));
    return reports[fault];
}

// A bone mapped past the skeleton's nodes (damaged data) counts as missing.
bool Has(const Human& human, int bone)
{
    // The sign is tested before the cast, since -1 as unsigned would be a huge index.
    const int32_t node = human.m_HumanBoneIndex[bone];
    const Skeleton* skeleton = human.m_Skeleton.Get();
    return node >= 0 && skeleton != nullptr && static_cast<uint32_t>(node) < skeleton->m_Count;
}

// Reads the bone's node with no test, so an unmapped bone (-1) would index before the array: Has
// or HumanHasCoreBones must have passed first. The measures mix positions of several bones, so the
// pose must hold all nodes in one common space.
float4 P(const Human& human, const SkeletonPose& pose, int bone)
{
    return pose.m_X[human.m_HumanBoneIndex[bone]].t;
}

float4 Mid(const Human& human, const SkeletonPose& pose, int a, int b)
{
    return (P(human, pose, a) + P(human, pose, b)) * 0.5F;
}

// Muscles `from` fold onto `onto` scaled by `scale`, then become 0.
void Fold(HumanPose& pose, int from, int onto, float scale)
{
    // Adding comes before clearing, so the motion is moved rather than lost, and a second fold of
    // the same pose adds 0.
    pose.m_DoFArray[onto] += scale * pose.m_DoFArray[from];
    pose.m_DoFArray[from] = 0;
}

void SetFingers(const Skeleton& skeleton, const Hand* hand, const HandPose& handPose, SkeletonPose& skeletonPose)
{
    if (hand == nullptr)
        return;
    for (int f = 0; f < kFingerCount; ++f)
    {
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            // Bones lie three to a finger and muscles four to a finger: finger 1, phalanx 2 reads
            // bone entry 5 and the muscles from 4 on, its stretch being 4 + 3 = 7.
            const int32_t node = hand->m_HandBoneIndex[f * kPhalanxCount + p];
            if (node < 0 || static_cast<uint32_t>(node) >= skeleton.m_Count)
                continue;
            const float* muscles = handPose.m_DoFArray + f * kFingerMuscleCount;
            // Only the first phalanx spreads; the others turn by their stretch alone, and no
            // phalanx twists.
            const float spread = p == 0 ? muscles[kSpreadMuscle] : 0.0F;
            SkeletonSetDoF(skeleton, skeletonPose, float4(0, spread, muscles[kPhalanxStretch[p]], 0), node);
        }
    }
}

// The rotation whose columns are x, y and z, as a unit quaternion.
float4 QuatFromColumns(const float4& X, const float4& Y, const float4& Z)
{
    // Each branch gives the quaternion times four of its own components, chosen so that the term
    // starting with 1 is at least 1 and the length never comes near 0. Columns (-1,0,0), (0,1,0),
    // (0,0,-1) take the third branch and give (0,4,0,0), normalized to a half turn about y.
    // Columns that are all zero take the first branch with w 1, the identity.
    float4 q;
    if (X.x >= 0 && Y.y + Z.z >= 0)
        q = float4(Y.z - Z.y, Z.x - X.z, X.y - Y.x, 1 + X.x + Y.y + Z.z);
    else if (X.x >= 0)
        q = float4(1 + X.x - Y.y - Z.z, Y.x + X.y, Z.x + X.z, Y.z - Z.y);
    else if (Y.y - Z.z >= 0)
        q = float4(Y.x + X.y, 1 - X.x + Y.y - Z.z, Y.z + Z.y, Z.x - X.z);
    else
        q = float4(Z.x + X.z, Y.z + Z.y, 1 - X.x - Y.y + Z.z, X.y - Y.x);
    return QuatNormalize(q);
}

float4 Normalize3(const float4& v)
{
    const float length = Length3(v);
    // A zero or NaN length fails the test and gives the zero vector instead of a division by 0.
    return length > 0 ? v * (1.0F / length) : float4(0, 0, 0, 0);
}
} // namespace humanbody
using namespace humanbody;

// The index is not checked here or in the name getters below: 5 would return "Proximal", the first
// name of the next group.
const char* GetFingerName(int finger)
{
    return kHumanNameTable[finger];
}

const char* GetPhalanxName(int phalanx)
{
    return kHumanNameTable[kPhalanxNames + phalanx];
}

const char* GetFingerMuscleName(int muscle)
{
    return kHumanNameTable[kFingerMuscleNames + muscle];
}

const char* GetBoneName(int bone)
{
    return kHumanNameTable[kBoneNames + bone];
}

const char* GetMuscleName(int muscle)
{
    return kHumanNameTable[kMuscleNames + muscle];
}

// Gives -1 where the bone has no muscle for that component, so test it before indexing a muscle
// array. Bone 3, the left lower leg, gives 22 for twist, then -1 and 21.
int HumanBoneMuscle(int bone, int component)
{
    return kBoneMuscles[bone][component];
}

void InitHand(Hand& hand)
{
    // Node 0 is a real node, so "unmapped" has to be -1; a zero fill would map every phalanx to
    // node 0.
    std::fill(std::begin(hand.m_HandBoneIndex), std::end(hand.m_HandBoneIndex), -1);
}

void InitHuman(Human& human)
{
    human.m_RootX = xform();
    human.m_Skeleton.Set(nullptr);
    human.m_SkeletonPose.Set(nullptr);
    human.m_LeftHand.Set(nullptr);
    human.m_RightHand.Set(nullptr);
    human.m_Handles = OffsetArray<Handle>();
    human.m_ColliderArray = OffsetArray<Collider>();
    std::fill(std::begin(human.m_HumanBoneIndex), std::end(human.m_HumanBoneIndex), -1);
    std::fill(std::begin(human.m_ColliderIndex), std::end(human.m_ColliderIndex), -1);
    float sum = 0;
    for (float mass : kDefaultBoneMass)
        sum += mass;
    // The shares of all bones add up to 1, the hips getting 12 / 82.5, about 0.145. Bones a human
    // lacks keep their share here; ComputeCenterOfMass leaves them out.
    for (int i = 0; i < kHumanBoneCount; ++i)
        human.m_HumanBoneMass[i] = kDefaultBoneMass[i] / sum;
    human.m_Scale = 1;
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 0.5F;
    human.m_ArmStretch = human.m_LegStretch = 0.05F;
    human.m_FeetSpacing = 0;
    human.m_HasLeftHand = human.m_HasRightHand = false;
}

// The raw map entry: it may be -1 or lie past the skeleton's nodes, which Has would reject.
int32_t HumanBoneNode(const Human& human, int bone)
{
    return human.m_HumanBoneIndex[bone];
}

bool HumanHasCoreBones(const Human& human)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const char* missing = skeleton == nullptr ? "skeleton" : nullptr;
    for (int bone : kCoreBones)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // Keeps the first thing found missing. With no skeleton `missing` is already set, so the
        // test stops before the null pointer is read.
        if (missing == nullptr && (node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count))
            missing = GetBoneName(bone);
    }
    if (missing == nullptr)
        return true;
    // The message is written once per human, but the result stays false on every call, so the
    // measures keep returning their fallbacks.
    if (FirstHumanReport(human, kHumanLacksCoreBones))
        ErrorString(FormatString("The humanoid lacks its %s%s; it gets no IK and no body measures.", missing,
                                 skeleton != nullptr ? " bone" : ""));
    return false;
}

bool FirstHumanReport(const Human& human, HumanFault fault)
{
    return HumanReports(fault).Add(&human);
}

// The sets are keyed by address, so every fault's entry is dropped; otherwise a later human at the
// same address could count as already reported.
void ForgetHumanReport(const Human* human)
{
    for (int fault = 0; fault < kHumanFaultCount; ++fault)
        HumanReports(static_cast<HumanFault>(fault)).Forget(human);
}

// Belongs before SetSkeletonFromMuscles, which skips unmapped bones and would drop their muscles.
// Neck muscles 6 to 8 move onto the head's 9 to 11 and chest 3 to 5 onto the spine's 0 to 2, in
// full. Shoulder muscles move onto the upper arm's matching ones in part: with no left shoulder, 1
// on muscle 34 adds 0.15 to muscle 36.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    if (!Has(human, kNeck))
    {
        for (int i = 0; i < 3; ++i)
            Fold(pose, 6 + i, 9 + i, 1);
    }
    if (!Has(human, kChest))
    {
        for (int i = 0; i < 3; ++i)
            Fold(pose, 3 + i, 0 + i, 1);
    }
    if (!Has(human, kLeftShoulder))
    {
        Fold(pose, 34, 36, 0.15F);
        Fold(pose, 35, 37, 0.28125F);
    }
    if (!Has(human, kRightShoulder))
    {
        Fold(pose, 43, 45, 0.15F);
        Fold(pose, 44, 46, 0.28125F);
    }
}

void SetSkeletonFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    // Starts at 1 because the hips have no muscles.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count)
            continue;
        float dof[3];
        for (int c = 0; c < 3; ++c)
        {
            // A component without a muscle is set to 0 rather than left at its old value: bone 3
            // gets (muscle 22, 0, muscle 21).
            const int muscle = kBoneMuscles[bone][c];
            dof[c] = muscle >= 0 ? pose.m_DoFArray[muscle] : 0.0F;
        }
        SkeletonSetDoF(*skeleton, skeletonPose, float4(dof[0], dof[1], dof[2], 0), node);
    }
    // Fingers have their own bone map and muscles, so the loop above does not reach them.
    // SetFingers still copes with a null hand when the flag is set.
    if (human.m_HasLeftHand)
        SetFingers(*skeleton, human.m_LeftHand.Get(), pose.m_LeftHandPose, skeletonPose);
    if (human.m_HasRightHand)
        SetFingers(*skeleton, human.m_RightHand.Get(), pose.m_RightHandPose, skeletonPose);
}

float4 ApplyPostRotation(const Human& human, int32_t node, const float4& q)
{
    // The post rotation multiplies on the right, so it acts in the node's own frame. A node
    // without axes gives q back as it came, not normalized.
    const Axes* axes = human.m_Skeleton.IsNull() ? nullptr : SkeletonNodeAxes(*human.m_Skeleton, node);
    return axes != nullptr ? QuatNormalize(QuatMul(q, axes->m_PostQ)) : q;
}

float4 RemovePostRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = human.m_Skeleton.IsNull() ? nullptr : SkeletonNodeAxes(*human.m_Skeleton, node);
    // The conjugate undoes ApplyPostRotation only while m_PostQ has unit length.
    return axes != nullptr ? QuatNormalize(QuatMul(q, QuatConj(axes->m_PostQ))) : q;
}

namespace humanbody
{
// The part's position over a human known to have its core bones.
float4 PartPosition(const Human& human, const SkeletonPose& pose, int part)
{
    switch (part)
    {
    case kHips:
        return (P(human, pose, kLeftUpperLeg) + P(human, pose, kRightUpperLeg) + P(human, pose, kSpine)) *
               0.33333334F;
    case kLeftUpperLeg:
    case kRightUpperLeg:
    case kLeftLowerLeg:
    case kRightLowerLeg:
        // Left and right alternate in the bone order, so part + 2 is the next bone down the same
        // side: 1, the left upper leg, pairs with 3, the left lower leg.
        return Mid(human, pose, part, part + 2);
    case kSpine:
        // Without a chest the trunk's point is drawn most of the way to the arms, with weights 0.1
        // + 2 × 0.45 = 1. A spine at height 1.0 and both arms at 1.4 give 0.1 + 1.26 = 1.36.
        if (!Has(human, kChest))
            return P(human, pose, kSpine) * 0.1F +
                   (P(human, pose, kLeftUpperArm) + P(human, pose, kRightUpperArm)) * 0.45F;
        return Mid(human, pose, kSpine, kChest);
    case kChest:
        // Neck and shoulders are optional bones: unless all three are mapped, the average falls
        // back to the upper arms, which are core bones.
        if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
            return (P(human, pose, kChest) + P(human, pose, kNeck) + P(human, pose, kLeftShoulder) +
                    P(human, pose, kRightShoulder)) *
                   0.25F;
        return (P(human, pose, kChest) + P(human, pose, kLeftUpperArm) + P(human, pose, kRightUpperArm)) *
               0.33333334F;
    case kNeck:
        return Mid(human, pose, kNeck, kHead);
    case kLeftShoulder:
    case kRightShoulder:
    case kLeftUpperArm:
    case kRightUpperArm:
    case kLeftLowerArm:
    case kRightLowerArm:
        return Mid(human, pose, part, part + 2);
    default:
        return P(human, pose, part);
    }
}
} // namespace humanbody

float4 GetBodyPartPosition(const Human& human, const SkeletonPose& pose, int part)
{
    if (!HumanHasCoreBones(human))
        return {0, 0, 0, 0};
    return PartPosition(human, pose, part);
}

float4 ComputeCenterOfMass(const Human& human, const SkeletonPose& pose)
{
    if (!HumanHasCoreBones(human))
        return {0, 0, 0, 0};
    float4 sum(0, 0, 0, 0);
    float mass = 0;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Has must come first, as PartPosition reads optional bones such as the neck untested. A
        // skipped bone leaves both the sum and the mass, so the rest still form a true average.
        if (!Has(human, bone))
            continue;
        sum += PartPosition(human, pose, bone) * human.m_HumanBoneMass[bone];
        mass += human.m_HumanBoneMass[bone];
    }
    // The inverse stays finite for a zero or tiny mass: a zero sum then gives 0, where 0 times
    // infinity would be NaN.
    const float inverse = mass != 0 ? std::min(1.0F / mass, FLT_MAX) : FLT_MAX;
    const float4 center = sum * inverse;
    return {center.x, center.y, center.z, 0};
}

float4 ComputeBodyOrientation(const Human& human, const SkeletonPose& pose)
{
    if (!HumanHasCoreBones(human))
        return {0, 0, 0, 1};
    const float4 up = Normalize3(Mid(human, pose, kLeftUpperArm, kRightUpperArm) -
                                 Mid(human, pose, kLeftUpperLeg, kRightUpperLeg));
    // Adding the hip and shoulder lines averages out a twist between pelvis and chest.
    const float4 right = Normalize3((P(human, pose, kRightUpperLeg) - P(human, pose, kLeftUpperLeg)) +
                                    (P(human, pose, kRightUpperArm) - P(human, pose, kLeftUpperArm)));
    // `right` need not be perpendicular to `up`, so it only serves to find `forward`; `side` is
    // then rebuilt perpendicular to both. Right (1,0,0) and up (0,1,0) give forward (0,0,1) and
    // side (1,0,0).
    const float4 forward = Cross3(right, up);
    const float4 side = Cross3(up, forward);
    const float4 q = QuatFromColumns(side, up, forward);
    // Measured against the human's root rotation: a body whose axes match m_RootX.q gives the
    // identity.
    return QuatNormalize(QuatMul(q, QuatConj(human.m_RootX.q)));
}

float4 GetGoalAxisRotation(int goal)
{
    // 0.707107 is kept as this float (0x3F3504F7), not as the square root of one half.
    constexpr float k = 0.707107F;
    // Goals 0 and 1 share a rotation, 2 is a half turn about the diagonal of x and z, and 3 a
    // quarter turn about y. The index is not checked and must be 0 to 3.
    static const float4 kGoalAxes[4] = {{0.5F, -0.5F, 0.5F, 0.5F}, {0.5F, -0.5F, 0.5F, 0.5F}, {k, 0, k, 0}, {0, k, 0, k}};
    return kGoalAxes[goal];
}
} // namespace palvic
