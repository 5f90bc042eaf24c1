#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/ThreadAllocatorSlot.h"

class StackAllocator;

// Forwards every request to the calling thread's own allocator, found through
// a thread-local key. Only one instance may exist: the key is process-wide.
template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    enum { kMaxThreadSlots = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    // The caller has established that the calling thread's allocator owns p.
    void Deallocate(void* p) override;
    // Frees p when the calling thread's allocator owns it; false otherwise.
    bool TryDeallocate(void* p);
    bool OwnsBlock(const void* p) const override;
    bool IsAvailableToThread() const override;
    bool VerifyHeap() const override;
    size_t UsedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t ReservedBytes() const override;
    size_t BlockSize(const void* p) const override;
    const void* BlockHeader(const void* p) const override;
    void AttachThread(StackAllocator* stack) override;
    void DetachThread() override;
    void EndOfFrame(bool final) override;

    // The calling thread's allocator, null when it has none.
    T* GetCurrentAllocator() const { return static_cast<T*>(TLSAllocatorDetail::CurrentThreadAllocator()); }

private:
    bool CurrentOwns(T* current, const void* p) const;

    T* m_ThreadAllocators[kMaxThreadSlots];
};

extern template class TLSAllocator<StackAllocator>;
