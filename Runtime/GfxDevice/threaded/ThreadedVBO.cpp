#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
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
    int32_t dataSize = buffer.bufferSize;
    if (CommandPath())
    {
        // A vertex count no copy takes is logged here, once: the layout goes on with no vertices, which
        // neither the client's copy nor the real buffer logs again.
        VertexBufferData sent = buffer;
        if (!AcceptsVertexCount(buffer))
        {
            sent.vertexCount = 0;
            sent.buffer = nullptr;
            sent.bufferSize = 0;
        }
        dataSize = sent.bufferSize;
        WriteSlotCommand(kGfxCmd_VBO_UpdateVertexData);
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteRecord(sent, 8);
        if (sent.buffer != nullptr)
            writer.WritePayload(sent.buffer, sent.bufferSize > 0 ? size_t(sent.bufferSize) : 0);
        if (m_NoClientCopy)
            FreeVertexCopy();
        else
            CopyDynamicStreams(sent);
    }
    else if (VBO* real = DirectBuffer())
    {
        real->UpdateVertexData(buffer);
    }
    m_VertexDataSize = dataSize;
    m_VertexLost = false;
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    if (CommandPath())
    {
        WriteSlotCommand(kGfxCmd_VBO_UpdateIndexData);
        GfxCommandWriter& writer = m_Client.GetWriter();
        const int32_t count = buffer.count > 0 ? buffer.count : 0;
        // A count with no indices goes as it is, marked as having none: the worker hands the real
        // buffer no indices, as the direct path does, and no bytes follow for it to read.
        const bool hasIndices = buffer.indices != nullptr && count > 0;
        writer.WriteValue<int32_t>(count);
        writer.WriteValue<uint32_t>(buffer.topologyMask);
        writer.WriteValue<uint32_t>(hasIndices ? 1u : 0u);
        if (hasIndices)
            writer.WritePayload(buffer.indices, 2 * size_t(count));
    }
    else if (VBO* real = DirectBuffer())
    {
        real->UpdateIndexData(buffer);
    }
    m_IndexDataSize = buffer.indices != nullptr && buffer.count > 0 ? 2 * int64_t(buffer.count) : 0;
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
    // A count with no indices draws nothing: the command would carry none while its replay read the
    // count of them, and a real buffer reads them from the pointer as well.
    if (indices == nullptr && indexCount != 0)
    {
        ErrorString(FormatString("Cannot draw %u custom indices: none were given", indexCount));
        return;
    }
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
    // Checked here for both paths: a real buffer takes the index as it is.
    if (!VertexStreamInRange(stream, "map"))
        return false;
    if (CommandPath())
    {
        // The copy holds the streams that were mappable at the last vertex update. One made mappable
        // since has no bytes in it: mapped, it would hand out no stride (or room), while the real
        // buffer has the stream and the replayed unmap would write nothing into it.
        if (m_StreamModes[stream] != 0 && GetVertexData() != nullptr && m_Streams[stream].channelMask == 0)
        {
            ErrorString(FormatString("Cannot map vertex stream %u: it was made mappable after the last vertex "
                                     "update, which has to come again first",
                                     stream));
            return false;
        }
        return BufferedVBO::MapVertexStream(out, stream);
    }
    VBO* real = DirectBuffer();
    m_IsStreamMapped[stream] = real != nullptr && real->MapVertexStream(out, stream) ? 1 : 0;
    return m_IsStreamMapped[stream] != 0;
}

void ThreadedVBO::UnmapVertexStream(unsigned stream)
{
    if (!VertexStreamInRange(stream, "unmap"))
        return;
    if (CommandPath())
    {
        // Only what a map of the copy handed out is sent: the replay maps the real stream to write the
        // bytes in, and a real buffer may drop a mapped stream's contents with nothing to take their place.
        const bool mapped = m_IsStreamMapped[stream] != 0;
        BufferedVBO::UnmapVertexStream(stream);
        const uint32_t bytes = GetVertexData() != nullptr ? uint32_t(GetVertexCount()) * m_Streams[stream].stride : 0;
        if (!mapped || bytes == 0)
            return;
        GfxCommandWriter& writer = m_Client.GetWriter();
        writer.WriteCommand(kGfxCmd_VBO_UnmapVertexStream);
        writer.WriteRecord(GfxCmdVBOStream{reinterpret_cast<uintptr_t>(m_Slot), int32_t(stream), int32_t(bytes)}, 8);
        writer.WriteChunkedArray(GetStreamData(int(stream)), bytes);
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
    if (!VertexStreamInRange(stream, "set the mode of") || m_StreamModes[stream] == mode)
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
    m_LastChunkStride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask & 0x3F));
    // As the devices do: a chunk asked for with no vertex maximum still holds eight vertices, and one
    // whose vertices or indices pass what a chunk's counts hold is not reserved (its release and draw
    // then do nothing). Reserved as asked, such a size cannot be allocated.
    const uint32_t vertices = maxVertices == 0 ? 8 : maxVertices;
    constexpr uint64_t kLargestChunkBytes = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (static_cast<uint64_t>(vertices) * m_LastChunkStride > kLargestChunkBytes ||
        2 * static_cast<uint64_t>(maxIndices) > kLargestChunkBytes)
    {
        ErrorString("Dynamic geometry chunk of " + std::to_string(maxVertices) + " vertices and " +
                    std::to_string(maxIndices) + " indices could not be reserved");
        m_LendedChunk = false;
        m_ChunkPending = false;
        m_LastChunkShaderChannelMask = 0;
        m_LastChunkVertices = 0;
        m_LastChunkIndices = 0;
        return false;
    }
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastTopology = topology;
    m_LastChunkVertices = static_cast<int32_t>(vertices);
    m_LastChunkIndices = static_cast<int32_t>(maxIndices);
    m_Vertices.resize(size_t(vertices) * m_LastChunkStride);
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
    // Nothing past what the chunk reserved exists to send. A lent chunk released with more is logged as
    // the devices log it; one never reserved was logged when it was refused.
    if (m_LendedChunk)
    {
        const bool indexedTopology =
            m_LastTopology != kDynamicVBOTriangleStripNoIndices && m_LastTopology != kDynamicVBOQuadsNoIndices;
        KeepReleasedChunkCounts(actualVertices, actualIndices, uint32_t(m_LastChunkVertices),
                                uint32_t(m_LastChunkIndices), indexedTopology);
    }
    m_LendedChunk = false;
    actualVertices = std::min<uint32_t>(actualVertices, uint32_t(m_LastChunkVertices));
    actualIndices = std::min<uint32_t>(actualIndices, uint32_t(m_Indices.size()));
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
