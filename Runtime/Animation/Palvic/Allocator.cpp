/*
 * Supplies memory either from the labelled engine heap or by moving a cursor through a fixed
 * buffer.
 */
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Core/Memory.h"

namespace palvic::memory
{
void* PalvicAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, static_cast<int>(alignment), m_Label, kAllocateOptionNone, "", __LINE__);
}

void PalvicAllocator::Deallocate(void* block)
{
    FreeWithLabel(block, m_Label);
}

// A null buffer gets no room whatever size says, so Allocate then returns null.
InPlaceAllocator::InPlaceAllocator(void* buffer, size_t size)
    : m_Begin(reinterpret_cast<uintptr_t>(buffer)), m_Cursor(m_Begin), m_End(buffer != nullptr ? m_Begin + size : m_Begin)
{
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    if (m_Cursor > UINTPTR_MAX - mask)
        return nullptr;
    // Rounds up to the alignment: cursor 0x1005 with alignment 8 starts at 0x1008, and 16 bytes
    // move the cursor to 0x1018. The test above keeps the addition from wrapping.
    const uintptr_t start = (m_Cursor + mask) & ~mask;
    // Compared as room left, so no sum can wrap past the end of the buffer.
    if (start > m_End || size > m_End - start)
        return nullptr;
    m_Cursor = start + size;
    return reinterpret_cast<void*>(start);
}
} // namespace palvic::memory
