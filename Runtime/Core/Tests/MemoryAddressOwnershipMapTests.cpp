// The address bitmap behind the allocators' OwnsBlock. Addresses here are
// numbers only: the map never touches the memory it describes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>
#include "Runtime/Core/Memory/AddressOwnershipMap.h"

namespace
{
const void* Address(uint64_t value)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
}

// An address in the 4 GiB region `region` at `offset`.
const void* InRegion(uint64_t region, uint64_t offset)
{
    return Address((region << 32) | offset);
}

// Tables created for the first block of a region: two levels of 129 words,
// one of 33 and a leaf of 17.
const size_t kFirstBlockBytes = 1032 + 1032 + 264 + 136;
const size_t kLeafBytes = 136;
} // namespace

TEST(MemoryAddressOwnershipMap, MarkedAddressesAreFoundAndNeighboursAreNot)
{
    AddressOwnershipMap map;
    const void* block = InRegion(0x55, 0x12345670);
    EXPECT_FALSE(map.Contains(block));
    ASSERT_TRUE(map.Mark(block));
    EXPECT_TRUE(map.Contains(block));
    // Each 16-byte step has its own bit.
    EXPECT_FALSE(map.Contains(InRegion(0x55, 0x12345660)));
    EXPECT_FALSE(map.Contains(InRegion(0x55, 0x12345680)));
    // The same low bits in another region are another address.
    EXPECT_FALSE(map.Contains(InRegion(0x56, 0x12345670)));
    EXPECT_FALSE(map.Contains(nullptr));

    EXPECT_TRUE(map.Clear(block));
    EXPECT_FALSE(map.Contains(block));
    EXPECT_FALSE(map.Clear(block));
}

TEST(MemoryAddressOwnershipMap, EveryBitOfATableIsItsOwn)
{
    // Addresses chosen so each level's index runs through its whole range.
    AddressOwnershipMap map;
    std::vector<const void*> marked;
    for (uint64_t i = 0; i < 128; ++i)
    {
        marked.push_back(InRegion(7, (i << 25) | ((i % 128) << 18) | ((i % 32) << 13) | ((i % 16) << 9) | ((i % 32) << 4)));
    }
    for (const void* p : marked)
        ASSERT_TRUE(map.Mark(p));
    for (const void* p : marked)
        EXPECT_TRUE(map.Contains(p)) << p;
    // Flipping any one index bit leaves the set.
    for (const void* p : marked)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        for (int bit : {4, 8, 9, 12, 13, 17, 18, 24, 25, 31, 32})
        {
            const void* other = Address(a ^ (uintptr_t(1) << bit));
            if (std::find(marked.begin(), marked.end(), other) == marked.end())
            {
                EXPECT_FALSE(map.Contains(other)) << p << " bit " << bit;
            }
        }
    }
}

TEST(MemoryAddressOwnershipMap, BookkeepingFollowsTheTables)
{
    AddressOwnershipMap map;
    EXPECT_EQ(0u, map.BookkeepingBytes());
    ASSERT_TRUE(map.Mark(InRegion(1, 0x1000)));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    // Same leaf: nothing new.
    ASSERT_TRUE(map.Mark(InRegion(1, 0x1010)));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    // Another leaf under the same third level.
    ASSERT_TRUE(map.Mark(InRegion(1, 0x3000)));
    EXPECT_EQ(kFirstBlockBytes + kLeafBytes, map.BookkeepingBytes());

    // A leaf goes when its last bit is cleared; the levels above stay.
    map.Clear(InRegion(1, 0x3000));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    map.Clear(InRegion(1, 0x1000));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    map.Clear(InRegion(1, 0x1010));
    EXPECT_EQ(kFirstBlockBytes - kLeafBytes, map.BookkeepingBytes());
    EXPECT_FALSE(map.Contains(InRegion(1, 0x1010)));

    // Marking again in the emptied leaf's place builds only a leaf.
    ASSERT_TRUE(map.Mark(InRegion(1, 0x1020)));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    EXPECT_TRUE(map.Contains(InRegion(1, 0x1020)));
}

TEST(MemoryAddressOwnershipMap, LookupsNeverTakeARegion)
{
    AddressOwnershipMap map;
    // Many regions asked about, none of them ever marked.
    for (uint64_t region = 100; region < 140; ++region)
        EXPECT_FALSE(map.Contains(InRegion(region, 0x4000)));
    EXPECT_EQ(0, map.RegionCount());
    EXPECT_EQ(0u, map.BookkeepingBytes());

    // So five real regions still fit in the fixed slots.
    for (uint64_t region = 1; region <= 5; ++region)
        ASSERT_TRUE(map.Mark(InRegion(region, 0x4000)));
    EXPECT_EQ(5, map.RegionCount());
    EXPECT_FALSE(map.UsesFurtherRegions());
    for (uint64_t region = 1; region <= 5; ++region)
        EXPECT_TRUE(map.Contains(InRegion(region, 0x4000)));
}

