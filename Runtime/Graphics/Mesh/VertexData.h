#pragma once
// The CPU-side vertices of a mesh: up to six channels (position, normal,
// colour, two texture-coordinate sets, tangent) laid out in up to four
// streams inside one block. Streams start on 16-byte boundaries, the block on
// a 32-byte one, and 16 zeroed bytes follow the data so that vector code may
// load whole registers at any vertex.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatHalf = 1,
    kVertexFormatColor = 2,
    kVertexFormatByte = 3,
    kVertexFormatCount = 4,
};

enum
{
    kAllVertexChannelsMask = 0x3f,
    kMaxVertexChannelDimension = 4,
};

// Bytes per component; 0 for a value that is not a format.
int GetVertexFormatSize(int format);

struct VertexChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};

// (format, dimension) of each of the six channels.
struct VertexFormatSet
{
    VertexChannelFormat channels[kShaderChannelCount];
};

// The fixed sets: 0 full floats, 1 and 2 the compressed ones.
const VertexFormatSet& GetVertexFormatSet(int index);

// One channel mask per stream.
struct VertexStreamLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

extern const VertexStreamLayout kVertexStreamsAllInOne;
extern const VertexStreamLayout kVertexStreamsSplit;

// Address and stride of one channel; null address when it is absent.
template<class T>
struct StridedPointer
{
    uint8_t* address = nullptr;
    uint32_t stride = 0;

    T& operator[](size_t index) const { return *reinterpret_cast<T*>(address + index * stride); }
    explicit operator bool() const { return address != nullptr; }
};

class VertexData
{
public:
    static const char* TypeName() { return "VertexData"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 24;

    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void Swap(VertexData& other);
    // Frees the block and keeps the layout.
    void Deallocate();

    void ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamLayout& layout, const VertexFormatSet& formats);
    // The new layout with a block that keeps the old contents of the channels
    // present before and after, for the smaller vertex count.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& layout, const VertexFormatSet& formats);

    bool ConformsToStreamLayout(const VertexStreamLayout& layout) const;
    bool HasChannelFormats(const VertexFormatSet& formats) const;
    VertexFormatSet GetChannelFormats() const;

    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo* GetStreams() const { return m_Streams; }

    template<class T>
    StridedPointer<T> ChannelPointer(int channel) const
    {
        StridedPointer<T> pointer;
        if (!HasChannel(channel))
            return pointer;
        const StreamInfo& stream = m_Streams[m_Channels[channel].stream];
        pointer.address = m_Data + stream.offset + m_Channels[channel].offset;
        pointer.stride = stream.stride;
        return pointer;
    }
    template<class T>
    T* ChannelEnd(int channel) const
    {
        StridedPointer<T> pointer = ChannelPointer<T>(channel);
        return pointer ? reinterpret_cast<T*>(pointer.address + static_cast<size_t>(m_VertexCount) * pointer.stride) : nullptr;
    }

    // After a read: null when the record was consistent, else what was wrong
    // (the record is then left empty).
    const char* GetReadProblem() const { return m_ReadProblem; }

    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferRemapPPtrs(ReferenceRemapTransfer&) {}
    void TransferTypeTree(TypeTreeBuilder& builder);

private:
    void Reset();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    const char* m_ReadProblem = nullptr;
};

// Copies or converts the channels of the mask, vertex by vertex, from one
// layout to another. Same formats copy; Half and Byte widen to Float; any
// other pair logs "Unsupported conversion of vertex formats" and leaves the
// destination channel zero.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels, const StreamInfo* sourceStreams,
                  const uint8_t* sourceData, const ChannelInfo* destinationChannels, const StreamInfo* destinationStreams,
                  uint8_t* destinationData);

float HalfToFloat(uint16_t half);
