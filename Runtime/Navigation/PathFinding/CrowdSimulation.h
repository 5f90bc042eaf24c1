#pragma once
// The crowd: moves its members over the navigation mesh, keeps them apart
// from each other and from cylinder obstacles, follows their routes and
// carries them over off-mesh connections. The update runs on the main thread
// and splits its member phases into jobs on the engine's job scheduler; a job
// writes only the members of its own slice and reads other members only from
// the snapshot taken before the phase, so results do not depend on the job
// count. One crowd updates at a time.
#include <atomic>
#include "Runtime/Navigation/PathFinding/CrowdTypes.h"

// Spatial hash of members and obstacles by their motion boxes.
class CrowdCellHash
{
public:
    CrowdCellHash() = default;
    ~CrowdCellHash() { Release(); }
    CrowdCellHash(const CrowdCellHash&) = delete;
    CrowdCellHash& operator=(const CrowdCellHash&) = delete;

    bool Init(int items);
    void Release();
    void Clear(float cellSizeX, float cellSizeZ);
    // box: min x, min z, max x, max z.
    void Insert(uint16_t id, const float* box);
    // Direction bit 0: x from high to low; bit 1: z from high to low.
    int Query(const float* box, uint16_t* ids, int maxIds, int directionFlags) const;
    int PoolSize() const { return m_PoolSize; }
    int BucketCount() const { return m_BucketCount; }
    int ItemsUsed() const { return m_Used; }

private:
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t x;
        int16_t z;
    };
    int BucketOf(int x, int z) const
    {
        return static_cast<int>((static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u) &
                                static_cast<uint32_t>(m_BucketCount - 1));
    }

    // The cell range each id was inserted over (min x, min z, max x, max z):
    // a query takes an id at the first cell of that range it visits, so it
    // needs no search for ids it has already found.
    struct IdCells
    {
        int16_t x0, z0, x1, z1;
    };

    float m_InverseX = 1.0F;
    float m_InverseZ = 1.0F;
    Item* m_Items = nullptr;
    IdCells* m_IdCells = nullptr;
    // Some insertion stopped at a full pool: ranges may hold cells without the id.
    bool m_Overflowed = false;
    int m_PoolSize = 0;
    int m_Used = 0;
    uint16_t* m_Buckets = nullptr;
    int m_BucketCount = 0;
    int m_Bounds[4] = {0xFFFF, 0xFFFF, -0xFFFF, -0xFFFF};
};

// The motion box of a disc moving for 2 s: min x, min z, max x, max z.
void MotionBounds(const Vector3f& p, const Vector3f& v, float r, float* box);

// 1 without workers or below 50 members, else min(4w + 4, 16, n / 50).
int CrowdJobCount(int workers, int members);
// Slice k of count over n members: first index and size.
void SplitCrowdSlices(int members, int count, int* outFirst, int* outSize);

// Which thread runs which slice of a job phase. Each queued job takes one
// slice: of those no job has taken yet, the first in queue order that its
// thread ran last or no thread did, else the first. A slice's member
// records, query and outputs then stay in the caches of the processor that
// last worked on them from one phase and frame to the next. The slices and
// what is done with each stay as they are; only the thread differs, which
// changes no result.
class CrowdSliceClaims
{
public:
    // A new phase over slices 0 to count - 1 (at most kCrowdMaxJobs), order
    // holding each once: the order they were queued in.
    void Begin(const int* order, int count);
    // The slice for a job on the thread with this token, -1 when every
    // slice is taken. Threads may claim at once.
    int Claim(int threadToken);
    // The thread with this token ran the slice.
    void Ran(int slice, int threadToken);
    // The thread's slices go to whichever thread comes first, as if no
    // thread had run them (for a thread that has other work at the start of
    // a phase).
    void Release(int threadToken);
    int LastRunner(int slice) const { return m_Runner[slice].load(std::memory_order_relaxed); }

private:
    int TakeFirst(int threadToken, bool anyRunner);

    int m_Order[kCrowdMaxJobs] = {};
    int m_Count = 0;
    std::atomic<uint8_t> m_Taken[kCrowdMaxJobs] = {};
    // 0: no thread yet.
    std::atomic<int32_t> m_Runner[kCrowdMaxJobs] = {};
};

// This thread's token for CrowdSliceClaims: never 0, different for every
// thread the program starts.
int CrowdThreadToken();

// Sampler of candidate velocities against discs and walls (one per job).
struct SamplerDisc
{
    Vector3f centre;
    Vector3f velocity;
    float radius;
    float weight;
    Vector3f steering;
    Vector3f direction;
    Vector3f sideNormal;
};

struct SamplerWall
{
    Vector3f p;
    Vector3f q;
    uint8_t touching;
};

