/*
 * Holds mesh geometry and per-frame geometry in GL buffers and issues the ES 3.0 draw calls for
 * both. A draw prepares the device, resolves each attribute location to a buffer, offset and
 * format, applies that layout, binds the indices, draws, then marks the buffers used. That mark
 * steers later writes: a mesh stream whose current buffer was used recently moves on in a ring of
 * three instead of overwriting it. Dynamic chunks must go through GetChunk, ReleaseChunk and
 * DrawChunk in that order, and small ones stay in client memory. Both paths share one file-wide
 * mask of enabled attributes.
 */
#include "Runtime/GfxDevice/opengles30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/IndexRange.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"

// Maps a shader attribute location to the vertex component that feeds it. Component 4 has no
// location, so from location 3 on the component is the location plus two: location 3 reads
// component 5 and location 10 reads component 12.
const int kAttributeSlotsGLES30[AttributeLayoutGLES30::kLocations] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

namespace
{
// Bit n is set while attribute n is enabled in GL. ApplyAttributeLayout skips enables and disables
// on the strength of this mask, so code that changes the enables has to keep it in step. GL stores
// the enables per vertex array, and one mask can describe only one of them.
uint32_t g_EnabledAttributes = 0;

// Indexed by a channel's format number, 0 to 3. ApplyAttributeLayout clamps the number to 3 before
// it looks here.
const GLenum kChannelTypes[] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE};

// Rounds a size up to a multiple of 64: 1200 becomes 1216, and 960 stays 960. The sum overflows
// above INT32_MAX - 63, which is why GetChunk checks its sizes against that limit first.
int RoundUp64(int bytes)
{
    return (bytes + 63) & ~63;
}

