#pragma once
#include <cstddef>
#include "Runtime/Core/Memory/AddressOwnershipMap.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/LightMutex.h"

// The C library's heap behind the global operator new and delete. It keeps
// no statistics (they stay 0). It records its blocks in an address bitmap:
// the C library cannot tell whether an arbitrary address is one of its
// blocks, and OwnsBlock must be safe for any address.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool DeallocateIfOwned(void* p) override;
    bool OwnsBlock(const void* p) const override;
    size_t BlockSize(const void* p) const override;

    // The usable size the C library gives the block; 0 for a block that is
    // not this allocator's.
    virtual size_t MallocBlockSize(const void* p) const;

private:
    bool Record(void* p);

    AddressOwnershipMap m_Ownership;
    // Uncontended, one atomic instruction each way, inline.
    mutable LightMutex m_Mutex;
};
