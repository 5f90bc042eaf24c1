/*
 * Holds a mesh's vertices and indices in GL buffers or in client memory and draws from whichever
 * is in use. An update stores the new layout or index copy first, and the upload step then picks
 * the storage: small dynamic data stays in client memory unless the client mode is 1. Both draw
 * entry points check the indices against the held vertices and end in DrawIndexed, which binds the
 * buffers, fills the per-channel tables and issues the call. Mapping a stream moves a dynamic mesh
 * to the next of its three vertex buffers, and later draws read that one. After a context loss the
 * names are forgotten first and the data is uploaded again under new ones.
 */
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/IndexRange.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexAttributesGLES20.h"

namespace
{
// The limit is inclusive and applies to the whole packed size: 1024 bytes of dynamic vertices stay
// in client memory, 1025 go to a buffer.
const int kMaxClientVertexBytes = 1024;
// Counted in indices, not bytes: 512 sixteen-bit indices take 1024 bytes.
const int kMaxClientIndices = 512;

// The allocation tracker is keyed by pointer, so a GL name is turned into one with its top two
// bits set: name 5 becomes 0xC0000005. Tracking and untracking must both use this key to meet the
// same record. The result is never dereferenced.
const void* GpuRecordKey(GLuint name)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(name | 0xC0000000U));
}

// Untracks first, so that a buffer whose storage is specified again keeps a single record with its
// latest size.
void ReplaceGpuRecord(GLuint name, size_t bytes)
{
    UntrackGpuAllocation(GpuRecordKey(name));
    TrackGpuAllocation(GpuRecordKey(name), bytes, nullptr, "", __LINE__);
}

// Drops the memory record and the GL buffer together, then zeroes the caller's variable. Zero is
// what the upload code reads as "no buffer yet", and it makes a second call do nothing.
void DeleteBuffer(GLuint& name)
{
    if (name == 0)
        return;
    UntrackGpuAllocation(GpuRecordKey(name));
    GetGLESStateShadow().DeleteBuffers(1, &name);
    name = 0;
}

bool RenderThreadInUse()
{
    return GetGfxClientMode() == 1;
}

// Null while there is no backend device, so callers test the result before counting.
GfxDeviceStats* Stats()
{
    GfxDevice* device = GetBackendGfxDevice();
    return device != nullptr ? &device->GetStats() : nullptr;
}
} // namespace

// ReleaseBuffers is virtual, but during destruction the call resolves to this class: an override
// in a derived class is not run from here.
GLES2VBO::~GLES2VBO()
{
    ReleaseBuffers();
}

// Mode 2 on a stream without channels does not count. The answer depends on m_Streams, and it
// selects the usage hint, the number of buffers and whether the ring turns.
bool GLES2VBO::HasDynamicStream() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Streams[s].channelMask != 0 && m_StreamModes[s] == 2)
            return true;
    }
    return false;
}

