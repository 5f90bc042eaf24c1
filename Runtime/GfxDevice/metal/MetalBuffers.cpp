/*
 * Holds the buffers the Metal backend draws from: mesh vertex and index buffers, per-frame rings
 * for temporary vertices and indices, and the ring of constant blocks that carry uniforms. The GPU
 * may still be reading what an earlier frame recorded, so the frame of last use is compared with
 * completedFrame and a buffer still in use is replaced, not overwritten. Ring users reserve space,
 * write at the current offset and then advance past it. A draw binds its vertex buffers, looks up
 * the vertex layout, applies the draw state, and only then encodes and counts itself in the
 * statistics.
 */
#include "Runtime/GfxDevice/metal/MetalBuffers.h"
#include "Runtime/GfxDevice/IndexRange.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include "Runtime/GfxDevice/metal/MetalVertexLayouts.h"

// ---- Buffer routines ---------------------------------------------------------------
MTLBuffer* MetalNewBuffer(const void* bytes, uint64_t length)
{
    // Null before the device exists or when Metal refuses the allocation, so callers have to test
    // the result.
    MTLDevice* device = GetMetalFrameState().device;
    if (device == nullptr)
        return nullptr;
    // Options of 0 are Metal's shared storage mode, which is what lets the CPU write through
    // Contents(). Without source bytes the buffer is only allocated, for the caller to fill.
    return bytes != nullptr ? device->NewBufferWithBytes(bytes, length, 0) : device->NewBufferWithLength(length, 0);
}

// The offset is not compared with the buffer's length; keeping it inside is up to the caller.
uint8_t* MetalBufferContents(MTLBuffer* buffer, uint64_t offset)
{
    return buffer != nullptr ? static_cast<uint8_t*>(buffer->Contents()) + offset : nullptr;
}

// Takes over the caller's reference: the passed buffer may be released here, so the caller must
// store the returned pointer in its place. forceNew is how a caller says that the GPU may still
// read the old contents.
MTLBuffer* MetalUpdateBuffer(MTLBuffer* buffer, bool forceNew, const void* bytes, uint64_t length, uint64_t* outLength)
{
    // Only an exactly equal length is reused. A 600-byte buffer updated with 400 bytes is
    // replaced, so Length() always matches the data last given.
    if (buffer != nullptr && !forceNew && buffer->Length() == length)
    {
        if (bytes != nullptr)
            std::memcpy(buffer->Contents(), bytes, length);
    }
    else
    {
        // The old buffer goes before the new one is made, so bytes must not point into it. If the
        // allocation then fails, the result is null and the old contents are gone too.
        MetalRelease(buffer);
        buffer = MetalNewBuffer(bytes, length);
    }
    if (outLength != nullptr)
        *outLength = buffer != nullptr ? buffer->Length() : 0;
    return buffer;
}

// ---- Frame rings ------------------------------------------------------------------
void MetalFrameRing::Reserve(uint64_t length)
{
    // Counted from the current offset, so a ring that overflows is replaced by one large enough
    // for the frame's use so far plus this request. With offset 4096, a padded request of 1024 and
    // capacity 4096, the new buffer has 5120 bytes.
    const uint64_t needed = offset + MetalPaddedLength(length);
    if (buffer != nullptr && needed <= capacity)
        return;
    MetalRelease(buffer);
    buffer = MetalNewBuffer(nullptr, needed);
    capacity = buffer != nullptr ? needed : 0;
    // The new buffer is written from its start. Callers must therefore read offset and
    // WritePointer() after Reserve, never before. Draws already recorded keep reading the old
    // buffer.
    offset = 0;
}

void MetalFrameRing::Release()
{
    MetalRelease(buffer);
    *this = MetalFrameRing();
}

// Picks one of three rings by frame number and rewinds it, so a ring comes round again every third
// frame.
MetalFrameRing* SelectMetalFrameRing(MetalFrameRing rings[3], int32_t frame)
{
    // The second modulo keeps the index in range for negative frames: frame 7 gives 1, and frame
    // -1 gives -1, then 2, then 2.
    MetalFrameRing& ring = rings[((frame % 3) + 3) % 3];
    // The GPU may still read it: the next reservation makes a new buffer
    // (a command buffer holds the old one as long as it needs it).
    if (ring.frame > GetMetalFrameState().completedFrame.load(std::memory_order_acquire))
        ring.capacity = 0;
    ring.frame = frame;
    ring.offset = 0;
    return &ring;
}

namespace
{
MetalFrameRing s_SharedIndexRings[3];
// Points at the first ring from the start, so Current() is never null even before the first
// BeginFrame.
MetalFrameRing* s_CurrentSharedRing = &s_SharedIndexRings[0];

// Defined after the rings in the same file, so at exit its destructor runs before the rings
// themselves are destroyed.
struct SharedRingsAtExit
{
    ~SharedRingsAtExit() { MetalSharedIndexRings::ReleaseAll(); }
} s_SharedRingsAtExit;

uint32_t MetalPrimitiveType(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return MTLPrimitiveTypeTriangle;
    case kPrimitiveTriangleStrip: return MTLPrimitiveTypeTriangleStrip;
    // Metal has no quad primitive. DrawVBO rewrites quad indices as triangle indices before it
    // encodes with this type.
    case kPrimitiveQuads: return MTLPrimitiveTypeTriangle;
    case kPrimitiveLines: return MTLPrimitiveTypeLine;
    case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
    case kPrimitivePoints: return MTLPrimitiveTypePoint;
    default: return MTLPrimitiveTypeTriangle;
    }
}
} // namespace

