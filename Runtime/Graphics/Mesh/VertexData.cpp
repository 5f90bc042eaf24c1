/*
 * Lays out, allocates, converts and serializes the vertex block of a mesh: up to four interleaved
 * streams in one allocation, each starting on a 16-byte boundary. ComputeLayout turns a channel
 * mask, a stream layout and a format set into offsets and strides without touching the bytes.
 * Resize saves the old layout, computes the new one and carries the vertices across; TransferRead
 * checks the stored records first and only then computes and allocates. The block can be dropped
 * while layout and counts stay, so m_Data may be null with a nonzero m_VertexCount.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Bytes per component, indexed by format. A color is one 4-byte component, hence its dimension of
// 1 in the sets below.
const int kFormatSizes[kVertexFormatCount] = {4, 2, 4, 1};

// One row per set, one {format, dimension} pair per channel. With all six channels a vertex takes
// 60 bytes in set 0 (12+12+4+8+8+16), 40 in set 1 (12+8+4+4+4+8) and 32 in set 2 (12+4+4+4+4+4).
const VertexFormatSet kFormatSets[3] = {
    {{{kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatColor, 1}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4}}},
    {{{kVertexFormatFloat, 3}, {kVertexFormatHalf, 4}, {kVertexFormatColor, 1}, {kVertexFormatHalf, 2}, {kVertexFormatHalf, 2}, {kVertexFormatHalf, 4}}},
    {{{kVertexFormatFloat, 3}, {kVertexFormatByte, 4}, {kVertexFormatColor, 1}, {kVertexFormatHalf, 2}, {kVertexFormatHalf, 2}, {kVertexFormatByte, 4}}},
};

// Serialized field flags of the vertex data's own fields.
constexpr FieldMetaFlags kVertexDataFieldFlags = 1;

// The 16 extra bytes are not counted in m_DataSize. The block starts as zeros, so channels added
// by Resize and the gaps between streams read as zero. The in-place path of Resize must use the
// same padding and alignment.
uint8_t* AllocateBlock(size_t dataSize)
{
    auto* block = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemVertexData, dataSize + 16, 32));
    if (block != nullptr)
        std::memset(block, 0, dataSize + 16);
    return block;
}

void FreeBlock(uint8_t*& block)
{
    if (block != nullptr)
        ORVEL_FREE(kMemVertexData, block);
    block = nullptr;
}

// Serialized stream record: the last three fields in another order than in memory.
struct SerializedStream
{
    static const char* TypeName() { return "StreamInfo"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    StreamInfo info;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Binary data follows the order of these calls, so reordering them changes the stored
        // format.
        transfer.Transfer(info.channelMask, "channelMask", kVertexDataFieldFlags);
        transfer.Transfer(info.offset, "offset", kVertexDataFieldFlags);
        transfer.Transfer(info.stride, "stride", kVertexDataFieldFlags);
        transfer.Transfer(info.dividerOp, "dividerOp", kVertexDataFieldFlags);
        transfer.Transfer(info.frequency, "frequency", kVertexDataFieldFlags);
    }
};

struct SerializedChannel
{
    static const char* TypeName() { return "ChannelInfo"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;

    ChannelInfo info;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(info.stream, "stream", kVertexDataFieldFlags);
        transfer.Transfer(info.offset, "offset", kVertexDataFieldFlags);
        transfer.Transfer(info.format, "format", kVertexDataFieldFlags);
        transfer.Transfer(info.dimension, "dimension", kVertexDataFieldFlags);
    }
};

} // namespace

int GetVertexFormatSize(int format)
{
    return format >= 0 && format < kVertexFormatCount ? kFormatSizes[format] : 0;
}

const VertexFormatSet& GetVertexFormatSet(int index)
{
    return kFormatSets[index >= 0 && index < 3 ? index : 0];
}

const VertexStreamLayout kVertexStreamsAllInOne = {{kAllVertexChannelsMask, 0, 0, 0}};
// Bits are channels: 0x23 puts 0, 1 and 5 in stream 0, and 0x1c puts 2, 3 and 4 in stream 1. With
// format set 0 the strides are 40 and 20 bytes.
const VertexStreamLayout kVertexStreamsSplit = {{0x23, 0x1c, 0, 0}};

// Moves the exponent bias from 15 to 127 and the 10 mantissa bits up by 13. For example, 0x3C00
// has exponent 15, which becomes 127, giving 1.0. Exponent 31 maps to the float's all-ones
// exponent with the mantissa kept, so infinity and NaN survive.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1fu;
    uint32_t mantissa = half & 0x3ffu;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal: shift the mantissa up until its leading one is implied.
            exponent = 127 - 15 + 1;
            // The smallest subnormal, 0x0001, takes ten shifts, which lowers the exponent from 113
            // to 103: the value is 2^(103-127), or 2^-24.
            while ((mantissa & 0x400u) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3ffu;
            bits = sign | (exponent << 23) | (mantissa << 13);
        }
    }
    else if (exponent == 0x1f)
        bits = sign | 0x7f800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

VertexData::~VertexData()
{
    FreeBlock(m_Data);
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// Drops only the bytes: layout, counts and m_DataSize stay. A later Resize then finds no old data
// and starts from zeros.
void VertexData::Deallocate()
{
    FreeBlock(m_Data);
}

void VertexData::Reset()
{
    FreeBlock(m_Data);
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Neither allocates nor moves bytes, so m_Data does not match the new layout until the caller has
// dealt with it. Channels are packed in index order within a stream. Example with three vertices,
// all channels, the split layout and format set 0: stream 0 has stride 40 and ends at 120, stream
// 1 starts at 128 with stride 20, and m_DataSize becomes 188.
void VertexData::ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamLayout& layout, const VertexFormatSet& formats)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        // A channel that no stream of the layout accepts is dropped, so m_CurrentChannels can end
        // up smaller than the mask asked for.
        stream.channelMask = channelMask & layout.channelMasks[s] & kAllVertexChannelsMask;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            const VertexChannelFormat& format = formats.channels[c];
            m_Channels[c].stream = static_cast<uint8_t>(s);
            m_Channels[c].offset = static_cast<uint8_t>(stride);
            m_Channels[c].format = format.format;
            m_Channels[c].dimension = format.dimension;
            stride += static_cast<uint32_t>(GetVertexFormatSize(format.format)) * format.dimension;
        }
        // The largest vertex TransferRead admits has six channels of four 4-byte components, 96
        // bytes, so its stride fits a byte.
        stream.stride = static_cast<uint8_t>(stride);
        running = (running + 15) & ~static_cast<uint64_t>(15);
        stream.offset = static_cast<uint32_t>(running);
        // The sum of the strides leaves out the padding between streams, so m_VertexSize times the
        // count can be less than m_DataSize.
        m_VertexSize += stride;
        running += static_cast<uint64_t>(vertexCount) * stride;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // A stale record of an unused channel would make Resize see a changed layout where there
        // is none.
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    }
    // Callers keep vertex counts to 16 bits, so the total fits; files are checked before this.
    m_DataSize = static_cast<uint32_t>(std::min<uint64_t>(running, UINT32_MAX));
}

// Keeps the vertices that both counts cover and the channels that both layouts have; the rest
// reads as zero.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& layout, const VertexFormatSet& formats)
{
    // ComputeLayout overwrites the members, and the old offsets and strides are still needed to
    // find the old bytes.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldVertexCount = m_VertexCount;
    const uint32_t oldChannelMask = m_CurrentChannels;
    const uint32_t oldDataSize = m_DataSize;
    uint8_t* oldData = m_Data;

    ComputeLayout(channelMask, vertexCount, layout, formats);

    // Stream offsets depend on the vertex count, so a second stream can move even when the
    // channels stay the same: at stride 40, going from 3 to 4 vertices shifts it from 128 to 160.
    // A single stream stays at offset 0 and takes this path.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        // Only the vertex count changed and no stream moved: grow or shrink in place.
        auto* grown = static_cast<uint8_t*>(ReallocateWithLabel(oldData, m_DataSize + 16, 32, kMemVertexData, kAllocateOptionNone, "", __LINE__));
        m_Data = grown;
        if (m_Data != nullptr)
        {
            // Growing clears everything past the old end; shrinking clears just the 16 bytes after
            // the new one.
            const uint32_t from = std::min(oldDataSize, m_DataSize);
            std::memset(m_Data + from, 0, m_DataSize + 16 - from);
        }
        return;
    }

    m_Data = AllocateBlock(m_DataSize);
    if (oldData != nullptr)
    {
        if (m_Data != nullptr)
            CopyChannels(std::min(oldVertexCount, vertexCount), oldChannelMask & m_CurrentChannels, oldChannels, oldStreams, oldData,
                         m_Channels, m_Streams, m_Data);
        FreeBlock(oldData);
    }
}

// Each stream may hold only channels the layout allows it. Missing channels are fine, so data
// without channels conforms to every layout.
bool VertexData::ConformsToStreamLayout(const VertexStreamLayout& layout) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if ((m_Streams[s].channelMask & ~layout.channelMasks[s]) != 0)
            return false;
    }
    return true;
}

bool VertexData::HasChannelFormats(const VertexFormatSet& formats) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!HasChannel(c))
            continue;
        if (m_Channels[c].format != formats.channels[c].format || m_Channels[c].dimension != formats.channels[c].dimension)
            return false;
    }
    return true;
}

// Returned by value, since ComputeLayout rewrites m_Channels while it still reads its format
// argument.
VertexFormatSet VertexData::GetChannelFormats() const
{
    VertexFormatSet formats;
    for (int c = 0; c < kShaderChannelCount; ++c)
        formats.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return formats;
}

// Goes channel by channel with separate offsets and strides for each side, so the two layouts may
// differ freely. The mask must name only channels present in both, and the blocks must not
// overlap. Equal formats are copied raw, halves and bytes can widen to float, and another pair
// logs an error and leaves that destination channel as it was.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels, const StreamInfo* sourceStreams,
                  const uint8_t* sourceData, const ChannelInfo* destinationChannels, const StreamInfo* destinationStreams,
                  uint8_t* destinationData)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destinationStreams[to.stream];
        const uint8_t* source = sourceData + fromStream.offset + from.offset;
        uint8_t* destination = destinationData + toStream.offset + to.offset;
        const size_t sourceStride = fromStream.stride;
        const size_t destinationStride = toStream.stride;
        // When the destination has more components than the source, a raw copy leaves the extra
        // ones untouched, while the conversions to float set them to 0.
        const int components = std::min(from.dimension, to.dimension);

        if (from.format == to.format)
        {
            // Never more than the destination channel holds.
            const size_t bytes = static_cast<size_t>(GetVertexFormatSize(from.format)) * components;
            for (uint32_t v = 0; v < vertexCount; ++v)
                std::memcpy(destination + v * destinationStride, source + v * sourceStride, bytes);
        }
        else if (to.format == kVertexFormatFloat && from.format == kVertexFormatHalf)
        {
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                float* out = reinterpret_cast<float*>(destination + v * destinationStride);
                const uint8_t* in = source + v * sourceStride;
                for (int i = 0; i < to.dimension; ++i)
                {
                    uint16_t half = 0;
                    if (i < components)
                        std::memcpy(&half, in + i * 2, 2);
                    out[i] = i < components ? HalfToFloat(half) : 0.0F;
                }
            }
        }
        else if (to.format == kVertexFormatFloat && from.format == kVertexFormatByte)
        {
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                float* out = reinterpret_cast<float*>(destination + v * destinationStride);
                const uint8_t* in = source + v * sourceStride;
                for (int i = 0; i < to.dimension; ++i)
                    out[i] = i < components ? static_cast<float>(in[i]) / 255.0F * 2.0F - 1.0F : 0.0F;
            }
        }
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}

// The field order must stay the same as in TransferRead and TransferTypeTree.
void VertexData::TransferWrite(BinaryWriteTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kVertexDataFieldFlags);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kVertexDataFieldFlags);
    std::vector<SerializedChannel> channels(kShaderChannelCount);
    for (int c = 0; c < kShaderChannelCount; ++c)
        channels[c].info = m_Channels[c];
    transfer.Transfer(channels, "m_Channels", kVertexDataFieldFlags);
    std::vector<SerializedStream> streams(kMaxVertexStreams);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams[s].info = m_Streams[s];
    transfer.Transfer(streams, "m_Streams", kVertexDataFieldFlags);
    // A block dropped after upload writes as empty.
    const int32_t size = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
    transfer.WriteTypelessSize(size);
    transfer.WriteTypelessBytes(size, m_Data);
}

// Checks everything before the new block is allocated. Channel masks, formats and dimensions are
// taken from the stored records, but offsets and strides are computed again by ComputeLayout. On a
// problem the object ends up empty and m_ReadProblem points to a string literal, which nobody has
// to free.
void VertexData::TransferRead(BinaryReadTransfer& transfer)
{
    m_ReadProblem = nullptr;
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    std::vector<SerializedChannel> channels;
    transfer.Transfer(channels, "m_Channels");
    std::vector<SerializedStream> streams;
    transfer.Transfer(streams, "m_Streams");
    int32_t dataSize = 0;
    transfer.ReadTypelessSize(dataSize);

    const char* problem = nullptr;
    if (channels.size() == kShaderChannelCount)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
            m_Channels[c] = channels[c].info;
    }
    for (const ChannelInfo& channel : m_Channels)
    {
        if (channel.stream >= kMaxVertexStreams || channel.format >= kVertexFormatCount || channel.dimension > kMaxVertexChannelDimension)
            problem = "a vertex channel record names a stream above 3, a format above 3 or a dimension above 4";
    }
    uint32_t streamChannels = 0;
    VertexStreamLayout layout = {{0, 0, 0, 0}};
    if (streams.size() == kMaxVertexStreams)
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            layout.channelMasks[s] = streams[s].info.channelMask;
            streamChannels |= streams[s].info.channelMask;
        }
    }
    const uint32_t vertexCount = m_VertexCount;
    // When the stream records name no channels, m_CurrentChannels decides, and the data is taken
    // as a single stream in format set 0.
    const uint32_t mask = streamChannels != 0 ? streamChannels : m_CurrentChannels;
    if (problem == nullptr && (mask & ~static_cast<uint32_t>(kAllVertexChannelsMask)) != 0)
        problem = "a vertex channel mask names channels above 5";
    // Without channels the stride is 0 and any count fits the data: the
    // count alone is checked too, as every later pass over the vertices
    // (and their allocations) goes by it.
    if (problem == nullptr && vertexCount > static_cast<uint32_t>(Mesh::kMaxVertexCount))
        problem = "the vertex count is above 65535";
    uint64_t needed = 0;
    if (problem == nullptr)
    {
        const VertexFormatSet formats = streamChannels != 0 ? GetChannelFormats() : GetVertexFormatSet(0);
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & (1u << c)) != 0 && formats.channels[c].dimension == 0)
                problem = "a vertex channel in use has no components";
        }
        // The layout in 64 bits: the stored size must hold every stream.
        uint64_t running = 0;
        for (int s = 0; s < kMaxVertexStreams && problem == nullptr; ++s)
        {
            const uint32_t streamMask = mask & (streamChannels != 0 ? layout.channelMasks[s] : kVertexStreamsAllInOne.channelMasks[s]);
            uint64_t stride = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((streamMask & (1u << c)) != 0)
                    stride += static_cast<uint64_t>(GetVertexFormatSize(formats.channels[c].format)) * formats.channels[c].dimension;
            }
            if (stride == 0)
                continue;
            // Must round as ComputeLayout does, or a block could pass that is shorter than the
            // offsets computed for it. Three vertices with strides 40 and 20 need 188 bytes, not
            // 180.
            running = (running + 15) & ~static_cast<uint64_t>(15);
            running += static_cast<uint64_t>(vertexCount) * stride;
        }
        needed = running;
        // A negative stored size counts as 0 here.
        if (problem == nullptr && needed > static_cast<uint64_t>(std::max(dataSize, 0)))
            problem = "the vertex data is smaller than its vertex count times its stride";
        if (problem == nullptr)
            ComputeLayout(mask, vertexCount, streamChannels != 0 ? layout : kVertexStreamsAllInOne, formats);
    }

    FreeBlock(m_Data);
    if (problem != nullptr)
    {
        // The bytes belong to the record even when it is rejected, so the read call is made on
        // this path too, without a destination.
        transfer.ReadTypelessBytes(dataSize, nullptr);
        Reset();
        m_ReadProblem = problem;
        return;
    }
    // Replaces the computed size: a stored block may be longer than the layout needs, and its full
    // length is kept.
    m_DataSize = static_cast<uint32_t>(dataSize);
    m_Data = AllocateBlock(m_DataSize);
    transfer.ReadTypelessBytes(dataSize, m_Data);
}

// Describes the fields in the order TransferWrite writes them; the temporary vectors supply just
// the element types and stay empty.
void VertexData::TransferTypeTree(TypeTreeBuilder& builder)
{
    builder.Transfer(m_CurrentChannels, "m_CurrentChannels", kVertexDataFieldFlags);
    builder.Transfer(m_VertexCount, "m_VertexCount", kVertexDataFieldFlags);
    std::vector<SerializedChannel> channels;
    TransferTemporaryValue(builder, channels, "m_Channels", kVertexDataFieldFlags);
    std::vector<SerializedStream> streams;
    TransferTemporaryValue(builder, streams, "m_Streams", kVertexDataFieldFlags);
    builder.DescribeTypelessBlock("m_DataSize", kVertexDataFieldFlags);
}