void GLES2VBO::ReleaseBuffers()
{
    GLESFunctions& gl = GetGL();
    for (GLuint& name : m_VertexBuffers)
        DeleteBuffer(name);
    DeleteBuffer(m_IndexBuffer);
    // Only the unbinding needs this test: with no names held, the deletions above return before
    // they touch GL.
    if (gl.BindBuffer != nullptr)
    {
        GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    // Read before the copy, because the last line compares old and new sizes: growing from 4000 to
    // 6000 bytes asks for new storage, while shrinking to 3000 overwrites the start of the
    // existing one.
    const int previousSize = m_PackedSize;
    // Streams first, so that the dynamic-stream rule sees the new layout.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_Streams[s] = buffer.streams[s];
    CopyAllStreams(buffer);
    // DrawIndexed derives component counts and GL types from this copy, long after the caller's
    // buffer description may be gone.
    std::copy(buffer.channels, buffer.channels + kShaderChannelCount, m_DrawChannels);
    UploadVertices(m_PackedSize > previousSize);
}

// A static mesh has one buffer, a dynamic one three. All of them receive the same data, so
// whichever the ring selects next is complete. With recreate the storage is specified anew,
// otherwise it is overwritten in place.
void GLES2VBO::UploadVertices(bool recreate)
{
    GLESFunctions& gl = GetGL();
    const bool dynamic = HasDynamicStream();
    const int count = dynamic ? 3 : 1;
    // Storage must exist before it can be overwritten, so a missing buffer overrides the caller's
    // wish. A mesh that turned dynamic has buffer 0 but not buffer 1; one that turned static gives
    // its two spare buffers back.
    if (m_VertexBuffers[0] == 0)
        recreate = true;
    else if (dynamic && m_VertexBuffers[1] == 0)
        recreate = true;
    else if (!dynamic && m_VertexBuffers[1] != 0)
    {
        DeleteBuffer(m_VertexBuffers[1]);
        DeleteBuffer(m_VertexBuffers[2]);
    }
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // Client memory needs all three conditions: 1000 bytes with a dynamic stream qualify when the
    // client mode is not 1, while 1000 static bytes still get a buffer.
    m_UsesVertexBuffers = !(dynamic && !RenderThreadInUse() && m_PackedSize <= kMaxClientVertexBytes);
    if (m_UsesVertexBuffers)
    {
        GfxDeviceStats* stats = Stats();
        for (int index = 0; index < count; ++index)
        {
            // A name already held is kept when the storage is specified again, so growth does not
            // change buffer names.
            if (recreate && m_VertexBuffers[index] == 0)
                gl.GenBuffers(1, &m_VertexBuffers[index]);
            GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[index]);
            if (recreate)
            {
                gl.BufferData(GL_ARRAY_BUFFER, m_PackedSize, m_VertexData, m_VertexUsage);
                ReplaceGpuRecord(m_VertexBuffers[index], static_cast<size_t>(m_PackedSize));
            }
            else
            {
                gl.BufferSubData(GL_ARRAY_BUFFER, 0, m_PackedSize, m_VertexData);
            }
            if (stats != nullptr)
            {
                stats->vertexUploads += 1;
                stats->vertexUploadBytes += m_PackedSize;
            }
        }
        // With the data in GL the client copy can go, unless a stream is in mode 1 or 2. This
        // stays inside the buffer branch because draws without buffers read that very copy.
        if (!HasStreamInMode(1) && !HasStreamInMode(2))
            UnloadSourceVertices();
    }
    // While an array buffer is bound, GL reads attribute pointers as offsets into it, so none is
    // left bound. The ring can restart at 0 because each buffer in use was just filled.
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
    m_CurrentBuffer = 0;
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    // Kept here: quads and small dynamic indices are drawn from client memory and a lost index buffer is
    // rebuilt from them, while the caller's array may be freed once the buffer holds them (a mesh keeping
    // no indices) or be reused at once (the render thread's scratch). No indices is none, whatever the count.
    const int count = buffer.indices != nullptr ? std::max(buffer.count, 0) : 0;
    // Null indices force the count to 0, so the range is empty and the old copy is cleared.
    m_IndexCopy.assign(buffer.indices, buffer.indices + count);
    m_Indices = count > 0 ? m_IndexCopy.data() : nullptr;
    m_IndexCount = count;
    m_LargestIndex = LargestIndex(m_IndexCopy.data(), count);
    UploadIndices();
}

// Unlike the vertices, the whole index store is specified again on each upload, so no comparison
// with the old size is needed.
void GLES2VBO::UploadIndices()
{
    GLESFunctions& gl = GetGL();
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // 512 dynamic indices can stay in client memory; 513 get a buffer.
    m_UsesIndexBuffer = !(m_IndicesDynamic && !RenderThreadInUse() && m_IndexCount <= kMaxClientIndices);
    if (m_UsesIndexBuffer)
    {
        const int bytes = m_Indices != nullptr ? 2 * m_IndexCount : 0;
        if (m_IndexBuffer == 0)
            gl.GenBuffers(1, &m_IndexBuffer);
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, m_Indices, m_IndexUsage);
        ReplaceGpuRecord(m_IndexBuffer, static_cast<size_t>(bytes));
        if (GfxDeviceStats* stats = Stats())
        {
            stats->indexUploads += 1;
            stats->indexUploadBytes += bytes;
        }
        m_IndexBufferSize = bytes;
        // A bound element buffer would make GL take a client index pointer for an offset.
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    else
    {
        // Draws now pass element buffer 0, so a buffer left from an earlier, larger update is
        // given back.
        DeleteBuffer(m_IndexBuffer);
    }
}

// Picks the index source and hands over to DrawIndexed. A range that fails the check draws
// nothing.
void GLES2VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                       uint32_t, uint32_t vertexCount)
{
    const unsigned arrayBuffer = m_UsesVertexBuffers ? m_VertexBuffers[m_CurrentBuffer] : 0;
    if (!AcceptsIndexRange(firstIndexByte, indexCount))
        return;
    if (topology == kPrimitiveQuads)
    {
        if (m_Indices == nullptr)
            return;
        // ES 2.0 has no quad primitive, so quads are drawn as triangles. An incomplete last quad
        // is dropped: 10 indices give 2 quads and 12 triangle indices. The list must live until
        // DrawIndexed returns, since GL reads client indices during the call.
        const size_t quads = indexCount / 4;
        const std::vector<uint16_t> triangles = QuadTriangles(m_Indices, firstIndexByte, quads);
        DrawIndexed(arrayBuffer, 0, channels, triangles.data(), static_cast<int>(quads * 6), kPrimitiveQuads,
                    static_cast<int>(vertexCount));
        return;
    }
    const unsigned elementBuffer = m_UsesIndexBuffer ? m_IndexBuffer : 0;
    // With an element buffer the base is null and the pointer passed on carries only the byte
    // offset: a draw from the seventh index passes 12.
    const uint8_t* base = m_UsesIndexBuffer ? nullptr : reinterpret_cast<const uint8_t*>(m_Indices);
    DrawIndexed(arrayBuffer, elementBuffer, channels, base + firstIndexByte, static_cast<int>(indexCount), topology,
                static_cast<int>(vertexCount));
}

