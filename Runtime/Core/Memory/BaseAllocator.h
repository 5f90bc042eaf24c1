#pragma once
#include <cstddef>
#include <cstdint>

class StackAllocator;

// The interface every allocator of the memory manager shares: a name, an id
// and the usage statistics that the out-of-memory report prints.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) { return nullptr; }
    virtual void Deallocate(void* p) = 0;
    virtual bool OwnsBlock(const void* p) const = 0;
    // Frees the block when it is this allocator's and says so; false (and
    // nothing freed or reported) otherwise. Allocators that lock override it
    // to look and free under one lock.
    virtual bool DeallocateIfOwned(void* p)
    {
        if (!OwnsBlock(p))
            return false;
        Deallocate(p);
        return true;
    }
    virtual bool IsAvailableToThread() const { return true; }
    virtual bool VerifyHeap() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual size_t UsedBytes() const { return m_UsedBytes; }
    virtual size_t UsedBytesWithOverhead() const { return m_UsedBytes + m_OverheadBytes; }
    virtual size_t ReservedBytes() const { return m_ReservedBytes; }
    virtual size_t PeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual void CountFreeBlocksBySize(int* counts, int bucketCount) const {}
    virtual void CountUsedBlocksBySize(int* counts, int bucketCount) const {}
    virtual size_t BlockSize(const void* p) const { return 0; }
    virtual const void* BlockHeader(const void* p) const { return nullptr; }
    virtual const char* Name() const { return m_Name; }
    virtual void AttachThread(StackAllocator* stack) {}
    virtual void DetachThread() {}
    virtual void EndOfFrame(bool final) {}

    int32_t GetId() const { return m_Id; }
    virtual int32_t BlockCount() const { return m_BlockCount; }
    virtual size_t OverheadBytes() const { return m_OverheadBytes; }

protected:
    const char* m_Name;
    int32_t m_Id;
    size_t m_UsedBytes;
    size_t m_ReservedBytes;
    size_t m_OverheadBytes;
    size_t m_PeakUsedBytes;
    int32_t m_BlockCount;
};
