#pragma once
#include <cstddef>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

// Standard allocator that charges its blocks to one memory label. It carries
// the full set of member types that older containers (sparsehash) ask for.
// A failed allocation throws std::bad_alloc after the memory manager has
// reported it: a container cannot carry on without its memory, and its
// owner catches the exception at the engine boundary.
template<class T, MemoryLabel Label>
class LabelledAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template<class U>
    struct rebind
    {
        typedef LabelledAllocator<U, Label> other;
    };

    LabelledAllocator() noexcept = default;
    template<class U>
    LabelledAllocator(const LabelledAllocator<U, Label>&) noexcept
    {
    }

    T* allocate(size_type count)
    {
        if (count > max_size())
            throw std::bad_alloc();
        const int align = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
        void* p = AllocateWithLabel(count * sizeof(T), align, Label, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_type) noexcept { FreeWithLabel(p, Label); }
    size_type max_size() const noexcept { return (size_type(1) << 62) / sizeof(T); }

    template<class U>
    bool operator==(const LabelledAllocator<U, Label>&) const noexcept
    {
        return true;
    }
    template<class U>
    bool operator!=(const LabelledAllocator<U, Label>&) const noexcept
    {
        return false;
    }
};