DataBufferPoolGLES30& Pool()
{
    return DataBufferPoolGLES30::Get();
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void ReleaseBuffer(DataBufferGLES30*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

// The device's draw preparation for a draw of this topology.
void PrepareDraw(const ChannelAssigns& channels, int topology)
{
    GfxDeviceGLES30* device = GetCurrentGfxDeviceGLES30();
    if (device == nullptr)
        return;
    // Vertex colour counts as bound only when the colour component is fed by the colour channel
    // itself; another channel routed to it does not count.
    device->SetVertexColorBound(channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    device->SetTopology(topology);
    device->BeforeDrawCall(false);
}

void AddDrawStats(int primitives, int vertices, int64_t ticks)
{
    if (GfxDeviceGLES30* device = GetCurrentGfxDeviceGLES30())
    {
        // Counts the draw even when the caller measured no time and passes zero ticks, as
        // DrawChunk does.
        device->GetStats().AddDrawCall(primitives, vertices);
        device->GetStats().drawTicks += ticks;
    }
}

// Texture-coordinate generation of the fixed-function emulation reads the
// position or the normal on the texture-coordinate locations of its units.
void FeedTexGen(AttributeLayoutGLES30& layout, const VertexAttributeGLES30* position,
                const VertexAttributeGLES30* normal)
{
    GfxDeviceGLES30* device = GetCurrentGfxDeviceGLES30();
    if (device == nullptr)
        return;
    // At most eight units are considered, which keeps the locations written below within 3 to 10.
    const int units = std::min(GetGraphicsCaps().maxTexUnits, 8);
    // Position goes first and normal second, so a unit that asks for both ends up with the normal.
    for (int pass = 0; pass < 2; ++pass)
    {
        const VertexAttributeGLES30* source = pass == 0 ? position : normal;
        if (source == nullptr)
            continue;
        // One question for all units saves asking each of them when no unit generates coordinates
        // from this source.
        const bool any = pass == 0 ? device->IsPositionRequiredForTexGenAnyUnit() : device->IsNormalRequiredForTexGenAnyUnit();
        if (!any)
            continue;
        for (int unit = 0; unit < units; ++unit)
        {
            const bool needed = pass == 0 ? device->IsPositionRequiredForTexGen(unit) : device->IsNormalRequiredForTexGen(unit);
            if (!needed || 3 + unit >= AttributeLayoutGLES30::kLocations)
                continue;
            // Replaces whatever the channel mapping put there, so this has to run after that
            // mapping. If unit 2 needs the normal, location 5 gets a copy of the normal's
            // attribute and is enabled even when the mesh has no such texture coordinate.
            layout.attributes[3 + unit] = *source;
            layout.enabledMask |= 1U << (3 + unit);
        }
    }
}
} // namespace

unsigned GLModeForTopologyGLES30(int topology)
{
    switch (topology)
    {
    case 1: return GL_TRIANGLE_STRIP;
    case 3: return GL_LINES;
    case 4: return GL_LINE_STRIP;
    case 5: return GL_POINTS;
    // Topology 0 lands here, and so does 2 (quads), which has no GL mode in ES. DrawVBO rewrites
    // quads as triangle indices before it draws and passes topology 0.
    default: return GL_TRIANGLES;
    }
}

// Gives the number of primitives for the statistics. A strip of 5 indices makes 3 triangles; 10
// quad indices make 2 whole quads, counted as 4 triangles, and the 2 left over are dropped by the
// integer division.
int PrimitiveCountGLES30(int topology, int count)
{
    switch (topology)
    {
    case 0: return count / 3;
    case 1: return count - 2;
    case 2: return (count / 4) * 2;
    case 3: return count / 2;
    case 4: return count - 1;
    case 5: return count;
    default: return 0;
    }
}

// Brings GL's attribute state to the given layout, touching an enable only where it differs from
// the mask. Pointers are set again on every call, because offsets and buffers can change between
// draws while the enables stay the same.
void ApplyAttributeLayout(const AttributeLayoutGLES30& layout)
{
    GLESFunctions& gl = GetGL();
    // Starts from a known binding so that boundBuffer is true from the first attribute. Without
    // it, an attribute in client memory (buffer 0) could be set while another buffer is still
    // bound, and its address would be taken as an offset into that buffer.
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
    uint32_t boundBuffer = 0;
    const int limit = std::min(GetGraphicsCaps().maxVertexAttribs, static_cast<int>(AttributeLayoutGLES30::kLocations));
    uint32_t enabled = 0;
    for (int location = 0; location < AttributeLayoutGLES30::kLocations; ++location)
    {
        const uint32_t bit = 1U << location;
        // Locations beyond the device's attribute limit are treated as unused. Their bit is then
        // not set in the mask either, so no GL call is made for them.
        const bool used = (layout.enabledMask & bit) != 0 && location < limit;
        if (!used)
        {
            if ((g_EnabledAttributes & bit) != 0)
                gl.DisableVertexAttribArray(static_cast<GLuint>(location));
            continue;
        }
        const VertexAttributeGLES30& attribute = layout.attributes[location];
        if ((g_EnabledAttributes & bit) == 0)
            gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        enabled |= bit;
        // Attributes of one interleaved stream share a buffer, so it is bound once for the run of
        // them rather than once for each.
        if (attribute.buffer != boundBuffer)
        {
            GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, attribute.buffer);
            boundBuffer = attribute.buffer;
        }
        const int format = std::min<int>(attribute.format, 3);
        // Unsigned byte channels are read as four components whatever their dimension says; the
        // other formats use the dimension.
        const GLint components = format == 2 ? 4 : attribute.dimension;
        // Byte formats are scaled to 0..1 or -1..1, so an unsigned byte of 255 reaches the shader
        // as 1.0. Location 0 is exempt and gets the plain integer values converted to float.
        const GLboolean normalized = location != 0 && (format == 2 || format == 3) ? GL_TRUE : GL_FALSE;
        // With buffer 0 bound, GL takes the last argument as a client memory address; otherwise it
        // is a byte offset into the buffer. The offset field carries either one, which is why it
        // passes through uintptr_t.
        gl.VertexAttribPointer(static_cast<GLuint>(location), components, kChannelTypes[format], normalized,
                               attribute.stride, reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.offset)));
    }
    g_EnabledAttributes = enabled;
}

// Disables each location up to the limit without consulting the mask, so mask and GL agree
// afterwards even if they had drifted apart.
void DisableAllVertexAttributes()
{
    GLESFunctions& gl = GetGL();
    const int limit = std::min(GetGraphicsCaps().maxVertexAttribs, static_cast<int>(AttributeLayoutGLES30::kLocations));
    for (int location = 0; location < limit; ++location)
        gl.DisableVertexAttribArray(static_cast<GLuint>(location));
    g_EnabledAttributes = 0;
}

uint32_t GetEnabledVertexAttributesGLES30()
{
    return g_EnabledAttributes;
}

// ---- GLES3VBO -------------------------------------------------------------------

GLES3VBO::~GLES3VBO()
{
    ReleaseBuffers();
}

int GLES3VBO::StreamKind(int stream) const
{
    // Stream mode 2 asks for a buffer meant to be rewritten; other modes get a static one.
    return m_StreamModes[stream] == 2 ? kDataBufferArrayDynamic : kDataBufferArrayStatic;
}

// Gives up the three ring buffers and the CPU copy but leaves channelMask and stride as they are.
// UpdateVertexData sets both again right after.
void GLES3VBO::FreeStream(BufferStream& stream)
{
    for (DataBufferGLES30*& buffer : stream.buffers)
        ReleaseBuffer(buffer);
    if (stream.cpuCopy != nullptr)
        ORVEL_FREE(kMemVertexData, stream.cpuCopy);
    stream.cpuCopy = nullptr;
    stream.ringIndex = 0;
}

