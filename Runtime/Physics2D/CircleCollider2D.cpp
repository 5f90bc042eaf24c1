/*
 * Keeps a circle as a radius and a centre in local space and turns it into one Box2D circle.
 * CreateShapes moves the centre with the matrix from FindBodyAndShapeMatrix, but takes the radius
 * from the transform's world scale, as a circle cannot be stretched along one axis. The result
 * goes to the base's AddFixtures once the finite and reach checks have passed.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/GameObjectLocalAABB.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr float kMinimumRadius = 0.0001f;
constexpr float kMaximumRadius = 1000000.0f;
constexpr float kDefaultRadius = 0.5f;

// Into the radius range; NaN stays NaN for the build to refuse.
float ClampRadius(float radius)
{
    if (radius < kMinimumRadius)
        return kMinimumRadius;
    // Positive infinity ends here too and becomes 1000000, so a clamped radius can be finite
    // although its input was not.
    if (radius > kMaximumRadius)
        return kMaximumRadius;
    return radius;
}
} // namespace

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Radius(kDefaultRadius), m_Center(0.0f, 0.0f)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CircleCollider2D, &ProduceObject<CircleCollider2D>, false)

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(CircleCollider2D);

void CircleCollider2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // A radius that is not a number has no place in the range: the default.
    m_Radius = std::isnan(m_Radius) ? kDefaultRadius : ClampRadius(m_Radius);
    // One bad component resets both: (NaN, 3) becomes (0, 0).
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y))
        m_Center = Vector2f(0.0f, 0.0f);
}

void CircleCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = kDefaultRadius;
    m_Center = Vector2f(0.0f, 0.0f);
}

void CircleCollider2D::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetColliderFitBounds(*gameObject, bounds))
    {
        // Takes the longer half side: extents of 2 and 1 give a radius of 2. The corners of a
        // square stay outside the circle. Flat bounds with zero extents are raised to 0.0001.
        m_Radius = ClampRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().y));
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Radius = kDefaultRadius;
        m_Center = Vector2f(0.0f, 0.0f);
    }
}

void CircleCollider2D::CreateShapes(const Rigidbody2D* ignore)
{
    if (!IsGameObjectActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!FindBodyAndShapeMatrix(ignore, body, matrix))
        return;

    const b2Vec2 center(matrix[12] + m_Center.x * matrix[0] + m_Center.y * matrix[4],
                        matrix[13] + m_Center.x * matrix[1] + m_Center.y * matrix[5]);
    // No null test is needed here: FindBodyAndShapeMatrix returns true only when the game object
    // and its transform exist.
    const Vector3f scale = GetGameObjectPtr()->GetTransform()->GetLossyScale();
    // Absolute values let a mirrored object keep a positive radius: 0.5 under a scale of (-3, 2)
    // gives 1.5. The product can leave the range again, so it is clamped a second time.
    const float radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    // The scale is checked by itself because the radius can hide a bad one: an infinite scale is
    // clamped to 1000000, and std::max drops a NaN in its second argument.
    const b2Vec2 checked[3] = {center, b2Vec2(scale.x, scale.y), b2Vec2(radius, radius)};
    if (!CheckFiniteGeometry(checked, 3, "a circle centre, scale or radius"))
        return;
    if (!CheckGeometryInReach(&center, 1, "a circle centre"))
        return;
    b2CircleShape circle;
    circle.m_p = center;
    circle.m_radius = radius;
    const b2Shape* shapes[1] = {&circle};
    AddFixtures(*body, shapes, 1);
}
