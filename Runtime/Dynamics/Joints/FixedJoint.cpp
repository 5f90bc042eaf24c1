#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(FixedJoint, &ProduceObject<FixedJoint>, false)

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferHead(transfer, false, false);
    TransferTail(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(FixedJoint);

void FixedJoint::Create()
{
    if (!PrepareCreate())
        return;
    PhysicsKitJointDesc desc(kKitJointD6);
    ReadBack(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLocked;
    if (!FinalizeDesc(desc, 0))
        return;
    CreateOrReload(desc);
}
