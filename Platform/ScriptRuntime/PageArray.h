#pragma once
// Private: growable storage taken straight from the system's pages. Used
// while other threads are stopped, when a stopped thread may hold the C
// heap's lock, so it must not touch malloc.
#include <sys/mman.h>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Durnex
{
template<class T>
class PageArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PageArray() = default;
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    ~PageArray() { Release(); }

    bool Reserve(size_t capacity)
    {
        if (capacity <= m_Capacity)
            return true;
        const size_t bytes = (capacity * sizeof(T) + 4095) & ~size_t(4095);
        void* memory = m_Data == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                         : mremap(m_Data, m_Bytes, bytes, MREMAP_MAYMOVE);
        if (memory == MAP_FAILED)
            return false;
        m_Data = static_cast<T*>(memory);
        m_Bytes = bytes;
        m_Capacity = bytes / sizeof(T);
        return true;
    }
    // Zero-filled storage of exactly `count` elements (old contents dropped).
    bool ResetZeroed(size_t count)
    {
        Release();
        if (!Reserve(count))
            return false;
        m_Size = count;
        return true; // fresh anonymous pages are zero
    }
    bool PushBack(const T& value)
    {
        if (m_Size == m_Capacity && !Reserve(m_Capacity < 512 ? 512 : m_Capacity * 2))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    T PopBack() { return m_Data[--m_Size]; }
    void Clear() { m_Size = 0; }
    void Release()
    {
        if (m_Data != nullptr)
            munmap(m_Data, m_Bytes);
        m_Data = nullptr;
        m_Bytes = 0;
        m_Capacity = 0;
        m_Size = 0;
    }

    void Swap(PageArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Bytes, other.m_Bytes);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Size, other.m_Size);
    }

    T* Data() { return m_Data; }
    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    T& operator[](size_t index) { return m_Data[index]; }

private:
    T* m_Data = nullptr;
    size_t m_Bytes = 0;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
};

// A set of addresses (never 0) with open addressing over page storage.
class PageAddressSet
{
public:
    // False when the address was there already (or memory ran out).
    bool Insert(uintptr_t address)
    {
        if ((m_Count + 1) * 2 > m_Slots.Size() && !Grow())
            return false;
        if (!Place(m_Slots, address))
            return false;
        ++m_Count;
        return true;
    }
    void Clear()
    {
        m_Slots.Release();
        m_Count = 0;
    }

private:
    static size_t Hash(uintptr_t address) { return static_cast<size_t>((address >> 4) * 0x9E3779B97F4A7C15ull); }
    static bool Place(PageArray<uintptr_t>& slots, uintptr_t address)
    {
        const size_t mask = slots.Size() - 1;
        for (size_t i = Hash(address) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == address)
                return false;
            if (slots[i] == 0)
            {
                slots[i] = address;
                return true;
            }
        }
    }
    bool Grow()
    {
        PageArray<uintptr_t> bigger;
        if (!bigger.ResetZeroed(m_Slots.Size() == 0 ? 1024 : m_Slots.Size() * 2))
            return false;
        for (size_t i = 0; i < m_Slots.Size(); ++i)
        {
            if (m_Slots[i] != 0)
                Place(bigger, m_Slots[i]);
        }
        m_Slots.Swap(bigger); // the old slots go with `bigger`
        return true;
    }

    PageArray<uintptr_t> m_Slots;
    size_t m_Count = 0;
};
} // namespace Durnex
