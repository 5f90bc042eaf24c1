/*
 * Gathers the geometry of several draws into shared vertex and index memory, so that they can be
 * drawn as one batch. Vertices are transformed by their object's matrix and packed without gaps,
 * while 16-bit indices are shifted to where those vertices land in the batch. Strips are joined by
 * repeated indices. The functions share no state: the caller reserves the memory, tracks the
 * positions and passes them in. Where indices are checked against the vertex range, the check
 * comes after the writing, so a failed call leaves output that must not be drawn.
 */
#include "Runtime/GfxDevice/BatchCopy.h"
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/VBO.h"

// Gives the room a non-empty run needs before it is appended, and has to agree with what the
// append functions write. A strip of 3 at position 4 takes 2 joining indices, its own 3 and 1 for
// padding, 6 in all.
size_t CountAppendedStripIndices(size_t position, size_t count, bool strip)
{
    if (!strip)
        return count;
    // The padding keeps each strip's share even. The next strip then starts at an even position,
    // and its triangles keep their winding, which alternates along a strip.
    return (position > 0 ? 2 : 0) + count + (count & 1);
}

// Returns the new end position in the destination, not the number of indices added. Appending 4,
// 5, 6 to the strip 0, 1, 2, 2 gives 0, 1, 2, 2, 2, 4, 4, 5, 6, 6 and returns 10.
size_t AppendStripIndices(uint16_t* destination, size_t position, const uint16_t* source, size_t count, bool strip)
{
    if (count == 0)
        return position;
    if (strip && position > 0)
    {
        // Repeating the last old index and the first new one makes the triangles between the two
        // strips have no area, so nothing is drawn across the gap.
        destination[position] = destination[position - 1];
        destination[position + 1] = source[0];
        position += 2;
    }
    std::memcpy(destination + position, source, count * sizeof(uint16_t));
    position += count;
    if (strip && (count & 1))
    {
        destination[position] = destination[position - 1];
        ++position;
    }
    return position;
}

// Returns the number of indices written, joining and padding included, or kBatchIndexOutOfRange if
// an index lies outside the vertexCount vertices from firstVertex on. The source offset is in
// bytes, while destinationCount is in indices.
size_t AppendIndicesWithOffset(uint16_t* destination, size_t destinationCount, const uint16_t* source, size_t byteOffset,
                               size_t count, uint32_t firstVertex, uint32_t vertexCount, uint32_t baseVertex,
                               bool strip)
{
    if (count == 0)
        return 0;
    // A 16-bit index reaches no vertex from 65536 on.
    if (firstVertex > 0xFFFFu)
        return kBatchIndexOutOfRange;
    // The cap at 65536 - firstVertex is what catches indices below firstVertex. With firstVertex
    // 65000 the limit is at most 536, and index 64999 wraps to a distance of 65535 and fails, even
    // if vertexCount is huge.
    const uint32_t reachable = std::min(vertexCount, 0x10000u - firstVertex);
    const uint16_t* from = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(source) + byteOffset);
    // The difference may be negative and is meant to wrap, as the additions below do. With
    // firstVertex 100 and baseVertex 40 it is 65476, and index 103 becomes 43.
    const uint16_t delta = static_cast<uint16_t>(baseVertex - firstVertex);
    uint16_t* const start = destination + destinationCount;
    uint16_t* out = start;
    if (strip && destinationCount > 0)
    {
        // out[-1] is the last index already in the batch, which exists because destinationCount is
        // above 0. It has been shifted before, so only the new strip's index gets the delta.
        out[0] = out[-1];
        out[1] = static_cast<uint16_t>(from[0] + delta);
        out += 2;
    }
    // The largest distance of an index from firstVertex is kept in 16 bits
    // (an index below it wraps to one at least 65536 - firstVertex), so the
    // range check costs one comparison per index. The distances are kept
    // with their top bit flipped, as signed values: SSE2 has a signed 16-bit
    // maximum but no unsigned one, and without it this loop does not
    // vectorise and costs three times the copy alone.
    const uint16_t first = static_cast<uint16_t>(firstVertex);
    // INT16_MIN is distance 0 with its top bit flipped, the smallest value the maximum can start
    // from.
    int16_t farthestFlipped = INT16_MIN;
    for (size_t i = 0; i < count; ++i)
    {
        out[i] = static_cast<uint16_t>(from[i] + delta);
        const uint16_t distance = static_cast<uint16_t>(from[i] - first);
        farthestFlipped = std::max(farthestFlipped, static_cast<int16_t>(distance ^ 0x8000u));
    }
    // Flipping the bit again restores the plain distance: 5 is kept as -32763 and comes back as 5.
    // A distance equal to reachable is already one vertex too far.
    if ((static_cast<uint16_t>(farthestFlipped) ^ 0x8000u) >= reachable)
        return kBatchIndexOutOfRange;
    out += count;
    if (strip && (count & 1))
    {
        *out = out[-1];
        ++out;
    }
    return static_cast<size_t>(out - start);
}

