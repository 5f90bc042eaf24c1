/*
 * Keeps a kit sphere matched to m_Radius and m_Center under the Transform's scale. GetWorldRadius
 * is the common source of size for the shape, its bounds and its continuous-collision skeleton,
 * while m_Center enters as an offset when a pose is computed. The setters update the fields and,
 * when a shape exists, pass the change on to it; loading runs the stored fields through the same
 * setters.
 */
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Eight faces of an octahedron: point 0 is the bottom, 5 the top and 1 to 4 the ring between them.
// Neighbouring faces run along their common edge in opposite directions (0, 1, 2 against 5, 2, 1),
// which keeps the winding consistent.
constexpr uint32_t kSphereSkeletonTriangles[8 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SphereCollider, &ProduceObject<SphereCollider>, false)

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(SphereCollider);

void SphereCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void SphereCollider::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // Extents are half sizes, so a box of 2 x 4 x 6 gives radius 3: the sphere reaches the
        // farthest faces, though the box's corners may stick out.
        SetRadius(std::max(std::max(e.x, e.y), e.z));
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5F);
    SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void SphereCollider::AwakeAfterLoad(AwakeMode mode)
{
    // A refused size or pose is logged, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    if (m_Shape != nullptr)
    {
        // Checks a radius that loading wrote straight into the field; a refused one falls back to
        // m_ShapeRadius.
        SetRadius(m_Radius);
        if (!life.IsAlive())
            return;
        SetCenter(m_Center);
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

float SphereCollider::GetWorldRadius() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
    // A sphere cannot stretch by axis, so the largest absolute scale counts: radius 0.5 under
    // scale (1, -3, 2) becomes 1.5.
    const float largest = std::max(std::max(std::fabs(s.x), std::fabs(s.y)), std::fabs(s.z));
    // A NaN stays NaN for the kit's validity test to catch.
    return std::max(std::fabs(m_Radius * largest), kMinimumWorldSize);
}

AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = GetWorldRadius();
    // Rotation does not change a sphere's box, so the world radius serves on all three axes; only
    // the centre needs the full Transform.
    return AABB(GetGameObject().GetTransform()->TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::Create(const Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeSphere;
    desc.radius = GetWorldRadius();
    // Remembered so that SetRadius has a value to return to while this shape lives.
    m_ShapeRadius = m_Radius;
    FinalizeCreate(desc, true, ignored);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    // The skeleton's points are built from the world radius, so they go stale with the old scale.
    UpdateCCDSkeleton();
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The kit keeps a live shape's size for one that is not finite (and its
    // skeleton would go): the component keeps its old radius too, and says so.
    if (!std::isfinite(GetWorldRadius()))
    {
        m_Radius = m_ShapeRadius;
        ErrorStringObject("SphereCollider radius must be a finite number; the old radius is kept.", GetInstanceID());
        return;
    }
    m_ShapeRadius = m_Radius;
    m_Shape->SetRadius(GetWorldRadius());
    // A false result means the collider may no longer exist, so the skeleton must not be touched
    // then.
    if (UpdateRigidbodyMass())
        UpdateCCDSkeleton();
}

// A centre that is not finite would leave the shape's pose NaN: the
// collider would stop following its Transform.
void SphereCollider::SetCenter(const Vector3f& center)
{
    // The test precedes the store, so no copy of the old centre is needed, unlike SetRadius, which
    // must store first to compute the world size.
    ORVEL_GUARD_OBJECT(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z),
                       "SphereCollider center must be a finite vector; the old center is kept.", GetInstanceID());
    m_Center = center;
    // Moving the centre shifts where the sphere's mass sits on its body, so a mass update is
    // requested along with the new pose.
    if (m_Shape != nullptr)
        TransformChanged(kForceMassUpdate | kPositionChanged | kRotationChanged);
}

bool SphereCollider::GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const
{
    return GetRelativePoseWithOffset(self, body, m_Center, pose);
}

void SphereCollider::TransformChanged(int mask)
{
    FollowTransformChange(mask);
}

void SphereCollider::FetchPoseFromTransform()
{
    SetGlobalPoseWithOffset(m_Center);
}

PhysicsKitCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    return MakeCCDSkeleton(GetCCDSkeletonMesh(scale));
}

CCDSkeletonMesh SphereCollider::GetCCDSkeletonMesh(float scale) const
{
    // World radius 2 with `scale` 0.5 puts the points 1 unit from the origin. m_Center is left out
    // because the points are in the shape's own frame and the pose already carries it.
    const float r = GetWorldRadius() * scale;
    CCDSkeletonMesh mesh;
    // The order is tied to kSphereSkeletonTriangles, which refers to these points by index.
    mesh.points = {Vector3f(0.0F, -r, 0.0F), Vector3f(-r, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, -r),
                                Vector3f(r, 0.0F, 0.0F),  Vector3f(0.0F, 0.0F, r),  Vector3f(0.0F, r, 0.0F)};
    mesh.triangles.assign(std::begin(kSphereSkeletonTriangles), std::end(kSphereSkeletonTriangles));
    return mesh;
}
