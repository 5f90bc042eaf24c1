#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Geometry/Sphere.h"

// Overlap with positive depth on all three axes; touching boxes do not overlap.
bool AABBsOverlap(const AABB& a, const AABB& b);
// Overlap, or faces that touch.
bool AABBsOverlapOrTouch(const AABB& a, const AABB& b);
// The centre's squared distance to the box is below the squared radius; touching is no overlap.
bool SphereOverlapsAABB(const AABB& box, const Sphere& sphere);

// Plane-set culling: false as soon as the box lies wholly behind one of the
// planes considered. A box that touches a plane from behind survives.
// Plane k is considered when bit k of the mask is set (at most 32 planes).
bool AABBInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask);
// All `count` planes; a count of 0 or less gives true.
bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count);
// The six planes of a frustum.
bool AABBInsideFrustum(const AABB& box, const Plane planes[6]);
// How far p lies behind the nearest of the planes it is behind; 0 when it is behind none.
float DistanceBehindNearestPlane(const Vector3f& p, const Plane* planes, int count);

// False when the ray runs parallel to the plane (|direction . normal| < 1e-6;
// the parameter is then not written) or the hit lies at or behind the origin.
bool RayHitsPlane(const Ray& ray, const Plane& plane, float& outT);
// False when the segment runs parallel or does not reach the plane; endpoints
// on the plane are hits.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
// Both faces count, as do hits on edges and vertices and at the origin itself.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Entry and exit parameters; the entry is negative when the origin lies inside the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter);

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
