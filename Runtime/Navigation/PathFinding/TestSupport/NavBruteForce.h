#pragma once
// The nearest polygon found the slow way: every ground polygon of every tile
// whose vertex bounds meet the box, in slot and polygon order, measured with
// the query object's own candidate test. What the bounding-volume trees and
// the cell lookup must agree with.
#include <cfloat>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"

namespace NavTestSupport
{
struct NavBruteForceResult
{
    dtPolyId ref = 0;
    float point[3] = {0, 0, 0};
    float distanceSq = 3.4028235e38F;
};

inline NavBruteForceResult NavBruteForceNearest(const dtNavMeshQuery& query, const float* center,
                                                const float* halfExtents, const dtQueryFilter& filter)
{
    const dtNavMesh& mesh = *query.mesh();
    NavBruteForceResult best;
    for (int slot = 0; slot < mesh.slotCount(); ++slot)
    {
        const dtMeshTile* tile = mesh.tileAtIndex(slot);
        if (tile->header == nullptr)
            continue;
        const dtPolyId base = mesh.tileRefOf(tile);
        for (int i = 0; i < tile->header->polygonCount; ++i)
        {
            const dtPolygon& polygon = tile->polygons[i];
            if (polygon.type() == kDtConnectionPolygon || (polygon.layerMask & filter.layerMask) == 0)
                continue;
            bool overlaps = true;
            for (int k = 0; k < 3 && overlaps; ++k)
            {
                float lo = FLT_MAX, hi = -FLT_MAX;
                for (int j = 0; j < polygon.vertexCount; ++j)
                {
                    const float v = tile->vertices[polygon.vertices[j] * 3 + k];
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                overlaps = lo <= center[k] + halfExtents[k] && hi >= center[k] - halfExtents[k];
            }
            if (overlaps && query.nearestCandidate(tile, &polygon, center, &best.distanceSq, best.point))
                best.ref = base | static_cast<dtPolyId>(i);
        }
    }
    return best;
}
} // namespace NavTestSupport