void MetalSharedIndexRings::BeginFrame(int32_t frame)
{
    s_CurrentSharedRing = SelectMetalFrameRing(s_SharedIndexRings, frame);
}

MetalFrameRing* MetalSharedIndexRings::Current()
{
    return s_CurrentSharedRing;
}

// Hands out space at the current ring offset without advancing. The caller writes the indices,
// encodes the draw with the ring's buffer and offset, and then calls Advance with the byte length;
// until then another allocation would return the same space. Returns null when no buffer could be
// made.
uint16_t* MetalSharedIndexRings::AllocateTemporaryIndices(uint32_t indexCount, uint64_t* outByteLength)
{
    // The whole list: a cap here would have the caller write past the space.
    const uint64_t bytes = uint64_t(indexCount) * 2;
    if (outByteLength != nullptr)
        *outByteLength = bytes;
    MetalFrameRing& ring = *s_CurrentSharedRing;
    if (ring.buffer == nullptr)
    {
        // The first buffer has at least kMinimumBytes, so that small index lists do not make the
        // ring grow again and again.
        ring.buffer = MetalNewBuffer(nullptr, std::max<uint64_t>(MetalPaddedLength(bytes), kMinimumBytes));
        ring.capacity = ring.buffer != nullptr ? ring.buffer->Length() : 0;
        ring.offset = 0;
    }
    ring.Reserve(bytes);
    uint8_t* destination = ring.WritePointer();
    if (destination == nullptr)
        ErrorString(FormatString("Metal: %u temporary indices could not be reserved", indexCount));
    return reinterpret_cast<uint16_t*>(destination);
}

void MetalSharedIndexRings::ReleaseAll()
{
    for (MetalFrameRing& ring : s_SharedIndexRings)
        ring.Release();
    s_CurrentSharedRing = &s_SharedIndexRings[0];
}

// ---- MetalVBO -------------------------------------------------------------------------
MetalVBO::MetalVBO(GfxDeviceMetal& device) : m_Device(device) {}

MetalVBO::~MetalVBO()
{
    ReleaseVertexBuffers();
    MetalRelease(m_IndexBuffer);
}

void MetalVBO::ReleaseVertexBuffers()
{
    for (auto& copy : m_VertexBuffers)
        for (MTLBuffer*& buffer : copy)
        {
            MetalRelease(buffer);
            buffer = nullptr;
        }
}

