// Polygons in a box, tile by tile through each tile's quantised bounding-
// volume tree, handed to a callback in batches of 32; and the nearest
// polygon of one tile, used to land off-mesh connections.
#include <cmath>
#include <cstdint>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"

namespace
{
// Collects polygons and hands them over 32 at a time.
class BoxQueryBatch
{
public:
    BoxQueryBatch(const dtMeshTile* tile, dtQueryCallback& callback) : m_Tile(tile), m_Callback(callback) {}
    // Hands over the last, partly filled batch. The callback has therefore seen everything only
    // once this object is gone: 70 polygons arrive as 32 and 32 during the walk and 6 from here.
    ~BoxQueryBatch() { flush(); }

    void add(dtPolyId ref, const dtPolygon* polygon)
    {
        // A full batch waits for the next polygon or the destructor, so exactly 32 polygons make a
        // single call.
        if (m_Count == kDtBatchSize)
            flush();
        m_Refs[m_Count] = ref;
        m_Polygons[m_Count] = polygon;
        m_Count++;
    }

private:
    void flush()
    {
        if (m_Count > 0)
            m_Callback.process(m_Tile, m_Refs, m_Polygons, m_Count);
        m_Count = 0;
    }

    const dtMeshTile* m_Tile;
    dtQueryCallback& m_Callback;
    dtPolyId m_Refs[kDtBatchSize];
    const dtPolygon* m_Polygons[kDtBatchSize];
    int m_Count = 0;
};

// Keeps the best polygon across batches, so one object serves a whole query. It holds the caller's
// centre by pointer, which must outlive it.
class NearestInTileQuery : public dtQueryCallback
{
public:
    NearestInTileQuery(const dtNavMesh& mesh, const float* center) : m_Mesh(mesh), m_Center(center) {}

    void process(const dtMeshTile* tile, const dtPolyId* refs, const dtPolygon* const* polygons, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float point[3];
            m_Mesh.closestPointOnDetail(tile, polygons[i], m_Center, point);
            const float d = dtDistanceSq3D(m_Center, point);
            // The strict comparison keeps the first of several equally near polygons, as on a
            // shared edge.
            if (d < m_BestDistance)
            {
                m_BestDistance = d;
                m_BestRef = refs[i];
                dtCopy3(m_BestPoint, point);
            }
        }
    }

    const dtNavMesh& m_Mesh;
    const float* m_Center;
    dtPolyId m_BestRef = 0;
    float m_BestDistance = kDtLargestFloat;
    float m_BestPoint[3] = {0, 0, 0};
};
} // namespace

// Passes on polygons whose bounds meet the box, not their exact shape, so a callback that needs
// precision must test further itself. The tile's tree is used when it has one; otherwise the
// polygons are scanned one by one.
void dtNavMesh::queryPolysInTile(const dtMeshTile* tile, const float* center, const float* halfExtents,
                                 dtQueryCallback& callback) const
{
    const dtTileHeader& header = *tile->header;
    const float boxMin[3] = {center[0] - halfExtents[0], center[1] - halfExtents[1], center[2] - halfExtents[2]};
    const float boxMax[3] = {center[0] + halfExtents[0], center[1] + halfExtents[1], center[2] + halfExtents[2]};
    // A polygon's reference is its tile's reference with the polygon index or-ed in.
    const dtPolyId base = tileRefOf(tile);
    BoxQueryBatch batch(tile, callback);
    if (tile->boundsNodes != nullptr)
    {
        dtWalkBoundsTree(tile, center, halfExtents, [&](const dtBoundsNode& node, int*) {
            const dtPolygon* polygon = &tile->polygons[node.index];
            // Connection polygons are no surface: they never reach a callback.
            if (polygon->type() != kDtConnectionPolygon)
                batch.add(base | static_cast<dtPolyId>(node.index), polygon);
        });
        return;
    }
    for (int i = 0; i < header.polygonCount; ++i)
    {
        const dtPolygon* polygon = &tile->polygons[i];
        if (polygon->type() == kDtConnectionPolygon || polygon->vertexCount == 0)
            continue;
        float lo[3], hi[3];
        // The bounds come from the polygon's own corners only; the heights of detail triangles
        // play no part in this scan.
        dtCopy3(lo, &tile->vertices[polygon->vertices[0] * 3]);
        dtCopy3(hi, lo);
        for (int j = 1; j < polygon->vertexCount; ++j)
        {
            const float* v = &tile->vertices[polygon->vertices[j] * 3];
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = v[k] < lo[k] ? v[k] : lo[k];
                hi[k] = v[k] > hi[k] ? v[k] : hi[k];
            }
        }
        if (lo[0] <= boxMax[0] && hi[0] >= boxMin[0] && lo[1] <= boxMax[1] && hi[1] >= boxMin[1] &&
            lo[2] <= boxMax[2] && hi[2] >= boxMin[2])
            batch.add(base | static_cast<dtPolyId>(i), polygon);
    }
}

