#pragma once
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"

// A buffered VBO that keeps what each upload handed it: the vertex
// descriptors (with a copy of the bytes they pointed at) and the index
// descriptors, and can be told to need its sources or to lose its buffer.
class RecordingVBO : public NullVBO
{
public:
    struct VertexUpload
    {
        VertexBufferData descriptor;
        std::vector<uint8_t> bytes;
    };
    struct IndexUpload
    {
        IndexBufferData descriptor;
        std::vector<uint16_t> indices;
    };

    void UpdateVertexData(const VertexBufferData& buffer) override
    {
        VertexUpload upload;
        upload.descriptor = buffer;
        if (buffer.buffer != nullptr && buffer.bufferSize > 0)
            upload.bytes.assign(buffer.buffer, buffer.buffer + buffer.bufferSize);
        m_VertexUploads.push_back(upload);
        NullVBO::UpdateVertexData(buffer);
    }
    void UpdateIndexData(const IndexBufferData& buffer) override
    {
        IndexUpload upload;
        upload.descriptor = buffer;
        if (buffer.indices != nullptr && buffer.count > 0)
            upload.indices.assign(buffer.indices, buffer.indices + buffer.count);
        m_IndexUploads.push_back(upload);
        NullVBO::UpdateIndexData(buffer);
    }
    bool IsVertexBufferLost() const override { return m_VertexBufferLost; }
    bool NeedsSourceVertices() const override { return m_NeedsSourceVertices; }
    bool NeedsSourceIndices() const override { return m_NeedsSourceIndices; }
    void UnloadSourceVertices() override
    {
        ++m_SourceUnloads;
        NullVBO::UnloadSourceVertices();
    }

    void SetNeedsSources(bool needs)
    {
        m_NeedsSourceVertices = needs;
        m_NeedsSourceIndices = needs;
    }

    std::vector<VertexUpload> m_VertexUploads;
    std::vector<IndexUpload> m_IndexUploads;
    bool m_VertexBufferLost = false;
    bool m_NeedsSourceVertices = false;
    bool m_NeedsSourceIndices = false;
    int m_SourceUnloads = 0;
};
