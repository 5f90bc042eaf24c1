/*
 * Keeps registries of agents, obstacles and links, and owns the crowd, its profiler and the
 * obstacle carver. SetNavMesh builds or re-targets the crowd and then tells the registered
 * objects; a mesh it cannot use tears the crowd down. The loop hook runs StepFrame, which notes
 * the link each agent stands on, carves, remakes links, restores those references, and only then
 * advances the crowd and the agents. A logged message may run script code that changes the
 * registries or frees the crowd, so some walks use snapshots and the crowd is looked up again
 * after such steps.
 */
#include "Runtime/Navigation/NavMeshManager.h"
#include <algorithm>
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/ObstacleCarver.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Particles/GameObjectBounds.h"

namespace
{
NavMeshManager* gNavMeshManager = nullptr;

// The index is written before the push, so it equals the position the object is about to take.
template<class T>
void AppendToRegistry(DynamicArray<T*>& registry, T* object, int32_t* index)
{
    *index = static_cast<int32_t>(registry.Size());
    // Capacity grows 1, 2, 4, 8 and so on, so a run of joins reallocates rarely.
    if (registry.Size() == registry.Capacity())
        registry.Reserve(registry.Capacity() == 0 ? 1 : 2 * registry.Capacity());
    registry.PushBack(object);
}

// The index must name a registered object: -1 would turn into a huge position. Order is not kept,
// so an index read before a removal may name another object afterwards.
template<class T, class IndexOf>
void SwapRemoveFromRegistry(DynamicArray<T*>& registry, int32_t* index, IndexOf indexFieldOf)
{
    const size_t at = static_cast<size_t>(*index);
    const size_t last = registry.Size() - 1;
    // With four objects and index 1 leaving, the object at 3 moves to 1, its own field becomes 1,
    // and the duplicate at the end is popped. When the last object leaves there is nothing to
    // move.
    if (at != last)
    {
        registry[at] = registry[last];
        *indexFieldOf(*registry[at]) = static_cast<int32_t>(at);
    }
    registry.PopBack();
    *index = -1;
}

// A logged warning or error may run script code (a log callback) that switches
// objects off or destroys them, and removal swaps the last one into the gap:
// a walk that calls such code visits each object registered at its start
// once, while it is alive and still registered. Objects joining meanwhile are
// left to their own join.
template<class T, class Visit>
void VisitRegistered(const DynamicArray<T*>& registry, Visit visit)
{
    if (registry.Empty())
        return;
    // Run every frame: the snapshot allocates nothing once its list has grown.
    ObjectSnapshot<T> snapshot;
    for (size_t i = 0; i < registry.Size(); ++i)
        snapshot.Add(*registry[i]);
    for (size_t i = 0; i < snapshot.Size(); ++i)
    {
        // The null test has to come first, because the index field of a destroyed object cannot be
        // read.
        T* object = snapshot.LiveAt(i);
        if (object != nullptr && *object->ManagerIndexField() != -1)
            visit(*object);
    }
}

// 0 when the slot holds no tile now or the tile fewer stored connections.
dtPolyId StoredConnectionRef(const dtNavMesh& mesh, int32_t slot, int32_t connection)
{
    // The slot was noted before carving, so it is checked against the mesh as it is now. A
    // negative connection is not caught here; the caller passes only 0 or more.
    if (slot < 0 || slot >= mesh.slotCount())
        return 0;
    const dtTileHeader* header = mesh.tileAtIndex(slot)->header;
    if (header == nullptr || connection >= header->offMeshCount)
        return 0;
    return mesh.offMeshRefOf(slot, connection);
}

template<class T>
void DestroyNavigationObject(T*& object)
{
    if (object == nullptr)
        return;
    // The objects were built by placement new in blocks from navAllocate, so the destructor is
    // called by hand and the block goes back to the matching navFree; a plain delete would not
    // match. The caller's pointer is cleared last.
    object->~T();
    navFree(object);
    object = nullptr;
}
} // namespace

NavMeshManager::NavMeshManager()
    : m_Agents(kMemDynamicArray), m_Obstacles(kMemDynamicArray), m_Links(kMemDynamicArray)
{
    // If this allocation fails, m_Profiler stays null for the manager's whole life; nothing tries
    // again.
    void* block = navAllocate(sizeof(CrowdProfiler));
    if (block != nullptr)
    {
        m_Profiler = new (block) CrowdProfiler();
        m_Profiler->timerFlag = true;
    }
}

