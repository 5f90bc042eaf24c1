#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"

namespace
{
bool QueryResolve(const dtNavMesh& mesh, dtPolyId ref, const dtMeshTile** tile, const dtPolygon** polygon)
{
    return !dtFailed(mesh.resolvePolyRef(ref, tile, polygon));
}

const float* QueryVertex(const dtMeshTile* tile, const dtPolygon* polygon, int i)
{
    return &tile->vertices[polygon->vertices[i] * 3];
}

// The polygon's vertices gathered in order; returns their count.
int QueryPolygonVertices(const dtMeshTile* tile, const dtPolygon* polygon, float* out)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        dtCopy3(&out[i * 3], QueryVertex(tile, polygon, i));
    return polygon->vertexCount;
}

// The position when it lies inside the polygon in xz, else the nearest point
// of the nearest edge (the first of equal edges).
void QueryNearestOnBoundary(const float* vertices, int n, const float* position, float* out)
{
    // The crossing rule first: the edges are measured only for a point outside.
    if (n == 0 || pointInPolygonCrossing(position, vertices, n))
    {
        dtCopy3(out, position);
        return;
    }
    // Outside: only the edges are measured (the crossing rule has answered).
    float distances[kDtMaxPolygonVertices], ts[kDtMaxPolygonVertices];
    for (int i = 0, j = n - 1; i < n; j = i++)
        distances[j] = distanceToSegmentSq2D(position, &vertices[j * 3], &vertices[i * 3], &ts[j]);
    int best = 0;
    for (int i = 1; i < n; ++i)
    {
        if (distances[i] < distances[best])
            best = i;
    }
    const int next = best + 1 == n ? 0 : best + 1;
    dtLerp3(out, &vertices[best * 3], &vertices[next * 3], ts[best]);
}

// The squared distance in xz from the position to the tile's bounds.
float QueryTileDistanceSqLowerBound(const dtTileHeader& header, const float* position)
{
    float sum = 0.0F;
    for (int k = 0; k < 3; k += 2)
    {
        const float below = header.boundsMin[k] - position[k];
        const float above = position[k] - header.boundsMax[k];
        const float gap = below > 0.0F ? below : (above > 0.0F ? above : 0.0F);
        sum += gap * gap;
    }
    return sum;
}

// The height from the polygon's detail triangles, with no height query.
inline dtResult QueryDetailHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                                  float* outHeight)
{
    if ((tile->header->flags & kDtTileHeightMesh) != 0)
        return kDtFailure;
    const dtDetailSubMesh* sub = dtDetailSubMeshOf(tile, polygon);
    if (sub == nullptr || sub->triangleCount == 0)
        return kDtFailure | kDtInvalidParam;
    for (int t = 0; t < sub->triangleCount; ++t)
    {
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = dtDetailTriangleVertex(tile, polygon, *sub, t, k);
        if (heightOnTriangle(position, v[0], v[1], v[2], outHeight))
            return kDtSuccess;
    }
    return kDtFailure | kDtInvalidParam;
}

// A polygon's vertex bounds (of a polygon with vertices).
struct QueryVertexBounds
{
    float lo[3];
    float hi[3];
};

inline QueryVertexBounds QueryPolygonBounds(const dtMeshTile* tile, const dtPolygon* polygon)
{
    const float* first = &tile->vertices[polygon->vertices[0] * 3];
    float loX = first[0], hiX = first[0], loY = first[1], hiY = first[1], loZ = first[2], hiZ = first[2];
    for (int i = 1; i < polygon->vertexCount; ++i)
    {
        const float* v = &tile->vertices[polygon->vertices[i] * 3];
        loX = v[0] < loX ? v[0] : loX;
        hiX = v[0] > hiX ? v[0] : hiX;
        loY = v[1] < loY ? v[1] : loY;
        hiY = v[1] > hiY ? v[1] : hiY;
        loZ = v[2] < loZ ? v[2] : loZ;
        hiZ = v[2] > hiZ ? v[2] : hiZ;
    }
    return {{loX, loY, loZ}, {hiX, hiY, hiZ}};
}

