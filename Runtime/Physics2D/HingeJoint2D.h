#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/JointValues2D.h"

// Lets the bodies turn about the anchors, optionally within angle limits
// and driven by a motor. The rest angle between the bodies is measured when
// the joint is first made and kept across re-creations until the component
// is destroyed.
class HingeJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D, 233)
    ORVEL_OBJECT_TRANSFERS()
public:
    HingeJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Motor speed [-1000000, 1000000], force [0, 1000000], each limit
    // [-1000000, 1000000] degrees.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateJoint() override;
    void DestroyJoint(bool forGood) override;

    // Values that are not finite are refused with an error (the old ones
    // kept); finite ones are held to the ranges of CheckConsistency.
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointAngleLimit2D& limits);
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    const JointMotor2D& GetMotor() const { return m_Motor; }
    const JointAngleLimit2D& GetLimits() const { return m_AngleLimits; }

private:
    JointMotor2D m_Motor;
    JointAngleLimit2D m_AngleLimits;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_ReferenceAngleSaved;
    float m_SavedReferenceAngle;
};
