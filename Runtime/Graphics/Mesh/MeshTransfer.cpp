// The mesh's serialized form, raw or compressed, and the checks that a mesh
// read from a file holds together before anything uses it.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
// The mesh's own fields carry meta flag 1.
constexpr FieldMetaFlags kMeshFieldFlags = 1;

struct SerializedSubMesh
{
    static const char* TypeName() { return "SubMesh"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 44;

    SubMesh value;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetLayoutVersion(2);
        transfer.Transfer(value.firstByte, "firstByte");
        transfer.Transfer(value.indexCount, "indexCount");
        transfer.Transfer(value.topology, "topology");
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        transfer.Transfer(value.localAABB, "localAABB");
    }
};

// Drawing and batching copy the vertices firstVertex .. firstVertex +
// vertexCount - 1 and rebase the indices on firstVertex, so the stored range
// must lie inside the vertices and hold every index of the sub-mesh.
// The sub-mesh's indices must lie inside the buffer already.
bool VertexRangeHoldsIndices(const SubMesh& sub, const std::vector<uint8_t>& indexBuffer, uint32_t vertexCount)
{
    const uint64_t end = static_cast<uint64_t>(sub.firstVertex) + sub.vertexCount;
    if (sub.vertexCount != 0 && end > vertexCount)
        return false;
    for (uint32_t i = 0; i < sub.indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indexBuffer.data() + sub.firstByte + 2ull * i, 2);
        if (index < sub.firstVertex || index >= end)
            return false;
    }
    return true;
}

template<class Wrapper, class Value>
void Wrap(const std::vector<Value>& values, std::vector<Wrapper>& out)
{
    out.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        out[i].value = values[i];
}

template<class Wrapper, class Value>
void Unwrap(const std::vector<Wrapper>& wrapped, std::vector<Value>& out)
{
    out.resize(wrapped.size());
    for (size_t i = 0; i < wrapped.size(); ++i)
        out[i] = wrapped[i].value;
}
} // namespace

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(8);
    const bool colorByteOrder = m_ColorByteOrder;
    m_ColorByteOrder = false;

    std::vector<SerializedSubMesh> subMeshes;
    if constexpr (TransferFunction::kIsWriting)
        Wrap(m_SubMeshes, subMeshes);
    TransferTemporaryValue(transfer, subMeshes, "m_SubMeshes", kMeshFieldFlags);
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldFlags);
    transfer.Transfer(m_BindPose, "m_BindPose", kMeshFieldFlags);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldFlags);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldFlags);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldFlags);
    transfer.Transfer(m_StreamCompression, "m_StreamCompression", kMeshFieldFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldFlags);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldFlags);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldFlags);
    transfer.AlignTo4();

    const bool raw = m_MeshCompression == 0 || (transfer.GetOptions() & kKeepRawMeshDataOption) != 0;
    CompressedMesh compressed;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (raw)
        {
            transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kMeshFieldFlags);
            transfer.AlignTo4();
            transfer.Transfer(m_Skin, "m_Skin", kMeshFieldFlags);
            transfer.Transfer(m_VertexData, "m_VertexData", kMeshFieldFlags);
        }
        else
        {
            std::vector<uint8_t> noIndices;
            std::vector<BoneInfluence> noSkin;
            VertexData noVertices;
            transfer.Transfer(noIndices, "m_IndexBuffer", kMeshFieldFlags);
            transfer.AlignTo4();
            transfer.Transfer(noSkin, "m_Skin", kMeshFieldFlags);
            transfer.Transfer(noVertices, "m_VertexData", kMeshFieldFlags);
            compressed.Compress(*this, m_MeshCompression);
        }
        transfer.AlignTo4();
        transfer.Transfer(compressed, "m_CompressedMesh", kMeshFieldFlags);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        if (raw)
        {
            transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
            transfer.AlignTo4();
            transfer.Transfer(m_Skin, "m_Skin");
            transfer.Transfer(m_VertexData, "m_VertexData");
        }
        else
        {
            std::vector<uint8_t> ignoredIndices;
            std::vector<BoneInfluence> ignoredSkin;
            VertexData ignoredVertices;
            transfer.Transfer(ignoredIndices, "m_IndexBuffer");
            transfer.AlignTo4();
            transfer.Transfer(ignoredSkin, "m_Skin");
            transfer.Transfer(ignoredVertices, "m_VertexData");
        }
        transfer.AlignTo4();
        transfer.Transfer(compressed, "m_CompressedMesh");
    }
    else
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kMeshFieldFlags);
        transfer.AlignTo4();
        transfer.Transfer(m_Skin, "m_Skin", kMeshFieldFlags);
        transfer.Transfer(m_VertexData, "m_VertexData", kMeshFieldFlags);
        transfer.AlignTo4();
        TransferTemporaryValue(transfer, compressed, "m_CompressedMesh", kMeshFieldFlags);
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldFlags);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldFlags);
    m_ColorByteOrder = colorByteOrder;

    if constexpr (TransferFunction::kIsReading)
    {
        Unwrap(subMeshes, m_SubMeshes);
        const char* problem = raw ? m_VertexData.GetReadProblem() : compressed.FindInconsistency();
        if (problem == nullptr && !raw)
            compressed.Decompress(*this);
        if (problem == nullptr)
            ReadIsConsistent(problem);
        std::string damage;
        if (problem != nullptr)
        {
            damage = std::string("Mesh '") + GetName() + "' is corrupted and was left empty: " + problem;
            MakeEmpty();
        }
        ClearSkinCaches();
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        // Told last: a script log handler may destroy the mesh.
        if (!damage.empty())
            ErrorStringObject(damage, GetInstanceID());
    }
}
ORVEL_INSTANTIATE_TRANSFER(Mesh);

bool Mesh::ReadIsConsistent(const char*& problem) const
{
    const uint32_t vertexCount = m_VertexData.GetVertexCount();
    const uint64_t indexBytes = m_IndexBuffer.size();
    for (const SubMesh& sub : m_SubMeshes)
    {
        if ((sub.firstByte & 1) != 0 || static_cast<uint64_t>(sub.firstByte) + 2ull * sub.indexCount > indexBytes)
            problem = "a sub-mesh lies outside the index buffer";
        else if (sub.topology < kMeshTopologyTriangles || sub.topology > kMeshTopologyPoints)
            problem = "a sub-mesh has an unknown topology";
        else if (!VertexRangeHoldsIndices(sub, m_IndexBuffer, vertexCount))
            problem = "a sub-mesh's vertex range does not hold its indices";
        if (problem != nullptr)
            return false;
    }
    const size_t indexCount = m_IndexBuffer.size() / 2;
    for (size_t i = 0; i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, m_IndexBuffer.data() + i * 2, 2);
        if (index >= vertexCount)
        {
            problem = "an index is not below the vertex count";
            return false;
        }
    }
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
    {
        problem = "the skin does not hold one record per vertex";
        return false;
    }
    for (const BoneInfluence& influence : m_Skin)
    {
        for (int32_t bone : influence.boneIndex)
        {
            if (bone < 0)
            {
                problem = "a bone index is negative";
                return false;
            }
        }
    }
    problem = m_Shapes.FindInconsistency(vertexCount);
    return problem == nullptr;
}

void Mesh::MakeEmpty()
{
    VertexData empty;
    m_VertexData.Swap(empty);
    m_IndexBuffer.clear();
    m_SubMeshes.assign(1, SubMesh());
    m_Skin.clear();
    m_Shapes.Clear();
    m_BindPose.clear();
    m_BoneNameHashes.clear();
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
