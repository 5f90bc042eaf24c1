#pragma once
// Queries on one navigation mesh: the polygon nearest to a position, the
// nearest point of a polygon, surface heights, the sliced path search,
// straight paths, sliding, rays, walls and neighbourhoods. A query object
// serves one thread at a time; a search never allocates.
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

// Which polygons a query may use (their layer mask bits must meet the mask),
// and what moving through each layer costs.
struct dtQueryFilter
{
    float layerCosts[32];
    uint32_t layerMask;
};

// Heights from finer data than the polygons (height meshes, terrains). Must
// be safe to call from every thread that runs queries.
class dtHeightQuery
{
public:
    virtual ~dtHeightQuery() = default;
    virtual dtResult GetHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                               float* outHeight) const = 0;
};

class dtNavMeshQuery;

// One node of a search: where the search entered the polygon, the cost from
// the start, cost + heuristic, and one word with the parent (low 30 bits:
// pool index + 1, 0 = none), the open flag (bit 30) and the closed flag (bit 31).
struct dtSearchNode
{
    float position[3];
    float cost;
    float total;
    uint32_t word;
    dtPolyId ref;
};

const uint32_t kDtNodeParentMask = 0x3FFFFFFFu;
const uint32_t kDtNodeOpen = 0x40000000u;
const uint32_t kDtNodeClosed = 0x80000000u;

// The bucket hash of a reference in a node pool.
uint32_t dtNodeHash(dtPolyId ref);

// At most one node per polygon, found through 16-bit bucket chains; nodes
// are handed out in order and never freed one by one.
class dtSearchNodePool
{
public:
    dtSearchNodePool() = default;
    ~dtSearchNodePool() { release(); }
    dtSearchNodePool(const dtSearchNodePool&) = delete;
    dtSearchNodePool& operator=(const dtSearchNodePool&) = delete;

    // capacity 1 ... 65535, bucketCount a power of two; false when a block cannot be had.
    bool init(int capacity, int bucketCount);
    void release();
    void clear();
    // The node of ref, made when it has none; null when the pool is full.
    dtSearchNode* getNode(dtPolyId ref);
    dtSearchNode* findNode(dtPolyId ref) const;
    int capacity() const { return m_Capacity; }
    int bucketCount() const { return m_BucketCount; }
    int nodesInUse() const { return m_Used; }
    uint32_t indexPlusOne(const dtSearchNode* node) const { return static_cast<uint32_t>(node - m_Nodes) + 1u; }
    dtSearchNode* nodeOfIndexPlusOne(uint32_t index) const { return index != 0 ? &m_Nodes[index - 1] : nullptr; }
    dtSearchNode* parentOf(const dtSearchNode* node) const { return nodeOfIndexPlusOne(node->word & kDtNodeParentMask); }

private:
    dtSearchNode* m_Nodes = nullptr;
    uint16_t* m_Next = nullptr;
    uint16_t* m_Heads = nullptr;
    int m_Capacity = 0;
    int m_BucketCount = 0;
    int m_Used = 0;
};

// A binary min-heap of nodes on their total.
class dtOpenHeap
{
public:
    dtOpenHeap() = default;
    ~dtOpenHeap() { release(); }
    dtOpenHeap(const dtOpenHeap&) = delete;
    dtOpenHeap& operator=(const dtOpenHeap&) = delete;

    bool init(int capacity);
    void release();
    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    int size() const { return m_Size; }
    // A push beyond the capacity is dropped.
    void push(dtSearchNode* node);
    dtSearchNode* pop();
    // The node's total dropped: it moves up from where it is.
    void modify(dtSearchNode* node);
    dtSearchNode* at(int i) const { return m_Nodes[i]; }

private:
    void bubbleUp(int i, dtSearchNode* node);
    dtSearchNode** m_Nodes = nullptr;
    int m_Capacity = 0;
    int m_Size = 0;
};

// A wall or portal segment's interval along a border edge (0 ... 255 scale).
struct dtSegmentInterval
{
    dtPolyId ref;
    int16_t start;
    int16_t end;
};

// Straight-path corner flags.
const uint8_t kDtStraightPathStart = 1;
const uint8_t kDtStraightPathEnd = 2;
const uint8_t kDtStraightPathOffMesh = 4;

// The squared xz distance from a position to a polygon's vertex bounds: no
// point of the polygon, at whatever height, lies nearer.
float dtPolygonDistanceSqLowerBound(const dtMeshTile* tile, const dtPolygon* polygon, const float* position);

// Writes the indices 0..count-1 to outOrder, nearest bound first; equal
// bounds keep their index order. Returns count.
int dtOrderTilesByBound(const float* bounds, int count, int* outOrder);

// maxNodes 0: local queries only; 4 ... 65535: the path search's node pool
// and open heap. Null for any other count or when an allocation fails.
dtNavMeshQuery* createNavMeshQuery(const dtNavMesh* mesh, int maxNodes);
void destroyNavMeshQuery(dtNavMeshQuery* query);

class dtNavMeshQuery
{
public:
    const dtNavMesh* mesh() const { return m_Mesh; }
    // Not owned; null means heights come from the detail meshes.
    void setHeightQuery(const dtHeightQuery* heightQuery) { m_HeightQuery = heightQuery; }
    const dtHeightQuery* heightQuery() const { return m_HeightQuery; }

