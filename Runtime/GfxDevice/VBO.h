#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

enum { kMaxVertexStreams = 4 };

// Where one channel lies inside a vertex of its stream. Format 0 float,
// 1 half float, 2 four colour bytes, 3 signed byte; dimension 0: absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint16_t frequency = 0;
    uint8_t stride = 0;
    uint8_t dividerOp = 0;
};

struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t vertexCount = 0;
};

struct IndexBufferData
{
    const uint16_t* indices = nullptr;
    int32_t count = 0;
    // Bit T set for the topology T of every sub-mesh.
    uint32_t topologyMask = 0;
};

struct VertexStreamData
{
    uint8_t* buffer = nullptr;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
};

// The vertex and index data of one mesh on the device. Each device kind
// supplies its own; the device links every VBO it creates into its list.
class VBO
{
public:
    VBO() : m_ListNode(this) {}
    virtual ~VBO() {}
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                         uint32_t firstVertex, uint32_t vertexCount) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                   int topology, int vertexRangeBegin, int vertexRangeEnd, int vertexCount) = 0;
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& out, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    virtual bool IsVertexStreamMapped(unsigned stream) const;
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool NeedsSourceVertices() const { return false; }
    virtual bool NeedsSourceIndices() const { return false; }
    virtual void UnloadSourceVertices() {}
    virtual void SetNoClientVertexCopy(bool) {}
    virtual void SetVertexStreamMode(unsigned stream, int mode);
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    virtual int GetBufferMemoryBytes() const = 0;
    virtual void MarkBuffersLost() {}
    virtual void MarkAsSkinningTarget() {}

    // A stream past the last is logged as an error by these and by the two
    // above: it reads as mode 0 and never mapped, and no mode is set for it.
    int GetVertexStreamMode(unsigned stream) const;
    // Set on buffers of hidden meshes the engine builds for itself.
    void SetInternalMesh(bool internal) { m_IsInternalMesh = internal; }
    bool IsInternalMesh() const { return m_IsInternalMesh; }
    bool AreIndicesDynamic() const { return m_IndicesDynamic; }
    // True when a stream with channels has that usage mode.
    bool HasStreamInMode(int mode) const;

    ListNode<VBO>& GetListNode() { return m_ListNode; }

protected:
    // Whether the stream index names one of a buffer's streams; logs "Cannot <action> vertex stream ..."
    // when not.
    static bool VertexStreamInRange(unsigned stream, const char* action);

    ListNode<VBO> m_ListNode;
    StreamInfo m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams] = {0, 0, 0, 0};
    uint8_t m_IsStreamMapped[kMaxVertexStreams] = {0, 0, 0, 0};
    bool m_IndicesDynamic = false;
    bool m_IsInternalMesh = false;
};

// Chunk topology codes of the streaming buffer (not GfxPrimitiveType).
enum DynamicVBOTopology
{
    kDynamicVBOTriangles = 0,
    kDynamicVBOTriangleStripNoIndices = 1,
    kDynamicVBOQuadsNoIndices = 2,
    kDynamicVBOTriangleStrip = 3,
    kDynamicVBOLines = 4,
    kDynamicVBOPoints = 5,
    kDynamicVBOTrianglesAlt = 6,
};

// The device's one streaming buffer: a writer asks for a chunk, writes
// vertices (in the default packed layout) and indices, releases it with the
// counts it really wrote and draws it.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() {}
    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels) = 0;
    virtual void ReleaseBuffers() {}

protected:
    uint32_t m_LastChunkShaderChannelMask = 0;
    uint32_t m_LastChunkStride = 0;
    int32_t m_LastChunkVertices = 0;
    int32_t m_LastChunkIndices = 0;
    int32_t m_LastTopology = 0;
    bool m_LendedChunk = false;
};

// Keeps the counts a chunk is released with to the ones it was asked for
// (nothing past those exists to draw), with a logged error when they were
// more. Index counts of topologies without indices are left as they are.
void KeepReleasedChunkCounts(uint32_t& vertices, uint32_t& indices, uint32_t maxVertices, uint32_t maxIndices,
                             bool indexedTopology);

// Sizes, formats and dimensions of streamed vertex channels (12, 12, 4, 8, 8, 16 bytes).
int DefaultChannelByteSize(int channel);
int DefaultChannelFormat(int channel);
int DefaultChannelDimension(int channel);
// Sum of the default sizes of the channels in bits 0-5 of the mask.
int GetDefaultVertexStride(uint32_t channelMask);

// Writes (a, b, c), (a, c, d) for each of min(bytes / 12, quadCount) quads;
// returns the end of what it wrote.
uint16_t* QuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quads, size_t quadCount);
