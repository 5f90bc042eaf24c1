#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include <new>
#include <string>
#include "Runtime/Core/Utilities/Prefetch.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// A pass over thousands of behaviours is bound by memory latency, not by
// work: each behaviour, its list node, its game object and its script
// instance lie apart, and a linked list cannot be walked ahead faster than
// one miss at a time. So each queue keeps the addresses its last pass met, in
// order; the next pass fetches the lines of the behaviour a few places ahead
// while the current one runs. The hints are only ever prefetched, never read
// through: where behaviours joined, left or were destroyed since, a wrong
// hint costs a wasted fetch and the pass corrects them as it goes.
constexpr size_t kPassFetchDistance = 8;

void FetchHintedLines(const BaseBehaviourManager::PassHint& hint)
{
    PrefetchForRead(hint.behaviour);
    PrefetchForRead(reinterpret_cast<const char*>(hint.behaviour) + 64);
    PrefetchForRead(hint.node);
    if (hint.gameObject != nullptr)
        hint.gameObject->PrefetchActiveState();
    if (hint.instance != nullptr)
        PrefetchForRead(hint.instance);
}

void RecordHint(BaseBehaviourManager::PassHints& hints, size_t index, const BehaviourListNode* node, const Behaviour* behaviour)
{
    const uintptr_t gameObjectWord = behaviour->GetGameObjectLink().GetRawWord();
    const BaseBehaviourManager::PassHint hint{behaviour, node,
                                              (gameObjectWord & 1u) == 0 ? reinterpret_cast<const GameObject*>(gameObjectWord) : nullptr,
                                              behaviour->GetScriptingObject()};
    if (index < hints.size())
        hints[index] = hint;
    else if (index == hints.size())
        hints.PushBack(hint);
}

template<class Manager>
Manager& ExistingOrNewManager(Manager*& manager, const char* name)
{
    if (manager == nullptr)
    {
        ErrorString(std::string("The ") + name + " was used before the engine created it (or after it was destroyed); creating one now");
        manager = new Manager();
        if (manager == nullptr)
        {
            // Out of memory: a manager that lives as long as the process.
            static Manager s_LastResort;
            return s_LastResort;
        }
    }
    return *manager;
}

template<class Manager>
void CreateManager(Manager*& manager)
{
    if (manager == nullptr)
        manager = new Manager();
}

template<class Manager>
void DestroyManager(Manager*& manager)
{
    delete manager;
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Queues)
    {
        delete entry.second.live;
        delete entry.second.pending;
    }
}

BaseBehaviourManager::Queue* BaseBehaviourManager::FindOrCreateQueue(int queueIndex)
{
    QueueMap::iterator found = m_Queues.find(queueIndex);
    if (found != m_Queues.end())
        return &found->second;

    // The global new gives null rather than throwing when memory runs out.
    BehaviourList* live = new BehaviourList();
    BehaviourList* pending = new BehaviourList();
    if (live != nullptr && pending != nullptr)
    {
        try
        {
            return &m_Queues.emplace(queueIndex, Queue{live, pending, PassHints(kMemBaseObject)}).first->second;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    delete live;
    delete pending;
    ErrorString("No memory for the behaviour queue of execution order " + std::to_string(queueIndex) + "; the behaviour is not updated");
    return nullptr;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    node.RemoveFromList();
    if (Queue* queue = FindOrCreateQueue(queueIndex))
        queue->pending->PushBack(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Queues)
        entry.second.live->SpliceBack(*entry.second.pending);
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Queues)
        count += entry.second.live->Count() + entry.second.pending->Count();
    return count;
}

template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    // A queue made during the pass holds only pending behaviours, so where
    // the walk meets it does not matter.
    for (auto& entry : m_Queues)
    {
        Queue& queue = entry.second;
        size_t index = 0;
        SafeListIterator<Behaviour> iterator(*queue.live);
        while (BehaviourListNode* node = iterator.Next())
        {
            // The size is read each time: a behaviour may run a pass of its own.
            if (index + kPassFetchDistance < queue.hints.size())
                FetchHintedLines(queue.hints[index + kPassFetchDistance]);
            Behaviour* behaviour = node->GetOwner();
            RecordHint(queue.hints, index, node, behaviour);
            ++index;
            (behaviour->*Operation)();
        }
        if (index < queue.hints.size())
            queue.hints.ResizeUninitialized(index);
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BehaviourManager& GetBehaviourManager()
{
    return ExistingOrNewManager(s_BehaviourManager, "BehaviourManager");
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return ExistingOrNewManager(s_FixedBehaviourManager, "FixedBehaviourManager");
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return ExistingOrNewManager(s_LateBehaviourManager, "LateBehaviourManager");
}

UpdateManager& GetUpdateManager()
{
    return ExistingOrNewManager(s_UpdateManager, "UpdateManager");
}

void CreateBehaviourManagers()
{
    CreateManager(s_BehaviourManager);
    CreateManager(s_FixedBehaviourManager);
    CreateManager(s_LateBehaviourManager);
    CreateManager(s_UpdateManager);
}

void DestroyBehaviourManagers()
{
    DestroyManager(s_BehaviourManager);
    DestroyManager(s_FixedBehaviourManager);
    DestroyManager(s_LateBehaviourManager);
    DestroyManager(s_UpdateManager);
}
