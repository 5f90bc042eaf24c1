/*
 * Serves the requests the front pool could not, from the remaining pools, then a new pool, then a
 * separate low-level block, and also resizes, looks up and walks blocks. The shared state is two
 * circular pool lists, a singly linked list of large-block records and counters inherited from the
 * base. A pool enters at the front of its list and is released with its last block. Functions that
 * change a list take m_Mutex themselves although their callers may hold it already, so the mutex
 * has to let a thread lock it again.
 */
#pragma once
// Member definitions of DynamicHeapAllocator. Included by its .cpp, which
// instantiates it for LowLevelAllocator, and by tests that instantiate it
// over a low-level allocator of their own.
#include <cstring>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace DynamicHeapDetail
{
// Bookkeeping bytes counted per block, as in the general allocator.
const size_t kOverheadPerBlock = 19;
// The pool size is kept in 32 bits.
const size_t kMaxPoolSize = size_t(1) << 31;

inline void NoOpWalker(void*, size_t, bool, void*) {}

struct BucketCounter
{
    int* counts;
    int bucketCount;
    bool used;
};

inline void CountBlock(void*, size_t size, bool used, void* user)
{
    BucketCounter* counter = static_cast<BucketCounter*>(user);
    if (used != counter->used || size == 0)
        return;
    // The bucket is the highest set bit: 100 bytes go to bucket 6, the range 64 to 127. With 8
    // buckets a block of 1000 bytes would be bucket 9 and is put in the last one, 7. Zero was
    // turned away above, as __builtin_clzll is undefined for it.
    int bucket = 63 - __builtin_clzll(size);
    if (bucket > counter->bucketCount - 1)
        bucket = counter->bucketCount - 1;
    counter->counts[bucket]++;
}
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
    : BaseAllocator(name)
    , m_SplitSize(splitSize)
    , m_Locking(useLocking)
    , m_PoolSize(poolSize < DynamicHeapDetail::kMaxPoolSize ? poolSize : DynamicHeapDetail::kMaxPoolSize)
    , m_LargeAllocations(nullptr)
{
    m_SmallPools.prev = m_SmallPools.next = &m_SmallPools;
    m_LargePools.prev = m_LargePools.next = &m_LargePools;
}

// Everything goes back: the pools with their records and the large blocks
// (a block outliving its allocator could not be freed through it anyway).
template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    {
        LightMutexLock lock(m_Mutex);
        for (PoolLinks* list : {&m_SmallPools, &m_LargePools})
        {
            while (list->next != list)
            {
                PoolElement* pool = static_cast<PoolElement*>(list->next);
                UnlinkPool(pool);
                TlsfDestroy(pool->tlsf);
                LLAlloc::Free(pool->memory);
                LLAlloc::Free(pool);
            }
        }
        while (m_LargeAllocations != nullptr)
        {
            LargeAllocation* record = m_LargeAllocations;
            m_LargeAllocations = record->next;
            LLAlloc::Free(record->raw);
            LLAlloc::Free(record);
        }
    }
}

// Ignores m_Locking, since OwnsBlock may search the lists from another thread even when the
// operations themselves do not lock.
template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::LockListChange() const
{
    if (!DynamicHeapDetail::OtherThreadsMayRun())
        return false;
    m_Mutex.Lock();
    return true;
}

// list.next must be read twice before it is overwritten. In an empty list it is the sentinel
// itself, so the new pool becomes first and last at once.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushPoolFront(PoolLinks& list, PoolElement* pool)
{
    const bool locked = LockListChange();
    pool->prev = &list;
    pool->next = list.next;
    list.next->prev = pool;
    list.next = pool;
    Unlock(locked);
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::UnlinkPool(PoolLinks* pool)
{
    const bool locked = LockListChange();
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->prev = pool->next = nullptr;
    Unlock(locked);
}

// One lock spans both steps; otherwise an ownership query could run between them and miss the pool
// while it is in no list.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MovePoolToFront(PoolLinks& list, PoolElement* pool)
{
    const bool locked = LockListChange();
    if (list.next != pool)
    {
        UnlinkPool(pool);
        PushPoolFront(list, pool);
    }
    Unlock(locked);
}

// Returns null when no acceptable size can be had, and the caller then turns to a large block. For
// a 3 MB request and 16 MB pools, 16 and 8 MB are tried; 4 MB is not more than twice the request,
// so the search ends.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolLinks& list, size_t size)
{
    // Halve the pool while the system refuses it and it still holds the request twice.
    size_t poolSize = m_PoolSize;
    void* memory = nullptr;
    for (;;)
    {
        memory = LLAlloc::Malloc(poolSize);
        if (memory != nullptr)
            break;
        poolSize /= 2;
        if (poolSize <= 2 * size)
            return nullptr;
    }
    PoolElement* pool = static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement)));
    TlsfHeap* tlsf = pool != nullptr ? TlsfCreate(memory, poolSize) : nullptr;
    if (tlsf == nullptr)
    {
        LLAlloc::Free(pool);
        LLAlloc::Free(memory);
        return nullptr;
    }
    m_ReservedBytes += poolSize;
    // Value initialization zeroes the counters; FreePooled releases the pool when allocationCount
    // is back at zero.
    new (pool) PoolElement();
    pool->tlsf = tlsf;
    pool->memory = memory;
    pool->size = static_cast<uint32_t>(poolSize);
    PushPoolFront(list, pool);
    return pool;
}

