/*
 * Builds, checks and frees the constant that describes a rig. CreateAvatarConstant links skeletons
 * it does not own and derives the index maps between them; DestroyAvatarConstant gives back just
 * those maps and the record, and also cleans up after a build that failed halfway.
 * FindAvatarConstantFault examines a stored constant without changing it and returns the first
 * fault it meets, with IsHumanoid deciding whether the human part is looked at.
 */
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include <algorithm>
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"

namespace palvic
{
// The index array has no initialiser of its own, so without this call a new hand would hold
// indeterminate indices instead of -1.
Hand::Hand()
{
    InitHand(*this);
}

// The bone arrays, scale, twist, stretch and flags have no member initialisers; a new human
// depends on this call for defined values.
Human::Human()
{
    InitHuman(*this);
}

bool IsHumanoid(const AvatarConstant& avatar)
{
    const Human* human = avatar.m_Human.Get();
    // The tests run from left to right, so the node count is read only once both links are known
    // to be there.
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}

namespace avatarops
{
// Counting a missing skeleton as 0 nodes lets the checks and the map building compare sizes
// without testing the link each time.
uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

// For every node of `from`, the first node of `to` with its id (-1 without `to`).
void MapNodes(int32_t* output, const Skeleton& from, const Skeleton* to)
{
    if (to == nullptr)
    {
        // With no target skeleton there is nothing to search, yet the entries must still read as
        // unmapped, since the reverse map is built from them.
        std::fill_n(output, from.m_Count, -1);
        return;
    }
    SkeletonBuildIndexArray(output, from, *to);
}

bool HasMisplacedParent(const Skeleton* skeleton)
{
    // A skeleton without a node array counts as having no misplaced parent.
    return skeleton != nullptr && skeleton->m_Node.Get() != nullptr && SkeletonFindMisplacedParent(*skeleton) != -1;
}

// A stored pose of another node count than its skeleton: the evaluation
// poses only the nodes both have and leaves the others as they were.
bool PoseMisfits(const Skeleton* skeleton, const SkeletonPose* pose)
{
    const uint32_t nodes = NodeCount(skeleton);
    // A missing pose or an empty skeleton is no misfit. With 30 nodes, a pose of 28 or 31
    // transforms is one.
    return nodes != 0 && pose != nullptr && LinkedCount(pose->m_X) != nodes;
}

// The faults of the stored sizes and indices of the records around the
// skeletons; null when they fit.
const char* FindSizeFault(const AvatarConstant& avatar)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodes = NodeCount(skeleton);
    if (PoseMisfits(skeleton, avatar.m_AvatarSkeletonPose.Get()))
        return "the pose of the avatar skeleton has not one transform per node (the others are not posed)";
    if (PoseMisfits(skeleton, avatar.m_DefaultPose.Get()))
        return "the default pose has not one transform per node of the avatar skeleton (the others are not posed)";
    // An empty table is one the tool did not store: only a root search by name misses it.
    const uint32_t names = LinkedCount(avatar.m_SkeletonNameIDArray);
    if (names != 0 && names != nodes)
        return "the name-id table has not one entry per node of the avatar skeleton";
    const int32_t rootBone = avatar.m_RootMotionBoneIndex;
    // The sign is tested before the cast, because -1 as unsigned would be 4294967295 and look out
    // of range. With 20 nodes, -1 and 0 to 19 pass, while -2 and 20 are reported; without nodes
    // only -1 passes.
    if (rootBone < -1 || (rootBone >= 0 && static_cast<uint32_t>(rootBone) >= nodes))
        return "the root-motion bone is not a node of the avatar skeleton (no root motion is taken from it)";
    if (PoseMisfits(avatar.m_RootMotionSkeleton.Get(), avatar.m_RootMotionSkeletonPose.Get()))
        return "the pose of the root-motion skeleton has not one transform per node (the others are not posed)";
    return nullptr;
}

const char* FindHumanFault(const Human& human)
{
    if (!std::isfinite(human.m_Scale))
        return "the human's scale is not a finite number (1 is used)";
    const uint32_t count = NodeCount(human.m_Skeleton.Get());
    for (int bone = 0; bone < Human::kBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // -1 is a legal entry for a bone the rig lacks, so it passes here and also skips the
        // duplicate search below.
        if (node < -1 || (node >= 0 && static_cast<uint32_t>(node) >= count))
            return "a human bone is mapped outside the nodes of the human skeleton (it is taken as missing)";
        // Comparing with earlier bones only is enough to meet each pair once. If bones 3 and 7
        // both hold node 12, the clash shows when bone is 7 and other is 3.
        for (int other = 0; node >= 0 && other < bone; ++other)
        {
            if (human.m_HumanBoneIndex[other] == node)
                return "two human bones are mapped onto one node of the human skeleton";
        }
    }
    return nullptr;
}
} // namespace avatarops
using namespace avatarops;

