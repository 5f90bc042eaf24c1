#pragma once
#include <cstddef>
#include "Runtime/Core/Memory/AddressOwnershipMap.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Threads/LightMutex.h"

// The error the general allocator logs once, at its first block beyond the
// address regions its bitmap covers from the start (a sanitizer's heap lies
// there).
inline constexpr const char kFurtherRegionError[] = "Using memoryadresses from more that 16GB of memory";

// The general allocator: blocks from the low-level allocator with the
// general block header (AllocationHeader.h), usage statistics, and an
// address bitmap that tells for any address whether a block is its own.
// Thread-safe: statistics and bitmap change under m_Mutex.
template<class LLAlloc>
class OrvelDefaultAllocator : public BaseAllocator
{
public:
    explicit OrvelDefaultAllocator(const char* name);
    ~OrvelDefaultAllocator() override;

    // Null for sizes of 2^31 or more (the header keeps 31 bits of size).
    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool DeallocateIfOwned(void* p) override;
    bool OwnsBlock(const void* p) const override;
    size_t BlockSize(const void* p) const override;
    const void* BlockHeader(const void* p) const override;

private:
    bool RegisterBlock(void* user, size_t size);
    void UnregisterBlock(void* user, size_t size);
    // The block's start for the C heap once it is unregistered; null when
    // the address is not one of this allocator's blocks. Called under the lock.
    char* UnregisterIfOwned(void* p);
    bool TakeFurtherRegionReport();
    void ReportFurtherRegion();

    AddressOwnershipMap m_Ownership;
    // Taken once per allocation and free: a lock whose uncontended path is
    // one atomic instruction each way, inline.
    mutable LightMutex m_Mutex;
    // The error about regions beyond the fixed five is logged once.
    bool m_FurtherRegionReported;
};

extern template class OrvelDefaultAllocator<LowLevelAllocator>;
