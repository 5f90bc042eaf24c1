#pragma once
#include <cstddef>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

// Standard allocator charging its blocks to one memory label, with the full
// set of member types that older containers (sparsehash) ask for.
template<class T, MemoryLabel Label>
class StlLabelAllocator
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
        typedef StlLabelAllocator<U, Label> other;
    };

    StlLabelAllocator() noexcept = default;
    template<class U>
    StlLabelAllocator(const StlLabelAllocator<U, Label>&) noexcept {}

    T* allocate(size_type count)
    {
        if (count > max_size())
            throw std::bad_alloc();
        const int align = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
        void* p = AllocateWithLabel(count * sizeof(T), align, Label, kAllocateOptionNone, "", __LINE__);
        // The memory manager has reported the failure; the container cannot go on without its memory.
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_type) noexcept { FreeWithLabel(p, Label); }
    size_type max_size() const noexcept { return (size_type(1) << 62) / sizeof(T); }

    template<class U>
    bool operator==(const StlLabelAllocator<U, Label>&) const noexcept { return true; }
    template<class U>
    bool operator!=(const StlLabelAllocator<U, Label>&) const noexcept { return false; }
};
