/*
 * Declares the joint that the kit knows as a distance joint. Its setters only store values, which
 * reach the kit when Create next runs and fills a description from them. Anchor changes are
 * quicker: the base setters call RefreshKitFrames, which rewrites the frames of a live joint at
 * once.
 */
#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// Keeps the distance of the two anchors inside a range and pulls with a
// spring: the kit's distance joint.
class SpringJoint : public Joint
{
    ORVEL_OBJECT_CLASS(SpringJoint, Joint, 145)
    ORVEL_OBJECT_TRANSFERS()
public:
    SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create() override;
    void RefreshKitFrames(int flags) override { RefreshFramesOfType(kKitJointDistance, flags); }

    // The two distances may be set in either order, even if the minimum is above the maximum for a
    // while, because Create sorts them.
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetSpring(float spring) { m_Spring = spring; }
    void SetDamper(float damper) { m_Damper = damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }

protected:
    int32_t KitJointType() const override { return kKitJointDistance; }

private:
    float m_MinDistance = 0.0F;
    float m_MaxDistance = 0.5F;
    float m_Spring = 2.0F;
    float m_Damper = 0.2F;
};
