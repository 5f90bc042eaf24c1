/*
 * Streams a mesh's bone influences and blend shapes, and answers lookups on the loaded channels.
 * Each type lists its fields in one template, and that same list serves whichever transfer object
 * is passed in, so the field order agrees between them. The blend-shape data is a chain of ranges:
 * a channel selects frames in shapes, and a frame selects offsets in vertices. Transfer does not
 * check those ranges; FindInconsistency does so as a separate call.
 */
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include <cstring>
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// All four weights go before all four indices, not in weight and index pairs, and changing that
// order changes the streamed layout. Eight four-byte values make up the 32 bytes of
// kMinStreamedSize.
template<class TransferFunction>
void TransferBoneInfluence(TransferFunction& transfer, BoneInfluence& influence)
{
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(influence.weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(influence.boneIndex[i], kIndices[i]);
}
} // namespace

void SerializeTraits<BoneInfluence>::Write(BoneInfluence& value, BinaryWriteTransfer& transfer)
{
    TransferBoneInfluence(transfer, value);
}

void SerializeTraits<BoneInfluence>::Read(BoneInfluence& value, BinaryReadTransfer& transfer)
{
    TransferBoneInfluence(transfer, value);
}

void SerializeTraits<BoneInfluence>::Describe(BoneInfluence& value, TypeTreeBuilder& builder)
{
    TransferBoneInfluence(builder, value);
}

template<class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}
ORVEL_INSTANTIATE_TRANSFER(BlendShapeVertex);

template<class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // The fields take 4 + 4 + 1 + 1 = 10 bytes; the padding brings that to the 12 of
    // kMinStreamedSize, so the next shape starts on a four-byte boundary.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(MeshBlendShape);

template<class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}
ORVEL_INSTANTIATE_TRANSFER(MeshBlendShapeChannel);

template<class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}
ORVEL_INSTANTIATE_TRANSFER(BlendShapeData);

// The pointer belongs to the channel's own string, so it holds only until that name or the
// channels vector changes.
const char* BlendShapeData::GetChannelName(int channel) const
{
    if (channel < 0 || static_cast<size_t>(channel) >= channels.size())
        return "";
    return channels[static_cast<size_t>(channel)].name.c_str();
}

// Scans in order, so the lowest index wins when names repeat. The name must not be null, because
// the string comparison reads it up to its terminator.
int BlendShapeData::FindChannelByName(const char* name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Compares the stored nameHash and never looks at the name itself; of two channels with equal
// hashes the first is returned.
int BlendShapeData::FindChannelByHash(uint32_t hash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].nameHash == hash)
            return static_cast<int>(i);
    }
    return -1;
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

const char* BlendShapeData::FindInconsistency(uint32_t vertexCount) const
{
    for (const BlendShapeVertex& vertex : vertices)
    {
        if (vertex.index >= vertexCount)
            return "a blend-shape vertex index is not below the vertex count";
    }
    for (const MeshBlendShape& shape : shapes)
    {
        // The sum is taken in 64 bits: firstVertex 4294967295 with vertexCount 2 would wrap to 1
        // in 32 bits and pass.
        if (static_cast<uint64_t>(shape.firstVertex) + shape.vertexCount > vertices.size())
            return "a blend-shape frame lies outside the blend-shape vertices";
    }
    // With one full weight per frame, the channel check below covers fullWeights as well as
    // shapes.
    if (fullWeights.size() != shapes.size())
        return "the blend-shape full weights are not one per frame";
    for (const MeshBlendShapeChannel& channel : channels)
    {
        // Both parts are signed in the stream, so negatives are refused first. With 5 frames,
        // index 3 and count 2 pass, index 4 and count 2 do not.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            static_cast<int64_t>(channel.frameIndex) + channel.frameCount > static_cast<int64_t>(shapes.size()))
            return "a blend-shape channel lies outside the blend-shape frames";
    }
    return nullptr;
}
