/*
 * Keeps a capsule shape in the physics kit in step with a local radius, height, direction and
 * centre. The kit wants a radius and the distance between the end spheres' centres, which
 * GetWorldRadius and GetWorldCylinderHeight derive from the fields and the Transform's scale. The
 * direction never reaches the shape's sizes: it enters only through the rotation in
 * GetWorldCapsulePose, which bounds, relative pose and static actor all use. m_ShapeRadius and
 * m_ShapeHeight remember the local sizes last given to the shape, for the setters to return to.
 */
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Sine and cosine of 45 degrees, the half angle a quaternion needs for a quarter turn.
constexpr float kHalfSqrt2 = 0.70710677F;
// Indexes into the ten points of GetCCDSkeletonMesh: 0 is the lower tip, 1 to 4 the lower ring, 5
// to 8 the upper ring, 9 the upper tip. Four triangles close the bottom, eight form the sides and
// four close the top.
constexpr uint32_t kCapsuleSkeletonTriangles[16 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                                        3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};

Vector3f LossyScaleOf(const Collider& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CapsuleCollider, &ProduceObject<CapsuleCollider>, false)

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Height, "m_Height", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(CapsuleCollider);

void CapsuleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5F;
    m_Height = 1.0F;
    m_Direction = 1;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CapsuleCollider::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // The capsule is fitted upright: the wider horizontal half extent becomes the radius and
        // the full Y size the total height. Extent (0.3, 1, 0.5) gives radius 0.5 and height 2.
        SetRadius(std::max(e.x, e.z));
        SetHeight(e.y * 2.0F);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5F);
    SetHeight(1.0F);
    SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void CapsuleCollider::AwakeAfterLoad(AwakeMode mode)
{
    // A refused size or pose is logged, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    if (m_Shape != nullptr)
    {
        // Radius before height: the cylinder height is computed from m_Radius, so SetHeight must
        // see the radius that was accepted or put back.
        SetRadius(m_Radius);
        if (!life.IsAlive())
            return;
        SetHeight(m_Height);
        if (!life.IsAlive())
            return;
        SetCenter(m_Center);
        if (!life.IsAlive())
            return;
        // The calls above do not deal with a loaded m_Direction; this is the same call
        // SetDirection makes for a new one.
        TransformChanged(kForceMassUpdate);
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

float CapsuleCollider::GetWorldRadius() const
{
    const Vector3f s = LossyScaleOf(*this);
    // The value stands first in std::max on purpose: a NaN then comes through instead of turning
    // into the minimum, and SetRadius can detect it. Radius 0.5 under scale (2, 3, -4) gives 2.
    return std::max(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)), kMinimumWorldSize);
}

float CapsuleCollider::GetWorldCylinderHeight() const
{
    const Vector3f s = LossyScaleOf(*this);
    const float radius = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    // The total height includes both end caps, so two radii come off. Height 2 and radius 0.5
    // under scale (2, 3, -4) give 6 - 4 = 2. A height below twice the radius ends at the minimum,
    // which leaves almost a sphere.
    const float height = std::max(std::fabs(m_Height * s.y), kMinimumWorldSize) - 2.0F * radius;
    return std::max(height, kMinimumWorldSize);
}

Quaternionf CapsuleCollider::DirectionTurn(int direction)
{
    switch (direction)
    {
    case 0:
        // A quarter turn about Z, which takes +Y to -X. The sign does not matter, as both ends of
        // a capsule are alike.
        return Quaternionf(0.0F, 0.0F, kHalfSqrt2, kHalfSqrt2);
    case 2:
        // A quarter turn about X, which takes +Y to +Z.
        return Quaternionf(kHalfSqrt2, 0.0F, 0.0F, kHalfSqrt2);
    default:
        // A half turn about X, not the identity: +Y goes to -Y, so the capsule still lies along Y.
        return Quaternionf(1.0F, 0.0F, 0.0F, -0.0F);
    }
}

PhysicsKitPose CapsuleCollider::GetWorldCapsulePose() const
{
    PhysicsKitPose pose;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return pose;
    pose.position = transform->TransformPoint(m_Center);
    // The direction's turn is on the right, so it acts first, in local space, and the Transform's
    // rotation follows.
    pose.rotation = transform->GetRotation() * DirectionTurn(m_Direction);
    return pose;
}