bool GLES2VBO::AcceptsIndexRange(uint32_t firstIndexByte, uint32_t indexCount) const
{
    // The index buffer holds what the copy holds, so the copy answers for both.
    return ::AcceptsIndexRange(m_IndexCopy.data(), m_IndexCount, m_LargestIndex, m_VertexCount, firstIndexByte,
                               indexCount);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                 int topology, int, int, int vertexCount)
{
    // The caller's indices (a static batch's) are drawn as they are: each must name a vertex held.
    if (!IndicesNameVertices(indices, indexCount, m_VertexCount))
        return;
    const unsigned arrayBuffer = m_UsesVertexBuffers ? m_VertexBuffers[m_CurrentBuffer] : 0;
    DrawIndexed(arrayBuffer, 0, channels, indices, static_cast<int>(indexCount), topology, vertexCount);
}

// The shared end of each draw, where order matters: the colour flag and the topology reach the
// device before BeforeDrawCall runs, and the array buffer is bound before the attributes are set
// up, because GL ties each attribute pointer to the buffer bound at that moment.
void GLES2VBO::DrawIndexed(unsigned arrayBuffer, unsigned elementBuffer, const ChannelAssigns& assigns,
                           const void* indices, int indexCount, int topology, int vertexCount)
{
    GLESFunctions& gl = GetGL();
    uint32_t streamChannels = 0;
    for (const StreamInfo& stream : m_Streams)
        streamChannels |= stream.channelMask;
    // The channels the assignment reads but no stream supplies: a source map of 1011 in binary
    // with stream channels 0011 leaves 1000.
    const uint32_t missing = assigns.GetSourceMap() & ~streamChannels;
    GfxDevice* device = GetBackendGfxDevice();
    // Null for any other kind of backend device: the two records are then skipped and the draw
    // still goes out.
    auto* gles = dynamic_cast<GfxDeviceGLES20*>(device);
    if (gles != nullptr)
        gles->SetVertexColorBound(assigns.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);

    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, arrayBuffer);

    const void* addresses[kShaderChannelCount] = {};
    int strides[kShaderChannelCount] = {};
    int counts[kShaderChannelCount] = {};
    unsigned types[kShaderChannelCount] = {};
    // With a buffer bound an attribute address is a byte offset into it, without one a real client
    // pointer. Both end up in the same table.
    if (arrayBuffer != 0)
    {
        size_t offsets[kShaderChannelCount] = {};
        GetChannelOffsetsAndStrides(offsets, strides);
        for (int c = 0; c < kShaderChannelCount; ++c)
            addresses[c] = reinterpret_cast<const void*>(offsets[c]);
    }
    else
    {
        void* pointers[kShaderChannelCount] = {};
        GetAllChannelData(pointers, strides);
        for (int c = 0; c < kShaderChannelCount; ++c)
            addresses[c] = pointers[c];
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_DrawChannels[c];
        // Format 2 counts as four components whatever its dimension says; the other formats use
        // the dimension as it is.
        counts[c] = channel.format == 2 ? 4 : channel.dimension;
        switch (channel.format)
        {
        case 0: types[c] = GL_FLOAT; break;
        case 1: types[c] = static_cast<unsigned>(GetGraphicsCaps().halfFloatType); break;
        case 2: types[c] = GL_UNSIGNED_BYTE; break;
        case 3: types[c] = GL_BYTE; break;
        // An unknown format falls back to floats, and the error is logged only for a channel with
        // a nonzero dimension, which keeps unused channels quiet.
        default:
            types[c] = GL_FLOAT;
            if (channel.dimension != 0)
                ErrorString("Vertex channel has invalid type for GLES");
            break;
        }
    }
    GLES2SetupVertexAttributes(assigns, addresses, strides, counts, types, missing);
    if (gles != nullptr)
        gles->SetTopology(topology);
    if (device != nullptr)
        device->BeforeDrawCall(false);
    gl.DrawElements(GLModeForPrimitiveGLES20(topology), indexCount, GL_UNSIGNED_SHORT, indices);
    if (GfxDeviceStats* stats = Stats())
    {
        // Quads arrive here already converted to triangles: 2 per quad.
        const int primitives = topology == kPrimitiveQuads ? indexCount / 3 : PrimitiveCountGLES20(topology, indexCount);
        stats->AddDrawCall(primitives, vertexCount);
    }
}

