#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"

// A collider that is only a line: "m_Length" long from "m_Center" down the
// Transform's local -y. The kit takes it as a swept capsule of almost no
// radius, a probe rather than a solid, and it never adds to its body's mass.
class RaycastCollider : public Collider
{
    ORVEL_OBJECT_CLASS(RaycastCollider, Collider, 140)
    ORVEL_OBJECT_TRANSFERS()
public:
    RaycastCollider(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    void SetLength(float length);
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    const Vector3f& GetCenter() const { return m_Center; }

    // max(|length x lossy scale y|, 1e-5).
    float GetGlobalLength() const;
    // The line's centre and its turn: the Transform's rotation and a half turn about x.
    PhysicsKitPose GetWorldRayMatrix() const;

private:
    Vector3f m_Center;
    float m_Length = 1.0F;
    // The length the shape was given: a refused length falls back to it.
    float m_ShapeLength = 0.0F;
};