AABB CapsuleCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const PhysicsKitPose pose = GetWorldCapsulePose();
    const float r = GetWorldRadius();
    const float h = GetWorldCylinderHeight();
    // From the centre to the centre of one end sphere. The box around both spheres is then the
    // capsule's: upright with radius 0.5 and cylinder height 1, it reaches 1 up and down and 0.5
    // sideways.
    const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0F, h * 0.5F, 0.0F));
    const Vector3f a = pose.position + axis;
    const Vector3f b = pose.position - axis;
    const Vector3f minimum(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r);
    const Vector3f maximum(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r);
    return BoundsBetween(minimum, maximum);
}

void CapsuleCollider::Create(const Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeCapsule;
    desc.radius = GetWorldRadius();
    desc.height = GetWorldCylinderHeight();
    // The local sizes are kept, not the scaled ones, because a refused value is put back into the
    // local field.
    m_ShapeRadius = m_Radius;
    m_ShapeHeight = m_Height;
    FinalizeCreate(desc, true, ignored);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    m_Shape->SetHeight(GetWorldCylinderHeight());
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetRadius(float radius)
{
    // Written first because both world size functions read the field; on refusal it is put back.
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The kit keeps a live shape's size for one that is not finite (and its
    // skeleton would go): the component keeps its old size too, and says so.
    // A radius of minus infinity leaves the cylinder infinitely long.
    if (!std::isfinite(GetWorldRadius()) || !std::isfinite(GetWorldCylinderHeight()))
    {
        m_Radius = m_ShapeRadius;
        ErrorStringObject("CapsuleCollider radius must be a finite number; the old radius is kept.", GetInstanceID());
        return;
    }
    m_ShapeRadius = m_Radius;
    m_Shape->SetRadius(GetWorldRadius());
    if (UpdateRigidbodyMass())
        UpdateCCDSkeleton();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    // The radius is not tested by itself here, since the height enters only the cylinder length.
    if (!std::isfinite(GetWorldCylinderHeight()))
    {
        m_Height = m_ShapeHeight;
        ErrorStringObject("CapsuleCollider height must be a finite number; the old height is kept.", GetInstanceID());
        return;
    }
    m_ShapeHeight = m_Height;
    m_Shape->SetHeight(GetWorldCylinderHeight());
    if (UpdateRigidbodyMass())
        UpdateCCDSkeleton();
}

void CapsuleCollider::SetDirection(int direction)
{
    // Stored as given; DirectionTurn treats values other than 0 and 2 as Y.
    m_Direction = direction;
    TransformChanged(kForceMassUpdate);
}

// A centre that is not finite would leave the shape's pose NaN: the
// collider would stop following its Transform.
void CapsuleCollider::SetCenter(const Vector3f& center)
{
    ORVEL_GUARD_OBJECT(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z),
                       "CapsuleCollider center must be a finite vector; the old center is kept.", GetInstanceID());
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kForceMassUpdate | kPositionChanged | kRotationChanged);
}

bool CapsuleCollider::GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const
{
    // The world pose already holds the centre and the direction's turn, so only the body is needed
    // to make it relative.
    return RelativePose(body, GetWorldCapsulePose(), pose);
}

void CapsuleCollider::TransformChanged(int mask)
{
    FollowTransformChange(mask);
}

void CapsuleCollider::FetchPoseFromTransform()
{
    // Without a static actor there is nothing to place here.
    if (m_StaticActor != nullptr)
        m_StaticActor->SetGlobalPose(GetWorldCapsulePose());
}

PhysicsKitCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    return MakeCCDSkeleton(GetCCDSkeletonMesh(scale));
}

CCDSkeletonMesh CapsuleCollider::GetCCDSkeletonMesh(float scale) const
{
    const float a = GetWorldRadius() * scale;
    const float b = GetWorldCylinderHeight() * scale;
    CCDSkeletonMesh mesh;
    // The point order is what kCapsuleSkeletonTriangles relies on: lower tip, lower ring, upper
    // ring, upper tip, both rings starting at -X and going round in the same sense.
    mesh.points = {Vector3f(0.0F, -a - b, 0.0F), Vector3f(-a, -b, 0.0F), Vector3f(0.0F, -b, -a), Vector3f(a, -b, 0.0F),
                                 Vector3f(0.0F, -b, a),        Vector3f(-a, b, 0.0F),  Vector3f(0.0F, b, -a),  Vector3f(a, b, 0.0F),
                                 Vector3f(0.0F, b, a),         Vector3f(0.0F, a + b, 0.0F)};
    mesh.triangles.assign(std::begin(kCapsuleSkeletonTriangles), std::end(kCapsuleSkeletonTriangles));
    return mesh;
}
