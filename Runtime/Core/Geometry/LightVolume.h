#pragma once
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;
class MinMaxBox;
struct Plane;

// Polygon lists store the vertices of all polygons one after the other with
// one 8-bit vertex count per polygon. A cap list collects the points where
// polygon edges cross a clipping plane, in the order they are found (an edge
// shared by two polygons gives its point twice; the list is not sorted).

// A spot light's pyramid: the apex (the light's position) and the base
// corners (-,-), (+,-), (+,+), (-,+) at `range` along the light's z axis.
void SpotLightPyramidPoints(const Matrix4x4f& light, Vector3f outPoints[5], float range, float cotangentHalfSpotAngle);

// Keeps the part of a polygon in front of the plane (on the plane counts as
// in front). `outVertices` needs room for 2 x count vertices; crossing points
// are also appended to the cap list, which needs room for count more points.
// The result starts at the first vertex reached after vertex 0. False, and a
// count of 0, when nothing remains or the polygon has fewer than 3 vertices.
bool ClipPolygonAgainstPlane(int count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                             Vector3f* outVertices, uint8_t& capCount, Vector3f* capPoints);

// Clips each polygon against the plane, projects what is left through the
// matrix (with division by w) and grows the box by it; x and y of the box are
// then clamped to [-1, 1], z is not. The box is not reset first.
void ProjectedBoundsOfClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxBox& box);

// Clips the frustum (8 corners in ring order) to the box and appends to
// `points` every vertex of the clipped volume, each followed by the point where
// a ray from it against `direction` leaves the box (when it does). A frustum
// wholly outside the box appends nothing.
void ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxBox& box,
                                DynamicArray<Vector3f>& points);
