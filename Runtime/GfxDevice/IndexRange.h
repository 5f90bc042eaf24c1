#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The index checks a mesh makes before a draw from its own indices. Neither GL ES version nor Metal
// promises to stop at the end of an index or vertex buffer, so a draw that would read past either is
// refused here. The largest index is found when indices are uploaded: a draw of a mesh whose indices
// all name held vertices pays nothing more than a comparison.

// The largest of count indices, or -1 for none.
int LargestIndex(const uint16_t* indices, int count);

// Whether a draw of drawCount indices from firstIndexByte reads only the count indices held; logs the
// error when not.
bool IndexRangeInBuffer(int count, uint32_t firstIndexByte, uint32_t drawCount);

// Whether the drawCount indices from firstIndexByte of indices name only the first vertexCount
// vertices, read as the device reads them, byte offset and all; the range is one IndexRangeInBuffer
// took. largestIndex is LargestIndex of what is held. Logs the error when not.
bool IndicesNameHeldVertices(const uint16_t* indices, int largestIndex, int vertexCount, uint32_t firstIndexByte,
                             uint32_t drawCount);

// Whether count indices handed to a draw as they are (those written into a streaming chunk, those of a
// static batch) name only the first vertexCount vertices; logs the error when not, and when there is a
// count but no indices.
bool IndicesNameVertices(const uint16_t* indices, uint32_t count, int vertexCount);

// Both checks.
bool AcceptsIndexRange(const uint16_t* indices, int count, int largestIndex, int vertexCount, uint32_t firstIndexByte,
                       uint32_t drawCount);

// The triangles (a, b, c), (a, c, d) of quadCount quads whose indices start at firstIndexByte of
// indices, read as the device reads them (an odd byte offset too); the range is one AcceptsIndexRange
// took.
std::vector<uint16_t> QuadTriangles(const uint16_t* indices, uint32_t firstIndexByte, size_t quadCount);