// The order of the checks decides which message is given when several faults exist: parent order,
// then sizes, then the human. A null result for a rig that is not humanoid says nothing about its
// human.
const char* FindAvatarConstantFault(const AvatarConstant& avatar)
{
    if (HasMisplacedParent(avatar.m_AvatarSkeleton.Get()))
        return "a node of the avatar skeleton has a parent that does not come before it (it is taken as a root)";
    if (HasMisplacedParent(avatar.m_RootMotionSkeleton.Get()))
        return "a node of the root-motion skeleton has a parent that does not come before it (it is taken as a root)";
    if (const char* fault = FindSizeFault(avatar))
        return fault;
    // The human of a rig that is not humanoid is never evaluated.
    if (!IsHumanoid(avatar))
        return nullptr;
    // IsHumanoid returned true, so the human and its skeleton can be used without null tests from
    // here on.
    const Human* human = avatar.m_Human.Get();
    if (HasMisplacedParent(human->m_Skeleton.Get()))
        return "a node of the human skeleton has a parent that does not come before it (it is taken as a root)";
    if (PoseMisfits(human->m_Skeleton.Get(), human->m_SkeletonPose.Get()))
        return "the pose of the human skeleton has not one transform per node (the others are not posed)";
    // Without it the human's nodes cannot be told apart from the others.
    if (LinkedCount(avatar.m_HumanSkeletonReverseIndexArray) != NodeCount(avatar.m_AvatarSkeleton.Get()))
        return "the human index table of the avatar skeleton has not one entry per node (no skeleton pose is "
               "written for an Animator without transform hierarchy)";
    return FindHumanFault(*human);
}

// The name-id table and the pose of the root-motion skeleton are not parameters and stay empty,
// which FindSizeFault accepts. The linked records have to outlive the constant, since it refers to
// them and does not copy them.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* avatar = allocator.Construct<AvatarConstant>(16);
    if (avatar == nullptr)
        return nullptr;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(skeletonPose);
    avatar->m_DefaultPose.Set(defaultPose);
    avatar->m_Human.Set(human);
    avatar->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;

    // Stays true when neither branch below runs: a rig without human and without root-motion bone
    // needs no maps.
    bool built = true;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanNodes = NodeCount(humanSkeleton);
        // The reverse map depends on starting at -1, because the loop below writes only the avatar
        // nodes that some human node maps onto. If the first array fails the second is not tried.
        built = AllocateRecordArray(avatar->m_HumanSkeletonIndexArray, allocator, humanNodes, -1, 4) &&
                AllocateRecordArray(avatar->m_HumanSkeletonReverseIndexArray, allocator, NodeCount(skeleton), -1, 4);
        if (built && humanNodes != 0)
            MapNodes(avatar->m_HumanSkeletonIndexArray.Data(), *humanSkeleton, skeleton);
        if (built && skeleton != nullptr && skeleton->m_Count != 0)
        {
            // A later human node mapped onto the same avatar node wins.
            int32_t* reverse = avatar->m_HumanSkeletonReverseIndexArray.Data();
            for (uint32_t i = 0; i < humanNodes; ++i)
            {
                const int32_t k = avatar->m_HumanSkeletonIndexArray[i];
                // Skipping -1 keeps the write inside the array. If human nodes 0, 1 and 2 map to
                // avatar nodes 4, -1 and 4, reverse[4] becomes 0 and then 2, and node 1 leaves no
                // trace.
                if (k != -1)
                    reverse[k] = static_cast<int32_t>(i);
            }
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // Reached only without a human, so a constant has either the two human maps or this one,
        // never both.
        built = AllocateRecordArray(avatar->m_RootMotionSkeletonIndexArray, allocator, rootMotionSkeleton->m_Count, -1, 4);
        if (built && rootMotionSkeleton->m_Count != 0)
            MapNodes(avatar->m_RootMotionSkeletonIndexArray.Data(), *rootMotionSkeleton, skeleton);
    }
    if (!built)
    {
        // The record may hold one array, both or none at this point; the normal destroyer covers
        // these cases and leaves the linked records to the caller.
        DestroyAvatarConstant(avatar, allocator);
        return nullptr;
    }
    return avatar;
}

void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return;
    FreeRecordArray(avatar->m_HumanSkeletonIndexArray.m_Data, allocator);
    FreeRecordArray(avatar->m_HumanSkeletonReverseIndexArray.m_Data, allocator);
    FreeRecordArray(avatar->m_RootMotionSkeletonIndexArray.m_Data, allocator);
    allocator.Deallocate(avatar);
}
} // namespace palvic

namespace palvic
{
// The member initialisers alone give the unlinked state. The caller picks the alignment, which
// must not be below what the record type needs; CreateAvatarConstant uses 16.
AvatarConstant* CreateDefaultAvatarConstant(memory::Allocator& allocator, size_t alignment)
{
    return allocator.Construct<AvatarConstant>(alignment);
}
} // namespace palvic
