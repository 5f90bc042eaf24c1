#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// Locks its body to the other (or to the world): the kit's six-degree joint
// with every motion locked. Anchor and axis are not stored, yet enter the frames.
class FixedJoint : public Joint
{
    ORVEL_OBJECT_CLASS(FixedJoint, Joint, 138)
    ORVEL_OBJECT_TRANSFERS()
public:
    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create() override;
    void RefreshKitFrames(int flags) override { RefreshFramesOfType(kKitJointD6, flags); }

protected:
    int32_t KitJointType() const override { return kKitJointD6; }
};
