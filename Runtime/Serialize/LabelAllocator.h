#pragma once
#include <cstddef>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

// Standard-library allocator that charges its blocks to one memory label, so
// the nodes of type trees and block tables show up under their owner.
template<class T, MemoryLabel Label>
class LabelAllocator
{
public:
    typedef T value_type;
    template<class U>
    struct rebind
    {
        typedef LabelAllocator<U, Label> other;
    };

    LabelAllocator() noexcept = default;
    template<class U>
    LabelAllocator(const LabelAllocator<U, Label>&) noexcept {}

    T* allocate(size_t count)
    {
        const int align = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
        void* p = AllocateWithLabel(count * sizeof(T), align, Label, kAllocateOptionNone, "", __LINE__);
        // The containers cannot carry on without their memory.
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    template<class U>
    bool operator==(const LabelAllocator<U, Label>&) const noexcept { return true; }
};
