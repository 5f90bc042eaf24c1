#include "Runtime/Dynamics/Joints/CharacterJoint.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
PhysicsKitSoftLimit KitLimit(const SoftJointLimit& limit)
{
    return PhysicsKitSoftLimit{JointRadians(limit.limit), limit.bounciness, limit.spring, limit.damper};
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CharacterJoint, &ProduceObject<CharacterJoint>, false)

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit", dynamics_transfer::kNotEditableFlags);
    TransferTail(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(CharacterJoint);

void CharacterJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RotationDriveSpring = 50.0F;
    m_RotationDriveDamper = 5.0F;
    m_RotationDriveMaximumForce = 20.0F;
    m_LowTwistLimit = SoftJointLimit{-20.0F, 0.0F, 0.0F, 0.0F};
    m_HighTwistLimit = SoftJointLimit{70.0F, 0.0F, 0.0F, 0.0F};
    m_Swing1Limit = SoftJointLimit{40.0F, 0.0F, 0.0F, 0.0F};
    m_Swing2Limit = SoftJointLimit{0.0F, 0.0F, 0.0F, 0.0F};
}

void CharacterJoint::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_LowTwistLimit.limit = std::max(-180.0F, std::min(180.0F, m_LowTwistLimit.limit));
    m_HighTwistLimit.limit = std::max(-180.0F, std::min(180.0F, m_HighTwistLimit.limit));
    m_Swing1Limit.limit = std::max(0.0F, std::min(180.0F, m_Swing1Limit.limit));
    m_Swing2Limit.limit = std::max(0.0F, std::min(180.0F, m_Swing2Limit.limit));
}

void CharacterJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < 1e-5F)
        a = Vector3f(1.0F, 0.0F, 0.0F);
    Vector3f swing = m_SwingAxis;
    OrthoNormalize(a, swing);
    Transform* t = OwnTransform();
    const Quaternionf rotation = t != nullptr ? t->GetRotation() : Quaternionf::Identity();
    anchor = t != nullptr ? t->TransformPoint(m_Anchor) : m_Anchor;
    axis = RotateVectorByQuat(rotation, a);
    normal = RotateVectorByQuat(rotation, swing);
    // The rotation carrying the axis onto +x and the swing axis onto +y.
    const Vector3f third = Cross(axis, normal);
    Matrix3x3f m;
    const Vector3f rows[3] = {axis, normal, third};
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = rows[r].x;
        m.Get(r, 1) = rows[r].y;
        m.Get(r, 2) = rows[r].z;
    }
    const Quaternionf frame = NormalizeSafe(QuaternionFromRotationMatrix(m));
    m_JointFrameRotation = frame * Conjugate(rotation);
}

void CharacterJoint::AdjustReadBack(PhysicsKitJointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLimited;
}

void CharacterJoint::Create()
{
    if (!PrepareCreate())
        return;
    PhysicsKitJointDesc desc(kKitJointD6);
    ReadBack(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
    PhysicsKitSoftLimit low = KitLimit(m_LowTwistLimit);
    PhysicsKitSoftLimit high = KitLimit(m_HighTwistLimit);
    if (low.value > high.value)
        std::swap(low, high);
    desc.twistLimitLow = low;
    desc.twistLimitHigh = high;
    desc.swing1Limit = KitLimit(m_Swing1Limit);
    desc.swing2Limit = KitLimit(m_Swing2Limit);
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLimited;
    desc.driveAngularVelocity = m_TargetAngularVelocity;
    desc.d6Flags = kKitD6SlerpDrive;
    const PhysicsKitDrive drive{m_RotationDriveEnabled ? kKitDrivePosition : 0, m_RotationDriveSpring, m_RotationDriveDamper,
                                m_RotationDriveMaximumForce};
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
    if (!FinalizeDesc(desc, 0))
        return;
    if (!CreateOrReload(desc))
        return;
    if (Transform* t = OwnTransform())
        SetTargetRotation(t->GetRotation());
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    RefreshKitFrames(1);
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (m_KitJoint == nullptr)
        return;
    // A NaN or infinite part normalises into NaN, which the kit ignores: the
    // target would then disagree with what the drive aims at. Keep the old one.
    ORVEL_GUARD_OBJECT(IsFiniteQuaternion(rotation), "Invalid parameter because it was infinity or nan.", GetInstanceID());
    const float magnitude = Magnitude(rotation);
    if (std::isfinite(magnitude))
    {
        m_TargetRotation = magnitude < 1e-5F ? Quaternionf::Identity() : Normalize(rotation);
    }
    else
    {
        // Large float parts overflow the length when squared (which would
        // give a zero target): their length is taken in double.
        const double length = std::sqrt(double(rotation.x) * rotation.x + double(rotation.y) * rotation.y +
                                        double(rotation.z) * rotation.z + double(rotation.w) * rotation.w);
        m_TargetRotation = Quaternionf(float(rotation.x / length), float(rotation.y / length), float(rotation.z / length),
                                       float(rotation.w / length));
    }
    ApplyDriveOrientation();
}

void CharacterJoint::ApplyDriveOrientation()
{
    if (m_KitJoint == nullptr)
        return;
    const Quaternionf& q = m_JointFrameRotation;
    m_KitJoint->SetDriveOrientation(q * Conjugate(m_TargetRotation) * Conjugate(q));
}