void GLES3VBO::ReleaseBuffers()
{
    ReleaseBuffer(m_IndexBuffer);
    for (BufferStream& stream : m_BufferStreams)
        FreeStream(stream);
}

// Rebuilds the streams from scratch: old buffers and copies go first, then each stream with
// channels gets an aligned CPU copy and one GL buffer in ring slot 0. The other two slots stay
// empty until a map or a skin needs them. A negative vertex count is taken as zero.
void GLES3VBO::UpdateVertexData(const VertexBufferData& data)
{
    for (BufferStream& stream : m_BufferStreams)
        FreeStream(stream);
    m_VertexCount = std::max(data.vertexCount, 0);
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& info = data.streams[s];
        BufferStream& stream = m_BufferStreams[s];
        stream.channelMask = info.channelMask;
        stream.stride = info.stride;
        if (info.channelMask == 0)
            continue;
        // The product is formed in 64 bits because it can pass the int range: 64 bytes times
        // 40,000,000 vertices is 2,560,000,000. Such a stream loses its channel mask, so
        // BuildAttributeLayout leaves its channels out, and the remaining streams still load.
        const int64_t wanted = static_cast<int64_t>(info.stride) * m_VertexCount;
        if (wanted > INT32_MAX)
        {
            ErrorString("Vertex stream " + std::to_string(s) + " of " + std::to_string(m_VertexCount) +
                        " vertices is too large for a GL buffer");
            stream.channelMask = 0;
            continue;
        }
        const int bytes = static_cast<int>(wanted);
        // At least one byte is requested so that a mesh without vertices still gets a copy that
        // can be told from a missing one by its pointer.
        stream.cpuCopy = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemVertexData, std::max(bytes, 1), 16));
        // A source shorter than its layout says gives what it has; the rest is zero.
        size_t copied = 0;
        if (data.buffer != nullptr && data.bufferSize > 0 && info.offset < static_cast<uint32_t>(data.bufferSize))
        {
            // The comparison above guarantees the subtraction cannot wrap. With 3200 bytes wanted,
            // offset 0 and a 3000 byte source, 3000 bytes are copied and the last 200 are zeroed.
            copied = std::min(static_cast<size_t>(bytes), static_cast<size_t>(data.bufferSize) - info.offset);
            std::memcpy(stream.cpuCopy, data.buffer + info.offset, copied);
        }
        std::memset(stream.cpuCopy + copied, 0, static_cast<size_t>(bytes) - copied);
        DataBufferGLES30* buffer = Pool().Acquire(bytes, StreamKind(s));
        buffer->Allocate(bytes, data.buffer != nullptr ? stream.cpuCopy : nullptr);
        stream.buffers[stream.ringIndex] = buffer;
    }
    std::copy(data.channels, data.channels + kShaderChannelCount, m_Channels);
}

// Loads the 16-bit indices into GL and keeps a copy with its largest value. DrawVBO checks ranges
// and converts quads from that copy, and Recreate refills the GL buffer from it, so copy and
// buffer must change together.
void GLES3VBO::UpdateIndexData(const IndexBufferData& data)
{
    // A null index pointer forces the count to zero, which makes the copy empty whatever count the
    // caller gave.
    const int count = data.indices != nullptr ? std::max(data.count, 0) : 0;
    const int bytes = 2 * count;
    const int kind = m_IndicesDynamic ? kDataBufferElementDynamic : kDataBufferElementStatic;
    // A buffer that a recent draw may still read, or one of the wrong kind, is given up for
    // another; otherwise it is reallocated in place.
    if (m_IndexBuffer != nullptr && (m_IndexBuffer->UsedRecently() || m_IndexBuffer->GetKind() != kind))
        ReleaseBuffer(m_IndexBuffer);
    if (m_IndexBuffer == nullptr)
        m_IndexBuffer = Pool().Acquire(bytes, kind);
    m_IndexBuffer->Allocate(bytes, count > 0 ? data.indices : nullptr);
    m_Indices.assign(data.indices, data.indices + count);
    m_LargestIndex = LargestIndex(m_Indices.data(), count);
}

