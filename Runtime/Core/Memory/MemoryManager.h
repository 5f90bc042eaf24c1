#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadAllocatorSlot.h"

class BaseAllocator;
struct LowLevelAllocator;
template<class T> class TLSAllocator;
template<class LLAlloc> class DynamicHeapAllocator;

// Option bit 0: the request may fail; a failure then returns null silently.
enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

// Maps every memory label to one allocator and routes each allocation,
// reallocation and free through it. Until the main thread has set it up, and
// again after the main thread's clean-up, everything comes from the
// thread-safe fallback allocator. The allocators the clean-up puts aside
// still release the blocks they handed out whenever those come back.
class MemoryManager
{
public:
    enum
    {
        kMaxAllocators = 16,
        kMainThreadTempStackSize = 512 * 1024,
        kThreadTempStackSize = 64 * 1024,
    };

    MemoryManager();

    // Called by every engine thread around its entry function. The main
    // thread's first call sets up the allocators; a stack size of 0 means
    // 512 KiB then, 64 KiB otherwise.
    void ThreadInitialize(size_t stackSize);
    void ThreadCleanup();
    void SetupAllocators();

    void* Allocate(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* p, size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void Deallocate(void* p, MemoryLabel label);
    // Frees through whichever allocator owns the block.
    void DeallocateByOwner(void* p);

    BaseAllocator* FindOwningAllocator(const void* p) const;
    // Null for the label count (87) and for custom labels without an allocator.
    BaseAllocator* AllocatorForLabel(MemoryLabel label) const;

    void EndOfFrame(bool final);
    // Resizes the calling thread's temporary stack (kept contents).
    void SetThreadTempAllocatorSize(size_t bytes);
    // The calling thread's temporary stack size; 0 when it has none.
    size_t GetThreadTempAllocatorSize() const;

    // Sent around the unused-asset collection's script-object liveness pass.
    void OnLivenessPassBegin() {}
    void OnLivenessPassEnd() {}

    // Custom labels (above 87) are served only by allocators registered here.
    static bool RegisterCustomLabelAllocator(MemoryLabel label, BaseAllocator* allocator);
    // Takes the label's allocator back out (its owner is about to destroy it);
    // the label is then served as "Default" again. False when none was registered.
    static bool UnregisterCustomLabelAllocator(MemoryLabel label);

    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const;
    BaseAllocator* GetThreadTempAllocator() const;
    bool IsSetupDone() const { return m_SetupDone; }
    bool IsActive() const { return m_Active; }

private:
    void RegisterAllocator(BaseAllocator* allocator);
    void PointAllLabelsAt(BaseAllocator* allocator);
    BaseAllocator* AllocatorServingLabel(MemoryLabel label) const;
    void* ReportFailure(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    // True, with the error, for an address in the calling thread's stack block.
    bool InCallingThreadStack(const void* p) const;

    int32_t m_AllocatorCount;
    bool m_SetupDone;
    bool m_Active;
    TLSAllocator<StackAllocator>* m_ThreadTemp;
    DynamicHeapAllocator<LowLevelAllocator>* m_Fallback;
    BaseAllocator* m_Registered[kMaxAllocators];
    BaseAllocator* m_LabelTable[kMemLabelCount];
};

namespace MemoryManagerDetail
{
// Everything the labelled entry points do not answer inline: the manager's
// general path, which gives the same answers.
void* AllocateThroughManager(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
void FreeThroughManager(void* p, MemoryLabel label);

// The calling thread's stack while the manager is set up, else null.
inline StackAllocator* ActiveThreadStack()
{
    return static_cast<StackAllocator*>(TLSAllocatorDetail::CurrentThreadAllocatorOfActiveManager());
}
} // namespace MemoryManagerDetail

// "TempAlloc" is asked for on hot paths (scratch strings, temporary arrays):
// its common cases, a push onto the calling thread's stack and a pop from its
// top, are answered inline at the caller without a call; everything else,
// every other label included, goes to the manager. With a constant label the
// test folds away.
inline void* AllocateWithLabel(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc && align > 0 && align <= 16)
    {
        if (StackAllocator* stack = MemoryManagerDetail::ActiveThreadStack())
        {
            if (void* p = stack->TryPush16(size))
                return p;
        }
    }
    return MemoryManagerDetail::AllocateThroughManager(size, align, label, options, file, line);
}

void* ReallocateWithLabel(void* p, size_t size, int align, MemoryLabel label, int options, const char* file, int line);

inline void FreeWithLabel(void* p, MemoryLabel label)
{
    if (label == kMemTempAlloc)
    {
        StackAllocator* stack = MemoryManagerDetail::ActiveThreadStack();
        if (stack != nullptr && stack->TryPopTop(p))
            return;
    }
    MemoryManagerDetail::FreeThroughManager(p, label);
}

// Class factories and labelled new-expressions; the root flag is ignored.
void* LabelledNew(size_t size, MemoryLabel label, bool root, int align, const char* file, int line);
void LabelledDelete(void* p, MemoryLabel label);

// The manager, built on first use in the static placement area.
MemoryManager& AccessMemoryManager();

// Heap blocks handed out or resized by the manager's allocators since start,
// on every thread (pushes onto a thread's temporary stack are not counted):
// work that must not allocate compares the count before and after.
uint64_t GetHeapAllocationCount();
// The same count for the calling thread only.
uint64_t GetThreadHeapAllocationCount();
void MemoryManagerThreadInitialize(size_t stackSize = 0);
void MemoryManagerThreadCleanup();

// The register of graphics memory allocated outside the allocators
// (GpuMemoryRegister.h has its queries).
void TrackGpuAllocation(const void* address, size_t size, const void* related, const char* file, int line);
void UntrackGpuAllocation(const void* address);

// Engine call sites pass an empty file text and their own line.
#define ORVEL_MALLOC(label, size) AllocateWithLabel(size, 16, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_MALLOC_ALIGNED(label, size, align) AllocateWithLabel(size, align, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_REALLOC(label, p, size) ReallocateWithLabel(p, size, 16, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_FREE(label, p) FreeWithLabel(p, label)
