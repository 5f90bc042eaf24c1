/*
 * Keeps the two ends of each link in step while entries are added, moved and dropped. A node
 * stores its position in the list and a list entry stores its mirror's position in the partner, so
 * moving an entry means writing its new position to the other end. RemoveAt does this for the
 * entry it moves; Unlink and Clear rely on it.
 */
#include "Runtime/Core/Containers/ListenerList.h"
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"

void ListenerNode::Unlink()
{
    // RemoveAt needs the old index and leaves the departing node's fields alone, so they are reset
    // only afterwards.
    if (m_List != nullptr)
        m_List->RemoveAt(static_cast<size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

void ListenerList::AddNode(ListenerNode& node)
{
    // Must precede reading the size: if the node is already in this list, unlinking shrinks it and
    // changes the index the node will get.
    node.Unlink();
    const size_t before = m_Entries.Size();
    m_Entries.PushBack(Entry{&node, kNodeEntry});
    if (m_Entries.Size() == before)
        return; // the memory manager has reported it; the node stays unlinked
    node.m_List = this;
    node.m_Index = static_cast<int32_t>(before);
}

void ListenerList::LinkLists(ListenerList& a, ListenerList& b)
{
    ORVEL_GUARD(!(&a == &b), "ListenerList: a list cannot be linked to itself");
    // Both positions are taken before either push, as each entry stores the other's index: with
    // sizes 2 and 5, a[2] gets back index 5 and b[5] gets 2.
    const int32_t positionInA = static_cast<int32_t>(a.m_Entries.Size());
    const int32_t positionInB = static_cast<int32_t>(b.m_Entries.Size());
    // Room on both sides first, so a failed allocation never leaves half a link.
    if (!a.m_Entries.Reserve(a.m_Entries.Size() + 1) || !b.m_Entries.Reserve(b.m_Entries.Size() + 1))
        return;
    a.m_Entries.PushBack(Entry{&b, positionInB});
    b.m_Entries.PushBack(Entry{&a, positionInA});
}

void ListenerList::RemoveAt(size_t index)
{
    const size_t count = m_Entries.Size();
    ORVEL_GUARD(index < count,
                "ListenerList: no entry " + std::to_string(index) + " in a list of " + std::to_string(count));
    const size_t last = count - 1;
    // Removing entry 1 of 4 moves entry 3 into slot 1 and tells its partner 1; removing the last
    // entry moves nothing.
    if (index != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.backIndex == kNodeEntry)
            static_cast<ListenerNode*>(moved.target)->m_Index = static_cast<int32_t>(index);
        else
            static_cast<ListenerList*>(moved.target)->m_Entries[static_cast<size_t>(moved.backIndex)].backIndex =
                static_cast<int32_t>(index);
    }
    m_Entries.PopBack();
}

void ListenerList::Clear()
{
    // Partners only rewrite back indices here while we walk, never the targets.
    for (size_t i = 0; i < m_Entries.Size(); ++i)
    {
        // Read afresh at each step, because an earlier RemoveAt on a partner linked twice may have
        // changed this back index.
        const Entry entry = m_Entries[i];
        if (entry.backIndex == kNodeEntry)
        {
            ListenerNode* node = static_cast<ListenerNode*>(entry.target);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<ListenerList*>(entry.target)->RemoveAt(static_cast<size_t>(entry.backIndex));
        }
    }
    m_Entries.Clear();
}

Object* ListenerList::PartnerOwner(size_t index) const
{
    const Entry& entry = m_Entries[index];
    if (entry.backIndex == kNodeEntry)
        return static_cast<const ListenerNode*>(entry.target)->m_Owner;
    return static_cast<const ListenerList*>(entry.target)->m_Owner;
}
