#pragma once
#include <cstdint>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"

class PhysicMaterial;
struct RaycastHitRecord;
class PhysicsKitActor;
class PhysicsKitCCDSkeleton;
class PhysicsKitShape;
class Rigidbody;
class Transform;

// The base of every 3D collider. A collider owns at most one kit shape, on
// the actor of the nearest active Rigidbody on its game object or above it,
// else on a static actor of its own in the main scene. The shape exists only
// while the collider is enabled on a game object active in the hierarchy; its
// user data is the collider, its collision group the game object's layer.
// Each kind fills its own shape description and keeps its sizes and pose.
class Collider : public Component
{
    ORVEL_OBJECT_CLASS(Collider, Component, 56)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Transform change mask bits read here; the last one is the colliders' own
    // request to refresh the body's mass.
    enum : int
    {
        kPositionChanged = 0x1,
        kRotationChanged = 0x2,
        kScaleChanged = 0x8,
        kParentChanged = 0x20,
        kForceMassUpdate = static_cast<int>(0x80000000u),
    };

    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    // Contact report wish of the collider's own static actor.
    void OnMessageInterestChanged(uint32_t newMask) override;

    // Material (when supported), trigger and enabled flags, padding to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    // World bounds of the shape; the Transform's position and no size without one.
    virtual AABB GetBounds() const;
    // Builds the shape; never on `ignored`.
    virtual void Create(const Rigidbody* ignored) {}
    // Pushes the sizes the scale gives into the shape.
    virtual void ScaleChanged() {}
    virtual void Cleanup();
    // Cleanup and Create, when there is a shape.
    virtual void ReCreate();
    // The pose relative to the body's Transform, without scale; false (logged)
    // when not finite.
    virtual bool GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const;
    virtual void TransformChanged(int mask);
    // A static shape's pose from the Transform.
    virtual void FetchPoseFromTransform();
    virtual PhysicsKitCCDSkeleton* CreateCCDSkeleton(float scale) { return nullptr; }

    void SetMaterial(InstanceID material);
    InstanceID GetMaterial() const { return m_Material.GetInstanceID(); }
    // The kit index of the material, 0 when none resolves.
    int GetMaterialIndex() const;
    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    PhysicsKitShape* GetShape() const { return m_Shape; }
    // The ray (unit direction) against this collider's shape alone; false
    // without a shape or a hit. An infinite distance reaches as far as the
    // largest float.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHitRecord& hit, float maxDistance) const;
    // The body whose actor carries the shape; null without a shape or when static.
    Rigidbody* GetAttachedRigidbody() const;

    // Shared last steps of every kind's Create.
    void FinalizeCreate(PhysicsKitShapeDesc& desc, bool setMaterial, const Rigidbody* ignored);
    // The first Rigidbody on an active game object, from this one up to the root.
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignored) const;
    PhysicsKitShape* CreateIfNeeded();
    // Builds the shape skipping `body`, which is giving its actor up.
    void CreateIgnoring(const Rigidbody& body);
    // False when a log handler destroyed the collider at the kit's message.
    bool UpdateRigidbodyMass();
    void UpdateCCDSkeleton();
    void SetGlobalPoseWithOffset(const Vector3f& offset);
    bool GetRelativePoseWithOffset(const Transform& self, const Transform& body, const Vector3f& offset, PhysicsKitPose& pose) const;
    // The pose of `world` in the frame of the body's Transform (no scale);
    // false, logged, when not finite.
    static bool RelativePose(const Transform& body, const PhysicsKitPose& world, PhysicsKitPose& pose);

    void OnLayersChanged();
    void OnForceRecreate();

protected:
    // The smallest world size (radius, height) a primitive gives the kit.
    static constexpr float kMinimumWorldSize = 1e-5F;

    // The primitives' answer to a Transform change: the shape's pose on its
    // body (and the body's mass when asked or when the shape sits below it),
    // or the static actor's pose; the sizes after a scale change.
    void FollowTransformChange(int mask);
    // The shape's pose from the Transform: on its body through
    // GetRelativeToParentPose, else the static actor's through FetchPoseFromTransform.
    void PlaceShapeFromTransform();

    // For the kinds that stream the enabled flag themselves and keep no trigger.
    bool& EnabledFlagForTransfer() { return m_Enabled; }
    void SetTriggerFlagInternal(bool trigger) { m_IsTrigger = trigger; }

    PhysicsKitShape* m_Shape = nullptr;
    // The collider's own static actor while its shape sits there: moving it
    // need not go through the shape.
    PhysicsKitActor* m_StaticActor = nullptr;
    // The Transform that places the static actor (see RememberedTransformOf).
    Transform* m_PoseTransform = nullptr;

private:
    void ReleaseShape();

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

// Actor group of a contact report wish: 2 when "OnCollisionStay" is handled,
// 1 for "OnCollisionEnter" or "OnCollisionExit", else 0.
uint16_t ActorGroupFromInterestMask(uint32_t mask);

// A closed triangle mesh in a shape's frame: three indices per triangle.
struct CCDSkeletonMesh
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

// The mesh as a continuous-collision skeleton of the kit; null without
// physics or when the kit refuses it.
PhysicsKitCCDSkeleton* MakeCCDSkeleton(const CCDSkeletonMesh& mesh);
