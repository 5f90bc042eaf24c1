#pragma once
// The records of the crowd: members with their routes, corners, neighbours
// and walls, obstacles, off-mesh traversals, target requests and the shared
// path request queue. Nothing here logs; every block is on "Navigation".
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

enum CrowdMemberState : uint8_t
{
    kCrowdIdle = 0,
    kCrowdMoving = 1,
    kCrowdOnLink = 2,
    kCrowdWaitingForLink = 3,
};

// Member behaviour bits.
const uint8_t kCrowdAvoidOthers = 1;
const uint8_t kCrowdAutoTraverseLinks = 2;
const uint8_t kCrowdAutoBraking = 4;

const int kCrowdMaxRoute = 256;
const int kCrowdMaxCorners = 4;
const int kCrowdMaxNeighbours = 8;
const int kCrowdMaxWalls = 8;
const int kCrowdPresetCount = 5;
const int kCrowdMaxJobs = 16;
const int kCrowdMembersPerJob = 50;
// Visited-polygon buffers of slides and rays.
const int kCrowdSlideVisited = 16;
const int kCrowdRayVisited = 32;
// The largest radius or height a member or obstacle takes (the agent's speed
// cap): pushing apart two overlapping cylinders divides their reach by a
// distance that may be tiny, and a reach near the float range made every
// member nearby end at a position that is not a number. Larger sizes are held here.
const float kCrowdMaxSize = 1e15F;

struct CrowdMemberParams
{
    float radius = 0.5F;
    float height = 2.0F;
    float acceleration = 8.0F;
    float speed = 3.5F;
    int32_t priority = 49;
    uint8_t behaviour = kCrowdAvoidOthers | kCrowdAutoTraverseLinks | kCrowdAutoBraking;
    uint8_t avoidancePreset = 4;
    uint32_t layerMask = 0xFFFFFFFFu;
};

struct AvoidancePreset
{
    float velocityBias;
    float steerWeight;
    float currentWeight;
    float sideWeight;
    float impactWeight;
    float horizon;
    uint8_t divisions;
    uint8_t rings;
    uint8_t depth;
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    float radius;
    float height;
};

struct LinkTraversal
{
    Vector3f startPosition;
    Vector3f linkStart;
    Vector3f linkEnd;
    dtPolyId linkRef;
    float progress;
    float length;
};

struct NeighbourEntry
{
    int32_t index;
    float timeToContact;
};

struct NearbyWall
{
    Vector3f p;
    Vector3f q;
    float distanceSq;
};

struct NearbyWalls
{
    Vector3f gatheringPoint;
    NearbyWall walls[kCrowdMaxWalls];
    int32_t count;

    void Reset();
    void InsertWall(const float* segment, float distanceSq);
    // Walls within range of the point, gathered around the polygon.
    void Rebuild(dtPolyId polygon, const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter,
                 float range);
};

// Route flags.
const uint8_t kRouteValid = 1;
const uint8_t kRoutePartial = 2;

// A chain of polygons from where a member stands to where it goes.
struct PolygonRoute
{
    Vector3f position;
    Vector3f target;
    const dtNavMesh* mesh;
    dtPolyId* polygons;
    int32_t capacity;
    int32_t count;
    uint8_t flags;
    uint32_t stamp;

    bool Init(const dtNavMesh* navMesh, int maxPolygons);
    void Release();
    void Reset(dtPolyId polygon, const Vector3f& point);
    void Assign(const Vector3f& end, const dtPolyId* path, int pathCount, bool partial, const dtNavMeshQuery& query);
    void SnapToTarget();
    void MoveStart(const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter);
    // Starts the route at the furthest of its first polygons that holds the
    // position (on an edge line or a vertex several do), so that it never
    // leads back over polygons the position already stands on.
    void StartAtFurthestHolder(const dtNavMeshQuery& query);
    void MoveEnd(const Vector3f& point, dtNavMeshQuery& query, const dtQueryFilter& filter);
    bool PassLink(dtPolyId connection, Vector3f& outStart, Vector3f& outEnd);
    dtResult FindCorners(Vector3f* points, uint8_t* cornerFlags, dtPolyId* refs, int* outCount, int maxCorners,
                         const dtNavMeshQuery& query) const;
    void ShortcutTowards(const Vector3f& point, const dtNavMeshQuery& query, const dtQueryFilter& filter);
    bool ShortcutTopology(dtNavMeshQuery& query, const dtQueryFilter& filter);

