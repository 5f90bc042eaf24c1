/*
 * Turns stored suspension and motor values into a Box2D wheel joint and keeps its spring matched
 * to the moving bodies. Values arrive through Transfer and are mended by CheckConsistency, or
 * through setters that refuse or clamp them. CreateJoint fixes the anchors, axis and motor in a
 * definition with no spring, then hands over to PrepareStep, which derives stiffness and damping
 * from the live joint. Setters change only the stored fields, so a new frequency or damping ratio
 * reaches an existing joint at the next PrepareStep.
 */
#include "Runtime/Physics2D/WheelJoint2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/JointBodyMass2D.h"

WheelJoint2D::WheelJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_UseMotor(false)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WheelJoint2D, &ProduceObject<WheelJoint2D>, false)

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // The flag takes a single byte, so padding brings the motor's fields back to a 4-byte
    // boundary; moving or dropping it changes the stored layout.
    transfer.AlignTo4();
    transfer.Transfer(m_Motor, "m_Motor");
}
ORVEL_INSTANTIATE_TRANSFER(WheelJoint2D);

void WheelJoint2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Motor.Repair();
    // A default-built suspension supplies the fallbacks, so they cannot drift from the ones
    // ResetToDefaults assigns.
    const JointSuspension2D defaults;
    m_Suspension.m_DampingRatio = RepairedJointValue(m_Suspension.m_DampingRatio, 0.0f, 1.0f, defaults.m_DampingRatio);
    m_Suspension.m_Frequency = RepairedJointValue(m_Suspension.m_Frequency, 0.0f, kJointValueLimit, defaults.m_Frequency);
    m_Suspension.m_Angle = RepairedJointValue(m_Suspension.m_Angle, -kJointValueLimit, kJointValueLimit, defaults.m_Angle);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    // Tested before clamping because NaN compares false with both bounds and std::clamp would
    // return it unchanged. One bad value refuses all three, so no half-updated suspension is
    // stored.
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({suspension.m_DampingRatio, suspension.m_Frequency, suspension.m_Angle}),
                       "A 2D wheel suspension must be finite; it is refused", GetInstanceID());
    m_Suspension.m_DampingRatio = std::clamp(suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = std::clamp(suspension.m_Frequency, 0.0f, kJointValueLimit);
    m_Suspension.m_Angle = std::clamp(suspension.m_Angle, -kJointValueLimit, kJointValueLimit);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({motor.m_MotorSpeed, motor.m_MaximumMotorForce}),
                       "A 2D wheel motor must be finite; it is refused", GetInstanceID());
    m_Motor = motor;
    m_Motor.Repair();
}

void WheelJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CreateJoint()
{
    if (!CanCreateJoint() || GetConnectedRigidBody() == nullptr)
        return;
    b2WheelJointDef definition;
    GetLocalAnchors(definition.localAnchorA.x, definition.localAnchorA.y, definition.localAnchorB.x,
                    definition.localAnchorB.y);
    // Degrees to radians: 90 becomes about 1.5708, which gives the axis (0, 1) in body A's frame.
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    // The stored speed is in degrees per second and Box2D takes radians: 180 becomes about 3.14.
    // The force limit above is passed on unconverted as a torque.
    definition.motorSpeed = m_Motor.m_MotorSpeed * box2d_adapter::kDegreesToRadians;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    // The suspension's spring reaches the joint only in PrepareStep.
    if (!box2d_adapter::CheckFiniteJointValues({m_Suspension.m_Frequency, m_Suspension.m_DampingRatio}, this))
        return;
    if (CreateJointFromDefinition(definition))
        PrepareStep();
}

void WheelJoint2D::PrepareStep()
{
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(GetJoint());
    if (joint == nullptr)
        return;
    // These zeros are also written to the joint when the frequency is 0, which clears a spring set
    // by an earlier step.
    float stiffness = 0.0f, damping = 0.0f;
    if (m_Suspension.m_Frequency > 0.0f)
    {
        const b2Body& bodyA = *joint->GetBodyA();
        const b2Body& bodyB = *joint->GetBodyB();
        const b2Vec2 anchorA = bodyA.GetWorldPoint(joint->GetLocalAnchorA());
        const b2Vec2 anchorB = bodyB.GetWorldPoint(joint->GetLocalAnchorB());
        const b2Vec2 rA = anchorA - bodyA.GetWorldCenter();
        const b2Vec2 rB = anchorB - bodyB.GetWorldCenter();
        const b2Vec2 separation = anchorB - anchorA;
        const b2Vec2 axis = bodyA.GetWorldVector(joint->GetLocalAxisA());
        // Lever arms of the axis about each centre of mass. With axis (0, 1) and rB (0.5, 0),
        // crossB is 0.5, so an inverse inertia of 2 adds 2 * 0.25 = 0.5 to the sum below.
        const float crossA = b2Cross(separation + rA, axis);
        const float crossB = b2Cross(rB, axis);
        const float inverseMass = InverseMassOf(bodyA) + InverseMassOf(bodyB) + InverseInertiaOf(bodyA) * crossA * crossA +
                                  InverseInertiaOf(bodyB) * crossB * crossB;
        // The sum is 0 when neither body can be moved along the axis, and its reciprocal would be
        // infinite. A sum of 0.5 means the spring carries a mass of 2.
        if (inverseMass > 0.0f)
        {
            const SpringCoefficients spring =
                SpringFromFrequency(1.0f / inverseMass, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio);
            stiffness = spring.stiffness;
            damping = spring.damping;
        }
    }
    // Values set since the joint was made that are not finite are not passed on.
    if (!std::isfinite(stiffness) || !std::isfinite(damping))
        return;
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}
