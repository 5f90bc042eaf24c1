#include "Runtime/Core/Memory/StaticPlacementArea.h"
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

namespace
{
constexpr size_t kPlacementAlignment = 16;

constexpr size_t Slot(size_t size)
{
    return (size + kPlacementAlignment - 1) & ~(kPlacementAlignment - 1);
}

// Exactly what the manager places: itself, the fallback and temporary
// allocators, the four general allocators and the new/delete allocator.
constexpr size_t kAreaSize = Slot(sizeof(MemoryManager)) + Slot(sizeof(DynamicHeapAllocator<LowLevelAllocator>)) +
                             Slot(sizeof(TLSAllocator<StackAllocator>)) +
                             4 * Slot(sizeof(OrvelDefaultAllocator<LowLevelAllocator>)) +
                             Slot(sizeof(IphoneNewLabelAllocator));

// Zero-initialised storage and a constant-initialised cursor: usable before
// any static constructor has run.
alignas(kPlacementAlignment) unsigned char s_Area[kAreaSize];
std::atomic<size_t> s_Used{0};
} // namespace

void* StaticPlacementAllocate(size_t size)
{
    const size_t slot = Slot(size);
    const size_t offset = s_Used.fetch_add(slot, std::memory_order_relaxed);
    if (slot < size || offset > kAreaSize || kAreaSize - offset < slot)
        __builtin_trap();
    return s_Area + offset;
}

size_t StaticPlacementCapacity()
{
    return kAreaSize;
}

size_t StaticPlacementUsed()
{
    return s_Used.load(std::memory_order_relaxed);
}
