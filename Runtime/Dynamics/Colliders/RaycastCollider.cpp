/*
 * Keeps a swept capsule in step with a line given by m_Center and m_Length. GetGlobalLength
 * supplies the capsule's height and GetWorldRayMatrix its pose, both worked out from the current
 * Transform at each use. SetLength pushes only the height, while the pose depends on half the
 * length; loading and context reset therefore call SetCenter after it, which places the shape with
 * the new length.
 */
#include "Runtime/Dynamics/Colliders/RaycastCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr float kRayRadius = 1e-5F;
constexpr float kTriggerRayRadius = 0.05F;
// An x of 1 and a w of 0 are the sine and cosine of 90 degrees, half the angle of a 180 degree
// turn.
const Quaternionf kHalfTurnAboutX(1.0F, 0.0F, 0.0F, -0.0F);
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RaycastCollider, &ProduceObject<RaycastCollider>, false)

RaycastCollider::RaycastCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_Center(0.0F, 0.0F, 0.0F)
{
}

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Length, "m_Length", dynamics_transfer::kNotEditableFlags);
}
ORVEL_INSTANTIATE_TRANSFER(RaycastCollider);

void RaycastCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    m_Length = 1.0F;
}

void RaycastCollider::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        // The extent is half the box's height, so the line runs from the box's centre to its
        // bottom face: a box from y = 0 to 2 gives length 1 from y = 1 down to 0.
        SetLength(bounds.GetExtent().y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetLength(1.0F);
    SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void RaycastCollider::AwakeAfterLoad(AwakeMode mode)
{
    // A refused size or pose is logged, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    if (m_Shape != nullptr)
    {
        // Loading may have changed the field without a check; the setter tests it and can fall
        // back to m_ShapeLength.
        SetLength(m_Length);
        if (!life.IsAlive())
            return;
        SetCenter(m_Center);
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

float RaycastCollider::GetGlobalLength() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const float sy = transform != nullptr ? transform->GetLossyScale().y : 1.0F;
    // Length 2 under a y scale of -3 gives 6, and length 0 gives the minimum. The argument order
    // matters: std::max returns its first argument when that is NaN, so SetLength can still detect
    // it.
    return std::max(std::fabs(m_Length * sy), kMinimumWorldSize);
}

PhysicsKitPose RaycastCollider::GetWorldRayMatrix() const
{
    PhysicsKitPose pose;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return pose;
    // Half the length is taken off in local space, so TransformPoint applies scale and rotation to
    // it: centre y 1 and length 2 put the middle at local y 0, with ends at 1 and -1.
    pose.position = transform->TransformPoint(m_Center - Vector3f(0.0F, m_Length * 0.5F, 0.0F));
    pose.rotation = transform->GetRotation() * kHalfTurnAboutX;
    return pose;
}

void RaycastCollider::Create(const Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeCapsule;
    // The radius depends only on the trigger flag, never on scale, which is why ScaleChanged sets
    // the height alone.
    desc.radius = GetIsTrigger() ? kTriggerRayRadius : kRayRadius;
    desc.height = GetGlobalLength();
    desc.capsuleFlags |= kKitCapsuleSwept;
    m_ShapeLength = m_Length;
    FinalizeCreate(desc, true, ignored);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetGlobalLength());
}

bool RaycastCollider::GetRelativeToParentPose(const Transform&, const Transform& body, PhysicsKitPose& pose) const
{
    // The first Transform is unused because GetWorldRayMatrix looks up the collider's own.
    return RelativePose(body, GetWorldRayMatrix(), pose);
}

void RaycastCollider::FetchPoseFromTransform()
{
    // Acts only on a static actor; on a body, the pose goes through GetRelativeToParentPose
    // instead.
    if (m_StaticActor != nullptr)
        m_StaticActor->SetGlobalPose(GetWorldRayMatrix());
}

void RaycastCollider::TransformChanged(int mask)
{
    // No re-attachment here: a new parent body takes the line only when it is rebuilt.
    if (m_Shape == nullptr)
        return;
    // The body's mass is never updated for a line. A refused pose is logged,
    // and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    PlaceShapeFromTransform();
    if ((mask & kScaleChanged) != 0 && life.IsAlive())
        ScaleChanged();
}

void RaycastCollider::SetLength(float length)
{
    // Stored before the test because GetGlobalLength reads the field.
    m_Length = length;
    if (m_Shape == nullptr)
        return;
    // The kit keeps a live shape's length for one that is not finite, and the
    // line's pose would follow it to NaN: the component keeps its old length
    // too, and says so.
    if (!std::isfinite(GetGlobalLength()))
    {
        // Restored before logging, so no member is touched after a handler may have destroyed the
        // collider.
        m_Length = m_ShapeLength;
        ErrorStringObject("RaycastCollider length must be a finite number; the old length is kept.", GetInstanceID());
        return;
    }
    m_ShapeLength = m_Length;
    m_Shape->SetHeight(GetGlobalLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}
