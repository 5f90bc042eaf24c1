#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// One static and one dynamic batch at a time, used by the thread that owns
// the device.
namespace
{
int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct StaticBatchState
{
    uint16_t* indices = nullptr; // kMaxStaticBatchIndices entries, kept between batches
    ChannelAssigns channels;
    int primitiveType = kPrimitiveTriangles;
    int64_t startTicks = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t meshCount = 0;
    uint32_t lowestVertex = 0xFFFFFFFFu;
    uint32_t highestVertex = 0;
    bool open = false;
};
StaticBatchState s_Static;

struct DynamicBatchState
{
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    int primitiveType = kPrimitiveTriangles;
    int64_t startTicks = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t stride = 0;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    std::vector<uint16_t> quadScratch;
};
DynamicBatchState s_Dynamic;
} // namespace

void FreeStaticBatchScratch()
{
    std::free(s_Static.indices);
    s_Static.indices = nullptr;
}

void GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, int primitiveType)
{
    if (s_Static.indices == nullptr)
        s_Static.indices = static_cast<uint16_t*>(std::aligned_alloc(32, kMaxStaticBatchIndices * sizeof(uint16_t)));
    s_Static.startTicks = NowTicks();
    s_Static.channels = channels;
    s_Static.primitiveType = primitiveType;
    s_Static.indexCount = 0;
    s_Static.vertexCount = 0;
    s_Static.meshCount = 0;
    s_Static.lowestVertex = 0xFFFFFFFFu;
    s_Static.highestVertex = 0;
    s_Static.open = true;
}

void GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                uint32_t firstIndexByte, uint32_t indexCount)
{
    const bool strip = s_Static.primitiveType == kPrimitiveTriangleStrip;
    // The scratch is bounded: a mesh that does not fit whole is left out.
    const size_t needed = CountAppendedStripIndices(s_Static.indexCount, indexCount, strip);
    ORVEL_GUARD(!(s_Static.indices == nullptr || s_Static.indexCount + needed > static_cast<size_t>(kMaxStaticBatchIndices)),
                "Static batch exceeds the maximum index count; mesh not batched");
    s_Static.vertexCount += vertexCount;
    if (firstVertex < s_Static.lowestVertex)
        s_Static.lowestVertex = firstVertex;
    if (firstVertex + vertexCount > s_Static.highestVertex)
        s_Static.highestVertex = firstVertex + vertexCount;
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    s_Static.indexCount = static_cast<uint32_t>(AppendStripIndices(s_Static.indices, s_Static.indexCount, source, indexCount, strip));
    s_Static.meshCount += 1;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(s_Static.channels, s_Static.indices, s_Static.indexCount, s_Static.primitiveType,
                          static_cast<int>(s_Static.lowestVertex), static_cast<int>(s_Static.highestVertex),
                          static_cast<int>(s_Static.vertexCount));
    m_Stats.AddBatch(static_cast<int>(s_Static.meshCount), PrimitiveCountForIndices(s_Static.primitiveType, s_Static.indexCount),
                     static_cast<int>(s_Static.vertexCount), NowTicks() - s_Static.startTicks);
    s_Static.open = false;
}

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                                     uint32_t maxIndices, int primitiveType)
{
    s_Dynamic.startTicks = NowTicks();
    s_Dynamic.channels = channels;
    s_Dynamic.channelMask = channelMask;
    s_Dynamic.primitiveType = primitiveType;
    s_Dynamic.maxVertices = maxVertices;
    s_Dynamic.maxIndices = primitiveType == kPrimitiveQuads ? (maxIndices / 4) * 6 : maxIndices;
    s_Dynamic.vertexCount = 0;
    s_Dynamic.indexCount = 0;
    s_Dynamic.meshCount = 0;
    s_Dynamic.stride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask & 0x3F));
    void* vertices = nullptr;
    void* indices = nullptr;
    GetDynamicVBO().GetChunk(channelMask, maxVertices, s_Dynamic.maxIndices, DynamicVBOTopologyForPrimitive(primitiveType),
                             &vertices, &indices);
    s_Dynamic.vertices = static_cast<uint8_t*>(vertices);
    s_Dynamic.indices = static_cast<uint16_t*>(indices);
}

