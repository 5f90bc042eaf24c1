#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/VBO.h"

// The ES 2.0 device's streaming buffer: chunks are written into client
// scratch memory and drawn from there; quads draw through one shared index
// buffer built on the first quad draw.
class DynamicGLES2VBO : public DynamicVBO
{
public:
    enum { kMaxQuads = 16380 };

    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    // The context is gone: forget the quad index buffer, keep its table.
    void ReleaseBuffers() override;

    // Scratch blocks of at least `bytes`; they only grow and keep no contents.
    void* GetScratchVertices(size_t bytes);
    void* GetScratchIndices(size_t bytes);
    size_t GetScratchVertexCapacity() const { return m_VertexCapacity; }
    size_t GetScratchIndexCapacity() const { return m_IndexCapacity; }
    unsigned GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }
    // The vertex bytes the last GetChunk reserved.
    size_t GetLastChunkVertexBytes() const { return m_LastChunkVertexBytes; }

private:
    void BuildQuadIndexBuffer();

    const uint8_t* m_ChannelPointers[kShaderChannelCount] = {};
    int m_Topology = 0;
    uint16_t* m_QuadTable = nullptr;
    unsigned m_QuadIndexBuffer = 0;
    uint8_t* m_ScratchVertices = nullptr;
    size_t m_VertexCapacity = 0;
    uint8_t* m_ScratchIndices = nullptr;
    size_t m_IndexCapacity = 0;
    size_t m_LastChunkVertexBytes = 0;
    // What the open chunk was asked for: the most it holds.
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
};

// Streamed geometry of immediate mode and the like: the scratch of the
// device's streaming buffer for GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER
// (null for another target), and the GL buffer to bind after writing (0:
// the data stays in client memory).
void* AcquireDynamicGLES2Data(unsigned target, size_t bytes);
unsigned FinishDynamicGLES2Data();
