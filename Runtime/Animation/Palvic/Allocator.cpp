#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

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
} // namespace palvic::memory
