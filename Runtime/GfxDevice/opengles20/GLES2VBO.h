#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/BufferedVBO.h"

// The vertex and index data of one mesh for the ES 2.0 device. Small dynamic
// data is drawn straight from client memory; the rest lives in GL buffers, a
// ring of three when a stream is rewritten often. Indices are copied: the
// caller's array may go once the update returns.
class GLES2VBO : public BufferedVBO
{
public:
    GLES2VBO() = default;
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int vertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return m_UsesVertexBuffers && m_VertexBuffers[m_CurrentBuffer] == 0; }
    bool IsIndexBufferLost() const override { return m_UsesIndexBuffer && m_IndexBuffer == 0; }
    bool NeedsSourceVertices() const override { return m_VertexBuffers[0] == 0; }
    bool NeedsSourceIndices() const override { return m_IndexBuffer == 0; }
    int GetBufferMemoryBytes() const override { return 0; }
    void MarkBuffersLost() override;
    virtual void ReleaseBuffers();

    bool UsesVertexBuffers() const { return m_UsesVertexBuffers; }
    bool UsesIndexBuffer() const { return m_UsesIndexBuffer; }
    unsigned GetVertexBuffer(int index) const { return m_VertexBuffers[index]; }
    int GetCurrentVertexBuffer() const { return m_CurrentBuffer; }
    unsigned GetIndexBuffer() const { return m_IndexBuffer; }
    unsigned GetVertexUsage() const { return m_VertexUsage; }
    unsigned GetIndexUsage() const { return m_IndexUsage; }

private:
    void UploadVertices(bool recreate);
    void UploadIndices();
    void DrawIndexed(unsigned arrayBuffer, unsigned elementBuffer, const ChannelAssigns& assigns, const void* indices,
                     int indexCount, int topology, int vertexCount);
    bool HasDynamicStream() const;
    // Whether a draw of indexCount indices from firstIndexByte reads only indices the buffer holds and
    // names only vertices it holds; logs the error when not.
    bool AcceptsIndexRange(uint32_t firstIndexByte, uint32_t indexCount) const;

    ChannelInfo m_DrawChannels[kShaderChannelCount];
    std::vector<uint16_t> m_IndexCopy;
    const uint16_t* m_Indices = nullptr;
    int m_IndexCount = 0;
    // The largest index held, or -1 for none: a draw of a mesh whose indices all name held vertices
    // needs no look at its range.
    int m_LargestIndex = -1;
    unsigned m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentBuffer = 0;
    unsigned m_IndexBuffer = 0;
    int m_IndexBufferSize = 0;
    unsigned m_VertexUsage = 0x88E4; // GL_STATIC_DRAW
    unsigned m_IndexUsage = 0x88E4;
    bool m_UsesVertexBuffers = false;
    bool m_UsesIndexBuffer = false;
    bool m_MappedWhole = false;
};
