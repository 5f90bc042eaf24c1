#pragma once
#include <cstdint>
#include "Runtime/Core/Math/Color.h"

class Matrix4x4f;

// Sprite vertices (position, then texture coordinates; 20 bytes) into batch
// vertices with one colour for all: position, [normal], colour, texture
// coordinates, [tangent]. The normal is the matrix's negated z axis and the
// tangent its x axis with w = -1, the same for every vertex.
typedef void (*SpriteVertexTransformFunction)(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix,
                                              void* out, PackedColorRGBA color);

const int kSpriteSourceVertexSize = 20;
const int kSpriteVertexSize = 24;          // position, colour, texture coordinates
const int kSpriteVertexSizeN = 36;         // position, normal, colour, texture coordinates
const int kSpriteVertexSizeNT = 52;        // the same and a tangent

void TransformSpriteVertices(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                             PackedColorRGBA color);
void TransformSpriteVerticesN(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                              PackedColorRGBA color);
void TransformSpriteVerticesNT(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                               PackedColorRGBA color);

// The form a batch's channel mask asks for: NT with both the normal bit (1)
// and the tangent bit (5), N with the normal bit, else the plain form.
SpriteVertexTransformFunction SelectSpriteVertexTransform(uint32_t channelMask);