namespace
{
// The input is read into locals before anything is written, so in and out may be the same array,
// as the callers below pass it. The matrix is stored by columns with the translation in elements
// 12 to 14, and the bottom row is ignored.
inline void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z + m.m_Data[12];
    out[1] = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z + m.m_Data[13];
    out[2] = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z + m.m_Data[14];
}

inline void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z;
    out[1] = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z;
    out[2] = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z;
}
} // namespace

// Gathers the channels in the mask from their separate streams into one interleaved vertex, in
// channel order and without gaps. The destination needs room for count times the summed channel
// sizes. The source channels are read in their default sizes; their format is not checked.
void TransformBatchVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices,
                            uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    // The whole stride has to be known before the first channel is written, because each channel's
    // loop steps over complete vertices.
    uint32_t destinationStride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (channelMask & (1u << c))
            destinationStride += DefaultChannelByteSize(c);
    }
    // One channel at a time: each loop is short and branch-free.
    uint32_t destinationOffset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const int size = DefaultChannelByteSize(c);
        uint8_t* out = destination + destinationOffset;
        destinationOffset += size;
        const ChannelInfo& channel = vertices.channels[c];
        // A channel that the mask asks for but the mesh lacks is filled with zeros. Skipping it
        // would leave old memory contents in the vertices, and leaving it out would break the
        // stride.
        if (channel.dimension == 0 || vertices.buffer == nullptr)
        {
            for (uint32_t v = 0; v < count; ++v, out += destinationStride)
                std::memset(out, 0, size);
            continue;
        }
        const StreamInfo& stream = vertices.streams[channel.stream];
        const size_t pitch = stream.stride;
        // The index is widened before the multiplication, so that a large firstVertex times the
        // stride cannot overflow 32 bits.
        const uint8_t* in = vertices.buffer + stream.offset + channel.offset + static_cast<size_t>(firstVertex) * pitch;
        // The matrix in locals: the byte stores below could alias it otherwise.
        const float m0 = matrix.m_Data[0], m1 = matrix.m_Data[1], m2 = matrix.m_Data[2];
        const float m4 = matrix.m_Data[4], m5 = matrix.m_Data[5], m6 = matrix.m_Data[6];
        const float m8 = matrix.m_Data[8], m9 = matrix.m_Data[9], m10 = matrix.m_Data[10];
        const float t0 = matrix.m_Data[12], t1 = matrix.m_Data[13], t2 = matrix.m_Data[14];
        if (c == kShaderChannelVertex)
        {
            for (uint32_t v = 0; v < count; ++v, in += pitch, out += destinationStride)
            {
                float p[3];
                std::memcpy(p, in, 12);
                const float r[3] = {m0 * p[0] + m4 * p[1] + m8 * p[2] + t0, m1 * p[0] + m5 * p[1] + m9 * p[2] + t1,
                                    m2 * p[0] + m6 * p[1] + m10 * p[2] + t2};
                std::memcpy(out, r, 12);
            }
        }
        else if (c == kShaderChannelNormal)
        {
            // Normals take the matrix without its translation and are not normalised afterwards: a
            // matrix that scales by 2 gives normals twice as long.
            for (uint32_t v = 0; v < count; ++v, in += pitch, out += destinationStride)
            {
                float n[3];
                std::memcpy(n, in, 12);
                const float r[3] = {m0 * n[0] + m4 * n[1] + m8 * n[2], m1 * n[0] + m5 * n[1] + m9 * n[2],
                                    m2 * n[0] + m6 * n[1] + m10 * n[2]};
                std::memcpy(out, r, 12);
            }
        }
        else if (c == kShaderChannelTangent)
        {
            for (uint32_t v = 0; v < count; ++v, in += pitch, out += destinationStride)
            {
                float t[4];
                std::memcpy(t, in, 16);
                // The fourth component passes through unchanged, because it holds the sign of the
                // bitangent and is not part of the direction.
                const float r[4] = {m0 * t[0] + m4 * t[1] + m8 * t[2], m1 * t[0] + m5 * t[1] + m9 * t[2],
                                    m2 * t[0] + m6 * t[1] + m10 * t[2], t[3]};
                std::memcpy(out, r, 16);
            }
        }
        else if (size == 4)
        {
            for (uint32_t v = 0; v < count; ++v, in += pitch, out += destinationStride)
                std::memcpy(out, in, 4);
        }
        else
        {
            // The remaining channels are taken to be 8 bytes. A channel with another default size
            // would need its own branch here.
            for (uint32_t v = 0; v < count; ++v, in += pitch, out += destinationStride)
                std::memcpy(out, in, 8);
        }
    }
}

