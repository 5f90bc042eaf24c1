/*
 * Exercises the particle collision cache through Store and Lookup: records are filed under a grid
 * cell and a direction, and every position in that cell must find them again. The fixture's Look
 * wraps Lookup and gathers its outputs into one value, so a test can check the hit flag first and
 * the contents after it. Other tests pin down overwriting, growth, memory accounting and the
 * refusal of unusable cell sizes. Each test builds its own cache, so no records carry over between
 * them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include "Runtime/Core/Containers/ParticleCollisionCache.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class ParticleCollisionCacheTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }

    struct Found
    {
        bool present;
        ParticleCollisionData data;
        int a;
        int b;
    };
    Found Look(const ParticleCollisionCache& cache, const Vector3f& position, const Vector3f& direction,
               float cellSize = 1.0F)
    {
        // Preset to values unlike the 11, 22, 5 and -6 expected below, so a hit that leaves an
        // output unfilled fails the comparison.
        Found found{false, {{0xbad, 0xbad}}, -1, -1};
        found.present = cache.Lookup(position, direction, found.data, found.a, found.b, cellSize);
        return found;
    }
    static ParticleCollisionData Data(uint64_t first, uint64_t second) { return ParticleCollisionData{{first, second}}; }
};

const Vector3f kRight(1, 0, 0);
const Vector3f kDown(0, -1, 0);
} // namespace

TEST_F(ParticleCollisionCacheTest, StoredRecordIsFoundByAnyPositionOfTheCellAndDirection)
{
    ParticleCollisionCache cache;
    EXPECT_FALSE(Look(cache, Vector3f(2.5F, 1, 3), kRight).present);
    EXPECT_TRUE(cache.Store(Vector3f(2.5F, 1, 3.5F), kRight, Data(11, 22), 5, -6, 1.0F));

    // With cell size 1, x 2.5 and 2.9 share a cell, and so do y 1 and 3.9: cells are taller than
    // they are wide. Direction (5, 1, -2) matches kRight because +x is its largest component.
    const Found same = Look(cache, Vector3f(2.9F, 3.9F, 3.0F), Vector3f(5, 1, -2));
    ASSERT_TRUE(same.present);
    EXPECT_EQ(11u, same.data.words[0]);
    EXPECT_EQ(22u, same.data.words[1]);
    EXPECT_EQ(5, same.a);
    EXPECT_EQ(-6, same.b);

    // Each row changes one part of the stored key. The positions sit exactly on a border, x 3.0
    // and y 4.0, which already belongs to the next cell.
    const struct
    {
        const char* name;
        Vector3f position;
        Vector3f direction;
    } misses[] = {
        {"other direction", Vector3f(2.5F, 1, 3.5F), kDown},
        {"opposite sign", Vector3f(2.5F, 1, 3.5F), Vector3f(-1, 0, 0)},
        {"next cell in x", Vector3f(3.0F, 1, 3.5F), kRight},
        {"next cell in y", Vector3f(2.5F, 4.0F, 3.5F), kRight},
    };
    for (const auto& miss : misses)
    {
        SCOPED_TRACE(miss.name);
        EXPECT_FALSE(Look(cache, miss.position, miss.direction).present);
    }
    // Failed lookups must not insert anything.
    EXPECT_EQ(1u, cache.Size());
}

TEST_F(ParticleCollisionCacheTest, StoringAgainOverwritesTheRecord)
{
    ParticleCollisionCache cache;
    EXPECT_TRUE(cache.Store(Vector3f(1, 1, 1), kDown, Data(1, 2), 3, 4, 0.5F));
    // At cell size 0.5, 1 / 0.5 = 2 and 1.2 / 0.5 = 2.4 fall in the same column, so this replaces
    // the first record.
    EXPECT_TRUE(cache.Store(Vector3f(1.2F, 1.5F, 1.2F), kDown, Data(7, 8), 9, 10, 0.5F));
    const Found found = Look(cache, Vector3f(1, 1, 1), kDown, 0.5F);
    ASSERT_TRUE(found.present);
    EXPECT_EQ(7u, found.data.words[0]);
    EXPECT_EQ(8u, found.data.words[1]);
    EXPECT_EQ(9, found.a);
    EXPECT_EQ(10, found.b);
    EXPECT_EQ(1u, cache.Size());
}

TEST_F(ParticleCollisionCacheTest, CellsWhoseKeysWouldBeReservedAreCachedLikeAnyOther)
{
    ParticleCollisionCache cache;
    // Plenty of ordinary entries around the two that would hit the reserved keys.
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(cache.Store(Vector3f(static_cast<float>(i), 0, 0), kDown, Data(i, i), i, -i, 1.0F));
    ASSERT_TRUE(cache.Store(Vector3f(0.5F, 0.5F, 0.5F), kRight, Data(100, 0), 1, 0, 1.0F));  // cell (0,0,0), +x
    ASSERT_TRUE(cache.Store(Vector3f(1e30F, 1e30F, 1e30F), kRight, Data(200, 0), 2, 0, 1.0F)); // far corner, +x
    EXPECT_EQ(202u, cache.Size());

    const Found origin = Look(cache, Vector3f(0.1F, 0.1F, 0.1F), kRight);
    ASSERT_TRUE(origin.present);
    EXPECT_EQ(100u, origin.data.words[0]);
    // Stored at 1e30 and read at 1e35: coordinates this far out share one outermost cell.
    const Found far = Look(cache, Vector3f(1e35F, 1e35F, 1e35F), kRight);
    ASSERT_TRUE(far.present);
    EXPECT_EQ(200u, far.data.words[0]);
    // The table has grown since the first of these stores, so this also proves that growth keeps
    // each record with its own key.
    for (int i = 1; i <= 200; ++i)
    {
        const Found found = Look(cache, Vector3f(static_cast<float>(i), 0, 0), kDown);
        ASSERT_TRUE(found.present) << i;
        ASSERT_EQ(-i, found.b);
    }
    // Overwriting them works as well.
    ASSERT_TRUE(cache.Store(Vector3f(0.5F, 0.5F, 0.5F), kRight, Data(101, 0), 1, 0, 1.0F));
    EXPECT_EQ(101u, Look(cache, Vector3f(0.5F, 0.5F, 0.5F), kRight).data.words[0]);
    EXPECT_EQ(202u, cache.Size());
}

TEST_F(ParticleCollisionCacheTest, StartsWith32BucketsAndDoublesPastHalfFull)
{
    ParticleCollisionCache cache;
    EXPECT_EQ(32u, cache.BucketCount());
    // Sixteen records are exactly half of 32, which is not yet past the limit; the seventeenth is.
    // The one at i = 0 is cell (0,0,0) with +x, and it counts towards the fill like the rest.
    for (int i = 0; i < 16; ++i)
        cache.Store(Vector3f(static_cast<float>(i), 0, 0), kRight, Data(0, 0), 0, 0, 1.0F);
    EXPECT_EQ(32u, cache.BucketCount());
    cache.Store(Vector3f(16, 0, 0), kRight, Data(0, 0), 0, 0, 1.0F);
    EXPECT_EQ(64u, cache.BucketCount());
}

TEST_F(ParticleCollisionCacheTest, BucketsAreChargedToTheStlLabel)
{
    BaseAllocator* stl = AccessMemoryManager().AllocatorForLabel(kMemSTL);
    ASSERT_NE(nullptr, stl);
    const size_t before = stl->UsedBytes();
    {
        ParticleCollisionCache cache;
        const size_t bucketBytes = sizeof(uint64_t) + sizeof(ParticleCollisionCache::Record);
        // Nothing has been stored yet: the starting 32 buckets, each a key plus a record, are
        // charged on construction.
        EXPECT_GE(stl->UsedBytes() - before, 32 * bucketBytes);
    }
    EXPECT_EQ(before, stl->UsedBytes());
}

TEST_F(ParticleCollisionCacheTest, CellSizeThatIsNotAPositiveNumberIsRefused)
{
    ParticleCollisionCache cache;
    // NaN fails every comparison and infinity is greater than zero, so neither a `<= 0` nor a `>
    // 0` test alone would refuse all four.
    for (float size : {0.0F, -1.0F, std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(size);
        TestSupport::LogCapture log;
        EXPECT_FALSE(cache.Store(Vector3f(1, 1, 1), kRight, Data(1, 1), 1, 1, size));
        ParticleCollisionData data{};
        int a = 0, b = 0;
        EXPECT_FALSE(cache.Lookup(Vector3f(1, 1, 1), kRight, data, a, b, size));
        // One error from Store and one from Lookup; the capture is made anew for each size. The
        // assert also guards the index below.
        ASSERT_EQ(2u, log.Errors().size());
        // A find result of 0 means the message begins with this text.
        EXPECT_EQ(0u, log.Errors()[0].find("ParticleCollisionCache: the cell size must be a positive number"));
    }
    EXPECT_EQ(0u, cache.Size());
}
