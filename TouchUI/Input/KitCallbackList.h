#pragma once
// The kit's multicast callbacks: a list of (receiver, function) entries.
// Set replaces the list, Add appends, Remove takes out the first equal
// entry; Invoke calls every entry in the order of adding. Entries are plain
// pairs, so invoking never allocates and two entries compare exactly.
// A callback may change the list it is called from: an entry removed
// meanwhile is not called, the ones after it are called once each, and
// entries added meanwhile wait for the next walk (a callback that adds
// itself again would otherwise keep its walk going for ever).
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template<class... Args>
class KitCallbackList
{
public:
    typedef void (*Function)(void* receiver, Args... args);
    struct Entry
    {
        void* receiver;
        Function function;
        bool operator==(const Entry& other) const { return receiver == other.receiver && function == other.function; }
    };

    KitCallbackList() = default;
    // Only the entries are copied: walks under way belong to the list walked.
    KitCallbackList(const KitCallbackList& other) : m_Entries(other.m_Entries) {}
    KitCallbackList& operator=(const KitCallbackList& other)
    {
        if (this != &other)
        {
            m_Entries = other.m_Entries;
            EndWalks();
        }
        return *this;
    }
    KitCallbackList(KitCallbackList&& other) noexcept : m_Entries(std::move(other.m_Entries)) {}
    KitCallbackList& operator=(KitCallbackList&& other) noexcept
    {
        if (this != &other)
        {
            m_Entries = std::move(other.m_Entries);
            EndWalks();
        }
        return *this;
    }

    void Set(Entry entry)
    {
        m_Entries.clear();
        m_Entries.push_back(entry);
        EndWalks();
    }
    void Add(Entry entry) { m_Entries.push_back(entry); }
    void Remove(Entry entry)
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i] == entry)
            {
                m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
                // Walks past the removed entry step back with the entries
                // after it, so none of them is skipped.
                for (Walk* walk = m_Walks; walk != nullptr; walk = walk->outer)
                {
                    if (i < walk->end)
                        --walk->end;
                    if (i < walk->next)
                        --walk->next;
                }
                return;
            }
    }
    // Keeps the storage, so refilling a cleared list does not allocate.
    void Clear()
    {
        m_Entries.clear();
        EndWalks();
    }
    bool IsEmpty() const { return m_Entries.empty(); }
    void Invoke(Args... args) const
    {
        // By index: a callback may add to or remove from the list it is
        // called from; Remove moves the walk's place and its end.
        Walk walk{0, m_Entries.size(), m_Walks, this};
        m_Walks = &walk;
        while (walk.next < std::min(walk.end, m_Entries.size()))
        {
            const Entry entry = m_Entries[walk.next++];
            entry.function(entry.receiver, args...);
        }
    }

private:
    struct Walk
    {
        size_t next;
        size_t end; // entries added during the walk lie past it
        Walk* outer;
        const KitCallbackList* list;
        ~Walk() { list->m_Walks = outer; }
    };
    // The replaced entries are not called any more; entries added after
    // this wait for the next walk, as with Add.
    void EndWalks()
    {
        for (Walk* walk = m_Walks; walk != nullptr; walk = walk->outer)
            walk->next = walk->end = m_Entries.size();
    }

    std::vector<Entry> m_Entries;
    mutable Walk* m_Walks = nullptr;
};

// An entry calling a member function of a receiver.
template<auto Member, class Receiver, class... Args>
typename KitCallbackList<Args...>::Entry KitCallbackTo(Receiver* receiver)
{
    return {receiver, [](void* r, Args... args) { (static_cast<Receiver*>(r)->*Member)(args...); }};
}
