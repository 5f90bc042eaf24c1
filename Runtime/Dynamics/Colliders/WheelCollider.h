#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/JointValues.h"

// Gives its Rigidbody a wheel: a ray-cast wheel shape of the kit with a
// spring suspension and tire curves along and across the rolling direction.
// Without a body up its hierarchy it has no shape. It stores neither a
// material nor a trigger flag.
class WheelCollider : public Collider
{
    ORVEL_OBJECT_CLASS(WheelCollider, Collider, 146)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr float kMinimumMass = 1e-5F;

    WheelCollider(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Wheels take their friction from their own curves.
    bool SupportsMaterial() const override { return false; }
    void Create(const Rigidbody* ignored) override { CreateShape(ignored); }
    void ScaleChanged() override;
    bool GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const override;
    void TransformChanged(int mask) override { OnTransformChanged(mask); }
    void FetchPoseFromTransform() override { SetGlobalPoseWithOffset(m_Center); }

    void CreateShape(const Rigidbody* ignored);
    void OnTransformChanged(int mask);

    // A value the kit would refuse is refused here as well, with a message, so
    // that the wheel holds what its shape simulates.
    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionDistance(float distance);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // Raised to at least 1e-5 (a NaN too); an infinite mass becomes 1, with a message.
    void SetMass(float mass);

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    float GetMass() const { return m_Mass; }
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }

    // The sizes the kit gets: |value x world scale y|, at least 1e-5.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;
    float GetInverseMass() const { return !(m_Mass >= kMinimumMass) ? 1e5F : 1.0F / m_Mass; }

private:
    void WakeActor();
    float ScaledSize(float size) const;
    float UsableMass(float mass) const;

    Vector3f m_Center;
    float m_Radius = 1.0F;
    float m_SuspensionDistance = 0.1F;
    JointSpring m_SuspensionSpring;
    float m_Mass = 1.0F;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
};