// The squared xz distance from the position to the bounds.
inline float QueryDistanceSqLowerBound(const QueryVertexBounds& b, const float* position)
{
    float d = 0.0F;
    for (int k = 0; k < 3; k += 2)
    {
        const float p = position[k];
        const float gap = p < b.lo[k] ? b.lo[k] - p : (p > b.hi[k] ? p - b.hi[k] : 0.0F);
        d += gap * gap;
    }
    return d;
}

// A bound in 3D that the squared distance of the polygon's nearest point,
// as the candidate test works it out, cannot fall below; 0 when none is
// known. Whenever the position lies outside the polygon's vertex bounds in
// xz (by more than rounding), the crossing rule puts it outside the polygon,
// so the nearest point lies on an edge and its height is the edge's, a fan
// triangle's or a detail triangle's: within the vertices' heights widened by
// the tile's reach (groundHeightReach), the triangles' tolerance of 0.0001
// and rounding, all of which the margins below exceed many times over.
inline float QueryHeightBound(const QueryVertexBounds& b, const float* position, float reach)
{
    if (!(reach < kDtLargestFloat))
        return 0.0F;
    // Each xz gap less what rounding can move an edge point or a crossing by.
    const auto gap = [](float p, float lo, float hi) {
        const float slack = 1e-5F * (std::fabs(lo) + std::fabs(hi)) + 1e-30F;
        return std::max(std::max(lo - p, p - hi) - slack, 0.0F);
    };
    const float gapX = gap(position[0], b.lo[0], b.hi[0]), gapZ = gap(position[2], b.lo[2], b.hi[2]);
    if (!(gapX > 0.0F || gapZ > 0.0F))
        return 0.0F;
    const float loY = b.lo[1], hiY = b.hi[1];
    const float below = loY - reach, above = hiY + reach;
    const float margin = 1e-3F * (above - below) + 1e-5F * (std::fabs(below) + std::fabs(above)) + 1e-30F;
    const float gapY = std::max(std::max(below - margin - position[1], position[1] - (above + margin)), 0.0F);
    return (gapX * gapX + gapZ * gapZ + gapY * gapY) * 0.99999F;
}

// Evaluates each batch's candidates nearest bound first, so that most of
// them are ruled out by their bounds alone. The answer is that of the batch
// order: of equally near polygons, the one met first wins.
class NearestPolyQuery : public dtQueryCallback
{
public:
    NearestPolyQuery(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* center)
        : m_Query(query), m_Filter(filter), m_Center(center)
    {
    }

    void process(const dtMeshTile* tile, const dtPolyId* refs, const dtPolygon* const* polygons, int count) override
    {
        struct Pending
        {
            float bound;
            int index;
        };
        Pending pending[kDtBatchSize];
        int n = 0;
        for (int i = 0; i < count && i < kDtBatchSize; ++i)
        {
            if ((polygons[i]->layerMask & m_Filter.layerMask) == 0)
                continue;
            const float bound = dtPolygonDistanceSqLowerBound(tile, polygons[i], m_Center);
            if (!(bound <= m_BestDistance))
                continue;
            // Insertion by bound; equal bounds keep the batch order.
            int at = n++;
            while (at > 0 && pending[at - 1].bound > bound)
            {
                pending[at] = pending[at - 1];
                at--;
            }
            pending[at] = Pending{bound, i};
        }
        for (int k = 0; k < n; ++k)
        {
            const Pending& p = pending[k];
            if (p.bound > m_BestDistance)
                break;
            const long long order = m_Seen + p.index;
            if (m_Query.nearestCandidateWithBound(tile, polygons[p.index], m_Center, p.bound, &m_BestDistance,
                                                  m_BestPoint, order < m_BestOrder))
            {
                m_BestRef = refs[p.index];
                m_BestOrder = order;
            }
        }
        m_Seen += count;
    }

    // Polygons of the tile at this place of the box's visiting order rank
    // after those of every tile before it, whenever they are evaluated.
    void beginTile(int ordinal) { m_Seen = static_cast<long long>(ordinal) << 32; }

