#pragma once
#include "ScriptAPI/BoxCollider2D.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit2D.h"

namespace OrvelEngine
{
// OrvelEngine.Physics2D: ray casts and overlap tests against the 2D world.
// Every query filters by a layer mask (bit n for layer n) and a depth range
// on the colliders' transform z; each overload without depth parameters
// searches every depth.
struct Physics2D
{
    // Every layer except layer 2, the one ray casts ignore.
    static const int32_t DefaultRaycastLayers;

    // Fills `hit` when the cast meets a collider; a miss leaves it as passed.
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit);
    // The nearest hit, or the all-zero record (which tests false).
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    // Every hit, nearest first; an empty array when nothing is hit.
    static Ref<Durnex::Array<RaycastHit2D>> RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static Ref<Durnex::Array<RaycastHit2D>> RaycastAll(Vector2 origin, Vector2 direction)
    {
        return RaycastAll(origin, direction, Mathf::Infinity, DefaultRaycastLayers);
    }
    // The colliders a 3D ray meets on their own depth planes, nearest plane
    // first, written into `results` up to its length. The count written.
    static int32_t GetRayIntersectionNonAlloc(Ray ray, Ref<Durnex::Array<RaycastHit2D>> results, float distance,
                                              int32_t layerMask);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, Ref<Durnex::Array<RaycastHit2D>> results)
    {
        return GetRayIntersectionNonAlloc(ray, results, Mathf::Infinity, DefaultRaycastLayers);
    }
    // The collider with the smallest z under the circle, or null.
    static Ref<Collider2D> OverlapCircle(Vector2 point, float radius, int32_t layerMask);
    static Ref<Collider2D> OverlapCircle(Vector2 point, float radius) { return OverlapCircle(point, radius, DefaultRaycastLayers); }
    // The colliders inside the rectangle with corners a and b, by z.
    static Ref<Durnex::Array<Ref<Collider2D>>> OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask);
    static Ref<Durnex::Array<Ref<Collider2D>>> OverlapAreaAll(Vector2 pointA, Vector2 pointB)
    {
        return OverlapAreaAll(pointA, pointB, DefaultRaycastLayers);
    }
};

// The 2D physics classes: Rigidbody2D, PhysicsMaterial2D, Collider2D,
// BoxCollider2D, RaycastHit2D and Physics2D (after the scene classes).
void RegisterPhysics2DScriptClasses(Durnex::Image* image);
} // namespace OrvelEngine
