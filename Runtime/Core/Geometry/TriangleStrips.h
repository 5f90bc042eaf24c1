#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

// Triangle k of a strip s is (s[k], s[k+1], s[k+2]) for even k and
// (s[k+1], s[k], s[k+2]) for odd k; one with a repeated index draws nothing.

// One strip drawing the triangles of the list with their winding. The output
// (the terrain hands a "TempAlloc" array) is emptied first and, on success,
// holds exactly the strip. False, with the output empty, for an empty list or
// when an edge is shared by more than two triangles. Surplus indices after
// the last whole triangle are ignored.
bool BuildTriangleStrip(const uint32_t* indices, size_t indexCount, DynamicArray<uint32_t>& strip);

// Strips back to triangle lists, skipping degenerate triangles.
uint32_t CountStripTriangles(const uint16_t* strip, size_t indexCount);
// Both write 3 indices per counted triangle and return the triangle count.
uint32_t StripToTriangles16(const uint16_t* strip, size_t indexCount, uint16_t* triangles);
uint32_t StripToTriangles32(const uint16_t* strip, size_t indexCount, uint32_t* triangles);
// Grows the array by 3 indices per counted triangle and fills the new part.
void AppendStripTriangles(const uint16_t* strip, size_t indexCount, DynamicArray<uint32_t>& triangles);
