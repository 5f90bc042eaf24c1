#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/Core/Containers.h"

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
    // Takes over `first` and every node after it; the nodes before it count
    // as visited already and stay where they are. Null takes over nothing.
    SafeListIterator(ListHead<T>& list, ListNode<T>* first) : m_List(list), m_Current(nullptr)
    {
        while (first != nullptr)
        {
            ListNode<T>* next = list.Next(first);
            m_Remaining.PushBack(*first);
            first = next;
        }
    }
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

// Which per-frame operation a pass runs.
enum class BehaviourPassKind : uint8_t
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

// What a pass may call in place of the behaviour's virtual operation: a
// behaviour kind that can describe its per-frame call by a few words (the
// script components) is called from the pass's own dense array, without
// touching the behaviour object or its game object. The call goes straight
// to the script runtime's invoker of the method, so it must do exactly what
// the virtual operation would do in the state the description was taken in;
// every change of that state moves the epoch below.
struct DirectBehaviourCall
{
    void* target = nullptr;
    const Durnex::Method* method = nullptr;
    // Null: the pass makes the virtual call.
    Durnex::Invoker invoker = nullptr;
};
// Fills `call` and answers true when the behaviour's operation of that kind
// may be made directly; false keeps the virtual call.
typedef bool (*DirectBehaviourCallDescriber)(Behaviour& behaviour, BehaviourPassKind kind, DirectBehaviourCall& call);
// Runs inside the pass's catch block when a described call threw: deals
// with what is in flight (a script exception is logged) so that the pass
// goes on with the next behaviour, or throws to end the pass. The call may
// have destroyed the behaviour: only the call's target is given.
typedef void (*DirectBehaviourCallFailure)(void* target, const Durnex::Method* method);
// One describer and failure handler per process (the scripting bridge
// installs its own); null removes them.
void SetDirectBehaviourCalls(DirectBehaviourCallDescriber describer, DirectBehaviourCallFailure failure);

// A counter moved on by everything that can change what a pass would call:
// joining or leaving a list, a behaviour's destruction, a script instance
// bound or released, a game object's active state or a component's game
// object link. A pass compares it before each call; a change hands the
// rest of the pass to the list walk.
void NoteBehaviourListsChanged();
uint64_t BehaviourListsEpoch();

// Behaviours that need one kind of per-frame call, grouped in queues by their
// execution-order index. Queues run in ascending index order; within a queue
// behaviours run in the order they joined. A behaviour that joins waits in its
// queue's pending list until the next pass starts.
//
// The lists are the membership. A pass over thousands of behaviours is bound
// by memory, not work, so each queue also keeps a dense copy of its live
// list in order, with what each call needs (taken again whenever the epoch
// above moved). The pass runs from that copy while nothing changes; once
// anything does, the rest of the pass is walked on the list exactly as the
// safe iteration above does it.
// Started script components are called straight from the copy: the pass
// calls the runtime's invoker of the method on the script instance and hands
// what it throws to the scripting bridge, without touching the behaviour or
// its game object. The copy is not kept across changes: any change costs one
// list walk at the next pass.
class BaseBehaviourManager
{
public:
    typedef ListHead<Behaviour> BehaviourList;
    // One live behaviour as the last refresh saw it (a behaviour is at most
    // once in a manager's lists, so it stands for its node).
    struct PassEntry
    {
        Behaviour* behaviour;
        DirectBehaviourCall direct;
    };
    typedef DynamicArray<PassEntry> PassEntries;
    // Each list head is allocated on its own so that nodes may point at it
    // while the map rebalances.
    struct Queue
    {
        BehaviourList* live;
        BehaviourList* pending;
        // The live list in order, valid while `entriesEpoch` is current.
        PassEntries entries;
        uint64_t entriesEpoch;
        bool entriesValid;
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

    // During a pass the behaviours not yet visited are in none of these lists.
    const QueueMap& GetQueues() const;
    // Live and pending behaviours over all queues.
    size_t CountBehaviours() const;

protected:
    // The pass: integrate, then call `Operation` on each live behaviour.
    template<void (Behaviour::*Operation)(), BehaviourPassKind Kind>
    void CommonUpdate();

private:
    // A pass in progress over one queue; passes nest when a behaviour runs
    // a pass of its own.
    struct ActivePass
    {
        Queue* queue;
        // Entries handed out so far, the current one included.
        size_t visited;
        bool finished;
        ActivePass* outer;
        // Set once the pass left the dense copy for the list walk.
        std::optional<SafeListIterator<Behaviour>> walk;
    };
    template<void (Behaviour::*Operation)(), BehaviourPassKind Kind>
    void RunQueue(Queue& queue);
    static void RefreshEntries(Queue& queue, BehaviourPassKind kind);
    // Hands the unvisited rest of the pass to a list walk.
    static void LeaveDenseCopy(ActivePass& pass);
    // Every pass in progress leaves its dense copy, so that the lists show
    // what the list walk would show.
    void SettleActivePasses() const;

    // Null, with a logged error, when there is no memory for a new queue.
    Queue* FindOrCreateQueue(int queueIndex);

    QueueMap m_Queues;
    ActivePass* m_ActivePass = nullptr;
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
