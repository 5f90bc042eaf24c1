#pragma once
#include "Runtime/GfxDevice/VBO.h"

// A VBO that keeps a packed system-memory copy of its vertex streams: the
// streams lie one after the other, each starting at a multiple of 16 bytes,
// with 16 spare bytes after the last. Mapping a stream hands out its part of
// the copy; uploading what was written is the subclass's business.
class BufferedVBO : public VBO
{
public:
    BufferedVBO() = default;
    ~BufferedVBO() override;

    // A stream index past the last stream maps nothing and is logged.
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    void UnloadSourceVertices() override { FreeVertexCopy(); }
    int GetBufferMemoryBytes() const override { return static_cast<int>(m_AllocatedSize); }

    // The stream's bytes in the copy.
    uint8_t* GetStreamData(int stream) const { return m_VertexData + m_Streams[stream].offset; }
    // The first vertex's bytes of the channel and its stream's stride; null
    // and 0 for an absent channel.
    void* GetChannelData(int channel, int& stride) const;
    void GetAllChannelData(void* addresses[kShaderChannelCount], int strides[kShaderChannelCount]) const;
    // Per channel, present or not, its byte offset inside the copy and its stream's stride.
    void GetChannelOffsetsAndStrides(size_t offsets[kShaderChannelCount], int strides[kShaderChannelCount]) const;
    void FreeVertexCopy();
    // Whether the data's vertex count is one a copy takes: not below zero, with its streams that have
    // channels packing to no more bytes than the copy's sizes count. Logs the error when not; such data
    // is copied as its layout with no vertices.
    static bool AcceptsVertexCount(const VertexBufferData& data);

    const uint8_t* GetVertexData() const { return m_VertexData; }
    int GetPackedSize() const { return m_PackedSize; }
    int GetVertexCount() const { return m_VertexCount; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }

protected:
    // Every stream with channels.
    void CopyAllStreams(const VertexBufferData& data);
    // Only the streams with channels whose usage mode is 1 or 2.
    void CopyDynamicStreams(const VertexBufferData& data);
    // The common body: a stream is taken when copyByMode[its usage mode] holds.
    void CopyVertexStreams(const VertexBufferData& data, const bool copyByMode[3]);

    ChannelInfo m_Channels[kShaderChannelCount];
    uint8_t* m_VertexData = nullptr;
    int32_t m_PackedSize = 0;
    int32_t m_VertexCount = 0;
    size_t m_AllocatedSize = 0;
};
