#include "Runtime/Core/Memory/MemoryManager.h"
#include <malloc.h>
#include <sched.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/ForeignBlockReport.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/StaticPlacementArea.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
typedef OrvelDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

const size_t kFallbackPoolSize = 1024 * 1024;

// Absent until a custom label gets an allocator; in label order.
std::map<int32_t, BaseAllocator*>* s_CustomLabelAllocators = nullptr;

std::atomic<MemoryManager*> s_Manager{nullptr};

// Where the set-up placed its allocators in the static area. The main
// thread's clean-up retires them rather than destroying them: blocks handed
// out while the engine ran are still freed after it (by static destructors,
// the C++ runtime, a driver's or a library's clean-up at exit), and only the
// allocator that made a block knows it. A retired allocator serves no new
// request; it releases its blocks as they come back. A start after the
// clean-up takes the retired allocators up again in their slots, so the area
// holds one set however often the engine is started. The temporary allocator
// is never destroyed either (threads may still hold stacks in it) and is
// taken up again as it is.
enum SetupSlot
{
    kDefaultSlot,
    kNewDeleteSlot,
    kGameObjectSlot,
    kGfxSlot,
    kProfilerSlot,
    kSetupSlotCount
};
void* s_SetupSlots[kSetupSlotCount];
// The allocators of the slots after the main thread's clean-up, in slot order.
BaseAllocator* s_Retired[kSetupSlotCount];
ThreadTempAllocator* s_ThreadTempAllocator = nullptr;

template<class T, class... Args>
T* PlaceInSetupSlot(SetupSlot slot, Args&&... args)
{
    if (BaseAllocator* retired = s_Retired[slot])
    {
        s_Retired[slot] = nullptr;
        return static_cast<T*>(retired);
    }
    if (s_SetupSlots[slot] == nullptr)
        s_SetupSlots[slot] = StaticPlacementAllocate(sizeof(T));
    return new (s_SetupSlots[slot]) T(static_cast<Args&&>(args)...);
}
std::atomic<bool> s_Building{false};

// Every alignment is a multiple of 16: 1, 4 and 8 give 16; 32 stays 32.
// Alignments that are not powers of two are a caller error: logged, then
// served at the next power of two. False when nothing can serve it.
inline bool RoundAlignment(int& align)
{
    const int64_t rounded = align > 0 ? ((int64_t(align) - 1) | 15) + 1 : 0;
    if (rounded > 0 && rounded <= (1 << 30) && (rounded & (rounded - 1)) == 0)
    {
        align = static_cast<int>(rounded);
        return true;
    }
    int power = 16;
    while (power < align && power < (1 << 30))
        power <<= 1;
    // Inside the allocation: scripts hear of it once it has returned.
    AllocationReportScope report;
    ErrorString(FormatString("Memory alignment %d is not a positive power of two", align));
    if (align > power)
        return false;
    align = power;
    return true;
}

MemoryManager& BuildMemoryManager()
{
    // The first allocation happens during single-threaded static
    // construction; the flag only guards against two first callers.
    while (s_Building.exchange(true, std::memory_order_acquire))
    {
        if (MemoryManager* built = s_Manager.load(std::memory_order_acquire))
            return *built;
        sched_yield();
    }
    MemoryManager* manager = s_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        manager = StaticPlacementNew<MemoryManager>();
        s_Manager.store(manager, std::memory_order_release);
    }
    s_Building.store(false, std::memory_order_release);
    return *manager;
}
} // namespace

MemoryManager& AccessMemoryManager()
{
    MemoryManager* manager = s_Manager.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return BuildMemoryManager();
}

MemoryManager::MemoryManager()
    : m_AllocatorCount(0)
    , m_SetupDone(false)
    , m_Active(false)
    , m_ThreadTemp(nullptr)
    , m_Fallback(nullptr)
    , m_Registered()
    , m_LabelTable()
{
#if defined(M_MXFAST)
    // Small blocks freed go straight back to the C heap's bins rather than
    // to its fast lists, which only the next large request merges. Objects
    // read on the loading thread are freed on the main thread, so that
    // merge ran on the loading thread at the next level's first large
    // block, over every block of the scene before, each a cache line last
    // written on the other processor: about a tenth of the loading thread's
    // time in a level load on two cores far apart. The per-thread caches in
    // front of the bins stay.
    mallopt(M_MXFAST, 0);
#endif
    m_Fallback = StaticPlacementNew<FallbackAllocator>(kFallbackPoolSize, size_t(0), true, "ALLOC_FALLBACK");
    PointAllLabelsAt(m_Fallback);
}

void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    std::fill(std::begin(m_LabelTable), std::end(m_LabelTable), allocator);
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
        __builtin_trap();
    m_Registered[m_AllocatorCount++] = allocator;
}

