#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ModuleInterfaces.h"
#include "Runtime/Core/Containers/ListNode.h"

class Rigidbody2D;
class Collider2D;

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
    // Switches the colliders' transform-change handlers on or off in the
    // message registry; while off, writes into transforms reach no collider.
    void SetTransformChangeHandling(bool on);
    bool IsHandlingTransformChanges() const { return m_TransformChangeHandling; }

    // Forwarded to the contact listener.
    void InvalidateColliderContacts(Collider2D& collider);
    void ForgetColliderContacts(Collider2D& collider);
    void ForgetRigidbodyContacts(Rigidbody2D& body);

    const BodyList& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const BodyList& GetInterpolationList() const { return m_InterpolationList; }
    const std::vector<ClassID>& GetColliderClassIds() const { return m_ColliderClassIds; }

private:
    BodyList m_DepthLists[kDepthListCount];
    BodyList m_InterpolationList;
    std::vector<ClassID> m_ColliderClassIds;
    bool m_TransformChangeHandling;
    bool m_ListsDirty;
};
