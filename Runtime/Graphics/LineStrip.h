#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

// One vertex of a camera-facing strip: camera-space position, packed colour,
// texture coordinate (u along the strip, v 1 on the left edge, 0 on the right).
struct LineStripVertex
{
    Vector3f position;
    PackedColorRGBA color;
    float u;
    float v;
};
static_assert(sizeof(LineStripVertex) == 24, "strip vertices are 24 bytes: position, colour, uv");

// Channels of a strip vertex (position, colour, texture coordinate 0) and
// the device topology it is drawn with (triangle strip).
constexpr uint32_t kLineStripChannelMask = 0x0d;
constexpr int kLineStripTopology = 1;

// What the line and trail renderers hand the builder.
struct LineStripInput
{
    // Room for 2 x point count vertices.
    LineStripVertex* output = nullptr;
    // Grown by every point (world space); may be null.
    MinMaxBox* bounds = nullptr;
    // Five packed colours (words 0xAABBGGRR) sampled along the strip, or
    // null to blend from the start to the end colour.
    const uint32_t* gradient = nullptr;
    PackedColorRGBA startColor;
    PackedColorRGBA endColor;
    // World to camera; the vertices are written in camera space.
    Matrix4x4f viewMatrix = Matrix4x4f::Identity();
    float startWidth = 1.0F;
    float endWidth = 1.0F;
};

// Writes two vertices per point, a strip facing the camera, with width,
// colour and u interpolated by t = i / (count - 1). Callers pass count >= 2;
// fewer writes nothing.
void BuildLineStrip(const LineStripInput& input, const Vector3f* points, size_t count);

// The colour at a 16.16 fixed-point position over a table of packed colours:
// entry (position >> 16) blended toward the next by ((position >> 8) & 255) / 256.
uint32_t SampleColorGradient32(const uint32_t* table, uint32_t position);
