/*
 * Passes requests to the C library's malloc family and marks the address of each block it hands
 * out in m_Ownership, guarded by m_Mutex. Frees and resizes consult those marks, so an address
 * from a caller that is not marked does not reach free or realloc. A mark is removed before its
 * block is freed and set before a block is returned.
 */
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include <malloc.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Memory/ForeignBlockReport.h"

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

bool IphoneNewLabelAllocator::Record(void* p)
{
    LightMutexLock lock(m_Mutex);
    return m_Ownership.Mark(p);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    void* p = nullptr;
    if (align > 8)
    {
        if (posix_memalign(&p, static_cast<size_t>(align), size) != 0)
            return nullptr;
    }
    else
    {
        p = std::malloc(size);
    }
    if (p == nullptr)
        return nullptr;
    // An unmarked block would be refused by Deallocate later, so it is given back at once.
    if (!Record(p))
    {
        std::free(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int align)
{
    // realloc keeps only malloc's own alignment, so stricter requests take a new block, copy and
    // free.
    if (align > 8 && size != 0)
    {
        void* block = Allocate(size, align);
        if (block == nullptr)
            return nullptr;
        const size_t oldSize = MallocBlockSize(p);
        if (oldSize != 0)
        {
            std::memcpy(block, p, std::min(size, oldSize));
            Deallocate(p);
        }
        return block;
    }

    // realloc on an address the C library did not hand out is undefined.
    if (p != nullptr && !OwnsBlock(p))
    {
        ReportForeignBlock(*this, p);
        return nullptr;
    }
    LightMutexLock lock(m_Mutex);
    if (size == 0 && p != nullptr)
    {
        // What realloc(p, 0) does with the C library here: free, answer null.
        m_Ownership.Clear(p);
        std::free(p);
        return nullptr;
    }
    // Held across the move so the block can always be marked again.
    if (!m_Ownership.ReserveForMark())
        return nullptr;
    // Cleared before the call: realloc may return the same address, and clearing afterwards would
    // wipe the new mark.
    if (p != nullptr)
        m_Ownership.Clear(p);
    // Kept as a number because p is no longer a valid value once realloc has succeeded.
    const uintptr_t oldAddress = reinterpret_cast<uintptr_t>(p);
    void* block = std::realloc(p, size);
    if (block != nullptr)
        m_Ownership.Mark(block);
    else if (oldAddress != 0)
        m_Ownership.Mark(reinterpret_cast<void*>(oldAddress)); // a failed realloc leaves the old block ours
    return block;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    bool owned;
    {
        LightMutexLock lock(m_Mutex);
        // Cleared before free: the C library may hand the address to another thread at once, and a
        // later Clear would remove that block's mark.
        owned = m_Ownership.Clear(p);
    }
    if (!owned)
    {
        ReportForeignBlock(*this, p);
        return;
    }
    std::free(p);
}

bool IphoneNewLabelAllocator::DeallocateIfOwned(void* p)
{
    if (p == nullptr)
        return false;
    {
        LightMutexLock lock(m_Mutex);
        if (!m_Ownership.Clear(p))
            return false;
    }
    std::free(p);
    return true;
}

bool IphoneNewLabelAllocator::OwnsBlock(const void* p) const
{
    if (p == nullptr)
        return false;
    LightMutexLock lock(m_Mutex);
    return m_Ownership.Contains(p);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* p) const
{
    return MallocBlockSize(p);
}

// Zero for null or an address not marked here. Otherwise the usable size, which can exceed the
// size asked for.
size_t IphoneNewLabelAllocator::MallocBlockSize(const void* p) const
{
    if (!OwnsBlock(p))
        return 0;
    return malloc_usable_size(const_cast<void*>(p));
}