// Lends the caller memory to write the whole stream, either a GL mapping or the CPU copy.
// UnmapVertexStream must follow before the data can be drawn. Returns false, with nothing lent,
// for a stream out of range or one that has no buffer or copy.
bool GLES3VBO::MapVertexStream(VertexStreamData& out, unsigned streamIndex)
{
    // Refused before the ring turns: a stream that does not exist leaves the buffers as they were.
    if (!VertexStreamInRange(streamIndex, "map"))
        return false;
    BufferStream& stream = m_BufferStreams[streamIndex];
    if (stream.buffers[stream.ringIndex] == nullptr || stream.cpuCopy == nullptr)
        return false;
    const int bytes = StreamBytes(static_cast<int>(streamIndex));
    // The mapping below is unsynchronized, so GL will not wait for draws still reading the buffer.
    // Moving to the next slot (0, 1, 2, then 0 again) keeps the write away from the one just
    // drawn, and a slot is filled the first time it is reached.
    if (stream.buffers[stream.ringIndex]->UsedRecently())
    {
        stream.ringIndex = (stream.ringIndex + 1) % 3;
        if (stream.buffers[stream.ringIndex] == nullptr)
            stream.buffers[stream.ringIndex] = Pool().Acquire(bytes, StreamKind(static_cast<int>(streamIndex)));
    }
    DataBufferGLES30* buffer = stream.buffers[stream.ringIndex];
    uint8_t* pointer = nullptr;
    if (GetGraphicsCaps().bufferMappingUsable)
    {
        buffer->Reserve(bytes);
        // Invalidating discards the old contents, so the caller has to write each vertex and not
        // just the changed ones.
        pointer = static_cast<uint8_t*>(
            buffer->Map(0, bytes, GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
    }
    // 2 means a GL mapping was lent, 1 means the CPU copy was lent, either because mapping is not
    // usable or because it failed. UnmapVertexStream picks its way of finishing from this value,
    // and 0 means not mapped.
    m_IsStreamMapped[streamIndex] = pointer != nullptr ? 2 : 1;
    if (pointer == nullptr)
        pointer = stream.cpuCopy;
    out.buffer = pointer;
    out.channelMask = stream.channelMask;
    out.stride = static_cast<uint32_t>(stream.stride);
    out.vertexCount = static_cast<uint32_t>(m_VertexCount);
    return true;
}

void GLES3VBO::UnmapVertexStream(unsigned streamIndex)
{
    // An unmap without a map before it, or a second one, ends here and leaves the buffer alone.
    if (!VertexStreamInRange(streamIndex, "unmap") || m_IsStreamMapped[streamIndex] == 0)
        return;
    BufferStream& stream = m_BufferStreams[streamIndex];
    DataBufferGLES30* buffer = stream.buffers[stream.ringIndex];
    if (buffer != nullptr)
    {
        if (m_IsStreamMapped[streamIndex] == 2)
            buffer->Unmap();
        else
            buffer->Allocate(StreamBytes(static_cast<int>(streamIndex)), stream.cpuCopy);
    }
    m_IsStreamMapped[streamIndex] = 0;
}

// Rebuilds the index buffer and the streams after the GL context was lost. ForgetName comes before
// each delete because the old names mean nothing in the new context, where the same number may
// belong to another buffer.
void GLES3VBO::Recreate()
{
    // The context's buffers are gone: forget the names, rebuild from the copies.
    if (m_IndexBuffer != nullptr)
    {
        m_IndexBuffer->ForgetName();
        delete m_IndexBuffer;
        m_IndexBuffer = Pool().Acquire(static_cast<int>(m_Indices.size() * 2),
                                       m_IndicesDynamic ? kDataBufferElementDynamic : kDataBufferElementStatic);
        m_IndexBuffer->Allocate(static_cast<int>(m_Indices.size() * 2), m_Indices.empty() ? nullptr : m_Indices.data());
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        BufferStream& stream = m_BufferStreams[s];
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            if (buffer != nullptr)
            {
                buffer->ForgetName();
                delete buffer;
                buffer = nullptr;
            }
        }
        // The ring restarts at slot 0, the only slot refilled here; MapVertexStream and
        // AcquireSkinTarget fill the others on demand.
        stream.ringIndex = 0;
        const int bytes = StreamBytes(s);
        if (bytes > 0 && stream.cpuCopy != nullptr)
        {
            stream.buffers[0] = Pool().Acquire(bytes, StreamKind(s));
            stream.buffers[0]->Allocate(bytes, stream.cpuCopy);
        }
    }
}

// Counts each ring slot that holds a buffer, so a stream that has been through its whole ring adds
// three buffers to the sum. CPU copies are not included.
int GLES3VBO::GetBufferMemoryBytes() const
{
    int total = m_IndexBuffer != nullptr ? m_IndexBuffer->GetSize() : 0;
    for (const BufferStream& stream : m_BufferStreams)
    {
        for (const DataBufferGLES30* buffer : stream.buffers)
            total += buffer != nullptr ? buffer->GetSize() : 0;
    }
    return total;
}

// Works in two passes: first it describes each channel the mesh really holds, then it hands those
// to the locations that ask for them. One channel can feed several locations, and a location whose
// channel is absent stays disabled.
void GLES3VBO::BuildAttributeLayout(const ChannelAssigns& channels, AttributeLayoutGLES30& layout) const
{
    VertexAttributeGLES30 fromChannel[kShaderChannelCount];
    bool present[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
            continue;
        const BufferStream& stream = m_BufferStreams[info.stream];
        // Reads the ring slot current at this moment, so a draw after a map or a skin picks up the
        // buffer written last. A layout kept from before would point at the previous slot.
        const DataBufferGLES30* buffer = stream.buffers[stream.ringIndex];
        if ((stream.channelMask & (1U << c)) == 0 || buffer == nullptr)
            continue;
        VertexAttributeGLES30& attribute = fromChannel[c];
        attribute.buffer = buffer->GetName();
        attribute.offset = info.offset;
        attribute.format = info.format;
        attribute.dimension = info.dimension;
        attribute.stride = static_cast<uint16_t>(stream.stride);
        present[c] = true;
    }
    for (int location = 0; location < AttributeLayoutGLES30::kLocations; ++location)
    {
        const ShaderChannel channel =
            channels.GetSourceForTarget(static_cast<VertexComponent>(kAttributeSlotsGLES30[location]));
        if (channel == kShaderChannelNone || !present[channel])
            continue;
        layout.attributes[location] = fromChannel[channel];
        layout.enabledMask |= 1U << location;
    }
    FeedTexGen(layout, present[kShaderChannelVertex] ? &fromChannel[kShaderChannelVertex] : nullptr,
               present[kShaderChannelNormal] ? &fromChannel[kShaderChannelNormal] : nullptr);
}

// The common end of indexed mesh draws. firstIndexByte is a byte offset into indexBuffer, so
// starting at index 30 means passing 60. vertexCount goes only to the statistics.
void GLES3VBO::DrawIndexed(DataBufferGLES30* indexBuffer, const ChannelAssigns& channels, int topology,
                           int indexCount, uint32_t firstIndexByte, int vertexCount)
{
    PrepareDraw(channels, topology);
    AttributeLayoutGLES30 layout;
    BuildAttributeLayout(channels, layout);
    ApplyAttributeLayout(layout);
    GLESFunctions& gl = GetGL();
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer != nullptr ? indexBuffer->GetName() : 0);
    // Times the CPU inside the draw call alone; the GPU may run the draw later.
    const auto start = std::chrono::steady_clock::now();
    gl.DrawElements(GLModeForTopologyGLES30(topology), indexCount, GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte)));
    const int64_t ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    AddDrawStats(PrimitiveCountGLES30(topology, indexCount), vertexCount, ticks);
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Marks the current buffer of each stream, including streams this layout did not read.
    // MapVertexStream and AcquireSkinTarget ask UsedRecently before they write, so a missing mark
    // could let them overwrite data the draw still needs.
    for (BufferStream& stream : m_BufferStreams)
    {
        if (DataBufferGLES30* buffer = stream.buffers[stream.ringIndex])
            buffer->MarkUsed();
    }
    if (indexBuffer != nullptr)
        indexBuffer->MarkUsed();
}

