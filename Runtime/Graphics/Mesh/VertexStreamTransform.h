#pragma once
// Vertices of one mesh transformed into a dynamic batch: position (3
// floats), normal (3 floats), colour (4 bytes), first and second texture
// coordinates (2 floats each) and tangent (4 floats), interleaved in that
// order, each only when its source is given.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexData.h"

class Matrix4x4f;

struct VertexStreamSources
{
    // Null addresses for channels not wanted.
    StridedPointer<const uint8_t> channels[kShaderChannelCount];
};

// Output bytes per vertex for the given sources.
int GetTransformedVertexStride(const VertexStreamSources& sources);

// Positions by the matrix; normals and tangents by its 3x3 part (the generic
// path divides by the length of its x axis); colours and texture coordinates
// copied. The vector kernels serve the layouts they can; the generic path
// takes sources spread over streams, a tangent without a normal, and colour
// with a second set but no first.
void TransformVertexStreams(const VertexStreamSources& sources, void* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                            bool multiStream);
void TransformVertexStreamsGeneric(const VertexStreamSources& sources, void* out, const Matrix4x4f& matrix, uint32_t vertexCount);
