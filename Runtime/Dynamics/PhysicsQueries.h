#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

class Collider;
struct PhysicsKitRaycastHit;

// The engine's ray hit, laid out like the script value type RaycastHit (whose
// last field holds the collider's script object instead).
struct RaycastHitRecord
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceIndex = 0;
    float distance = 0.0F;
    Vector2f barycentric;
    Collider* collider = nullptr;
};

// Scene queries against the main kit scene. A ray's direction is unit length;
// an infinite distance reaches as far as the largest float. Shapes count by
// their layer (the kit group) against `layerMask`. Without the kit nothing
// is hit.
bool RaycastClosest(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask, RaycastHitRecord& hit);
// Every hit in the kit's order (not sorted by distance), in a list kept for
// the program run and emptied by each call.
const std::vector<RaycastHitRecord>& RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask);
// Every collider whose shape touches the sphere, triggers included, in a list
// emptied by each call.
const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask);

// The texture coordinate at a hit: interpolated from the mesh's set
// `channel` (1: the second set when the mesh has one, else the first) for
// mesh colliders, from the terrain's position and texture scale for terrain
// colliders; (0, 0) otherwise.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point, uint32_t faceIndex,
                                  int32_t channel);

// The record of a kit hit; the collider is the shape's user data.
RaycastHitRecord HitRecordFromKit(const PhysicsKitRaycastHit& hit);
// The largest float for an infinite distance.
float KitRayDistance(float distance);
