/*
 * Turns stored slider settings into a Box2D prismatic joint. Loading, repair and the setters here
 * write plain fields; CreateJoint copies those into a joint definition, so the simulation sees
 * them when a joint is built. DestroyJoint and CreateJoint share the saved reference angle: a
 * temporary destruction reads it from the live joint and the next creation puts it back, so a
 * rebuild does not take the bodies' current relative angle as the new rest.
 */
#include "Runtime/Physics2D/SliderJoint2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

SliderJoint2D::SliderJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Angle(0.0f), m_UseMotor(false), m_UseLimits(false), m_ReferenceAngleSaved(false),
      m_SavedReferenceAngle(0.0f)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SliderJoint2D, &ProduceObject<SliderJoint2D>, false)

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // One bool byte was just written, so padding brings the motor's data back to a 4-byte
    // boundary. The padding is part of the stored layout, as is the order of the fields.
    transfer.AlignTo4();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.AlignTo4();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
}
ORVEL_INSTANTIATE_TRANSFER(SliderJoint2D);

void SliderJoint2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Motor.Repair();
    JointTranslationLimits2D& limits = m_TranslationLimits;
    limits.m_LowerTranslation = RepairedJointValue(limits.m_LowerTranslation, -kJointValueLimit, kJointValueLimit, 0.0f);
    limits.m_UpperTranslation = RepairedJointValue(limits.m_UpperTranslation, -kJointValueLimit, kJointValueLimit, 0.0f);
    // Runs after both limits are repaired, so neither is NaN here. A lower limit of 5 with an
    // upper of 2 becomes 5 and 5: the upper gives way.
    limits.m_UpperTranslation = std::max(limits.m_UpperTranslation, limits.m_LowerTranslation);
    m_Angle = RepairedJointValue(m_Angle, -kJointValueLimit, kJointValueLimit, 0.0f);
    RepairAnchors();
}

void SliderJoint2D::SetAngle(float degrees)
{
    ORVEL_GUARD_OBJECT(std::isfinite(degrees), "A 2D slider angle must be finite; it is refused", GetInstanceID());
    m_Angle = std::clamp(degrees, -kJointValueLimit, kJointValueLimit);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    // Both numbers are tested before the assignment, so one bad value refuses the whole motor and
    // no half of it is stored.
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({motor.m_MotorSpeed, motor.m_MaximumMotorForce}),
                       "A 2D slider motor must be finite; it is refused", GetInstanceID());
    m_Motor = motor;
    m_Motor.Repair();
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    ORVEL_GUARD_OBJECT(AreFiniteJointValues({limits.m_LowerTranslation, limits.m_UpperTranslation}),
                       "2D slider translation limits must be finite; they are refused", GetInstanceID());
    // The lower limit is stored first because the upper is then raised to the stored value. Limits
    // of 10 and 4 end as 10 and 10.
    m_TranslationLimits.m_LowerTranslation = std::clamp(limits.m_LowerTranslation, -kJointValueLimit, kJointValueLimit);
    m_TranslationLimits.m_UpperTranslation =
        std::max(std::clamp(limits.m_UpperTranslation, -kJointValueLimit, kJointValueLimit),
                 m_TranslationLimits.m_LowerTranslation);
}

void SliderJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2PrismaticJointDef definition;
    GetLocalAnchors(definition.localAnchorA.x, definition.localAnchorA.y, definition.localAnchorB.x,
                    definition.localAnchorB.y);
    const float angle = m_Angle * box2d_adapter::kDegreesToRadians;
    // Cosine and sine give an axis of unit length in body A's frame: 0 degrees is (1, 0), 90
    // degrees is (0, 1).
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    // The joint holds angle B minus angle A at this value. Bodies first joined at 10 and 40
    // degrees keep 30 degrees between them, also when a later rebuild finds them slightly off.
    definition.referenceAngle = m_ReferenceAngleSaved ? m_SavedReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    definition.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    OrderLimits(definition.lowerTranslation, definition.upperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    // Converted like the hinge's speed, degrees to radians, though it is a
    // speed along the line.
    definition.motorSpeed = m_Motor.m_MotorSpeed * box2d_adapter::kDegreesToRadians;
    CreateJointFromDefinition(definition);
}

void SliderJoint2D::DestroyJoint(bool forGood)
{
    // Forgetting the angle makes the next creation measure it afresh from the bodies' poses.
    if (forGood)
        m_ReferenceAngleSaved = false;
    else if (const b2PrismaticJoint* joint = static_cast<const b2PrismaticJoint*>(GetJoint()))
    {
        // Must be read before the base call below, which takes the joint down. Without a joint, an
        // angle saved earlier stays in force.
        m_SavedReferenceAngle = joint->GetReferenceAngle();
        m_ReferenceAngleSaved = true;
    }
    Super::DestroyJoint(forGood);
}
