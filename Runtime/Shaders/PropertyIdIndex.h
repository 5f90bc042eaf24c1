#pragma once
// A hash table from property id to the address of its value in an ordered
// map. Drawing reads every property through a sheet lookup, and a tree walk
// there costs a chain of dependent loads and branches per read; the map stays
// the store, since iteration and saving rely on its id order and its nodes
// keep their addresses.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Teolin
{
template <class Value>
class PropertyIdIndex
{
public:
    typedef std::map<int32_t, Value> Map;

    const Value* Find(int32_t id) const
    {
        if (m_Count == 0)
            return nullptr;
        for (size_t slot = SlotOf(id);; slot = (slot + 1) & m_Mask)
        {
            const Slot& entry = m_Slots[slot];
            if (entry.value == nullptr)
                return nullptr;
            if (entry.id == id)
                return entry.value;
        }
    }

    // For an id the map has just taken in.
    void Add(int32_t id, Value* value)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Resize(m_Slots.empty() ? kMinimumSlots : m_Slots.size() * 2);
        Insert(id, value);
    }

    // After the map lost entries or was copied: every address anew.
    void Rebuild(Map& map)
    {
        size_t slots = kMinimumSlots;
        while (map.size() * 2 > slots)
            slots *= 2;
        m_Slots.assign(map.empty() ? 0 : slots, Slot());
        m_Count = 0;
        SetMask();
        for (auto& entry : map)
            Insert(entry.first, &entry.second);
    }

    size_t GetCount() const { return m_Count; }

private:
    struct Slot
    {
        int32_t id = 0;
        Value* value = nullptr;
    };
    static const size_t kMinimumSlots = 8;

    size_t SlotOf(int32_t id) const
    {
        // Fibonacci hashing: ids are dense counters, and the high bits of the
        // product spread neighbours apart.
        return (static_cast<uint32_t>(id) * 2654435769u >> m_Shift) & m_Mask;
    }

    void SetMask()
    {
        m_Mask = m_Slots.empty() ? 0 : m_Slots.size() - 1;
        m_Shift = 32;
        for (size_t size = m_Slots.size(); size > 1; size >>= 1)
            --m_Shift;
    }

    void Resize(size_t slots)
    {
        std::vector<Slot> old(slots);
        old.swap(m_Slots);
        m_Count = 0;
        SetMask();
        for (const Slot& entry : old)
        {
            if (entry.value != nullptr)
                Insert(entry.id, entry.value);
        }
    }

    void Insert(int32_t id, Value* value)
    {
        size_t slot = SlotOf(id);
        while (m_Slots[slot].value != nullptr)
            slot = (slot + 1) & m_Mask;
        m_Slots[slot].id = id;
        m_Slots[slot].value = value;
        ++m_Count;
    }

    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
    size_t m_Mask = 0;
    uint32_t m_Shift = 32;
};
} // namespace Teolin
