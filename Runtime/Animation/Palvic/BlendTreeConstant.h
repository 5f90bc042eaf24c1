#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Core/Math.h"

// The compiled blend trees of a controller: a flat array of nodes whose
// inner nodes blend their children by one or two parameters and whose
// leaves name a clip. Built by the controller's read, never changed after.
namespace palvic
{
constexpr uint32_t kNoBlendTreeClip = 0xFFFFFFFF;

struct ValueArrayConstant;

// One threshold per child, ascending. Streamed under the two-dimensional
// record's type name, with this one field.
struct Blend1dDataConstant
{
    static const char* TypeName() { return "Blend2dDataConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<float> m_ChildThresholdArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Child indices (into the node's children) of one child's neighbours.
struct MotionNeighborList
{
    static const char* TypeName() { return "MotionNeighborList"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<uint32_t> m_NeighborArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Positions of the children in the parameter plane and the tables derived
// from them; the pair tables hold n x n entries, pair (i, j) at j * n + i.
struct Blend2dDataConstant
{
    static const char* TypeName() { return "Blend2dDataConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 20;

    OffsetArray<Vector2f> m_ChildPositionArray;
    OffsetArray<float> m_ChildMagnitudeArray;
    OffsetArray<Vector2f> m_ChildPairVectorArray;
    OffsetArray<float> m_ChildPairAvgMagInvArray;
    OffsetArray<MotionNeighborList> m_ChildNeighborListArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A node is a leaf exactly when m_ClipID is not kNoBlendTreeClip. A new node
// (made by the reader for a missing element) blends by type 0, names no
// parameters and no clip, and has no children or blend data.
struct BlendTreeNodeConstant
{
    static const char* TypeName() { return "BlendTreeNodeConstant"; }
    static constexpr bool kMayHoldReferences = false;
    // Seven 32-bit fields, the counts of its own array and of the two blend
    // records' six, and the flag padded to 4.
    static constexpr size_t kMinStreamedSize = 60;

    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = kNoBlendTreeClip;
    uint32_t m_BlendEventYID = kNoBlendTreeClip;
    OffsetArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID = kNoBlendTreeClip;
    uint32_t m_ClipIndex = kNoBlendTreeClip;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Node 0 is the root; every child's index is above its parent's.
struct BlendTreeConstant
{
    static const char* TypeName() { return "BlendTreeConstant"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    OffsetArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A node with the creation values above; null when the allocator has no memory.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment);

// The most clips the tree can blend at once, counted from its root: a leaf
// counts 1; a one-dimensional node (type 0) the largest sum of two
// neighbouring children, where children of one threshold count as one
// child (they share its weight, so all of them blend with the neighbours);
// any other node the sum of its children. 0 for a
// tree without nodes. Child indices outside the tree, or not below their
// node, count nothing (the data is damaged; no index is followed twice).
uint32_t GetBlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree);
// The same count for a tree read with the controller parameters
// `parameters` (may be null): a one-dimensional node whose parameter is
// not among them as a float shares its weight over all its children, so
// it counts the sum of its children as a node of another type does.
uint32_t GetBlendTreeMaxBlendedLeaves(const BlendTreeConstant& tree, const ValueArrayConstant* parameters);
} // namespace palvic
