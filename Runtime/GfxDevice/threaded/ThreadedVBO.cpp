#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedVBO::ThreadedVBO(GfxDeviceClient& client) : m_Client(client), m_Slot(new std::atomic<VBO*>(nullptr))
{
    // Only a threaded client has a ring: one that records without a render
    // thread makes the buffer at once.
    if (m_Client.IsSerializing() && m_Client.IsThreaded())
    {
        // Made on the render thread; every later command names the slot.
        WriteRingSlotCommand(kGfxCmd_VBO_Create);
        return;
    }
    m_Direct = m_Client.GetRealDevice().CreateVBO();
    m_Slot->store(m_Direct, std::memory_order_release);
}

ThreadedVBO::~ThreadedVBO()
{
    if (m_Client.IsSerializing() && m_Client.IsThreaded())
    {
        // The worker deletes the real buffer and frees the slot.
        WriteRingSlotCommand(kGfxCmd_VBO_Destroy);
        return;
    }
    if (VBO* real = DirectBuffer())
        m_Client.GetRealDevice().DeleteVBO(real);
    delete m_Slot;
}

// Creation and destruction go to the ring also while a list records: the
// buffer outlives the recording.
void ThreadedVBO::WriteRingSlotCommand(uint32_t command)
{
    GfxCommandWriter& ring = m_Client.GetRingWriter();
    ring.WriteCommand(command);
    ring.WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(m_Slot));
    ring.Submit();
}

bool ThreadedVBO::CommandPath() const
{
    return m_Client.IsSerializing();
}

VBO* ThreadedVBO::DirectBuffer() const
{
    return m_Direct != nullptr ? m_Direct : m_Slot->load(std::memory_order_acquire);
}

void ThreadedVBO::WriteSlotCommand(uint32_t command)
{
    GfxCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommand(command);
    writer.WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(m_Slot));
}

void ThreadedVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    if (CommandPath())
    {
        WriteSlotCommand(kGfxCmd_VBO_UpdateVertexData);
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteRecord(buffer, 8);
        if (buffer.buffer != nullptr)
            writer.WritePayload(buffer.buffer, buffer.bufferSize > 0 ? size_t(buffer.bufferSize) : 0);
        if (m_NoClientCopy)
            FreeVertexCopy();
        else
            CopyDynamicStreams(buffer);
    }
    else if (VBO* real = DirectBuffer())
    {
        real->UpdateVertexData(buffer);
    }
    m_VertexDataSize = buffer.bufferSize;
    m_VertexLost = false;
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    if (CommandPath())
    {
        WriteSlotCommand(kGfxCmd_VBO_UpdateIndexData);
        GfxCommandWriter& writer = m_Client.GetWriter();
        const int32_t count = buffer.count > 0 ? buffer.count : 0;
        writer.WriteValue<int32_t>(count);
        writer.WriteValue<uint32_t>(buffer.topologyMask);
        // The reader takes 2 x count bytes whatever the record holds: without
        // indices they go as zeros, or the worker would lose step (a large
        // payload goes in chunks, which copy from a source).
        std::vector<uint16_t> zeros;
        const void* indices = buffer.indices;
        if (indices == nullptr && count > 0)
        {
            zeros.assign(static_cast<size_t>(count), 0);
            indices = zeros.data();
        }
        writer.WritePayload(indices, 2 * size_t(count));
    }
    else if (VBO* real = DirectBuffer())
    {
        real->UpdateIndexData(buffer);
    }
    m_IndexDataSize = 2 * (buffer.count > 0 ? buffer.count : 0);
    m_IndexLost = false;
}

void ThreadedVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                          uint32_t firstVertex, uint32_t vertexCount)
{
    m_Client.BeforeDrawCall(false);
    if (!CommandPath())
    {
        if (VBO* real = DirectBuffer())
            real->DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        return;
    }
    GfxCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommand(kGfxCmd_VBO_Draw);
    writer.WriteRecord(GfxCmdVBODraw{reinterpret_cast<uintptr_t>(m_Slot), channels, firstIndexByte, indexCount,
                                     topology, firstVertex, vertexCount, 0},
                       8);
    writer.Submit();
}

void ThreadedVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                    int topology, int vertexRangeBegin, int vertexRangeEnd, int vertexCount)
{
    m_Client.BeforeDrawCall(false);
    if (!CommandPath())
    {
        if (VBO* real = DirectBuffer())
            real->DrawCustomIndexed(channels, indices, indexCount, topology, vertexRangeBegin, vertexRangeEnd,
                                    vertexCount);
        return;
    }
    GfxCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommand(kGfxCmd_VBO_DrawCustomIndexed);
    writer.WriteRecord(GfxCmdVBODrawCustom{reinterpret_cast<uintptr_t>(m_Slot), channels, int32_t(indexCount),
                                           topology, vertexRangeBegin, vertexRangeEnd, vertexCount, 0},
                       8);
    writer.WriteChunkedArray(indices, indices != nullptr ? 2 * size_t(indexCount) : 0);
}

void ThreadedVBO::Recreate()
{
    if (CommandPath())
        return WriteSlotCommand(kGfxCmd_VBO_Recreate);
    if (VBO* real = DirectBuffer())
        real->Recreate();
}

bool ThreadedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    if (CommandPath())
        return BufferedVBO::MapVertexStream(out, stream);
    VBO* real = DirectBuffer();
    m_IsStreamMapped[stream] = real != nullptr && real->MapVertexStream(out, stream) ? 1 : 0;
    return m_IsStreamMapped[stream] != 0;
}

void ThreadedVBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    if (CommandPath())
    {
        BufferedVBO::UnmapVertexStream(stream);
        const uint32_t bytes = GetVertexData() != nullptr ? uint32_t(GetVertexCount()) * m_Streams[stream].stride : 0;
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteCommand(kGfxCmd_VBO_UnmapVertexStream);
        writer.WriteRecord(GfxCmdVBOStream{reinterpret_cast<uintptr_t>(m_Slot), int32_t(stream), int32_t(bytes)}, 8);
        writer.WriteChunkedArray(bytes != 0 ? GetStreamData(int(stream)) : nullptr, bytes);
    }
    else if (VBO* real = DirectBuffer())
    {
        real->UnmapVertexStream(stream);
    }
    m_IsStreamMapped[stream] = 0;
}

bool ThreadedVBO::IsVertexBufferLost() const
{
    return m_Direct != nullptr ? m_Direct->IsVertexBufferLost() : m_VertexLost;
}

bool ThreadedVBO::IsIndexBufferLost() const
{
    return m_Direct != nullptr ? m_Direct->IsIndexBufferLost() : m_IndexLost;
}

void ThreadedVBO::SetVertexStreamMode(unsigned stream, int mode)
{
    if (stream >= kMaxVertexStreams || m_StreamModes[stream] == mode)
        return;
    m_StreamModes[stream] = static_cast<uint8_t>(mode);
    if (CommandPath())
    {
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteCommand(kGfxCmd_VBO_SetVertexStreamMode);
        writer.WriteRecord(GfxCmdVBOStream{reinterpret_cast<uintptr_t>(m_Slot), int32_t(stream), mode}, 8);
    }
    else if (VBO* real = DirectBuffer())
    {
        real->SetVertexStreamMode(stream, mode);
    }
}

void ThreadedVBO::SetIndicesDynamic(bool dynamic)
{
    if (m_IndicesDynamic == dynamic)
        return;
    m_IndicesDynamic = dynamic;
    if (CommandPath())
    {
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteCommand(kGfxCmd_VBO_SetIndicesDynamic);
        writer.WriteRecord(GfxCmdVBOStream{reinterpret_cast<uintptr_t>(m_Slot), dynamic ? 1 : 0, 0}, 8);
    }
    else if (VBO* real = DirectBuffer())
    {
        real->SetIndicesDynamic(dynamic);
    }
}

int ThreadedVBO::GetBufferMemoryBytes() const
{
    const VBO* real = DirectBuffer();
    return real != nullptr ? real->GetBufferMemoryBytes() : 0;
}

void ThreadedVBO::MarkBuffersLost()
{
    m_VertexLost = true;
    m_IndexLost = true;
}

void ThreadedVBO::MarkAsSkinningTarget()
{
    if (CommandPath())
        return WriteSlotCommand(kGfxCmd_VBO_LastOperation);
    if (VBO* real = DirectBuffer())
        real->MarkAsSkinningTarget();
}

void ThreadedVBO::ReleaseBuffers()
{
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        if (m_StreamModes[stream] == 2)
            m_VertexLost = true;
    }
}

GfxCommandWriter& ThreadedDynamicVBO::Writer()
{
    return m_Client.GetWriter();
}

bool ThreadedDynamicVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                                  void** outVertices, void** outIndices)
{
    m_DirectChunk = nullptr;
    if (!m_Client.IsSerializing())
    {
        m_DirectChunk = &m_Client.GetRealDevice().GetDynamicVBO();
        return m_DirectChunk->GetChunk(channelMask, maxVertices, maxIndices, topology, outVertices, outIndices);
    }
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastTopology = topology;
    m_LastChunkStride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask & 0x3F));
    m_LastChunkVertices = static_cast<int32_t>(maxVertices);
    m_LastChunkIndices = static_cast<int32_t>(maxIndices);
    m_Vertices.resize(size_t(maxVertices) * m_LastChunkStride);
    m_Indices.resize(maxIndices);
    if (outVertices != nullptr)
        *outVertices = m_Vertices.data();
    if (outIndices != nullptr)
        *outIndices = m_Indices.data();
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    if (m_DirectChunk != nullptr)
        return m_DirectChunk->ReleaseChunk(actualVertices, actualIndices);
    m_LendedChunk = false;
    if (actualVertices == 0)
    {
        m_ChunkPending = false;
        return;
    }
    // A chunk asked for with indices is drawn only with some.
    if (m_LastChunkIndices != 0)
    {
        m_ChunkPending = actualIndices != 0;
        if (actualIndices == 0)
            return;
    }
    else
    {
        m_ChunkPending = true;
    }
    actualVertices = std::min<uint32_t>(actualVertices, uint32_t(m_LastChunkVertices));
    actualIndices = std::min<uint32_t>(actualIndices, uint32_t(m_Indices.size()));
    GfxCommandWriter& writer = Writer();
    writer.WriteCommand(kGfxCmd_DynVBO_ReleaseChunk);
    const uint32_t record[5] = {m_LastChunkShaderChannelMask, m_LastChunkStride, actualVertices, actualIndices,
                                uint32_t(m_LastTopology)};
    writer.WriteBytes(record, sizeof(record), 4);
    writer.WriteChunkedArray(m_Vertices.data(), size_t(actualVertices) * m_LastChunkStride);
    if (actualIndices != 0)
        writer.WriteChunkedArray(m_Indices.data(), 2 * size_t(actualIndices));
    writer.Submit();
}

void ThreadedDynamicVBO::DrawChunk(const ChannelAssigns& channels)
{
    if (m_DirectChunk != nullptr)
        return m_DirectChunk->DrawChunk(channels);
    if (!m_ChunkPending)
        return;
    m_Client.BeforeDrawCall(false);
    GfxCommandWriter& writer = Writer();
    writer.WriteCommand(kGfxCmd_DynVBO_DrawChunk);
    writer.WriteRecord(channels, 4);
    writer.Submit();
}
