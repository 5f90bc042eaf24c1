/*
 * Copies a mesh's state into plain fields and writes them out as the byte stream of a serialized
 * mesh. A test calls From, changes the fields it is interested in and takes the result of Bytes.
 * Nothing reconciles the fields: array lengths come from the vectors, while vertexCount,
 * currentChannels and the sub-mesh ranges are written as they stand, so they can contradict the
 * data beside them. The write order, value widths and alignment in Bytes are the format and have
 * to change together with the mesh's own.
 */
#pragma once
// A mesh's serialized body built field by field, so that a test can put any
// value, sane or not, into any field. Starts from a mesh's own fields.
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace meshtest
{
// The fields are declared in the order Bytes writes them. The arrays are copies, so editing a body
// leaves the mesh it came from unchanged.
struct MeshBody
{
    std::string name;
    std::vector<SubMesh> subMeshes;
    BlendShapeData shapes;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint32_t> boneNameHashes;
    uint32_t rootBoneNameHash = 0;
    uint8_t meshCompression = 0;
    uint8_t streamCompression = 0;
    bool readable = true;
    // From does not fill this flag or keepIndices; both stay false unless a test sets them.
    bool keepVertices = false;
    bool keepIndices = false;
    std::vector<uint8_t> indexBuffer;
    std::vector<BoneInfluence> skin;
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> channels;
    std::vector<StreamInfo> streams;
    std::vector<uint8_t> vertexBytes;
    CompressedMesh compressed;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t usageFlags = 0;

    static MeshBody From(Mesh& mesh)
    {
        MeshBody body;
        body.name = mesh.GetName();
        for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
            body.subMeshes.push_back(mesh.GetSubMesh(s));
        body.shapes = mesh.GetBlendShapeData();
        body.bindPoses = mesh.GetBindposes();
        body.boneNameHashes = mesh.GetBoneNameHashes();
        body.rootBoneNameHash = mesh.GetRootBoneNameHash();
        body.meshCompression = mesh.GetMeshCompression();
        body.streamCompression = mesh.GetStreamCompression();
        body.readable = mesh.IsReadable();
        body.indexBuffer = mesh.GetIndexBuffer();
        body.skin = mesh.GetSkin();
        const VertexData& data = mesh.GetVertexData();
        body.currentChannels = data.GetChannelMask();
        body.vertexCount = data.GetVertexCount();
        // Both tables are copied at full length, unused entries included.
        body.channels.assign(data.GetChannels(), data.GetChannels() + kShaderChannelCount);
        body.streams.assign(data.GetStreams(), data.GetStreams() + kMaxVertexStreams);
        // A mesh without vertex data has no pointer to copy from; vertexBytes then stays empty and
        // is written as a length of 0.
        if (data.GetDataPtr() != nullptr)
            body.vertexBytes.assign(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
        // With compression on, the geometry travels in the compressed block and the plain fields
        // are emptied. The channel and stream tables keep their length but hold default entries.
        // Sub-meshes, blend shapes, bind poses and bounds are still the mesh's own.
        if (body.meshCompression != 0)
        {
            body.compressed.Compress(mesh, body.meshCompression);
            body.indexBuffer.clear();
            body.skin.clear();
            body.currentChannels = body.vertexCount = 0;
            body.channels.assign(kShaderChannelCount, ChannelInfo());
            body.streams.assign(kMaxVertexStreams, StreamInfo());
            body.vertexBytes.clear();
        }
        body.bounds = mesh.GetBounds();
        body.usageFlags = mesh.GetMeshUsageFlags();
        return body;
    }

    std::vector<uint8_t> Bytes()
    {
        return WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& t) {
            // The argument's type decides how many bytes are written, hence the casts below: sizes
            // go out as int32_t and bools as one uint8_t.
            auto value = [&](auto v) { t.WriteValue(v); };
            auto vector3 = [&](const Vector3f& v) {
                value(v.x);
                value(v.y);
                value(v.z);
            };
            value(int32_t(name.size()));
            t.GetWriter().Write(name.data(), name.size());
            // The name "Brick" takes 4 bytes of length, 5 of text and 3 of padding, 12 in all.
            t.AlignTo4();
            value(int32_t(subMeshes.size()));
            for (const SubMesh& s : subMeshes)
            {
                value(s.firstByte);
                value(s.indexCount);
                value(s.topology);
                value(s.firstVertex);
                value(s.vertexCount);
                vector3(s.localAABB.m_Center);
                vector3(s.localAABB.m_Extent);
            }
            t.Transfer(shapes);
            value(int32_t(bindPoses.size()));
            for (const Matrix4x4f& m : bindPoses)
            {
                // Written row by row through Get, so the stream does not depend on how the matrix
                // lies in memory.
                for (int row = 0; row < 4; ++row)
                    for (int column = 0; column < 4; ++column)
                        value(m.Get(row, column));
            }
            value(int32_t(boneNameHashes.size()));
            for (uint32_t hash : boneNameHashes)
                value(hash);
            value(rootBoneNameHash);
            value(meshCompression);
            value(streamCompression);
            value(uint8_t(readable));
            value(uint8_t(keepVertices));
            value(uint8_t(keepIndices));
            // Five single bytes stand before this, so without the padding the index buffer's
            // length would start off a 4-byte boundary.
            t.AlignTo4();
            value(int32_t(indexBuffer.size()));
            t.GetWriter().Write(indexBuffer.data(), indexBuffer.size());
            t.AlignTo4();
            value(int32_t(skin.size()));
            for (const BoneInfluence& b : skin)
            {
                // All weights of a vertex come first, then all its bone indices; they are not
                // interleaved as pairs.
                for (float w : b.weight)
                    value(w);
                for (int32_t i : b.boneIndex)
                    value(i);
            }
            value(currentChannels);
            value(vertexCount);
            value(int32_t(channels.size()));
            for (const ChannelInfo& c : channels)
            {
                value(c.stream);
                value(c.offset);
                value(c.format);
                value(c.dimension);
            }
            value(int32_t(streams.size()));
            for (const StreamInfo& s : streams)
            {
                value(s.channelMask);
                value(s.offset);
                value(s.stride);
                value(s.dividerOp);
                value(s.frequency);
            }
            value(int32_t(vertexBytes.size()));
            t.GetWriter().Write(vertexBytes.data(), vertexBytes.size());
            t.AlignTo4();
            t.AlignTo4();
            // Written for uncompressed meshes too, where it is the default block, so the bounds
            // and flags after it keep their place in the field order.
            t.Transfer(compressed);
            vector3(bounds.m_Center);
            vector3(bounds.m_Extent);
            value(usageFlags);
        });
    }
};
} // namespace meshtest
