#pragma once
#include <cstddef>
#include <cstdint>

class Matrix4x4f;
struct VertexBufferData;

// Copy routines of the batch builders and the device's batching (16-bit indices).

// Appends count indices at destination[position]; a strip that follows
// indices already written is joined by repeating the last index written and
// the first new one, and an odd strip repeats its last index. Returns the
// new position.
size_t AppendStripIndices(uint16_t* destination, size_t position, const uint16_t* source, size_t count, bool strip);
// The indices AppendStripIndices would write.
size_t CountAppendedStripIndices(size_t position, size_t count, bool strip);

// Returned when a source index names a vertex outside the source's own.
enum : size_t
{
    kBatchIndexOutOfRange = ~static_cast<size_t>(0)
};
// Copies count indices of a source of vertexCount vertices from firstVertex,
// read from source + byteOffset, to destination + destinationCount, each
// moved by (baseVertex - firstVertex); a strip that follows indices already
// written is joined to them, and an odd strip repeats its last index.
// Returns the number written, or kBatchIndexOutOfRange when an index falls
// outside [firstVertex, firstVertex + vertexCount) (what it wrote past
// destinationCount is then not to be counted).
size_t AppendIndicesWithOffset(uint16_t* destination, size_t destinationCount, const uint16_t* source, size_t byteOffset,
                               size_t count, uint32_t firstVertex, uint32_t vertexCount, uint32_t baseVertex,
                               bool strip);

// Writes count vertices from firstVertex of the source, the channels of the
// mask packed in channel order, positions transformed as points and normals
// and tangents as directions.
void TransformBatchVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices,
                            uint32_t firstVertex, uint32_t count, uint32_t channelMask);

// Sprite geometry: positions (the first 12 bytes of each stride-sized
// vertex) transformed, the rest copied; indices offset by baseVertex.
// Returns false when an index names a vertex past vertexCount (what was
// written is then not to be counted).
bool CopyBatchVerticesAndIndices(uint8_t* destinationVertices, uint16_t* destinationIndices, const Matrix4x4f& matrix,
                                 const uint8_t* sourceVertices, uint32_t vertexCount, const uint16_t* sourceIndices,
                                 uint32_t indexCount, uint32_t stride, uint32_t baseVertex);

// Sprite geometry of 20-byte vertices (position, uv0) streamed with a tint:
// each vertex is written as the channels of the mask in channel order,
// position transformed as a point, then the negated third matrix axis as
// the normal when the mask has the normal bit, the packed colour, the
// texture coordinate, then the first matrix axis with w = -1 as the tangent
// when the mask has the tangent bit (the chunk's layout has it then). Indices are offset by
// baseVertex. Returns the stride written, or 0 when an index names a vertex
// past vertexCount (what was written is then not to be counted).
enum : uint32_t
{
    kSpriteSourceVertexSize = 20
};
uint32_t CopyBatchVerticesAndIndices(uint8_t* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask,
                                     const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                     const uint16_t* sourceIndices, uint32_t indexCount, uint32_t packedColor,
                                     uint32_t baseVertex);
// The bytes per vertex that copy writes for a channel mask.
uint32_t TintedSpriteVertexStride(uint32_t channelMask);
