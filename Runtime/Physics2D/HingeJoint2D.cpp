/*
 * Builds the library's revolute joint from motor and limit fields kept in degrees, and carries the
 * rest angle over from one library joint to the next. DestroyJoint saves that angle before the old
 * joint goes and CreateJoint reads it back. The setters change fields only; a library joint
 * already made keeps its old values.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

HingeJoint2D::HingeJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_UseMotor(false), m_UseLimits(false), m_ReferenceAngleSaved(false),
      m_SavedReferenceAngle(0.0f)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HingeJoint2D, &ProduceObject<HingeJoint2D>, false)

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // Each flag is one byte, padded so that the struct after it starts on a multiple of four.
    transfer.AlignTo4();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.AlignTo4();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}
ORVEL_INSTANTIATE_TRANSFER(HingeJoint2D);

void HingeJoint2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Motor.Repair();
    const JointAngleLimit2D defaults;
    // Each limit is repaired by itself; a lower one above the upper stays so until CreateJoint
    // orders them.
    m_AngleLimits.m_LowerAngle =
        RepairedJointValue(m_AngleLimits.m_LowerAngle, -kJointValueLimit, kJointValueLimit, defaults.m_LowerAngle);
    m_AngleLimits.m_UpperAngle =
        RepairedJointValue(m_AngleLimits.m_UpperAngle, -kJointValueLimit, kJointValueLimit, defaults.m_UpperAngle);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({motor.m_MotorSpeed, motor.m_MaximumMotorForce}),
                       "A 2D hinge motor must be finite; it is refused", GetInstanceID());
    m_Motor = motor;
    m_Motor.Repair();
}

void HingeJoint2D::SetLimits(const JointAngleLimit2D& limits)
{
    // Both values are tested before either is stored, so a refusal keeps the old pair whole.
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({limits.m_LowerAngle, limits.m_UpperAngle}),
                       "2D hinge angle limits must be finite; they are refused", GetInstanceID());
    m_AngleLimits.m_LowerAngle = std::clamp(limits.m_LowerAngle, -kJointValueLimit, kJointValueLimit);
    m_AngleLimits.m_UpperAngle = std::clamp(limits.m_UpperAngle, -kJointValueLimit, kJointValueLimit);
}

void HingeJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimit2D();
}

void HingeJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    // The rest angle below is measured from both bodies, so they are fetched and tested here
    // already.
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2RevoluteJointDef definition;
    GetLocalAnchors(definition.localAnchorA.x, definition.localAnchorA.y, definition.localAnchorB.x,
                    definition.localAnchorB.y);
    definition.enableLimit = m_UseLimits;
    definition.lowerAngle = m_AngleLimits.m_LowerAngle * box2d_adapter::kDegreesToRadians;
    definition.upperAngle = m_AngleLimits.m_UpperAngle * box2d_adapter::kDegreesToRadians;
    OrderLimits(definition.lowerAngle, definition.upperAngle);
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = m_Motor.m_MotorSpeed * box2d_adapter::kDegreesToRadians;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    // The library's joint angle is B's angle minus A's minus this one. In degrees: with A at 10
    // and B at 40 the first joint rests at 30. If B has turned to 70 by a re-creation, the saved
    // 30 keeps the joint angle at 30, where measuring again would make it 0 and shift the limits.
    definition.referenceAngle = m_ReferenceAngleSaved ? m_SavedReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    CreateJointFromDefinition(definition);
}

void HingeJoint2D::DestroyJoint(bool forGood)
{
    if (forGood)
        m_ReferenceAngleSaved = false;
    else if (const b2RevoluteJoint* joint = static_cast<const b2RevoluteJoint*>(GetJoint()))
    {
        // Must be read before the base call, which clears the joint. With no joint to ask, an
        // angle saved earlier is kept.
        m_SavedReferenceAngle = joint->GetReferenceAngle();
        m_ReferenceAngleSaved = true;
    }
    Super::DestroyJoint(forGood);
}
