// The streamed form of the avatar constant and its records: every field a
// 4-byte value, a transform or an array of them; padding only after the
// human's two flags and at the end of the constant. Records the constant
// links are made (with their new-record values) when a read or a write
// finds the link null.
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"

namespace palvic
{
// One body serves both directions, so the order of the calls is the order in the stream. Swapping
// two fields of the same size would still read without an error but exchange their values in data
// already stored.
template<class TransferFunction>
void Node::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ParentId, "m_ParentId");
    transfer.Transfer(m_AxesId, "m_AxesId");
}
// The template body exists only in this source file, so the instantiation has to be here for other
// sources to link against it. The same holds for the records below.
ORVEL_INSTANTIATE_TRANSFER(Node);

template<class TransferFunction>
void Limit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Min, "m_Min");
    transfer.Transfer(m_Max, "m_Max");
}
ORVEL_INSTANTIATE_TRANSFER(Limit);

template<class TransferFunction>
void Axes::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PreQ, "m_PreQ");
    transfer.Transfer(m_PostQ, "m_PostQ");
    transfer.Transfer(m_Sgn, "m_Sgn");
    transfer.Transfer(m_Limit, "m_Limit");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_Type, "m_Type");
}
ORVEL_INSTANTIATE_TRANSFER(Axes);

template<class TransferFunction>
void Skeleton::Transfer(TransferFunction& transfer)
{
    // The shared count is stored with each of its two arrays.
    uint32_t nodeCount = m_Count;
    // Each array gets its own copy of the count, because a read fills the two separately and they
    // may come back different; when writing, both carry m_Count.
    uint32_t idCount = m_Count;
    TransferRecordArray(transfer, nodeCount, m_Node, "m_Node");
    TransferRecordArray(transfer, idCount, m_ID, "m_ID");
    // The count is settled only after both arrays are in, so that one number can stand for the
    // two. Writing leaves m_Count alone.
    if constexpr (TransferFunction::kIsReading)
        m_Count = SharedRecordCount(transfer, nodeCount, idCount);
    // The axes array carries its own count, apart from the one the nodes and ids share.
    transfer.Transfer(m_AxesArray, "m_AxesArray");
}
ORVEL_INSTANTIATE_TRANSFER(Skeleton);

template<class TransferFunction>
void SkeletonPose::Transfer(TransferFunction& transfer)
{
    // The number of transforms is stored with the pose and not tied to a skeleton here;
    // PoseMisfits compares the two later.
    transfer.Transfer(m_X, "m_X");
}
ORVEL_INSTANTIATE_TRANSFER(SkeletonPose);

template<class TransferFunction>
void Hand::Transfer(TransferFunction& transfer)
{
    // The smallest streamed size declared for a hand is 4 bytes, far below the 60 that 15 indices
    // take, so it does not count on any entry being present.
    transfer.Transfer(m_HandBoneIndex, "m_HandBoneIndex");
}
ORVEL_INSTANTIATE_TRANSFER(Hand);

// The declared minimum of 56 bytes is the 48-byte transform plus two 4-byte values; a field added
// here has to be added to that sum too.
template<class TransferFunction>
void Handle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
    transfer.Transfer(m_ID, "m_ID");
}
ORVEL_INSTANTIATE_TRANSFER(Handle);

// One transform and eight 4-byte values make the declared minimum: 48 + 8 * 4 = 80.
template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_XMotionType, "m_XMotionType");
    transfer.Transfer(m_YMotionType, "m_YMotionType");
    transfer.Transfer(m_ZMotionType, "m_ZMotionType");
    transfer.Transfer(m_MinLimitX, "m_MinLimitX");
    transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
    transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
    transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
}
ORVEL_INSTANTIATE_TRANSFER(Collider);

// The declared minimum of 128 is the sum of the parts with empty arrays: 48 for the transform, 12
// for the skeleton's three counts, 4 each for the pose, the two hands, the handles and the
// colliders, 12 for the three bone arrays, 32 for eight floats and 4 for the padded flags.
template<class TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_Skeleton, "m_Skeleton");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(m_LeftHand, "m_LeftHand");
    transfer.Transfer(m_RightHand, "m_RightHand");
    transfer.Transfer(m_Handles, "m_Handles");
    transfer.Transfer(m_ColliderArray, "m_ColliderArray");
    transfer.Transfer(m_HumanBoneIndex, "m_HumanBoneIndex");
    transfer.Transfer(m_HumanBoneMass, "m_HumanBoneMass");
    transfer.Transfer(m_ColliderIndex, "m_ColliderIndex");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(m_LegTwist, "m_LegTwist");
    transfer.Transfer(m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(m_LegStretch, "m_LegStretch");
    transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(m_HasRightHand, "m_HasRightHand");
    // The two flags take one byte each, so two bytes of padding bring the stream back to a
    // multiple of four for whatever follows the human.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Human);

// Linked records are streamed in place, so their minimums count towards the 232 declared here: 128
// for the human, 12 for each of two skeletons, 4 for each of three poses, 4 for each of four index
// or id arrays, 4 for the bone index and 48 for the transform.
template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(3);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    transfer.Transfer(m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
    transfer.Transfer(m_Human, "m_Human");
    // The maps are stored as CreateAvatarConstant built them and are not derived again on reading,
    // so they must be rebuilt whenever a skeleton they join changes.
    transfer.Transfer(m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
    transfer.Transfer(m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    transfer.Transfer(m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(AvatarConstant);
} // namespace palvic