void GLES3VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                       uint32_t, uint32_t vertexCount)
{
    // The index buffer holds what the copy holds, so the copy answers for both.
    if (!AcceptsIndexRange(m_Indices.data(), static_cast<int>(m_Indices.size()), m_LargestIndex, m_VertexCount,
                           firstIndexByte, indexCount))
        return;
    // Topologies other than quads go straight from the mesh's own index buffer.
    if (topology != 2)
    {
        DrawIndexed(m_IndexBuffer, channels, topology, static_cast<int>(indexCount), firstIndexByte,
                    static_cast<int>(vertexCount));
        return;
    }
    // Indices beyond the last whole quad are ignored: 10 indices give 2 quads, which become 12
    // triangle indices or 24 bytes. Fewer than 4 draw nothing.
    const size_t quads = indexCount / 4;
    if (quads == 0)
        return;
    const std::vector<uint16_t> triangles = QuadTriangles(m_Indices.data(), firstIndexByte, quads);
    DataBufferGLES30* temporary = Pool().Acquire(static_cast<int>(quads * 12), kDataBufferElementDynamic);
    temporary->Allocate(static_cast<int>(quads * 12), triangles.data());
    // The start offset is 0 because the temporary buffer begins at the first requested quad, and
    // the topology is 0 because its indices are now plain triangles.
    DrawIndexed(temporary, channels, 0, static_cast<int>(quads * 6), 0, static_cast<int>(vertexCount));
    temporary->Release();
}

