#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// A ball-and-socket joint for limbs: linear motion locked, twist about the
// axis between a low and a high limit, swing about the two other axes within
// one limit each, and a rotation drive towards a target rotation.
class CharacterJoint : public Joint
{
    ORVEL_OBJECT_CLASS(CharacterJoint, Joint, 144)
    ORVEL_OBJECT_TRANSFERS()
public:
    CharacterJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void RefreshKitFrames(int flags) override { RefreshFramesOfType(kKitJointD6, flags); }
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetTargetRotation(const Quaternionf& rotation);
    void ApplyDriveOrientation();

    void SetLowTwistLimit(const SoftJointLimit& limit) { m_LowTwistLimit = limit; }
    void SetHighTwistLimit(const SoftJointLimit& limit) { m_HighTwistLimit = limit; }
    void SetSwing1Limit(const SoftJointLimit& limit) { m_Swing1Limit = limit; }
    void SetSwing2Limit(const SoftJointLimit& limit) { m_Swing2Limit = limit; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Quaternionf& GetJointFrameRotation() const { return m_JointFrameRotation; }

protected:
    int32_t KitJointType() const override { return kKitJointD6; }
    void AdjustReadBack(PhysicsKitJointDesc& desc) override;

private:
    bool m_RotationDriveEnabled = false;
    Quaternionf m_TargetRotation = Quaternionf::Identity();
    Vector3f m_TargetAngularVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf m_JointFrameRotation = Quaternionf::Identity();
    Vector3f m_SwingAxis = Vector3f(0.0F, 1.0F, 0.0F);
    float m_RotationDriveSpring = 50.0F;
    float m_RotationDriveDamper = 5.0F;
    float m_RotationDriveMaximumForce = 20.0F;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};
