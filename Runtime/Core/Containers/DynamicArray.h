#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The engine's growable array. Storage is charged to a memory label
// ("DynamicArray" unless the owner names another) and may be borrowed: the top
// bit of the capacity then marks memory the array does not own, which it never
// frees or resizes, only copies away from when it must grow.
//
// Elements are moved as raw bytes, so T must stay valid when its bytes are
// copied elsewhere (no pointers into itself). When growing fails the memory
// manager has reported it; the array then stays as it was.
template<class T>
class DynamicArray
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    DynamicArray() : DynamicArray(kMemDynamicArray) {}
    explicit DynamicArray(MemoryLabel label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    DynamicArray(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : DynamicArray(label)
    {
        ResizeInitialized(count, value);
    }
    DynamicArray(const DynamicArray& other) : DynamicArray(other.m_Label) { Assign(other.begin(), other.end()); }
    DynamicArray(DynamicArray&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~DynamicArray() { Clear(); }

    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
            Assign(other.begin(), other.end());
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            Swap(other);
        }
        return *this;
    }

    size_t Size() const { return m_Size; }
    size_t size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    size_t Capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool OwnsData() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemoryLabel Label() const { return m_Label; }
    // Only while the array holds no storage of its own.
    void SetLabel(MemoryLabel label)
    {
        if (m_Data == nullptr || !OwnsData())
            m_Label = label;
    }

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    // An index past the end is a fault of the caller's code: checked where
    // assertions are (test, sanitizer and debug builds).
    T& operator[](size_t i)
    {
        ORVEL_ASSERT(i < m_Size, "DynamicArray index past the end");
        return m_Data[i];
    }
    const T& operator[](size_t i) const
    {
        ORVEL_ASSERT(i < m_Size, "DynamicArray index past the end");
        return m_Data[i];
    }
    T& Front() { return (*this)[0]; }
    const T& Front() const { return (*this)[0]; }
    T& Back() { return (*this)[m_Size - 1]; }
    const T& Back() const { return (*this)[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Raises the capacity to exactly `count` when it is smaller. Owned storage
    // is reallocated; borrowed storage is copied into a new owned block.
    bool Reserve(size_t count)
    {
        if (count <= Capacity())
            return true;
        if (count > kMaxCount)
            return ReportUnsizable();
        const size_t bytes = count * sizeof(T);
        T* data;
        if (OwnsData())
        {
            data = static_cast<T*>(ReallocateWithLabel(m_Data, bytes, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
        }
        else
        {
            data = static_cast<T*>(AllocateWithLabel(bytes, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
            if (data != nullptr && m_Size != 0)
                std::memcpy(static_cast<void*>(data), m_Data, m_Size * sizeof(T));
        }
        if (data == nullptr)
            return false;
        m_Data = data;
        m_Capacity = count;
        return true;
    }

    // New elements are copies of `fill`. When the array must grow and
    // `doubleGrowth` is set, the capacity doubles if that is enough.
    void ResizeInitialized(size_t count, const T& fill = T(), bool doubleGrowth = false)
    {
        if (count > Capacity() && LiesInStorage(&fill))
        {
            const T copy(fill);
            ResizeInitialized(count, copy, doubleGrowth);
            return;
        }
        const size_t oldSize = m_Size;
        if (!ResizeStorage(count, doubleGrowth))
            return;
        for (size_t i = oldSize; i < count; ++i)
            new (m_Data + i) T(fill);
    }
    void Resize(size_t count, const T& fill, bool doubleGrowth) { ResizeInitialized(count, fill, doubleGrowth); }

    // New elements are left as the allocator gave them, for callers that
    // write every byte (bulk reads, conversions).
    void ResizeUninitialized(size_t count, bool doubleGrowth = false) { ResizeStorage(count, doubleGrowth); }

    // An element of the array itself may be appended: it is copied before
    // growing moves the storage it lies in.
    void PushBack(const T& value)
    {
        if (m_Size >= Capacity() && LiesInStorage(&value))
        {
            const T copy(value);
            PushBack(copy);
            return;
        }
        if (T* slot = GrowByOne())
            new (slot) T(value);
    }
    template<class... Args>
    T* EmplaceBack(Args&&... args)
    {
        if constexpr (sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, T> && ...))
        {
            if (m_Size >= Capacity() && (LiesInStorage(&args) && ...))
            {
                T copy(std::forward<Args>(args)...);
                return EmplaceBack(std::move(copy));
            }
        }
        T* slot = GrowByOne();
        if (slot != nullptr)
            new (slot) T(std::forward<Args>(args)...);
        return slot;
    }
    // Appends one default-initialised element and returns its address (null
    // when the array could not grow).
    T* PushBackSlot()
    {
        T* slot = GrowByOne();
        if (slot != nullptr)
            new (slot) T;
        return slot;
    }
    void PopBack()
    {
        if (m_Size != 0)
            m_Data[--m_Size].~T();
    }

    // Inserts copies of [first, last) before `at`; the capacity grows to
    // twice its value, or to the needed size when that is larger. Returns the
    // position of the first inserted element.
    iterator InsertRange(iterator at, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(at - m_Data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_Data + index;
        if (first >= m_Data && first < m_Data + m_Size)
        {
            // The range lies inside this array: copy it out of harm's way.
            DynamicArray copy(m_Label);
            copy.Assign(first, last);
            if (copy.Size() != count)
                return m_Data + index;
            return InsertRange(m_Data + index, copy.begin(), copy.end());
        }
        if (m_Size + count > Capacity())
        {
            const size_t doubled = Capacity() * 2;
            if (!Reserve(doubled > m_Size + count ? doubled : m_Size + count))
                return m_Data + index;
        }
        std::memmove(static_cast<void*>(m_Data + index + count), m_Data + index, (m_Size - index) * sizeof(T));
        for (size_t i = 0; i < count; ++i)
            new (m_Data + index + i) T(first[i]);
        m_Size += count;
        return m_Data + index;
    }
    iterator Insert(iterator at, const T& value)
    {
        T copy(value);
        return InsertRange(at, &copy, &copy + 1);
    }

    iterator Erase(iterator first, iterator last)
    {
        const size_t count = static_cast<size_t>(last - first);
        for (iterator it = first; it != last; ++it)
            it->~T();
        std::memmove(static_cast<void*>(first), last, static_cast<size_t>(end() - last) * sizeof(T));
        m_Size -= count;
        return first;
    }
    iterator Erase(iterator at) { return Erase(at, at + 1); }

    // Replaces the contents with copies of [first, last).
    void Assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (first >= m_Data && first < m_Data + m_Size)
        {
            DynamicArray copy(m_Label);
            copy.Assign(first, last);
            Assign(copy.begin(), copy.end());
            return;
        }
        // Never write over borrowed memory: the copy gets storage of its own.
        if (!OwnsData())
            Clear();
        DestroyElements(0);
        if (!Reserve(count))
            return;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
    }

    // Frees owned storage and refers to [first, last) without owning it.
    void Borrow(T* first, T* last)
    {
        Clear();
        m_Data = first;
        m_Size = static_cast<size_t>(last - first);
        m_Capacity = m_Size | kBorrowedBit;
    }
    void AssignExternal(T* first, T* last) { Borrow(first, last); }

    // Frees owned storage under the array's label; the array is then empty
    // with no storage.
    void Clear()
    {
        if (OwnsData())
        {
            DestroyElements(0);
            FreeWithLabel(m_Data, m_Label);
        }
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void Swap(DynamicArray& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr uint64_t kBorrowedBit = uint64_t(1) << 63;
    static constexpr int kAlignment = alignof(T) > 8 ? static_cast<int>(alignof(T)) : 8;
    static constexpr size_t kMaxCount = (size_t(1) << 62) / sizeof(T);

    bool ReportUnsizable() const
    {
        // A byte count that cannot even be formed: a request no allocator can
        // serve makes the manager report it like any failed allocation.
        AllocateWithLabel(~size_t(0), kAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
        return false;
    }

    bool LiesInStorage(const T* p) const { return p >= m_Data && p < m_Data + m_Size; }

    void DestroyElements(size_t from)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_t i = from; i < m_Size; ++i)
                m_Data[i].~T();
        }
        if (from < m_Size)
            m_Size = from;
    }

    bool ResizeStorage(size_t count, bool doubleGrowth)
    {
        if (count > Capacity())
        {
            const size_t doubled = Capacity() * 2;
            if (!Reserve(doubleGrowth && doubled > count ? doubled : count))
                return false;
        }
        DestroyElements(count);
        m_Size = count;
        return true;
    }

    T* GrowByOne()
    {
        if (m_Size + 1 > Capacity() && !Reserve(Capacity() == 0 ? 1 : Capacity() * 2))
            return nullptr;
        return m_Data + m_Size++;
    }

    T* m_Data;
    MemoryLabel m_Label;
    uint64_t m_Size;
    uint64_t m_Capacity;
};
