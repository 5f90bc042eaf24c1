#pragma once
#include "Runtime/GfxDevice/VBO.h"

// A VBO that keeps a packed CPU copy of its vertex data: the streams lie one
// after the other, each starting at a multiple of 16 bytes. Mapping a stream
// hands out its part of the copy.
class BufferedVBO : public VBO
{
public:
    BufferedVBO() = default;
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override { m_IsStreamMapped[stream] = 0; }
    void UnloadSourceVertices() override;
    int GetBufferBytes() const override { return static_cast<int>(m_AllocatedSize); }

    // Per channel its address in the copy (null for an absent channel) or its
    // byte offset inside the copy, and its stream's stride.
    void GetChannelPointers(void* addresses[kShaderChannelCount], int strides[kShaderChannelCount]) const;
    void GetChannelOffsets(size_t offsets[kShaderChannelCount], int strides[kShaderChannelCount]) const;

    const uint8_t* GetVertexData() const { return m_VertexData; }
    int GetPackedSize() const { return m_PackedSize; }
    int GetVertexCount() const { return m_VertexCount; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }

protected:
    // Copies the channels and the streams that pass the filter (every stream,
    // or with onlyMappableStreams only those of usage mode 1 or 2).
    void CopyVertexData(const VertexBufferData& data, bool onlyMappableStreams);

    ChannelInfo m_Channels[kShaderChannelCount];
    uint8_t* m_VertexData = nullptr;
    int32_t m_PackedSize = 0;
    int32_t m_VertexCount = 0;
    size_t m_AllocatedSize = 0;
};
