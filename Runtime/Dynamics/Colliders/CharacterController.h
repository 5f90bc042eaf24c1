#pragma once
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"

class PhysicsKitController;
class PhysicsKitControllerManager;

// An upright capsule that is not simulated but moved by displacements: the
// kit's controller slides it along what it meets, climbs steps and keeps to
// the slope limit. Each shape a move meets reaches the game object as
// "OnControllerColliderHit", and the Transform follows the capsule. The
// Animator's root motion is its mover, with gravity gathered as fall speed.
// It stores no material, trigger or enabled flag, is never a trigger and
// never sits on a body.
class CharacterController : public Collider
{
    ORVEL_OBJECT_CLASS(CharacterController, Collider, 143)
    ORVEL_OBJECT_TRANSFERS()
public:
    CharacterController(MemoryLabel label, ObjectCreationMode mode);
    ~CharacterController() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() const override;
    void Create(const Rigidbody* ignored) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // The kit's collision flags (4: something below); 0 without a kit controller.
    uint32_t Move(const Vector3f& displacement);
    void OnAnimatorMoveBuiltin(RootMotionRecord& record);

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetFallSpeed() const { return m_FallSpeed; }
    void SetFallSpeed(float speed) { m_FallSpeed = speed; }
    PhysicsKitController* GetKitController() const { return m_Controller; }

    // World radius and cylinder height from the lossy scale; the capsule stays upright.
    void GetGlobalExtents(float& radius, float& height) const;
    Vector3f GetWorldCenter() const;
    // The kit's slope limit: the cosine of the angle, 0 when it would be negative.
    float KitSlopeLimit() const;

private:
    void ApplyExtents();

    PhysicsKitController* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    float m_FallSpeed = 0.0F;
    // A move could not place the Transform (its centre's scaled offset is past the float range), and said so.
    bool m_PlacementRefused = false;
    float m_Height = 2.0F;
    float m_Radius = 0.3F;
    float m_SlopeLimit = 45.0F;
    float m_StepOffset = 0.3F;
    float m_SkinWidth = 0.08F;
    float m_MinMoveDistance = 0.0F;
    Vector3f m_Center;
};

// One hit of a move, kept until the move's messages go out.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

// The kit's controller manager, from physics start to physics end (null
// without the kit).
void CreateControllerManager();
void DestroyControllerManager();
PhysicsKitControllerManager* GetControllerManager();