void GLES3VBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                 int topology, int vertexRangeBegin, int vertexRangeEnd, int)
{
    // The caller's indices (a static batch's) are drawn as they are: each must name a vertex held.
    if (indices == nullptr || indexCount == 0 || !IndicesNameVertices(indices, indexCount, m_VertexCount))
        return;
    const int bytes = static_cast<int>(indexCount * 2);
    DataBufferGLES30* temporary = Pool().Acquire(bytes, kDataBufferElementDynamic);
    temporary->Allocate(bytes, indices);
    // The vertex range only sets the vertex count reported to the statistics; it does not limit
    // which vertices are drawn.
    DrawIndexed(temporary, channels, topology, static_cast<int>(indexCount), 0, vertexRangeEnd - vertexRangeBegin);
    temporary->Release();
}

// Picks the stream 0 buffer that skinning will write and returns its GL name, while the stream
// keeps ownership. Since ringIndex ends on that buffer, the next BuildAttributeLayout reads the
// skinned vertices from it.
unsigned GLES3VBO::AcquireSkinTarget()
{
    BufferStream& stream = m_BufferStreams[0];
    const int bytes = StreamBytes(0);
    auto freshTarget = [bytes]() {
        DataBufferGLES30* buffer = Pool().Acquire(bytes, kDataBufferTransformFeedback);
        buffer->AllocateStorage(bytes);
        return buffer;
    };
    DataBufferGLES30*& current = stream.buffers[stream.ringIndex];
    // The slot may still hold the buffer made for the unskinned data, which is of another kind, so
    // it is swapped for a transform feedback buffer the first time.
    if (current == nullptr || current->GetKind() != kDataBufferTransformFeedback)
    {
        ReleaseBuffer(current);
        current = freshTarget();
    }
    // As with mapping, a target that a recent draw may still read is left alone and the next slot
    // is written instead.
    if (current->UsedRecently())
    {
        stream.ringIndex = (stream.ringIndex + 1) % 3;
        DataBufferGLES30*& next = stream.buffers[stream.ringIndex];
        if (next == nullptr || next->GetKind() != kDataBufferTransformFeedback)
        {
            ReleaseBuffer(next);
            next = freshTarget();
        }
    }
    DataBufferGLES30* target = stream.buffers[stream.ringIndex];
    target->Reserve(bytes);
    target->MarkUpdated();
    return target->GetName();
}

// ---- DynamicGLES3VBO --------------------------------------------------------------

void DynamicGLES3VBO::ReleaseChunkBuffers()
{
    // Unmapping comes first because a chunk can be dropped between GetChunk and ReleaseChunk,
    // while its mapping is still open.
    if (m_VertexBuffer != nullptr && m_VertexMapped)
        m_VertexBuffer->Unmap();
    m_VertexMapped = false;
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    m_VertexCount = m_IndexCount = 0;
}

void DynamicGLES3VBO::ReleaseBuffers()
{
    ReleaseChunkBuffers();
    // The quad indices do not depend on a chunk's contents, so they outlive single chunks and go
    // only here.
    ReleaseBuffer(m_QuadIndexBuffer);
}

// Lends memory for up to maxVertices and maxIndices and drops the previous chunk, whose data can
// no longer be drawn. On failure the limits stay zero and no chunk is lent.
bool DynamicGLES3VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                               void** outVertices, void** outIndices)
{
    ReleaseChunkBuffers();
    m_MaxVertices = m_MaxIndices = 0;
    m_VertexSize = GetDefaultVertexStride(channelMask);
    const int64_t wantedVertexBytes = static_cast<int64_t>(m_VertexSize) * maxVertices;
    const int64_t wantedIndexBytes = 2 * static_cast<int64_t>(maxIndices);
    // The 63 leaves room for RoundUp64, whose addition would otherwise overflow an int.
    if (wantedVertexBytes > INT32_MAX - 63 || wantedIndexBytes > INT32_MAX - 63)
    {
        ErrorString("Dynamic geometry chunk of " + std::to_string(maxVertices) + " vertices and " +
                    std::to_string(maxIndices) + " indices is too large");
        m_LendedChunk = false;
        return false;
    }
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    const int vertexBytes = RoundUp64(static_cast<int>(wantedVertexBytes));
    const int indexBytes = RoundUp64(static_cast<int>(wantedIndexBytes));
    // Explicit flushing means GL is told at the release which bytes were written, so a chunk that
    // asked for far more than it used flushes only the used part.
    const uint32_t access =
        GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (GetGraphicsCaps().bufferMappingUsable)
    {
        // Smaller vertex data is not worth a mapping here: 40 vertices of 24 bytes are 960 bytes
        // and go to client memory, while 50 make 1200, rounded to 1216, and are mapped.
        if (vertexBytes >= 1024)
        {
            m_VertexBuffer = Pool().Acquire(vertexBytes, kDataBufferArrayDynamic);
            m_VertexBuffer->Reserve(vertexBytes);
            vertices = m_VertexBuffer->Map(0, vertexBytes, access);
            m_VertexMapped = vertices != nullptr;
            // A failed mapping gives its buffer back, so the null m_VertexBuffer sends the chunk
            // down the client memory path.
            if (!m_VertexMapped)
                ReleaseBuffer(m_VertexBuffer);
        }
    }
    if (vertices == nullptr)
    {
        // The client arrays only grow, so later chunks of the same size or less reuse the memory.
        if (m_CpuVertices.size() < static_cast<size_t>(vertexBytes))
            m_CpuVertices.resize(static_cast<size_t>(vertexBytes));
        vertices = m_CpuVertices.data();
    }
    // The indices are always written to client memory, never to a mapping: a write-only mapping cannot
    // be read back, and they are read at the release to know that they name the vertices written.
    if (indexBytes > 0)
    {
        if (m_CpuIndices.size() * 2 < static_cast<size_t>(indexBytes))
            m_CpuIndices.resize(static_cast<size_t>(indexBytes) / 2);
        indices = m_CpuIndices.data();
    }
    if (outVertices != nullptr)
        *outVertices = vertices;
    if (outIndices != nullptr)
        *outIndices = indexBytes > 0 ? indices : nullptr;
    m_Topology = topology;
    m_ChannelMask = channelMask;
    m_LendedChunk = true;
    return true;
}

