#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"

// For each point in order, appends to `indices` the first vertex (lowest
// index) whose x and y each differ from the point's by at most `tolerance`,
// or appends the point as a new vertex and its index. Vertices already in
// the array take part. The result is that of searching all earlier vertices
// for every point; a grid of cells keeps the search local.
void WeldOutlineCorners(const Vector2f* points, size_t count, float tolerance, DynamicArray<Vector2f>& vertices,
                        DynamicArray<uint32_t>& indices);
