#pragma once
// The deforming data a mesh carries: per-vertex bone weights and blend
// shapes (per-vertex offsets grouped into frames, frames into named channels).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
template<class T>
struct SerializeTraits;

// The skin is the skinning kernels' four-bone record (BoneInfluence, with the
// two-bone form BoneInfluence2 derived from it), streamed as "BoneInfluence"
// { "weight[0]" .. "weight[3]", "boneIndex[0]" .. "boneIndex[3]" }. Up to four
// bones per vertex; unused slots have weight 0.
template<>
struct SerializeTraits<BoneInfluence>
{
    static const char* TypeName() { return "BoneInfluence"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 32;
    static void Write(BoneInfluence& value, BinaryWriteTransfer& transfer);
    static void Read(BoneInfluence& value, BinaryReadTransfer& transfer);
    static void Remap(BoneInfluence&, ReferenceRemapTransfer&) {}
    static void Describe(BoneInfluence& value, TypeTreeBuilder& builder);
};

struct BlendShapeVertex
{
    static const char* TypeName() { return "BlendShapeVertex"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 40;

    Vector3f vertex = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    uint32_t index = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One frame: a range of `vertices`.
struct MeshBlendShape
{
    static const char* TypeName() { return "MeshBlendShape"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One named blend shape: a range of frames (and of their full weights).
struct MeshBlendShapeChannel
{
    static const char* TypeName() { return "MeshBlendShapeChannel"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    static const char* TypeName() { return "BlendShapeData"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;

    // The empty text for an index outside the channels.
    const char* GetChannelName(int channel) const;
    // Exact, case-sensitive; -1 when no channel carries it.
    int FindChannelByName(const char* name) const;
    int FindChannelByHash(uint32_t hash) const;
    void Clear();

    // Null when every frame and channel range lies inside its array and every
    // offset names a vertex below `vertexCount`; else what is wrong.
    const char* FindInconsistency(uint32_t vertexCount) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