// Rebuilds the streams from the CPU copy of the mesh. A stream with no vertices or stride, or
// whose range runs past the source buffer, ends up without a buffer.
void MetalVBO::UpdateVertexData(const VertexBufferData& data)
{
    m_StreamStrides = 0;
    int copies = 1;
    // One non-empty stream in mode 2 is enough to keep three copies of all the streams.
    // MapVertexStream then rotates through them, so that the CPU usually writes a copy the GPU has
    // finished with.
    for (int n = 0; n < kMaxVertexStreams; ++n)
        if (m_StreamModes[n] == 2 && data.streams[n].channelMask != 0)
            copies = 3;
    for (int n = 0; n < kMaxVertexStreams; ++n)
    {
        const StreamInfo& stream = data.streams[n];
        m_Streams[n] = stream;
        const uint64_t bytes = uint64_t(data.vertexCount) * stream.stride;
        for (int k = 0; k < 3; ++k)
        {
            MTLBuffer*& buffer = m_VertexBuffers[k][n];
            if (k < copies && bytes != 0 && data.buffer != nullptr &&
                stream.offset + bytes <= static_cast<uint64_t>(data.bufferSize))
                buffer = MetalUpdateBuffer(buffer, InFlight(m_CopyDrawn[k], m_CopyDrawnFrame[k]),
                                           data.buffer + stream.offset, bytes, nullptr);
            else
            {
                MetalRelease(buffer);
                buffer = nullptr;
            }
        }
        if (bytes != 0)
            m_StreamStrides |= uint32_t(stream.stride) << (8 * n);
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = static_cast<uint32_t>(data.vertexCount);
    // Every copy now holds buffers no recorded draw reads.
    for (bool& drawn : m_CopyDrawn)
        drawn = false;
}

// True while a frame that drew from the buffer has not completed. Drawn in frame 10 with frame 9
// completed, it is in flight; once completedFrame reaches 10 it may be rewritten.
bool MetalVBO::InFlight(bool drawn, int32_t frame)
{
    return drawn && frame > GetMetalFrameState().completedFrame.load(std::memory_order_acquire);
}

void MetalVBO::UpdateIndexData(const IndexBufferData& data)
{
    if (data.indices != nullptr && data.count > 0)
    {
        uint64_t length = 0;
        m_IndexBuffer = MetalUpdateBuffer(m_IndexBuffer, InFlight(m_IndexDrawn, m_IndexDrawnFrame), data.indices,
                                          uint64_t(data.count) * 2, &length);
        // The buffer now holds data that no recorded draw reads, either because it is new or
        // because the last draw from it had completed.
        m_IndexDrawn = false;
        m_IndexByteLength = static_cast<uint32_t>(length);
        // The largest index is kept for the check in AcceptsIndexRange; -1 stands for no indices
        // held.
        m_LargestIndex = m_IndexBuffer != nullptr ? *std::max_element(data.indices, data.indices + data.count) : -1;
        return;
    }
    MetalRelease(m_IndexBuffer);
    m_IndexBuffer = nullptr;
    m_IndexByteLength = 0;
    m_LargestIndex = -1;
}

// Decides whether DrawVBO may encode a range. The index range is tested first, because the vertex
// check after it reads those indices.
bool MetalVBO::AcceptsIndexRange(uint32_t firstIndexByte, uint32_t indexCount, int topology) const
{
    // Nothing stops the GPU reading past the index buffer, or fetching vertices past those held.
    if (!IndexRangeInBuffer(static_cast<int>(m_IndexByteLength / 2), firstIndexByte, indexCount))
        return false;
    // Quads are converted on the CPU from any byte; Metal itself reads indices at even offsets only.
    if (topology != kPrimitiveQuads && firstIndexByte % 2 != 0)
    {
        ErrorString(FormatString("Cannot draw %u indices from byte %u: Metal reads indices from even offsets",
                                 indexCount, firstIndexByte));
        return false;
    }
    return IndicesNameHeldVertices(reinterpret_cast<const uint16_t*>(MetalBufferContents(m_IndexBuffer, 0)),
                                   static_cast<int>(m_LargestIndex), static_cast<int>(m_VertexCount), firstIndexByte,
                                   indexCount);
}

bool MetalVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    // With a stream in mode 2, each map moves to the next copy, 0, 1, 2 and back to 0, and later
    // draws use that copy. Otherwise there is only copy 0.
    m_CurrentCopy = HasStreamInMode(2) ? (m_CurrentCopy + 1) % 3 : 0;
    MTLBuffer*& buffer = m_VertexBuffers[m_CurrentCopy][stream];
    if (buffer == nullptr)
    {
        ConsolePrint("metal: attempt to map null vertex buffer\n");
        return false;
    }
    // A copy a frame not yet completed draws from (this one included) is not written into: the
    // caller writes into a new buffer holding what the copy held, and the command buffer keeps the
    // old one as long as the GPU reads it.
    if (InFlight(m_CopyDrawn[m_CurrentCopy], m_CopyDrawnFrame[m_CurrentCopy]))
    {
        MTLBuffer* fresh = MetalNewBuffer(buffer->Contents(), buffer->Length());
        if (fresh == nullptr)
        {
            ErrorString(FormatString("Metal: vertex stream %u could not be mapped: its frame is still drawn and no "
                                     "new buffer of %llu bytes was made",
                                     stream, static_cast<unsigned long long>(buffer->Length())));
            return false;
        }
        MetalRelease(buffer);
        buffer = fresh;
        // The drawn flag covers the whole copy, not one stream. It may be cleared only when no
        // other stream has a buffer, since those buffers may still be read by the recorded draw.
        bool othersDrawn = false;
        for (int n = 0; n < kMaxVertexStreams; ++n)
            othersDrawn = othersDrawn || (n != int(stream) && m_VertexBuffers[m_CurrentCopy][n] != nullptr);
        // With no other stream of the copy still read, the copy is as good as never drawn.
        if (!othersDrawn)
            m_CopyDrawn[m_CurrentCopy] = false;
    }
    // The caller writes straight into the buffer's shared memory, with the stride and channels of
    // the last UpdateVertexData.
    out.buffer = static_cast<uint8_t*>(buffer->Contents());
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = m_Streams[stream].stride;
    out.vertexCount = m_VertexCount;
    return true;
}

// Counts the indices and one set of vertex streams. Strides 12 and 20 with 100 vertices and 600
// index bytes give 600 + 100 * 32 = 3800.
int MetalVBO::GetBufferMemoryBytes() const
{
    uint32_t strides = 0;
    for (int n = 0; n < kMaxVertexStreams; ++n)
        strides += (m_StreamStrides >> (8 * n)) & 0xFF;
    return static_cast<int>(m_IndexByteLength + m_VertexCount * strides);
}

// The common part of both mesh draws. False means that the draw state could not be applied and
// nothing may be encoded.
bool MetalVBO::BindForDraw(GfxDeviceMetal& device, const ChannelAssigns& channels)
{
    for (int n = 0; n < kMaxVertexStreams; ++n)
        if (MTLBuffer* buffer = m_VertexBuffers[m_CurrentCopy][n])
            device.SetVertexBufferCached(buffer, 0, n);
    // Marked with the current frame as soon as the copy is bound, so that a later map or update in
    // this frame replaces the buffers and leaves the ones bound here alone.
    m_CopyDrawn[m_CurrentCopy] = true;
    m_CopyDrawnFrame[m_CurrentCopy] = GetMetalFrameState().currentFrame.load(std::memory_order_acquire);
    const MetalVertexLayoutEntry& layout =
        GetMetalMeshVertexLayout(device.GetVertexLayoutCache(), device, channels, m_Channels, m_StreamStrides);
    // A layout can read a color the mesh does not supply; the default color buffer has to be bound
    // for it before the draw.
    if (layout.readsDefaultColor)
        device.BindDefaultColorBuffer();
    return device.ApplyMetalDrawState(layout, channels, false);
}

