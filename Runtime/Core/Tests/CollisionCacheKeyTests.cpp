#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers/ParticleCollisionCache.h"
#include "Runtime/Core/Utilities/Hashes.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

namespace
{
const uint64_t kSeed = 0xDEADBEEF186726FEull;

uint64_t MurmurOfCell(int32_t x, int32_t y, int32_t z)
{
    const int32_t cell[3] = {x, y, z};
    return ComputeMurmurHash64A(cell, 12, kSeed);
}

using MathTest::kInf;
} // namespace

TEST(CollisionCacheKey, DirectionCodeIsTheDominantAxisAndSign)
{
    const struct
    {
        Vector3f direction;
        int code;
    } cases[] = {
        {{1, 1, 0}, 0},   // x wins a tie with y
        {{1, 0, 1}, 0},   // and with z
        {{0, -1, 1}, 3},  // y wins a tie with z
        {{0, 0, 0}, 1},   // all ties: x, not positive
        {{-2, 1, 1}, 1},
        {{0.5F, 2, -1}, 2},
        {{0, 0, 3}, 4},
        {{0.1F, -0.2F, -3}, 5},
        {{-0.0F, 0, 0}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << ", " << c.direction.y << ", " << c.direction.z);
        EXPECT_EQ(c.code, CollisionDirectionCode(c.direction));
        // The key carries the code in its low bits over the cell hash.
        const Vector3f position(10.5F, 3.0F, -7.25F);
        EXPECT_EQ(MurmurOfCell(10, 0, -8) ^ static_cast<uint64_t>(c.code), CollisionCacheKey(position, c.direction, 1.0F));
    }
}

TEST(CollisionCacheKey, CellsAreFourTimesTallerThanWide)
{
    const struct
    {
        Vector3f position;
        float cellSize;
        int32_t x, y, z;
    } cases[] = {
        {{0.5F, 3.9F, 0.5F}, 1.0F, 0, 0, 0},
        {{0.5F, 4.0F, 0.5F}, 1.0F, 0, 1, 0},
        {{-0.5F, -0.1F, -1.0F}, 1.0F, -1, -1, -1},
        {{5.0F, 5.0F, 5.0F}, 2.0F, 2, 0, 2},
        {{5.0F, 17.0F, -5.0F}, 2.0F, 2, 2, -3},
        {{0.3F, 0.3F, 0.3F}, 0.25F, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        EXPECT_EQ(c.x, CollisionCacheCell(c.position.x, c.cellSize));
        EXPECT_EQ(c.y, CollisionCacheCell(c.position.y, 4.0F * c.cellSize));
        EXPECT_EQ(c.z, CollisionCacheCell(c.position.z, c.cellSize));
        EXPECT_EQ(MurmurOfCell(c.x, c.y, c.z) ^ 4u, CollisionCacheKey(c.position, Vector3f(0, 0, 1), c.cellSize));
    }
}

TEST(CollisionCacheKey, CellsBeyondTheIntRangeAreClamped)
{
    const struct
    {
        float coordinate;
        float size;
        int32_t cell;
    } cases[] = {
        {1e30F, 1.0F, INT32_MAX},
        {-1e30F, 1.0F, INT32_MIN},
        {kInf, 1.0F, INT32_MAX},
        {-kInf, 1.0F, INT32_MIN},
        {1.0F, 1e-40F, INT32_MAX}, // a tiny cell size overflows too
        {2147483520.0F, 1.0F, 2147483520}, // the largest float below 2^31 still fits
        {2147483648.0F, 1.0F, INT32_MAX},
        {-2147483648.0F, 1.0F, INT32_MIN}, // exactly representable
        {-2147483904.0F, 1.0F, INT32_MIN},
        {std::nanf(""), 1.0F, 0},
        {1.0F, 0.0F, INT32_MAX},
        {-1.0F, 0.0F, INT32_MIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.coordinate << " / " << c.size);
        EXPECT_EQ(c.cell, CollisionCacheCell(c.coordinate, c.size));
    }
    // A key far away is the key of the clamped cell.
    EXPECT_EQ(MurmurOfCell(INT32_MIN, INT32_MAX, 3) ^ 2u,
              CollisionCacheKey(Vector3f(-1e38F, 1e38F, 3.5F), Vector3f(0, 1, 0), 1.0F));
}

TEST(CollisionCacheKey, ReservedKeysAreTheHashesOfTheExtremeAndTheOriginCell)
{
    EXPECT_EQ(MurmurOfCell(INT32_MAX, INT32_MAX, INT32_MAX), CollisionCacheEmptyKey());
    EXPECT_EQ(MurmurOfCell(0, 0, 0), CollisionCacheDeletedKey());
    EXPECT_EQ(MurmurOfCell(7, -3, 12), CollisionCellHash(7, -3, 12));
}

TEST(CollisionCacheKey, NoKeyEverEqualsAReservedKey)
{
    // Code 0 over cell (0, 0, 0) is the deleted key and code 0 over the
    // clamped far corner the empty key: both are everyday particles.
    const struct
    {
        const char* name;
        Vector3f position;
        uint64_t reserved;
    } cases[] = {
        {"moving +x near the origin", Vector3f(0.25F, 1.0F, 0.75F), CollisionCacheDeletedKey()},
        {"moving +x far out", Vector3f(1e30F, 1e30F, 1e30F), CollisionCacheEmptyKey()},
        {"moving +x at infinity", Vector3f(kInf, kInf, kInf), CollisionCacheEmptyKey()},
    };
    uint64_t moved[3];
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint64_t key = CollisionCacheKey(c.position, Vector3f(1, 0, 0), 1.0F);
        EXPECT_NE(c.reserved, key);
        EXPECT_NE(CollisionCacheEmptyKey(), key);
        EXPECT_NE(CollisionCacheDeletedKey(), key);
        moved[n++] = key;
        // The other directions of the same cell are ordinary keys.
        EXPECT_EQ(c.reserved ^ 1u, CollisionCacheKey(c.position, Vector3f(-1, 0, 0), 1.0F));
    }
    // Still one key per cell and direction.
    EXPECT_NE(moved[0], moved[1]);
    EXPECT_EQ(moved[1], moved[2]);
}
