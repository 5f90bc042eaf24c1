/*
 * Streams geometry from client memory on OpenGL ES 2.0. GetChunk reserves scratch for the caller
 * to write, ReleaseChunk takes the real counts and works out where each channel starts, and
 * DrawChunk hands those addresses to GL. A channel mask of zero is the shared sign that there is
 * nothing to draw. The channel addresses point straight into the scratch, so a released chunk has
 * to be drawn before another scratch request overwrites or reallocates it. Quads without indices
 * are the exception to client memory: their indices come from a GL buffer.
 */
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/IndexRange.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexAttributesGLES20.h"

namespace
{
// Six 16-bit indices per quad: 16380 * 6 * 2 = 196560 bytes. The highest vertex index is 16380 * 4
// - 1 = 65519, which still fits uint16_t; kMaxQuads must not rise past what 16 bits can name.
const size_t kQuadTableBytes = DynamicGLES2VBO::kMaxQuads * 6 * sizeof(uint16_t);

// Rounds up to a multiple of 1024 by adding 1023 and clearing the low ten bits: 1 gives 1024, 1024
// stays 1024, 1025 gives 2048, and 0 stays 0.
size_t RoundUp1024(size_t bytes)
{
    return (bytes + 1023) & ~static_cast<size_t>(1023);
}

// Turns a buffer name into the key of its memory record by setting the top two bits, so name 5
// becomes 0xC0000005. Tracking and untracking must both go through here, or the record would not
// be found again.
const void* QuadRecordKey(unsigned name)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(name | 0xC0000000U));
}

void* GrowScratch(uint8_t*& block, size_t& capacity, size_t bytes)
{
    // The null test matters for a request of zero bytes, which the capacity comparison alone would
    // let through without a block.
    if (block == nullptr || capacity < bytes)
    {
        // The old block goes before the new one is requested, so the two never exist together and
        // nothing is copied over. Pointers handed out earlier are dead after a growth.
        if (block != nullptr)
            ORVEL_FREE(kMemDynamicGeometry, block);
        block = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemDynamicGeometry, bytes, 32));
        // A failed allocation leaves a null block with capacity 0, so the next request tries again
        // instead of trusting the old size.
        capacity = block != nullptr ? bytes : 0;
    }
    return block;
}
} // namespace

DynamicGLES2VBO::DynamicGLES2VBO()
{
    GetScratchVertices(8096);
    // 4096 bytes hold 2048 indices of 16 bits, so chunks up to that count need no index
    // reallocation.
    GetScratchIndices(4096);
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    ORVEL_FREE(kMemDynamicGeometry, m_ScratchVertices);
    ORVEL_FREE(kMemDynamicGeometry, m_ScratchIndices);
    // After ReleaseBuffers the name is 0, and no GL call is made for a buffer that went with its
    // context.
    if (m_QuadIndexBuffer != 0)
    {
        UntrackGpuAllocation(QuadRecordKey(m_QuadIndexBuffer));
        GetGLESStateShadow().DeleteBuffers(1, &m_QuadIndexBuffer);
    }
    if (m_QuadTable != nullptr)
        ORVEL_FREE(kMemDynamicGeometry, m_QuadTable);
}

void* DynamicGLES2VBO::GetScratchVertices(size_t bytes)
{
    return GrowScratch(m_ScratchVertices, m_VertexCapacity, bytes);
}

void* DynamicGLES2VBO::GetScratchIndices(size_t bytes)
{
    return GrowScratch(m_ScratchIndices, m_IndexCapacity, bytes);
}

bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int topology,
                               void** outVertices, void** outIndices)
{
    m_LastChunkShaderChannelMask = channelMask;
    m_Topology = topology;
    m_LastChunkStride = static_cast<uint32_t>(GetDefaultVertexStride(channelMask));
    // A stride of 24 and 100 vertices ask for 2400 bytes, rounded up to 3072. The cast to size_t
    // comes before the multiplication, so the product is not cut to 32 bits where size_t is wider.
    const size_t vertexBytes = RoundUp1024(static_cast<size_t>(m_LastChunkStride) * (maxVertices == 0 ? 8 : maxVertices));
    m_LastChunkVertexBytes = vertexBytes;
    *outVertices = GetScratchVertices(vertexBytes);
    const bool indexed = topology != kDynamicVBOTriangleStripNoIndices && topology != kDynamicVBOQuadsNoIndices;
    bool reserved = *outVertices != nullptr;
    // For an unindexed topology or a maximum of zero indices, *outIndices is not written, so the
    // caller must not read it then.
    if (maxIndices != 0 && indexed)
    {
        *outIndices = GetScratchIndices(RoundUp1024(2 * static_cast<size_t>(maxIndices)));
        reserved = reserved && *outIndices != nullptr;
    }
    if (!reserved)
    {
        ErrorString("Dynamic geometry chunk of " + std::to_string(maxVertices) + " vertices and " +
                    std::to_string(maxIndices) + " indices could not be reserved");
        // The chunk holds nothing, so neither a release nor a draw can reach
        // the scratch that was given up.
        m_LastChunkShaderChannelMask = 0;
        m_MaxVertices = m_MaxIndices = 0;
        return false;
    }
    // With no vertex maximum the reserve still holds eight vertices.
    m_MaxVertices = maxVertices == 0 ? 8 : maxVertices;
    m_MaxIndices = indexed ? maxIndices : 0;
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    const bool indexedTopology =
        m_Topology != kDynamicVBOTriangleStripNoIndices && m_Topology != kDynamicVBOQuadsNoIndices;
    KeepReleasedChunkCounts(actualVertices, actualIndices, m_MaxVertices, m_MaxIndices, indexedTopology);
    m_LastChunkVertices = static_cast<int32_t>(actualVertices);
    m_LastChunkIndices = static_cast<int32_t>(actualIndices);
    const bool unindexed = m_Topology == kDynamicVBOTriangleStripNoIndices || m_Topology == kDynamicVBOQuadsNoIndices;
    // Unindexed topologies need vertices only; the others need indices as well. Clearing the mask
    // makes DrawChunk return at once.
    if (actualVertices == 0 || (!unindexed && actualIndices == 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // GL reads the chunk's indices from client memory as they were written: one past the vertices
    // written would read past the scratch, so such a chunk draws nothing.
    if (!unindexed && !IndicesNameVertices(reinterpret_cast<const uint16_t*>(m_ScratchIndices), actualIndices,
                                           static_cast<int>(actualVertices)))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Channels are interleaved in ascending channel order, and absent ones take no room. If
    // channels 0 and 2 are present and channel 0 takes 12 bytes, channel 2 starts at offset 12.
    // The writer of the chunk must use the same layout.
    size_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((m_LastChunkShaderChannelMask & (1U << c)) != 0)
        {
            m_ChannelPointers[c] = m_ScratchVertices + offset;
            offset += static_cast<size_t>(DefaultChannelByteSize(c));
        }
        else
        {
            m_ChannelPointers[c] = nullptr;
        }
    }
}

void DynamicGLES2VBO::BuildQuadIndexBuffer()
{
    // The table outlives the GL buffer, so a rebuild after a lost context only uploads it again.
    if (m_QuadTable == nullptr)
    {
        m_QuadTable = static_cast<uint16_t*>(ORVEL_MALLOC_ALIGNED(kMemDynamicGeometry, kQuadTableBytes, 16));
        uint16_t* out = m_QuadTable;
        for (uint32_t v = 0; v < kMaxQuads * 4U; v += 4)
        {
            const uint16_t base = static_cast<uint16_t>(v);
            // Two triangles per quad, sharing the diagonal from its first to its third corner and
            // turning the same way. The quad starting at vertex 4 gives 5, 6, 4 and 6, 7, 4.
            const uint16_t quad[6] = {static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                      static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base};
            out = std::copy(quad, quad + 6, out);
        }
    }
    GLESFunctions& gl = GetGL();
    gl.GenBuffers(1, &m_QuadIndexBuffer);
    // The bind goes through the state shadow so that its record stays in step with GL; BufferData
    // then fills whichever buffer is bound.
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, kQuadTableBytes, m_QuadTable, GL_STATIC_DRAW);
    TrackGpuAllocation(QuadRecordKey(m_QuadIndexBuffer), kQuadTableBytes, nullptr, "", __LINE__);
}

