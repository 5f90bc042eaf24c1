#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/BaseAllocator.h"

class StackAllocator;

namespace TLSAllocatorDetail
{
// The calling thread's allocator, and the gate in front of it: whether the
// key may be read at all (raised by a static constructor or the first attach,
// lowered at exit) and whether the memory manager is active (between its
// set-up and the main thread's clean-up). Both sit in one word so that the
// memory manager's temporary fast path asks them with one load.
extern constinit thread_local void* t_ThreadAllocator;
enum : uint32_t
{
    kGateKeyReady = 1,
    kGateManagerActive = 2,
};
extern std::atomic<uint32_t> g_ThreadAllocatorGate;

inline void* CurrentThreadAllocator()
{
    return (g_ThreadAllocatorGate.load(std::memory_order_relaxed) & kGateKeyReady) != 0 ? t_ThreadAllocator : nullptr;
}

// The calling thread's allocator while the memory manager is active; null otherwise.
inline void* CurrentThreadAllocatorOfActiveManager()
{
    return g_ThreadAllocatorGate.load(std::memory_order_relaxed) == (kGateKeyReady | kGateManagerActive) ? t_ThreadAllocator
                                                                                                        : nullptr;
}

// Told by the memory manager when it becomes active and when it stops.
void SetManagerActive(bool active);
} // namespace TLSAllocatorDetail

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
