#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <sparsehash/dense_hash_map>
#include "Runtime/Core/Containers/LabelledAllocator.h"
#include "Runtime/Core/Math/Vector3.h"

// The collision result cached for one cell and direction.
struct ParticleCollisionData
{
    uint64_t words[2];
};

// The cache key of a particle: its cell (cells are four times taller than
// wide) hashed with MurmurHash64A, XOR the code of the direction's dominant
// axis (0/1 +x/-x, 2/3 +y/-y, 4/5 +z/-z). Cells beyond the int32 range are
// clamped to it and NaN coordinates count as cell 0. A key that would equal
// one of the map's two reserved keys is moved off it.
uint64_t CollisionCacheKey(const Vector3f& position, const Vector3f& direction, float cellSize);
// The dominant-axis code alone.
int CollisionDirectionCode(const Vector3f& direction);
// The cell index along one axis: floor(coordinate / size), clamped to int32.
int32_t CollisionCacheCell(float coordinate, float size);
// The hash of a cell before the direction code goes in.
uint64_t CollisionCellHash(int32_t x, int32_t y, int32_t z);
// The keys the hash map reserves for empty and deleted buckets.
uint64_t CollisionCacheEmptyKey();
uint64_t CollisionCacheDeletedKey();

// Collision results of particles, cached per voxel cell and direction so that
// particles following each other need not query the physics again.
class ParticleCollisionCache
{
public:
    struct Record
    {
        ParticleCollisionData data;
        int32_t a; // two ints the particle module keeps with the hit
        int32_t b;
    };

    ParticleCollisionCache();

    // Inserts or overwrites the record of the key. False only when the cell
    // size is not a positive number (logged) or memory ran out.
    bool Store(const Vector3f& position, const Vector3f& direction, const ParticleCollisionData& data, int a, int b,
               float cellSize);
    // True with the record when the key is present.
    bool Lookup(const Vector3f& position, const Vector3f& direction, ParticleCollisionData& data, int& a, int& b,
                float cellSize) const;

    size_t Size() const { return m_Map.size(); }
    size_t BucketCount() const { return m_Map.bucket_count(); }

private:
    // Keys are already well-mixed hashes.
    struct KeyHash
    {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key); }
    };
    typedef google::dense_hash_map<uint64_t, Record, KeyHash, std::equal_to<uint64_t>,
                                   LabelledAllocator<std::pair<const uint64_t, Record>, kMemSTL>>
        Map;

    Map m_Map;
};
