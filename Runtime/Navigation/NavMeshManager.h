#pragma once
// The one owner of navigation at run time: registries of the enabled agents,
// obstacles and off-mesh links, the crowd on the active mesh, and the
// navigation step of every frame, run from the player loop's navigation hook.
// It lives from the class initialisation of NavMeshSettings to its cleanup;
// calls made while it does not exist do nothing (see GetNavMeshManager).
#include <cstdint>
#include "Runtime/Core/Containers.h"

class dtNavMesh;
class dtHeightQuery;
class dtNavMeshQuery;
class CrowdSimulation;
struct CrowdProfiler;
class NavMeshAgent;
class NavMeshObstacle;
class OffMeshLink;
class ObstacleCarver;

// One agent standing on an off-mesh connection while the step may rebuild
// the connections: where to find the connection again afterwards.
struct AgentLinkRecord
{
    int32_t agentIndex;
    int32_t tileSlot;
    // Among the tile's stored connections, or -1 for a run-time connection.
    int32_t connectionIndex;
    // The connection's user id; 0 for a stored one.
    int32_t userId;
    // Script code run from the log during the step may switch agents off,
    // which moves others to new indices: the agent the index must still name.
    int32_t agentInstanceId;
};

class NavMeshManager
{
public:
    NavMeshManager();
    virtual ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // Carving and links, then (unless the frame's delta time is 0) the
    // crowd, the agents' states and their transforms. Nothing while idle.
    virtual void StepFrame();

    // Each takes the address of the object's own index field: it receives
    // the position, and -1 when the object leaves. Removal swaps the last
    // object into the gap and updates its index.
    void RegisterAgent(NavMeshAgent* agent, int32_t* index);
    void UnregisterAgent(int32_t* index);
    void RegisterObstacle(NavMeshObstacle* obstacle, int32_t* index);
    void UnregisterObstacle(int32_t* index);
    void RegisterOffMeshLink(OffMeshLink* link, int32_t* index);
    void UnregisterOffMeshLink(int32_t* index);

    // Null (or a mesh without a tile in slot 0) leaves the manager idle.
    void SetNavMesh(dtNavMesh* mesh, const dtHeightQuery* heightQuery);
    // Idles the manager when the mesh is the crowd's (also null for null).
    void ForgetNavMesh(const dtNavMesh* mesh);
    // Detaches every agent, obstacle and link and frees the crowd.
    void DestroyCrowd();

    dtNavMeshQuery* GetCrowdQuery() const;
    dtNavMesh* GetActiveMesh() const;
    CrowdSimulation* GetCrowd() const { return m_Crowd; }
    // Null until the first SetNavMesh.
    ObstacleCarver* GetCarver() const { return m_Carver; }

    size_t AgentCount() const { return m_Agents.Size(); }
    NavMeshAgent* AgentAt(size_t i) const { return m_Agents[i]; }
    size_t ObstacleCount() const { return m_Obstacles.Size(); }
    NavMeshObstacle* ObstacleAt(size_t i) const { return m_Obstacles[i]; }
    size_t OffMeshLinkCount() const { return m_Links.Size(); }
    OffMeshLink* OffMeshLinkAt(size_t i) const { return m_Links[i]; }

    // The connection (re)building part of the step, for the tests.
    void CollectAgentLinkRefs(DynamicArray<AgentLinkRecord>& records) const;
    void RestoreAgentLinkRefs(const DynamicArray<AgentLinkRecord>& records);
    void UpdateOffMeshLinks();
    // The scene's run-time connections are dropped and every link re-creates
    // its own in the same step.
    void TilesChanged();
    // Carves changed obstacles; when a tile was rebuilt, the links re-make
    // their connections and every agent is put back on the mesh.
    void UpdateCarving();

private:
    bool InitCrowd(dtNavMesh* mesh, const dtHeightQuery* heightQuery, float agentRadius);
    void SetupAvoidanceQualities();
    void NavMeshAdded();
    void NavMeshRemoved();
    // The registered agent a record was taken for; null when it left.
    NavMeshAgent* AgentOfLinkRecord(const AgentLinkRecord& record) const;

    DynamicArray<NavMeshAgent*> m_Agents;
    DynamicArray<NavMeshObstacle*> m_Obstacles;
    DynamicArray<OffMeshLink*> m_Links;
    ObstacleCarver* m_Carver = nullptr;
    CrowdSimulation* m_Crowd = nullptr;
    CrowdProfiler* m_Profiler = nullptr;
};

// Allocates the one manager and installs NavigationUpdateHook in the player
// loop's navigation slot (NavMeshSettings' class init).
void CreateNavMeshManager();
// Frees it (NavMeshSettings' class cleanup); registered objects are not told.
void DestroyNavMeshManager();
// Null before CreateNavMeshManager and after DestroyNavMeshManager.
NavMeshManager* GetNavMeshManager();
void NavigationUpdateHook();
class GameObject;
// The sizes an agent or obstacle takes from its game object's local bounds
// (centre c, extents e): radius max(c.x + e.x, c.z + e.z), top c.y + e.y.
// False, and radius 0.5 and top 1, without bounds.
bool NavSizeFromBounds(GameObject* gameObject, float& radius, float& top);
// The manager's crowd while a mesh is active; null otherwise.
CrowdSimulation* GetActiveNavCrowd();
