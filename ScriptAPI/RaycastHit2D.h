#pragma once
#include <cstddef>
#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/Vector2.h"

struct ScriptRaycastHit2D;

namespace OrvelEngine
{
class Transform;

// OrvelEngine.RaycastHit2D: one collider met by a 2D query, filled in place
// by the engine and returned by value. The all-zero record is a miss.
struct RaycastHit2D
{
    // Passed to and from the engine as its ScriptRaycastHit2D.
    typedef ::ScriptRaycastHit2D NativeValueType;

    // Where the 2D cast met the collider; no member reads it.
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    // Filled by the queries; no member reads it.
    float m_Distance;
    // Along the cast: 0 at its start, 1 at its end; for an infinite cast the
    // distance in world units.
    float m_Fraction;
    Ref<Collider2D> m_Collider;

    Vector2 get_hitPoint() const { return m_Point; }
    Vector2 get_hitNormal() const { return m_Normal; }
    float get_hitFraction() const { return m_Fraction; }
    Ref<Collider2D> get_hitCollider() const { return m_Collider; }
    // Null unless the hit collider is live; else its attached rigid body.
    Ref<Rigidbody2D> get_hitRigidbody() const;
    // The live rigid body's transform, else the live collider's, else null.
    Ref<Transform> get_hitTransform() const;

    // True when the hit collider is a live engine object.
    static bool op_Implicit(RaycastHit2D hit);
    explicit operator bool() const { return op_Implicit(*this); }
};

// The engine fills the record by address: its layout is fixed.
static_assert(sizeof(RaycastHit2D) == 40);
static_assert(offsetof(RaycastHit2D, m_Point) == 8 && offsetof(RaycastHit2D, m_Normal) == 16);
static_assert(offsetof(RaycastHit2D, m_Distance) == 24 && offsetof(RaycastHit2D, m_Fraction) == 28);
static_assert(offsetof(RaycastHit2D, m_Collider) == 32);

// After Collider2D and Transform are built.
void RegisterRaycastHit2DClass(Durnex::Image* image);
} // namespace OrvelEngine