// Draws a range of the mesh's own index buffer. Quads take a detour: their indices are expanded to
// triangles in the shared ring, and the draw reads from there.
void MetalVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                       uint32_t firstVertex, uint32_t vertexCount)
{
    m_Device.EnsureFrameRingsOpen();
    if (m_IndexByteLength == 0)
        return;
    if (m_VertexBuffers[m_CurrentCopy][0] == nullptr || m_IndexBuffer == nullptr)
    {
        ConsolePrint("metal: VB or IB is null\n");
        return;
    }
    if (!AcceptsIndexRange(firstIndexByte, indexCount, topology))
        return;
    GfxDeviceMetal* device = GfxDeviceMetal::FromDevice(GetBackendGfxDevice());
    if (device == nullptr || !BindForDraw(*device, channels))
        return;
    // Fetched after BindForDraw, so that the draw goes to the encoder that is current once the
    // draw state has been applied.
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    if (encoder == nullptr)
        return;
    MTLBuffer* indexBuffer = m_IndexBuffer;
    uint64_t indexOffset = firstIndexByte;
    uint32_t drawnCount = indexCount;
    MetalFrameRing* ring = nullptr;
    uint64_t ringBytes = 0;
    if (topology == kPrimitiveQuads)
    {
        // Indices beyond the last whole quad are dropped: 10 indices give 2 quads, drawn as 12
        // triangle indices.
        const uint32_t quads = indexCount / 4;
        // Allocated only now, after BindForDraw, so that the space comes from the ring that is
        // current when the draw is encoded.
        uint16_t* destination = MetalSharedIndexRings::AllocateTemporaryIndices(quads * 6, &ringBytes);
        if (destination == nullptr)
            return;
        // The quads from an odd byte are the bytes that were checked, read into an aligned copy.
        std::vector<uint16_t> shifted;
        const uint8_t* bytes = MetalBufferContents(m_IndexBuffer, firstIndexByte);
        const uint16_t* source = reinterpret_cast<const uint16_t*>(bytes);
        if (firstIndexByte % 2 != 0)
        {
            shifted.resize(size_t(quads) * 4);
            std::memcpy(shifted.data(), bytes, shifted.size() * 2);
            source = shifted.data();
        }
        QuadIndicesToTriangles(destination, ringBytes, source, quads);
        ring = MetalSharedIndexRings::Current();
        // Read after the allocation, which may have replaced the ring's buffer and set its offset
        // back to 0.
        indexBuffer = ring->buffer;
        indexOffset = ring->offset;
        drawnCount = quads * 6;
    }
    encoder->DrawIndexedPrimitives(MetalPrimitiveType(topology), drawnCount, MTLIndexTypeUInt16, indexBuffer,
                                   indexOffset);
    // Moves past the converted indices so that the next allocation does not overwrite them before
    // the GPU has read them.
    if (ring != nullptr)
        ring->Advance(ringBytes);
    else
    {
        // Only a draw that reads m_IndexBuffer itself puts it in flight. A quad draw read the
        // ring's copy, so it leaves the index buffer free to be updated in place.
        m_IndexDrawn = true;
        m_IndexDrawnFrame = GetMetalFrameState().currentFrame.load(std::memory_order_acquire);
    }
    const int primitives = PrimitiveCountForIndices(topology, static_cast<int>(drawnCount));
    device->GetStats().AddDrawCall(primitives, static_cast<int>(vertexCount));
}

// Draws the mesh's vertices with indices from the caller's memory. They are copied into the shared
// ring, so the caller need not keep them after the call.
void MetalVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                 int topology, int, int, int vertexCount)
{
    m_Device.EnsureFrameRingsOpen();
    if (m_VertexBuffers[m_CurrentCopy][0] == nullptr)
    {
        ConsolePrint("metal: VB is null\n");
        return;
    }
    // The caller's indices (a static batch's) are drawn as they are: each must name a vertex held.
    if (indices == nullptr || indexCount == 0 ||
        !IndicesNameVertices(indices, indexCount, static_cast<int>(m_VertexCount)))
        return;
    uint64_t bytes = 0;
    uint16_t* destination = MetalSharedIndexRings::AllocateTemporaryIndices(indexCount, &bytes);
    if (destination == nullptr)
        return;
    std::memcpy(destination, indices, bytes);
    GfxDeviceMetal* device = GfxDeviceMetal::FromDevice(GetBackendGfxDevice());
    if (device == nullptr || !BindForDraw(*device, channels))
        return;
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    if (encoder == nullptr)
        return;
    MetalFrameRing* ring = MetalSharedIndexRings::Current();
    encoder->DrawIndexedPrimitives(MetalPrimitiveType(topology), indexCount, MTLIndexTypeUInt16, ring->buffer,
                                   ring->offset);
    // Reached only when a draw was encoded; after an early return the space is simply handed out
    // again.
    ring->Advance(bytes);
    device->GetStats().AddDrawCall(PrimitiveCountForIndices(topology, static_cast<int>(indexCount)), vertexCount);
}

