/*
 * Converts a mesh to bit-packed columns and back, trading precision for size. Compress fills the
 * columns, Transfer streams them, and Decompress rebuilds vertex channels, indices, bind poses and
 * skin from them. Decompress trusts the column contents, so streamed data should pass
 * FindInconsistency first. The two directions share unwritten conventions: unit vectors keep x, y
 * and a sign, the second UV set follows the first, and each vertex has as many bone weights as it
 * takes to reach 31.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// A column of bit size 0 needs no bytes at all: no column of a mesh holds
// more items than four per vertex, so more than that is damage, not data.
constexpr uint64_t kMostItemsWithoutBits = 4ull * Mesh::kMaxVertexCount;

// Tells whether the bytes present cover the declared items, so unpacking stays inside m_Data. Ten
// items of 20 bits need 200 bits, so 25 bytes pass and 24 do not. The zero-bit limit matters
// because the item count also sizes the buffers that are decoded into, and with no bits no byte
// count would bound it.
template<class Packed>
bool HoldsItsItems(const Packed& vector, int bitSize)
{
    if (bitSize > 32)
        return false;
    if (bitSize == 0 && vector.m_NumItems > kMostItemsWithoutBits)
        return false;
    const uint64_t bits = static_cast<uint64_t>(vector.m_NumItems) * static_cast<uint64_t>(bitSize);
    return bits <= static_cast<uint64_t>(vector.m_Data.size()) * 8;
}

bool FloatsHold(const PackedFloatVector& vector)
{
    return HoldsItsItems(vector, vector.m_BitSize);
}

bool IntsHold(const PackedIntVector& vector)
{
    return HoldsItsItems(vector, vector.m_BitSize);
}

// Decoded values lie between start and start + range (a range not above 0,
// or no bits, decodes every item to start): both ends must be finite.
bool FloatsDecodeFinite(const PackedFloatVector& vector)
{
    if (vector.m_NumItems == 0)
        return true;
    if (!std::isfinite(vector.m_Start))
        return false;
    // The negated comparison also catches a NaN range, which counts as not above 0.
    if (!(vector.m_Range > 0.0F) || vector.m_BitSize == 0)
        return true;
    // The sum is tested too, since two finite floats can add up to infinity: 3e38 + 3e38 is beyond
    // the float range.
    return std::isfinite(vector.m_Range) && std::isfinite(vector.m_Start + vector.m_Range);
}

// z from x and y of a unit vector; quantisation may push x, y past the unit disc.
void RebuildZ(float& x, float& y, float& z, bool positive)
{
    // With x 0.6 and y 0, zz is 0.64 and z becomes 0.8. With x and y both 0.8, zz is -0.28, so
    // both are scaled to about 0.707 and z is 0.
    const float zz = 1.0F - x * x - y * y;
    if (zz >= 0.0F)
        z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0F)
        {
            x /= length;
            y /= length;
        }
        z = 0.0F;
    }
    if (!positive)
        z = -z;
}
} // namespace

// Higher levels never use more bits than lower ones. Any level other than 1, 2 or 3 gives zero for
// all three sizes.
MeshCompressionBits GetMeshCompressionBits(int level)
{
    switch (level)
    {
    case 1: return {20, 16, 8};
    case 2: return {16, 10, 8};
    case 3: return {10, 8, 6};
    default: return {0, 0, 0};
    }
}

// The order and names of these calls are the streamed layout, so moving or renaming one changes
// the format.
template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_BindPoses, "m_BindPoses");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_Colors, "m_Colors");
}
ORVEL_INSTANTIATE_TRANSFER(CompressedMesh);

// Fills the columns only for channels the mesh has. An absent channel's column is not cleared
// here, so an object that already held data would keep it.
void CompressedMesh::Compress(Mesh& mesh, int level)
{
    const MeshCompressionBits bits = GetMeshCompressionBits(level);
    const VertexData& data = mesh.GetVertexData();
    const uint32_t vertexCount = data.GetVertexCount();
    const int count = static_cast<int>(vertexCount);
    const bool hasData = data.GetDataPtr() != nullptr;

    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    if (positions && hasData)
        m_Vertices.PackFloats(&positions[0].x, 3, static_cast<int>(positions.stride), count, bits.position, false);

    const std::vector<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
    // The index buffer is raw bytes with two per index; copying them into uint16_t elements avoids
    // relying on the buffer's alignment.
    const size_t indexCount = indexBuffer.size() / 2;
    std::vector<uint16_t> indices(indexCount);
    if (indexCount != 0)
        std::memcpy(indices.data(), indexBuffer.data(), indexCount * 2);
    m_Triangles.PackInts(indices.data(), indexCount);

    const bool firstUv = data.HasChannel(kShaderChannelTexCoord0);
    const bool secondUv = data.HasChannel(kShaderChannelTexCoord1);
    if (firstUv && hasData)
    {
        if (secondUv)
        {
            // Both sets go into one column, all of set 0 and then all of set 1, which makes four
            // floats per vertex. Decompress recognises the second set by that count. They also
            // share one start and range.
            std::vector<Vector2f> both(static_cast<size_t>(vertexCount) * 2);
            mesh.CopyUvChannel(0, both.data());
            mesh.CopyUvChannel(1, both.data() + vertexCount);
            // Empty without vertices: no element to take the address of.
            m_UV.PackFloats(reinterpret_cast<const float*>(both.data()), 2, 8, count * 2, bits.uv, true);
        }
        else
        {
            StridedPointer<Vector2f> uv = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
            m_UV.PackFloats(&uv[0].x, 2, static_cast<int>(uv.stride), count, bits.uv, true);
        }
    }
    else if (secondUv)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped.");

    StridedPointer<Vector3f> normals = data.ChannelPointer<Vector3f>(kShaderChannelNormal);
    if (normals && hasData)
    {
        std::vector<float> xy(static_cast<size_t>(vertexCount) * 2);
        std::vector<uint32_t> signs(vertexCount);
        // z is not stored, only whether it is above 0; Decompress rebuilds its size from x and y,
        // which assumes normals of unit length.
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            xy[v * 2] = normals[v].x;
            xy[v * 2 + 1] = normals[v].y;
            signs[v] = normals[v].z > 0.0F ? 1 : 0;
        }
        m_Normals.PackFloats(xy.data(), 2, 8, count, bits.normal, false);
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }

    StridedPointer<Vector4f> tangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent);
    if (tangents && hasData)
    {
        std::vector<float> xy(static_cast<size_t>(vertexCount) * 2);
        std::vector<uint32_t> signs(static_cast<size_t>(vertexCount) * 2);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            xy[v * 2] = tangents[v].x;
            xy[v * 2 + 1] = tangents[v].y;
            // Two signs per vertex, z and then w. Only the sign of w survives: it comes back as 1
            // or -1, and a w of 0 comes back as -1.
            signs[v * 2] = tangents[v].z > 0.0F ? 1 : 0;
            signs[v * 2 + 1] = tangents[v].w > 0.0F ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, count, bits.normal, false);
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }

    StridedPointer<PackedColorRGBA> colors = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    if (colors && hasData)
    {
        std::vector<uint32_t> words(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            words[v] = colors[v].GetUInt32();
        m_Colors.PackInts(words.data(), words.size());
    }

    // Each vertex writes a variable number of weights in 31sts, with no count stored; the reader
    // knows a vertex is complete when the sum reaches 31 or three weights have been read. Slots
    // after the last non-zero weight are left out. Four weights of 0.25 are stored as 7, 7, 7 with
    // four bones, and the fourth weight is implied as 31 - 21 = 10.
    const std::vector<BoneInfluence>& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        for (const BoneInfluence& influence : skin)
        {
            // Searches from the back, so a zero weight between two used slots is still written and
            // the slots keep their order.
            int highest = 0;
            for (int slot = 3; slot >= 1; --slot)
            {
                if (influence.weight[slot] != 0.0F)
                {
                    highest = slot;
                    break;
                }
            }
            uint32_t sum = 0;
            // Stops after three weights, after the last used slot, or once the sum reaches 31, the
            // same point at which the reader moves on. The clamp needs its argument order:
            // std::max with 0 first returns 0 for a NaN.
            for (int slot = 0; slot < 3 && slot <= highest && sum <= 30; ++slot)
            {
                // Weights outside 0..1 (or NaN) are clamped before they are counted in 31sts.
                const uint32_t q = static_cast<uint32_t>(std::min(1.0F, std::max(0.0F, influence.weight[slot])) * 31.0F);
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[slot]));
                sum += q;
            }
            // A fourth influence stores its bone alone. With three slots or fewer, the amount lost
            // to truncation goes to the last weight written, or the reader would take the next
            // vertex's weight as part of this one. Weights 0.5 and 0.5 become 15 and 15, then 15
            // and 16. A vertex whose weights are all 0 ends up with 31 on its first bone.
            if (highest == 3 && sum <= 30)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
            else if (highest <= 2 && sum <= 30)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

// Returns a fixed text for the first problem found, or null. The order matters: the columns are
// shown to hold their items before any of them is unpacked below.
const char* CompressedMesh::FindInconsistency() const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedIntVector* ints[] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles, &m_Colors};
    for (const PackedFloatVector* vector : floats)
    {
        if (!FloatsHold(*vector))
            return "a packed vector holds fewer bytes than its items need, or a bit size above 32";
        if (!FloatsDecodeFinite(*vector))
            return "a packed vector's start or range is not a finite number";
    }
    for (const PackedIntVector* vector : ints)
    {
        if (!IntsHold(*vector))
            return "a packed vector holds fewer bytes than its items need, or a bit size above 32";
    }
    // Three floats per vertex; Decompress derives its vertex count in the same way.
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    if (vertexCount > Mesh::kMaxVertexCount)
        return "the compressed vertices are more than 16-bit indices reach";
    if (m_Triangles.m_NumItems != 0)
    {
        // Unpacked to 32 bits, although Decompress uses 16, so that an oversized index is compared
        // before it can be narrowed into a valid-looking one.
        std::vector<uint32_t> indices(m_Triangles.m_NumItems);
        m_Triangles.UnpackInts(indices.data(), indices.size());
        for (uint32_t index : indices)
        {
            if (index >= vertexCount)
                return "a compressed index is not below the vertex count";
        }
    }
    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems);
        m_Weights.UnpackInts(weights.data(), weights.size());
        for (uint32_t weight : weights)
        {
            // 31 stands for a weight of 1, so a larger value would decode to more than full
            // weight.
            if (weight > 31)
                return "a compressed bone weight is above full weight";
        }
        std::vector<uint32_t> bones(m_BoneIndices.m_NumItems);
        m_BoneIndices.UnpackInts(bones.data(), bones.size());
        for (uint32_t bone : bones)
        {
            // Compress stores signed bone indices as unsigned words, so -1 arrives as 4294967295
            // and would turn negative again when decoded.
            if (bone > static_cast<uint32_t>(INT32_MAX))
                return "a compressed bone index is negative";
        }
    }
    return nullptr;
}

// Replaces the mesh's vertex data and index buffer; bind poses and skin are replaced only when
// their columns hold items.
void CompressedMesh::Decompress(Mesh& mesh) const
{
    std::vector<uint16_t> indices(m_Triangles.m_NumItems);
    m_Triangles.UnpackInts(indices.data(), indices.size());
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    const int count = static_cast<int>(vertexCount);

    // No channel list is stored: a channel exists when its column has items. The second UV set
    // needs exactly four floats per vertex, so 100 vertices need 400 items, and the 64-bit product
    // cannot wrap.
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= 1u << kShaderChannelNormal;
    if (m_UV.m_NumItems != 0)
        mask |= 1u << kShaderChannelTexCoord0;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems == 4ull * vertexCount)
        mask |= 1u << kShaderChannelTexCoord1;
    if (m_Tangents.m_NumItems != 0)
        mask |= 1u << kShaderChannelTangent;
    if (m_Colors.m_NumItems != 0)
        mask |= 1u << kShaderChannelColor;

    // The decoded columns are full floats, whatever the device would allow.
    mesh.ResizeVertexData(vertexCount, mask, mesh.ChooseStreamLayout(), GetVertexFormatSet(0));
    const VertexData& data = mesh.GetVertexData();
    // Without storage for the vertices there is nowhere to decode to, so the function leaves
    // before it touches the indices, bind poses or skin.
    if (data.GetDataPtr() == nullptr && vertexCount != 0)
        return;

    if (StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex))
        m_Vertices.UnpackFloats(&positions[0].x, 3, static_cast<int>(positions.stride), 0, count);
    if (m_UV.m_NumItems != 0)
    {
        if (StridedPointer<Vector2f> uv = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0))
            m_UV.UnpackFloats(&uv[0].x, 2, static_cast<int>(uv.stride), 0, count);
        // The start is counted in floats, not vertices: for 100 vertices the first set takes items
        // 0 to 199 and the second begins at 200.
        if (StridedPointer<Vector2f> uv2 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1))
            m_UV.UnpackFloats(&uv2[0].x, 2, static_cast<int>(uv2.stride), count * 2, count);
    }
    if (m_BindPoses.m_NumItems != 0)
    {
        // Sixteen floats per matrix; the division drops an incomplete last matrix.
        std::vector<Matrix4x4f> poses(m_BindPoses.m_NumItems / 16);
        if (!poses.empty())
            m_BindPoses.UnpackFloats(poses[0].GetPtr(), 16, sizeof(Matrix4x4f), 0, static_cast<int>(poses.size()));
        mesh.SetBindposes(poses.data(), poses.size());
    }
    if (StridedPointer<Vector3f> normals = data.ChannelPointer<Vector3f>(kShaderChannelNormal))
    {
        std::vector<float> xy(static_cast<size_t>(vertexCount) * 2);
        std::vector<uint32_t> signs(vertexCount);
        m_Normals.UnpackFloats(xy.data(), 2, 8, 0, count);
        m_NormalSigns.UnpackInts(signs.data(), signs.size());
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // The 0 for z is a placeholder. RebuildZ sets it, and may also rescale x and y when
            // quantisation has pushed them outside the unit disc.
            Vector3f n(xy[v * 2], xy[v * 2 + 1], 0.0F);
            RebuildZ(n.x, n.y, n.z, signs[v] != 0);
            normals[v] = n;
        }
    }
    if (StridedPointer<Vector4f> tangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent))
    {
        std::vector<float> xy(static_cast<size_t>(vertexCount) * 2);
        std::vector<uint32_t> signs(static_cast<size_t>(vertexCount) * 2);
        m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, count);
        m_TangentSigns.UnpackInts(signs.data(), signs.size());
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            float x = xy[v * 2], y = xy[v * 2 + 1], z = 0.0F;
            RebuildZ(x, y, z, signs[v * 2] != 0);
            tangents[v] = Vector4f(x, y, z, signs[v * 2 + 1] != 0 ? 1.0F : -1.0F);
        }
    }
    if (StridedPointer<PackedColorRGBA> colors = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor))
    {
        std::vector<uint32_t> words(vertexCount);
        m_Colors.UnpackInts(words.data(), words.size());
        for (uint32_t v = 0; v < vertexCount; ++v)
            colors[v] = PackedColorRGBA::FromUInt32(words[v]);
    }
    // The buffer is sized in bytes, two per index, and its old contents are overwritten or cut
    // off.
    mesh.m_IndexBuffer.resize(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);

    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems);
        std::vector<uint32_t> bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data(), weights.size());
        m_BoneIndices.UnpackInts(bones.data(), bones.size());
        std::vector<BoneInfluence> skin(vertexCount);
        size_t nextBone = 0;
        // Bones are taken strictly in stream order, one per weight plus one for an implied fourth
        // weight. Bone 0 is used once the column runs out.
        auto takeBone = [&]() { return nextBone < bones.size() ? static_cast<int32_t>(bones[nextBone++]) : 0; };
        uint32_t vertex = 0;
        uint32_t sum = 0;
        int slot = 0;
        // The vertex test keeps skin[vertex] in range if weights are left over; if they run out
        // early, the remaining vertices keep the influence they were created with.
        for (size_t w = 0; w < weights.size() && vertex < vertexCount; ++w)
        {
            BoneInfluence& influence = skin[vertex];
            const uint32_t q = weights[w];
            influence.weight[slot] = static_cast<float>(static_cast<double>(q) / 31.0);
            influence.boneIndex[slot] = takeBone();
            sum += q;
            // Stored 15 and 16 reach 31 at slot 1, so the vertex is finished with two bones.
            if (sum < 31 && slot < 2)
            {
                ++slot;
                continue;
            }
            // Three weights short of 31 imply a fourth: after 7, 7, 7 it gets 10/31 and the next
            // bone in the stream.
            if (sum < 31 && slot == 2)
            {
                influence.weight[3] = static_cast<float>(static_cast<double>(31 - sum) / 31.0);
                influence.boneIndex[3] = takeBone();
            }
            // The sum and slot must restart with the vertex, because the next weight belongs to
            // slot 0 of the following one.
            ++vertex;
            sum = 0;
            slot = 0;
        }
        mesh.m_Skin = std::move(skin);
    }
}
