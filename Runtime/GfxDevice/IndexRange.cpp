#include "Runtime/GfxDevice/IndexRange.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/VBO.h"

int LargestIndex(const uint16_t* indices, int count)
{
    if (indices == nullptr || count <= 0)
        return -1;
    // A running maximum (max_element keeps a position too) of the indices with their top bit flipped, as
    // signed values: SSE2 has a signed 16-bit maximum but no unsigned one. Streamed indices are checked on
    // every chunk, so this loop is kept one that vectorises.
    int16_t largestFlipped = INT16_MIN;
    for (int i = 0; i < count; ++i)
        largestFlipped = std::max(largestFlipped, static_cast<int16_t>(indices[i] ^ 0x8000u));
    return static_cast<uint16_t>(largestFlipped) ^ 0x8000u;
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

bool IndicesNameVertices(const uint16_t* indices, uint32_t count, int vertexCount)
{
    if (count == 0)
        return true;
    if (indices == nullptr)
    {
        ErrorString(FormatString("Cannot draw %u indices: none were given", count));
        return false;
    }
    // More indices than LargestIndex counts are read one by one by the check itself.
    const int largest = count <= INT32_MAX ? LargestIndex(indices, static_cast<int>(count)) : INT32_MAX;
    return IndicesNameHeldVertices(indices, largest, vertexCount, 0, count);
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