    // The polygons of a tile with a tree, as the box query gives them, in
    // the same order, evaluated without the batches. Once a candidate is
    // known, the walk's box is narrowed in x and z to the square around the
    // centre that holds everything as near (the tree's units, one short of
    // rounding), so farther subtrees are passed over; leaves over the centre
    // are measured as they come, the others nearest node bound first. The
    // answer is that of the batches: the nearest, the first in the walk of
    // equally near ones.
    void treeTile(const dtNavMesh& mesh, const dtMeshTile* tile, const float* halfExtents)
    {
        const dtTileHeader& header = *tile->header;
        const float factor = header.boundsQuantFactor;
        const float cx = (m_Center[0] - header.boundsMin[0]) * factor;
        const float cz = (m_Center[2] - header.boundsMin[2]) * factor;
        const float unitsSq = factor * factor;
        float bestUnits = m_BestDistance * unitsSq;
        // The squared gap in xz between the centre and a node's bounds, one
        // unit short on each axis, so that rounding can only make it smaller.
        const auto nodeBound = [cx, cz](const dtBoundsNode& node) {
            const float gx = std::max(std::max(static_cast<float>(node.quantMin[0]) - cx,
                                               cx - static_cast<float>(node.quantMax[0])) - 1.0F, 0.0F);
            const float gz = std::max(std::max(static_cast<float>(node.quantMin[2]) - cz,
                                               cz - static_cast<float>(node.quantMax[2])) - 1.0F, 0.0F);
            return gx * gx + gz * gz;
        };
        // A damaged header (infinite bounds with a zero factor) leaves the
        // centre nowhere in the tree's units: the walk then keeps its box.
        const bool centreInTree = !std::isnan(cx) && !std::isnan(cz);
        const auto narrow = [&](int* box) {
            const float reach = std::sqrt(bestUnits) * 1.0001F + 2.0F;
            if (!(reach < 1.0e9F) || !centreInTree)
                return;
            const auto below = [](float v) {
                return static_cast<int>(std::floor(dtTreeWalk::clampTo(v, -4.0F, 131076.0F)));
            };
            box[0] = std::max(box[0], below(cx - reach));
            box[3] = std::min(box[3], below(cx + reach) + 1);
            box[2] = std::max(box[2], below(cz - reach));
            box[5] = std::min(box[5], below(cz + reach) + 1);
        };
        struct Pending
        {
            float bound;
            int position;
            int index;
        };
        const int kPendingCapacity = 64;
        Pending pending[kPendingCapacity];
        int n = 0;
        int position = 0;
        // The reach QueryHeightBound takes: heights a height query gives have none.
        const float reach =
            m_Query.heightQuery() == nullptr ? mesh.groundHeightReach(tile) : std::numeric_limits<float>::infinity();
        // A leaf over the centre most often has the centre within its
        // polygon's bounds too: it is measured with the bound 0.
        const auto candidate = [&](int index, int at, bool overCentre) {
            const dtPolygon* polygon = &tile->polygons[index];
            float bound = 0.0F;
            if (!overCentre && polygon->vertexCount > 0)
            {
                const QueryVertexBounds box = QueryPolygonBounds(tile, polygon);
                bound = QueryDistanceSqLowerBound(box, m_Center);
                // Most candidates beside the centre's polygon lie too far
                // above or below it: ruled out before their edges.
                if (bound > m_BestDistance || QueryHeightBound(box, m_Center, reach) > m_BestDistance)
                    return false;
            }
            const long long order = m_Seen + at;
            if (!m_Query.nearestCandidateWithBound(tile, polygon, m_Center, bound, &m_BestDistance, m_BestPoint,
                                                   order < m_BestOrder))
                return false;
            // The tile's reference is worked out only for a polygon that wins.
            m_BestRef = mesh.tileRefOf(tile) | static_cast<dtPolyId>(index);
            m_BestOrder = order;
            bestUnits = m_BestDistance * unitsSq;
            return true;
        };
        const auto evaluate = [&] {
            bool better = false;
            for (int k = 0; k < n && !(pending[k].bound > bestUnits); ++k)
                better |= candidate(pending[k].index, pending[k].position, false);
            n = 0;
            return better;
        };
        // With a candidate known from the tiles before, the walk keeps from
        // its start to the square around the centre that holds everything as
        // near (two tree units wider, as rounding goes outwards anyway).
        float extents[3] = {halfExtents[0], halfExtents[1], halfExtents[2]};
        if (m_BestDistance < kDtLargestFloat)
        {
            const float reach = std::sqrt(m_BestDistance) * 1.0001F + 2.0F / factor;
            extents[0] = std::min(extents[0], reach);
            extents[2] = std::min(extents[2], reach);
        }
        const bool walked = dtWalkBoundsTree(tile, m_Center, extents, [&](const dtBoundsNode& node, int* box) {
            const int index = node.index;
            const dtPolygon* polygon = &tile->polygons[index];
            // Connection polygons are no surface: they take no place in the order.
            if (polygon->type() == kDtConnectionPolygon)
                return;
            const int at = position++;
            if ((polygon->layerMask & m_Filter.layerMask) == 0)
                return;
            const float bound = nodeBound(node);
            if (bound > bestUnits)
                return;
            // A leaf over the centre is most often the answer: measured at
            // once, it narrows the rest of the walk.
            if (bound == 0.0F)
            {
                if (candidate(index, at, true))
                    narrow(box);
                return;
            }
            if (n == kPendingCapacity && evaluate())
                narrow(box);
            // Insertion by bound; equal bounds keep the walk's order.
            int k = n++;
            while (k > 0 && pending[k - 1].bound > bound)
            {
                pending[k] = pending[k - 1];
                k--;
            }
            pending[k] = Pending{bound, at, index};
        });
        if (walked)
            evaluate();
    }

