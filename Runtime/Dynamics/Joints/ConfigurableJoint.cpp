#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include <utility>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
PhysicsKitSoftLimit KitAngularLimit(const SoftJointLimit& limit)
{
    return PhysicsKitSoftLimit{JointRadians(limit.limit), limit.bounciness, limit.spring, limit.damper};
}

PhysicsKitDrive KitDrive(const JointDrive& drive)
{
    return PhysicsKitDrive{drive.mode, drive.positionSpring, drive.positionDamper, drive.maximumForce};
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ConfigurableJoint, &ProduceObject<ConfigurableJoint>, false)

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.AlignTo4();
    TransferTail(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(ConfigurableJoint);

void ConfigurableJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1F;
    m_ProjectionAngle = 5.0F;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    m_TargetRotation = Quaternionf::Identity();
    m_SecondaryAxis = Vector3f(0.0F, 1.0F, 0.0F);
}

void ConfigurableJoint::SetMotions(const Motions& m)
{
    m_XMotion = m.x;
    m_YMotion = m.y;
    m_ZMotion = m.z;
    m_AngularXMotion = m.angularX;
    m_AngularYMotion = m.angularY;
    m_AngularZMotion = m.angularZ;
}

void ConfigurableJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < 1e-5F)
        a = Vector3f(1.0F, 0.0F, 0.0F);
    Vector3f n = m_SecondaryAxis;
    OrthoNormalize(a, n);
    Transform* t = OwnTransform();
    anchor = t != nullptr ? t->TransformPoint(m_Anchor) : m_Anchor;
    if (m_ConfiguredInWorldSpace || t == nullptr)
    {
        axis = a;
        normal = n;
        return;
    }
    axis = RotateVectorByQuat(t->GetRotation(), a);
    normal = RotateVectorByQuat(t->GetRotation(), n);
}

void ConfigurableJoint::Create()
{
    if (!PrepareCreate())
        return;
    PhysicsKitJointDesc desc(kKitJointD6);
    ReadBack(desc);
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    desc.twistMotion = m_AngularXMotion;
    desc.linearLimit = PhysicsKitSoftLimit{m_LinearLimit.limit, m_LinearLimit.bounciness, m_LinearLimit.spring, m_LinearLimit.damper};
    desc.swing1Limit = KitAngularLimit(m_AngularYLimit);
    desc.swing2Limit = KitAngularLimit(m_AngularZLimit);
    PhysicsKitSoftLimit low = KitAngularLimit(m_LowAngularXLimit);
    PhysicsKitSoftLimit high = KitAngularLimit(m_HighAngularXLimit);
    if (low.value > high.value)
        std::swap(low, high);
    desc.twistLimitLow = low;
    desc.twistLimitHigh = high;
    desc.xDrive = KitDrive(m_XDrive);
    desc.yDrive = KitDrive(m_YDrive);
    desc.zDrive = KitDrive(m_ZDrive);
    desc.swingDrive = KitDrive(m_AngularYZDrive);
    desc.twistDrive = KitDrive(m_AngularXDrive);
    desc.slerpDrive = KitDrive(m_SlerpDrive);
    desc.drivePosition = m_TargetPosition;
    desc.driveOrientation = m_TargetRotation;
    desc.driveLinearVelocity = m_TargetVelocity;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = JointRadians(m_ProjectionAngle);
    desc.d6Flags = m_RotationDriveMode != 0 ? kKitD6SlerpDrive : 0U;
    if (!FinalizeDesc(desc, OwnSlot()))
        return;
    if (m_KitJoint != nullptr)
    {
        if (!CreateOrReload(desc))
            return;
        if (m_KitJoint->GetState() == kKitJointBroken)
        {
            // The kit lets go of a joint whose body went, also when a log
            // handler destroyed it at the reload's refusal: it is made anew
            // for the bodies there are now.
            ReleaseKitJoint();
            if (FinalizeDesc(desc, OwnSlot()))
                CreateKitJoint(desc);
        }
        return;
    }
    CreateOrReload(desc);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    if (!ActiveInHierarchy() || m_KitJoint == nullptr)
        return;
    PhysicsKitJointDesc desc(kKitJointD6);
    m_KitJoint->SaveToDesc(desc);
    WriteLocalFrames(desc, 1, OwnSlot());
    m_KitJoint->LoadFromDesc(desc);
}