void DynamicGLES2VBO::ReleaseBuffers()
{
    // The name died with the context: its memory record goes with it, or the
    // totals would keep it and the rebuilt buffer would be counted twice.
    if (m_QuadIndexBuffer != 0)
        UntrackGpuAllocation(QuadRecordKey(m_QuadIndexBuffer));
    // Zero makes the next quad draw build the buffer again.
    m_QuadIndexBuffer = 0;
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels)
{
    const uint32_t mask = m_LastChunkShaderChannelMask;
    if (mask == 0)
        return;
    GLESFunctions& gl = GetGL();
    unsigned elementBuffer = 0;
    if (m_Topology == kDynamicVBOQuadsNoIndices && m_QuadIndexBuffer == 0)
        BuildQuadIndexBuffer();
    if (m_Topology == kDynamicVBOQuadsNoIndices)
        elementBuffer = m_QuadIndexBuffer;
    // With no array buffer bound, GL reads attribute pointers as client addresses. The same holds
    // for indices when elementBuffer is 0, while for quads the index pointer becomes an offset
    // into the bound buffer.
    GetGLESStateShadow().BindBuffer(GL_ARRAY_BUFFER, 0);
    GetGLESStateShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);

    // Quads keep the triangle default, because the shared index buffer splits them into triangles.
    int deviceTopology = kPrimitiveTriangles;
    if (m_Topology == kDynamicVBOTriangleStripNoIndices || m_Topology == kDynamicVBOTriangleStrip)
        deviceTopology = kPrimitiveTriangleStrip;
    else if (m_Topology == kDynamicVBOLines)
        deviceTopology = kPrimitiveLines;
    else if (m_Topology == kDynamicVBOPoints)
        deviceTopology = kPrimitivePoints;
    GfxDevice* device = GetBackendGfxDevice();
    auto* gles = dynamic_cast<GfxDeviceGLES20*>(device);
    // With another kind of device, or none, these two hints are skipped and the draw still goes
    // ahead.
    if (gles != nullptr)
    {
        gles->SetTopology(deviceTopology);
        gles->SetVertexColorBound((mask & (1U << kShaderChannelColor)) != 0);
    }
    if (device != nullptr)
        device->BeforeDrawCall(false);

    static const int kCounts[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    static const unsigned kTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE,
                                                         GL_FLOAT, GL_FLOAT, GL_FLOAT};
    int strides[kShaderChannelCount];
    std::fill(strides, strides + kShaderChannelCount, static_cast<int>(m_LastChunkStride));
    // Channels the assignment reads but the chunk lacks: a source map of 0b0111 with a mask of
    // 0b0101 leaves 0b0010.
    const uint32_t missing = channels.GetSourceMap() & ~mask;
    const void* addresses[kShaderChannelCount];
    std::copy(m_ChannelPointers, m_ChannelPointers + kShaderChannelCount, addresses);

    const int vertices = m_LastChunkVertices;
    const int indices = m_LastChunkIndices;
    int primitives = 0;
    switch (m_Topology)
    {
    case kDynamicVBOTriangleStripNoIndices:
        GLES2SetupVertexAttributes(channels, addresses, strides, kCounts, kTypes, missing);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        // Each vertex after the first two adds a triangle, so 6 vertices make 4.
        primitives = vertices - 2;
        break;
    case kDynamicVBOQuadsNoIndices:
    {
        // The shared index buffer covers kMaxQuads quads: a longer chunk is
        // drawn in pieces, each with its attributes moved to its first vertex.
        const int quads = vertices / 4;
        // Only whole quads are drawn: 10 vertices give 2 quads and the last two vertices are left
        // out.
        for (int first = 0; first < quads; first += kMaxQuads)
        {
            const int count = std::min(quads - first, static_cast<int>(kMaxQuads));
            // With 20000 quads the first piece draws 16380 and the second 3620, its attributes
            // moved on by 65520 strides. The indices restart at 0 in each piece, which keeps them
            // within 16 bits.
            const size_t shift = static_cast<size_t>(first) * 4 * m_LastChunkStride;
            const void* moved[kShaderChannelCount];
            // An absent channel has to stay null; adding the shift would turn it into a pointer
            // that looks real.
            for (int c = 0; c < kShaderChannelCount; ++c)
                moved[c] = addresses[c] != nullptr ? static_cast<const uint8_t*>(addresses[c]) + shift : nullptr;
            GLES2SetupVertexAttributes(channels, moved, strides, kCounts, kTypes, missing);
            gl.DrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        primitives = vertices / 2;
        break;
    }
    case kDynamicVBOTriangleStrip:
    case kDynamicVBOLines:
    case kDynamicVBOPoints:
    case kDynamicVBOTriangles:
    case kDynamicVBOTrianglesAlt:
    {
        GLES2SetupVertexAttributes(channels, addresses, strides, kCounts, kTypes, missing);
        const GLenum mode = m_Topology == kDynamicVBOTriangleStrip ? GL_TRIANGLE_STRIP
                            : m_Topology == kDynamicVBOLines ? GL_LINES
                            : m_Topology == kDynamicVBOPoints ? GL_POINTS
                                                              : GL_TRIANGLES;
        gl.DrawElements(mode, indices, GL_UNSIGNED_SHORT, m_ScratchIndices);
        // Twelve indices count as 10 strip triangles, 6 lines, 12 points or 4 separate triangles.
        primitives = m_Topology == kDynamicVBOTriangleStrip ? indices - 2
                     : m_Topology == kDynamicVBOLines ? indices / 2
                     : m_Topology == kDynamicVBOPoints ? indices
                                                       : indices / 3;
        break;
    }
    default:
        break;
    }
    if (device != nullptr)
        device->GetStats().AddDrawCall(primitives, vertices);
}

void* AcquireDynamicGLES2Data(unsigned target, size_t bytes)
{
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return nullptr;
    // The cast is unchecked: callers need a current device whose dynamic buffer is a
    // DynamicGLES2VBO. The block returned is the same scratch GetChunk uses, so the two must not
    // hold data at the same time.
    auto& dynamic = static_cast<DynamicGLES2VBO&>(device->GetDynamicVBO());
    if (target == GL_ARRAY_BUFFER)
        return dynamic.GetScratchVertices(bytes);
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return dynamic.GetScratchIndices(bytes);
    return nullptr;
}

unsigned FinishDynamicGLES2Data()
{
    return 0;
}