    const dtNavMeshQuery& m_Query;
    const dtQueryFilter& m_Filter;
    const float* m_Center;
    dtPolyId m_BestRef = 0;
    float m_BestDistance = kDtLargestFloat;
    float m_BestPoint[3] = {0, 0, 0};
    long long m_Seen = 0;
    long long m_BestOrder = 0;
};
} // namespace

float dtPolygonDistanceSqLowerBound(const dtMeshTile* tile, const dtPolygon* polygon, const float* position)
{
    if (polygon->vertexCount == 0)
        return 0.0F;
    return QueryDistanceSqLowerBound(QueryPolygonBounds(tile, polygon), position);
}

int dtOrderTilesByBound(const float* bounds, int count, int* outOrder)
{
    // Insertion by bound; equal bounds keep the given order.
    for (int i = 0; i < count; ++i)
    {
        int at = i;
        while (at > 0 && bounds[outOrder[at - 1]] > bounds[i])
        {
            outOrder[at] = outOrder[at - 1];
            at--;
        }
        outOrder[at] = i;
    }
    return count;
}

dtNavMeshQuery* createNavMeshQuery(const dtNavMesh* mesh, int maxNodes)
{
    // Fewer than 4 nodes would leave no bucket (a mask of -1), and node
    // indices are 16-bit with 0xFFFF ending a chain.
    if (maxNodes < 0 || (maxNodes > 0 && maxNodes < 4) || maxNodes > 65535)
        return nullptr;
    void* memory = navAllocate(sizeof(dtNavMeshQuery));
    if (memory == nullptr)
        return nullptr;
    dtNavMeshQuery* query = new (memory) dtNavMeshQuery(mesh);
    bool made = query->m_SmallPool.init(64, 32);
    if (made && maxNodes > 0)
    {
        int buckets = 1;
        while (buckets < maxNodes / 4)
            buckets <<= 1;
        made = query->m_MainPool.init(maxNodes, buckets) && query->m_OpenHeap.init(maxNodes);
    }
    if (!made)
    {
        destroyNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void destroyNavMeshQuery(dtNavMeshQuery* query)
{
    if (query == nullptr)
        return;
    query->~dtNavMeshQuery();
    navFree(query);
}

dtResult dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter& filter,
                                         dtPolyId* outRef, float* outPoint) const
{
    NearestPolyQuery nearest(*this, filter, center);
    // The tiles of the center's own cell first: their polygons are most often
    // the nearest and rule the others' out by their bounds alone. The order
    // of ties stays that of the box's visiting order.
    const int kNearestTileCapacity = 64;
    const dtMeshTile* tiles[kNearestTileCapacity];
    const int tileCount = m_Mesh->tilesInBox(center, halfExtents, tiles, kNearestTileCapacity);
    // The center's own cell matters only for an order of several tiles.
    int cellX = 0, cellY = 0;
    if (tileCount > 1)
        m_Mesh->cellOfPosition(center, &cellX, &cellY);
    if (tileCount <= kNearestTileCapacity)
    {
        // Each tile's bound worked out once, in one compact array; the
        // visiting order is that of the bounds, nearest first.
        float bounds[kNearestTileCapacity];
        int order[kNearestTileCapacity];
        for (int i = 0; i < tileCount; ++i)
        {
            const dtTileHeader& header = *tiles[i]->header;
            const bool own = tileCount > 1 && header.x == cellX && header.y == cellY;
            bounds[i] = own ? -1.0F : QueryTileDistanceSqLowerBound(header, center);
        }
        const int ordered = dtOrderTilesByBound(bounds, tileCount, order);
        for (int k = 0; k < ordered; ++k)
        {
            const int i = order[k];
            // A tree's walk keeps to its tile's bounds, so no polygon it
            // can give lies nearer than they do: such a tile is ruled out
            // whole once something nearer is known (a tie is still walked).
            if (tiles[i]->boundsNodes != nullptr && bounds[i] > nearest.m_BestDistance)
                continue;
            nearest.beginTile(i);
            if (tiles[i]->boundsNodes != nullptr)
                nearest.treeTile(*m_Mesh, tiles[i], halfExtents);
            else
                m_Mesh->queryPolysInTile(tiles[i], center, halfExtents, nearest);
        }
    }
    // A box over more tiles than that is rare enough to take in the box's order.
    const dtResult result =
        tileCount > kNearestTileCapacity ? m_Mesh->queryPolysInBox(center, halfExtents, nearest) : kDtSuccess;
    if (outRef != nullptr)
        *outRef = nearest.m_BestRef;
    if (outPoint != nullptr)
        dtCopy3(outPoint, nearest.m_BestPoint);
    return result;
}

bool dtNavMeshQuery::nearestCandidate(const dtMeshTile* tile, const dtPolygon* polygon, const float* center,
                                      float* bestDistanceSq, float* bestPoint, bool takeTies) const
{
    return nearestCandidateWithBound(tile, polygon, center, dtPolygonDistanceSqLowerBound(tile, polygon, center),
                                     bestDistanceSq, bestPoint, takeTies);
}

bool dtNavMeshQuery::nearestCandidateWithBound(const dtMeshTile* tile, const dtPolygon* polygon, const float* center,
                                               float lowerBound, float* bestDistanceSq, float* bestPoint,
                                               bool takeTies) const
{
    const float best = *bestDistanceSq;
    const auto cannotWin = [best, takeTies](float d) { return takeTies ? !(d <= best) : !(d < best); };
    // No point of the polygon lies nearer than its xz bounds, nor than its
    // nearest point in xz: a candidate that cannot win gets no height.
    if (cannotWin(lowerBound))
        return false;
    float vertices[kDtMaxPolygonVertices * 3];
    const int n = QueryPolygonVertices(tile, polygon, vertices);
    float point[3];
    QueryNearestOnBoundary(vertices, n, center, point);
    if (cannotWin(dtDistanceSq2D(center, point)))
        return false;
    // x and z are kept from before the height is written, so the distance
    // reads back only the one float the height step stores.
    const float px = point[0], pz = point[2];
    applyGroundHeight(tile, polygon, vertices, n, point);
    const float dx = px - center[0], dy = point[1] - center[1], dz = pz - center[2];
    const float d = dx * dx + dy * dy + dz * dz;
    if (cannotWin(d))
        return false;
    *bestDistanceSq = d;
    dtCopy3(bestPoint, point);
    return true;
}

void dtNavMeshQuery::nearestPointOnGround(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                                          float* outPoint) const
{
    float vertices[kDtMaxPolygonVertices * 3];
    const int n = QueryPolygonVertices(tile, polygon, vertices);
    QueryNearestOnBoundary(vertices, n, position, outPoint);
    applyGroundHeight(tile, polygon, vertices, n, outPoint);
}

void dtNavMeshQuery::applyGroundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* vertices, int n,
                                       float* outPoint) const
{
    float height;
    const dtResult found = m_HeightQuery != nullptr ? m_HeightQuery->GetHeight(tile, polygon, outPoint, &height)
                                                    : QueryDetailHeight(tile, polygon, outPoint, &height);
    if (!dtFailed(found))
    {
        outPoint[1] = height;
        return;
    }
    if ((tile->header->flags & kDtTileHeightMesh) == 0)
        return;
    for (int i = 0; i + 2 < n; ++i)
    {
        if (heightOnTriangle(outPoint, &vertices[0], &vertices[(i + 1) * 3], &vertices[(i + 2) * 3], &height))
        {
            outPoint[1] = height;
            return;
        }
    }
}

