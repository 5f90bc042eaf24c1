/*
 * Welds equal positions through a chained hash table, compacting the position array in place while
 * it records where each vertex went. Everything that can fail is checked or allocated before the
 * first position is written. The index buffer is rewritten last, and only if the vertex count
 * shrank.
 */
#include "Runtime/Core/Geometry/VertexWeld.h"
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// With 65536 vertices the highest index is 65535, the largest a uint16_t holds.
const size_t kMaxWeldVertices = 65536;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Identical bit patterns always land in the same bucket.
uint32_t WeldBucket(const Vector3f& p, uint32_t mask)
{
    // The mask drops the top bit, the only one in which 0 and -0 differ. The odd factors 11 and 17
    // leave that difference in the top bit, so both zeros share a bucket and can merge, as they
    // compare equal.
    const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7fffffffu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

uint32_t TableSizeFor(size_t count)
{
    // A power of two lets size - 1 serve as the bucket mask: 5 vertices give 8 buckets, and none
    // give 1 bucket with mask 0.
    uint32_t size = 1;
    while (size < count)
        size <<= 1;
    return size;
}

void FillIdentity(DynamicArray<uint16_t>& remap, size_t count)
{
    remap.ResizeUninitialized(count);
    // Bounded by the actual size, so a resize that fell short is not written past.
    for (size_t i = 0; i < remap.Size(); ++i)
        remap[i] = static_cast<uint16_t>(i);
}

bool IndicesInRange(const DynamicArray<uint16_t>& indices, size_t count)
{
    for (uint16_t index : indices)
    {
        ORVEL_GUARD(index < count,
                    "WeldVertices: the index buffer refers to vertex " + std::to_string(index) + " of only " +
                        std::to_string(count),
                    false);
    }
    return true;
}
} // namespace

bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap)
{
    const size_t count = positions.Size();
    if (count > kMaxWeldVertices)
    {
        ErrorString("WeldVertices: " + std::to_string(count) + " vertices are more than 16-bit indices can address");
        remap.ResizeUninitialized(0);
        return false;
    }
    // Checked before any change, because the final rewrite uses each index to read the remap
    // without a test.
    if (!IndicesInRange(indices, count))
    {
        FillIdentity(remap, count);
        return false;
    }
    remap.ResizeUninitialized(count);
    if (remap.Size() != count)
        return false; // the memory manager has reported it

    const uint32_t tableSize = TableSizeFor(count);
    uint32_t* heads = new (std::nothrow) uint32_t[tableSize];
    uint32_t* links = new (std::nothrow) uint32_t[count == 0 ? 1 : count];
    if (heads == nullptr || links == nullptr)
    {
        delete[] heads;
        delete[] links;
        FillIdentity(remap, count);
        return false;
    }
    for (uint32_t i = 0; i < tableSize; ++i)
        heads[i] = 0xffffffffu;

    Vector3f* data = positions.Data();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Slots below kept already hold compacted vertices. Since kept never exceeds i, writing
        // there cannot overwrite a position still to be read.
        const Vector3f p = data[i];
        const uint32_t bucket = WeldBucket(p, tableSize - 1);
        uint32_t match = heads[bucket];
        // Chains hold new vertex numbers. A NaN coordinate equals nothing, itself included, so
        // such a vertex is always kept separately.
        while (match != 0xffffffffu && !(data[match].x == p.x && data[match].y == p.y && data[match].z == p.z))
            match = links[match];
        if (match == 0xffffffffu)
        {
            // Positions A B A C give the remap 0 1 0 2 and kept = 3, with C moved from slot 3 to
            // slot 2.
            match = kept++;
            data[match] = p;
            links[match] = heads[bucket];
            heads[bucket] = match;
        }
        remap[i] = static_cast<uint16_t>(match);
    }
    delete[] heads;
    delete[] links;

    // Nothing merged: each position was written back to its own slot and the remap is the
    // identity, so the indices still hold.
    if (kept == count)
        return false;
    positions.ResizeUninitialized(kept);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}