// Hands out memory for rewriting one stream. A dynamic mesh first steps to its next buffer (0, 1,
// 2, then 0 again), so the one that recent draws may still be reading is not written. Without
// vertex buffers or a usable GL mapping, the base class supplies the memory.
bool GLES2VBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    // Refused before the ring turns: a stream that does not exist leaves the buffers as they were.
    if (stream >= kMaxVertexStreams)
        return BufferedVBO::MapVertexStream(out, stream);
    m_CurrentBuffer = HasDynamicStream() ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& info = m_Streams[stream];
    const int size = info.stride * m_VertexCount;
    // Plain mapBuffer maps the buffer from its start, so it serves only a stream that fills it:
    // stride 24 with 100 vertices is whole when the packed size is 2400, but not when a second
    // stream shares the buffer.
    const bool whole = info.offset == 0 && size == m_PackedSize;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    const bool range = caps.hasMapBufferRange && table != nullptr && table->mapBufferRange != nullptr;
    const bool wholeMapping = caps.hasMapBuffer && table != nullptr && table->mapBuffer != nullptr && whole;
    if (!m_UsesVertexBuffers || (!range && !wholeMapping))
        return BufferedVBO::MapVertexStream(out, stream);

    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    void* mapped = nullptr;
    if (range)
    {
        // Invalidating lets the driver avoid waiting for the GPU. A partial stream may discard
        // only its own range, since the bytes of the other streams lie in the same buffer.
        const GLbitfield access =
            GL_MAP_WRITE_BIT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT);
        mapped = table->mapBufferRange(GL_ARRAY_BUFFER, info.offset, size, access);
    }
    else
    {
        mapped = table->mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    }
    if (mapped == nullptr)
        return false;
    out.buffer = static_cast<uint8_t*>(mapped);
    out.channelMask = info.channelMask;
    out.stride = info.stride;
    out.vertexCount = static_cast<uint32_t>(m_VertexCount);
    // New vertices go straight into the mapped memory, so a client copy would be out of date from
    // here on.
    UnloadSourceVertices();
    m_IsStreamMapped[stream] = 1;
    m_MappedWhole = whole && caps.hasMapBuffer;
    return true;
}

// Rebinds by m_CurrentBuffer, so it relies on the ring standing where the mapping left it. When
// the GL unmap does not apply, the client copy, if there is one, is uploaded whole.
void GLES2VBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return BufferedVBO::UnmapVertexStream(stream);
    m_IsStreamMapped[stream] = 0;
    if (m_UsesVertexBuffers)
    {
        GLESFunctions& gl = GetGL();
        const GraphicsCapabilities& caps = GetGraphicsCaps();
        const GLExtensionTable* table = GetCurrentGLExtensionTable();
        GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
        if (table != nullptr && table->unmapBuffer != nullptr &&
            (caps.hasMapBufferRange || (caps.hasMapBuffer && m_MappedWhole)))
            table->unmapBuffer(GL_ARRAY_BUFFER);
        else if (m_VertexData != nullptr)
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, m_PackedSize, m_VertexData);
        GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_MappedWhole = false;
}

void GLES2VBO::MarkBuffersLost()
{
    // The names died with the context: their memory records go with them, or
    // the totals would count them and a new buffer of a reused name would clash.
    for (GLuint& name : m_VertexBuffers)
    {
        if (name != 0)
            UntrackGpuAllocation(GpuRecordKey(name));
        name = 0;
    }
    if (m_IndexBuffer != 0)
        UntrackGpuAllocation(GpuRecordKey(m_IndexBuffer));
    m_IndexBuffer = 0;
    // With the flag set and the names zero, IsVertexBufferLost also answers true for a mesh that
    // was drawn from client memory.
    if (!m_UsesVertexBuffers)
    {
        UnloadSourceVertices();
        m_UsesVertexBuffers = true;
    }
    m_UsesIndexBuffer = true;
}

// Forgetting the names first makes the uploads generate new ones; a name from the old context must
// not be bound again.
void GLES2VBO::Recreate()
{
    MarkBuffersLost();
    if (m_PackedSize > 0)
        UploadVertices(true);
    // The indices are rebuilt from the copy, whether they were in a buffer or drawn from client memory.
    if (m_IndexBufferSize > 0 || m_IndexCount > 0)
        UploadIndices();
}
