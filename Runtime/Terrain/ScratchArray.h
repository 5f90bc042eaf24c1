#pragma once
// A build's short-lived array: on the stack while it is under 2000 bytes,
// else in temporary memory, released when it goes out of scope. The elements
// are trivial and start undefined; Data() is null when the temporary memory
// could not be had.
#include <cstddef>
#include <type_traits>
#include "Runtime/Core/Memory.h"

template<class T>
class ScratchArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "scratch elements are plain values");

public:
    static constexpr size_t kStackBytes = 2000;
    static constexpr size_t kStackCount = kStackBytes / sizeof(T);

    explicit ScratchArray(size_t count) : m_Count(count)
    {
        if (count * sizeof(T) < kStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
        {
            m_Heap = static_cast<T*>(AllocateWithLabel(count * sizeof(T), alignof(T) > 16 ? int(alignof(T)) : 16, kMemTempAlloc,
                                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            m_Data = m_Heap;
        }
    }
    ~ScratchArray()
    {
        if (m_Heap != nullptr)
            FreeWithLabel(m_Heap, kMemTempAlloc);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    size_t Size() const { return m_Count; }
    bool OnStack() const { return m_Data == reinterpret_cast<const T*>(m_Stack); }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Heap = nullptr;
    T* m_Data = nullptr;
    size_t m_Count;
};
