/*
 * Keeps a wheel's stored settings and its live kit shape in step. Creation turns the fields into a
 * shape description, while the setters check or repair a value, store it and, when a shape exists,
 * push it there and wake the actor. A load over a live shape sends the loaded fields through those
 * same setters. The shape's radius and suspension travel are derived from the local values and the
 * world scale's y, so a scale change has to push both again. Several methods hold a life check
 * because logging can end in the wheel's destruction.
 */
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr uint32_t kWheelFlags = 6;
// The scene's material without friction: grip comes from the tire curves alone.
constexpr uint16_t kFrictionDisabledMaterial = 2;
const WheelFrictionCurve kResetCurve{1.0F, 20000.0F, 2.0F, 10000.0F, 1.0F};
constexpr const char* kUnusableCurve =
    "friction needs finite numbers, an extremum slip above 0 and below the asymptote slip, extremum and asymptote "
    "values above 0 and a stiffness factor of 0 or more; the old curve is kept.";
// The kit's inverse mass of an infinite wheel would be 0, which it refuses.
constexpr const char* kInfiniteMassMessage = "WheelCollider mass must be a finite number; 1 is used.";

// The setters test a curve in this converted form and hand the same form to the shape, so what was
// tested is what the kit receives.
PhysicsKitTireFunction TireFunction(const WheelFrictionCurve& c)
{
    return PhysicsKitTireFunction{c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffnessFactor};
}

// Without a game object or transform the scale counts as 1, which leaves sizes in local units.
float ScaleY(const Collider& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale().y : 1.0F;
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WheelCollider, &ProduceObject<WheelCollider>, false)

WheelCollider::WheelCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_Center(0.0F, 0.0F, 0.0F)
{
    m_SuspensionSpring.spring = 1.0F;
}

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Goes past Collider's own transfer straight to Component's, which is why the enabled flag has
    // to be transferred by hand below. The order of the calls is the order of the stored fields.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(EnabledFlagForTransfer(), "m_Enabled", 257);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(WheelCollider);

void WheelCollider::ResetToDefaults()
{
    // The fields are written directly, not through the setters, so nothing here reaches a live
    // shape.
    Super::ResetToDefaults();
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    m_Radius = 1.0F;
    m_SuspensionDistance = 0.1F;
    m_SuspensionSpring = JointSpring{1.0F, 0.0F, 0.0F};
    m_Mass = 1.0F;
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
}

void WheelCollider::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        // Fits the wheel to the object's local bounds: an extent y of 0.5 gives a radius of 0.5
        // and a suspension distance of 0.05. Going through the setters also updates a live shape.
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1F * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
        SetRadius(1.0F);
        SetSuspensionDistance(0.1F);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

