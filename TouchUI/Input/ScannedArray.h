#pragma once
// A flat array in memory the script heap's collector scans: records that
// hold references to script objects (pointer records hold controls and
// colliders) keep them visible to the collector. The runtime has no
// two-dimensional arrays; callers index rows themselves.
#include <cstddef>
#include <new>
#include <type_traits>
#include "Platform/ScriptRuntime/GcHeap.h"

template<class T>
class ScannedArray
{
    static_assert(std::is_trivially_destructible_v<T>, "the collector's memory is released without destructors");

public:
    ScannedArray() = default;
    ~ScannedArray() { Release(); }
    ScannedArray(const ScannedArray&) = delete;
    ScannedArray& operator=(const ScannedArray&) = delete;
    // The elements change owner; the source is left empty.
    ScannedArray(ScannedArray&& other) noexcept : m_Items(other.m_Items), m_Count(other.m_Count)
    {
        other.m_Items = nullptr;
        other.m_Count = 0;
    }
    ScannedArray& operator=(ScannedArray&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Items = other.m_Items;
            m_Count = other.m_Count;
            other.m_Items = nullptr;
            other.m_Count = 0;
        }
        return *this;
    }

    // `count` value-initialised elements; the previous ones are dropped.
    void Assign(size_t count)
    {
        Release();
        if (count == 0)
            return;
        Durnex::Gc::Initialize();
        void* memory = Durnex::Gc::AllocateUncollectable(sizeof(T) * count);
        if (memory == nullptr)
            return; // out of memory: the table stays empty and nothing is polled
        m_Items = static_cast<T*>(memory);
        for (size_t i = 0; i < count; ++i)
            new (m_Items + i) T{};
        m_Count = count;
    }
    void Release()
    {
        if (m_Items != nullptr)
            Durnex::Gc::FreeUncollectable(m_Items);
        m_Items = nullptr;
        m_Count = 0;
    }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    T& operator[](size_t index) { return m_Items[index]; }
    const T& operator[](size_t index) const { return m_Items[index]; }

private:
    T* m_Items = nullptr;
    size_t m_Count = 0;
};