namespace
{
// Orders cells row by row, each row by x.
int64_t BoxCellKey(int32_t x, int32_t y)
{
    // Shifting x to start at zero keeps it below the factor of y, so no column spills into the
    // next row, negative coordinates included. Cell (-1, 0) gives 2147483647, (0, 0) gives
    // 2147483648, and the lowest x of row 1 gives 4294967296.
    return static_cast<int64_t>(y) * 4294967296LL + (static_cast<int64_t>(x) - INT32_MIN);
}

// Calls visit(tile) for every tile whose cell meets the box, cells row by
// row, the tiles of a cell in their chain's order.
template <typename Visit>
void ForEachTileInBox(const dtNavMesh& mesh, const float* center, const float* halfExtents, int minTileX,
                      int minTileY, int maxTileX, int maxTileY, Visit visit)
{
    const float boxMin[3] = {center[0] - halfExtents[0], center[1] - halfExtents[1], center[2] - halfExtents[2]};
    const float boxMax[3] = {center[0] + halfExtents[0], center[1] + halfExtents[1], center[2] + halfExtents[2]};
    int minX, minY, maxX, maxY;
    mesh.cellOfPosition(boxMin, &minX, &minY);
    mesh.cellOfPosition(boxMax, &maxX, &maxY);
    // Clamping to the range of cells the mesh uses keeps a large box from walking empty space; a
    // box wholly beyond that range ends up with min above max.
    minX = minX < minTileX ? minTileX : minX;
    minY = minY < minTileY ? minTileY : minY;
    maxX = maxX > maxTileX ? maxTileX : maxX;
    maxY = maxY > maxTileY ? maxTileY : maxY;
    if (minX > maxX || minY > maxY)
        return;
    const dtMeshTile* tiles[kDtMaxTilesPerCell];
    auto visitCell = [&](int x, int y) {
        const int n = mesh.tilesInCell(x, y, tiles, kDtMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
            visit(tiles[i]);
    };
    // Tiles far apart under a box of a huge size (an agent radius read from
    // a file) leave more cells in the range than there are slots, nearly all
    // empty: the cells that hold a tile are taken in the same order instead.
    const int64_t cells = (static_cast<int64_t>(maxX) - minX + 1) * (static_cast<int64_t>(maxY) - minY + 1);
    // Each round below scans all slots for the next occupied cell, so the cost follows the number
    // of occupied cells rather than the size of the range.
    if (cells > mesh.slotCount())
    {
        // Keys can be zero or negative, so no value of last could mean "nothing visited yet"; this
        // flag says it instead.
        bool any = false;
        int64_t last = 0;
        for (;;)
        {
            bool found = false;
            int64_t next = 0;
            int nextX = 0, nextY = 0;
            for (int i = 0; i < mesh.slotCount(); ++i)
            {
                const dtTileHeader* header = mesh.tileAtIndex(i)->header;
                if (header == nullptr || header->x < minX || header->x > maxX || header->y < minY || header->y > maxY)
                    continue;
                const int64_t key = BoxCellKey(header->x, header->y);
                // Picks the smallest key above the last one visited. Tiles at (5,0), (2,0), (2,0)
                // and (1,3) give the cells (2,0), (5,0) and (1,3), then a round that finds nothing
                // and ends the walk. The shared cell comes up once, because visitCell already
                // takes all its tiles.
                if ((any && key <= last) || (found && key >= next))
                    continue;
                found = true;
                next = key;
                nextX = header->x;
                nextY = header->y;
            }
            if (!found)
                return;
            visitCell(nextX, nextY);
            any = true;
            last = next;
        }
    }
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x)
            visitCell(x, y);
}
} // namespace

