#pragma once
// Vertex and index buffers of the OpenGL ES 3.0 device: per-mesh buffers
// (GLES3VBO) and the streaming buffer for immediate geometry
// (DynamicGLES3VBO), both over pooled GL buffers. A buffer the GPU may
// still read is never written: mapped streams move through a ring of three
// buffers and rewritten data goes to a fresh pooled buffer.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/VBO.h"

class DataBufferGLES30;

// One vertex attribute of a draw: from a GL buffer at an offset, or (buffer
// 0) from client memory at an address.
struct VertexAttributeGLES30
{
    uint32_t buffer = 0;
    uint64_t offset = 0;
    uint8_t format = 0; // 0 float, 1 half float, 2 unsigned byte, 3 signed byte
    uint8_t dimension = 0;
    uint16_t stride = 0;
};

struct AttributeLayoutGLES30
{
    enum { kLocations = 11 };
    uint32_t enabledMask = 0;
    VertexAttributeGLES30 attributes[kLocations];
};

// Location i reads the channel assignment's input slot kAttributeSlotsGLES30[i].
extern const int kAttributeSlotsGLES30[AttributeLayoutGLES30::kLocations];

// Points and enables the layout's attributes; arrays are enabled and
// disabled only where the enabled set changes.
void ApplyAttributeLayout(const AttributeLayoutGLES30& layout);
void DisableAllVertexAttributes();
uint32_t GetEnabledVertexAttributesGLES30();

// The GL mode and primitive count of a draw of a GfxPrimitiveType.
unsigned GLModeForTopologyGLES30(int topology);
int PrimitiveCountGLES30(int topology, int count);

class GLES3VBO : public VBO
{
public:
    GLES3VBO() = default;
    ~GLES3VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int vertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return false; }
    bool IsIndexBufferLost() const override { return false; }
    bool NeedsSourceVertices() const override { return false; }
    bool NeedsSourceIndices() const override { return true; }
    int GetBufferMemoryBytes() const override;
    // Every buffer back to the pool; the CPU copies freed.
    void ReleaseBuffers();

    // The GL buffer that receives this frame's skinned stream 0.
    unsigned AcquireSkinTarget();

    DataBufferGLES30* GetStreamBuffer(int stream, int ringSlot) const { return m_BufferStreams[stream].buffers[ringSlot]; }
    DataBufferGLES30* GetCurrentStreamBuffer(int stream) const
    {
        return m_BufferStreams[stream].buffers[m_BufferStreams[stream].ringIndex];
    }
    int GetRingIndex(int stream) const { return m_BufferStreams[stream].ringIndex; }
    DataBufferGLES30* GetIndexBuffer() const { return m_IndexBuffer; }

private:
    struct BufferStream
    {
        uint32_t channelMask = 0;
        int stride = 0;
        int ringIndex = 0;
        DataBufferGLES30* buffers[3] = {nullptr, nullptr, nullptr};
        uint8_t* cpuCopy = nullptr;
    };
    int StreamKind(int stream) const;
    int StreamBytes(int stream) const { return m_BufferStreams[stream].stride * m_VertexCount; }
    void DrawIndexed(DataBufferGLES30* indexBuffer, const ChannelAssigns& channels, int topology, int indexCount,
                     uint32_t firstIndexByte, int vertexCount);
    void BuildAttributeLayout(const ChannelAssigns& channels, AttributeLayoutGLES30& layout) const;
    void FreeStream(BufferStream& stream);

    BufferStream m_BufferStreams[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_VertexCount = 0;
    std::vector<uint16_t> m_Indices;
    // The largest index held, or -1 for none: a draw of a mesh whose indices all name held vertices
    // needs no look at its range.
    int m_LargestIndex = -1;
    DataBufferGLES30* m_IndexBuffer = nullptr;
};

class DynamicGLES3VBO : public DynamicVBO
{
public:
    DynamicGLES3VBO() = default;
    ~DynamicGLES3VBO() override { ReleaseBuffers(); }

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void ReleaseBuffers() override;

    // The chunk's buffers (null while it lives in client memory).
    DataBufferGLES30* GetChunkVertexBuffer() const { return m_VertexBuffer; }
    DataBufferGLES30* GetChunkIndexBuffer() const { return m_IndexBuffer; }
    DataBufferGLES30* GetQuadIndexBuffer(int vertexCount);

private:
    void ReleaseChunkBuffers();
    void BuildAttributeLayout(const ChannelAssigns& channels, AttributeLayoutGLES30& layout) const;

    std::vector<uint8_t> m_CpuVertices;
    std::vector<uint16_t> m_CpuIndices;
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    bool m_VertexMapped = false;
    int m_Topology = 0;
    uint32_t m_ChannelMask = 0;
    int m_VertexSize = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    // What the open chunk was asked for: the most it holds.
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
};