// ---- DynamicMetalVBO -----------------------------------------------------------------
DynamicMetalVBO::DynamicMetalVBO(GfxDeviceMetal& device, uint64_t vertexRingBytes, uint64_t indexRingBytes)
    : m_Device(device)
{
    for (int i = 0; i < 3; ++i)
    {
        m_VertexRings[i].buffer = MetalNewBuffer(nullptr, vertexRingBytes);
        // A failed allocation leaves capacity 0, and the first Reserve then tries again with the
        // size it needs.
        m_VertexRings[i].capacity = m_VertexRings[i].buffer != nullptr ? vertexRingBytes : 0;
        m_IndexRings[i].buffer = MetalNewBuffer(nullptr, indexRingBytes);
        m_IndexRings[i].capacity = m_IndexRings[i].buffer != nullptr ? indexRingBytes : 0;
    }
    // Selects the current rings; GetChunk and DrawImmediate use these pointers without a null
    // test.
    BeginFrame(GetMetalFrameState().currentFrame.load(std::memory_order_acquire));
}

DynamicMetalVBO::~DynamicMetalVBO()
{
    MetalRelease(m_QuadIndexBuffer);
    for (int i = 0; i < 3; ++i)
    {
        m_VertexRings[i].Release();
        m_IndexRings[i].Release();
    }
}

// Both rings move together, so a chunk's vertices and indices belong to the same frame.
void DynamicMetalVBO::BeginFrame(int32_t frame)
{
    m_VertexRing = SelectMetalFrameRing(m_VertexRings, frame);
    m_IndexRing = SelectMetalFrameRing(m_IndexRings, frame);
}

// Lends the caller ring space for up to the given maxima. The order is GetChunk, write,
// ReleaseChunk with the real counts, then DrawChunk. On false the caller must write nothing. For
// topologies without indices outIndices is left untouched.
bool DynamicMetalVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                               void** outVertices, void** outIndices)
{
    m_Device.EnsureFrameRingsOpen();
    m_LendedChunk = true;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastTopology = topology;
    m_LastChunkStride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask));
    m_VertexRing->Reserve(uint64_t(m_LastChunkStride) * (maxVertices == 0 ? 8 : maxVertices));
    *outVertices = m_VertexRing->WritePointer();
    // Kept after the reserve, which may have set the offset to 0. DrawChunk needs this value
    // because ReleaseChunk advances the ring past the chunk.
    m_ChunkVertexOffset = static_cast<uint32_t>(m_VertexRing->offset);
    bool reserved = *outVertices != nullptr;
    if (maxIndices != 0 && topology != kDynamicVBOTriangleStripNoIndices && topology != kDynamicVBOQuadsNoIndices)
    {
        m_IndexRing->Reserve(uint64_t(maxIndices) * 2);
        uint8_t* indices = m_IndexRing->WritePointer();
        if (outIndices != nullptr)
            *outIndices = indices;
        m_ChunkIndexOffset = static_cast<uint32_t>(m_IndexRing->offset);
        reserved = reserved && indices != nullptr;
    }
    if (!reserved)
    {
        // The device would not make a ring that large: the caller must not
        // write, and the chunk draws nothing.
        ErrorString(FormatString("Metal: a dynamic chunk of %u vertices and %u indices could not be reserved",
                                 maxVertices, maxIndices));
        // A channel mask of 0 marks a chunk that draws nothing: ReleaseChunk keeps it empty and
        // DrawChunk returns at once.
        m_LastChunkShaderChannelMask = 0;
        m_MaxVertices = m_MaxIndices = 0;
        return false;
    }
    // With no vertex maximum the reserve still holds eight vertices.
    m_MaxVertices = maxVertices == 0 ? 8 : maxVertices;
    const bool indexed = topology != kDynamicVBOTriangleStripNoIndices && topology != kDynamicVBOQuadsNoIndices;
    m_MaxIndices = indexed ? maxIndices : 0;
    return true;
}

// Ends the loan: cuts the counts to what was reserved, checks the indices, and advances the rings
// by what was really used.
void DynamicMetalVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = static_cast<int32_t>(actualVertices);
    m_LastChunkIndices = static_cast<int32_t>(actualIndices);
    const bool noIndices =
        m_LastTopology == kDynamicVBOTriangleStripNoIndices || m_LastTopology == kDynamicVBOQuadsNoIndices;
    // A chunk that could not be reserved stays empty whatever the caller says.
    if (actualVertices == 0 || (!noIndices && actualIndices == 0) || m_LastChunkShaderChannelMask == 0)
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // No more than was reserved is drawn, nor passed over in the rings.
    KeepReleasedChunkCounts(actualVertices, actualIndices, m_MaxVertices, m_MaxIndices, !noIndices);
    m_LastChunkVertices = static_cast<int32_t>(actualVertices);
    m_LastChunkIndices = static_cast<int32_t>(actualIndices);
    // The GPU reads the indices as they were written: one past the vertices written would read past the
    // chunk's vertices in the ring, so such a chunk draws nothing. Its space is passed over all the same.
    if (!noIndices && !IndicesNameVertices(reinterpret_cast<const uint16_t*>(MetalBufferContents(
                                               m_IndexRing->buffer, m_ChunkIndexOffset)),
                                           actualIndices, static_cast<int>(actualVertices)))
        m_LastChunkShaderChannelMask = 0;
    // Only the used part is consumed. With 100 vertices reserved at stride 24 and 60 written,
    // Advance gets 1440 bytes, not 2400, and the rest serves the next chunk.
    m_VertexRing->Advance(uint64_t(m_LastChunkStride) * actualVertices);
    if (!noIndices)
        m_IndexRing->Advance(uint64_t(actualIndices) * 2);
}

