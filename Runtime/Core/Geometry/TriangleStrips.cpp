/*
 * Converts between triangle lists and strips. Building a strip runs a temporary TriangleStripper
 * and copies its result out, while the opposite direction slides a three-index window along the
 * strip and drops degenerate triangles. Counting and expanding share one degeneracy test, so a
 * buffer sized from the count fits the expansion exactly.
 */
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Geometry/TriangleStripper.h"

bool BuildTriangleStrip(const uint32_t* indices, size_t indexCount, DynamicArray<uint32_t>& strip)
{
    strip.Clear();
    const size_t triangleCount = indexCount / 3;
    // Neighbour links store a face number within kFaceMask, so a longer list could not be linked.
    if (triangleCount == 0 || indices == nullptr || triangleCount > StripFace::kFaceMask)
        return false;
    TriangleStripper stripper;
    if (!stripper.Init(static_cast<uint32_t>(triangleCount), indices))
        return false;
    TriangleStripper::Result result;
    if (!stripper.Compute(result) || result.stripCount != 1)
        return false;
    // Copied here because the stripper and its arrays end with this function.
    strip.Assign(result.vertices, result.vertices + result.lengths[0]);
    return strip.Size() == result.lengths[0];
}

namespace
{
inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

template<class Index>
uint32_t StripToTriangles(const uint16_t* strip, size_t indexCount, Index* triangles)
{
    uint32_t count = 0;
    // Adding to k instead of subtracting from the unsigned indexCount keeps strips of 0 or 1 index
    // from wrapping round.
    for (size_t k = 0; k + 2 < indexCount; ++k)
    {
        const uint16_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Every second triangle of a strip runs the other way round.
        const bool odd = (k & 1) != 0;
        // Parity follows the position in the strip, not the number of triangles written: 0 1 2 2 3
        // 4 skips k = 1 and 2, and k = 3 is written as 3 2 4.
        triangles[0] = odd ? b : a;
        triangles[1] = odd ? a : b;
        triangles[2] = c;
        triangles += 3;
        ++count;
    }
    return count;
}
} // namespace

uint32_t CountStripTriangles(const uint16_t* strip, size_t indexCount)
{
    uint32_t count = 0;
    for (size_t k = 0; k + 2 < indexCount; ++k)
        count += IsDegenerate(strip[k], strip[k + 1], strip[k + 2]) ? 0 : 1;
    return count;
}

uint32_t StripToTriangles16(const uint16_t* strip, size_t indexCount, uint16_t* triangles)
{
    return StripToTriangles(strip, indexCount, triangles);
}

uint32_t StripToTriangles32(const uint16_t* strip, size_t indexCount, uint32_t* triangles)
{
    return StripToTriangles(strip, indexCount, triangles);
}

void AppendStripTriangles(const uint16_t* strip, size_t indexCount, DynamicArray<uint32_t>& triangles)
{
    const size_t oldSize = triangles.Size();
    const size_t added = size_t(CountStripTriangles(strip, indexCount)) * 3;
    if (added == 0)
        return;
    triangles.ResizeInitialized(oldSize + added, 0);
    if (triangles.Size() != oldSize + added)
        return; // the memory manager has reported it
    // Data() is read after the resize, since growing may move the storage.
    StripToTriangles32(strip, indexCount, triangles.Data() + oldSize);
}
