#pragma once
#include <atomic>
#include <cstdint>

// The calling thread's temporary allocator, and the gate in front of it:
// whether the slot may be read at all (raised by a static constructor or the
// first attach, lowered at exit) and whether the memory manager is active
// (between its set-up and the main thread's clean-up). Both sit in one word
// so that the labelled entry points' temporary fast path, inlined at every
// caller, asks them with one load.
namespace TLSAllocatorDetail
{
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
