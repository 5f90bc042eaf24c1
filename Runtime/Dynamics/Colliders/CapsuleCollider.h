#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"

// A capsule of local radius "m_Radius" and total height "m_Height" along the
// axis "m_Direction" (0 X, 1 Y, 2 Z; anything else Y) around "m_Center". The
// kit capsule stands on its local Y axis and is turned onto the direction;
// its radius follows the larger of the X and Z scales and its height the Y
// scale, whatever the direction.
class CapsuleCollider : public Collider
{
    ORVEL_OBJECT_CLASS(CapsuleCollider, Collider, 136)
    ORVEL_OBJECT_TRANSFERS()
public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode);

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
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    // Kit sizes: radius and the height between the two sphere centres, each
    // at least 1e-5.
    float GetWorldRadius() const;
    float GetWorldCylinderHeight() const;
    // The world pose of the kit capsule: the centre, and the world rotation
    // turned onto the direction.
    PhysicsKitPose GetWorldCapsulePose() const;
    // The turn that lays the capsule's Y axis along the direction.
    static Quaternionf DirectionTurn(int direction);

private:
    float m_Radius = 0.0F;
    float m_Height = 0.0F;
    int32_t m_Direction = 0;
    Vector3f m_Center;
    // The sizes the live shape was given: a refused size goes back to its own,
    // also after a load brought the refused one into the field.
    float m_ShapeRadius = 0.0F;
    float m_ShapeHeight = 0.0F;
};
