#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>
#include "Runtime/Misc/InputAxis.h"
#include "Runtime/Misc/InputAxisList.h"

// Finds the axes of one name without comparing the name against every axis:
// a small open-addressing table from a name's hash to the first axis of that
// name, and for every axis the next one of the same name, in list order.
// Built from an axis list and rebuilt when the list has counted an edit since
// (or the index is marked changed); a found axis is always checked against
// the name, and a check that fails rebuilds the index.
class AxisNameIndex
{
public:
    enum : int32_t
    {
        kNone = -1,
    };

    void MarkChanged() { m_Built = false; }

    // The first axis of `axes` named `name` (kNone when there is none); Next
    // then walks the others of that name in list order. The walk must check
    // each axis it gets with Named: one that fails was renamed, through an
    // axis reference kept across a query, since the index was built, and the
    // caller then asks again after MarkChanged.
    int32_t First(const InputAxisList& axes, std::string_view name)
    {
        const uint32_t hash = Hash(name);
        int32_t found = kNone;
        if (IsCurrent(axes))
        {
            found = Find(axes, name, hash);
            if (found != kNone)
                return found;
        }
        return FirstAfterRebuild(axes, name, hash, found);
    }
    int32_t Next(int32_t axis) const { return m_NextSameName[static_cast<size_t>(axis)]; }
    // First without the slow side, for the queries' inline path: the first
    // axis named `name` when the index is current and knows the name, else
    // kNone (the caller then asks First).
    int32_t FirstIfKnown(const InputAxisList& axes, std::string_view name) const
    {
        return IsCurrent(axes) ? Find(axes, name, Hash(name)) : kNone;
    }

    static uint32_t Hash(std::string_view name);
    static bool Named(const InputAxis& axis, std::string_view name)
    {
        return axis.m_Name.size() == name.size() && SameBytes(axis.m_Name.data(), name.data(), name.size());
    }

private:
    struct Slot
    {
        uint32_t hash;
        int32_t first;
    };

    static bool SameBytes(const char* a, const char* b, size_t size);
    void Build(const InputAxisList& axes);
    int32_t Find(const InputAxisList& axes, std::string_view name, uint32_t hash) const;
    // The slow side of First: a stale index, a name it does not know, or a
    // chain that no longer holds.
    int32_t FirstAfterRebuild(const InputAxisList& axes, std::string_view name, uint32_t hash, int32_t found);
    // The length is compared as well so that Next never walks past the list.
    bool IsCurrent(const InputAxisList& axes) const
    {
        return m_Built && m_BuiltAtEdit == axes.EditCount() && m_Count == axes.size();
    }

    bool m_Built = false;
    uint64_t m_BuiltAtEdit = 0;
    size_t m_Count = 0;
    std::vector<Slot> m_Slots;
    std::vector<int32_t> m_NextSameName;
};

// The name test of every axis query: byte for byte, case kept.
bool AxisNamed(const InputAxis& axis, std::string_view name);

// Byte equality of two texts of `size` bytes, in overlapping words: axis
// names are short, and a library call would cost more than the comparison.
inline bool AxisNameIndex::SameBytes(const char* a, const char* b, size_t size)
{
    if (size >= 8)
    {
        for (size_t i = 0; i + 8 < size; i += 8)
        {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        uint64_t x, y;
        std::memcpy(&x, a + size - 8, 8);
        std::memcpy(&y, b + size - 8, 8);
        return x == y;
    }
    if (size >= 4)
    {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + size - 4, 4);
        std::memcpy(&y1, b + size - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < size; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline uint32_t AxisNameIndex::Hash(std::string_view name)
{
    // The first and last bytes (up to eight each, overlapping for short
    // names) and the length: axis names are short and differ at their ends.
    const size_t size = name.size();
    const char* p = name.data();
    uint64_t head = 0;
    uint64_t tail = 0;
    if (size >= 8)
    {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + size - 8, 8);
    }
    else if (size >= 4)
    {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + size - 4, 4);
        head = a;
        tail = b;
    }
    else if (size > 0)
    {
        head = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[size / 2])) << 8 |
               static_cast<uint64_t>(static_cast<uint8_t>(p[size - 1])) << 16;
    }
    const uint64_t mixed = head * 0x9E3779B97F4A7C15ull ^ (tail + size) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
}

inline int32_t AxisNameIndex::Find(const InputAxisList& axes, std::string_view name, uint32_t hash) const
{
    const size_t mask = m_Slots.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask)
    {
        const Slot& slot = m_Slots[s];
        if (slot.first == kNone)
            return kNone;
        if (slot.hash == hash && Named(axes[static_cast<size_t>(slot.first)], name))
            return slot.first;
    }
}
