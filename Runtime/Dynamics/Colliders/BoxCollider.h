#pragma once
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"

// A box shape of full edge lengths "m_Size" around "m_Center", both local;
// the kit gets half extents through the Transform's lossy scale.
class BoxCollider : public Collider
{
    ORVEL_OBJECT_CLASS(BoxCollider, Collider, 65)
    ORVEL_OBJECT_TRANSFERS()
public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    // Size 1 on every axis around the origin.
    void ResetToDefaults() override;
    // Fits the box to the game object's local bounds.
    void ResetFromContext() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    PhysicsKitCCDSkeleton* CreateCCDSkeleton(float scale) override;
    // The skeleton's mesh at `scale` times the world size.
    CCDSkeletonMesh GetCCDSkeletonMesh(float scale) const;

    const Vector3f& GetSize() const { return m_Size; }
    // Pushes the size into the shape even when it is unchanged.
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |size x lossy scale| / 2.
    Vector3f GetWorldHalfExtents() const;

private:
    Vector3f m_Size;
    Vector3f m_Center;
    // The size the live shape was given: a refused size goes back to it, also
    // after a load brought the refused one into "m_Size".
    Vector3f m_ShapeSize;
};
