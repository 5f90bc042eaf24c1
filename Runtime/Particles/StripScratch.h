#pragma once
// A per-draw copy of a point list: on the stack while it is small, else in
// temporary memory. Empty (null data) when the memory could not be had.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"

class StripScratch
{
public:
    // Stack room for this many points.
    static constexpr size_t kStackPoints = 165;

    explicit StripScratch(size_t count) : m_Count(count)
    {
        if (count <= kStackPoints)
            m_Points = m_Stack;
        else
        {
            m_Heap = static_cast<Vector3f*>(AllocateWithLabel(count * sizeof(Vector3f), 16, kMemTempAlloc,
                                                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            m_Points = m_Heap;
        }
    }
    ~StripScratch() { FreeWithLabel(m_Heap, kMemTempAlloc); }
    StripScratch(const StripScratch&) = delete;
    StripScratch& operator=(const StripScratch&) = delete;

    Vector3f* Data() { return m_Points; }
    size_t Size() const { return m_Count; }

private:
    Vector3f m_Stack[kStackPoints];
    Vector3f* m_Heap = nullptr;
    Vector3f* m_Points = nullptr;
    size_t m_Count;
};
