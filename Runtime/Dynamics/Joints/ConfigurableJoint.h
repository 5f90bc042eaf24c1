#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// The kit's six-degree joint laid open: a motion mode per degree, soft
// limits, six drives and their targets, projection, axes in world space and
// the two bodies swapped.
class ConfigurableJoint : public Joint
{
    ORVEL_OBJECT_CLASS(ConfigurableJoint, Joint, 153)
    ORVEL_OBJECT_TRANSFERS()
public:
    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void RefreshKitFrames(int flags) override { RefreshFramesOfType(kKitJointD6, flags, OwnSlot()); }
    virtual void SetSecondaryAxis(const Vector3f& axis);

    struct Motions
    {
        int32_t x, y, z, angularX, angularY, angularZ;
    };
    void SetMotions(const Motions& m);
    void SetAngularXDrive(const JointDrive& drive) { m_AngularXDrive = drive; }
    void SetSlerpDrive(const JointDrive& drive) { m_SlerpDrive = drive; }
    void SetXDrive(const JointDrive& drive) { m_XDrive = drive; }
    void SetRotationDriveMode(int32_t mode) { m_RotationDriveMode = mode; }
    void SetSwapBodies(bool swap) { m_SwapBodies = swap; }
    void SetConfiguredInWorldSpace(bool world) { m_ConfiguredInWorldSpace = world; }
    void SetLowAngularXLimit(const SoftJointLimit& l) { m_LowAngularXLimit = l; }
    void SetHighAngularXLimit(const SoftJointLimit& l) { m_HighAngularXLimit = l; }
    void SetProjection(int32_t mode, float distance, float angle)
    {
        m_ProjectionMode = mode;
        m_ProjectionDistance = distance;
        m_ProjectionAngle = angle;
    }
    void SetTargetRotation(const Quaternionf& q) { m_TargetRotation = q; }
    void SetTargetPosition(const Vector3f& p) { m_TargetPosition = p; }
    void SetTargetVelocity(const Vector3f& v) { m_TargetVelocity = v; }

protected:
    int32_t KitJointType() const override { return kKitJointD6; }

private:
    int OwnSlot() const { return m_SwapBodies ? 1 : 0; }

    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1F;
    float m_ProjectionAngle = 5.0F;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf m_TargetRotation = Quaternionf::Identity();
    Vector3f m_TargetVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_TargetAngularVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_SecondaryAxis = Vector3f(0.0F, 1.0F, 0.0F);
};
