#pragma once
// Geometry and shader constants in Metal buffers of shared memory, written
// by the CPU in place. What is rewritten every frame lives in per-frame
// copies chosen by the frame number, reused only after the frame that last
// used them was reported completed (else a new buffer is made). A mesh's
// own buffers are rewritten in place only when no frame still drawing is
// known to read them.
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceMetal;

// A new buffer the caller holds: a copy of the bytes, or zeroed for null.
MTLBuffer* MetalNewBuffer(const void* bytes, uint64_t length);
uint8_t* MetalBufferContents(MTLBuffer* buffer, uint64_t offset);
// Reuses the buffer when its length fits and force is false (the bytes, if
// any, copied in); otherwise a new one replaces it (the old released).
MTLBuffer* MetalUpdateBuffer(MTLBuffer* buffer, bool forceNew, const void* bytes, uint64_t length,
                             uint64_t* outLength);

inline uint64_t MetalPaddedLength(uint64_t length)
{
    return (length + 63) & ~uint64_t(63);
}

// One per-frame sub-allocation buffer.
struct MetalFrameRing
{
    MTLBuffer* buffer = nullptr; // held
    uint64_t capacity = 0;       // 0 forces a new buffer on the next reservation
    uint64_t offset = 0;
    int32_t frame = 0;

    // Makes room for offset + padded length (a new buffer of exactly that
    // size when it does not fit; the offset then restarts at 0).
    void Reserve(uint64_t length);
    uint8_t* WritePointer() { return MetalBufferContents(buffer, offset); }
    void Advance(uint64_t length) { offset += MetalPaddedLength(length); }
    void Release();
};
// Ring f modulo 3 for frame f; a ring still read by an uncompleted frame is
// given up (capacity 0) so that its next reservation makes a new buffer.
MetalFrameRing* SelectMetalFrameRing(MetalFrameRing rings[3], int32_t frame);

// Temporary 16-bit index lists of the frame (quads made triangles, caller
// indices), in three process-wide rings.
class MetalSharedIndexRings
{
public:
    enum { kMinimumBytes = 0x20000 };
    static void BeginFrame(int32_t frame);
    // Room for the whole count (no upper limit; null, with an error, when
    // the device makes no buffer that large); the offset advances only when
    // the caller has drawn (Current()->Advance).
    static uint16_t* AllocateTemporaryIndices(uint32_t indexCount, uint64_t* outByteLength);
    static MetalFrameRing* Current();
    static void ReleaseAll();
};

class MetalVBO : public VBO
{
public:
    explicit MetalVBO(GfxDeviceMetal& device);
    ~MetalVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int vertexCount) override;
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned) override {}
    bool IsVertexBufferLost() const override { return false; }
    int GetBufferMemoryBytes() const override;

    bool BindForDraw(GfxDeviceMetal& device, const ChannelAssigns& channels);
    void ReleaseVertexBuffers();
    // Whether a draw of indexCount indices from firstIndexByte reads only indices the buffer holds and
    // names only vertices it holds; logs the error when not.
    bool AcceptsIndexRange(uint32_t firstIndexByte, uint32_t indexCount, int topology) const;

    MTLBuffer* VertexBuffer(int copy, int stream) const { return m_VertexBuffers[copy][stream]; }
    MTLBuffer* IndexBuffer() const { return m_IndexBuffer; }
    int CurrentCopy() const { return m_CurrentCopy; }

private:
    GfxDeviceMetal& m_Device;
    MTLBuffer* m_VertexBuffers[3][kMaxVertexStreams] = {};
    MTLBuffer* m_IndexBuffer = nullptr;
    ChannelInfo m_Channels[kShaderChannelCount];
    uint32_t m_IndexByteLength = 0;
    // The largest index held, or -1 for none.
    int m_LargestIndex = -1;
    uint32_t m_VertexCount = 0;
    uint32_t m_StreamStrides = 0;
    int m_CurrentCopy = 0;
    // The frame that last drew each copy: mapping a copy a frame not yet completed reads gives the
    // caller a new buffer.
    bool m_CopyDrawn[3] = {};
    int32_t m_CopyDrawnFrame[3] = {};
    bool m_IndexDrawn = false;
    int32_t m_IndexDrawnFrame = 0;
    // Whether a buffer drawn in that frame may still be read: the frame has not completed. An upload
    // or a map then writes into a new buffer instead.
    static bool InFlight(bool drawn, int32_t frame);
};