TEST(MemoryAddressOwnershipMap, RegionsBeyondTheFifthGoToTheFurtherTable)
{
    AddressOwnershipMap map;
    // Region numbers in scrambled order, so the further table's sorting is used.
    std::vector<uint64_t> regions;
    for (uint64_t r = 0; r < 60; ++r)
        regions.push_back(0x10 + r * 3);
    std::shuffle(regions.begin(), regions.end(), std::mt19937(12345));

    for (size_t i = 0; i < regions.size(); ++i)
    {
        ASSERT_TRUE(map.Mark(InRegion(regions[i], 0x777770)));
        EXPECT_EQ(i >= 5, map.UsesFurtherRegions()) << "after " << i + 1 << " regions";
    }
    EXPECT_EQ(60, map.RegionCount());
    for (uint64_t region : regions)
    {
        EXPECT_TRUE(map.Contains(InRegion(region, 0x777770))) << region;
        EXPECT_FALSE(map.Contains(InRegion(region + 1, 0x777770))) << region + 1;
        EXPECT_FALSE(map.Contains(InRegion(region, 0x777780))) << region;
    }
    // Clearing in a further region works like anywhere else.
    for (uint64_t region : regions)
        EXPECT_TRUE(map.Clear(InRegion(region, 0x777770)));
    for (uint64_t region : regions)
        EXPECT_FALSE(map.Contains(InRegion(region, 0x777770)));
}

TEST(MemoryAddressOwnershipMap, AddressesBelowFourGiBAreARegionLikeAnyOther)
{
    AddressOwnershipMap map;
    for (uint64_t region = 1; region <= 5; ++region)
        ASSERT_TRUE(map.Mark(InRegion(region, 0x100)));
    ASSERT_TRUE(map.Mark(Address(0x100)));
    EXPECT_TRUE(map.Contains(Address(0x100)));
    EXPECT_TRUE(map.Contains(InRegion(1, 0x100)));
    EXPECT_TRUE(map.UsesFurtherRegions());
}

TEST(MemoryAddressOwnershipMap, ReservedTablesServeTheNextMark)
{
    AddressOwnershipMap map;
    ASSERT_TRUE(map.ReserveForMark());
    // The reserve is not bookkeeping until it is used.
    EXPECT_EQ(0u, map.BookkeepingBytes());
    ASSERT_TRUE(map.Mark(InRegion(9, 0x9990)));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    EXPECT_TRUE(map.Contains(InRegion(9, 0x9990)));
    ASSERT_TRUE(map.ReserveForMark());
    ASSERT_TRUE(map.ReserveForMark());
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
}

TEST(MemoryAddressOwnershipMap, ALeafFreedAfterTheLastLookupIsNotUsedAgain)
{
    // The same bit in three neighbouring 8 KiB steps, so each has a leaf.
    AddressOwnershipMap map;
    const void* first = InRegion(3, 0x2030);
    const void* second = InRegion(3, 0x4030);
    const void* third = InRegion(3, 0x6030);
    ASSERT_TRUE(map.Mark(first));
    ASSERT_TRUE(map.Mark(second));
    // The second leaf goes to the spare, the first back to the heap.
    EXPECT_TRUE(map.Clear(second));
    EXPECT_TRUE(map.Clear(first));
    EXPECT_EQ(1032u + 1032 + 264, map.BookkeepingBytes());

    // Marking in the second step again makes its leaf anew.
    ASSERT_TRUE(map.Mark(second));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
    ASSERT_TRUE(map.Mark(third));
    EXPECT_TRUE(map.Contains(second));
    EXPECT_TRUE(map.Contains(third));
    EXPECT_FALSE(map.Contains(first));
    EXPECT_TRUE(map.Clear(second));
    EXPECT_FALSE(map.Contains(second));
    EXPECT_TRUE(map.Contains(third));
    EXPECT_EQ(kFirstBlockBytes, map.BookkeepingBytes());
}

TEST(MemoryAddressOwnershipMap, AnswersLikeASetOverAnyOrderOfMarksClearsAndLookups)
{
    // Addresses a few steps apart in a few leaves of two regions, so that
    // one call after another lands in the same leaf as often as not, and
    // leaves empty, go and come back.
    std::mt19937 random(20261219);
    std::vector<const void*> addresses;
    for (uint64_t region : {4u, 5u})
        for (uint64_t leaf : {0x10000u, 0x12000u, 0x14000u, 0x2000000u})
            for (uint64_t step = 0; step < 6; ++step)
                addresses.push_back(InRegion(region, leaf + step * 0x150));
    AddressOwnershipMap map;
    std::vector<const void*> model;
    for (int i = 0; i < 20000; ++i)
    {
        const void* p = addresses[random() % addresses.size()];
        const bool inModel = std::find(model.begin(), model.end(), p) != model.end();
        switch (random() % 3)
        {
        case 0:
            ASSERT_TRUE(map.Mark(p));
            if (!inModel)
                model.push_back(p);
            break;
        case 1:
            ASSERT_EQ(inModel, map.Clear(p)) << p << " at step " << i;
            model.erase(std::remove(model.begin(), model.end(), p), model.end());
            break;
        default:
            ASSERT_EQ(inModel, map.Contains(p)) << p << " at step " << i;
            break;
        }
    }
    for (const void* p : addresses)
        EXPECT_EQ(std::find(model.begin(), model.end(), p) != model.end(), map.Contains(p)) << p;
    // One leaf per step with a bit left, one spare at most.
    size_t leaves = 0;
    for (size_t i = 0; i < addresses.size(); i += 6)
        leaves += std::any_of(addresses.begin() + i, addresses.begin() + i + 6, [&](const void* p) {
            return std::find(model.begin(), model.end(), p) != model.end();
        });
    EXPECT_EQ(2 * (1032u + 2 * 1032 + 2 * 264) + leaves * kLeafBytes, map.BookkeepingBytes());
    for (const void* p : model)
        EXPECT_TRUE(map.Clear(p));
    // Every leaf emptied is gone from the bookkeeping again: two regions'
    // upper levels remain (the region's table, two level-2 and two level-3
    // tables each).
    EXPECT_EQ(2 * (1032u + 2 * 1032 + 2 * 264), map.BookkeepingBytes());
}