    // Always success; outRef 0 and outPoint (0, 0, 0) when nothing passing is in the box.
    dtResult findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter& filter,
                             dtPolyId* outRef, float* outPoint) const;
    dtResult nearestPointOnPoly(dtPolyId ref, const float* position, float* outPoint) const;
    dtResult nearestPointOnPolyBoundary(dtPolyId ref, const float* position, float* outPoint) const;
    dtResult polyHeightAt(dtPolyId ref, const float* position, float* outHeight) const;

    // The ground-polygon steps of nearestPointOnPoly, for a resolved polygon.
    void nearestPointOnGround(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                              float* outPoint) const;
    // One candidate of findNearestPoly: when the polygon's nearest point lies
    // strictly nearer than the best so far (or, with takeTies, as near), it
    // becomes the best and true comes back.
    bool nearestCandidate(const dtMeshTile* tile, const dtPolygon* polygon, const float* center,
                          float* bestDistanceSq, float* bestPoint, bool takeTies = false) const;
    // The same with the polygon's dtPolygonDistanceSqLowerBound already known.
    bool nearestCandidateWithBound(const dtMeshTile* tile, const dtPolygon* polygon, const float* center,
                                   float lowerBound, float* bestDistanceSq, float* bestPoint, bool takeTies) const;

    // The filter.
    bool passesFilter(dtPolyId ref, const dtQueryFilter& filter) const;
    float traversalCost(dtPolyId ref, const dtQueryFilter& filter) const;
    // The shared edge of two adjacent polygons (a point for a connection).
    dtResult portalBetween(dtPolyId fromRef, dtPolyId toRef, float* outLeft, float* outRight, uint8_t* outFromType,
                           uint8_t* outToType) const;

    // The sliced path search. The filter is kept by address until a finish.
    dtResult beginPathSearch(dtPolyId startRef, dtPolyId endRef, const float* startPos, const float* endPos,
                             const dtQueryFilter& filter);
    dtResult stepPathSearch(int maxIterations, int* outDoneIterations);
    dtResult finishPathSearch(dtPolyId* outPath, int* outCount, int maxPath);
    dtResult finishPartialPathSearch(const dtPolyId* existingPath, int existingCount, dtPolyId* outPath,
                                     int* outCount, int maxPath);
    const dtSearchNodePool& mainPool() const { return m_MainPool; }

    // Corner points along a polygon path (a funnel over its portals).
    dtResult buildStraightPath(const float* startPos, const float* endPos, const dtPolyId* path, int pathSize,
                               float* outPoints, uint8_t* outFlags, dtPolyId* outRefs, int* outCount,
                               int maxPoints) const;
    // Moves from startPos towards endPos over the surface, stopping at walls.
    dtResult slideAlongSurface(dtPolyId startRef, const float* startPos, const float* endPos,
                               const dtQueryFilter& filter, float* outPos, dtPolyId* outVisited,
                               int* outVisitedCount, int maxVisited);
    dtResult castRay(dtPolyId startRef, const float* startPos, const float* endPos, const dtQueryFilter& filter,
                     float* outT, float* outHitPos, float* outHitNormal, dtPolyId* outPath, int* outPathCount,
                     int maxPath) const;
    dtResult castRayWithCost(dtPolyId startRef, const float* startPos, const float* endPos,
                             const dtQueryFilter& filter, float* outT, float* outHitNormal, uint32_t* outHitFlags,
                             float* outCost, float* outHeight) const;
    dtResult collectLocalNeighbourhood(dtPolyId startRef, const float* center, float radius,
                                       const dtQueryFilter& filter, dtPolyId* outRefs, dtPolyId* outParents,
                                       int* outCount, int maxResults);
    dtResult collectPolyWallSegments(dtPolyId ref, const dtQueryFilter& filter, float* outSegments,
                                     dtPolyId* outSegmentRefs, int* outCount, int maxSegments) const;

private:
    friend dtNavMeshQuery* createNavMeshQuery(const dtNavMesh* mesh, int maxNodes);
    friend void destroyNavMeshQuery(dtNavMeshQuery* query);
    explicit dtNavMeshQuery(const dtNavMesh* mesh) : m_Mesh(mesh), m_HeightQuery(nullptr) {}
    ~dtNavMeshQuery() = default;

    void clearSearch();
    void expandLink(dtSearchNode* current, const dtMeshTile* tile, const dtPolygon* polygon, dtPolyId parentRef,
                    dtPolyId neighbour);
    dtResult finishAtStart(dtPolyId* outPath, int* outCount);
    dtResult writeChain(dtSearchNode* last, dtPolyId* outPath, int* outCount, int maxPath, dtResult detail);

    void applyGroundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* vertices, int n,
                           float* outPoint) const;
    dtResult groundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                          float* outHeight) const;

    const dtNavMesh* m_Mesh;
    const dtHeightQuery* m_HeightQuery;

    // The sliced search.
    dtResult m_SearchResult = kDtFailure;
    dtSearchNode* m_LastBestNode = nullptr;
    float m_LastBestHeuristic = 0.0F;
    dtPolyId m_StartRef = 0;
    dtPolyId m_EndRef = 0;
    float m_StartPos[3] = {0, 0, 0};
    float m_EndPos[3] = {0, 0, 0};
    const dtQueryFilter* m_Filter = nullptr;

    dtSearchNodePool m_SmallPool;
    dtSearchNodePool m_MainPool;
    dtOpenHeap m_OpenHeap;
};