// Builds the fixed index list that draws consecutive groups of four vertices as two triangles
// each. It does not depend on vertex data, so one buffer, made on first need, serves every quad
// draw.
void DynamicMetalVBO::CreateQuadIndexBuffer()
{
    std::vector<uint16_t> indices(kQuadIndexCount);
    for (uint32_t q = 0; q < kQuadIndexCount / 6; ++q)
    {
        uint16_t* out = &indices[q * 6];
        const uint16_t base = static_cast<uint16_t>(q * 4);
        // Quad 0 becomes triangles 1, 2, 0 and 2, 3, 0; quad 1 becomes 5, 6, 4 and 6, 7, 4. Both
        // triangles share the diagonal from the first to the third vertex and keep the same
        // winding.
        out[0] = base + 1;
        out[1] = base + 2;
        out[2] = base;
        out[3] = base + 2;
        out[4] = base + 3;
        out[5] = base;
    }
    m_QuadIndexBuffer = MetalUpdateBuffer(m_QuadIndexBuffer, false, indices.data(), indices.size() * 2, nullptr);
}

// Draws the chunk last released. It neither consumes ring space nor clears the chunk, so the same
// chunk can be drawn again while its rings are current.
void DynamicMetalVBO::DrawChunk(const ChannelAssigns& channels)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    MetalFrameState& state = GetMetalFrameState();
    // The chunk's rings: the draw state may move the rings on to the next frame.
    MTLBuffer* const vertexBuffer = m_VertexRing->buffer;
    MTLBuffer* const indexBuffer = m_IndexRing->buffer;
    m_Device.SetVertexBufferCached(vertexBuffer, m_ChunkVertexOffset, 0);
    const MetalVertexLayoutEntry& layout =
        GetMetalPackedVertexLayout(m_Device.GetVertexLayoutCache(), m_Device, channels, m_LastChunkShaderChannelMask);
    if (layout.readsDefaultColor)
        m_Device.BindDefaultColorBuffer();
    // The encoder is read through the state reference after ApplyMetalDrawState has run, not from
    // a value saved before it.
    if (!m_Device.ApplyMetalDrawState(layout, channels, false) || state.encoder == nullptr)
        return;
    MTLRenderCommandEncoder* encoder = state.encoder;
    const uint32_t vertices = static_cast<uint32_t>(m_LastChunkVertices);
    const uint32_t indices = static_cast<uint32_t>(m_LastChunkIndices);
    int primitives = 0;
    switch (m_LastTopology)
    {
    case kDynamicVBOTriangleStripNoIndices:
        encoder->DrawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, vertices);
        // A strip of n vertices makes n - 2 triangles, since each vertex after the second adds
        // one.
        primitives = static_cast<int>(vertices) - 2;
        break;
    case kDynamicVBOQuadsNoIndices:
    {
        if (m_QuadIndexBuffer == nullptr)
            CreateQuadIndexBuffer();
        // The quad index buffer names the first 65,520 vertices: more quads are drawn in batches of
        // that many, each from its own place in the ring.
        const uint32_t batchQuads = kQuadIndexCount / 6;
        const uint32_t quads = vertices / 4;
        for (uint32_t first = 0; first < quads; first += batchQuads)
        {
            // The first batch uses the binding made above. For 20,000 quads at stride 24, the
            // second batch rebinds at 16,380 * 4 * 24 = 1,572,480 bytes past the chunk and draws
            // the remaining 3,620 quads with the same indices.
            if (first != 0)
                m_Device.SetVertexBufferCached(vertexBuffer,
                                               m_ChunkVertexOffset + uint64_t(first) * 4 * m_LastChunkStride, 0);
            const uint32_t count = std::min(batchQuads, quads - first);
            encoder->DrawIndexedPrimitives(MTLPrimitiveTypeTriangle, uint64_t(count) * 6, MTLIndexTypeUInt16,
                                           m_QuadIndexBuffer, 0);
        }
        // Each group of four vertices makes two triangles, hence half the vertex count.
        primitives = static_cast<int>(vertices / 2);
        break;
    }
    case kDynamicVBOTriangleStrip:
        encoder->DrawIndexedPrimitives(MTLPrimitiveTypeTriangleStrip, indices, MTLIndexTypeUInt16, indexBuffer,
                                       m_ChunkIndexOffset);
        primitives = static_cast<int>(indices) - 2;
        break;
    case kDynamicVBOLines:
        encoder->DrawIndexedPrimitives(MTLPrimitiveTypeLine, indices, MTLIndexTypeUInt16, indexBuffer,
                                       m_ChunkIndexOffset);
        primitives = static_cast<int>(indices / 2);
        break;
    case kDynamicVBOPoints:
        encoder->DrawIndexedPrimitives(MTLPrimitiveTypePoint, indices, MTLIndexTypeUInt16, indexBuffer,
                                       m_ChunkIndexOffset);
        primitives = static_cast<int>(indices);
        break;
    // Any other indexed topology is drawn as a plain triangle list.
    default:
        encoder->DrawIndexedPrimitives(MTLPrimitiveTypeTriangle, indices, MTLIndexTypeUInt16, indexBuffer,
                                       m_ChunkIndexOffset);
        primitives = static_cast<int>(indices / 3);
        break;
    }
    m_Device.GetStats().AddDrawCall(primitives, static_cast<int>(vertices));
}

