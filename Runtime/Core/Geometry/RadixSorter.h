#pragma once
#include <cstdint>

// A stable sort of key indices by 32-bit keys, least significant byte first.
// Each sort starts from the order the previous one left, so sorting several
// key arrays of the same count in a row orders by all of them, the last one
// most significant. With another count it starts from that order restricted
// to the indices below the new count, followed by any new indices ascending.
class RadixSorter
{
public:
    RadixSorter() = default;
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // The key indices 0 .. count-1 in ascending key order; null when the rank
    // arrays could not be allocated.
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    const uint32_t* Ranks() const { return m_Ranks; }

private:
    bool Reserve(uint32_t count);
    void ResizeOrder(uint32_t count);

    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0; // entries of m_Ranks that hold the current order
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_SpareRanks = nullptr;
};
