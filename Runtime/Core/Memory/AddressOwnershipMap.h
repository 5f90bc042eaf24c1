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
    // The bitmap table of one 8 KiB step; opaque outside the map.
    struct Leaf;

    AddressOwnershipMap();
    ~AddressOwnershipMap();
    AddressOwnershipMap(const AddressOwnershipMap&) = delete;
    AddressOwnershipMap& operator=(const AddressOwnershipMap&) = delete;

    // False only when a table could not be allocated; nothing changes then.
    bool Mark(const void* p);
    // True when the address was marked.
    bool Clear(const void* p);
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
    Leaf* CachedLeaf(uintptr_t address) const;
    void RememberLeaf(uintptr_t address, Leaf* leaf) const;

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