// The position has to be the first 12 bytes of each vertex; the rest of the stride is copied as it
// is. Returns false if a source index is not below vertexCount.
bool CopyBatchVerticesAndIndices(uint8_t* destinationVertices, uint16_t* destinationIndices, const Matrix4x4f& matrix,
                                 const uint8_t* sourceVertices, uint32_t vertexCount, const uint16_t* sourceIndices,
                                 uint32_t indexCount, uint32_t stride, uint32_t baseVertex)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = sourceVertices + static_cast<size_t>(v) * stride;
        uint8_t* out = destinationVertices + static_cast<size_t>(v) * stride;
        float position[3];
        std::memcpy(position, in, 12);
        TransformPoint(matrix, position, position);
        std::memcpy(out, position, 12);
        if (stride > 12)
            std::memcpy(out + 12, in + 12, stride - 12);
    }
    uint32_t highest = 0;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        destinationIndices[i] = static_cast<uint16_t>(sourceIndices[i] + baseVertex);
        highest = std::max(highest, static_cast<uint32_t>(sourceIndices[i]));
    }
    // The highest index is taken before baseVertex is added, so it compares directly with
    // vertexCount: with 4 vertices, index 3 passes and 4 fails. An empty list leaves it at 0,
    // which would fail for 0 vertices, hence the separate test.
    return indexCount == 0 || highest < vertexCount;
}

namespace
{
const uint32_t kNormalBit = 1U << 1;
const uint32_t kTangentBit = 1U << 5;

// The common layout (position, colour, uv0) in one tight pass: sprites are
// streamed every frame, so this loop is kept simple enough to vectorise.
struct TintedSpriteVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TintedSpriteVertex) == 24, "position, colour, uv0");

void CopyTintedSpriteVertices(uint8_t* destination, const Matrix4x4f& matrix, const uint8_t* source, uint32_t count,
                              uint32_t packedColor)
{
    const float* m = matrix.m_Data;
    // Source vertices are five floats each; the chunk is untyped memory.
    const float* __restrict in = reinterpret_cast<const float*>(source);
#if defined(__SSE2__)
    // One vertex per step: the three columns scaled by x, y and z plus the
    // translation; the fourth lane is then overwritten by the colour.
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    uint8_t* out = destination;
    // Source and destination advance by different amounts: 20 bytes for the five floats read, 24
    // for the vertex written with its colour.
    for (uint32_t v = 0; v < count; ++v, in += 5, out += sizeof(TintedSpriteVertex))
    {
        // Summed in the scalar order, so both forms round alike.
        const __m128 xy = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in[0])), _mm_mul_ps(c1, _mm_set1_ps(in[1])));
        const __m128 position = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(c2, _mm_set1_ps(in[2]))), c3);
        _mm_storeu_ps(reinterpret_cast<float*>(out), position);
        std::memcpy(out + 12, &packedColor, 4);
        std::memcpy(out + 16, in + 3, 8);
    }
