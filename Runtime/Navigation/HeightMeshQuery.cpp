/*
 * Finds the ground height for a point by probing from above: GetHeight raises the position by the
 * vertical range, asks DetailHeight and TerrainHeight for their nearest surface, and picks between
 * the two answers. Init has to supply the terrain list and the range first; without a list only
 * detail triangles count.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"
#include <cmath>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Navigation/PathFinding/NavGeometry.h"

dtResult HeightMeshQuery::GetHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* position,
                                    float* outHeight) const
{
    // Distances are measured from the raised point, which favours higher ground. At y = 10 with a
    // range of 2 the probe is at 12, so a surface at 11 beats one at 9.5, though the latter is
    // closer to the position.
    const float probe[3] = {position[0], position[1] + m_VerticalRange, position[2]};
    float detail = 0.0F, terrain = 0.0F;
    const bool hasDetail = DetailHeight(tile, polygon, probe, &detail);
    const bool hasTerrain = TerrainHeight(probe, &terrain);
    if (!hasDetail && !hasTerrain)
    {
        *outHeight = position[1];
        return kDtFailure;
    }
    if (hasDetail && hasTerrain)
        *outHeight = std::fabs(probe[1] - detail) < std::fabs(probe[1] - terrain) ? detail : terrain;
    else
        *outHeight = hasDetail ? detail : terrain;
    return kDtSuccess;
}

bool HeightMeshQuery::DetailHeight(const dtMeshTile* tile, const dtPolygon* polygon, const float* probe,
                                   float* outHeight) const
{
    const dtDetailSubMesh* sub = dtDetailSubMeshOf(tile, polygon);
    float best = kDtLargestFloat;
    float bestDistance = INFINITY;
    bool found = false;
    if (sub != nullptr)
    {
        for (int t = 0; t < sub->triangleCount; ++t)
        {
            const float* a = dtDetailTriangleVertex(tile, polygon, *sub, t, 0);
            const float* b = dtDetailTriangleVertex(tile, polygon, *sub, t, 1);
            const float* c = dtDetailTriangleVertex(tile, polygon, *sub, t, 2);
            float h = 0.0F;
            if (!heightOnTriangle(probe, a, b, c, &h))
                continue;
            const float distance = std::fabs(probe[1] - h);
            // Starting from infinity, the first finite hit is accepted; a height that is not a
            // number fails the comparison and never counts as found.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = h;
                found = true;
            }
        }
    }
    *outHeight = found ? best : probe[1];
    return found;
}

// Leaves outHeight untouched when it returns false, unlike DetailHeight, which then writes the
// probe's own height.
bool HeightMeshQuery::TerrainHeight(const float* probe, float* outHeight) const
{
    ITerrainManager* terrains = ITerrainManager::Get();
    if (m_Heightmaps == nullptr || terrains == nullptr || m_Heightmaps->Size() == 0)
        return false;
    const Vector3f point(probe[0], probe[1], probe[2]);
    float bestDistance = INFINITY;
    bool found = false;
    for (const HeightmapData& entry : *m_Heightmaps)
    {
        float h = 0.0F;
        Object* data = ObjectFromInstanceId(entry.terrainData.GetInstanceID());
        // Terrains that give no sample for the point are passed over, so overlapping terrains
        // compete only where both answer.
        if (!terrains->SampleAt(data, entry.position, point, h))
            continue;
        const float distance = std::fabs(h - probe[1]);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            *outHeight = h;
            found = true;
        }
    }
    return found;
}
