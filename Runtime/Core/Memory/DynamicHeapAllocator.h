#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/single_threaded.h>
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include "Runtime/Core/Threads/LightMutex.h"

namespace DynamicHeapDetail
{
// No other thread can be inside the heap while the process has only ever run
// one. The C library lowers this flag before it starts a second thread, and
// that start orders everything the first thread did before it; its own malloc
// skips its locks on the same test.
inline bool OtherThreadsMayRun()
{
    return __libc_single_threaded == 0;
}

// Sizes above 32 are rounded to 1/32 of their power of two, so a freed
// block fits the next request of nearly the same size.
inline size_t RoundPaddedSize(size_t p)
{
    // The small steps without finding the highest bit.
    if (p < 64)
        return p;
    if (p < 256)
    {
        const size_t step = p < 128 ? 2 : 4;
        return (p + step - 1) & ~(step - 1);
    }
    int shift = (63 - __builtin_clzll(p)) - 5;
    size_t step = size_t(1) << shift;
    return (p + step - 1) & ~(step - 1);
}

// The pad word must lie inside the raw region: raw starts are 8-aligned, so
// powers of two and multiples of 8 keep the pad at 0 or at least 4.
inline bool CanServe(size_t size, int align)
{
    return AllocationHeader::SizeFits(size, align) && (align % 8 == 0 || (align & (align - 1)) == 0);
}

inline void* PlaceHeader(void* raw, size_t size, int align)
{
    return AllocationHeader::Write(raw, size, AllocationHeader::PadFor(raw, align));
}

// Kept out of the free's own code, which it would otherwise weigh down.
[[gnu::noinline, gnu::cold]] void ReportForeignFree();
} // namespace DynamicHeapDetail

// Small blocks come from TLSF pools of a fixed size, large ones straight from
// the low-level allocator. Each block carries the general allocator's header
// (size << 1 | pad flag just below the user pointer, the pad below that).
// Allocate and free from the front pool are inline here (the class is final,
// so direct calls need no dispatch); the mutex is skipped while no second
// thread has ever run, and taken on every call once one may.
template<class LLAlloc>
class DynamicHeapAllocator final : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    // Allocate and Deallocate serve the front pool inline; whatever else
    // they meet goes out of line.
    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // One lock and one search where OwnsBlock and then Deallocate would each
    // take their own.
    bool DeallocateIfOwned(void* p) override;
    bool OwnsBlock(const void* p) const override;
    bool VerifyHeap() const override;
    bool CheckIntegrity() override;
    void CountFreeBlocksBySize(int* counts, int bucketCount) const override;
    void CountUsedBlocksBySize(int* counts, int bucketCount) const override;
    size_t BlockSize(const void* p) const override;
    const void* BlockHeader(const void* p) const override;
    // Every live block carries the same bookkeeping; counted from the blocks
    // rather than kept beside them, so an operation updates one counter less.
    size_t OverheadBytes() const override;
    size_t UsedBytesWithOverhead() const override { return m_UsedBytes + OverheadBytes(); }

private:
    // A pool list is circular through its sentinel, so a pool unlinks itself
    // without knowing its list; the sentinel's links are last and first.
    struct PoolLinks
    {
        PoolLinks* prev;
        PoolLinks* next;
    };
    struct PoolElement : PoolLinks
    {
        TlsfHeap* tlsf;
        void* memory;
        uint32_t size;
        uint32_t allocationCount;
        uint32_t allocationSize;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t size;
    };

    // The front pools first: they serve nearly every allocation, and so hold
    // most of the blocks that are freed soon after.
    PoolElement* FindPool(const void* p) const;
    [[gnu::noinline]] PoolElement* FindPoolBeyondFront(const void* p) const;
    static bool PoolHolds(const PoolElement* pool, const void* p);
    static PoolElement* FindPoolIn(const PoolLinks& list, const char* c);
    LargeAllocation* FindLarge(const void* user) const;
    bool IsLiveBlockOf(const PoolElement* pool, const void* user, const void* raw) const;
    void MovePoolToFront(PoolLinks& list, PoolElement* pool);
    void PushPoolFront(PoolLinks& list, PoolElement* pool);
    void UnlinkPool(PoolLinks* pool);
    PoolElement* CreatePool(PoolLinks& list, size_t size);
    void ReleasePool(PoolElement* pool);
    // Counts a block of the pool and gives it its header.
    void* PlacePooledBlock(PoolElement* pool, void* raw, size_t size, int align);
    // The other pools, a new pool, then a large block.
    [[gnu::noinline]] void* AllocateBeyondFrontPool(PoolLinks& list, size_t padded, size_t size, int align);
    void* AllocateLarge(size_t paddedSize, size_t size);
    enum class FreeResult
    {
        kFreed,
        kNotLive, // in a pool, but freed already (or never handed out)
        kNotOurs,
    };
    // The free itself, under the caller's lock.
    FreeResult FreeIfOurs(void* p);
    // Frees a live block of the pool (the pool goes when it was its last).
    void FreePooled(PoolElement* pool, void* user, void* raw);
    [[gnu::noinline]] bool FreeLargeBlock(void* user);
    void FreeLarge(LargeAllocation* record);
    void AddToStatistics(size_t size);
    void RemoveFromStatistics(size_t size);
    template<class Visit> void ForEachPool(Visit visit) const;
    // Every operation locks while locking is on; list changes and ownership
    // queries lock in any case. None locks while the process runs one thread.
    // Each answers whether it took the lock, for the matching Unlock.
    bool Lock() const;
    bool LockListChange() const;
    void Unlock(bool locked) const;

    size_t m_SplitSize;
    PoolLinks m_SmallPools;
    PoolLinks m_LargePools;
    // Uncontended, one atomic instruction each way, inline.
    mutable LightMutex m_Mutex;
    bool m_Locking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
};