BaseAllocator* MemoryManager::GetAllocator(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Registered[index] : nullptr;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_Fallback;
}

BaseAllocator* MemoryManager::GetThreadTempAllocator() const
{
    return m_ThreadTemp;
}

void MemoryManager::SetupAllocators()
{
    if (m_SetupDone)
        return;
    if (s_ThreadTempAllocator == nullptr)
        s_ThreadTempAllocator = StaticPlacementNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    m_ThreadTemp = s_ThreadTempAllocator;

    BaseAllocator* defaultAllocator = PlaceInSetupSlot<DefaultAllocator>(kDefaultSlot, "ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    PointAllLabelsAt(defaultAllocator);
    m_LabelTable[kMemTempAlloc] = m_ThreadTemp;
    m_LabelTable[kMemStaticString] = m_Fallback;

    BaseAllocator* newDelete = PlaceInSetupSlot<IphoneNewLabelAllocator>(kNewDeleteSlot, "IOS new_delete");
    RegisterAllocator(newDelete);
    m_LabelTable[kMemNewDelete] = newDelete;

    BaseAllocator* gameObject = PlaceInSetupSlot<DefaultAllocator>(kGameObjectSlot, "ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    BaseAllocator* gfx = PlaceInSetupSlot<DefaultAllocator>(kGfxSlot, "ALLOC_GFX");
    RegisterAllocator(gfx);
    BaseAllocator* profiler = PlaceInSetupSlot<DefaultAllocator>(kProfilerSlot, "ALLOC_PROFILER");
    RegisterAllocator(profiler);

    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        m_LabelTable[label] = gfx;
    m_LabelTable[kMemBaseObject] = gameObject;
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelTable[label] = profiler;

    m_SetupDone = true;
    m_Active = true;
    if (this == s_Manager.load(std::memory_order_acquire))
        TLSAllocatorDetail::SetManagerActive(true);
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    size_t defaultSize = kThreadTempStackSize;
    if (CurrentThreadIsMainThread() && !m_SetupDone)
    {
        SetupAllocators();
        defaultSize = kMainThreadTempStackSize;
    }
    // Before set-up and after the main thread's clean-up there are no
    // temporary stacks: "TempAlloc" is then served like any other label.
    if (m_ThreadTemp == nullptr || m_ThreadTemp->GetCurrentAllocator() != nullptr)
        return;
    if (stackSize == 0)
        stackSize = defaultSize;

    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(stackSize, "ALLOC_TEMP_THREAD");
    if (stack->GetBlockSize() == 0)
    {
        stack->~StackAllocator();
        Deallocate(memory, kMemManager);
        return;
    }
    m_ThreadTemp->AttachThread(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Registered[i]->DetachThread();
    if (m_ThreadTemp != nullptr)
        m_ThreadTemp->DetachThread();
    if (!CurrentThreadIsMainThread())
        return;

    // The temporary allocator object stays where it is; only its use ends.
    m_ThreadTemp = nullptr;
    m_Active = false;
    if (this == s_Manager.load(std::memory_order_acquire))
        TLSAllocatorDetail::SetManagerActive(false);
    // Registered in slot order by the set-up.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        if (i < kSetupSlotCount)
            s_Retired[i] = m_Registered[i];
        m_Registered[i] = nullptr;
    }
    m_AllocatorCount = 0;
    PointAllLabelsAt(m_Fallback);
    // The engine may be started again: its next start on the main thread
    // sets the allocators up anew.
    m_SetupDone = false;
}

BaseAllocator* MemoryManager::AllocatorForLabel(MemoryLabel label) const
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelTable[label];
    if (label > kMemLabelCount && s_CustomLabelAllocators != nullptr)
    {
        auto found = s_CustomLabelAllocators->find(label);
        if (found != s_CustomLabelAllocators->end())
            return found->second;
    }
    return nullptr;
}

// A request under a label that has no allocator is a caller error: it is
// logged and served as "Default", whose allocator the matching free finds
// by address.
BaseAllocator* MemoryManager::AllocatorServingLabel(MemoryLabel label) const
{
    if (BaseAllocator* allocator = AllocatorForLabel(label))
        return allocator;
    // Inside the allocation: scripts hear of it once it has returned.
    AllocationReportScope report;
    ErrorString(FormatString("Memory label %d has no allocator; the request is served as \"Default\"", label));
    return m_LabelTable[kMemDefault];
}

bool MemoryManager::RegisterCustomLabelAllocator(MemoryLabel label, BaseAllocator* allocator)
{
    ORVEL_GUARD(!(label <= kMemLabelCount || allocator == nullptr),
                FormatString("Custom memory labels start above %d; label %d was not registered", kMemLabelCount, label), false);
    if (s_CustomLabelAllocators == nullptr)
        s_CustomLabelAllocators = new std::map<int32_t, BaseAllocator*>();
    (*s_CustomLabelAllocators)[label] = allocator;
    return true;
}

bool MemoryManager::UnregisterCustomLabelAllocator(MemoryLabel label)
{
    return s_CustomLabelAllocators != nullptr && s_CustomLabelAllocators->erase(label) > 0;
}

void* MemoryManager::ReportFailure(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, align, label, line, file);
    return nullptr;
}

