#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include <cmath>
#include <utility>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Limits past a full turn either way are held at it, with a message each time.
float ClampHingeLimit(float degrees)
{
    ORVEL_GUARD(!(degrees < -360.0F || degrees > 360.0F),
                "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.",
                degrees < 0.0F ? -360.0F : 360.0F);
    return degrees;
}

// The kit refuses a motor speed that is not a number, which would leave the
// body without its hinge: the motor holds still instead, with a message.
constexpr const char* kMotorSpeedMessage = "HingeJoint motor target velocity must be a number; 0 is used.";
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HingeJoint, &ProduceObject<HingeJoint>, false)

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.AlignTo4();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.AlignTo4();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.AlignTo4();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTail(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(HingeJoint);

void HingeJoint::Create()
{
    if (!PrepareCreate())
        return;
    PhysicsKitJointDesc desc(kKitJointRevolute);
    ReadBack(desc);
    // A bad value is logged, and a log handler may destroy the joint.
    const ObjectLifeCheck life(*this);
    float motorSpeed = m_Motor.targetVelocity;
    if (std::isnan(motorSpeed))
    {
        ErrorStringObject(kMotorSpeedMessage, GetInstanceID());
        if (!life.IsAlive())
            return;
        motorSpeed = 0.0F;
    }
    desc.motor.velocityTarget = JointRadians(motorSpeed);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin;
    const float min = ClampHingeLimit(m_Limits.min);
    if (!life.IsAlive())
        return;
    const float max = ClampHingeLimit(m_Limits.max);
    if (!life.IsAlive())
        return;
    PhysicsKitJointLimit low{JointRadians(min), m_Limits.minBounce, m_Limits.minLimitHardness};
    PhysicsKitJointLimit high{JointRadians(max), m_Limits.maxBounce, m_Limits.maxLimitHardness};
    if (low.value > high.value)
        std::swap(low, high);
    desc.limitLow = low;
    desc.limitHigh = high;
    desc.spring.spring = m_Spring.spring;
    desc.spring.damper = m_Spring.damper;
    desc.spring.targetValue = JointRadians(m_Spring.targetPosition);
    desc.revoluteFlags = (m_UseLimits ? kKitRevoluteLimitEnabled : 0U) | (m_UseMotor ? kKitRevoluteMotorEnabled : 0U) |
                         (m_UseSpring ? kKitRevoluteSpringEnabled : 0U);
    if (!FinalizeDesc(desc, 0))
        return;
    CreateOrReload(desc);
}
