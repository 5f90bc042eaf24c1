/*
 * Fills, maps and frees a packed system-memory copy of vertex streams. Both copy entry points go
 * through CopyVertexStreams with a table of accepted usage modes; it lays out the streams first,
 * then sizes the allocation, then moves the bytes. Mapping and the channel queries work from the
 * layout stored there, so a copy has to come before them. Freeing drops the memory but keeps the
 * layout and the vertex count.
 */
#include "Runtime/GfxDevice/BufferedVBO.h"
#include <cstring>
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

BufferedVBO::~BufferedVBO()
{
    FreeVertexCopy();
}

void BufferedVBO::CopyAllStreams(const VertexBufferData& data)
{
    static const bool kEveryMode[3] = {true, true, true};
    CopyVertexStreams(data, kEveryMode);
}

void BufferedVBO::CopyDynamicStreams(const VertexBufferData& data)
{
    static const bool kMappableModes[3] = {false, true, true};
    CopyVertexStreams(data, kMappableModes);
}

// Adds up in 64 bits, so that a large count cannot wrap before it is compared. The sum starts at
// the 16 spare bytes: 3 vertices of stride 12 take 36 bytes, rounded up to 48, which gives 64 in
// total. Streams with channels count here even if the caller's mode table later leaves them out.
bool BufferedVBO::AcceptsVertexCount(const VertexBufferData& data)
{
    // A negative count enters the sum as zero, since the cast would turn it into a huge number;
    // the test below still refuses it.
    const uint64_t counted = data.vertexCount > 0 ? static_cast<uint64_t>(data.vertexCount) : 0;
    uint64_t packed = 16;
    for (const StreamInfo& stream : data.streams)
        if (stream.channelMask != 0)
            packed += (counted * stream.stride + 15) & ~static_cast<uint64_t>(15);
    if (data.vertexCount >= 0 && packed <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return true;
    ErrorString(FormatString("Vertex data of %d vertices cannot be copied: the buffer holds no vertices",
                             data.vertexCount));
    return false;
}

void BufferedVBO::CopyVertexStreams(const VertexBufferData& data, const bool copyByMode[3])
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    // Taken as it is, a count that is none would wrap the streams' sizes and the bytes would be
    // written past the end of the copy.
    const int32_t vertexCount = AcceptsVertexCount(data) ? data.vertexCount : 0;
    size_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& source = data.streams[s];
        // The range test comes first because the mode indexes a table of three entries.
        const bool passes = m_StreamModes[s] < 3 && copyByMode[m_StreamModes[s]];
        if (!passes || source.channelMask == 0)
        {
            // Clears whatever layout an earlier copy left for this stream.
            m_Streams[s] = StreamInfo();
            continue;
        }
        m_Streams[s] = source;
        // The source offset is replaced by the packed one. With 3 vertices, a first stream of
        // stride 12 sits at 0 and the next one at 48.
        m_Streams[s].offset = static_cast<uint32_t>(running);
        const size_t bytes = static_cast<size_t>(vertexCount) * source.stride;
        running += (bytes + 15) & ~static_cast<size_t>(15);
    }
    m_PackedSize = static_cast<int32_t>(running);
    m_VertexCount = vertexCount;

    const size_t wanted = running + 16;
    // Any change of size, smaller as well as larger, reallocates; an equal size reuses the block,
    // so its address stays the same. The spare bytes keep the size above zero, so even an empty
    // layout gets memory.
    if (wanted != m_AllocatedSize)
    {
        FreeVertexCopy();
        m_VertexData = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemVertexData, wanted, 32));
        m_AllocatedSize = wanted;
    }
    // Without source bytes the layout and the memory are still set up, ready to be filled through
    // mapping.
    if (data.buffer == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Streams[s].channelMask == 0)
            continue;
        const size_t bytes = static_cast<size_t>(vertexCount) * m_Streams[s].stride;
        // Read from the caller's data, because the member's offset now refers to the packed copy.
        const size_t from = data.streams[s].offset;
        // A source shorter than its layout says gives what it has.
        const size_t available = data.bufferSize > 0 && from < static_cast<size_t>(data.bufferSize)
                                     ? static_cast<size_t>(data.bufferSize) - from : 0;
        std::memcpy(m_VertexData + m_Streams[s].offset, data.buffer + from, bytes < available ? bytes : available);
    }
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (!VertexStreamInRange(stream, "map"))
        return false;
    // A stream of mode 0 cannot be mapped even when CopyAllStreams has copied it, and nothing can
    // be mapped once the copy is freed. In both cases the output is left untouched.
    if (m_StreamModes[stream] == 0 || m_VertexData == nullptr)
        return false;
    out.buffer = m_VertexData + m_Streams[stream].offset;
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = m_Streams[stream].stride;
    out.vertexCount = static_cast<uint32_t>(m_VertexCount);
    m_IsStreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnmapVertexStream(unsigned stream)
{
    if (!VertexStreamInRange(stream, "unmap"))
        return;
    m_IsStreamMapped[stream] = 0;
}

void BufferedVBO::FreeVertexCopy()
{
    if (m_VertexData != nullptr)
        ORVEL_FREE(kMemVertexData, m_VertexData);
    // Resetting pointer and size together makes a second call harmless and forces the next copy to
    // allocate.
    m_VertexData = nullptr;
    m_AllocatedSize = 0;
}

void* BufferedVBO::GetChannelData(int channel, int& stride) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (info.dimension == 0 || m_VertexData == nullptr)
    {
        stride = 0;
        return nullptr;
    }
    const StreamInfo& stream = m_Streams[info.stream & (kMaxVertexStreams - 1)];
    stride = stream.stride;
    return m_VertexData + stream.offset + info.offset;
}

void BufferedVBO::GetAllChannelData(void* addresses[kShaderChannelCount], int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        addresses[c] = GetChannelData(c, strides[c]);
}

// Needs no vertex memory, unlike GetChannelData: the offsets come from the layout alone and stay
// available after the copy is freed.
void BufferedVBO::GetChannelOffsetsAndStrides(size_t offsets[kShaderChannelCount], int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        const StreamInfo& stream = m_Streams[channel.stream & (kMaxVertexStreams - 1)];
        offsets[c] = stream.offset + channel.offset;
        strides[c] = stream.stride;
    }
}