dtResult dtNavMeshQuery::nearestPointOnPoly(dtPolyId ref, const float* position, float* outPoint) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (!QueryResolve(*m_Mesh, ref, &tile, &polygon))
        return kDtFailure | kDtInvalidParam;
    if (polygon->type() == kDtConnectionPolygon)
    {
        const float* v0 = QueryVertex(tile, polygon, 0);
        const float* v1 = QueryVertex(tile, polygon, 1);
        dtCopy3(outPoint, dtDistanceSq3D(position, v0) < dtDistanceSq3D(position, v1) ? v0 : v1);
        return kDtSuccess;
    }
    nearestPointOnGround(tile, polygon, position, outPoint);
    return kDtSuccess;
}

dtResult dtNavMeshQuery::nearestPointOnPolyBoundary(dtPolyId ref, const float* position, float* outPoint) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (!QueryResolve(*m_Mesh, ref, &tile, &polygon))
        return kDtFailure | kDtInvalidParam;
    float vertices[kDtMaxPolygonVertices * 3];
    const int n = QueryPolygonVertices(tile, polygon, vertices);
    QueryNearestOnBoundary(vertices, n, position, outPoint);
    return kDtSuccess;
}

dtResult dtNavMeshQuery::polyHeightAt(dtPolyId ref, const float* position, float* outHeight) const
{
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    if (!QueryResolve(*m_Mesh, ref, &tile, &polygon))
        return kDtFailure | kDtInvalidParam;
    if (polygon->type() == kDtConnectionPolygon)
    {
        const float* v0 = QueryVertex(tile, polygon, 0);
        const float* v1 = QueryVertex(tile, polygon, 1);
        const float d0 = std::sqrt(dtDistanceSq3D(position, v0));
        const float d1 = std::sqrt(dtDistanceSq3D(position, v1));
        // Both ends in one place: that place's height.
        const float t = d0 + d1 > 0.0F ? d0 / (d0 + d1) : 0.0F;
        if (outHeight != nullptr)
            *outHeight = v0[1] + t * (v1[1] - v0[1]);
        return kDtSuccess;
    }
    float height = position[1];
    if (m_HeightQuery != nullptr)
    {
        // The height query writes its answer, or the position's own height, either way.
        const dtResult result = m_HeightQuery->GetHeight(tile, polygon, position, &height);
        if (outHeight != nullptr)
            *outHeight = height;
        return result;
    }
    const dtResult result = groundHeight(tile, polygon, position, &height);
    if (!dtFailed(result) && outHeight != nullptr)
        *outHeight = height;
    return result;
}

dtResult dtNavMeshQuery::groundHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                                      float* outHeight) const
{
    if (m_HeightQuery != nullptr)
        return m_HeightQuery->GetHeight(tile, polygon, position, outHeight);
    return QueryDetailHeight(tile, polygon, position, outHeight);
}