void GfxDevice::DynamicBatchMesh(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount)
{
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    uint32_t count = indexCount;
    if (s_Dynamic.primitiveType == kPrimitiveQuads)
    {
        const uint32_t quads = indexCount / 4;
        s_Dynamic.quadScratch.resize(static_cast<size_t>(quads) * 6);
        QuadIndicesToTriangles(s_Dynamic.quadScratch.data(), s_Dynamic.quadScratch.size() * sizeof(uint16_t), source, quads);
        source = s_Dynamic.quadScratch.data();
        count = quads * 6;
    }
    const bool strip = s_Dynamic.primitiveType == kPrimitiveTriangleStrip;
    const size_t needed = CountAppendedStripIndices(s_Dynamic.indexCount, count, strip);
    ORVEL_GUARD(!(s_Dynamic.vertices == nullptr || s_Dynamic.indices == nullptr || s_Dynamic.vertexCount + vertexCount > s_Dynamic.maxVertices || s_Dynamic.indexCount + needed > s_Dynamic.maxIndices),
                "Dynamic batch exceeds its chunk; mesh not batched");
    s_Dynamic.indexCount += static_cast<uint32_t>(AppendIndicesWithOffset(
        s_Dynamic.indices, s_Dynamic.indexCount, source, 0, count, firstVertex, s_Dynamic.vertexCount, strip));
    TransformBatchVertices(s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * s_Dynamic.stride,
                           GetWorldMatrix(), vertices, firstVertex, vertexCount, s_Dynamic.channelMask);
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.meshCount += 1;
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount,
                                   uint32_t stride, const uint16_t* indices, uint32_t indexCount)
{
    ORVEL_GUARD(!(s_Dynamic.vertices == nullptr || s_Dynamic.indices == nullptr || stride != s_Dynamic.stride || s_Dynamic.vertexCount + vertexCount > s_Dynamic.maxVertices || s_Dynamic.indexCount + indexCount > s_Dynamic.maxIndices),
                "Dynamic batch exceeds its chunk; sprite not batched");
    CopyBatchVerticesAndIndices(s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * stride,
                                s_Dynamic.indices + s_Dynamic.indexCount, matrix, vertices, vertexCount, indices,
                                indexCount, stride, s_Dynamic.vertexCount);
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.indexCount += indexCount;
    s_Dynamic.meshCount += 1;
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t packedColor)
{
    ORVEL_GUARD(!(s_Dynamic.vertices == nullptr || s_Dynamic.indices == nullptr || TintedSpriteVertexStride(s_Dynamic.channelMask) != s_Dynamic.stride || s_Dynamic.vertexCount + vertexCount > s_Dynamic.maxVertices || s_Dynamic.indexCount + indexCount > s_Dynamic.maxIndices),
                "Dynamic batch exceeds its chunk; sprite not batched");
    CopyBatchVerticesAndIndices(s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * s_Dynamic.stride,
                                s_Dynamic.indices + s_Dynamic.indexCount, s_Dynamic.channelMask, matrix, spriteVertices,
                                vertexCount, indices, indexCount, packedColor, s_Dynamic.vertexCount);
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.indexCount += indexCount;
    s_Dynamic.meshCount += 1;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(s_Dynamic.vertexCount, s_Dynamic.indexCount);
    SetWorldMatrixAndType(Matrix4x4f::Identity(), transformType);
    vbo.DrawChunk(s_Dynamic.channels);
    const int primitiveType = s_Dynamic.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : s_Dynamic.primitiveType;
    m_Stats.AddBatch(static_cast<int>(s_Dynamic.meshCount), PrimitiveCountForIndices(primitiveType, s_Dynamic.indexCount),
                     static_cast<int>(s_Dynamic.vertexCount), NowTicks() - s_Dynamic.startTicks);
    s_Dynamic.vertices = nullptr;
    s_Dynamic.indices = nullptr;
}
