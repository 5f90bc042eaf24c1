#pragma once
#include <cstddef>
#include <new>

// One static area, handed out front to back, that holds the memory manager
// and the allocators it builds for itself: they must exist before the heap
// can be used. Nothing placed there is returned; its objects are destroyed
// in place. A request that does not fit stops the process at once.
void* StaticPlacementAllocate(size_t size);

size_t StaticPlacementCapacity();
size_t StaticPlacementUsed();

// Constructs a T in the static area.
template<class T, class... Args>
T* StaticPlacementNew(Args&&... args)
{
    return new (StaticPlacementAllocate(sizeof(T))) T(static_cast<Args&&>(args)...);
}
