/*
 * Keeps a set of marked addresses in zeroed tables, reached by region number and then by three
 * index fields of the address; a null entry means that nothing below it is marked. Mark and Clear
 * in the header deal with the remembered leaf inline and come to the walking versions here
 * otherwise. Tables are taken and given back through NewTable and FreeTable, which keep the byte
 * count and use the spares that ReserveForMark fills ahead of time.
 */
#include "Runtime/Core/Memory/AddressOwnershipMap.h"
#include <cstring>
#include "Runtime/Core/Memory/LowLevelAllocator.h"

namespace
{
// Every table is counted as a whole number of pointer-sized words: the
// entries plus one count word.
const size_t kTableWords[] = {129, 129, 33, 17};

typedef AddressOwnershipMap::Leaf Leaf;
struct Level3
{
    Leaf* entries[32];
    uintptr_t count;
};
struct Level2
{
    Level3* entries[128];
    uintptr_t count;
};

// A leaf holds 32-bit words, so with 8-byte pointers it fills only 68 of the 136 bytes reserved;
// the other tables must match their word counts exactly.
static_assert(sizeof(Leaf) <= 17 * sizeof(void*));
static_assert(sizeof(Level3) == 33 * sizeof(void*));
static_assert(sizeof(Level2) == 129 * sizeof(void*));

// Widened to 64 bits first because shifting a 32-bit uintptr_t by 32 is undefined; on such a
// system the region is always 0.
inline uint32_t RegionNumber(uintptr_t a) { return static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32); }
// Address 0x7F1234567890 lies in region 0x7F12 with indices 26, 21 and 19 in the three upper
// levels, then bit 9 of leaf word 12.
inline unsigned Level1Index(uintptr_t a) { return (a >> 25) & 127; }
inline unsigned Level2Index(uintptr_t a) { return (a >> 18) & 127; }
inline unsigned Level3Index(uintptr_t a) { return (a >> 13) & 31; }
} // namespace

struct AddressOwnershipMap::Level1
{
    Level2* entries[128];
    uintptr_t count;
};

AddressOwnershipMap::AddressOwnershipMap()
    : m_Fixed()
    , m_Further(nullptr)
    , m_FurtherCount(0)
    , m_FurtherCapacity(0)
    , m_Spare()
    , m_BookkeepingBytes(0)
    , m_CachedLeafStep(0)
    , m_CachedLeaf(nullptr)
{
}

AddressOwnershipMap::~AddressOwnershipMap()
{
    auto freeRegion = [this](Level1* l1) {
        if (l1 == nullptr)
            return;
        for (Level2* l2 : l1->entries)
        {
            if (l2 == nullptr)
                continue;
            for (Level3* l3 : l2->entries)
            {
                if (l3 == nullptr)
                    continue;
                for (Leaf* leaf : l3->entries)
                    FreeTable(kLeafTable, leaf);
                FreeTable(kLevel3Table, l3);
            }
            FreeTable(kLevel2Table, l2);
        }
        FreeTable(kLevel1Table, l1);
    };
    for (Region& region : m_Fixed)
        freeRegion(region.table);
    for (uint32_t i = 0; i < m_FurtherCount; ++i)
        freeRegion(m_Further[i].table);
    LowLevelAllocator::Free(m_Further);
    // The spares go last because FreeTable may have parked a leaf among them during the walk
    // above.
    for (void* spare : m_Spare)
        LowLevelAllocator::Free(spare);
}

void* AddressOwnershipMap::NewTable(TableKind kind)
{
    // Spares are only ever zeroed tables.
    void* table = m_Spare[kind];
    // The slot is emptied at once so that the same table cannot be handed out twice.
    m_Spare[kind] = nullptr;
    if (table == nullptr)
        table = LowLevelAllocator::ZeroedArray(kTableWords[kind], sizeof(void*));
    if (table == nullptr)
        return nullptr;
    // Counted here whether the table is a spare or new, and taken off in FreeTable even when a
    // leaf is parked, so spares are not part of the total.
    m_BookkeepingBytes += kTableWords[kind] * sizeof(void*);
    return table;
}