// Success is returned even when nothing meets the box; a caller sees that only from its callback
// not having been called.
dtResult dtNavMesh::queryPolysInBox(const float* center, const float* halfExtents, dtQueryCallback& callback) const
{
    ForEachTileInBox(*this, center, halfExtents, m_MinTileX, m_MinTileY, m_MaxTileX, m_MaxTileY,
                     [&](const dtMeshTile* tile) { queryPolysInTile(tile, center, halfExtents, callback); });
    return kDtSuccess;
}

int dtNavMesh::tilesInBox(const float* center, const float* halfExtents, const dtMeshTile** out, int max) const
{
    int count = 0;
    ForEachTileInBox(*this, center, halfExtents, m_MinTileX, m_MinTileY, m_MaxTileX, m_MaxTileY,
                     [&](const dtMeshTile* tile) {
                         if (count < max)
                             out[count] = tile;
                         // Counting goes on past max, so the result can exceed what was written:
                         // 10 tiles with max 4 fill four entries and return 10. Callers must limit
                         // it before reading the array.
                         count++;
                     });
    return count;
}

// Returns 0 with the point (0, 0, 0) when no polygon meets the box, so check the reference before
// using the point. The box only selects polygons; the nearest point on one may lie outside it.
dtPolyId dtNavMesh::findNearestPolyInTile(const dtMeshTile* tile, const float* center, const float* halfExtents,
                                          float* outNearestPoint) const
{
    NearestInTileQuery query(*this, center);
    queryPolysInTile(tile, center, halfExtents, query);
    if (outNearestPoint != nullptr)
        dtCopy3(outNearestPoint, query.m_BestPoint);
    return query.m_BestRef;
}

// Tries each surface triangle of the polygon and keeps the nearest point in 3D. Without any
// triangle, outPoint keeps the huge coordinates set at the start.
void dtNavMesh::closestPointOnDetail(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                                     float* outPoint) const
{
    outPoint[0] = outPoint[1] = outPoint[2] = kDtLargestFloat;
    float best = kDtLargestFloat;
    bool found = false;
    auto consider = [&](const float* a, const float* b, const float* c) {
        float point[3];
        closestPointOnTriangle(point, position, a, b, c);
        const float d = dtDistanceSq3D(position, point);
        // The flag lets the first triangle through even if its squared distance overflows to
        // infinity, which would never compare below best.
        if (!found || d < best)
        {
            found = true;
            best = d;
            dtCopy3(outPoint, point);
        }
    };
    if ((tile->header->flags & kDtTileHeightMesh) != 0)
    {
        if (polygon->vertexCount < 3)
            return;
        // Tiles with this flag use the polygon itself as the surface, cut into a fan from its
        // first vertex: five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4.
        const float* v0 = &tile->vertices[polygon->vertices[0] * 3];
        for (int i = 1; i + 1 < polygon->vertexCount; ++i)
            consider(v0, &tile->vertices[polygon->vertices[i] * 3], &tile->vertices[polygon->vertices[i + 1] * 3]);
        return;
    }
    const dtDetailSubMesh* sub = dtDetailSubMeshOf(tile, polygon);
    if (sub == nullptr)
        return;
    for (int t = 0; t < sub->triangleCount; ++t)
    {
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = dtDetailTriangleVertex(tile, polygon, *sub, t, k);
        consider(v[0], v[1], v[2]);
    }
}
