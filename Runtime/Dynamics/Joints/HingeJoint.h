/*
 * Declares the joint that the kit knows as revolute. The setters only store their record or switch
 * in the component and do not touch an existing kit joint. Changes to the shared anchor and axis
 * go another way: the base setters call RefreshKitFrames, which names the revolute type and lets
 * the base rewrite the live joint's frames.
 */
#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// Turns its body about the joint axis relative to the other, with an
// optional spring, motor and angle limits: the kit's revolute joint.
class HingeJoint : public Joint
{
    ORVEL_OBJECT_CLASS(HingeJoint, Joint, 59)
    ORVEL_OBJECT_TRANSFERS()
public:
    HingeJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create() override;
    void RefreshKitFrames(int flags) override { RefreshFramesOfType(kKitJointRevolute, flags); }

    void SetLimits(const JointLimits& limits) { m_Limits = limits; }
    void SetSpring(const JointSpring& spring) { m_Spring = spring; }
    void SetMotor(const JointMotor& motor) { m_Motor = motor; }
    // Each switch is kept apart from its record, so turning limits, motor or spring off leaves the
    // configured numbers in place.
    void SetUseLimits(bool use) { m_UseLimits = use; }
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetUseSpring(bool use) { m_UseSpring = use; }
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }

protected:
    int32_t KitJointType() const override { return kKitJointRevolute; }

private:
    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};
