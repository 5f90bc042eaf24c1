#pragma once
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/BufferedVBO.h"

class GfxCommandWriter;
class GfxDeviceClient;

// A vertex buffer of the device client. While the client writes commands,
// each operation is a command naming the buffer by its real-buffer slot,
// which the render worker fills when it makes the real buffer; the vertex
// streams that can be mapped are kept in a copy here, so mapping never
// waits for the render thread. Otherwise the real buffer is called at once.
class ThreadedVBO : public BufferedVBO
{
public:
    explicit ThreadedVBO(GfxDeviceClient& client);
    ~ThreadedVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int vertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsIndexBufferLost() const override;
    void SetNoClientVertexCopy(bool noCopy) override { m_NoClientCopy = noCopy; }
    void SetVertexStreamMode(unsigned stream, int mode) override;
    void SetIndicesDynamic(bool dynamic) override;
    // 0 until the render thread has made the real buffer.
    int GetBufferMemoryBytes() const override;
    void MarkBuffersLost() override;
    void MarkAsSkinningTarget() override;
    // A buffer with a dynamic stream loses its vertices.
    void ReleaseBuffers();

    // The cell the render worker writes the real buffer into.
    std::atomic<VBO*>* GetRealBufferSlot() const { return m_Slot; }

private:
    bool CommandPath() const;
    // The real buffer on the direct path: the one made at once, or the one
    // the worker made while this thread holds the device.
    VBO* DirectBuffer() const;
    void WriteSlotCommand(uint32_t command);
    void WriteRingSlotCommand(uint32_t command);

    GfxDeviceClient& m_Client;
    std::atomic<VBO*>* m_Slot;
    VBO* m_Direct = nullptr;
    int32_t m_VertexDataSize = 0;
    int64_t m_IndexDataSize = 0;
    bool m_NoClientCopy = false;
    bool m_VertexLost = false;
    bool m_IndexLost = false;
};

// The device client's streaming buffer: a chunk is written into client
// memory and sent to the real device's streaming buffer when released; a
// chunk released empty is not drawn. While this thread holds the device the
// chunk goes to the real buffer directly.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

private:
    GfxCommandWriter& Writer();

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    bool m_ChunkPending = false;
    // The chunk went to the real buffer (this thread held the device).
    DynamicVBO* m_DirectChunk = nullptr;
};