namespace
{
std::atomic<uint64_t> s_HeapAllocationCount{0};
thread_local uint64_t t_HeapAllocationCount = 0;

inline void CountHeapAllocation()
{
    s_HeapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    ++t_HeapAllocationCount;
}
} // namespace

uint64_t GetHeapAllocationCount()
{
    return s_HeapAllocationCount.load(std::memory_order_relaxed);
}

uint64_t GetThreadHeapAllocationCount()
{
    return t_HeapAllocationCount;
}

void* MemoryManager::Allocate(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    if (!RoundAlignment(align))
        return nullptr;
    if (!m_Active)
    {
        CountHeapAllocation();
        return m_Fallback->Allocate(size, align);
    }

    if (label == kMemTempAlloc)
    {
        // The calling thread's stack directly: no forwarding through the
        // thread-local allocator's virtual calls on this hot path.
        if (StackAllocator* stack = m_ThreadTemp->GetCurrentAllocator())
        {
            if (void* p = stack->Allocate(size, align))
                return p;
        }
        label = kMemDefault;
    }
    CountHeapAllocation();
    if (void* p = AllocatorServingLabel(label)->Allocate(size, align))
        return p;
    return ReportFailure(size, align, label, options, file, line);
}

void* MemoryManager::Reallocate(void* p, size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    if (p == nullptr)
        return Allocate(size, align, label, options, file, line);
    CountHeapAllocation();
    if (!RoundAlignment(align))
        return nullptr;
    if (!m_Active && m_Fallback->OwnsBlock(p))
        return m_Fallback->Reallocate(p, size, align);
    if (!m_Active)
    {
        // A block of a retired allocator moves to the fallback.
        const BaseAllocator* owner = FindOwningAllocator(p);
        if (owner == nullptr)
            return m_Fallback->Reallocate(p, size, align);
        void* moved = m_Fallback->Allocate(size, align);
        if (moved == nullptr)
            return ReportFailure(size, align, label, options, file, line);
        std::memcpy(moved, p, std::min(size, owner->BlockSize(p)));
        DeallocateByOwner(p);
        return moved;
    }

    if (label == kMemTempAlloc)
    {
        if (void* moved = m_ThreadTemp->Reallocate(p, size, align))
            return moved;
        // An address in the calling thread's stack block is nobody else's to
        // move: either the stack could not serve it, or it was popped already
        // (reported by the stack).
        StackAllocator* stack = m_ThreadTemp->GetCurrentAllocator();
        if (stack != nullptr && stack->InBlock(p))
        {
            if (stack->IsLiveInBlock(p))
                return ReportFailure(size, align, label, options, file, line);
            if (stack->IsEmpty())
                ReportForeignBlock(*stack, p); // an empty stack is not asked, so it did not report
            return nullptr;
        }
        label = kMemDefault;
    }
    BaseAllocator* allocator = AllocatorServingLabel(label);
    if (allocator->OwnsBlock(p))
    {
        if (void* moved = allocator->Reallocate(p, size, align))
            return moved;
        return ReportFailure(size, align, label, options, file, line);
    }

    // The block belongs to another allocator: move it over.
    const BaseAllocator* owner = FindOwningAllocator(p);
    if (owner == nullptr && InCallingThreadStack(p))
        return nullptr;
    void* moved = Allocate(size, align, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    // A block no allocator owns is taken for the C library's, as the free
    // below does with it.
    const size_t oldSize = owner != nullptr ? owner->BlockSize(p) : malloc_usable_size(p);
    std::memcpy(moved, p, std::min(size, oldSize));
    DeallocateByOwner(p);
    return moved;
}

void MemoryManager::Deallocate(void* p, MemoryLabel label)
{
    if (p == nullptr)
        return;
    if (!m_Active)
    {
        DeallocateByOwner(p);
        return;
    }
    if (label == kMemTempAlloc)
    {
        // Scratch memory is mostly freed in reverse: the top of the calling
        // thread's stack needs no ownership search.
        StackAllocator* stack = m_ThreadTemp->GetCurrentAllocator();
        if (stack != nullptr && stack->IsTop(p))
        {
            stack->Deallocate(p);
            return;
        }
        if (m_ThreadTemp->TryDeallocate(p))
            return;
        label = kMemDefault;
    }
    BaseAllocator* allocator = AllocatorForLabel(label);
    if (allocator == nullptr || !allocator->DeallocateIfOwned(p))
        DeallocateByOwner(p);
}

void MemoryManager::DeallocateByOwner(void* p)
{
    if (p == nullptr)
        return;
    if (BaseAllocator* owner = FindOwningAllocator(p))
        owner->Deallocate(p);
    else if (m_Active && !InCallingThreadStack(p))
        std::free(p);
    // Otherwise no allocator, retired ones included, ever handed the block
    // out: it is not freed at random.
}

// An address in the calling thread's stack block that no entry holds (popped
// already) is reported; it must never reach the C library.
bool MemoryManager::InCallingThreadStack(const void* p) const
{
    const StackAllocator* stack = m_ThreadTemp != nullptr ? m_ThreadTemp->GetCurrentAllocator() : nullptr;
    if (stack == nullptr || !stack->InBlock(p))
        return false;
    ReportForeignBlock(*stack, p);
    return true;
}

BaseAllocator* MemoryManager::FindOwningAllocator(const void* p) const
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Registered[i];
        if (allocator->IsAvailableToThread() && allocator->OwnsBlock(p))
            return allocator;
    }
    if (m_Fallback->OwnsBlock(p))
        return m_Fallback;
    for (BaseAllocator* retired : s_Retired)
    {
        if (retired != nullptr && retired->OwnsBlock(p))
            return retired;
    }
    if (s_CustomLabelAllocators != nullptr)
    {
        for (const auto& entry : *s_CustomLabelAllocators)
        {
            if (entry.second->OwnsBlock(p))
                return entry.second;
        }
    }
    if (m_ThreadTemp != nullptr && m_ThreadTemp->OwnsBlock(p))
        return m_ThreadTemp;
    return nullptr;
}