NavMeshManager::~NavMeshManager()
{
    DestroyNavigationObject(m_Crowd);
    DestroyNavigationObject(m_Profiler);
    DestroyNavigationObject(m_Carver);
}

void NavMeshManager::RegisterAgent(NavMeshAgent* agent, int32_t* index)
{
    AppendToRegistry(m_Agents, agent, index);
}

void NavMeshManager::UnregisterAgent(int32_t* index)
{
    SwapRemoveFromRegistry(m_Agents, index, [](NavMeshAgent& a) { return a.ManagerIndexField(); });
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle* obstacle, int32_t* index)
{
    AppendToRegistry(m_Obstacles, obstacle, index);
}

void NavMeshManager::UnregisterObstacle(int32_t* index)
{
    SwapRemoveFromRegistry(m_Obstacles, index, [](NavMeshObstacle& o) { return o.ManagerIndexField(); });
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink* link, int32_t* index)
{
    AppendToRegistry(m_Links, link, index);
}

void NavMeshManager::UnregisterOffMeshLink(int32_t* index)
{
    SwapRemoveFromRegistry(m_Links, index, [](OffMeshLink& l) { return l.ManagerIndexField(); });
}

// Null stands for idle, whether there is no crowd at all or a crowd without a query.
dtNavMeshQuery* NavMeshManager::GetCrowdQuery() const
{
    return m_Crowd != nullptr ? m_Crowd->GetQuery() : nullptr;
}

dtNavMesh* NavMeshManager::GetActiveMesh() const
{
    dtNavMeshQuery* query = GetCrowdQuery();
    // The query gives its mesh out as const, but it came in through SetNavMesh as a mutable
    // pointer, so the cast only restores that access.
    return query != nullptr ? const_cast<dtNavMesh*>(query->mesh()) : nullptr;
}

void NavMeshManager::SetNavMesh(dtNavMesh* mesh, const dtHeightQuery* heightQuery)
{
    // Made before the mesh is looked at, so obstacles told by NavMeshAdded find a carver. It
    // outlives mesh changes and is freed only with the manager.
    if (m_Carver == nullptr)
    {
        void* block = navAllocate(sizeof(ObstacleCarver));
        if (block != nullptr)
            m_Carver = new (block) ObstacleCarver();
    }
    // Tile 0 must be filled because its header supplies the agent radius for the whole crowd.
    if (mesh == nullptr || mesh->tilesInUse() == 0 || mesh->tileAtIndex(0)->header == nullptr)
    {
        DestroyCrowd();
        return;
    }
    if (!InitCrowd(mesh, heightQuery, mesh->tileAtIndex(0)->header->agentRadius))
    {
        DestroyCrowd();
        return;
    }
    // The presets are in place before the agents hear of the mesh.
    SetupAvoidanceQualities();
    NavMeshAdded();
}

bool NavMeshManager::InitCrowd(dtNavMesh* mesh, const dtHeightQuery* heightQuery, float agentRadius)
{
    // A crowd that already exists is kept and only gets the new mesh; Initialize runs once for
    // each crowd. On false the caller destroys whatever was built.
    if (m_Crowd == nullptr)
    {
        void* block = navAllocate(sizeof(CrowdSimulation));
        if (block == nullptr)
            return false;
        m_Crowd = new (block) CrowdSimulation();
        // A failed first allocation is made good by the member growth later.
        m_Crowd->Initialize(4, 100);
    }
    // The distance passed is ten agent radii: a radius of 0.5 gives 5.
    if (!m_Crowd->SetNavMesh(mesh, 10.0F * agentRadius))
        return false;
    m_Crowd->SetHeightQuery(heightQuery);
    return true;
}

void NavMeshManager::SetupAvoidanceQualities()
{
    // Each row holds divisions, rings and depth for slots 1 to 4. All other values are copied from
    // preset 0, which stays as it was.
    const uint8_t shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int slot = 1; slot <= 4; ++slot)
    {
        AvoidancePreset preset = m_Crowd->GetAvoidancePreset(0);
        preset.divisions = shapes[slot - 1][0];
        preset.rings = shapes[slot - 1][1];
        preset.depth = shapes[slot - 1][2];
        m_Crowd->SetAvoidancePreset(slot, preset);
    }
}

void NavMeshManager::NavMeshAdded()
{
    // Agents that miss the mesh warn, obstacles of a size that is not finite log an error.
    VisitRegistered(m_Agents, [](NavMeshAgent& agent) { agent.OnNavMeshAdded(); });
    VisitRegistered(m_Obstacles, [](NavMeshObstacle& obstacle) { obstacle.OnNavMeshAdded(); });
    for (size_t i = 0; i < m_Links.Size(); ++i)
        m_Links[i]->InvalidateConnection();
}