void AddressOwnershipMap::FreeTable(TableKind kind, void* table)
{
    if (table == nullptr)
        return;
    m_BookkeepingBytes -= kTableWords[kind] * sizeof(void*);
    // The leaf may next serve a different 8 KiB step, and a stale pointer would then answer for
    // the wrong addresses.
    if (table == m_CachedLeaf)
        m_CachedLeaf = nullptr;
    // An emptied leaf is all zero again: keep one so a block that is freed
    // and allocated over and over does not churn the heap.
    if (kind == kLeafTable && m_Spare[kind] == nullptr)
    {
        m_Spare[kind] = table;
        return;
    }
    LowLevelAllocator::Free(table);
}

AddressOwnershipMap::Level1* AddressOwnershipMap::FindRegionTable(uint32_t number) const
{
    for (const Region& region : m_Fixed)
    {
        // An unused fixed slot has number 0, which is also a real region number, so the table
        // pointer has to be tested as well.
        if (region.table != nullptr && region.number == number)
            return region.table;
    }
    // Further regions are sorted by number.
    uint32_t lo = 0;
    uint32_t hi = m_FurtherCount;
    while (lo < hi)
    {
        const uint32_t mid = (lo + hi) / 2;
        if (m_Further[mid].number < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_FurtherCount && m_Further[lo].number == number)
        return m_Further[lo].table;
    return nullptr;
}

bool AddressOwnershipMap::ReserveForMark()
{
    // One spare of each kind is enough, since a walk down creates at most one table per level.
    // Spares already present are kept, so repeated calls allocate nothing more.
    for (int kind = 0; kind < kTableKindCount; ++kind)
    {
        if (m_Spare[kind] == nullptr)
            m_Spare[kind] = LowLevelAllocator::ZeroedArray(kTableWords[kind], sizeof(void*));
        if (m_Spare[kind] == nullptr)
            return false;
    }
    // Room is made in the further table even when the next address may not need it, because its
    // region is not known here.
    return m_FurtherCount < m_FurtherCapacity || GrowFurther();
}

bool AddressOwnershipMap::GrowFurther()
{
    const uint32_t capacity = m_FurtherCapacity == 0 ? 8 : m_FurtherCapacity * 2;
    // The result is held apart until it is known to be good, so a failure leaves the members
    // describing the old table. Capacity goes 8, 16, 32 and so on.
    void* grown = LowLevelAllocator::Realloc(m_Further, capacity * sizeof(Region));
    if (grown == nullptr)
        return false;
    m_Further = static_cast<Region*>(grown);
    m_FurtherCapacity = capacity;
    return true;
}

// The table slot of a region that has none yet: the first free fixed slot,
// else a new entry in the sorted further table. Null when that cannot grow.
AddressOwnershipMap::Level1** AddressOwnershipMap::RegionTableSlot(uint32_t number)
{
    for (Region& region : m_Fixed)
    {
        if (region.table == nullptr)
        {
            region.number = number;
            return &region.table;
        }
    }
    if (m_FurtherCount == m_FurtherCapacity && !GrowFurther())
        return nullptr;
    // Inserting at the sorted place keeps the binary search in FindRegionTable valid: adding 5 to
    // 3, 9 shifts 9 up and gives 3, 5, 9. Shifting moves entries, so the returned slot must be
    // filled before another region is added.
    uint32_t at = 0;
    while (at < m_FurtherCount && m_Further[at].number < number)
        ++at;
    std::memmove(m_Further + at + 1, m_Further + at, (m_FurtherCount - at) * sizeof(Region));
    m_Further[at].number = number;
    m_Further[at].table = nullptr;
    ++m_FurtherCount;
    return &m_Further[at].table;
}

bool AddressOwnershipMap::MarkWalkingDown(const void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uint32_t number = RegionNumber(a);

    Level1* l1 = FindRegionTable(number);
    if (l1 == nullptr)
    {
        // The table is made before its slot is claimed. The other way round, a failed allocation
        // would leave a counted further entry with a null table, and the next attempt would insert
        // the same number again.
        l1 = static_cast<Level1*>(NewTable(kLevel1Table));
        if (l1 == nullptr)
            return false;
        Level1** slot = RegionTableSlot(number);
        if (slot == nullptr)
        {
            FreeTable(kLevel1Table, l1);
            return false;
        }
        *slot = l1;
    }

    // A reference to the parent's entry, so assigning the new table also links it in. If a lower
    // level then fails, the tables linked so far stay and serve a later mark.
    Level2*& l2 = l1->entries[Level1Index(a)];
    if (l2 == nullptr)
    {
        l2 = static_cast<Level2*>(NewTable(kLevel2Table));
        if (l2 == nullptr)
            return false;
        ++l1->count;
    }
    Level3*& l3 = l2->entries[Level2Index(a)];
    if (l3 == nullptr)
    {
        l3 = static_cast<Level3*>(NewTable(kLevel3Table));
        if (l3 == nullptr)
            return false;
        ++l2->count;
    }
    Leaf*& leaf = l3->entries[Level3Index(a)];
    if (leaf == nullptr)
    {
        leaf = static_cast<Leaf*>(NewTable(kLeafTable));
        if (leaf == nullptr)
            return false;
        ++l3->count;
    }
    RememberLeaf(a, leaf);
    uint32_t& word = leaf->bits[LeafWord(a)];
    const uint32_t bit = LeafBit(a);
    // Marking the same address twice must not count twice: count has to equal the number of set
    // bits, since Clear frees the leaf when it reaches 0.
    if ((word & bit) == 0)
    {
        word |= bit;
        ++leaf->count;
    }
    return true;
}

bool AddressOwnershipMap::ClearWalkingDown(const void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    Level1* l1 = FindRegionTable(RegionNumber(a));
    if (l1 == nullptr)
        return false;
    Level2* l2 = l1->entries[Level1Index(a)];
    if (l2 == nullptr)
        return false;
    Level3* l3 = l2->entries[Level2Index(a)];
    if (l3 == nullptr)
        return false;
    Leaf*& leaf = l3->entries[Level3Index(a)];
    if (leaf == nullptr)
        return false;
    uint32_t& word = leaf->bits[LeafWord(a)];
    const uint32_t bit = LeafBit(a);
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    // A count of 0 means every bit is clear, which is what lets FreeTable keep the leaf as a
    // zeroed spare. The parent's entry is then nulled so that later walks stop there.
    if (--leaf->count == 0)
    {
        FreeTable(kLeafTable, leaf);
        leaf = nullptr;
        --l3->count;
    }
    else
    {
        RememberLeaf(a, leaf);
    }
    return true;
}

bool AddressOwnershipMap::Contains(const void* p) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // The remembered step covers all address bits above the leaf, so a match is exact and a clear
    // bit is a final no.
    if (const Leaf* cached = CachedLeaf(a))
        return (cached->bits[LeafWord(a)] & LeafBit(a)) != 0;
    const Level1* l1 = FindRegionTable(RegionNumber(a));
    if (l1 == nullptr)
        return false;
    const Level2* l2 = l1->entries[Level1Index(a)];
    if (l2 == nullptr)
        return false;
    const Level3* l3 = l2->entries[Level2Index(a)];
    if (l3 == nullptr)
        return false;
    Leaf* leaf = l3->entries[Level3Index(a)];
    if (leaf == nullptr)
        return false;
    // Only a leaf that exists is remembered; a lookup that ends early leaves the previous one in
    // place.
    RememberLeaf(a, leaf);
    return (leaf->bits[LeafWord(a)] & LeafBit(a)) != 0;
}

int AddressOwnershipMap::RegionCount() const
{
    // Further entries count without a test because each gets its table as soon as it is added.
    // Regions are not removed when their marks go, so the number never falls.
    int count = static_cast<int>(m_FurtherCount);
    for (const Region& region : m_Fixed)
        count += region.table != nullptr ? 1 : 0;
    return count;
}