void MemoryManager::EndOfFrame(bool final)
{
    if (m_ThreadTemp != nullptr)
        m_ThreadTemp->EndOfFrame(final);
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Registered[i]->EndOfFrame(final);
}

void MemoryManager::SetThreadTempAllocatorSize(size_t bytes)
{
    StackAllocator* stack = m_ThreadTemp != nullptr ? m_ThreadTemp->GetCurrentAllocator() : nullptr;
    ORVEL_GUARD(stack != nullptr, "The calling thread has no temporary stack to resize");
    stack->ResizeBlock(bytes);
}

size_t MemoryManager::GetThreadTempAllocatorSize() const
{
    const StackAllocator* stack = m_ThreadTemp != nullptr ? m_ThreadTemp->GetCurrentAllocator() : nullptr;
    return stack != nullptr ? stack->GetBlockSize() : 0;
}

namespace
{
StackAllocator* CurrentThreadStack()
{
    return static_cast<StackAllocator*>(TLSAllocatorDetail::CurrentThreadAllocator());
}
} // namespace

void* MemoryManagerDetail::AllocateThroughManager(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    MemoryManager& manager = AccessMemoryManager();
    // Alignments of 1 to 16 are all served at 16.
    if (label == kMemTempAlloc && align > 0 && align <= 16 && manager.IsActive())
    {
        if (StackAllocator* stack = CurrentThreadStack())
        {
            if (void* p = stack->Allocate(size, 16))
                return p;
        }
        // What the stack cannot hold, not even in its overflow, is served as "Default".
        return manager.Allocate(size, 16, kMemDefault, options, file, line);
    }
    return manager.Allocate(size, align, label, options, file, line);
}

void MemoryManagerDetail::FreeThroughManager(void* p, MemoryLabel label)
{
    MemoryManager& manager = AccessMemoryManager();
    if (label == kMemTempAlloc && manager.IsActive())
    {
        StackAllocator* stack = CurrentThreadStack();
        if (stack != nullptr && stack->IsTop(p))
        {
            stack->Deallocate(p);
            return;
        }
    }
    manager.Deallocate(p, label);
}

void* ReallocateWithLabel(void* p, size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    return AccessMemoryManager().Reallocate(p, size, align, label, options, file, line);
}

void* LabelledNew(size_t size, MemoryLabel label, bool root, int align, const char* file, int line)
{
    return AllocateWithLabel(size, align, label, kAllocateOptionNone, file, line);
}

void LabelledDelete(void* p, MemoryLabel label)
{
    FreeWithLabel(p, label);
}

void MemoryManagerThreadInitialize(size_t stackSize)
{
    AccessMemoryManager().ThreadInitialize(stackSize);
}

void MemoryManagerThreadCleanup()
{
    AccessMemoryManager().ThreadCleanup();
}