// Must run while the crowd still exists, since obstacles give their cylinders back to it by
// handle.
void NavMeshManager::NavMeshRemoved()
{
    for (size_t i = 0; i < m_Agents.Size(); ++i)
        m_Agents[i]->RemoveFromCrowd();
    for (size_t i = 0; i < m_Obstacles.Size(); ++i)
        m_Obstacles[i]->OnNavMeshRemoved();
    for (size_t i = 0; i < m_Links.Size(); ++i)
        m_Links[i]->ClearConnection();
}

void NavMeshManager::ForgetNavMesh(const dtNavMesh* mesh)
{
    if (mesh == GetActiveMesh())
        DestroyCrowd();
}

void NavMeshManager::DestroyCrowd()
{
    // Runs even without a crowd, so every registered object ends up detached.
    NavMeshRemoved();
    if (m_Crowd == nullptr)
        return;
    m_Crowd->Purge();
    DestroyNavigationObject(m_Crowd);
}

// Has to run before carving, while the references still match the tiles they were made for.
void NavMeshManager::CollectAgentLinkRefs(DynamicArray<AgentLinkRecord>& records) const
{
    const dtNavMesh* mesh = GetActiveMesh();
    if (mesh == nullptr)
        return;
    // Takes the slot out of a reference. With 8 polygon bits and 4 tile bits the mask is 15, and
    // 0x1302 shifted by 8 is 0x13, which masks to slot 3.
    const uint32_t tileMask = (1u << mesh->tileBits()) - 1u;
    for (size_t i = 0; i < m_Agents.Size(); ++i)
    {
        const dtPolyId ref = m_Agents[i]->GetCurrentLinkRef();
        if (ref == 0)
            continue;
        const int connection = mesh->offMeshIndexOfRef(ref);
        uint32_t userId = 0;
        // A run-time connection has no stored index, so only its user id can find it again; with
        // id 0 the agent gets no record.
        if (connection == -1)
        {
            mesh->offMeshUserId(ref, &userId);
            if (userId == 0)
                continue;
        }
        AgentLinkRecord record;
        record.agentIndex = static_cast<int32_t>(i);
        record.tileSlot = static_cast<int32_t>((ref >> mesh->polygonBits()) & tileMask);
        record.connectionIndex = connection;
        record.userId = static_cast<int32_t>(userId);
        record.agentInstanceId = m_Agents[i]->GetInstanceID();
        records.PushBack(record);
    }
}

void NavMeshManager::RestoreAgentLinkRefs(const DynamicArray<AgentLinkRecord>& records)
{
    const dtNavMesh* mesh = GetActiveMesh();
    if (mesh == nullptr)
        return;
    for (size_t i = 0; i < records.Size(); ++i)
    {
        const AgentLinkRecord& record = records[i];
        dtPolyId ref = 0;
        // A stored connection has user id 0 and skips the object lookup. A run-time one has
        // connection index -1, so when its owner is gone neither branch applies and the reference
        // stays 0.
        Object* owner = record.userId != 0 ? FindLiveObject(record.userId) : nullptr;
        // The id could name an object of another class, hence the test before the cast. The link
        // supplies the connection it holds after UpdateOffMeshLinks.
        if (owner != nullptr && IsClassDerivedFrom(owner->GetClassID(), OffMeshLink::kClassID))
            ref = static_cast<OffMeshLink*>(owner)->GetConnection();
        else if (record.connectionIndex >= 0)
            ref = StoredConnectionRef(*mesh, record.tileSlot, record.connectionIndex);
        // A run-time connection whose link is gone (script code run from the
        // log may destroy it) has no reference to go on with.
        if (ref == 0)
            continue;
        if (NavMeshAgent* agent = AgentOfLinkRecord(record))
            agent->SetCurrentLinkRef(ref);
    }
}

NavMeshAgent* NavMeshManager::AgentOfLinkRecord(const AgentLinkRecord& record) const
{
    const size_t at = static_cast<size_t>(record.agentIndex);
    // The quick case, with the instance id proving that the index still names the same agent. If
    // agent 0 of three left, agent 2 now sits at 0 and its old index 2 is out of range, so the
    // lookup below finds it.
    if (at < m_Agents.Size() && m_Agents[at]->GetInstanceID() == record.agentInstanceId)
        return m_Agents[at];
    // The registry changed since the record was taken: the agent, when it is still registered, elsewhere.
    Object* object = FindLiveObject(record.agentInstanceId);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), NavMeshAgent::kClassID))
        return nullptr;
    NavMeshAgent* agent = static_cast<NavMeshAgent*>(object);
    // An agent that is alive but switched off has index -1 and gets no reference back.
    return agent->GetManagerIndex() != -1 ? agent : nullptr;
}

