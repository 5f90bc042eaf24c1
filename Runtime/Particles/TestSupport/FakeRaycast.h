#pragma once
// Stands in for the 3D physics module's ray casts in the particle tests
// (the physics module sits above particles): infinite planes, each with a
// collider instance id and a layer, answered closest first.
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/Managers.h"

class FakeRaycast : public IRaycast
{
public:
    struct Plane
    {
        Vector3f point;
        Vector3f normal; // unit
        int32_t colliderInstanceID = 0;
        int layer = 0;
    };

    bool IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit, float distance) override
    {
        ++rays;
        bool found = false;
        float best = distance;
        for (const Plane& plane : planes)
        {
            if ((layerMask & (1u << plane.layer)) == 0)
                continue;
            const float facing = Dot(direction, plane.normal);
            if (facing >= 0.0F)
                continue;
            const float t = Dot(plane.point - origin, plane.normal) / facing;
            if (t < 0.0F || t > best)
                continue;
            best = t;
            found = true;
            hit.point = origin + direction * t;
            hit.normal = plane.normal;
            hit.colliderInstanceID = plane.colliderInstanceID;
            hit.bodyInstanceID = plane.colliderInstanceID;
        }
        return found;
    }
    int32_t IntersectSegments(std::span<const RaycastSegment>, std::span<SegmentHit>, uint32_t, bool) override { return 0; }

    std::vector<Plane> planes;
    int rays = 0;
};
