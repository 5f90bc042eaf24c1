#include "Runtime/Core/Containers/ParticleCollisionCache.h"
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/SaturatingTruncate.h"
#include "Runtime/Core/Utilities/Hashes.h"

namespace
{
const uint64_t kCellHashSeed = 0xDEADBEEF186726FEull;
// Moves a key off a reserved one. The flipped bit lies above the direction
// code, and the flipped reserved keys differ from both reserved keys (tests
// hold that), so the result is an ordinary key.
const uint64_t kReservedKeyFlip = uint64_t(1) << 63;

bool IsUsableCellSize(float cellSize)
{
    return cellSize > 0.0F && std::isfinite(cellSize);
}

bool CheckCellSize(float cellSize)
{
    if (IsUsableCellSize(cellSize))
        return true;
    ErrorString("ParticleCollisionCache: the cell size must be a positive number, not " + std::to_string(cellSize));
    return false;
}
} // namespace

uint64_t CollisionCellHash(int32_t x, int32_t y, int32_t z)
{
    const int32_t cell[3] = {x, y, z};
    return ComputeMurmurHash64A(cell, sizeof(cell), kCellHashSeed);
}

uint64_t CollisionCacheEmptyKey()
{
    static const uint64_t key = CollisionCellHash(INT32_MAX, INT32_MAX, INT32_MAX);
    return key;
}

uint64_t CollisionCacheDeletedKey()
{
    static const uint64_t key = CollisionCellHash(0, 0, 0);
    return key;
}

int32_t CollisionCacheCell(float coordinate, float size)
{
    return SaturatingTruncate(std::floor(coordinate / size));
}

int CollisionDirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0F ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0F ? 2 : 3;
    return d.z > 0.0F ? 4 : 5;
}

uint64_t CollisionCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize)
{
    const uint64_t hash = CollisionCellHash(CollisionCacheCell(position.x, cellSize),
                                            CollisionCacheCell(position.y, 4.0F * cellSize),
                                            CollisionCacheCell(position.z, cellSize));
    // The deleted key is the hash of cell (0, 0, 0): with direction code 0 the
    // plain key would be a particle moving along +x near the origin.
    const uint64_t key = hash ^ static_cast<uint64_t>(CollisionDirectionCode(direction));
    if (key == CollisionCacheEmptyKey() || key == CollisionCacheDeletedKey())
        return key ^ kReservedKeyFlip;
    return key;
}

ParticleCollisionCache::ParticleCollisionCache()
{
    // The map's defaults are what the cache wants: 32 buckets at least,
    // doubled past half full, halved below a fifth.
    m_Map.set_empty_key(CollisionCacheEmptyKey());
    m_Map.set_deleted_key(CollisionCacheDeletedKey());
}

bool ParticleCollisionCache::Store(const Vector3f& position, const Vector3f& direction, const ParticleCollisionData& data,
                                   int a, int b, float cellSize)
{
    if (!CheckCellSize(cellSize))
        return false;
    const uint64_t key = CollisionCacheKey(position, direction, cellSize);
    try
    {
        m_Map[key] = Record{data, a, b};
    }
    catch (const std::bad_alloc&)
    {
        return false; // reported by the memory manager; the cache is unchanged
    }
    return true;
}

bool ParticleCollisionCache::Lookup(const Vector3f& position, const Vector3f& direction, ParticleCollisionData& data,
                                    int& a, int& b, float cellSize) const
{
    if (!CheckCellSize(cellSize))
        return false;
    const Map::const_iterator found = m_Map.find(CollisionCacheKey(position, direction, cellSize));
    if (found == m_Map.end())
        return false;
    data = found->second.data;
    a = found->second.a;
    b = found->second.b;
    return true;
}
