#pragma once
#include <cstddef>

// Intrusive doubly linked list node: {previous, next, owner}. A node in no
// list has both links null. A list head (ListHead) is a node without an
// owner whose links point to itself when the list is empty; its previous is
// the last element and its next the first.
template<class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    // Unlinks the node; a node in no list stays as it is.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    // Inserts this node before `position` (which is in a list or a head).
    void InsertBefore(ListNode& position)
    {
        RemoveFromList();
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

    // For list heads and the safe iteration of the behaviour managers only.
    void SetLinksRaw(ListNode* prev, ListNode* next)
    {
        m_Prev = prev;
        m_Next = next;
    }

private:
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

// A circular list of ListNode<T>, walked from the first node inserted
// (or re-inserted) longest ago to the most recent one.
template<class T>
class ListHead
{
public:
    typedef ListNode<T> Node;

    ListHead() { m_Root.SetLinksRaw(&m_Root, &m_Root); }
    // Leaves the remaining nodes unlinked rather than pointing at a dead head.
    ~ListHead() { Clear(); }
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;

    bool IsEmpty() const { return m_Root.GetNext() == &m_Root; }
    void PushBack(Node& node) { node.InsertBefore(m_Root); }
    void PushFront(Node& node) { node.InsertBefore(*m_Root.GetNext()); }
    Node* First() const { return IsEmpty() ? nullptr : m_Root.GetNext(); }
    Node* Last() const { return IsEmpty() ? nullptr : m_Root.GetPrev(); }
    // The node after `node`, or null at the end.
    Node* Next(const Node* node) const { return node->GetNext() == &m_Root ? nullptr : node->GetNext(); }
    const Node* End() const { return &m_Root; }

    size_t Count() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.GetNext(); node != &m_Root; node = node->GetNext())
            ++count;
        return count;
    }

    // Unlinks every node.
    void Clear()
    {
        while (!IsEmpty())
            m_Root.GetNext()->RemoveFromList();
    }

    // Moves every node of `other` to the end of this list, in order.
    void SpliceBack(ListHead& other)
    {
        if (other.IsEmpty())
            return;
        Node* first = other.m_Root.GetNext();
        Node* last = other.m_Root.GetPrev();
        Node* myLast = m_Root.GetPrev();
        myLast->SetLinksRaw(myLast->GetPrev(), first);
        first->SetLinksRaw(myLast, first->GetNext());
        last->SetLinksRaw(last->GetPrev(), &m_Root);
        m_Root.SetLinksRaw(last, m_Root.GetNext());
        other.m_Root.SetLinksRaw(&other.m_Root, &other.m_Root);
    }

    // Exchanges the contents of two lists, repairing the self-links of empty ones.
    void Swap(ListHead& other)
    {
        ListHead temporary;
        temporary.SpliceBack(*this);
        SpliceBack(other);
        other.SpliceBack(temporary);
    }

private:
    Node m_Root;
};