    bool IsValid() const { return (flags & kRouteValid) != 0; }
    bool IsPartial() const { return (flags & kRoutePartial) != 0; }
    void SetValid(bool valid) { flags = valid ? (flags | kRouteValid) : (flags & ~kRouteValid); }
    void SetPartial(bool partial) { flags = partial ? (flags | kRoutePartial) : (flags & ~kRoutePartial); }
    bool IsStale() const { return stamp == 0 || mesh == nullptr || stamp != mesh->changeCounter(); }
    void SetStale(bool stale) { stamp = stale || mesh == nullptr ? 0 : mesh->changeCounter(); }
    dtPolyId First() const { return count > 0 ? polygons[0] : 0; }
    dtPolyId Last() const { return count > 0 ? polygons[count - 1] : 0; }
};

// The three ways visited polygons are spliced into a polygon list; each
// gives the new count (the old one when no polygon is shared).
int SpliceMovedStart(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount);
int SpliceMovedEnd(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount);
int SpliceShortcut(dtPolyId* path, int count, int capacity, const dtPolyId* visited, int visitedCount);

struct CrowdMember
{
    PolygonRoute route;
    NearbyWalls walls;
    CrowdMemberParams params;
    NeighbourEntry neighbours[kCrowdMaxNeighbours];
    int32_t neighbourCount; // the next free slot while the slot is free
    dtPolyId cornerRefs[kCrowdMaxCorners];
    Vector3f corners[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners];
    int32_t cornerCount;
    Vector3f position;
    Vector3f displacement;
    Vector3f steeringVelocity;
    Vector3f velocity;
    Vector3f chosenVelocity;
    Vector3f previousPosition;
    float remainingDistance;
    float topologyTimer;
    float targetSpeed;
    uint8_t state;
    uint8_t inUse;
    uint8_t halted;
    uint8_t braking;
    uint8_t hasRequest;
};

enum TargetRequestState : uint8_t
{
    kTargetRequestNone = 0,
    kTargetRequestDone = 1,
    kTargetRequestPending = 2,
    kTargetRequestQueued = 3,
    kTargetRequestAdjustOnly = 4,
};

const int kTargetShortPath = 32;

struct TargetRequest
{
    uint8_t state;
    int32_t member;
    dtPolyId targetRef;
    Vector3f target;
    int32_t ticket;
    dtPolyId adjustRef;
    Vector3f adjustPoint;
    dtPolyId shortPath[kTargetShortPath];
    int32_t shortPathCount;
};

const int kPathQueueSlots = 8;

struct PathRequestSlot
{
    int32_t ticket;
    Vector3f start;
    Vector3f end;
    dtPolyId startRef;
    dtPolyId endRef;
    dtPolyId* path;
    int32_t count;
    dtResult status;
    int32_t keepAlive;
    uint32_t stamp;
    dtQueryFilter filter;
};

// Sliced searches shared by the crowd: eight slots, one iteration budget.
class PathRequestQueue
{
public:
    PathRequestQueue() = default;
    ~PathRequestQueue() { Release(); }
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    bool Init(int maxPath, int searchNodes, const dtNavMesh* mesh);
    void Release();
    // 0 when every slot is busy.
    int32_t Submit(dtPolyId startRef, dtPolyId endRef, const Vector3f& start, const Vector3f& end,
                   const dtQueryFilter& filter);
    void Update(int budget);
    dtResult StatusOf(int32_t ticket) const;
    dtResult TakeResult(int32_t ticket, dtPolyId* buffer, int maxPath, int* outCount, uint32_t* outStamp);
    void MarkResultStale(int32_t ticket);
    dtNavMeshQuery* Query() const { return m_Query; }
    const PathRequestSlot& Slot(int i) const { return m_Slots[i]; }

private:
    PathRequestSlot* SlotOf(int32_t ticket);
    const PathRequestSlot* SlotOf(int32_t ticket) const;

    PathRequestSlot m_Slots[kPathQueueSlots] = {};
    int32_t m_NextTicket = 1;
    int32_t m_MaxPath = 0;
    int32_t m_Head = 0;
    dtNavMeshQuery* m_Query = nullptr;
};
