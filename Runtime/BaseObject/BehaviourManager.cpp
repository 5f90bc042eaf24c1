#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include <new>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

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
            return &m_Queues.emplace(queueIndex, Queue{live, pending}).first->second;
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
        SafeListIterator<Behaviour> iterator(*entry.second.live);
        while (BehaviourListNode* node = iterator.Next())
            (node->GetOwner()->*Operation)();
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
