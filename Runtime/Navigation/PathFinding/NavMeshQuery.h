#pragma once
// Surface queries on one navigation mesh: the polygon nearest to a position,
// the nearest point of a polygon, and the height of the surface under a
// position. A query object serves one thread at a time.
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

// The squared xz distance from a position to a polygon's vertex bounds: no
// point of the polygon, at whatever height, lies nearer.
float dtPolygonDistanceSqLowerBound(const dtMeshTile* tile, const dtPolygon* polygon, const float* position);

// Null when the allocation fails.
dtNavMeshQuery* createNavMeshQuery(const dtNavMesh* mesh);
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
    // strictly nearer than the best so far, it becomes the best and true comes back.
    bool nearestCandidate(const dtMeshTile* tile, const dtPolygon* polygon, const float* center,
                          float* bestDistanceSq, float* bestPoint) const;

private:
    friend dtNavMeshQuery* createNavMeshQuery(const dtNavMesh* mesh);
    friend void destroyNavMeshQuery(dtNavMeshQuery* query);
    explicit dtNavMeshQuery(const dtNavMesh* mesh) : m_Mesh(mesh), m_HeightQuery(nullptr) {}
    ~dtNavMeshQuery() = default;

    void applyGroundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* vertices, int n,
                           float* outPoint) const;
    dtResult groundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                          float* outHeight) const;

    const dtNavMesh* m_Mesh;
    const dtHeightQuery* m_HeightQuery;
};
