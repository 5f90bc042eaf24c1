#pragma once
// The kit's multicast callbacks: a list of (receiver, function) entries.
// Set replaces the list, Add appends, Remove takes out the first equal
// entry; Invoke calls every entry in the order of adding. Entries are plain
// pairs, so invoking never allocates and two entries compare exactly.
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

    void Set(Entry entry)
    {
        m_Entries.clear();
        m_Entries.push_back(entry);
    }
    void Add(Entry entry) { m_Entries.push_back(entry); }
    void Remove(Entry entry)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (*it == entry)
            {
                m_Entries.erase(it);
                return;
            }
    }
    // Keeps the storage, so refilling a cleared list does not allocate.
    void Clear() { m_Entries.clear(); }
    bool IsEmpty() const { return m_Entries.empty(); }
    void Invoke(Args... args) const
    {
        // By index: a callback may add to the list it is called from.
        for (size_t i = 0; i < m_Entries.size(); ++i)
            m_Entries[i].function(m_Entries[i].receiver, args...);
    }

private:
    std::vector<Entry> m_Entries;
};

// An entry calling a member function of a receiver.
template<auto Member, class Receiver, class... Args>
typename KitCallbackList<Args...>::Entry KitCallbackTo(Receiver* receiver)
{
    return {receiver, [](void* r, Args... args) { (static_cast<Receiver*>(r)->*Member)(args...); }};
}
