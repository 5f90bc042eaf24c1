#pragma once
#include <cstddef>

// The C heap with a 16-byte prefix whose first 32-bit word holds the size.
struct LowLevelAllocator
{
    static void* Malloc(size_t n);
    static void* Realloc(void* p, size_t n);
    static void Free(void* p);
    static void* ZeroedArray(size_t count, size_t size);
};