class VelocitySampler
{
public:
    void Reset() { m_DiscCount = m_WallCount = 0; }
    void AddDisc(const Vector3f& centre, float radius, const Vector3f& velocity, const Vector3f& steering, float weight);
    void AddWall(const Vector3f& p, const Vector3f& q);
    int SampleAdaptive(const Vector3f& position, const Vector3f& velocity, const Vector3f& steering, Vector3f& out,
                       const AvoidancePreset& preset, float radius, float speedLimit);
    void Prepare(const Vector3f& position, const Vector3f& steering, const AvoidancePreset& preset, float speedLimit);
    float ScoreCandidate(const Vector3f& c, const Vector3f& position, const Vector3f& u, const Vector3f& s,
                         float radius) const;
    int DiscCount() const { return m_DiscCount; }
    const SamplerDisc& Disc(int i) const { return m_Discs[i]; }
    int WallCount() const { return m_WallCount; }
    const SamplerWall& Wall(int i) const { return m_Walls[i]; }

private:
    AvoidancePreset m_Preset;
    float m_InverseHorizon = 0.0F;
    float m_InverseSpeed = 0.0F;
    SamplerDisc m_Discs[kCrowdMaxNeighbours];
    SamplerWall m_Walls[kCrowdMaxWalls];
    int m_DiscCount = 0;
    int m_WallCount = 0;
};

// What other members show while a job phase runs: copied into one compact
// array before phase A (steering reads the same, as nothing between changes
// these fields) and by the steering of each member for phase C, so that jobs
// read neither fields another job is writing nor cache lines it shares with
// them.
struct CrowdSnapshotEntry
{
    Vector3f position;
    Vector3f velocity;
    Vector3f steeringVelocity;
    float radius;
    float height;
    int32_t priority;
};

// What the overlap passes read and move of one active member.
struct OverlapEntry
{
    float x, z;
    float dx, dz;
    float radius;
    int32_t priority;
    int32_t neighbourCount;
    uint8_t onLink;
    // The last pass changed x or z; some pass did.
    uint8_t moved;
    uint8_t changed;
    // The member's displacement was not zero before the passes.
    uint8_t hadDisplacement;
    int32_t neighbours[kCrowdMaxNeighbours];
};

// The profiler's timers do nothing in this program.
struct CrowdProfiler
{
    bool timerFlag = false;
};

class CrowdSimulation
{
public:
    CrowdSimulation();
    ~CrowdSimulation();
    CrowdSimulation(const CrowdSimulation&) = delete;
    CrowdSimulation& operator=(const CrowdSimulation&) = delete;

    bool Initialize(int memberCapacity, int searchIterations);
    bool SetNavMesh(const dtNavMesh* mesh, float agentRadiusTimesTen);
    void SetHeightQuery(const dtHeightQuery* heightQuery);
    void SetAvoidancePreset(int index, const AvoidancePreset& preset);
    const AvoidancePreset& GetAvoidancePreset(int index) const { return m_Presets[index]; }
    void Purge();
    void Update(CrowdProfiler* context, float dt);

    bool AddMember(int* outHandle, const Vector3f& position, const CrowdMemberParams& params);
    void RemoveMember(int* handle);
    // Radius and height are held between 1e-5 and kCrowdMaxSize.
    void UpdateMemberParams(int handle, const CrowdMemberParams& params);
    void SetMemberLayerCosts(int handle, const float* costs, int count);
    void SetMemberPosition(int handle, const Vector3f& position);
    bool RequestTarget(int handle, dtPolyId polygon, const Vector3f& point);
    bool AdjustTarget(int handle, dtPolyId polygon, const Vector3f& point);
    void ClearTarget(int handle);
    bool ResnapMember(int handle);
    void HaltMember(int handle) { m_Members[handle].halted = 1; }
    void ReleaseMember(int handle) { m_Members[handle].halted = 0; }
    float RemainingDistance(int handle);

    CrowdMember& GetMember(int handle) { return m_Members[handle]; }
    const CrowdMember& GetMember(int handle) const { return m_Members[handle]; }
    dtQueryFilter& GetMemberFilter(int handle) { return m_Filters[handle]; }
    const LinkTraversal& GetLinkTraversal(int handle) const { return m_Traversals[handle]; }
    void SetTraversalLinkRef(int handle, dtPolyId ref) { m_Traversals[handle].linkRef = ref; }
    dtNavMeshQuery* GetQuery() const { return m_Query; }
    // The box around a point within which members and targets find their polygon.
    const Vector3f& GetHalfExtents() const { return m_HalfExtents; }

    bool AddObstacle(int* outHandle);
    void RemoveObstacle(int* handle);
    void SetObstaclePosition(int handle, const Vector3f& position) { m_Obstacles[handle].position = position; }
    void SetObstacleVelocity(int handle, const Vector3f& velocity) { m_Obstacles[handle].velocity = velocity; }
    // Radius and height are held at most kCrowdMaxSize.
    void SetObstacleShape(int handle, float radius, float height);
    const CrowdObstacle& GetObstacle(int handle) const { return m_Obstacles[handle]; }

    bool IsLinkOccupied(dtPolyId ref) const;
    void MarkLinkOccupied(dtPolyId ref);
    void CompleteLinkTraversal(int member);

