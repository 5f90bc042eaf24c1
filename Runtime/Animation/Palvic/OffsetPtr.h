#pragma once
#include <cstddef>
#include <cstdint>

namespace palvic
{
// The link inside a block of runtime records: the signed byte distance from
// the pointer's own address to its target (0 = null), so a block of records
// copied or moved whole keeps every inner link. The second word holds the
// address the target had when the link was set; it is never written on
// access (constants are read by many workers at once) and never serialized.
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    // A copy points at the same target from its new address.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target != nullptr ? static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this)) : 0;
        m_Address = reinterpret_cast<uint64_t>(target);
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }
    int64_t Offset() const { return m_Offset; }

private:
    int64_t m_Offset = 0;
    uint64_t m_Address = 0;
};

// A count and the first of that many contiguous elements (null for none).
template<class T>
struct OffsetArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    uint32_t Size() const { return m_Count; }
    T* Data() const { return m_Data.Get(); }
    T& operator[](size_t index) const { return m_Data.Get()[index]; }
};
} // namespace palvic
