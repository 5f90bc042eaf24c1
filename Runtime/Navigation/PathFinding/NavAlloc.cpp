/*
 * Sends each allocation of the path-finding runtime through one replaceable table of functions,
 * which starts as the memory manager's. The table is held by pointer and not copied, so an
 * installed one must stay alive while it is in use.
 */
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Core/Memory.h"

namespace
{
const int kNavAlignment = 16;

void* NavAllocManager(size_t size, void*)
{
    return AllocateWithLabel(size, kNavAlignment, kMemNavigation, kAllocateOptionNone, "", __LINE__);
}

void* NavReallocateManager(void* block, size_t size, void*)
{
    return ReallocateWithLabel(block, size, kNavAlignment, kMemNavigation, kAllocateOptionNone, "", __LINE__);
}

void NavFreeManager(void* block, void*)
{
    FreeWithLabel(block, kMemNavigation);
}

const dtAllocatorFunctions kNavManagerFunctions = {NavAllocManager, NavReallocateManager, NavFreeManager, nullptr};
const dtAllocatorFunctions* gNavFunctions = &kNavManagerFunctions;
} // namespace

void* navAllocate(size_t size)
{
    return gNavFunctions->allocate(size, gNavFunctions->user);
}

void* navReallocate(void* block, size_t size)
{
    return gNavFunctions->reallocate(block, size, gNavFunctions->user);
}

void navFree(void* block)
{
    // Null stops here, so an installed free function never receives it.
    if (block != nullptr)
        gNavFunctions->free(block, gNavFunctions->user);
}

// Blocks don't remember their table: one allocated before a switch is freed by the functions
// installed after it.
void dtSetAllocatorFunctions(const dtAllocatorFunctions* functions)
{
    gNavFunctions = functions != nullptr ? functions : &kNavManagerFunctions;
}
