#pragma once
// The path-finding runtime's allocator shims: every block under the memory
// label "Navigation" with 16-byte alignment. A failed request comes back as
// null, and every caller turns that into its out-of-memory result.
#include <cstddef>

void* navAllocate(size_t size);
// Contents kept up to the smaller size; on null the old block stays valid.
void* navReallocate(void* block, size_t size);
void navFree(void* block);

// The functions the shims call. Tests install their own to see what is
// asked for and to refuse requests; null puts the memory manager's back.
struct dtAllocatorFunctions
{
    void* (*allocate)(size_t size, void* user);
    void* (*reallocate)(void* block, size_t size, void* user);
    void (*free)(void* block, void* user);
    void* user;
};
void dtSetAllocatorFunctions(const dtAllocatorFunctions* functions);
