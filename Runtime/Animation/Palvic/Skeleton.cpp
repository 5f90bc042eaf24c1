#include "Runtime/Animation/Palvic/Skeleton.h"
#include <algorithm>
#include "Runtime/Animation/Palvic/RecordArrays.h"

namespace palvic
{
namespace skeletonops
{
int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return SkeletonNodeParent(skeleton, node);
}

// x - x is 0 for a number and no number for an infinity or a NaN: the sum
// over the three vectors is all zeros exactly when the twelve lanes are
// numbers, and no number in some lane otherwise.
lanes::v4 XformFiniteTest(const xform& x)
{
    using namespace lanes;
    const v4 t = Load(x.t);
    const v4 q = Load(x.q);
    const v4 s = Load(x.s);
    return (t - t) + (q - q) + (s - s);
}

bool XformIsFinite(const xform& x)
{
    const lanes::v4 test = XformFiniteTest(x);
    return lanes::Dot4(test, test) == 0;
}
} // namespace skeletonops
using namespace skeletonops;

int32_t SkeletonNodeParent(const Skeleton& skeleton, int32_t node)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    return parent >= 0 && parent < node ? parent : -1;
}

int32_t SkeletonFindMisplacedParent(const Skeleton& skeleton)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        if (parent != -1 && (parent < 0 || static_cast<uint32_t>(parent) >= i))
            return static_cast<int32_t>(i);
    }
    return -1;
}

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = allocator.Construct<Skeleton>(8);
    if (skeleton == nullptr)
        return nullptr;
    bool failed = false;
    skeleton->m_Count = nodeCount;
    skeleton->m_Node.Set(AllocateRecordArray(allocator, nodeCount, Node(), 4, failed));
    skeleton->m_ID.Set(AllocateRecordArray(allocator, nodeCount, 0u, 4, failed));
    if (failed || !AllocateRecordArray(skeleton->m_AxesArray, allocator, axesCount, Axes(), 16))
    {
        DestroySkeleton(skeleton, allocator);
        return nullptr;
    }
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    FreeRecordArray(skeleton->m_AxesArray.m_Data, allocator);
    FreeRecordArray(skeleton->m_ID, allocator);
    FreeRecordArray(skeleton->m_Node, allocator);
    allocator.Deallocate(skeleton);
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = allocator.Construct<SkeletonPose>(16);
    if (pose == nullptr)
        return nullptr;
    if (!AllocateRecordArray(pose->m_X, allocator, skeleton.m_Count, xform(), 16))
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    FreeRecordArray(pose->m_X.m_Data, allocator);
    allocator.Deallocate(pose);
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_X.Size(), destination.m_X.Size());
    std::copy_n(source.m_X.Data(), count, destination.m_X.Data());
}

void SkeletonPoseCopyIndexed(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index)
{
    count = std::min(count, source.m_X.Size());
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t target = index[i];
        if (target >= 0 && static_cast<uint32_t>(target) < destination.m_X.Size())
            destination.m_X[target] = source.m_X[i];
    }
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        if (skeleton.m_ID[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void SkeletonBuildIndexArray(int32_t* output, const Skeleton& source, const Skeleton& destination)
{
    for (uint32_t i = 0; i < source.m_Count; ++i)
        output[i] = SkeletonFindNode(destination, source.m_ID[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* index, const Skeleton& source,
                                    const Skeleton& destination)
{
    std::fill_n(output, destination.m_Count, -1);
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        if (index[i] >= 0 && static_cast<uint32_t>(index[i]) < destination.m_Count)
            output[index[i]] = static_cast<int32_t>(i);
    }
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, static_cast<int32_t>(i));
        global.m_X[i] = parent < 0 ? local.m_X[i] : XformMul(global.m_X[parent], local.m_X[i]);
    }
}

uint32_t SkeletonPoseComputeGlobalFinite(const Skeleton& skeleton, SkeletonPose& pose, const SkeletonPose& fallback)
{
    SkeletonPoseComputeGlobal(skeleton, pose, pose);
    const uint32_t count = std::min(skeleton.m_Count, pose.m_X.Size());
    xform* nodes = pose.m_X.Data();
    // The ordinary pose: one pass that only reads, over what was just
    // written. The flags of the lanes that are no number are or-ed, not the
    // tests summed: a chain of one-cycle steps from node to node.
    lanes::i4 unplaced = {0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        const lanes::v4 test = XformFiniteTest(nodes[i]);
        unplaced |= test != test;
    }
    if ((unplaced[0] | unplaced[1] | unplaced[2] | unplaced[3]) == 0)
        return 0;
    // Parents come first, so a replaced node's children compose with its stand-in.
    const uint32_t fallbacks = fallback.m_X.Size();
    uint32_t replaced = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (XformIsFinite(nodes[i]))
            continue;
        ++replaced;
        const int32_t parent = ParentOf(skeleton, static_cast<int32_t>(i));
        const xform standIn = i < fallbacks ? fallback.m_X[i] : xform();
        const xform composed = parent >= 0 ? XformMul(nodes[parent], standIn) : standIn;
        nodes[i] = XformIsFinite(composed) ? composed : parent >= 0 ? nodes[parent] : xform();
    }
    return replaced;
}

namespace skeletonops
{
// Calls `visit` for the nodes of the chain from `stop` (or the first root
// above `start`) down to `start`, parents before children.
template<class Visit>
void VisitChainDownward(const Skeleton& skeleton, int32_t start, int32_t stop, Visit visit)
{
    // Parents come before children, so walking up from start reaches stop
    // (or a root) in at most start + 1 steps; the recursion of the chain is
    // replayed from the top without a stack of its own.
    int32_t top = start;
    while (top != stop && ParentOf(skeleton, top) >= 0)
        top = ParentOf(skeleton, top);
    // Visit from top down to start: each step finds the child on the path.
    for (int32_t node = top;;)
    {
        visit(node);
        if (node == start)
            break;
        int32_t next = start;
        while (ParentOf(skeleton, next) != node)
            next = ParentOf(skeleton, next);
        node = next;
    }
}
} // namespace skeletonops

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t start, int32_t stop)
{
    VisitChainDownward(skeleton, start, stop, [&](int32_t node) {
        const int32_t parent = ParentOf(skeleton, node);
        global.m_X[node] = parent < 0 ? local.m_X[node] : XformMul(global.m_X[parent], local.m_X[node]);
    });
}

void SkeletonPoseComputeGlobalQChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                     int32_t start, int32_t stop)
{
    VisitChainDownward(skeleton, start, stop, [&](int32_t node) {
        const int32_t parent = ParentOf(skeleton, node);
        global.m_X[node].q =
            parent < 0 ? local.m_X[node].q : QuatNormalize(QuatMul(global.m_X[parent].q, local.m_X[node].q));
    });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t start, int32_t stop)
{
    for (int32_t node = start;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        if (parent < 0)
        {
            local.m_X[node] = global.m_X[node];
            return;
        }
        local.m_X[node] = XformInvMul(global.m_X[parent], global.m_X[node], local.m_X[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeLocalQChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t start, int32_t stop)
{
    for (int32_t node = start;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        if (parent < 0)
        {
            local.m_X[node].q = global.m_X[node].q;
            return;
        }
        local.m_X[node].q = QuatNormalize(QuatMul(QuatConj(global.m_X[parent].q), global.m_X[node].q));
        if (node == stop)
            return;
        node = parent;
    }
}
} // namespace palvic
