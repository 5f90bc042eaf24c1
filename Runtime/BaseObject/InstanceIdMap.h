#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <sparsehash/dense_hash_map>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers.h"

class Object;

// Robert Jenkins' 32-bit integer hash: ids are sequential, and the map masks
// the hash by its bucket count, so every bit of the id must reach the low bits.
struct InstanceIdHash
{
    size_t operator()(InstanceID id) const
    {
        uint32_t a = static_cast<uint32_t>(id);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

// The table's allocator: "STL" memory, and a note of where the newest bucket
// array of an id map lies, so an insertion can fetch the bucket the next id
// lands in ahead of time (the ids are hashed apart, so every insertion would
// otherwise wait on a cache miss). The note is only ever prefetched through.
namespace InstanceIdMapDetail
{
extern std::atomic<const void*> g_NewestBuckets;
extern std::atomic<size_t> g_NewestBucketCount;
}

template<class T>
class InstanceIdMapAllocator : public LabelledAllocator<T, kMemSTL>
{
public:
    template<class U>
    struct rebind
    {
        typedef InstanceIdMapAllocator<U> other;
    };

    InstanceIdMapAllocator() noexcept = default;
    template<class U>
    InstanceIdMapAllocator(const InstanceIdMapAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        T* p = LabelledAllocator<T, kMemSTL>::allocate(count);
        if constexpr (std::is_same_v<T, std::pair<const InstanceID, Object*>>)
        {
            InstanceIdMapDetail::g_NewestBuckets.store(p, std::memory_order_relaxed);
            InstanceIdMapDetail::g_NewestBucketCount.store(count, std::memory_order_relaxed);
        }
        return p;
    }
};

typedef google::dense_hash_map<InstanceID, Object*, InstanceIdHash, std::equal_to<InstanceID>,
                               InstanceIdMapAllocator<std::pair<const InstanceID, Object*>>>
    InstanceIdMap;

enum : InstanceID
{
    // Keys the map reserves: neither is ever a real id.
    kInstanceIdEmptyKey = -1,
    kInstanceIdDeletedKey = -2,
};

// Room for 65,536 objects before the first growth: 131,072 buckets.
enum : size_t
{
    kInstanceIdTableInitialBuckets = 131072,
};
