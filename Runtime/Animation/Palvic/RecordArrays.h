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

// Gives the linked block back and clears the link.
template<class T>
void FreeRecordArray(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    if (!pointer.IsNull())
        allocator.Deallocate(pointer.Get());
    pointer.Set(nullptr);
}
} // namespace palvic
