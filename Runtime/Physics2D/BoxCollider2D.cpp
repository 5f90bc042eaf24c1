/*
 * Keeps a box as a size and a centre in local space and turns it into one Box2D polygon.
 * CreateShapes works out the four corners, takes them into the body's frame with the matrix that
 * FindBodyAndShapeMatrix fills, and passes the finished polygon to the base's AddFixtures. The
 * setters store first and then call RecreateShapes, since CreateShapes reads the fields and takes
 * no geometry as arguments. Loaded values pass through CheckConsistency instead, which repairs
 * them without building.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/GameObjectLocalAABB.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include "Runtime/Physics2D/ValueRepair2D.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr float kMinimumSide = 0.0001f;

// A negative side is raised to the minimum and not mirrored: -3 gives 0.0001. NaN fails the
// comparison and would come back unchanged, so SetSize tests for finite values before it calls
// this.
float AtLeastMinimumSide(float side)
{
    return side < kMinimumSide ? kMinimumSide : side;
}
} // namespace

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Size(1.0f, 1.0f), m_Center(0.0f, 0.0f)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BoxCollider2D, &ProduceObject<BoxCollider2D>, false)

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(BoxCollider2D);

void BoxCollider2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // The finite test has to come first, because std::max with NaN as its first argument returns
    // NaN. A finite (-2, 3) becomes (0.0001, 3).
    if (!physics2d_values::IsFiniteVector(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(std::max(m_Size.x, kMinimumSide), std::max(m_Size.y, kMinimumSide));
    if (!physics2d_values::IsFiniteVector(m_Center))
        m_Center = Vector2f(0.0f, 0.0f);
}

void BoxCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector2f(1.0f, 1.0f);
    m_Center = Vector2f(0.0f, 0.0f);
}

void BoxCollider2D::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetColliderFitBounds(*gameObject, bounds))
    {
        // The extent is half a side, hence the doubling: extents of 1.5 and 0.5 give a size of (3,
        // 1).
        m_Size = Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y);
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Size = Vector2f(1.0f, 1.0f);
        m_Center = Vector2f(0.0f, 0.0f);
    }
}

void BoxCollider2D::CreateShapes(const Rigidbody2D* ignore)
{
    if (!IsGameObjectActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!FindBodyAndShapeMatrix(ignore, body, matrix))
        return;

    const float hx = m_Size.x * 0.5f;
    const float hy = m_Size.y * 0.5f;
    // Counter-clockwise from the lower left. Size (2, 1) around (0.5, 0) gives (-0.5, -0.5), (1.5,
    // -0.5), (1.5, 0.5), (-0.5, 0.5).
    const Vector2f corners[4] = {
        Vector2f(m_Center.x - hx, m_Center.y - hy), Vector2f(m_Center.x + hx, m_Center.y - hy),
        Vector2f(m_Center.x + hx, m_Center.y + hy), Vector2f(m_Center.x - hx, m_Center.y + hy)};
    Vector2f points[4];
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        // The matrix is stored by columns: 0 and 1 hold the x axis, 4 and 5 the y axis, 12 and 13
        // the translation. Local z is zero, so the third column adds nothing.
        points[i].x = matrix[12] + corners[i].x * matrix[0] + corners[i].y * matrix[4];
        points[i].y = matrix[13] + corners[i].x * matrix[1] + corners[i].y * matrix[5];
        vertices[i].Set(points[i].x, points[i].y);
    }
    // Comes before the shape and reach tests so that those compare real numbers.
    if (!CheckFiniteGeometry(vertices, 4, "a box corner"))
        return;
    if (!IsValidPolygonShape(points, 4))
        return;
    if (!CheckGeometryInReach(vertices, 4, "a box corner"))
        return;
    b2PolygonShape polygon;
    if (!box2d_adapter::MakePolygon(vertices, 4, physics2d_module::GetTuning().polygonRadius, polygon))
        return;
    const b2Shape* shapes[1] = {&polygon};
    AddFixtures(*body, shapes, 1);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    // Compares with the stored, already raised size: SetSize (0, 1) stores (0.0001, 1), and the
    // same call again rebuilds once more.
    if (size.x == m_Size.x && size.y == m_Size.y)
        return;
    // A side that is not finite makes no box: the collider would lose its
    // shape and its size, so it keeps both and says so.
    if (!physics2d_values::IsFiniteVector(size))
    {
        ErrorStringObject("BoxCollider2D size must be a finite vector; the old size is kept.", GetInstanceID());
        return;
    }
    m_Size = Vector2f(AtLeastMinimumSide(size.x), AtLeastMinimumSide(size.y));
    RecreateShapes(true, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y)
        return;
    if (!physics2d_values::IsFiniteVector(center))
    {
        ErrorStringObject("BoxCollider2D center must be a finite vector; the old center is kept.", GetInstanceID());
        return;
    }
    // Unlike the size, a centre has no range: negative coordinates are stored as given.
    m_Center = center;
    RecreateShapes(true, nullptr);
}