void WheelCollider::AwakeAfterLoad(AwakeMode mode)
{
    // Each setter logs a value it refuses, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    // The load wrote the fields behind the shape's back. Passing each field to its own setter
    // looks redundant but pushes it to the shape, so the setters must not return early on an
    // unchanged value.
    if (m_Shape != nullptr)
    {
        SetCenter(m_Center);
        if (!life.IsAlive())
            return;
        SetRadius(m_Radius);
        if (!life.IsAlive())
            return;
        SetSuspensionDistance(m_SuspensionDistance);
        if (!life.IsAlive())
            return;
        SetSuspensionSpring(m_SuspensionSpring);
        if (!life.IsAlive())
            return;
        SetForwardFriction(m_ForwardFriction);
        if (!life.IsAlive())
            return;
        SetSidewaysFriction(m_SidewaysFriction);
        if (!life.IsAlive())
            return;
        SetMass(m_Mass);
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

void WheelCollider::CheckConsistency()
{
    // A handler of the base's repair message, or of the mass's, may destroy
    // the wheel.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    if (!life.IsAlive())
        return;
    // Kept in a local until the life check has passed: assigning straight to the member would
    // write into a wheel that the message's handler had destroyed.
    const float mass = UsableMass(m_Mass);
    if (life.IsAlive())
        m_Mass = mass;
}

// A radius of 0.5 under a y scale of -2 gives 1, and a size of 0 gives the minimum. The order of
// the arguments to std::max matters: it returns the first when a comparison with NaN fails, so
// swapping them would turn a NaN into the minimum.
float WheelCollider::ScaledSize(float size) const
{
    // A NaN stays NaN for the validity tests to catch.
    return std::max(std::fabs(size * ScaleY(*this)), kMinimumWorldSize);
}

float WheelCollider::GetScaledRadius() const
{
    return ScaledSize(m_Radius);
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    return ScaledSize(m_SuspensionDistance);
}

void WheelCollider::CreateShape(const Rigidbody* ignored)
{
    // Runs before the body is looked for, so a wheel that has lost its Rigidbody also ends up
    // without its old shape.
    if (m_Shape != nullptr)
        Cleanup();
    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeWheel;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = PhysicsKitSpring{m_SuspensionSpring.spring, m_SuspensionSpring.damper, m_SuspensionSpring.targetPosition};
    desc.inverseWheelMass = GetInverseMass();
    desc.wheelFlags = kWheelFlags;
    desc.materialIndex = kFrictionDisabledMaterial;
    desc.longitudalTireForceFunction = TireFunction(m_ForwardFriction);
    desc.lateralTireForceFunction = TireFunction(m_SidewaysFriction);
    // A rebuilt shape starts with no drive, brake or steering; the wheel has no fields to restore
    // them from.
    desc.motorTorque = 0.0F;
    desc.brakeTorque = 0.0F;
    desc.steerAngle = 0.0F;
    // Never a trigger.
    SetTriggerFlagInternal(false);
    ORVEL_GUARD_OBJECT(FindNewAttachedRigidbody(ignored) != nullptr,
                       "WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
    FinalizeCreate(desc, false, ignored);
}

bool WheelCollider::GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const
{
    return GetRelativePoseWithOffset(self, body, m_Center, pose);
}

// A sleeping body is not simulated, so a changed setting would show no effect until something else
// woke it.
void WheelCollider::WakeActor()
{
    if (m_Shape != nullptr)
        m_Shape->GetActor().WakeUp(Rigidbody::kWakeCounter);
}

void WheelCollider::OnTransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    // A refused pose is logged, and a log handler may destroy the wheel.
    const ObjectLifeCheck life(*this);
    // The pose is applied whatever the mask says; only the resizing below depends on it.
    PlaceShapeFromTransform();
    if (!life.IsAlive())
        return;
    if ((mask & kScaleChanged) != 0)
        ScaleChanged();
    // Needed for a plain move or turn, as ScaleChanged wakes the actor only when the scale
    // changed.
    WakeActor();
}

void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    m_Shape->SetSuspensionTravel(GetScaledSuspensionDistance());
    WakeActor();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    ORVEL_GUARD_OBJECT(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z),
                       "WheelCollider center must be a finite vector; the old center is kept.", GetInstanceID());
    if (!(center == m_Center))
        m_Center = center;
    // Placing the shape may destroy the wheel, so no member may be used after this call.
    if (m_Shape != nullptr)
        OnTransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    // The scaled size is tested, not the bare radius: 1e30 under a scale of 1e30 overflows to
    // infinity and is refused. A negative radius passes and is stored with its sign, while the
    // shape gets its absolute value.
    ORVEL_GUARD_OBJECT(std::isfinite(ScaledSize(radius)),
                       "WheelCollider radius must be a finite number; the old radius is kept.", GetInstanceID());
    if (radius != m_Radius)
        m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetScaledRadius());
    WakeActor();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    ORVEL_GUARD_OBJECT(std::isfinite(ScaledSize(distance)),
                       "WheelCollider suspension distance must be a finite number; the old distance is kept.",
                       GetInstanceID());
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspensionTravel(GetScaledSuspensionDistance());
    WakeActor();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    ORVEL_GUARD_OBJECT(std::isfinite(spring.spring) && spring.spring >= 0.0F && std::isfinite(spring.damper) &&
                           spring.damper >= 0.0F && std::isfinite(spring.targetPosition),
                       "WheelCollider suspension spring and damper must be finite numbers of 0 or more and its target "
                       "position a finite number; the old spring is kept.",
                       GetInstanceID());
    m_SuspensionSpring = spring;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspension(PhysicsKitSpring{spring.spring, spring.damper, spring.targetPosition});
    WakeActor();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    ORVEL_GUARD_OBJECT(TireFunction(curve).IsValid(), std::string("WheelCollider forward ") + kUnusableCurve,
                       GetInstanceID());
    m_ForwardFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLongitudalTireForceFunction(TireFunction(curve));
    WakeActor();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    ORVEL_GUARD_OBJECT(TireFunction(curve).IsValid(), std::string("WheelCollider sideways ") + kUnusableCurve,
                       GetInstanceID());
    m_SidewaysFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLateralTireForceFunction(TireFunction(curve));
    WakeActor();
}

// Zero, negative values and negative infinity become the minimum without a message; only positive
// infinity reaches the logged case. The result is always finite and above 0, so its inverse is
// too.
float WheelCollider::UsableMass(float mass) const
{
    // NaN fails the comparison and is raised as well.
    if (!(mass >= kMinimumMass))
        return kMinimumMass;
    if (std::isinf(mass))
    {
        // The handler may destroy the wheel, so nothing after this touches a member, and callers
        // check that it is alive before storing the result.
        ErrorStringObject(kInfiniteMassMessage, GetInstanceID());
        return 1.0F;
    }
    return mass;
}

void WheelCollider::SetMass(float mass)
{
    const ObjectLifeCheck life(*this);
    mass = UsableMass(mass);
    if (!life.IsAlive())
        return;
    m_Mass = mass;
    if (m_Shape == nullptr)
        return;
    // The kit takes the inverse: a mass of 4 is passed as 0.25.
    m_Shape->SetInverseWheelMass(GetInverseMass());
    WakeActor();
}
