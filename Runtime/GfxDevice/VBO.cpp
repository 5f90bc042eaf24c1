/*
 * Implements the device-independent part of vertex buffers: checked access to stream modes and
 * mapping flags, the packed layout of streamed channels, the expansion of quads to triangles and
 * the limit on released chunk counts. Methods that take a stream index pass it through
 * VertexStreamInRange before they touch the per-stream arrays.
 */
#include "Runtime/GfxDevice/VBO.h"
#include <algorithm>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

bool VBO::HasStreamInMode(int mode) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // A stream without channels still has a mode, 0 by default, which must not count as a
        // match.
        if (m_Streams[s].channelMask != 0 && m_StreamModes[s] == mode)
            return true;
    }
    return false;
}

bool VBO::VertexStreamInRange(unsigned stream, const char* action)
{
    if (stream < kMaxVertexStreams)
        return true;
    ErrorString(FormatString("Cannot %s vertex stream %u: a buffer has %d streams", action, stream, kMaxVertexStreams));
    return false;
}

bool VBO::IsVertexStreamMapped(unsigned stream) const
{
    // The range check has to stay on the left: && then skips the array read for a bad index.
    return VertexStreamInRange(stream, "query the mapping of") && m_IsStreamMapped[stream] != 0;
}

void VBO::SetVertexStreamMode(unsigned stream, int mode)
{
    if (VertexStreamInRange(stream, "set the mode of"))
        m_StreamModes[stream] = static_cast<uint8_t>(mode);
}

int VBO::GetVertexStreamMode(unsigned stream) const
{
    return VertexStreamInRange(stream, "read the mode of") ? m_StreamModes[stream] : 0;
}

namespace
{
const int kChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
const int kChannelDimensions[kShaderChannelCount] = {3, 3, 1, 2, 2, 4};
} // namespace

int DefaultChannelByteSize(int channel)
{
    return kChannelSizes[channel];
}

int DefaultChannelFormat(int channel)
{
    return channel == kShaderChannelColor ? 2 : 0;
}

int DefaultChannelDimension(int channel)
{
    return kChannelDimensions[channel];
}

int GetDefaultVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // A mask of 5 selects channels 0 and 2, giving 12 + 4 = 16 bytes.
        if (channelMask & (1u << c))
            stride += kChannelSizes[c];
    }
    return stride;
}

uint16_t* QuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quads, size_t quadCount)
{
    // One quad becomes six 16-bit indices, 12 bytes, so 30 bytes of room take two quads. The
    // buffers must not overlap, because output grows faster than input is read.
    const size_t count = std::min(destinationBytes / 12, quadCount);
    for (size_t q = 0; q < count; ++q, quads += 4)
    {
        *destination++ = quads[0];
        *destination++ = quads[1];
        *destination++ = quads[2];
        *destination++ = quads[0];
        *destination++ = quads[2];
        *destination++ = quads[3];
    }
    return destination;
}

void KeepReleasedChunkCounts(uint32_t& vertices, uint32_t& indices, uint32_t maxVertices, uint32_t maxIndices,
                             bool indexedTopology)
{
    if (vertices <= maxVertices && (!indexedTopology || indices <= maxIndices))
        return;
    // Logged before the counts are cut, so the message shows what the writer reported.
    ErrorString("Dynamic geometry chunk released with " + std::to_string(vertices) + " vertices and " +
                std::to_string(indices) + " indices, more than the " + std::to_string(maxVertices) + " and " +
                std::to_string(maxIndices) + " it was asked for");
    vertices = std::min(vertices, maxVertices);
    if (indexedTopology)
        indices = std::min(indices, maxIndices);
}