class DynamicMetalVBO : public DynamicVBO
{
public:
    enum { kQuadIndexCount = 98280 };
    DynamicMetalVBO(GfxDeviceMetal& device, uint64_t vertexRingBytes, uint64_t indexRingBytes);
    ~DynamicMetalVBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

    void BeginFrame(int32_t frame);
    // 76-byte vertices (shape 0 triangles, 1 strip, 2 quads, 3 lines).
    void DrawImmediate(int shape, int texCoordCount, const ChannelAssigns& channels, uint32_t vertexCount,
                       const void* vertices);
    void CreateQuadIndexBuffer();

    MetalFrameRing* CurrentVertexRing() const { return m_VertexRing; }
    MetalFrameRing* CurrentIndexRing() const { return m_IndexRing; }

private:
    GfxDeviceMetal& m_Device;
    MetalFrameRing m_IndexRings[3];
    MetalFrameRing m_VertexRings[3];
    MetalFrameRing* m_VertexRing = nullptr;
    MetalFrameRing* m_IndexRing = nullptr;
    uint32_t m_ChunkVertexOffset = 0;
    uint32_t m_ChunkIndexOffset = 0;
    // What the lent chunk reserved: a release of more is cut to it (with an error).
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    MTLBuffer* m_QuadIndexBuffer = nullptr;
};

// The shader constants of every draw: blocks in four 512 KB buffers, one
// buffer per frame; each committed block is copied forward so the next draw
// rewrites only what changed while the GPU reads the earlier copy.
class MetalConstantBufferRing
{
public:
    enum { kBufferBytes = 0x80000, kBufferCount = 4 };
    void BeginFrame(int32_t frame);
    // The device draws on after its frame's buffer went to the GPU: the next
    // buffer, chosen as a frame start chooses it, for the given frame, with
    // the current block (its layout and values) copied to its start.
    void ContinueInFrame(int32_t frame);
    // Any thread (the completion handler).
    void SetCompletedFrame(int32_t frame) { m_CompletedFrame.store(frame, std::memory_order_release); }
    void BeginBlock();
    void ReserveStage(int stage, uint32_t bytes);
    // A block larger than one buffer is refused (one logged error per size) and left empty: its
    // stages' values have no destination and nothing of it is bound.
    void FinishLayout();
    void BindStage(int stage, MTLRenderCommandEncoder* encoder);
    // Inline for the draw's path; a block that does not fit the rest of the
    // buffer moves to the next one.
    void CommitBlock()
    {
        if (m_BlockSize == 0 || m_Contents == nullptr)
            return;
        const uint32_t next = m_BlockOffset + m_BlockSize;
        if (next + m_BlockSize > kBufferBytes)
        {
            CommitBlockIntoNextBuffer();
            return;
        }
        // The copy starts where the block ends: the two never overlap.
        std::memcpy(m_Contents + next, m_Contents + m_BlockOffset, m_BlockSize);
        m_BlockOffset = next;
    }
    void Release();

    uint8_t* StageValues(int stage) { return m_Contents + m_BlockOffset + m_StageOffsets[stage]; }
    uint8_t* BlockValues() { return m_Contents + m_BlockOffset; }
    uint32_t BlockOffset() const { return m_BlockOffset; }
    uint32_t BlockSize() const { return m_BlockSize; }
    uint32_t StageOffset(int stage) const { return m_StageOffsets[stage]; }
    int CurrentBufferIndex() const { return m_CurrentBuffer; }
    // Changes whenever a block is laid out anew (its contents are then not
    // the previous block's).
    uint32_t LayoutSerial() const { return m_LayoutSerial; }
    MTLBuffer* CurrentBuffer() const { return m_Buffers[m_CurrentBuffer]; }

private:
    void MoveToNextBuffer();
    void CommitBlockIntoNextBuffer();

    uint32_t m_BlockOffset = 0;
    uint32_t m_StageOffsets[6] = {};
    uint32_t m_BlockSize = 0;
    // The bytes the stages of the block asked for; past a buffer's, the block stays empty.
    uint64_t m_RequestedBytes = 0;
    uint64_t m_ReportedTooLarge = 0;
    uint32_t m_LayoutSerial = 0;
    MTLBuffer* m_Buffers[kBufferCount] = {};
    uint8_t* m_Contents = nullptr;
    int m_CurrentBuffer = 0;
    int32_t m_CurrentFrame = 0;
    std::atomic<int32_t> m_CompletedFrame{0};
    int32_t m_LastFrameUsed[kBufferCount] = {};
};
