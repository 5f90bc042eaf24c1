#include "TileMap/TileSystemRegistry.h"
#include <algorithm>
#include <mutex>
#include <vector>
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TileSystem.h"

using System::Collections::Generic::HashSet;
using SystemRef = Durnex::Ref<TileSystem>;
using SystemList = System::Collections::Generic::List<SystemRef>;

namespace
{
// Recursive, as the script runtime's lock is: a hook that GetAll calls may
// ask for the list again.
std::recursive_mutex s_Lock;
Durnex::Ref<SystemList> s_Pending;
Durnex::Ref<HashSet<SystemRef>> s_Known;
Durnex::Ref<SystemList> s_Ordered;
bool s_Changed = false;

void MakeCollections()
{
    if (s_Pending.Get() == nullptr)
        s_Pending = Durnex::New<SystemList>();
    if (s_Known.Get() == nullptr)
        s_Known = Durnex::New<HashSet<SystemRef>>();
    if (s_Ordered.Get() == nullptr)
        s_Ordered = Durnex::New<SystemList>();
}
} // namespace

namespace TileSystemRegistry
{
void Enqueue(SystemRef system)
{
    std::lock_guard<std::recursive_mutex> lock(s_Lock);
    MakeCollections();
    s_Pending->Add(system);
}

Durnex::Ref<SystemList> GetAll()
{
    std::lock_guard<std::recursive_mutex> lock(s_Lock);
    MakeCollections();
    Durnex::Ref<EditorHooks> hooks = EditorHooks::get_Current();
    // Taken off the queue before the hooks hear of them: a nested call then
    // finds the queue empty instead of changing it under this walk.
    Durnex::Ref<SystemList> pending = s_Pending;
    s_Pending = Durnex::New<SystemList>();
    int32_t taken = 0;
    try
    {
        for (; taken < pending->get_Count(); ++taken)
        {
            SystemRef system = pending->get_Item(taken);
            if (!system || hooks->IsIgnored(system) || s_Known->Contains(system))
                continue;
            s_Known->Add(system);
            s_Changed = true;
        }
    }
    catch (...)
    {
        // A hook that raised loses only the system it was asked about; the
        // ones after it wait for the next call, ahead of any queued since.
        Durnex::Ref<SystemList> waiting = Durnex::New<SystemList>();
        for (int32_t i = taken + 1; i < pending->get_Count(); ++i)
            waiting->Add(pending->get_Item(i));
        for (int32_t i = 0; i < s_Pending->get_Count(); ++i)
            waiting->Add(s_Pending->get_Item(i));
        s_Pending = waiting;
        throw;
    }

    std::vector<TileSystem*> dead;
    for (const SystemRef& system : *s_Known)
    {
        if (!system)
            dead.push_back(system.Get());
    }
    for (TileSystem* system : dead)
        s_Known->Remove(SystemRef(system));
    if (!dead.empty())
        s_Changed = true;

    std::vector<TileSystem*> visible;
    for (const SystemRef& system : *s_Known)
    {
        if (system->get_hideFlags() == OrvelEngine::HideFlags::None)
            visible.push_back(system.Get());
    }
    std::stable_sort(visible.begin(), visible.end(), [](TileSystem* a, TileSystem* b) { return a->ListOrder < b->ListOrder; });
    s_Ordered->Clear();
    Durnex::Ref<SystemList> renumbered = Durnex::New<SystemList>();
    for (int32_t i = 0; i < static_cast<int32_t>(visible.size()); ++i)
    {
        SystemRef system(visible[static_cast<size_t>(i)]);
        s_Ordered->Add(system);
        if (system->ListOrder != i)
        {
            system->ListOrder = i;
            renumbered->Add(system);
        }
    }
    // Told once the list is whole, so that a hook reading it sees it all.
    for (const SystemRef& system : *renumbered)
        hooks->OnListOrderChanged(system);
    return s_Ordered;
}

bool HasChanged()
{
    std::lock_guard<std::recursive_mutex> lock(s_Lock);
    return s_Changed;
}

void ClearChanged()
{
    std::lock_guard<std::recursive_mutex> lock(s_Lock);
    s_Changed = false;
}

void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(s_Lock);
    s_Pending = nullptr;
    s_Known = nullptr;
    s_Ordered = nullptr;
    s_Changed = false;
}
} // namespace TileSystemRegistry
