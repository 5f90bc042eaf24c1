#pragma once
#include <cstddef>
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

struct ScriptRaycastHit;

namespace OrvelEngine
{
class Transform;

// OrvelEngine.RaycastHit: one collider met by a 3D query, filled in place by
// the engine. The collider is null when nothing was hit.
struct RaycastHit
{
    // Passed to and from the engine as its ScriptRaycastHit.
    typedef ::ScriptRaycastHit NativeValueType;

    Vector3 m_Point;
    Vector3 m_Normal;
    // The hit triangle of a mesh shape.
    int32_t m_FaceID;
    // From the ray origin, in world units along the normalised direction.
    float m_Distance;
    // The barycentric coordinate of the hit within its triangle.
    Vector2 m_UV;
    Ref<Collider> m_Collider;

    Vector3 get_hitPoint() const { return m_Point; }
    Vector3 get_hitNormal() const { return m_Normal; }
    float get_hitDistance() const { return m_Distance; }
    void set_hitDistance(float value) { m_Distance = value; }
    Ref<Collider> get_hitCollider() const { return m_Collider; }
    // The texture coordinate of the first UV set at the hit; (0, 0) for
    // shapes without one.
    Vector2 get_hitTextureCoord() const;
    // Null unless the hit collider is live; else its attached rigid body.
    Ref<Rigidbody> get_hitRigidbody() const;
    // The live rigid body's transform, else the live collider's, else null.
    Ref<Transform> get_hitTransform() const;

    static Vector2 CalculateRaycastTexCoord(Ref<Collider> collider, Vector2 barycentric, Vector3 point, int32_t faceIndex,
                                            int32_t channel);
};

// The engine fills the record by address: its layout is fixed.
static_assert(sizeof(RaycastHit) == 48);
static_assert(offsetof(RaycastHit, m_Normal) == 12 && offsetof(RaycastHit, m_FaceID) == 24);
static_assert(offsetof(RaycastHit, m_Distance) == 28 && offsetof(RaycastHit, m_UV) == 32);
static_assert(offsetof(RaycastHit, m_Collider) == 40);

// The members of the hit record's class. Collider's ray cast takes the
// record and the record names its collider: the two classes are begun
// before either is described (RegisterPhysicsScriptClasses), after
// Transform and Rigidbody are built.
void DescribeRaycastHitClass(Durnex::ClassBuilder<RaycastHit>& builder);
} // namespace OrvelEngine
