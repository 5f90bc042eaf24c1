#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"

// Holds the anchors `m_Distance` apart; with `m_MaxDistanceOnly` only
// stops them from drawing farther apart, like a rope.
class DistanceJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D, 232)
    ORVEL_OBJECT_TRANSFERS()
public:
    DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Distance into [0.005, 1000000].
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateJoint() override;

    // Not finite is refused with an error (the old distance kept); a finite
    // distance is held to the range of CheckConsistency.
    void SetDistance(float distance);
    void SetMaxDistanceOnly(bool maxOnly) { m_MaxDistanceOnly = maxOnly; }
    float GetDistance() const { return m_Distance; }
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }

private:
    float m_Distance;
    bool m_MaxDistanceOnly;
};
