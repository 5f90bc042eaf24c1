#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/Float4.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"

namespace palvic
{
// One node of a skeleton: its parent's index (-1 for a root) and its axes (-1 for none).
struct Node
{
    static const char* TypeName() { return "Node"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;

    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Limit
{
    static const char* TypeName() { return "Limit"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 32;

    float4 m_Min{1, 1, 1, 1};
    float4 m_Max{-1, -1, -1, -1};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The rotation frame and limits of a bone.
struct Axes
{
    static const char* TypeName() { return "Axes"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 88;

    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float4 m_Sgn{1, 1, 1, 1};
    Limit m_Limit;
    float m_Length = 1;
    uint32_t m_Type = 3;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A flat array of nodes, every parent before its children; node 0 is the
// root. The node count is shared by m_Node and m_ID; both are stored with
// it, and a read keeps the smaller of the two stored counts.
struct Skeleton
{
    static const char* TypeName() { return "Skeleton"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    OffsetArray<Axes> m_AxesArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One transform per node of a skeleton, local or global.
struct SkeletonPose
{
    static const char* TypeName() { return "SkeletonPose"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    // Made for the reader or writer with the vector alignment its transforms have.
    static constexpr size_t kRecordAlignment = 16;

    OffsetArray<xform> m_X;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A skeleton of default nodes (ids 0) and default axes; null when any block
// cannot be had (what was made is freed).
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);

// One identity transform per node; null when a block cannot be had.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);

// The first min(source, destination) transforms.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i below count; entries of -1, or
// outside either pose, are skipped.
void SkeletonPoseCopyIndexed(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index);

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// A node's parent, -1 for a root. A stored parent that does not come before
// its node (damaged data: a loop, a forward link, an index past the nodes)
// counts as none, so no walk over the skeleton loops or leaves its poses.
int32_t SkeletonNodeParent(const Skeleton& skeleton, int32_t node);
// The first node whose stored parent is neither -1 nor a node before it; -1
// when every node's is.
int32_t SkeletonFindMisplacedParent(const Skeleton& skeleton);
// output[i] = the first destination node with source node i's id, or -1.
void SkeletonBuildIndexArray(int32_t* output, const Skeleton& source, const Skeleton& destination);
// output[j] = the last source node i with index[i] == j, or -1.
void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton& source,
                                    const Skeleton& destination);

// Local to global for the whole skeleton; may run in place.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
// SkeletonPoseComputeGlobal in place, keeping every node a number: each
// node whose composition holds an infinity or no number (a position or
// scale past the float range, and so every node below it) is composed from
// its entry of `fallback` (a local pose of the skeleton, the avatar's
// default one) below its parent instead, and where that is not a number
// either it takes its parent's transform (a root: the identity). Returns
// how many nodes were so replaced; an ordinary pose costs one more pass
// that only reads.
uint32_t SkeletonPoseComputeGlobalFinite(const Skeleton& skeleton, SkeletonPose& pose, const SkeletonPose& fallback);
// The chain from `stop` (the start node or one of its ancestors) down to
// `start`; the stop node's parent is used as it is.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t start, int32_t stop);
void SkeletonPoseComputeGlobalQChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                     int32_t start, int32_t stop);
// Global to local from `start` up to `stop` (or the first root on the way).
// A zero lane of a parent's scale leaves that lane of the local unchanged.
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t start, int32_t stop);
void SkeletonPoseComputeLocalQChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t start, int32_t stop);
} // namespace palvic
