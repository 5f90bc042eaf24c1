// The program's global operator new and delete: every C++ allocation goes to
// the memory manager under "NewDelete". None of them throws; a failure is
// reported by the manager and null is returned (the build uses -fcheck-new).
#include <climits>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
inline void* NewBlock(size_t size, size_t align, const char* file)
{
    // The manager takes the alignment as an int. 2^31 would turn negative in the cast below, so
    // such a request ends here with null and does not reach the manager.
    if (align > static_cast<size_t>(INT_MAX))
        return nullptr;
    return AllocateWithLabel(size, static_cast<int>(align), kMemNewDelete, kAllocateOptionNone, file, 0);
}
} // namespace

void* operator new(size_t size)
{
    // A successful new must return a non-null address even for zero bytes, so a request for 0 is
    // passed on as 4.
    if (size == 0)
        size = 4;
    return NewBlock(size, 16, "Overloaded New");
}

void* operator new[](size_t size)
{
    if (size == 0)
        size = 4;
    return NewBlock(size, 16, "Overloaded New[]");
}

// The tag only selects this overload. Because it is noexcept, the compiler tests for null before
// running the constructor even without -fcheck-new.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, "Overloaded New[]");
}

// Over-aligned types: the same rules with the type's alignment.
void* operator new(size_t size, std::align_val_t align)
{
    if (size == 0)
        size = 4;
    // A type declared alignas(64) arrives with align 64, which replaces the fixed 16 of the plain
    // forms.
    return NewBlock(size, static_cast<size_t>(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align)
{
    if (size == 0)
        size = 4;
    return NewBlock(size, static_cast<size_t>(align), "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(align), "Overloaded New[]");
}

// The label has to match the one NewBlock allocates under.
void operator delete(void* p) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { FreeWithLabel(p, kMemNewDelete); }
// The size is not needed to free: a block requested with 0 bytes may have been allocated with 4.
void operator delete(void* p, size_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
// The language calls the nothrow forms itself when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
