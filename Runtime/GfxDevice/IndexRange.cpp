#include "Runtime/GfxDevice/IndexRange.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/VBO.h"

int LargestIndex(const uint16_t* indices, int count)
{
    return indices != nullptr && count > 0 ? *std::max_element(indices, indices + count) : -1;
}

bool IndexRangeInBuffer(int count, uint32_t firstIndexByte, uint32_t drawCount)
{
    if (uint64_t(firstIndexByte) + 2 * uint64_t(drawCount) <= 2 * uint64_t(std::max(count, 0)))
        return true;
    ErrorString(FormatString("Cannot draw %u indices from index %u: the buffer holds %d", drawCount, firstIndexByte / 2,
                             count));
    return false;
}

bool IndicesNameHeldVertices(const uint16_t* indices, int largestIndex, int vertexCount, uint32_t firstIndexByte,
                             uint32_t drawCount)
{
    if (drawCount == 0 || (largestIndex < vertexCount && firstIndexByte % 2 == 0))
        return true;
    // Some index names a vertex past those held: read the range as the device would, byte offset and all.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices) + firstIndexByte;
    uint16_t largest = 0;
    for (uint32_t i = 0; i < drawCount; ++i)
    {
        uint16_t index = 0;
        std::memcpy(&index, bytes + 2 * size_t(i), sizeof(index));
        largest = std::max(largest, index);
    }
    if (largest < vertexCount)
        return true;
    ErrorString(FormatString("Cannot draw %u indices from index %u: index %u is past the %d vertices the buffer holds",
                             drawCount, firstIndexByte / 2, unsigned(largest), vertexCount));
    return false;
}

bool AcceptsIndexRange(const uint16_t* indices, int count, int largestIndex, int vertexCount, uint32_t firstIndexByte,
                       uint32_t drawCount)
{
    return IndexRangeInBuffer(count, firstIndexByte, drawCount) &&
           IndicesNameHeldVertices(indices, largestIndex, vertexCount, firstIndexByte, drawCount);
}

std::vector<uint16_t> QuadTriangles(const uint16_t* indices, uint32_t firstIndexByte, size_t quadCount)
{
    std::vector<uint16_t> triangles(quadCount * 6);
    if (quadCount == 0)
        return triangles;
    const uint16_t* quads = indices + firstIndexByte / 2;
    std::vector<uint16_t> shifted;
    if (firstIndexByte % 2 != 0)
    {
        shifted.resize(quadCount * 4);
        std::memcpy(shifted.data(), reinterpret_cast<const uint8_t*>(indices) + firstIndexByte, shifted.size() * 2);
        quads = shifted.data();
    }
    QuadIndicesToTriangles(triangles.data(), triangles.size() * 2, quads, quadCount);
    return triangles;
}
