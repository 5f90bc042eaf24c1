/*
 * Sorts indices rather than keys: a pass reads keys through the current order and writes the
 * indices, grouped by one key byte, into the spare array, and the two arrays then swap roles. All
 * four byte histograms come from one sweep, as reordering doesn't change how often a byte occurs.
 * The returned pointer is one of the two internal arrays, so a later sort may overwrite it, and
 * growing frees it.
 */
#include "Runtime/Core/Geometry/RadixSorter.h"
#include <cstring>
#include <new>
#include <utility>

namespace
{
// Equal neighbours count as sorted, so ties keep the order they already have.
inline bool IsSorted(const uint32_t* keys, const uint32_t* order, uint32_t count, bool signedKeys)
{
    for (uint32_t i = 1; i < count; ++i)
    {
        const uint32_t previous = keys[order[i - 1]];
        const uint32_t current = keys[order[i]];
        if (signedKeys ? static_cast<int32_t>(current) < static_cast<int32_t>(previous) : current < previous)
            return false;
    }
    return true;
}
} // namespace

RadixSorter::~RadixSorter()
{
    delete[] m_Ranks;
    delete[] m_SpareRanks;
}

// Both new arrays must exist before the old ones are freed, so a failed allocation leaves the
// sorter as it was.
bool RadixSorter::Reserve(uint32_t count)
{
    uint32_t* ranks = new (std::nothrow) uint32_t[count];
    uint32_t* spare = new (std::nothrow) uint32_t[count];
    if (ranks == nullptr || spare == nullptr)
    {
        delete[] ranks;
        delete[] spare;
        return false;
    }
    delete[] m_Ranks;
    delete[] m_SpareRanks;
    m_Ranks = ranks;
    m_SpareRanks = spare;
    m_Capacity = count;
    m_Count = count;
    for (uint32_t i = 0; i < count; ++i)
        m_Ranks[i] = i;
    return true;
}

// The previous order may name indices the new keys do not have; those are
// dropped (keeping the rest in order) and missing ones appended.
void RadixSorter::ResizeOrder(uint32_t count)
{
    // Compacts in place, as kept never passes i: the order 3 0 2 1 cut to three keys becomes 0 2
    // 1.
    if (count < m_Count)
    {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Ranks[i] < count)
                m_Ranks[kept++] = m_Ranks[i];
        }
    }
    for (uint32_t i = m_Count; i < count; ++i)
        m_Ranks[i] = i;
    m_Count = count;
}

const uint32_t* RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    if (count > m_Capacity && !Reserve(count))
        return nullptr;
    if (count != m_Count)
        ResizeOrder(count);
    if (count == 0)
        return m_Ranks;

    uint32_t histograms[4][256];
    std::memset(histograms, 0, sizeof(histograms));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[i];
        histograms[0][key & 0xff]++;
        histograms[1][(key >> 8) & 0xff]++;
        histograms[2][(key >> 16) & 0xff]++;
        histograms[3][key >> 24]++;
    }
    if (IsSorted(keys, m_Ranks, count, signedKeys))
        return m_Ranks;

    uint32_t offsets[256];
    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = histograms[pass];
        const int shift = pass * 8;
        // A byte all keys share leaves the order as it is.
        if (counts[(keys[0] >> shift) & 0xff] == count)
            continue;
        // Two's complement puts -1 (0xffffffff) in bucket 255 and 0 in bucket 0, so bucket 0 has
        // to start where bucket 255 ends.
        if (signedKeys && pass == 3)
        {
            // Negative keys (top byte 128-255) come first.
            offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
            offsets[0] = offsets[255] + counts[255];
            for (int b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        // Walking the current order forwards and bumping the offset after each write keeps ties in
        // order, which the later passes rely on.
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = m_Ranks[i];
            m_SpareRanks[offsets[(keys[index] >> shift) & 0xff]++] = index;
        }
        std::swap(m_Ranks, m_SpareRanks);
    }
    return m_Ranks;
}
