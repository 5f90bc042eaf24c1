#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The index checks a GLES mesh makes before a draw from its own indices. Neither ES version promises
// that GL stops at the end of an index or vertex buffer, so a draw that would read past either is
// refused here. The largest index is found when indices are uploaded: a draw of a mesh whose indices
// all name held vertices pays nothing more than a comparison.

// The largest of count indices, or -1 for none.
int LargestIndexGLES(const uint16_t* indices, int count);

// Whether a draw of drawCount indices from firstIndexByte into the count indices held reads only
// those and names only the first vertexCount vertices; the range is read as GL reads it, byte offset
// and all. largestIndex is LargestIndexGLES of what is held. Logs the error when not.
bool AcceptsIndexRangeGLES(const uint16_t* indices, int count, int largestIndex, int vertexCount,
                           uint32_t firstIndexByte, uint32_t drawCount);

// The triangles (a, b, c), (a, c, d) of quadCount quads whose indices start at firstIndexByte of
// indices, read as GL reads them (an odd byte offset too); the range is one AcceptsIndexRangeGLES took.
std::vector<uint16_t> QuadTrianglesGLES(const uint16_t* indices, uint32_t firstIndexByte, size_t quadCount);