// Called when the last block has gone. The pool leaves its list first so lookups stop finding it,
// and its size is read before the record is freed.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(PoolElement* pool)
{
    UnlinkPool(pool);
    TlsfDestroy(pool->tlsf);
    LLAlloc::Free(pool->memory);
    m_ReservedBytes -= pool->size;
    LLAlloc::Free(pool);
}

// Returns the raw region, not a user pointer. The new record is the head of the list with user
// still null; AllocateBeyondFrontPool writes the header and then fills user in, and until then
// FindLarge cannot match the block.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t paddedSize, size_t size)
{
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    void* raw = record != nullptr ? LLAlloc::Malloc(paddedSize) : nullptr;
    if (raw == nullptr)
    {
        LLAlloc::Free(record);
        ConsolePrint("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
        return nullptr;
    }
    record->raw = raw;
    record->user = nullptr;
    record->size = size;
    m_ReservedBytes += size;
    const bool locked = LockListChange();
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    Unlock(locked);
    return raw;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::FreeLarge(LargeAllocation* record)
{
    const bool locked = LockListChange();
    for (LargeAllocation** link = &m_LargeAllocations; *link != nullptr; link = &(*link)->next)
    {
        if (*link == record)
        {
            *link = record->next;
            break;
        }
    }
    LLAlloc::Free(record->raw);
    m_ReservedBytes -= record->size;
    LLAlloc::Free(record);
    Unlock(locked);
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPoolIn(const PoolLinks& list, const char* c)
{
    for (PoolLinks* link = list.next; link != &list; link = link->next)
    {
        PoolElement* pool = static_cast<PoolElement*>(link);
        const char* memory = static_cast<const char*>(pool->memory);
        if (c >= memory && c < memory + pool->size)
            return pool;
    }
    return nullptr;
}

// Matches only the exact user pointer, while a pool search accepts any address within the pool's
// memory.
template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* user) const
{
    for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
    {
        if (record->user == user)
            return record;
    }
    return nullptr;
}

// Runs under the lock Allocate took, if it took one. Pools are considered only for requests below
// a quarter of the pool size, so with 16 MB pools a request of 4 MB or more goes to a large block.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateBeyondFrontPool(PoolLinks& list, size_t padded, size_t size, int align)
{
    if (size < m_PoolSize / 4)
    {
        // Backwards from the last pool, so the front pool that has just refused the request is
        // tried last.
        for (PoolLinks* link = list.prev; link != &list; link = link->prev)
        {
            PoolElement* candidate = static_cast<PoolElement*>(link);
            if (void* raw = TlsfMalloc(candidate->tlsf, padded))
            {
                MovePoolToFront(list, candidate);
                return PlacePooledBlock(candidate, raw, size, align);
            }
        }
        if (m_PoolSize > 2 * size)
        {
            if (PoolElement* created = CreatePool(list, size))
            {
                if (void* raw = TlsfMalloc(created->tlsf, padded))
                    return PlacePooledBlock(created, raw, size, align);
            }
        }
    }

    void* raw = AllocateLarge(padded, size);
    if (raw == nullptr)
        return nullptr;
    LargeAllocation* large = m_LargeAllocations;
    void* user = DynamicHeapDetail::PlaceHeader(raw, size, align);
    large->user = user;
    AddToStatistics(size);
    return user;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPoolBeyondFront(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    if (PoolElement* pool = FindPoolIn(m_SmallPools, c))
        return pool;
    return FindPoolIn(m_LargePools, c);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::FreeLargeBlock(void* user)
{
    LargeAllocation* large = FindLarge(user);
    if (large == nullptr)
        return false;
    RemoveFromStatistics(AllocationHeader::Size(user));
    FreeLarge(large);
    return true;
}

// Resizes within the pool when TLSF can, otherwise allocates, copies and frees; large blocks take
// the second way. If no memory can be had, the answer is null and the old block stays valid and
// counted.
template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!DynamicHeapDetail::CanServe(size, align))
        return nullptr;

    const bool locked = Lock();
    PoolElement* pool = FindPool(p);
    if (pool == nullptr && FindLarge(p) == nullptr)
    {
        Unlock(locked);
        DynamicHeapDetail::ReportForeignFree();
        return nullptr;
    }
    size_t oldSize = AllocationHeader::Size(p);
    size_t oldPad = AllocationHeader::Pad(p);
    size_t keep = oldSize < size ? oldSize : size;
    RemoveFromStatistics(oldSize);

    if (pool != nullptr)
    {
        // TLSF copies the front of the raw region when it moves the block; ask
        // for enough that the kept bytes at the old offset come along.
        size_t padded = AllocationHeader::RawSize(size, align);
        // With an old pad of 12 and 100 bytes to keep, at least 116 are requested: 4 for the
        // header, the pad and the data.
        size_t needed = 4 + oldPad + keep;
        if (padded < needed)
            padded = needed;
        void* raw = TlsfRealloc(pool->tlsf, AllocationHeader::RawStart(p), padded);
        if (raw != nullptr)
        {
            uint32_t pad = AllocationHeader::PadFor(raw, align);
            char* base = static_cast<char*>(raw) + 4;
            // The raw address decides the pad, so a moved block may need a different one. The
            // ranges can overlap, hence memmove, and it must come before Write, whose header could
            // otherwise land on bytes not yet moved.
            if (pad != oldPad)
                std::memmove(base + pad, base + oldPad, keep);
            void* user = AllocationHeader::Write(raw, size, pad);
            // The unsigned difference wraps for a shrinking block and still comes out right: from
            // 100 to 40 bytes the sum drops by 60.
            pool->allocationSize += static_cast<uint32_t>(size) - static_cast<uint32_t>(oldSize);
            AddToStatistics(size);
            Unlock(locked);
            return user;
        }
    }

    // The old block lives on until the copy is made, so it is counted again here and taken off by
    // Deallocate, which like Allocate locks for itself.
    AddToStatistics(oldSize);
    Unlock(locked);
    void* moved = Allocate(size, align);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, keep);
    Deallocate(p);
    return moved;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::OwnsBlock(const void* p) const
{
    const bool locked = (m_Locking || !CurrentThreadIsMainThread()) && LockListChange();
    bool owned = p != nullptr && (FindPool(p) != nullptr || FindLarge(p) != nullptr);
    Unlock(locked);
    return owned;
}

// Takes no lock; callers hold m_Mutex. The next link is read after the visit, so visit must not
// unlink or release the pool.
template<class LLAlloc>
template<class Visit>
void DynamicHeapAllocator<LLAlloc>::ForEachPool(Visit visit) const
{
    for (const PoolLinks* list : {&m_SmallPools, &m_LargePools})
        for (PoolLinks* link = list->next; link != list; link = link->next)
            visit(static_cast<PoolElement*>(link));
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::VerifyHeap() const
{
    LightMutexLock lock(m_Mutex);
    bool consistent = true;
    ForEachPool([&](PoolElement* pool) {
        if (!TlsfCheck(pool->tlsf))
            consistent = false;
        TlsfWalkHeap(pool->tlsf, DynamicHeapDetail::NoOpWalker, nullptr);
    });
    return consistent;
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    return true;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountFreeBlocksBySize(int* counts, int bucketCount) const
{
    if (counts == nullptr || bucketCount <= 0)
        return;
    LightMutexLock lock(m_Mutex);
    std::memset(counts, 0, sizeof(int) * bucketCount);
    DynamicHeapDetail::BucketCounter counter{counts, bucketCount, false};
    ForEachPool([&](PoolElement* pool) { TlsfWalkHeap(pool->tlsf, DynamicHeapDetail::CountBlock, &counter); });
}

// Adds to what counts already holds, whereas the free count starts from zero. Only blocks in pools
// are seen, not the large ones.
template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountUsedBlocksBySize(int* counts, int bucketCount) const
{
    if (counts == nullptr || bucketCount <= 0)
        return;
    LightMutexLock lock(m_Mutex);
    DynamicHeapDetail::BucketCounter counter{counts, bucketCount, true};
    ForEachPool([&](PoolElement* pool) { TlsfWalkHeap(pool->tlsf, DynamicHeapDetail::CountBlock, &counter); });
}

// Reads the header without an ownership check, so p must be a live block of this allocator. The
// answer is the size asked for, not the rounded one.
template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::BlockSize(const void* p) const
{
    return AllocationHeader::Size(p);
}

template<class LLAlloc>
const void* DynamicHeapAllocator<LLAlloc>::BlockHeader(const void* p) const
{
    return p;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::OverheadBytes() const
{
    return DynamicHeapDetail::kOverheadPerBlock * static_cast<size_t>(m_BlockCount);
}
