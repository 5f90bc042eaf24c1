#pragma once
#include <cstddef>
#include <cstdint>

// Remembers which 16-byte steps of the address space hold the start of a
// block an allocator handed out, so "is this block mine?" can be answered for
// any address in a few dependent loads without touching the block.
//
// Each 4 GiB region (the address bits above bit 31) has a four-level tree of
// tables created on demand: 128 entries (bits 25-31), 128 entries (bits
// 18-24), 32 entries (bits 13-17) and a leaf of 16 32-bit words (bits 9-12)
// with one bit per 16-byte step (bits 4-8). A leaf whose last bit is cleared
// is freed; the upper levels stay once created.
//
// Five regions have fixed slots; further regions (common on Linux, where the
// C heap spreads over many regions) go to a sorted table of their own.
// Lookups never create anything, but they remember the leaf they found: not
// thread-safe, not even for lookups; the owner locks.
class AddressOwnershipMap
{
public:
    enum { kFixedRegionCount = 5 };
    // The bitmap table of one 8 KiB step.
    struct Leaf
    {
        uint32_t bits[16];
        uint32_t count;
    };

    AddressOwnershipMap();
    ~AddressOwnershipMap();
    AddressOwnershipMap(const AddressOwnershipMap&) = delete;
    AddressOwnershipMap& operator=(const AddressOwnershipMap&) = delete;

    // False only when a table could not be allocated; nothing changes then.
    // An address in the leaf remembered last is marked inline.
    bool Mark(const void* p)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (Leaf* cached = CachedLeaf(a))
        {
            uint32_t& word = cached->bits[LeafWord(a)];
            const uint32_t bit = LeafBit(a);
            cached->count += (word & bit) == 0 ? 1u : 0u;
            word |= bit;
            return true;
        }
        return MarkWalkingDown(p);
    }
    // True when the address was marked. Inline too while the remembered leaf
    // keeps another mark (emptying a leaf frees it, which takes the walk).
    bool Clear(const void* p)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Leaf* cached = CachedLeaf(a);
        if (cached != nullptr && cached->count > 1)
        {
            uint32_t& word = cached->bits[LeafWord(a)];
            const uint32_t bit = LeafBit(a);
            if ((word & bit) == 0)
                return false;
            word &= ~bit;
            --cached->count;
            return true;
        }
        return ClearWalkingDown(p);
    }
    bool Contains(const void* p) const;

    // Keeps one spare table of each level (and room for one more region) so
    // that the next Mark cannot fail for want of memory: an owner calls it,
    // under the same lock, before moving a block it must mark again.
    // False when memory is short.
    bool ReserveForMark();

    // Bytes of the tables in use, counted as the allocator's bookkeeping.
    size_t BookkeepingBytes() const { return m_BookkeepingBytes; }
    // Set once a region beyond the fixed five has been needed.
    bool UsesFurtherRegions() const { return m_FurtherCount != 0; }
    int RegionCount() const;

private:
    struct Level1;
    struct Region
    {
        uint32_t number;
        Level1* table;
    };
    enum TableKind { kLevel1Table, kLevel2Table, kLevel3Table, kLeafTable, kTableKindCount };

    // The leaf of the 8 KiB step last marked, cleared or looked up: blocks
    // handed out one after another mostly share one, so the walk down the
    // levels is skipped. Forgotten when that leaf is freed.
    Leaf* CachedLeaf(uintptr_t address) const
    {
        return m_CachedLeaf != nullptr && m_CachedLeafStep == LeafStep(address) ? m_CachedLeaf : nullptr;
    }
    void RememberLeaf(uintptr_t address, Leaf* leaf) const
    {
        m_CachedLeafStep = LeafStep(address);
        m_CachedLeaf = leaf;
    }
    // Names the leaf an address falls in: its region and its three table indices.
    static uintptr_t LeafStep(uintptr_t a) { return a >> 13; }
    static unsigned LeafWord(uintptr_t a) { return (a >> 9) & 15; }
    static uint32_t LeafBit(uintptr_t a) { return uint32_t(1) << ((a >> 4) & 31); }
    bool MarkWalkingDown(const void* p);
    bool ClearWalkingDown(const void* p);

    Level1* FindRegionTable(uint32_t number) const;
    Level1** RegionTableSlot(uint32_t number);
    bool GrowFurther();
    void* NewTable(TableKind kind);
    void FreeTable(TableKind kind, void* table);

    Region m_Fixed[kFixedRegionCount];
    Region* m_Further;
    uint32_t m_FurtherCount;
    uint32_t m_FurtherCapacity;
    void* m_Spare[kTableKindCount];
    size_t m_BookkeepingBytes;
    mutable uintptr_t m_CachedLeafStep;
    mutable Leaf* m_CachedLeaf;
};
