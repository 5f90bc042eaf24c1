#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/JointValues2D.h"

// A wheel on a suspension: the connected body turns freely about the
// anchor, optionally driven by a motor, and springs along the suspension
// axis (`m_Suspension.m_Angle` degrees in body A's frame). The spring's
// stiffness and damping follow the mass the suspension moves at the current
// pose, recomputed before every step; a frequency of 0 leaves the axis free.
// A wheel needs a connected rigid body: on the ground it makes no joint.
class WheelJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D, 235)
    ORVEL_OBJECT_TRANSFERS()
public:
    WheelJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Motor speed [-1000000, 1000000], force [0, 1000000]; suspension damping
    // ratio [0, 1], frequency [0, 1000000], angle [-1000000, 1000000].
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateJoint() override;
    void PrepareStep() override;

    // Values that are not finite are refused with an error (the old ones
    // kept); finite ones are held to the ranges of CheckConsistency.
    void SetSuspension(const JointSuspension2D& suspension);
    void SetMotor(const JointMotor2D& motor);
    void SetUseMotor(bool use) { m_UseMotor = use; }
    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    const JointMotor2D& GetMotor() const { return m_Motor; }

private:
    JointSuspension2D m_Suspension;
    JointMotor2D m_Motor;
    bool m_UseMotor;
};
