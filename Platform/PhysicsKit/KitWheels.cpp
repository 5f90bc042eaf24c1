// Wheels and swept capsules: lines probed against the scene in every tick.
//
// A wheel casts a ray down its local -y, its radius plus its suspension
// travel long. Where it meets ground, the suspension spring and damper push
// the body up along the wheel's axis and the tire curves push back against
// the contact point's slip along (local z) and across (local x) the rolling
// direction, each at most what stops that slip in the tick. A swept capsule
// casts along its axis, top to bottom, and stops the body's point from moving
// further into what the line meets. Both are our approximations of a
// ray-cast wheel and a ray-like capsule; motor and brake torques turn the
// wheel and slow it, steering turns its rolling direction about local y.
#include <algorithm>
#include <cmath>
#include <utility>
#include "Platform/PhysicsKit/KitInternal.h"

bool PhysicsKitTireFunction::IsValid() const
{
    return IsFinite(extremumSlip) && IsFinite(asymptoteSlip) && IsFinite(extremumValue) && IsFinite(asymptoteValue) && IsFinite(stiffnessFactor) &&
           extremumSlip > 0.0F && extremumSlip < asymptoteSlip && extremumValue > 0.0F && asymptoteValue > 0.0F && stiffnessFactor >= 0.0F;
}

float PhysicsKitTireFunction::Evaluate(float slip) const
{
    const float s = std::fabs(slip);
    float value;
    if (s <= extremumSlip)
    {
        // Smooth rise: 0 at no slip, the extremum with zero slope.
        const float t = s / extremumSlip;
        value = extremumValue * (t * (2.0F - t));
    }
    else if (s < asymptoteSlip)
    {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float h = t * t * (3.0F - 2.0F * t);
        value = extremumValue + (asymptoteValue - extremumValue) * h;
    }
    else
        value = asymptoteValue;
    return (slip < 0.0F ? -value : value) * stiffnessFactor;
}

bool KitShape::SetSuspensionTravel(float travel)
{
    if (m_Type != kKitShapeWheel || !IsFinite(travel) || travel < 0.0F)
        return false;
    m_SuspensionTravel = travel;
    return true;
}

bool KitShape::SetSuspension(const PhysicsKitSpring& spring)
{
    if (m_Type != kKitShapeWheel || !IsFinite(spring.spring) || spring.spring < 0.0F || !IsFinite(spring.damper) ||
        spring.damper < 0.0F || !IsFinite(spring.targetValue))
        return false;
    m_Suspension = spring;
    return true;
}

bool KitShape::SetInverseWheelMass(float inverseMass)
{
    if (m_Type != kKitShapeWheel || !IsFinite(inverseMass) || inverseMass <= 0.0F)
        return false;
    m_InverseWheelMass = inverseMass;
    return true;
}

bool KitShape::SetLongitudalTireForceFunction(const PhysicsKitTireFunction& function)
{
    if (m_Type != kKitShapeWheel || !function.IsValid())
        return false;
    m_Longitudal = function;
    return true;
}

bool KitShape::SetLateralTireForceFunction(const PhysicsKitTireFunction& function)
{
    if (m_Type != kKitShapeWheel || !function.IsValid())
        return false;
    m_Lateral = function;
    return true;
}

bool KitShape::SetMotorTorque(float torque)
{
    if (m_Type != kKitShapeWheel || !IsFinite(torque))
        return false;
    m_MotorTorque = torque;
    return true;
}

bool KitShape::SetBrakeTorque(float torque)
{
    if (m_Type != kKitShapeWheel || !IsFinite(torque) || torque < 0.0F)
        return false;
    m_BrakeTorque = torque;
    return true;
}

bool KitShape::SetSteerAngle(float angle)
{
    if (m_Type != kKitShapeWheel || !IsFinite(angle))
        return false;
    m_SteerAngle = angle;
    return true;
}

KitShape* KitScene::ProbeRay(const btVector3& origin, const btVector3& direction, float length, const KitActor* ignore, uint32_t groups,
                             KitLocalHit& hit) const
{
    KitShape* best = nullptr;
    float reach = length;
    VisitRayCandidates(origin, direction, length, [&](const btCollisionObject* object) {
        const KitActor* actor = static_cast<const KitActor*>(object->getUserPointer());
        if (actor == nullptr || actor == ignore)
            return;
        for (const std::unique_ptr<KitShape>& s : actor->m_Shapes)
        {
            if (!s->MeetsProbes(groups))
                continue;
            KitLocalHit local;
            if (KitRaycastShape(*s, origin, direction, reach, local) && (best == nullptr || local.distance < hit.distance))
            {
                best = s.get();
                hit = local;
                reach = local.distance;
            }
        }
    });
    return best;
}

