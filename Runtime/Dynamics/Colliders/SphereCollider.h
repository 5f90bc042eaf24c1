#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"

// A sphere of local radius "m_Radius" around "m_Center"; the kit radius
// follows the largest axis of the lossy scale.
class SphereCollider : public Collider
{
    ORVEL_OBJECT_CLASS(SphereCollider, Collider, 135)
    ORVEL_OBJECT_TRANSFERS()
public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AABB GetBounds() const override;
    void Create(const Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    PhysicsKitCCDSkeleton* CreateCCDSkeleton(float scale) override;
    // The skeleton's mesh at `scale` times the world size.
    CCDSkeletonMesh GetCCDSkeletonMesh(float scale) const;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Never below 1e-5.
    float GetWorldRadius() const;

private:
    float m_Radius = 0.0F;
    Vector3f m_Center;
    // The radius the live shape was given: a refused radius goes back to it,
    // also after a load brought the refused one into "m_Radius".
    float m_ShapeRadius = 0.0F;
};
