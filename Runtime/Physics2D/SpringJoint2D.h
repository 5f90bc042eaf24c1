#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"

// Pulls the anchors towards `m_Distance` apart like a spring of
// `m_Frequency` Hz and `m_DampingRatio` (1: critically damped); a frequency
// of 0 holds the distance rigidly. The spring's stiffness and damping follow
// the mass the constraint moves at the bodies' current pose, recomputed
// before every step.
class SpringJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D, 231)
    ORVEL_OBJECT_TRANSFERS()
public:
    SpringJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Distance into [0.005, 1000000], frequency [0, 1000000], damping ratio [0, 1].
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateJoint() override;
    void PrepareStep() override;

    // A value that is not finite is refused with an error (the old one kept);
    // a finite one is held to its range of CheckConsistency.
    void SetDistance(float distance);
    void SetDampingRatio(float ratio);
    void SetFrequency(float frequency);
    float GetDistance() const { return m_Distance; }
    float GetDampingRatio() const { return m_DampingRatio; }
    float GetFrequency() const { return m_Frequency; }

private:
    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
};
