/*
 * Stateless overlap, culling and ray tests on boxes, spheres, planes and triangles. Planes are
 * used as dot(normal, p) + distance, with negative values behind, and boxes as a centre with half
 * sizes. The plane-set tests share one box-against-plane check and stop at the first plane that
 * rejects the box, so a box outside a frustum but not wholly behind a single plane still passes.
 * Ray parameters are in units of the direction's length, which is not normalised here.
 */
#include "Runtime/Core/Geometry/Intersection.h"
#include <cmath>
#include <limits>

namespace
{
// s + r < 0: even the box's corner farthest along the normal is behind.
bool BoxWhollyBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.m_Normal;
    const float s = Dot(n, box.m_Center) + plane.m_Distance;
    // The half sizes projected on the normal give the box's reach towards the plane's front. With
    // normal (0, 1, 0), distance 0, centre y = -3 and half height 2, s + r is -1 and the box is
    // behind; with half height 3 the sum is 0 and it is not.
    const float r = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return s + r < 0.0F;
}
} // namespace

bool AABBsOverlap(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated comparison makes a NaN count as no overlap. Centres 3 apart with half sizes
        // 1 and 2 fail here, but pass the <= of AABBsOverlapOrTouch.
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool AABBsOverlapOrTouch(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool SphereOverlapsAABB(const AABB& box, const Sphere& sphere)
{
    return SquaredDistancePointToAABB(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

bool AABBInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int k = 0; k < 32; ++k)
    {
        const uint32_t bit = uint32_t(1) << k;
        // No higher bit can be set from here on, so planes beyond the highest set bit are not
        // read. Mask 5 tests planes 0 and 2 and stops at k = 3; mask 0 stops at once and gives
        // true.
        if (bit > mask)
            break;
        if ((mask & bit) && BoxWhollyBehindPlane(box, planes[k]))
            return false;
    }
    return true;
}

bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int k = 0; k < count; ++k)
    {
        if (BoxWhollyBehindPlane(box, planes[k]))
            return false;
    }
    return true;
}

bool AABBInsideFrustum(const AABB& box, const Plane planes[6])
{
    return AABBInsidePlanes(box, planes, 6);
}

float DistanceBehindNearestPlane(const Vector3f& p, const Plane* planes, int count)
{
    bool behindAny = false;
    float nearest = 0.0F;
    for (int k = 0; k < count; ++k)
    {
        const float e = planes[k].GetDistanceToPoint(p);
        // Distances behind a plane are negative, so the greatest one is the nearest: -5, -2 and 3
        // give a result of 2.
        if (e < 0.0F && (!behindAny || e > nearest))
        {
            nearest = e;
            behindAny = true;
        }
    }
    return behindAny ? -nearest : 0.0F;
}

bool RayHitsPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float dn = Dot(ray.m_Direction, plane.m_Normal);
    if (std::fabs(dn) < 1e-6F)
        return false;
    // Solves dot(normal, origin + t * direction) + distance = 0 for t. From y = 5 straight down to
    // the plane y = 0, dn is -1 and t is 5. The value is written even when the hit is behind the
    // origin and the result is false.
    outT = (-Dot(plane.m_Normal, ray.m_Origin) - plane.m_Distance) / dn;
    return outT > 0.0F;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f segment = p1 - p0;
    const float m = Dot(segment, plane.m_Normal);
    if (std::fabs(m) < 1e-6F)
        return false;
    // m is the change in plane distance from p0 to p1, so t is a fraction of the segment:
    // distances 2 and -6 give m = -8 and t = 0.25.
    const float t = (-Dot(plane.m_Normal, p0) - plane.m_Distance) / m;
    if (t < 0.0F || t > 1.0F)
        return false;
    outPoint = p0 + segment * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-6F)
        return false;
    const float inverse = 1.0F / det;
    const Vector3f s = ray.m_Origin - a;
    // u and v are the hit's weights for b and c, and a gets the rest, so the point is inside when
    // neither is negative and their sum is at most 1. Dividing by the signed det is what makes
    // both faces work.
    const float u = inverse * Dot(p, s);
    if (u < 0.0F || u > 1.0F)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = inverse * Dot(q, ray.m_Direction);
    if (v < 0.0F || u + v > 1.0F)
        return false;
    const float t = inverse * Dot(e2, q);
    if (t < 0.0F)
        return false;
    outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit)
{
    const Vector3f d = box.m_Center - ray.m_Origin;
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        if (ray.m_Direction[i] == 0.0F)
        {
            // Parallel to the slab: 1/0 would give +-inf limits, which either
            // leave the ray free (origin within the slab) or reject it; decided
            // directly so an origin exactly on a face (inf x 0) counts as within.
            if (std::fabs(d[i]) <= box.m_Extent[i])
                continue;
            return false;
        }
        // A box from x = 2 to 4 and a ray from x = 0 with direction x = 2 give t2 = 1 and t1 = 2.
        // A negative direction swaps their order, hence the fmin and fmax below.
        const float inverse = 1.0F / ray.m_Direction[i];
        const float t1 = inverse * (d[i] + box.m_Extent[i]);
        const float t2 = inverse * (d[i] - box.m_Extent[i]);
        tNear = std::fmax(tNear, std::fmin(t1, t2));
        tFar = std::fmin(tFar, std::fmax(t1, t2));
        // The ray is inside the box only where all the slab intervals overlap. A negative tFar
        // means the box lies behind the origin. The outputs stay unwritten on a miss.
        if (tNear > tFar || tFar < 0.0F)
            return false;
    }
    outEnter = tNear;
    outExit = tFar;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter)
{
    float exit;
    return IntersectRayAABB(ray, box, outEnter, exit);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5F * Magnitude(Cross(b - a, c - a));
}
