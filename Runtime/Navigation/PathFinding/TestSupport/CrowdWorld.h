#pragma once
// A crowd over a mesh built from the tile-set writer's bytes, set up as the
// navigation manager sets its crowd up: room for 4 members, 100 search
// iterations per frame, presets 1-4 of (divisions, rings, depth) (5, 2, 1),
// (5, 2, 2), (7, 2, 3), (7, 3, 3), half extents from ten agent radii.
#include <cmath>
#include <cstdint>
#include <vector>
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"

inline void SetUpCrowdLikeTheManager(CrowdSimulation& crowd, const dtNavMesh* mesh, float agentRadius = 0.5F)
{
    crowd.Initialize(4, 100);
    crowd.SetNavMesh(mesh, 10.0F * agentRadius);
    const uint8_t shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        AvoidancePreset preset = crowd.GetAvoidancePreset(0);
        preset.divisions = shapes[i][0];
        preset.rings = shapes[i][1];
        preset.depth = shapes[i][2];
        crowd.SetAvoidancePreset(i + 1, preset);
    }
}

// Members on a ring around a centre, each sent to the point across it, so
// that they all meet in the middle.
struct CrowdRing
{
    std::vector<int> handles;

    bool Place(CrowdSimulation& crowd, int count, float cx, float cz, float radius, const CrowdMemberParams& params)
    {
        dtQueryFilter filter;
        for (float& cost : filter.layerCosts)
            cost = 1.0F;
        filter.layerMask = ~0u;
        for (int i = 0; i < count; ++i)
        {
            const float angle = 6.2831853F * static_cast<float>(i) / static_cast<float>(count);
            const Vector3f from(cx + radius * std::cos(angle), 0.0F, cz + radius * std::sin(angle));
            const Vector3f to(cx - radius * std::cos(angle), 0.0F, cz - radius * std::sin(angle));
            int handle = -1;
            if (!crowd.AddMember(&handle, from, params))
                return false;
            const float extents[3] = {2, 2, 2};
            dtPolyId ref = 0;
            Vector3f nearest;
            crowd.GetQuery()->findNearestPoly(to.GetPtr(), extents, filter, &ref, nearest.GetPtr());
            if (ref == 0 || !crowd.RequestTarget(handle, ref, nearest))
                return false;
            handles.push_back(handle);
        }
        return true;
    }
};