// Copies the vertices into the ring and draws them in one call, without the GetChunk and
// ReleaseChunk steps. The layout follows from texCoordCount and the device's immediate flags;
// channels plays no part.
void DynamicMetalVBO::DrawImmediate(int shape, int texCoordCount, const ChannelAssigns& channels,
                                    uint32_t vertexCount, const void* vertices)
{
    (void)channels;
    if (vertexCount == 0 || vertices == nullptr)
        return;
    m_Device.EnsureFrameRingsOpen();
    // An immediate vertex always takes 76 bytes, however many texture coordinates are used, so the
    // source array must be packed with that stride.
    const uint64_t bytes = uint64_t(vertexCount) * 76;
    m_LastChunkStride = 76;
    m_VertexRing->Reserve(bytes);
    // Saved before the advance below, because the draw has to bind the place where these vertices
    // start.
    const uint64_t offset = m_VertexRing->offset;
    uint8_t* destination = m_VertexRing->WritePointer();
    if (destination == nullptr)
    {
        ErrorString(FormatString("Metal: %u immediate vertices could not be reserved", vertexCount));
        return;
    }
    std::memcpy(destination, vertices, bytes);
    // Advanced before the draw state is applied, as that may move m_VertexRing on to another
    // frame's ring. The space stays used even if the draw is then given up.
    m_VertexRing->Advance(bytes);
    m_Device.SetVertexBufferCached(m_VertexRing->buffer, offset, 0);
    const MetalVertexLayoutEntry& layout =
        GetMetalImmediateVertexLayout(m_Device.GetVertexLayoutCache(), m_Device, texCoordCount,
                                      m_Device.ImmediateLayoutFlags());
    if (layout.readsDefaultColor)
        m_Device.BindDefaultColorBuffer();
    MetalFrameState& state = GetMetalFrameState();
    if (!m_Device.ApplyMetalDrawState(layout, channels, true) || state.encoder == nullptr)
        return;
    MTLRenderCommandEncoder* encoder = state.encoder;
    int primitives = 0;
    switch (shape)
    {
    case kPrimitiveTriangles:
        encoder->DrawPrimitives(MTLPrimitiveTypeTriangle, 0, vertexCount);
        primitives = static_cast<int>(vertexCount / 3);
        break;
    case kPrimitiveTriangleStrip:
        encoder->DrawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, vertexCount);
        primitives = static_cast<int>(vertexCount) - 2;
        break;
    case kPrimitiveQuads:
        if (m_QuadIndexBuffer == nullptr)
            CreateQuadIndexBuffer();
        encoder->DrawIndexedPrimitives(MTLPrimitiveTypeTriangle, vertexCount / 4 * 6, MTLIndexTypeUInt16,
                                       m_QuadIndexBuffer, 0);
        primitives = static_cast<int>(vertexCount / 2);
        break;
    case kPrimitiveLines:
        encoder->DrawPrimitives(MTLPrimitiveTypeLine, 0, vertexCount);
        primitives = static_cast<int>(vertexCount / 2);
        break;
    default: break;
    }
    m_Device.GetStats().AddDrawCall(primitives, static_cast<int>(vertexCount));
}

// ---- Constant buffers -------------------------------------------------------------------
void MetalConstantBufferRing::MoveToNextBuffer()
{
    m_CurrentBuffer = (m_CurrentBuffer + 1) % kBufferCount;
    MTLBuffer*& buffer = m_Buffers[m_CurrentBuffer];
    if (buffer == nullptr ||
        m_LastFrameUsed[m_CurrentBuffer] > m_CompletedFrame.load(std::memory_order_acquire))
    {
        MetalRelease(buffer);
        buffer = MetalNewBuffer(nullptr, kBufferBytes);
        if (buffer != nullptr)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", m_CurrentFrame);
            buffer->SetLabel(label);
        }
    }
    // Stamped with m_CurrentFrame, so callers that change the frame must set it before they come
    // here.
    m_LastFrameUsed[m_CurrentBuffer] = m_CurrentFrame;
    // Null when the buffer could not be made; ContinueInFrame tests for this and tries again.
    m_Contents = MetalBufferContents(buffer, 0);
    m_BlockOffset = 0;
}

