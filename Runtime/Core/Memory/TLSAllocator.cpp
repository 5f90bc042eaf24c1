#include "Runtime/Core/Memory/TLSAllocator.h"
#include <atomic>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// The thread-local key is process-wide, which is why only one instance of
// the allocator can work. It is a C++ thread-local slot: a pthread key lookup
// would cost more than the stack push it leads to. The flag is raised by a
// static constructor and lowered at exit, after which no thread has a stack.
// Threads attach at once, so the flag is atomic; relaxed order is enough: a
// thread only finds a stack of its own once it has raised the flag itself.
namespace TLSAllocatorDetail
{
constinit thread_local void* t_ThreadAllocator = nullptr;
std::atomic<uint32_t> g_ThreadAllocatorGate{0};

void SetManagerActive(bool active)
{
    if (active)
        g_ThreadAllocatorGate.fetch_or(kGateManagerActive, std::memory_order_relaxed);
    else
        g_ThreadAllocatorGate.fetch_and(~uint32_t(kGateManagerActive), std::memory_order_relaxed);
}
} // namespace TLSAllocatorDetail

namespace
{
using TLSAllocatorDetail::g_ThreadAllocatorGate;
using TLSAllocatorDetail::kGateKeyReady;
using TLSAllocatorDetail::t_ThreadAllocator;
std::atomic<int> g_InstanceCount{0};

struct ThreadAllocatorKeyOwner
{
    ThreadAllocatorKeyOwner() { g_ThreadAllocatorGate.fetch_or(kGateKeyReady, std::memory_order_relaxed); }
    ~ThreadAllocatorKeyOwner() { g_ThreadAllocatorGate.fetch_and(~uint32_t(kGateKeyReady), std::memory_order_relaxed); }
} g_ThreadAllocatorKeyOwner;

// Slots are claimed by compare-and-swap: two threads attaching at once must
// not take the same slot. Statistics read them without a lock.
template<class T>
std::atomic_ref<T*> Slot(T* const& slot)
{
    return std::atomic_ref<T*>(const_cast<T*&>(slot));
}

template<class T, size_t N, class Read>
size_t SumOverSlots(T* const (&slots)[N], Read read)
{
    size_t total = 0;
    for (T* const& slot : slots)
        if (T* s = Slot(slot).load(std::memory_order_acquire))
            total += read(s);
    return total;
}
}

template<class T>
TLSAllocator<T>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    for (T*& slot : m_ThreadAllocators)
        slot = nullptr;
    if (g_InstanceCount.fetch_add(1) != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template<class T>
TLSAllocator<T>::~TLSAllocator()
{
    g_InstanceCount.fetch_sub(1);
}

template<class T>
bool TLSAllocator<T>::CurrentOwns(T* current, const void* p) const
{
    return current->IsTop(p) || (!current->IsEmpty() && current->InBlock(p)) || current->OverflowOwnsBlock(p);
}

template<class T>
void* TLSAllocator<T>::Allocate(size_t size, int align)
{
    T* current = GetCurrentAllocator();
    return current != nullptr ? current->Allocate(size, align) : nullptr;
}

template<class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, int align)
{
    T* current = GetCurrentAllocator();
    if (current == nullptr || !CurrentOwns(current, p))
        return nullptr;
    return current->Reallocate(p, size, align);
}

template<class T>
void TLSAllocator<T>::Deallocate(void* p)
{
    T* current = GetCurrentAllocator();
    if (current != nullptr)
        current->Deallocate(p);
}

template<class T>
bool TLSAllocator<T>::TryDeallocate(void* p)
{
    T* current = GetCurrentAllocator();
    if (current == nullptr || !CurrentOwns(current, p))
        return false;
    current->Deallocate(p);
    return true;
}

template<class T>
bool TLSAllocator<T>::OwnsBlock(const void* p) const
{
    T* current = GetCurrentAllocator();
    return current != nullptr && CurrentOwns(current, p);
}

template<class T>
bool TLSAllocator<T>::IsAvailableToThread() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class T>
bool TLSAllocator<T>::VerifyHeap() const
{
    return true;
}

template<class T>
size_t TLSAllocator<T>::UsedBytes() const
{
    return SumOverSlots(m_ThreadAllocators, [](T* s) { return s->UsedBytes(); });
}

template<class T>
size_t TLSAllocator<T>::UsedBytesWithOverhead() const
{
    return SumOverSlots(m_ThreadAllocators, [](T* s) { return s->UsedBytesWithOverhead(); });
}

template<class T>
size_t TLSAllocator<T>::ReservedBytes() const
{
    return SumOverSlots(m_ThreadAllocators, [](T* s) { return s->ReservedBytes(); });
}

template<class T>
size_t TLSAllocator<T>::BlockSize(const void* p) const
{
    T* current = GetCurrentAllocator();
    if (current != nullptr && !current->IsTop(p) && !current->InBlock(p))
        return current->BlockSize(p); // an overflow block
    return p != nullptr ? T::EntrySizeOf(p) : 0;
}

template<class T>
const void* TLSAllocator<T>::BlockHeader(const void*) const
{
    return nullptr;
}

template<class T>
void TLSAllocator<T>::AttachThread(StackAllocator* stack)
{
    // An attach during static construction may run before the flag's owner.
    g_ThreadAllocatorGate.fetch_or(kGateKeyReady, std::memory_order_relaxed);
    t_ThreadAllocator = stack;
    // Past 128 threads a stack still serves its thread but is not listed.
    for (T*& slot : m_ThreadAllocators)
    {
        T* expected = nullptr;
        if (Slot(slot).compare_exchange_strong(expected, static_cast<T*>(stack), std::memory_order_acq_rel))
            break;
    }
}

template<class T>
void TLSAllocator<T>::DetachThread()
{
    T* current = GetCurrentAllocator();
    if (current == nullptr)
        return;
    t_ThreadAllocator = nullptr;
    for (T*& slot : m_ThreadAllocators)
    {
        T* expected = current;
        if (Slot(slot).compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            break;
    }
    current->~T();
    FreeWithLabel(current, kMemManager);
}

template<class T>
void TLSAllocator<T>::EndOfFrame(bool)
{
}

template class TLSAllocator<StackAllocator>;
