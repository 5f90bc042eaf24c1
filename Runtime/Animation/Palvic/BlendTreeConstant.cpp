/*
 * Streams the records of a compiled blend tree and counts how many clips such a tree can blend at
 * once. Each Transfer hands its record's fields, one by one and under their own names, to
 * whichever transfer object it is given. The counting works on a finished tree: both
 * GetBlendTreeMaxBlendedLeaves overloads run the same backward pass over the flat node array and
 * differ only in the test that says whether a one-dimensional node blends neighbours or all its
 * children.
 */
#include "Runtime/Animation/Palvic/BlendTreeConstant.h"
#include <algorithm>
#include <new>
#include <vector>
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace palvic
{
template<class TransferFunction>
void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
}
// The body of Transfer is visible only in this source, so a transfer type used elsewhere needs its
// instantiation made here.
ORVEL_INSTANTIATE_TRANSFER(Blend1dDataConstant);

template<class TransferFunction>
void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NeighborArray, "m_NeighborArray");
}
ORVEL_INSTANTIATE_TRANSFER(MotionNeighborList);

template<class TransferFunction>
void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ChildPositionArray, "m_ChildPositionArray");
    transfer.Transfer(m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    transfer.Transfer(m_ChildPairVectorArray, "m_ChildPairVectorArray");
    transfer.Transfer(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    transfer.Transfer(m_ChildNeighborListArray, "m_ChildNeighborListArray");
}
ORVEL_INSTANTIATE_TRANSFER(Blend2dDataConstant);

template<class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    transfer.Transfer(m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_ClipIndex, "m_ClipIndex");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    // The flag comes last, so a single alignment pads it to 4 bytes. Seven 32-bit fields take 28
    // bytes, the child count 4, the two blend records at least 4 and 20, and the padded flag 4:
    // the 60 of kMinStreamedSize, which has to follow any field added here.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(BlendTreeNodeConstant);

template<class TransferFunction>
void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NodeArray, "m_NodeArray");
}
ORVEL_INSTANTIATE_TRANSFER(BlendTreeConstant);

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment)
{
    return allocator.Construct<BlendTreeNodeConstant>(alignment);
}

namespace blendtreeconstant
{
// The count of GetBlendTreeMaxBlendedLeaves; `neighbours(node)` tells
// whether a one-dimensional node blends neighbouring children only (its
// parameter is read) or shares its weight over all of them.
template<class Neighbours>
uint32_t MaxBlendedLeaves(const BlendTreeConstant& tree, Neighbours neighbours)
{
    const uint32_t nodeCount = tree.m_NodeArray.Data() != nullptr ? tree.m_NodeArray.Size() : 0;
    if (nodeCount == 0)
        return 0;
    // Children come after their parent, so walking the array backwards
    // finds every child counted before its parent.
    std::vector<uint32_t> counts(nodeCount, 0);
    // The test reads i before lowering it, so the unsigned index runs from nodeCount - 1 down to 0
    // and stops without wrapping.
    for (uint32_t i = nodeCount; i-- > 0;)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        // The clip alone decides: a node with one counts 1 even if it lists children.
        if (node->m_ClipID != kNoBlendTreeClip)
        {
            counts[i] = 1;
            continue;
        }
        const uint32_t childCount = node->m_ChildIndices.Data() != nullptr ? node->m_ChildIndices.Size() : 0;
        // A run of children of one threshold shares its weight: a parameter
        // between two runs blends every child of both.
        const Blend1dDataConstant* data = node->m_Blend1dData.Get();
        // Thresholds serve only when there is exactly one per child, which keeps thresholds[c] in
        // range below; otherwise each child is a run of its own.
        const float* thresholds =
            data != nullptr && data->m_ChildThresholdArray.Data() != nullptr &&
                    data->m_ChildThresholdArray.Size() == childCount
                ? data->m_ChildThresholdArray.Data()
                : nullptr;
        const bool everyChild = node->m_BlendType == 0 && !neighbours(*node);
        uint32_t total = 0;
        uint32_t previous = 0;
        uint32_t run = 0;
        for (uint32_t c = 0; c < childCount; ++c)
        {
            const uint32_t child = node->m_ChildIndices[c];
            // The range test comes before counts is indexed; a child at or before this node adds
            // 0.
            const uint32_t count = child > i && child < nodeCount ? counts[child] : 0;
            if (node->m_BlendType != 0 || everyChild)
            {
                total += count;
                continue;
            }
            // Leaves at thresholds 0, 1, 1, 2 form runs of 1, 2 and 1: the total goes 1, 2, 3, 3,
            // so the node counts 3, where four distinct thresholds would give 2.
            if (c > 0 && thresholds != nullptr && thresholds[c] == thresholds[c - 1])
                run += count;
            else
            {
                previous = run;
                run = count;
            }
            total = std::max(total, previous + run);
        }
        counts[i] = total;
    }
    return counts[0];
}
} // namespace blendtreeconstant
using namespace blendtreeconstant;

uint32_t GetBlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree)
{
    return MaxBlendedLeaves(tree, [](const BlendTreeNodeConstant&) { return true; });
}

uint32_t GetBlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree, const ValueArrayConstant* parameters)
{
    // The evaluation reads a node's parameter only as a float parameter of
    // the controller; without one the node shares its weight evenly.
    return MaxBlendedLeaves(tree, [parameters](const BlendTreeNodeConstant& node) {
        const int32_t index = FindValueIndex(parameters, node.m_BlendEventID);
        // A negative index is ruled out before the cast could turn it into a huge one.
        return index >= 0 && parameters->m_ValueArray[static_cast<uint32_t>(index)].m_Type == kFloatType;
    });
}
} // namespace palvic
