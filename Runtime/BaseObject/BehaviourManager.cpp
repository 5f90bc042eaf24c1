#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include <algorithm>
#include <new>
#include <string>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// How far ahead the dense pass fetches the script instance and game object
// of a coming call: their addresses are exact, so the fetches are never wasted.
constexpr size_t kPassFetchDistance = 8;

std::atomic<uint64_t> s_ListsEpoch{1};
DirectBehaviourCallDescriber s_Describer = nullptr;
DirectBehaviourCallFailure s_Failure = nullptr;

void FetchAhead(const BaseBehaviourManager::PassEntry& entry)
{
    if (entry.direct.invoker == nullptr)
    {
        PrefetchForRead(entry.behaviour);
        return;
    }
    PrefetchForRead(entry.direct.target);
}

DirectBehaviourCall DescribeCall(Behaviour& behaviour, BehaviourPassKind kind)
{
    DirectBehaviourCall call;
    if (s_Describer == nullptr || s_Failure == nullptr || !s_Describer(behaviour, kind, call) || call.invoker == nullptr)
        call = DirectBehaviourCall();
    return call;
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

void SetDirectBehaviourCalls(DirectBehaviourCallDescriber describer, DirectBehaviourCallFailure failure)
{
    s_Describer = describer;
    s_Failure = failure;
    NoteBehaviourListsChanged();
}

void NoteBehaviourListsChanged()
{
    s_ListsEpoch.fetch_add(1, std::memory_order_relaxed);
}

uint64_t BehaviourListsEpoch()
{
    return s_ListsEpoch.load(std::memory_order_relaxed);
}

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
            return &m_Queues.emplace(queueIndex, Queue{live, pending, PassEntries(kMemBaseObject), 0, false}).first->second;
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
    NoteBehaviourListsChanged();
    node.RemoveFromList();
    if (Queue* queue = FindOrCreateQueue(queueIndex))
        queue->pending->PushBack(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    NoteBehaviourListsChanged();
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    // A pass of its own run by a behaviour integrates too: the outer passes
    // first put their unvisited behaviours aside, as the list walk has them.
    SettleActivePasses();
    for (auto& entry : m_Queues)
    {
        if (entry.second.pending->IsEmpty())
            continue;
        NoteBehaviourListsChanged();
        entry.second.live->SpliceBack(*entry.second.pending);
    }
}

const BaseBehaviourManager::QueueMap& BaseBehaviourManager::GetQueues() const
{
    SettleActivePasses();
    return m_Queues;
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    SettleActivePasses();
    size_t count = 0;
    for (const auto& entry : m_Queues)
        count += entry.second.live->Count() + entry.second.pending->Count();
    return count;
}

void BaseBehaviourManager::SettleActivePasses() const
{
    for (ActivePass* pass = m_ActivePass; pass != nullptr; pass = pass->outer)
    {
        if (!pass->walk.has_value())
            LeaveDenseCopy(*pass);
    }
}

void BaseBehaviourManager::RefreshEntries(Queue& queue, BehaviourPassKind kind)
{
    const uint64_t epoch = BehaviourListsEpoch();
    if (queue.entriesValid && queue.entriesEpoch == epoch)
        return;
    queue.entries.ResizeUninitialized(0);
    size_t count = 0;
    for (BehaviourListNode* node = queue.live->First(); node != nullptr; node = queue.live->Next(node), ++count)
    {
        Behaviour* behaviour = node->GetOwner();
        queue.entries.PushBack(PassEntry{behaviour, DescribeCall(*behaviour, kind)});
    }
    // Without memory for every entry the pass keeps to the list walk.
    queue.entriesValid = queue.entries.size() == count;
    queue.entriesEpoch = epoch;
}

void BaseBehaviourManager::LeaveDenseCopy(ActivePass& pass)
{
    // Since the dense pass began the live list only lost nodes (joining goes
    // to the pending list, and integrating settles this pass first), so it
    // is still in entry order: the visited part is its front. Entry pointers
    // are only compared here, never followed: a destroyed behaviour is in no
    // list any more, and the owners of linked nodes are alive.
    Queue& queue = *pass.queue;
    const size_t visited = std::min(pass.visited, queue.entries.size());
    size_t index = 0;
    BehaviourListNode* node = queue.live->First();
    while (node != nullptr)
    {
        while (index < visited && queue.entries[index].behaviour != node->GetOwner())
            ++index;
        if (index == visited)
            break;
        ++index;
        node = queue.live->Next(node);
    }
    pass.walk.emplace(*queue.live, node);
    // The lists changed shape: a copy taken later must be taken again.
    NoteBehaviourListsChanged();
}

template<void (Behaviour::*Operation)(), BehaviourPassKind Kind>
void BaseBehaviourManager::RunQueue(Queue& queue)
{
    ActivePass pass{&queue, 0, false, m_ActivePass, std::nullopt};
    m_ActivePass = &pass;
    // Ended by an exception: the unvisited rest is unlinked with the walk,
    // as the list walk leaves it; the visited behaviours stay live.
    struct Unwind
    {
        BaseBehaviourManager& manager;
        ActivePass& pass;
        ~Unwind()
        {
            // Nothing visited (the copy could not be taken): nothing to put aside.
            if (!pass.finished && !pass.walk.has_value() && pass.visited > 0)
                LeaveDenseCopy(pass);
            if (pass.walk.has_value())
                pass.queue->entriesValid = false;
            manager.m_ActivePass = pass.outer;
        }
    } unwind{*this, pass};

    RefreshEntries(queue, Kind);
    if (queue.entriesValid)
    {
        const uint64_t epoch = queue.entriesEpoch;
        // Installed once at start-up; a change moves the epoch.
        const DirectBehaviourCallFailure failure = s_Failure;
        size_t index = 0;
        while (!pass.walk.has_value())
        {
            const size_t count = queue.entries.size();
            if (index == count)
            {
                pass.finished = true;
                break;
            }
            if (BehaviourListsEpoch() != epoch)
            {
                LeaveDenseCopy(pass);
                break;
            }
            if (index + kPassFetchDistance < count)
                FetchAhead(queue.entries[index + kPassFetchDistance]);
            const PassEntry& entry = queue.entries[index];
            Behaviour* behaviour = entry.behaviour;
            const Durnex::Invoker invoker = entry.direct.invoker;
            pass.visited = ++index;
            if (invoker != nullptr)
            {
                // The entry may be gone once the call returns, and the
                // behaviour too when the call destroyed it.
                const Durnex::Method* method = entry.direct.method;
                void* const target = entry.direct.target;
                try
                {
                    invoker(method, target, nullptr);
                }
                catch (...)
                {
                    failure(target, method);
                }
                continue;
            }
            (behaviour->*Operation)();
            // Its first call may have made the behaviour directly callable
            // (a script's first start); nothing else changed meanwhile.
            if (!pass.walk.has_value() && BehaviourListsEpoch() == epoch)
                queue.entries[index - 1].direct = DescribeCall(*behaviour, Kind);
        }
    }
    else
        LeaveDenseCopy(pass);

    if (pass.walk.has_value())
    {
        while (BehaviourListNode* node = pass.walk->Next())
        {
            // Each step hands a node back to the live list: a copy taken by a
            // pass the behaviour runs of its own would be out of date.
            queue.entriesValid = false;
            (node->GetOwner()->*Operation)();
        }
    }
    pass.finished = true;
}

template<void (Behaviour::*Operation)(), BehaviourPassKind Kind>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    // A queue made during the pass holds only pending behaviours, so where
    // the walk meets it does not matter.
    for (auto& entry : m_Queues)
    {
        if (!entry.second.live->IsEmpty())
            RunQueue<Operation, Kind>(entry.second);
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update, BehaviourPassKind::kUpdate>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate, BehaviourPassKind::kFixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate, BehaviourPassKind::kLateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update, BehaviourPassKind::kUpdate>();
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