void DynamicGLES3VBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    // Topologies 1 and 2 are drawn without the caller's indices, as a plain strip and through the
    // shared quad indices, so their indices need no check.
    const bool indexedTopology = m_Topology != 1 && m_Topology != 2;
    KeepReleasedChunkCounts(actualVertices, actualIndices, m_MaxVertices, m_MaxIndices, indexedTopology);
    // GL reads the indices as they were written: one past the vertices written would read past the
    // chunk's vertices, so such a chunk is dropped and draws nothing.
    if (indexedTopology && actualVertices > 0 &&
        !IndicesNameVertices(m_CpuIndices.data(), actualIndices, static_cast<int>(actualVertices)))
    {
        ReleaseChunkBuffers();
        m_LastChunkVertices = m_LastChunkIndices = 0;
        m_LendedChunk = false;
        return;
    }
    const int vertexBytes = m_VertexSize * static_cast<int>(actualVertices);
    const int indexBytes = 2 * static_cast<int>(actualIndices);
    if (m_VertexMapped)
    {
        m_VertexBuffer->FlushMappedRange(0, RoundUp64(vertexBytes));
        m_VertexBuffer->Unmap();
        m_VertexMapped = false;
    }
    else if (vertexBytes >= 1024)
    {
        const int size = std::min(RoundUp64(vertexBytes), static_cast<int>(m_CpuVertices.size()));
        m_VertexBuffer = Pool().Acquire(size, kDataBufferArrayDynamic);
        m_VertexBuffer->Allocate(size, m_CpuVertices.data());
    }
    // 512 indices are 1024 bytes and get a buffer; 511 stay in client memory, and DrawChunk passes
    // their address instead.
    if (indexBytes >= 1024)
    {
        const int size = std::min(RoundUp64(indexBytes), static_cast<int>(m_CpuIndices.size() * 2));
        m_IndexBuffer = Pool().Acquire(size, kDataBufferElementDynamic);
        m_IndexBuffer->Allocate(size, m_CpuIndices.data());
    }
    m_VertexCount = static_cast<int>(actualVertices);
    m_IndexCount = static_cast<int>(actualIndices);
    m_LastChunkVertices = m_VertexCount;
    m_LastChunkIndices = m_IndexCount;
    m_LendedChunk = false;
}

