#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

// The object model's root class. Here the owner is only stored and handed
// back to the caller's sender, so the containers need nothing of it.
class Object;
class ListenerList;

// One user's link into an asset's list: the user embeds the node and the
// asset reaches the user's owner object through it.
class ListenerNode
{
public:
    explicit ListenerNode(Object* owner) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    ~ListenerNode() { Unlink(); }
    ListenerNode(const ListenerNode&) = delete;
    ListenerNode& operator=(const ListenerNode&) = delete;

    // Leaves its list, if any; the list's last entry takes its place.
    void Unlink();

    bool IsLinked() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }
    ListenerList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class ListenerList;
    Object* m_Owner;
    ListenerList* m_List; // null when unlinked
    int32_t m_Index;      // -1 when unlinked
};

// The two-way links between an object and the objects it notifies: entries
// point either at a ListenerNode or at another ListenerList, and each entry
// knows where its partner keeps the link back, so removal is O(1) on both
// sides. Lists and nodes must stay in place while linked.
class ListenerList
{
public:
    struct Entry
    {
        void* target;      // a ListenerNode when backIndex is -1, else a ListenerList
        int32_t backIndex; // the mirror entry's position in the partner list
    };
    enum : int32_t
    {
        kNodeEntry = -1,
    };

    explicit ListenerList(Object* owner) : m_Owner(owner) {}
    ~ListenerList() { Clear(); }
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    // Moves the node here from whatever list it was in.
    void AddNode(ListenerNode& node);
    // Each list gets an entry for the other.
    static void LinkLists(ListenerList& a, ListenerList& b);
    // Swap-remove of this side only: the last entry moves into place and its
    // partner learns the new position. Removing a link to another list leaves
    // that list's mirror entry to the caller (Clear removes both).
    void RemoveAt(size_t index);
    // Unlinks every node, takes the mirror entries out of the partner lists
    // and frees the storage.
    void Clear();
    void Reserve(size_t count) { m_Entries.Reserve(count); }

    Object* GetOwner() const { return m_Owner; }
    size_t Size() const { return m_Entries.Size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    // The object that a message for this entry goes to: the node's owner or
    // the partner list's owner.
    Object* PartnerOwner(size_t index) const;

    // Calls send(owner) for every entry's partner owner, last entry first.
    // Receivers may remove entries while this runs: after each call the walk
    // goes on below the current position and never past the current end, so
    // a receiver that unlinks itself does not see a second message.
    template<class Send>
    void SendMessageToAll(Send&& send)
    {
        size_t position = m_Entries.Size();
        while (position > 0)
        {
            send(PartnerOwner(position - 1));
            position = std::min<size_t>(m_Entries.Size(), position - 1);
        }
    }

private:
    Object* m_Owner;
    DynamicArray<Entry> m_Entries;
};
