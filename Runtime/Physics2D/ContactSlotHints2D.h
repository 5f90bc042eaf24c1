#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class b2Contact;

// The record slot last found for each touching library contact, kept by the
// contact listener. Open addressing over a power-of-two array with linear
// probing, at most half full; an erase moves the later entries of its run
// back, so no lookup passes over a deleted entry. The step's solve visits
// the contacts in the world's list order, so the listener asks the cache for
// the next contact's entry while it works on the current one (`Prefetch`).
class ContactSlotHints2D
{
public:
    static constexpr uint32_t kNone = ~uint32_t(0);

    // kNone when the contact has no entry.
    uint32_t Find(const b2Contact* contact) const
    {
        if (m_Count == 0)
            return kNone;
        for (size_t i = Home(contact);; i = (i + 1) & m_Mask)
        {
            const Entry& entry = m_Entries[i];
            if (entry.contact == contact)
                return entry.slot;
            if (entry.contact == nullptr)
                return kNone;
        }
    }
    // Enters or replaces the contact's slot.
    void Set(const b2Contact* contact, uint32_t slot)
    {
        if ((m_Count + 1) * 2 > m_Entries.size())
            Grow();
        size_t i = Home(contact);
        while (m_Entries[i].contact != nullptr && m_Entries[i].contact != contact)
            i = (i + 1) & m_Mask;
        if (m_Entries[i].contact == nullptr)
            ++m_Count;
        m_Entries[i] = Entry{contact, slot};
    }
    void Erase(const b2Contact* contact)
    {
        if (m_Count == 0)
            return;
        size_t hole = Home(contact);
        while (m_Entries[hole].contact != contact)
        {
            if (m_Entries[hole].contact == nullptr)
                return;
            hole = (hole + 1) & m_Mask;
        }
        // Each later entry of the run whose home does not lie after the
        // hole (cyclically, up to the entry itself) moves into it.
        for (size_t i = (hole + 1) & m_Mask; m_Entries[i].contact != nullptr; i = (i + 1) & m_Mask)
        {
            const size_t home = Home(m_Entries[i].contact);
            if (((i - home) & m_Mask) >= ((i - hole) & m_Mask))
            {
                m_Entries[hole] = m_Entries[i];
                hole = i;
            }
        }
        m_Entries[hole] = Entry{nullptr, kNone};
        --m_Count;
    }
    // Asks the cache for the line a lookup of the contact starts on (any
    // contact, null too: a prefetch never faults, and a branch around it
    // would let the compiler drop it).
    void Prefetch(const b2Contact* contact) const
    {
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(m_Entries.data()) +
                                                         Home(contact) * sizeof(Entry)));
    }
    size_t Size() const { return m_Count; }
    // Gives the memory back.
    void Clear()
    {
        std::vector<Entry>().swap(m_Entries);
        m_Count = 0;
        m_Mask = 0;
        m_Shift = 63;
    }

private:
    struct Entry
    {
        const b2Contact* contact;
        uint32_t slot;
    };

    // The multiplicative hash's top bits: neighbouring allocations spread.
    // Within the array once it has entries (0 or 1 before).
    size_t Home(const b2Contact* contact) const
    {
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(contact)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> m_Shift);
    }
    void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_Entries);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_Entries.assign(capacity, Entry{nullptr, kNone});
        m_Mask = capacity - 1;
        m_Shift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
        m_Count = 0;
        for (const Entry& entry : old)
            if (entry.contact != nullptr)
                Set(entry.contact, entry.slot);
    }

    std::vector<Entry> m_Entries;
    size_t m_Count = 0;
    size_t m_Mask = 0;
    unsigned m_Shift = 63;
};