void DynamicGLES3VBO::BuildAttributeLayout(const ChannelAssigns& channels, AttributeLayoutGLES30& layout) const
{
    VertexAttributeGLES30 fromChannel[kShaderChannelCount];
    bool present[kShaderChannelCount] = {};
    int offset = 0;
    const uint32_t buffer = m_VertexBuffer != nullptr ? m_VertexBuffer->GetName() : 0;
    // Without a GL buffer the offsets are built on the address of the client array, so that array
    // must not be resized between this and the draw call.
    const uintptr_t base = buffer != 0 ? 0 : reinterpret_cast<uintptr_t>(m_CpuVertices.data());
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((m_ChannelMask & (1U << c)) == 0)
            continue;
        VertexAttributeGLES30& attribute = fromChannel[c];
        attribute.buffer = buffer;
        attribute.offset = base + static_cast<uintptr_t>(offset);
        attribute.format = static_cast<uint8_t>(DefaultChannelFormat(c));
        attribute.dimension = static_cast<uint8_t>(DefaultChannelDimension(c));
        attribute.stride = static_cast<uint16_t>(m_VertexSize);
        present[c] = true;
        // Channels are packed in channel order and only those present take room: if the first one
        // present takes 12 bytes, the next starts at offset 12. The writer of the chunk has to use
        // the same order.
        offset += DefaultChannelByteSize(c);
    }
    for (int location = 0; location < AttributeLayoutGLES30::kLocations; ++location)
    {
        const ShaderChannel channel =
            channels.GetSourceForTarget(static_cast<VertexComponent>(kAttributeSlotsGLES30[location]));
        if (channel == kShaderChannelNone || !present[channel])
            continue;
        layout.attributes[location] = fromChannel[channel];
        layout.enabledMask |= 1U << location;
    }
    FeedTexGen(layout, present[kShaderChannelVertex] ? &fromChannel[kShaderChannelVertex] : nullptr,
               present[kShaderChannelNormal] ? &fromChannel[kShaderChannelNormal] : nullptr);
}

// Returns indices that turn each group of four vertices into two triangles. A buffer made for more
// quads serves fewer as well, since its beginning is the same, so it is rebuilt only to grow.
DataBufferGLES30* DynamicGLES3VBO::GetQuadIndexBuffer(int vertexCount)
{
    const int quads = vertexCount / 4;
    const int bytes = quads * 12;
    if (m_QuadIndexBuffer != nullptr && m_QuadIndexBuffer->GetSize() >= bytes)
        return m_QuadIndexBuffer;
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(quads) * 6);
    for (int v = 0; v < quads * 4; v += 4)
    {
        // The second quad starts at v = 4 and yields 5, 6, 4 and 6, 7, 4: two triangles sharing
        // the edge from 4 to 6.
        for (int offset : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(v + offset));
    }
    // Growing must not overwrite indices a recent draw may still read, so such a buffer is
    // exchanged for another.
    if (m_QuadIndexBuffer != nullptr && m_QuadIndexBuffer->UsedRecently())
        ReleaseBuffer(m_QuadIndexBuffer);
    if (m_QuadIndexBuffer == nullptr)
        m_QuadIndexBuffer = Pool().Acquire(bytes, kDataBufferElementStatic);
    m_QuadIndexBuffer->Allocate(bytes, indices.data());
    return m_QuadIndexBuffer;
}

void DynamicGLES3VBO::DrawChunk(const ChannelAssigns& channels)
{
    if (m_VertexCount == 0)
        return;
    // Chunk topologies are numbered differently from the device's. Chunk 3 is an indexed strip,
    // which the device knows as 1, and chunk 4 is lines, which the device knows as 3; quads are
    // reported as triangles because that is how they are drawn.
    int deviceTopology = 0;
    switch (m_Topology)
    {
    case 1:
    case 3: deviceTopology = 1; break;
    case 4: deviceTopology = 3; break;
    case 5: deviceTopology = 5; break;
    default: deviceTopology = 0; break;
    }
    PrepareDraw(channels, deviceTopology);
    AttributeLayoutGLES30 layout;
    BuildAttributeLayout(channels, layout);
    ApplyAttributeLayout(layout);
    GLESFunctions& gl = GetGL();
    const bool indexBuffer = m_IndexBuffer != nullptr;
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer ? m_IndexBuffer->GetName() : 0);
    // With an index buffer bound the pointer is an offset, and null means its start; with none
    // bound GL reads the client array at this address.
    const void* indices = indexBuffer ? nullptr : m_CpuIndices.data();
    int primitives = 0;
    switch (m_Topology)
    {
    case 0:
    case 6:
        gl.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount / 3;
        break;
    case 1:
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        primitives = m_VertexCount - 2;
        break;
    case 2:
    {
        DataBufferGLES30* quads = GetQuadIndexBuffer(m_VertexCount);
        // Takes the place of the binding made above, as quads use the shared indices. 8 vertices
        // give 12 indices and 4 triangles.
        GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads->GetName());
        gl.DrawElements(GL_TRIANGLES, m_VertexCount / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
        quads->MarkUsed();
        primitives = m_VertexCount / 2;
        break;
    }
    case 3:
        gl.DrawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = std::max(m_IndexCount - 2, 0);
        break;
    case 4:
        gl.DrawElements(GL_LINES, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount / 2;
        break;
    case 5:
        gl.DrawElements(GL_POINTS, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount;
        break;
    default: break;
    }
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->MarkUsed();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->MarkUsed();
    // Leaves no element buffer bound, so a later draw with client indices does not have its
    // pointer read as an offset into this one.
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    AddDrawStats(primitives, m_VertexCount, 0);
}
