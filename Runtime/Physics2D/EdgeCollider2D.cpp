/*
 * Turns a list of local points into chain fixtures on the collider's body. SetPoints stores a list
 * and rebuilds; CreateShapes places each point through the shape matrix, drops those too close to
 * the last kept one and hands the rest over as one line. The stored list is not thinned, so a
 * later rebuild starts from the full points.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/GameObjectLocalAABB.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// Points this close (squared) to the previous kept one are dropped: what is
// left stays clear of the library's own limit for chain links.
constexpr float kEdgeWeldDistanceSquared = 5.0249997e-5f;
constexpr float kMinimumBoundsExtent = 5.0249997e-5f;
} // namespace

EdgeCollider2D::EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    SetDefaultPoints();
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(EdgeCollider2D, &ProduceObject<EdgeCollider2D>, false)

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
ORVEL_INSTANTIATE_TRANSFER(EdgeCollider2D);

// Only stores the points and builds no fixtures, so the constructor can use it.
void EdgeCollider2D::SetDefaultPoints()
{
    m_Points.Clear();
    m_Points.PushBack(Vector2f(-0.5f, 0.0f));
    m_Points.PushBack(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaultPoints();
}

void EdgeCollider2D::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // Without bounds the points stay as they were.
    if (gameObject == nullptr || !GetColliderFitBounds(*gameObject, bounds))
        return;
    const Vector3f& center = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    // A level line through the middle of the bounds: centre (1, 2) and half width 3 give (-2, 2)
    // to (4, 2). Bounds with next to no width would give almost a single point, so they take the
    // default line.
    if (extent.x >= kMinimumBoundsExtent)
    {
        const Vector2f ends[2] = {Vector2f(center.x - extent.x, center.y), Vector2f(center.x + extent.x, center.y)};
        SetPoints(ends, 2);
    }
    else
        SetDefaultPoints();
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.Clear();
    for (int i = 0; i < count; ++i)
        m_Points.PushBack(points[i]);
    RecreateShapes(true, nullptr);
    return true;
}

void EdgeCollider2D::CreateShapes(const Rigidbody2D* ignore)
{
    if (!IsGameObjectActive() || m_Points.size() < 2)
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!FindBodyAndShapeMatrix(ignore, body, matrix))
        return;

    DynamicArray<b2Vec2> kept(kMemTempAlloc);
    kept.Reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        // Elements 12 and 13 move the point, 0, 1, 4 and 5 turn and scale it; z plays no part.
        const b2Vec2 placed(matrix[12] + point.x * matrix[0] + point.y * matrix[4],
                            matrix[13] + point.x * matrix[1] + point.y * matrix[5]);
        // One bad point gives up the whole edge, before any fixture is made.
        if (!CheckFiniteGeometry(&placed, 1, "an edge point") || !CheckGeometryInReach(&placed, 1, "an edge point"))
            return;
        // Measured from the last kept point after scaling, so small steps add up: at steps of
        // 0.004 the first is dropped and the second, 0.008 away, is kept.
        if (kept.size() > 0 && b2DistanceSquared(placed, kept[kept.size() - 1]) <= kEdgeWeldDistanceSquared)
            continue;
        kept.PushBack(placed);
    }
    if (kept.size() < 2)
        return;
    AddTwoSidedChain(*body, kept.Data(), static_cast<int>(kept.size()));
}
