#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

class Rigidbody2D;
class Collider2D;
class Transform;

// Steps the one 2D world and keeps transforms in step with its bodies.
// Rigid bodies with a body sit in one of 64 lists by the depth of their
// transform (63 and deeper share the last), so that parents are written
// before their children without sorting; the ones that smooth their pose
// between steps sit in a second list too. The manager owns neither.
class Physics2DManager : public IPhysics2D
{
public:
    enum { kDepthListCount = 64 };
    typedef ListHead<Rigidbody2D> BodyList;

    Physics2DManager();
    // Unlinks every rigid body, touching none of them.
    ~Physics2DManager() override;
    // Before the world is destroyed: no rigid body may keep a body of it.
    void ForgetEveryBody();
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    // One fixed step: the world advances, then every awake body's pose goes
    // into its transform, parents before children, and contacts are reported.
    void FixedUpdate();
    // Once per frame: interpolated and extrapolated bodies move their
    // transforms between fixed steps, one step behind the simulation.
    void Interpolate();
    void FixedStep() override { FixedUpdate(); }
    void InterpolateBodies() override { Interpolate(); }

    // Into the list of its transform's current depth.
    void RegisterBody(Rigidbody2D& body);
    void UnregisterBody(Rigidbody2D& body);
    // A registered body's game object may hold another transform now: the
    // write-back looks its transforms up again before it next writes.
    void ForgetBodyTransforms() { m_ListsDirty = true; }
    // Switches the colliders' transform-change handlers on or off in the
    // message registry; while off, writes into transforms reach no collider.
    void SetTransformChangeHandling(bool on);
    bool IsHandlingTransformChanges() const { return m_TransformChangeHandling; }

    // Forwarded to the contact listener.
    void InvalidateColliderContacts(Collider2D& collider);
    void ForgetColliderContacts(Collider2D& collider);
    void ForgetRigidbodyContacts(Rigidbody2D& body);

    // ---- Queries ----
    // Every query keeps colliders whose layer bit is in the mask and whose
    // transform z lies in the depth range (infinite bounds become the
    // largest floats; a reversed range is swapped), skips triggers unless
    // the settings let casts hit them, and reports a collider once. Input
    // that is not finite finds nothing.
    //
    // The segment from start to end: hits appended to `results`, in order
    // along it; colliders holding the start come first (fraction 0) when the
    // settings say casts start in colliders. The number appended.
    int Raycast(const Vector2f& start, const Vector2f& end, int layerMask, std::vector<RaycastHit2D>& results,
                float minDepth, float maxDepth);
    // From the origin along the direction for the distance (an infinite one
    // casts 100000 units and reports fractions as distances).
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                   std::vector<RaycastHit2D>& results, float minDepth, float maxDepth);
    int RaycastToBuffer(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, RaycastHit2D* buffer,
                        int capacity, float minDepth, float maxDepth);
    // A 3D ray meeting each collider on the plane of its own transform z,
    // nearest plane first; `results` is emptied first.
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                              std::vector<RaycastHit2D>& results);
    int GetRayIntersectionToBuffer(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                   RaycastHit2D* buffer, int capacity);
    // Overlaps, sorted by transform z, smallest first; `results` is emptied first.
    int OverlapPointAll(const Vector2f& point, int layerMask, std::vector<Collider2D*>& results, float minDepth, float maxDepth);
    // A radius below 0.00001 tests the point. The first of the sorted results, or null.
    Collider2D* OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth);
    int OverlapCircleAll(const Vector2f& point, float radius, int layerMask, std::vector<Collider2D*>& results, float minDepth,
                         float maxDepth);
    // The axis-aligned rectangle with these corners, in any order.
    int OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, std::vector<Collider2D*>& results, float minDepth,
                       float maxDepth);

    const BodyList& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const BodyList& GetInterpolationList() const { return m_InterpolationList; }
    const std::vector<ClassID>& GetColliderClassIds() const { return m_ColliderClassIds; }

private:
    // The hits a cast into the caller's buffer collects first, kept from
    // cast to cast (the casts run on the main thread, one at a time).
    std::vector<RaycastHit2D> m_CastScratch;
    BodyList m_DepthLists[kDepthListCount];
    BodyList m_InterpolationList;
    std::vector<ClassID> m_ColliderClassIds;
    // The rigid bodies of the depth lists in their order, each with its
    // game object's transform, taken again after the lists changed: the pose
    // write-back walks this array, asking the cache for each body, its
    // transform, simulated pose and component list ahead of use, and finds
    // no transform through the game object. A game object's transform is
    // replaced only by adding one, which registers the body again (the lists
    // change). An entry's body is null once it went during the write-back.
    struct PoseWrite
    {
        Rigidbody2D* body;
        Transform* transform;
    };
    std::vector<PoseWrite> m_WriteOrder;
    // The physics' write of a body's pose into its transform. Listeners of
    // the notice may deactivate or destroy the body: false then, and the
    // body must not be touched again.
    bool WritePose(Rigidbody2D& body, Transform& transform, const Vector3f& position, const Quaternionf& rotation);
    // The body whose pose is being written with a notice, null once it went.
    Rigidbody2D* m_BodyBeingWritten = nullptr;
    // The interpolation's next node, moved on when its body goes meanwhile.
    BodyList::Node* m_InterpolationCursor = nullptr;
    bool m_TransformChangeHandling;
    bool m_ListsDirty;
    bool m_WritingPoses = false;
};
