#pragma once
// An intrusive doubly linked list: items carry their own links, so adding
// and removing never allocate. Walks use the list's one built-in cursor (the
// next item is fetched before the caller works on the current one, so the
// current item may be removed) or any number of iterators, which the list
// hands out from a pool of its own and keeps valid when the item under them
// is removed. The list never owns its items; it owns its iterators.
#include <algorithm>
#include <cstdint>
#include <vector>

template<class T>
class ILinkedListItem
{
public:
    virtual T* get_prev() = 0;
    virtual void set_prev(T* item) = 0;
    virtual T* get_next() = 0;
    virtual void set_next(T* item) = 0;

protected:
    ~ILinkedListItem() = default;
};

template<class T>
class PooledLinkedList;

template<class T>
class LinkedListIterator
{
public:
    // True when there is nothing to walk.
    bool Begin(PooledLinkedList<T>* l)
    {
        list = l;
        current = l->get_Head();
        return current == nullptr;
    }
    T* get_Current() const { return current; }
    void set_Current(T* item) { current = item; }
    bool get_Done() const { return current == nullptr; }

    // Steps on; at the end the iterator goes back to its list's pool.
    bool Next()
    {
        if (current != nullptr)
        {
            current = current->get_next();
            if (current != nullptr)
                return true;
        }
        list->End(this);
        return false;
    }
    // Steps on without ever returning to the pool.
    bool NextNoRemove()
    {
        if (current == nullptr)
            return false;
        current = current->get_next();
        return current != nullptr;
    }
    void End() { list->End(this); }

    T* current = nullptr;
    PooledLinkedList<T>* list = nullptr;
};

template<class T>
class PooledLinkedList
{
public:
    PooledLinkedList() = default;
    PooledLinkedList(const PooledLinkedList&) = delete;
    PooledLinkedList& operator=(const PooledLinkedList&) = delete;
    ~PooledLinkedList()
    {
        for (LinkedListIterator<T>* it : iteratorsInUse)
            delete it;
        for (LinkedListIterator<T>* it : freeIterators)
            delete it;
    }

    int32_t get_Count() const { return count; }
    bool get_Empty() const { return head == nullptr; }
    T* get_Head() const { return head; }
    T* get_Current() const { return cur; }
    void set_Current(T* item) { cur = item; }

    // Pushes at the front; the item's own links are taken as they are.
    void Add(T* item)
    {
        if (head == nullptr)
            head = item;
        else
        {
            item->set_next(head);
            head->set_prev(item);
            head = item;
        }
        ++count;
    }

    void Remove(T* item)
    {
        if (item == nullptr || head == nullptr)
            return;
        if (head == item)
        {
            head = item->get_next();
            for (LinkedListIterator<T>* it : iteratorsInUse)
                if (it->current == item)
                    it->current = item->get_next();
        }
        else
        {
            // An iterator on the removed item stands on its predecessor, so
            // its next step yields the removed item's successor.
            for (LinkedListIterator<T>* it : iteratorsInUse)
                if (it->current == item)
                    it->current = item->get_prev();
            T* p = item->get_prev();
            T* n = item->get_next();
            if (n != nullptr)
            {
                if (p != nullptr)
                    p->set_next(n);
                n->set_prev(p);
            }
            else if (p != nullptr)
                p->set_next(nullptr);
        }
        item->set_next(nullptr);
        item->set_prev(nullptr);
        --count;
    }

    void Clear()
    {
        count = 0;
        if (head == nullptr)
            return;
        cur = head;
        head = nullptr;
        while (cur != nullptr)
        {
            T* following = cur->get_next();
            cur->set_prev(nullptr);
            cur->set_next(nullptr);
            cur = following;
        }
    }

    bool Rewind()
    {
        cur = head;
        if (cur != nullptr)
        {
            next = cur->get_next();
            return true;
        }
        next = nullptr;
        return false;
    }
    bool MoveNext()
    {
        cur = next;
        if (cur == nullptr)
            return false;
        next = cur->get_next();
        return true;
    }

    LinkedListIterator<T>* Begin()
    {
        LinkedListIterator<T>* it;
        if (!freeIterators.empty())
        {
            it = freeIterators.back();
            freeIterators.pop_back();
        }
        else
            it = new LinkedListIterator<T>();
        iteratorsInUse.push_back(it);
        it->Begin(this);
        return it;
    }
    void End(LinkedListIterator<T>* it)
    {
        // Most walks end the iterator they began last.
        if (!iteratorsInUse.empty() && iteratorsInUse.back() == it)
            iteratorsInUse.pop_back();
        else
        {
            auto found = std::find(iteratorsInUse.begin(), iteratorsInUse.end(), it);
            if (found == iteratorsInUse.end())
                return;
            iteratorsInUse.erase(found);
        }
        freeIterators.push_back(it);
    }

    std::vector<LinkedListIterator<T>*> iteratorsInUse;
    std::vector<LinkedListIterator<T>*> freeIterators;
    T* head = nullptr;
    T* cur = nullptr;
    T* next = nullptr;
    int32_t count = 0;
};

// Wraps a value that cannot carry links itself.
template<class T>
class LinkedListNode : public ILinkedListItem<LinkedListNode<T>>
{
public:
    LinkedListNode() = default;
    explicit LinkedListNode(T value) : val(value) {}
    LinkedListNode* get_prev() override { return m_Prev; }
    void set_prev(LinkedListNode* item) override { m_Prev = item; }
    LinkedListNode* get_next() override { return m_Next; }
    void set_next(LinkedListNode* item) override { m_Next = item; }

    T val{};

private:
    LinkedListNode* m_Prev = nullptr;
    LinkedListNode* m_Next = nullptr;
};
