#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Geometry/SpriteOutline.h"
#include "Runtime/Core/Math/Vector2.h"

// The polygon steps of sprite mesh generation: dropping outline points that
// lie on the line through their neighbours, and triangulating outlines.

// True when p lies within 1e-4 of the segment ab.
bool PointNearSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b);

// Drops, in one pass, every point within 1e-4 of the segment between the
// last kept point and the next one; then the first and the last point when
// the closed outline runs straight through them.
void RemoveNearCollinearPoints(DynamicArray<OutlinePoint>& points);

// A copy of outline `index` (all members) with its points simplified; an
// empty outline, with a logged error, for an index out of range.
SpriteOutline GetSimplifiedOutline(const SpriteOutlines& outlines, size_t index);

// One mesh of all outlines under the non-zero winding rule, so holes must
// run the other way round from the outline around them. Corners within 1e-5
// of each other on both axes share a vertex; vertices are then snapped to
// whole numbers (halves upwards). With no outlines the outputs stay as they
// were; otherwise they are replaced.
void TriangulateOutlines(const SpriteOutlines& outlines, DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices);

// How much simplification the outlines have room for: clamp(1 - a*b / S, 0, 1),
// where S counts 2 per hole and (points - 2) per solid outline. 0 when S is 0.
float OutlineDetailFactor(const SpriteOutlines& outlines, float a, float b);
