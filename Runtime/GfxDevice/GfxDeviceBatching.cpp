/*
 * Merges many small meshes into one draw call, in two ways. A static batch gathers only indices in
 * a scratch array on the CPU, and the vertices stay in the vertex buffer that is given when the
 * batch ends. A dynamic batch writes both vertices and indices into a chunk of the device's
 * dynamic vertex buffer, with mesh vertices already moved to world space. Both go through begin,
 * add and end calls that share file-level state, so the counts left by one call decide where the
 * next one writes. A mesh or sprite that fails a check is left out whole, and the batch goes on
 * without it.
 */
#include <chrono>
#include <cstdint>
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
// Nanoseconds from a clock that never runs backwards; only the difference between two readings
// means anything.
int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Vertex numbers here are those of the shared vertex buffer, since meshes are appended without
// moving their vertices.
struct StaticBatchState
{
    uint16_t* indices = nullptr; // kMaxStaticBatchIndices entries, kept between batches
    ChannelAssigns channels;
    int primitiveType = kPrimitiveTriangles;
    int64_t startTicks = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t meshCount = 0;
    // The range starts inside out, so that the first mesh sets both ends.
    uint32_t lowestVertex = 0xFFFFFFFFu;
    // One past the last vertex used, not the last vertex itself.
    uint32_t highestVertex = 0;
    bool open = false;
};
StaticBatchState s_Static;

// The vertex and index pointers lead into a chunk obtained from the dynamic vertex buffer, so they
// are not freed here. They are null once a batch has ended, and that is what turns away late
// additions.
struct DynamicBatchState
{
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    int primitiveType = kPrimitiveTriangles;
    int64_t startTicks = 0;
    uint32_t maxVertices = 0;
    // Counted in indices as stored, so for quads this is the size after conversion to triangles.
    uint32_t maxIndices = 0;
    uint32_t stride = 0;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    // Holds one mesh's converted quads; its memory is reused by later meshes.
    std::vector<uint16_t> quadScratch;
    bool open = false;
};
DynamicBatchState s_Dynamic;

// Whether the batch has room for more vertices and indices; the counts are
// compared with what is left, so that no sum can wrap.
bool DynamicBatchHasRoom(uint64_t vertexCount, uint64_t indexCount)
{
    // The subtractions cannot go below zero because a mesh or sprite is counted only after passing
    // this test. With a limit of 1000 vertices and 900 held, 100 more fit and 101 do not.
    return s_Dynamic.vertices != nullptr && s_Dynamic.indices != nullptr &&
           vertexCount <= s_Dynamic.maxVertices - s_Dynamic.vertexCount &&
           indexCount <= s_Dynamic.maxIndices - s_Dynamic.indexCount;
}

// Whether every channel of the mask the source has lies inside its buffer
// for vertexCount vertices from firstVertex (a source without a buffer is
// read as zeros).
bool SourceVerticesInBuffer(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                            uint32_t channelMask)
{
    // An empty range must leave early: with firstVertex 0, the last vertex below would wrap to a
    // huge number.
    if (vertexCount == 0 || vertices.buffer == nullptr)
        return true;
    const uint64_t lastVertex = static_cast<uint64_t>(firstVertex) + vertexCount - 1;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = vertices.channels[c];
        // A channel of dimension zero is absent from the source, so it has no bytes to check.
        if (!(channelMask & (1u << c)) || channel.dimension == 0)
            continue;
        // Tested before the stream number is used as an array index.
        if (channel.stream >= kMaxVertexStreams)
            return false;
        const StreamInfo& stream = vertices.streams[channel.stream];
        // Testing the last vertex covers the earlier ones. For a 12-byte channel at offset 12 in a
        // stream at offset 0 with stride 32, vertex 9 ends at 12 + 288 + 12 = 312, so the buffer
        // needs at least 312 bytes.
        const uint64_t end = static_cast<uint64_t>(stream.offset) + channel.offset + lastVertex * stream.stride +
                             static_cast<uint64_t>(DefaultChannelByteSize(c));
        // A negative size would become a huge one in the cast, so it is ruled out first.
        if (vertices.bufferSize < 0 || end > static_cast<uint64_t>(vertices.bufferSize))
            return false;
    }
    return true;
}
} // namespace

// Also closes an open batch, whose indices are lost with the array. The next BeginStaticBatching
// allocates again.
void FreeStaticBatchScratch()
{
    std::free(s_Static.indices);
    s_Static.indices = nullptr;
    s_Static.indexCount = 0;
    s_Static.open = false;
}

void GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, int primitiveType)
{
    // Allocated on first use and then kept. If the allocation fails the pointer stays null, which
    // StaticBatchMesh checks before it appends.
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

// Adds a mesh's indices to the scratch and widens the vertex range. Everything is checked before
// any state changes, so a refused mesh leaves the batch as it was.
void GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                uint32_t firstIndexByte, uint32_t indexCount)
{
    ORVEL_GUARD(s_Static.open, "Static batch mesh outside BeginStaticBatching and EndStaticBatching; mesh not batched");
    ORVEL_GUARD(indices != nullptr || indexCount == 0, "Static batch mesh has indices but no index data; mesh not batched");
    // The batch's vertex range and count are handed to the buffer as ints.
    const uint64_t kLargestVertexRange = static_cast<uint64_t>(INT32_MAX);
    ORVEL_GUARD(static_cast<uint64_t>(firstVertex) + vertexCount <= kLargestVertexRange &&
                    static_cast<uint64_t>(s_Static.vertexCount) + vertexCount <= kLargestVertexRange,
                "Static batch mesh vertex range is too large; mesh not batched");
    const bool strip = s_Static.primitiveType == kPrimitiveTriangleStrip;
    // The scratch is bounded: a mesh that does not fit whole is left out.
    const size_t needed = CountAppendedStripIndices(s_Static.indexCount, indexCount, strip);
    ORVEL_GUARD(!(s_Static.indices == nullptr || s_Static.indexCount + needed > static_cast<size_t>(kMaxStaticBatchIndices)),
                "Static batch exceeds the maximum index count; mesh not batched");
    s_Static.vertexCount += vertexCount;
    if (firstVertex < s_Static.lowestVertex)
        s_Static.lowestVertex = firstVertex;
    // Meshes at vertex 100 with 20 vertices and at 300 with 50 give a range of 100 to 350, while
    // vertexCount is only 70.
    if (firstVertex + vertexCount > s_Static.highestVertex)
        s_Static.highestVertex = firstVertex + vertexCount;
    // The offset is in bytes, so it is added to a byte pointer: 12 skips six 16-bit indices.
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    // The helper returns the new total, so it is assigned, not added.
    s_Static.indexCount = static_cast<uint32_t>(AppendStripIndices(s_Static.indices, s_Static.indexCount, source, indexCount, strip));
    s_Static.meshCount += 1;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType)
{
    // Without an open batch the scratch holds an earlier batch, or nothing.
    ORVEL_GUARD(s_Static.open, "EndStaticBatching without BeginStaticBatching; nothing drawn");
    // One matrix serves the whole batch, so the meshes must already share a space.
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(s_Static.channels, s_Static.indices, s_Static.indexCount, s_Static.primitiveType,
                          static_cast<int>(s_Static.lowestVertex), static_cast<int>(s_Static.highestVertex),
                          static_cast<int>(s_Static.vertexCount));
    m_Stats.AddBatch(static_cast<int>(s_Static.meshCount), PrimitiveCountForIndices(s_Static.primitiveType, s_Static.indexCount),
                     static_cast<int>(s_Static.vertexCount), NowTicks() - s_Static.startTicks);
    // The scratch keeps its contents and memory; only this flag marks the batch as finished.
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
    // Each quad of 4 indices is stored as two triangles of 6, so room for 100 quad indices becomes
    // room for 150.
    s_Dynamic.maxIndices = primitiveType == kPrimitiveQuads ? (maxIndices / 4) * 6 : maxIndices;
    s_Dynamic.vertexCount = 0;
    s_Dynamic.indexCount = 0;
    s_Dynamic.meshCount = 0;
    s_Dynamic.stride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask & 0x3F));
    // If the chunk request leaves these null, DynamicBatchHasRoom refuses whatever is added.
    void* vertices = nullptr;
    void* indices = nullptr;
    GetDynamicVBO().GetChunk(channelMask, maxVertices, s_Dynamic.maxIndices, DynamicVBOTopologyForPrimitive(primitiveType),
                             &vertices, &indices);
    s_Dynamic.vertices = static_cast<uint8_t*>(vertices);
    s_Dynamic.indices = static_cast<uint16_t*>(indices);
    s_Dynamic.open = true;
}

// Appends the indices first and the vertices second, and moves the counts only after the indices
// are accepted. A mesh refused midway may leave indices past the current end, but they are not
// counted and the next mesh writes over them.
void GfxDevice::DynamicBatchMesh(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount)
{
    ORVEL_GUARD(indices != nullptr || indexCount == 0, "Dynamic batch mesh has indices but no index data; mesh not batched");
    ORVEL_GUARD(SourceVerticesInBuffer(vertices, firstVertex, vertexCount, s_Dynamic.channelMask),
                "Dynamic batch mesh vertices lie past its vertex data; mesh not batched");
    const bool quads = s_Dynamic.primitiveType == kPrimitiveQuads;
    const bool strip = s_Dynamic.primitiveType == kPrimitiveTriangleStrip;
    // Indices left over from an incomplete quad are dropped: 10 indices make 2 quads, hence 12
    // triangle indices.
    const uint32_t count = quads ? (indexCount / 4) * 6 : indexCount;
    // Quads are converted only once they are known to fit.
    const size_t needed = quads ? static_cast<size_t>(indexCount / 4) * 6
                                : CountAppendedStripIndices(s_Dynamic.indexCount, indexCount, strip);
    ORVEL_GUARD(DynamicBatchHasRoom(vertexCount, needed), "Dynamic batch exceeds its chunk; mesh not batched");
    const uint16_t* source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices) + firstIndexByte);
    if (quads)
    {
        s_Dynamic.quadScratch.resize(needed);
        QuadIndicesToTriangles(s_Dynamic.quadScratch.data(), s_Dynamic.quadScratch.size() * sizeof(uint16_t), source,
                               indexCount / 4);
        // From here on quads are handled as a plain triangle list.
        source = s_Dynamic.quadScratch.data();
    }
    // An index naming a vertex outside the mesh's own would name another
    // mesh's vertex in the chunk, or one past those it holds.
    const size_t written = AppendIndicesWithOffset(s_Dynamic.indices, s_Dynamic.indexCount, source, 0, count,
                                                   firstVertex, vertexCount, s_Dynamic.vertexCount, strip);
    ORVEL_GUARD(written != kBatchIndexOutOfRange,
                "Dynamic batch mesh has an index outside its own vertices; mesh not batched");
    // Unlike the static helper, this one returns the number added, not the total.
    s_Dynamic.indexCount += static_cast<uint32_t>(written);
    // The world matrix in force now is applied to the vertices, which lets meshes with different
    // matrices share a draw.
    TransformBatchVertices(s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * s_Dynamic.stride,
                           GetWorldMatrix(), vertices, firstVertex, vertexCount, s_Dynamic.channelMask);
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.meshCount += 1;
}