    int MemberCapacity() const { return m_MemberCapacity; }
    int ObstacleCapacity() const { return m_ObstacleCapacity; }
    int ActiveMemberCount() const { return m_ActiveCount; }
    int LastJobCount() const { return m_LastJobCount; }
    int RequestCount() const { return m_RequestCount; }
    const TargetRequest& Request(int i) const { return m_Requests[i]; }
    const PathRequestQueue& Queue() const { return m_Queue; }
    const CrowdCellHash& CellHash() const { return m_CellHash; }
    const int* ActiveMembers() const { return m_Active; }
    int OccupiedLinkCount() const { return m_OccupiedCount; }

    // Frame steps, public for the tests that drive them one at a time.
    void CollectActive();
    void ProcessTargetRequests();
    void OptimizeOneRoute(float dt);
    // Takes the snapshot of the active members and fills the cell hash from it.
    void FillCellHash();
    void TriggerLinkTraversals();
    void ResolveOverlaps();
    void AnimateLinkTraversals(float dt);
    void RunFrameJobs(float dt);

    // The job phases over one slice of the active list (index k is the job's).
    void GatherNeighboursAndWalls(int first, int count, dtNavMeshQuery& query);
    // The two halves of the gathering. Neither reads what the other writes,
    // and only the neighbours read the snapshot and the cell hash.
    void GatherNeighbours(int first, int count);
    void GatherWalls(int first, int count, dtNavMeshQuery& query);
    void RefreshCorners(int first, int count, dtNavMeshQuery& query);
    void ComputeSteering(int first, int count, float dt);
    void SampleAvoidance(int first, int count, VelocitySampler& sampler);
    void IntegrateMembers(int first, int count, float dt);
    void FollowUpRoutes(int first, int count, float dt, dtNavMeshQuery& query);
    void FindNeighbours(int activeIndex);
    float DistanceToRouteEnd(const CrowdMember& member, float range) const;
    void TakeSnapshot();
    // The snapshot entries of one slice after its steering, into the array
    // that phase C reads once every member is steered.
    void SnapshotSteeredSlice(int first, int count);
    // The end of phase A: the slice's members that no link trigger can
    // change steer at once; the others are marked to steer on the main
    // thread after their trigger.
    void SteerAwayFromLinks(int first, int count, float dt);
    // The end of phase C: the slice's members as the overlap passes read
    // them, into the compact copy those passes work on.
    void CopyForOverlaps(int first, int count);
    // ResolveOverlaps on the copy made once every member is integrated.
    void ResolveCopiedOverlaps();

private:
    bool GrowMembers(int capacity);
    bool GrowObstacles(int capacity);
    void RebuildCellHash();
    // The cell hash from the snapshot of the active members and the obstacles.
    void FillCellHashFromSnapshot();
    // The job phases; fillCellHash: the snapshot is taken and the cell hash
    // filled during phase A (else the snapshot only).
    void RunJobPhases(float dt, bool fillCellHash);
    TargetRequest* RequestOf(int member, bool append);
    // The off-mesh trigger of one active member (TriggerLinkTraversals).
    void TriggerLinkTraversal(int activeIndex);
    void CheckRouteAhead(CrowdMember& member, dtNavMeshQuery& query, const dtQueryFilter& filter);
    // Neighbour number n: a member's snapshot or an obstacle.
    void NeighbourState(int n, Vector3f& position, Vector3f& velocity, Vector3f& steering, float& radius,
                        float& height, int& priority, int& slot) const;

    int32_t m_MemberCapacity = 0;
    int32_t m_FreeHead = 0;
    int32_t m_SearchIterations = 100;
    CrowdMember* m_Members = nullptr;
    LinkTraversal* m_Traversals = nullptr;
    dtQueryFilter* m_Filters = nullptr;
    PathRequestQueue m_Queue;
    AvoidancePreset m_Presets[kCrowdPresetCount];
    CrowdCellHash m_CellHash;
    dtPolyId* m_PathBuffer = nullptr;
    dtPolyId* m_OccupiedLinks = nullptr;
    int32_t m_OccupiedCount = 0;
    int32_t m_OccupiedCapacity = 0;
    int32_t* m_Active = nullptr;
    int32_t* m_ActiveObstacles = nullptr;
    int32_t m_ActiveCount = 0;
    int32_t m_ActiveObstacleCount = 0;
    int32_t m_ObstaclesInUse = 0;
    int32_t m_ObstacleCapacity = 0;
    CrowdObstacle* m_Obstacles = nullptr;
    uint8_t* m_ObstacleInUse = nullptr;
    TargetRequest* m_Requests = nullptr;
    int32_t m_RequestCount = 0;
    Vector3f m_HalfExtents = Vector3f(2.0F, 1.5F, 2.0F);
    dtNavMeshQuery* m_Query = nullptr;
    const dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_JobQueries[kCrowdMaxJobs] = {};
    CrowdSnapshotEntry* m_Snapshot = nullptr;
    CrowdSnapshotEntry* m_SteeredSnapshot = nullptr;
    // By active index: 1 when the member steers after the link triggers.
    uint8_t* m_SteersAfterTriggers = nullptr;
    OverlapEntry* m_OverlapEntries = nullptr;
    int32_t m_LastJobCount = 0;
};