template<class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::Lock() const
{
    if (!m_Locking || !DynamicHeapDetail::OtherThreadsMayRun())
        return false;
    m_Mutex.Lock();
    return true;
}

template<class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::Unlock(bool locked) const
{
    if (locked)
        m_Mutex.Unlock();
}

template<class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::AddToStatistics(size_t size)
{
    m_UsedBytes += size;
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
    m_BlockCount += 1;
}

template<class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::RemoveFromStatistics(size_t size)
{
    m_UsedBytes -= size;
    m_BlockCount -= 1;
}

template<class LLAlloc>
inline void* DynamicHeapAllocator<LLAlloc>::PlacePooledBlock(PoolElement* pool, void* raw, size_t size, int align)
{
    pool->allocationCount += 1;
    pool->allocationSize += static_cast<uint32_t>(size);
    void* user = DynamicHeapDetail::PlaceHeader(raw, size, align);
    AddToStatistics(size);
    return user;
}

template<class LLAlloc>
inline void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    if (!DynamicHeapDetail::CanServe(size, align))
        return nullptr;
    const bool locked = Lock();
    const size_t padded = DynamicHeapDetail::RoundPaddedSize(AllocationHeader::RawSize(size, align));
    PoolLinks& list = m_SplitSize > padded ? m_SmallPools : m_LargePools;
    // Nearly every request is served by the front pool.
    if (list.next != &list)
    {
        PoolElement* front = static_cast<PoolElement*>(list.next);
        if (void* raw = TlsfMalloc(front->tlsf, padded))
        {
            void* user = PlacePooledBlock(front, raw, size, align);
            Unlock(locked);
            return user;
        }
    }
    void* user = AllocateBeyondFrontPool(list, padded, size, align);
    Unlock(locked);
    return user;
}

template<class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::PoolHolds(const PoolElement* pool, const void* p)
{
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(pool->memory) < pool->size;
}

template<class LLAlloc>
inline typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* p) const
{
    // A block's raw start and its user pointer lie in the same pool, so the
    // pointer itself decides; the header is only read once the pool is known.
    // Pools never overlap, so the order of the search changes no answer.
    if (m_LargePools.next != &m_LargePools && PoolHolds(static_cast<PoolElement*>(m_LargePools.next), p))
        return static_cast<PoolElement*>(m_LargePools.next);
    if (m_SmallPools.next != &m_SmallPools && PoolHolds(static_cast<PoolElement*>(m_SmallPools.next), p))
        return static_cast<PoolElement*>(m_SmallPools.next);
    return FindPoolBeyondFront(p);
}

// After a free TLSF keeps its list links where the header was, so a second
// free reads a stale header: its raw start must still look like a TLSF
// payload (8-aligned, inside the pool), be in use and hold the block.
template<class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::IsLiveBlockOf(const PoolElement* pool, const void* user, const void* raw) const
{
    // One unsigned comparison covers both ends: the control structure at the
    // front and the end of the pool.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(raw) - reinterpret_cast<uintptr_t>(pool->memory);
    if ((reinterpret_cast<uintptr_t>(raw) & 7) != 0 || offset - TlsfControlSize() >= pool->size - TlsfControlSize())
        return false;
    if (!TlsfBlockIsUsed(raw))
        return false;
    return static_cast<const char*>(user) + AllocationHeader::Size(user) <= static_cast<const char*>(raw) + TlsfBlockSize(raw);
}

template<class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::FreePooled(PoolElement* pool, void* user, void* raw)
{
    const size_t size = AllocationHeader::Size(user);
    RemoveFromStatistics(size);
    pool->allocationCount -= 1;
    pool->allocationSize -= static_cast<uint32_t>(size);
    TlsfFree(pool->tlsf, raw);
    if (pool->allocationCount == 0)
        ReleasePool(pool);
}

template<class LLAlloc>
inline typename DynamicHeapAllocator<LLAlloc>::FreeResult DynamicHeapAllocator<LLAlloc>::FreeIfOurs(void* p)
{
    // Find the owner before anything is read or counted: an address that was
    // never ours must leave the statistics alone.
    if (PoolElement* pool = FindPool(p))
    {
        // A block freed twice is no longer ours either: counting it again
        // would release its pool under the blocks still living there.
        void* raw = AllocationHeader::RawStart(p);
        if (!IsLiveBlockOf(pool, p, raw))
            return FreeResult::kNotLive;
        FreePooled(pool, p, raw);
        return FreeResult::kFreed;
    }
    return FreeLargeBlock(p) ? FreeResult::kFreed : FreeResult::kNotOurs;
}

template<class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    const bool locked = Lock();
    const FreeResult result = FreeIfOurs(p);
    Unlock(locked);
    if (result != FreeResult::kFreed)
        DynamicHeapDetail::ReportForeignFree();
}

template<class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::DeallocateIfOwned(void* p)
{
    // Without locking an ownership query still locks on other threads, where
    // the free does not: the two steps as they are.
    if (!m_Locking)
        return BaseAllocator::DeallocateIfOwned(p);
    if (p == nullptr)
        return false;
    const bool locked = Lock();
    const FreeResult result = FreeIfOurs(p);
    Unlock(locked);
    if (result == FreeResult::kNotOurs)
        return false;
    if (result == FreeResult::kNotLive)
        DynamicHeapDetail::ReportForeignFree();
    return true;
}

extern template class DynamicHeapAllocator<LowLevelAllocator>;
