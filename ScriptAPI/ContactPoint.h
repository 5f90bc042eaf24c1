#pragma once
#include <cstddef>
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.ContactPoint: one point of a 3D contact as the side that
// received the collision sees it. A collider is null when its shape went
// away during the step.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    Ref<Collider> m_ThisCollider;
    Ref<Collider> m_OtherCollider;

    Vector3 get_point() const { return m_Point; }
    // Points away from the other collider, towards this one.
    Vector3 get_normal() const { return m_Normal; }
    Ref<Collider> get_thisCollider() const { return m_ThisCollider; }
    Ref<Collider> get_otherCollider() const { return m_OtherCollider; }
};

// The engine writes the points into the array by address: the layout is fixed.
static_assert(sizeof(ContactPoint) == 40);
static_assert(offsetof(ContactPoint, m_Normal) == 12 && offsetof(ContactPoint, m_ThisCollider) == 24);
static_assert(offsetof(ContactPoint, m_OtherCollider) == 32);

// After Collider is built.
void RegisterContactPointClass(Durnex::Image* image);
} // namespace OrvelEngine