// Starts a frame with a fresh buffer and an empty layout. The serial goes up wherever the stage
// offsets are cleared for a new layout, so offsets remembered under an older serial no longer
// hold.
void MetalConstantBufferRing::BeginFrame(int32_t frame)
{
    ++m_LayoutSerial;
    m_CurrentFrame = frame;
    MoveToNextBuffer();
    m_BlockSize = 0;
    m_RequestedBytes = 0;
    for (uint32_t& offset : m_StageOffsets)
        offset = 0;
}

// Carries the current block over into another frame. The old buffer is stamped with the earlier
// frame and could be reused once that completes, so the block moves to a buffer stamped with the
// new one. The layout stays the same, and so does the serial.
void MetalConstantBufferRing::ContinueInFrame(int32_t frame)
{
    m_CurrentFrame = frame;
    if (m_Contents == nullptr)
    {
        MoveToNextBuffer();
        return;
    }
    CommitBlockIntoNextBuffer();
}

// Leaves the previous block as it is for the draws that read it and starts behind it. ReserveStage
// for each stage and then FinishLayout must follow before uniforms are written.
void MetalConstantBufferRing::BeginBlock()
{
    ++m_LayoutSerial;
    m_BlockOffset += m_BlockSize;
    m_BlockSize = 0;
    m_RequestedBytes = 0;
    for (uint32_t& offset : m_StageOffsets)
        offset = 0;
}

void MetalConstantBufferRing::ReserveStage(int stage, uint32_t bytes)
{
    if (stage < 0 || stage >= 6)
        return;
    // Offsets are relative to the block, in order of reservation: 256 bytes for one stage and 512
    // for the next give offsets 0 and 256 and a block of 768. This lets the whole block move
    // without a new layout.
    m_StageOffsets[stage] = m_BlockSize;
    // Counted wide: stages past one buffer together leave the block without room (FinishLayout).
    m_RequestedBytes += bytes;
    if (m_RequestedBytes <= kBufferBytes)
        m_BlockSize = static_cast<uint32_t>(m_RequestedBytes);
}

// Pads the block and makes sure that it lies within one buffer.
void MetalConstantBufferRing::FinishLayout()
{
    if (MetalPaddedLength(m_RequestedBytes) > kBufferBytes)
    {
        // No buffer holds the block: it is left empty, so that nothing is written into it or bound.
        if (m_RequestedBytes != m_ReportedTooLarge)
            ErrorString(FormatString("Metal: a constant block of %llu bytes does not fit a constant buffer of %d "
                                     "bytes; its uniforms are not written",
                                     static_cast<unsigned long long>(m_RequestedBytes), int(kBufferBytes)));
        // Remembered so that the same size, asked for draw after draw, is reported once and not
        // each time.
        m_ReportedTooLarge = m_RequestedBytes;
        m_BlockSize = 0;
        for (uint32_t& offset : m_StageOffsets)
            offset = 0;
        return;
    }
    m_BlockSize = static_cast<uint32_t>(MetalPaddedLength(m_BlockSize));
    // A block that ends exactly at the buffer's end still fits. Nothing has been written for this
    // layout yet, so moving on needs no copy.
    if (m_BlockOffset + m_BlockSize > kBufferBytes)
        MoveToNextBuffer();
}

// Every stage other than the vertex stage is bound as the fragment stage. The offset is the
// block's place in the buffer plus the stage's place in the block.
void MetalConstantBufferRing::BindStage(int stage, MTLRenderCommandEncoder* encoder)
{
    MTLBuffer* buffer = m_Buffers[m_CurrentBuffer];
    if (encoder == nullptr || buffer == nullptr)
        return;
    if (stage == kShaderVertex)
        encoder->SetVertexBuffer(buffer, m_BlockOffset + m_StageOffsets[kShaderVertex], 0);
    else
        encoder->SetFragmentBuffer(buffer, m_BlockOffset + m_StageOffsets[kShaderFragment], 0);
}

void MetalConstantBufferRing::CommitBlockIntoNextBuffer()
{
    MTLBuffer* oldBuffer = m_Buffers[m_CurrentBuffer];
    // Worked out before MoveToNextBuffer, which overwrites both m_Contents and m_BlockOffset.
    const uint8_t* source = m_Contents + m_BlockOffset;
    // Held until the copy is done.
    MetalRetain(oldBuffer);
    // The block lands at offset 0 of the next buffer. The stage offsets still hold there, but
    // bindings made earlier point at the old buffer until BindStage is called again.
    MoveToNextBuffer();
    if (m_Contents != nullptr)
        std::memcpy(m_Contents + m_BlockOffset, source, m_BlockSize);
    MetalRelease(oldBuffer);
}

// Drops all the buffers and returns to an empty layout; BeginFrame makes the ring usable again.
// The serial goes up here too, since earlier offsets now lead nowhere.
void MetalConstantBufferRing::Release()
{
    ++m_LayoutSerial;
    for (MTLBuffer*& buffer : m_Buffers)
    {
        MetalRelease(buffer);
        buffer = nullptr;
    }
    m_BlockOffset = 0;
    for (uint32_t& offset : m_StageOffsets)
        offset = 0;
    m_BlockSize = 0;
    m_RequestedBytes = 0;
    m_Contents = nullptr;
    m_CurrentBuffer = 0;
    for (int32_t& frame : m_LastFrameUsed)
        frame = 0;
}