namespace
{
void WheelTick(KitShape& wheel, KitScene& scene, float dt)
{
    KitActor& actor = wheel.m_Actor;
    wheel.m_Compression = 0.0F;
    btRigidBody* body = actor.GetBody();
    if (!actor.IsSimulatedBody() || body == nullptr || body->getInvMass() <= 0.0F)
        return;
    const bool refusedBefore = std::exchange(wheel.m_WheelPushRefused, false);
    const btTransform pose = wheel.GetWorldTransform();
    const btVector3 up = pose.getBasis().getColumn(1).normalized();
    const btVector3 down = -up;
    const float length = wheel.m_Radius + wheel.m_SuspensionTravel;
    KitLocalHit hit;
    KitShape* ground = scene.ProbeRay(pose.getOrigin(), down, length, &actor, scene.GroupRow(wheel.m_Group), hit);
    if (ground == nullptr)
    {
        wheel.m_WheelSpeed += wheel.m_MotorTorque * wheel.m_InverseWheelMass * dt;
        return;
    }
    const btVector3 contact = pose.getOrigin() + down * hit.distance;
    // Compression from full travel: 0 hanging, the travel when the wheel's centre sits a radius above ground.
    const float compression = std::max(0.0F, length - hit.distance);
    wheel.m_Compression = std::min(compression, wheel.m_SuspensionTravel);
    const btVector3 pointVelocity = body->getVelocityInLocalPoint(contact - body->getCenterOfMassPosition());
    const float target = wheel.m_Suspension.targetValue * wheel.m_SuspensionTravel;
    const float closing = -pointVelocity.dot(up);
    float load = wheel.m_Suspension.spring * (compression - target) + wheel.m_Suspension.damper * closing;
    load = std::max(0.0F, load);
    // A push too strong for the body is dropped at every tick it comes back:
    // said at the first of them only.
    bool refused = !actor.ApplyImpulseAtPoint(up * (load * dt), contact, !refusedBefore);

    // The tires: rolling direction turned by the steer angle about up.
    const btVector3 forward = quatRotate(btQuaternion(up, wheel.m_SteerAngle), pose.getBasis().getColumn(2).normalized());
    const btVector3 side = up.cross(forward).normalized();
    const btVector3 groundVelocity = pointVelocity - up * pointVelocity.dot(up);
    const float vForward = groundVelocity.dot(forward);
    const float vSide = groundVelocity.dot(side);
    // The wheel turns with the ground unless torques act on it.
    const float rimSpeed = wheel.m_WheelSpeed * wheel.m_Radius;
    float wheelAcceleration = wheel.m_MotorTorque * wheel.m_InverseWheelMass;
    if (wheel.m_BrakeTorque > 0.0F)
        wheelAcceleration -= std::copysign(std::min(std::fabs(wheel.m_WheelSpeed) / dt, wheel.m_BrakeTorque * wheel.m_InverseWheelMass), wheel.m_WheelSpeed);
    wheel.m_WheelSpeed += wheelAcceleration * dt;
    const float reference = std::max(std::fabs(vForward), 1.0F);
    const float longitudinalSlip = (rimSpeed - vForward) / reference;
    const float lateralSlip = std::atan2(vSide, std::max(std::fabs(vForward), 0.1F));
    // No more than what ends the slip within the tick, shared by the body's wheels.
    const float share = 1.0F / (body->getInvMass() * 4.0F);
    float forwardForce = wheel.m_Longitudal.Evaluate(longitudinalSlip);
    forwardForce = std::max(-std::fabs(rimSpeed - vForward) * share / dt, std::min(std::fabs(rimSpeed - vForward) * share / dt, forwardForce));
    float sideForce = -wheel.m_Lateral.Evaluate(lateralSlip);
    sideForce = std::max(-std::fabs(vSide) * share / dt, std::min(std::fabs(vSide) * share / dt, sideForce));
    refused = !actor.ApplyImpulseAtPoint((forward * forwardForce + side * sideForce) * dt, contact, !refusedBefore && !refused) || refused;
    wheel.m_WheelPushRefused = refused;
    // Free rolling: the wheel follows the ground.
    if (wheel.m_MotorTorque == 0.0F && wheel.m_BrakeTorque == 0.0F)
        wheel.m_WheelSpeed = vForward / std::max(wheel.m_Radius, 1e-5F);
}

void SweptCapsuleTick(KitShape& capsule, KitScene& scene, float dt)
{
    KitActor& actor = capsule.m_Actor;
    btRigidBody* body = actor.GetBody();
    if (!actor.IsSimulatedBody() || body == nullptr || body->getInvMass() <= 0.0F || capsule.IsTrigger())
        return;
    const btTransform pose = capsule.GetWorldTransform();
    // The line runs along the capsule's local +y, from its -y end to its +y end.
    const btVector3 axis = pose.getBasis().getColumn(1).normalized();
    const float length = capsule.m_Height;
    const btVector3 top = pose.getOrigin() - axis * (length * 0.5F);
    const btVector3 down = axis;
    KitLocalHit hit;
    if (scene.ProbeRay(top, down, length, &actor, scene.GroupRow(capsule.m_Group), hit) == nullptr)
        return;
    const btVector3 contact = top + down * hit.distance;
    const btVector3 normal = hit.normal.normalized();
    const float depth = (length - hit.distance) * std::max(0.0F, -down.dot(normal));
    const btVector3 r = contact - body->getCenterOfMassPosition();
    const float approaching = body->getVelocityInLocalPoint(r).dot(normal);
    // The speed the line's end may keep into the surface: none, plus a push out of the depth.
    const float wanted = std::max(0.0F, depth * 0.2F / dt - approaching);
    if (wanted <= 0.0F)
        return;
    const btVector3 rn = r.cross(normal);
    const float effective = body->getInvMass() + normal.dot((body->getInvInertiaTensorWorld() * rn).cross(r));
    if (effective <= 0.0F)
        return;
    actor.ApplyImpulseAtPoint(normal * (wanted / effective), contact);
}
} // namespace

void KitScene::ProbeTick(float dt)
{
    if (dt <= 0.0F)
        return;
    for (KitShape* probe : m_Probes)
    {
        if (probe->m_Type == kKitShapeWheel)
            WheelTick(*probe, *this, dt);
        else
            SweptCapsuleTick(*probe, *this, dt);
    }
}