// Takes vertices already laid out as the batch expects. Sprite indices get no quad conversion or
// strip handling, so they must already suit the topology that is drawn.
void GfxDevice::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount,
                                   uint32_t stride, const uint16_t* indices, uint32_t indexCount)
{
    ORVEL_GUARD((vertices != nullptr || vertexCount == 0) && (indices != nullptr || indexCount == 0),
                "Dynamic batch sprite has counts but no data; sprite not batched");
    // A different stride would put the vertices at wrong offsets in the chunk, so it has to match
    // exactly.
    ORVEL_GUARD(stride == s_Dynamic.stride && DynamicBatchHasRoom(vertexCount, indexCount),
                "Dynamic batch exceeds its chunk; sprite not batched");
    // Both outputs start at the current ends of the chunk, and the vertices already held are
    // passed as the base for the new indices.
    const bool inRange = CopyBatchVerticesAndIndices(
        s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * stride, s_Dynamic.indices + s_Dynamic.indexCount,
        matrix, vertices, vertexCount, indices, indexCount, stride, s_Dynamic.vertexCount);
    ORVEL_GUARD(inRange, "Dynamic batch sprite has an index past its vertices; sprite not batched");
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.indexCount += indexCount;
    s_Dynamic.meshCount += 1;
}

// Variant that gives the sprite one packed colour. The vertex layout follows from the channel
// mask, so the stride is worked out here and not passed in.
void GfxDevice::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t packedColor)
{
    ORVEL_GUARD((spriteVertices != nullptr || vertexCount == 0) && (indices != nullptr || indexCount == 0),
                "Dynamic batch sprite has counts but no data; sprite not batched");
    ORVEL_GUARD(TintedSpriteVertexStride(s_Dynamic.channelMask) == s_Dynamic.stride &&
                    DynamicBatchHasRoom(vertexCount, indexCount),
                "Dynamic batch exceeds its chunk; sprite not batched");
    const uint32_t written = CopyBatchVerticesAndIndices(
        s_Dynamic.vertices + static_cast<size_t>(s_Dynamic.vertexCount) * s_Dynamic.stride,
        s_Dynamic.indices + s_Dynamic.indexCount, s_Dynamic.channelMask, matrix, spriteVertices, vertexCount, indices,
        indexCount, packedColor, s_Dynamic.vertexCount);
    // Zero is the refusal value here, where the other overload returns false.
    ORVEL_GUARD(written != 0, "Dynamic batch sprite has an index past its vertices; sprite not batched");
    s_Dynamic.vertexCount += vertexCount;
    s_Dynamic.indexCount += indexCount;
    s_Dynamic.meshCount += 1;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    // Without an open batch the counts are an earlier batch's, already drawn.
    ORVEL_GUARD(s_Dynamic.open, "EndDynamicBatching without BeginDynamicBatching; nothing drawn");
    s_Dynamic.open = false;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk is handed back with the counts really used, before it is drawn.
    vbo.ReleaseChunk(s_Dynamic.vertexCount, s_Dynamic.indexCount);
    // Mesh vertices were transformed when they were added; a second world matrix would move them
    // twice.
    SetWorldMatrixAndType(Matrix4x4f::Identity(), transformType);
    vbo.DrawChunk(s_Dynamic.channels);
    // Quads were stored as triangles and are counted as such: 12 indices are 4 triangles.
    const int primitiveType = s_Dynamic.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : s_Dynamic.primitiveType;
    m_Stats.AddBatch(static_cast<int>(s_Dynamic.meshCount), PrimitiveCountForIndices(primitiveType, s_Dynamic.indexCount),
                     static_cast<int>(s_Dynamic.vertexCount), NowTicks() - s_Dynamic.startTicks);
    // Makes DynamicBatchHasRoom fail until the next BeginDynamicBatching supplies a new chunk.
    s_Dynamic.vertices = nullptr;
    s_Dynamic.indices = nullptr;
}
