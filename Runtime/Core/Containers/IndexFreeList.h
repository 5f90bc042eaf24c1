#pragma once
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

// Hands out small nonzero ids and takes them back; the id released last is
// handed out first. Entry i of the links holds the next free id after i, so
// the free ids form a chain through the array and cost no extra memory.
class IndexFreeList
{
public:
    IndexFreeList();

    // A free id, never 0; 0 only when the links could not grow (the memory
    // manager has reported it).
    uint32_t Acquire();
    // Ids never handed out (0, or past the last one) are refused with an error.
    void Release(uint32_t id);

private:
    DynamicArray<uint32_t> m_Links;
    uint32_t m_FreeHead;
};