void NavMeshManager::UpdateOffMeshLinks()
{
    for (size_t i = 0; i < m_Links.Size(); ++i)
        m_Links[i]->Update();
}

void NavMeshManager::TilesChanged()
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
        if (dtNavMesh* mesh = settings->GetRuntimeMesh())
            mesh->clearRuntimeOffMeshLinks();
    // Every link is invalidated, not just those near the changed tiles, because the call above
    // dropped all run-time connections of that mesh.
    for (size_t i = 0; i < m_Links.Size(); ++i)
        m_Links[i]->InvalidateConnection();
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carver == nullptr || !m_Carver->Update())
        return;
    // Links are invalidated before the agents are put back, and UpdateOffMeshLinks remakes them
    // later in the step.
    TilesChanged();
    // The log of a failed carve may have run script code that took the mesh away.
    if (GetCrowdQuery() == nullptr)
        return;
    VisitRegistered(m_Agents, [](NavMeshAgent& agent) { agent.OnNavMeshAdded(); });
}

void NavMeshManager::StepFrame()
{
    if (m_Crowd == nullptr || m_Crowd->GetQuery() == nullptr)
        return;
    DynamicArray<AgentLinkRecord> records(kMemDynamicArray);
    // These four calls depend on their order: references are noted on the old tiles, carving may
    // replace those tiles, links reconnect to the new ones, and only then can the notes become
    // valid references.
    CollectAgentLinkRefs(records);
    UpdateCarving();
    UpdateOffMeshLinks();
    RestoreAgentLinkRefs(records);
    // A frame with no elapsed time still carves and reconnects links, but moves nobody.
    const float dt = GetFrameDeltaTime();
    // Script code run from the log may have taken the mesh away meanwhile.
    if (dt == 0.0F || m_Crowd == nullptr || m_Crowd->GetQuery() == nullptr)
        return;
    m_Crowd->Update(m_Profiler, dt);
    // All states are updated before the first transform moves.
    for (size_t i = 0; i < m_Agents.Size(); ++i)
        m_Agents[i]->UpdateState();
    // A transform change reaches the components below the agent, whose errors may run script code.
    VisitRegistered(m_Agents, [dt](NavMeshAgent& agent) { agent.UpdateTransform(dt); });
}

void CreateNavMeshManager()
{
    if (gNavMeshManager == nullptr)
    {
        void* block = navAllocate(sizeof(NavMeshManager));
        if (block != nullptr)
            gNavMeshManager = new (block) NavMeshManager();
    }
    // Installed even when the allocation failed; the hook then finds no manager and does nothing.
    GetModuleLoopHooks().navigationUpdate = &NavigationUpdateHook;
}

void DestroyNavMeshManager()
{
    DestroyNavigationObject(gNavMeshManager);
    // Only this module's own hook is taken out; a different one in the slot stays.
    if (GetModuleLoopHooks().navigationUpdate == &NavigationUpdateHook)
        GetModuleLoopHooks().navigationUpdate = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return gNavMeshManager;
}

bool NavSizeFromBounds(GameObject* gameObject, float& radius, float& top)
{
    // Set before the bounds are asked for, so a caller may ignore the result and still have usable
    // sizes.
    radius = 0.5F;
    top = 1.0F;
    AABB bounds;
    if (gameObject == nullptr || !GetGameObjectLocalAABB(*gameObject, bounds))
        return false;
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // Measured from the object's origin, not from the bounds' centre. Centre (0, 1, 0) with
    // extents (0.5, 1, 0.3) gives radius 0.5 and top 2. Bounds lying wholly on the negative side
    // can give negative results, which the obstacle's setters raise to their minimum.
    radius = std::max(c.x + e.x, c.z + e.z);
    top = c.y + e.y;
    return true;
}

CrowdSimulation* GetActiveNavCrowd()
{
    return gNavMeshManager != nullptr && gNavMeshManager->GetCrowdQuery() != nullptr ? gNavMeshManager->GetCrowd()
                                                                                      : nullptr;
}

void NavigationUpdateHook()
{
    if (gNavMeshManager != nullptr)
        gNavMeshManager->StepFrame();
}
