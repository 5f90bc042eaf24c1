#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/JointValues2D.h"

// Lets the bodies slide along one line through the anchors, at `m_Angle`
// degrees in body A's frame, without turning relative to each other;
// optionally within translation limits and driven by a motor. The rest
// angle is kept across re-creations as the hinge keeps it.
class SliderJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D, 234)
    ORVEL_OBJECT_TRANSFERS()
public:
    SliderJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Motor speed [-1000000, 1000000], force [0, 1000000], translations
    // [-1000000, 1000000] with the upper at least the lower, angle
    // [-1000000, 1000000].
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateJoint() override;
    void DestroyJoint(bool forGood) override;

    // Values that are not finite are refused with an error (the old ones
    // kept); finite ones are held to the ranges of CheckConsistency.
    void SetAngle(float degrees);
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointTranslationLimits2D& limits);
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    float GetAngle() const { return m_Angle; }
    const JointMotor2D& GetMotor() const { return m_Motor; }
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }

private:
    float m_Angle;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_ReferenceAngleSaved;
    float m_SavedReferenceAngle;
};
