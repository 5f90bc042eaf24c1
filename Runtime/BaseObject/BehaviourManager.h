#pragma once
#include <cstddef>
#include <map>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledAllocator.h"
#include "Runtime/Core/Containers/ListNode.h"

class GameObject;

// Walks a list while the visited code may add, remove or re-add any node.
// The iterator takes over every node of the list at once; each step hands
// the first remaining node back to the end of the list and returns it. A node
// removed before its turn is therefore skipped, and a node added to the list
// meanwhile is not visited in this walk. Nodes left when the walk ends early
// are unlinked rather than left pointing at the dead iterator.
template<class T>
class SafeListIterator
{
public:
    explicit SafeListIterator(ListHead<T>& list) : m_List(list), m_Current(nullptr) { m_Remaining.Swap(list); }
    // ~ListHead unlinks what is left.
    ~SafeListIterator() = default;
    SafeListIterator(const SafeListIterator&) = delete;
    SafeListIterator& operator=(const SafeListIterator&) = delete;

    // The next node to visit, now back in the list; null at the end.
    ListNode<T>* Next()
    {
        ListNode<T>* node = m_Remaining.First();
        if (node != nullptr)
            m_List.PushBack(*node);
        m_Current = node;
        return node;
    }
    ListNode<T>* GetCurrent() const { return m_Current; }
    bool IsDone() const { return m_Remaining.IsEmpty(); }

private:
    ListHead<T>& m_List;
    ListHead<T> m_Remaining;
    ListNode<T>* m_Current;
};

// Behaviours that need one kind of per-frame call, grouped in queues by their
// execution-order index. Queues run in ascending index order; within a queue
// behaviours run in the order they joined. A behaviour that joins waits in its
// queue's pending list until the next pass starts.
class BaseBehaviourManager
{
public:
    typedef ListHead<Behaviour> BehaviourList;
    // Where a pass met one behaviour: the addresses the next pass fetches
    // ahead of time (never read through; they may be stale).
    struct PassHint
    {
        const Behaviour* behaviour;
        const BehaviourListNode* node;
        const GameObject* gameObject;
        ScriptingObjectPtr instance;
    };
    typedef DynamicArray<PassHint> PassHints;
    // Each list head is allocated on its own so that nodes may point at it
    // while the map rebalances.
    struct Queue
    {
        BehaviourList* live;
        BehaviourList* pending;
        // The last pass's order, for fetching ahead.
        PassHints hints;
    };
    typedef std::map<int, Queue, std::less<int>, LabelledAllocator<std::pair<const int, Queue>, kMemNewDelete>> QueueMap;

    BaseBehaviourManager() = default;
    // Frees the queues. Nodes still in them are unlinked, not left dangling.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass: every behaviour of every queue once, in order.
    virtual void Update() = 0;

    // Unlinks the node from wherever it is and appends it to the pending list
    // of the queue, which is created on first use.
    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    // Unlinks the node from wherever it is (live, pending or a running pass).
    void RemoveBehaviour(BehaviourListNode& node);
    // Moves every pending behaviour to the end of its queue's live list.
    void IntegrateLists();

    const QueueMap& GetQueues() const { return m_Queues; }
    // Live and pending behaviours over all queues.
    size_t CountBehaviours() const;

protected:
    // The pass: integrate, then call `Operation` on each live behaviour.
    template<void (Behaviour::*Operation)()>
    void CommonUpdate();

private:
    // Null, with a logged error, when there is no memory for a new queue.
    Queue* FindOrCreateQueue(int queueIndex);

    QueueMap m_Queues;
};

// Script Update, once per frame.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// FixedUpdate, once per fixed step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// LateUpdate, once per frame after the Update pass.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Update, once per frame after the native-to-script message queue is drained.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The four managers, made by Behaviour's class init and deleted by its
// cleanup. Asked for before the init (or after the cleanup), one is made on
// the spot with a logged error.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

void CreateBehaviourManagers();
void DestroyBehaviourManagers();