#else
    const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
    const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
    TintedSpriteVertex* __restrict out = reinterpret_cast<TintedSpriteVertex*>(destination);
    for (uint32_t v = 0; v < count; ++v, in += 5)
    {
        const float x = in[0], y = in[1], z = in[2];
        TintedSpriteVertex& o = out[v];
        o.x = m0 * x + m4 * y + m8 * z + m12;
        o.y = m1 * x + m5 * y + m9 * z + m13;
        o.z = m2 * x + m6 * y + m10 * z + m14;
        o.color = packedColor;
        o.u = in[3];
        o.v = in[4];
    }
#endif
}

// False when an index names a vertex past vertexCount.
bool OffsetSpriteIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t vertexCount,
                         uint32_t baseVertex)
{
    // The shifted indices wrap at 16 bits and only the source indices are checked, so the caller
    // has to keep baseVertex plus vertexCount within 65536.
    const uint16_t offset = static_cast<uint16_t>(baseVertex);
    uint16_t highest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        destination[i] = static_cast<uint16_t>(source[i] + offset);
        highest = std::max(highest, source[i]);
    }
    return count == 0 || highest < vertexCount;
}
} // namespace

// Position, colour and uv0 are counted whatever the mask says, which makes 24 bytes. A normal
// raises that to 36, a tangent to 40 and both to 52.
uint32_t TintedSpriteVertexStride(uint32_t channelMask)
{
    const bool normal = (channelMask & kNormalBit) != 0;
    const bool tangent = (channelMask & kTangentBit) != 0;
    return 12 + (normal ? 12 : 0) + 4 + 8 + (tangent ? 16 : 0);
}

// Returns the stride of the vertices written, or 0 if an index names a vertex past vertexCount. A
// stride is at least 24, so 0 cannot be mistaken for one.
uint32_t CopyBatchVerticesAndIndices(uint8_t* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask,
                                     const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                     const uint16_t* sourceIndices, uint32_t indexCount, uint32_t packedColor,
                                     uint32_t baseVertex)
{
    const bool normal = (channelMask & kNormalBit) != 0;
    // A tangent is written whenever the mask has it, so that the layout is
    // always the one the chunk was reserved for.
    const bool tangent = (channelMask & kTangentBit) != 0;
    if (!normal && !tangent)
    {
        CopyTintedSpriteVertices(destinationVertices, matrix, spriteVertices, vertexCount, packedColor);
        if (!OffsetSpriteIndices(destinationIndices, sourceIndices, indexCount, vertexCount, baseVertex))
            return 0;
        return TintedSpriteVertexStride(channelMask);
    }
    // The same normal and tangent for every vertex: the sprite's plane.
    const float normalValue[3] = {-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]};
    // The tangent is the matrix's first column and the normal the negated third. An identity
    // matrix gives the tangent (1, 0, 0, -1) and the normal (0, 0, -1).
    const float tangentValue[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0F};
    uint8_t* out = destinationVertices;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = spriteVertices + static_cast<size_t>(v) * kSpriteSourceVertexSize;
        float position[3];
        std::memcpy(position, in, 12);
        TransformPoint(matrix, position, position);
        std::memcpy(out, position, 12);
        out += 12;
        if (normal)
        {
            // The normal goes between position and colour, so the offsets of all later fields
            // depend on the mask. That is why out advances field by field instead of using a fixed
            // struct.
            std::memcpy(out, normalValue, 12);
            out += 12;
        }
        std::memcpy(out, &packedColor, 4);
        out += 4;
        std::memcpy(out, in + 12, 8);
        out += 8;
        if (tangent)
        {
            std::memcpy(out, tangentValue, 16);
            out += 16;
        }
    }
    if (!OffsetSpriteIndices(destinationIndices, sourceIndices, indexCount, vertexCount, baseVertex))
        return 0;
    return TintedSpriteVertexStride(channelMask);
}
