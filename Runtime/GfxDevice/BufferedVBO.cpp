#include "Runtime/GfxDevice/BufferedVBO.h"
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"

BufferedVBO::~BufferedVBO()
{
    UnloadSourceVertices();
}

void BufferedVBO::CopyVertexData(const VertexBufferData& data, bool onlyMappableStreams)
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    size_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& source = data.streams[s];
        const bool passes = !onlyMappableStreams || m_StreamModes[s] == 1 || m_StreamModes[s] == 2;
        if (!passes || source.channelMask == 0)
        {
            m_Streams[s] = StreamInfo();
            continue;
        }
        m_Streams[s] = source;
        m_Streams[s].offset = static_cast<uint32_t>(running);
        const size_t bytes = static_cast<size_t>(data.vertexCount) * source.stride;
        running += (bytes + 15) & ~static_cast<size_t>(15);
    }
    m_PackedSize = static_cast<int32_t>(running);
    m_VertexCount = data.vertexCount;

    const size_t wanted = running + 16;
    if (wanted != m_AllocatedSize)
    {
        UnloadSourceVertices();
        m_VertexData = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemVertexData, wanted, 32));
        m_AllocatedSize = wanted;
    }
    if (data.buffer == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Streams[s].channelMask == 0)
            continue;
        const size_t bytes = static_cast<size_t>(data.vertexCount) * m_Streams[s].stride;
        const size_t from = data.streams[s].offset;
        // A source shorter than its layout says gives what it has.
        const size_t available = data.bufferSize > 0 && from < static_cast<size_t>(data.bufferSize)
                                     ? static_cast<size_t>(data.bufferSize) - from : 0;
        std::memcpy(m_VertexData + m_Streams[s].offset, data.buffer + from, bytes < available ? bytes : available);
    }
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (m_StreamModes[stream] == 0 || m_VertexData == nullptr)
        return false;
    out.buffer = m_VertexData + m_Streams[stream].offset;
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = m_Streams[stream].stride;
    out.vertexCount = static_cast<uint32_t>(m_VertexCount);
    m_IsStreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnloadSourceVertices()
{
    if (m_VertexData != nullptr)
        ORVEL_FREE(kMemVertexData, m_VertexData);
    m_VertexData = nullptr;
    m_AllocatedSize = 0;
}

void BufferedVBO::GetChannelPointers(void* addresses[kShaderChannelCount], int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        if (channel.dimension == 0 || m_VertexData == nullptr)
        {
            addresses[c] = nullptr;
            strides[c] = 0;
            continue;
        }
        const StreamInfo& stream = m_Streams[channel.stream];
        addresses[c] = m_VertexData + stream.offset + channel.offset;
        strides[c] = stream.stride;
    }
}

void BufferedVBO::GetChannelOffsets(size_t offsets[kShaderChannelCount], int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        const StreamInfo& stream = m_Streams[channel.stream];
        offsets[c] = stream.offset + channel.offset;
        strides[c] = stream.stride;
    }
}
