#pragma once
// The arrays inside runtime records: allocated through the record's
// allocator with every element set, and given back through it.
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"

namespace palvic
{
// `count` elements, each a copy of `value`; null for 0. `failed` is set when
// memory was wanted and not had, so a creator can test once after all its
// arrays.
template<class T>
T* AllocateRecordArray(memory::Allocator& allocator, uint32_t count, const T& value, size_t alignment, bool& failed)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    if (elements == nullptr)
    {
        failed = true;
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T(value);
    return elements;
}

// Links `count` copies of `value` into `array` (an empty array for 0); false without memory.
template<class T>
bool AllocateRecordArray(OffsetArray<T>& array, memory::Allocator& allocator, uint32_t count, const T& value,
                         size_t alignment)
{
    bool failed = false;
    T* elements = AllocateRecordArray(allocator, count, value, alignment, failed);
    array.m_Count = failed ? 0 : count;
    array.m_Data.Set(elements);
    return !failed;
}

// The elements an array holds: its count, or 0 while its link is null.
template<class T>
uint32_t LinkedCount(const OffsetArray<T>& array)
{
    return array.Data() != nullptr ? array.Size() : 0;
}

// Gives a block back; null is ignored.
inline void FreeRecordBlock(memory::Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Gives the linked block back and clears the link.
template<class T>
void FreeRecordArray(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    if (!pointer.IsNull())
        allocator.Deallocate(pointer.Get());
    pointer.Set(nullptr);
}
} // namespace palvic
