/*
 * Hands out C heap blocks through pointers 16 bytes past their real start, so resizing and freeing
 * step back by that amount first.
 */
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

static const size_t kPrefix = 16;

static void* Finish(void* raw, size_t n)
{
    // After a failed realloc, returning here leaves the old block and its size word intact.
    if (raw == nullptr)
        return nullptr;
    *static_cast<uint32_t*>(raw) = static_cast<uint32_t>(n);
    return static_cast<char*>(raw) + kPrefix;
}

void* LowLevelAllocator::Malloc(size_t n)
{
    if (n > SIZE_MAX - kPrefix)
        return nullptr;
    return Finish(std::malloc(n + kPrefix), n);
}

void* LowLevelAllocator::Realloc(void* p, size_t n)
{
    if (p == nullptr)
        return Malloc(n);
    if (n > SIZE_MAX - kPrefix)
        return nullptr;
    return Finish(std::realloc(static_cast<char*>(p) - kPrefix, n + kPrefix), n);
}

void LowLevelAllocator::Free(void* p)
{
    if (p != nullptr)
        std::free(static_cast<char*>(p) - kPrefix);
}

void* LowLevelAllocator::ZeroedArray(size_t count, size_t size)
{
    // Dividing keeps the product below from wrapping; a size of 0 skips the division and yields a
    // prefix-only block.
    if (size != 0 && count > (SIZE_MAX - kPrefix) / size)
        return nullptr;
    size_t n = count * size;
    return Finish(std::calloc(1, n + kPrefix), n);
}
