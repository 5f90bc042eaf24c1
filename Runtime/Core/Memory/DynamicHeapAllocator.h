#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Threads/LightMutex.h"

struct TlsfHeap;

// Small blocks come from TLSF pools of a fixed size, large ones straight from
// the low-level allocator. Each block carries the general allocator's header
// (size << 1 | pad flag just below the user pointer, the pad below that).
template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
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

    PoolElement* FindPool(const void* p) const;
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

extern template class DynamicHeapAllocator<LowLevelAllocator>;
