#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Core/Utilities.h"
#include <algorithm>
#include <string>
#include <unordered_set>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Only ASCII letters are folded: paths are compared byte for byte, so other
// bytes (UTF-8 included) must stay as they are.
bool ObjectIdLess(const ResourceManagerDependency& entry, InstanceID id)
{
    return entry.m_Object.GetInstanceID() < id;
}
} // namespace

template<class TransferFunction>
void ResourceManagerDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}
ORVEL_INSTANTIATE_TRANSFER(ResourceManagerDependency);

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ResourceManager, &ProduceObject<ResourceManager>, false)

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // The file keeps the entries in any order; lookups search them by id.
    if constexpr (TransferFunction::kIsReading)
        SortDependentAssets();
}
ORVEL_INSTANTIATE_TRANSFER(ResourceManager);

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) {
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

ResourceManager::PathRange ResourceManager::FindPathRange(std::string_view path) const
{
    const std::string lowered = ToLowerAscii(path);
    return FindLoweredPathRange(lowered);
}

const ResourceManagerDependency* ResourceManager::FindDependencyEntry(InstanceID id) const
{
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id, &ObjectIdLess);
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != id)
        return nullptr;
    return &*found;
}

bool ResourceManager::PreloadListedDependencies(InstanceID id) const
{
    // Most assets have no dependency entry: nothing to walk.
    if (FindDependencyEntry(id) == nullptr)
        return true;
    // The frames point into this manager's lists: once a load's log line has
    // let the script log handler destroy the manager, the walk ends.
    const ObjectLifeCheck managerLife(*this);
    std::unordered_set<InstanceID> visited;
    // Depth first, as a recursion would go, without its stack depth: each
    // frame is an entry and the next of its dependencies to visit.
    struct Frame
    {
        const ResourceManagerDependency* entry;
        size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](InstanceID entered) {
        if (visited.count(entered) != 0)
            return;
        const ResourceManagerDependency* entry = FindDependencyEntry(entered);
        if (entry == nullptr)
            return;
        visited.insert(entered);
        stack.push_back({entry, 0});
    };
    enter(id);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next == frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const InstanceID dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        ObjectFromInstanceId(dependency);
        if (!managerLife.IsAlive())
            return false;
        enter(dependency);
    }
    return true;
}

ResourceManager* ResourceManagerInstance()
{
    // By class id: every Resources.Load asks for the manager, and a cast by
    // type information cost about a tenth of such a call.
    Object* slot = ManagerSlotAt(kResourceManagerSlot);
    if (slot == nullptr)
        return nullptr;
    const ClassID classId = slot->GetClassID();
    if (classId != ResourceManager::kClassID && !IsClassDerivedFrom(classId, ResourceManager::kClassID))
        return nullptr;
    return static_cast<ResourceManager*>(slot);
}
