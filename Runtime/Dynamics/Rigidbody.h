#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class PhysicsKitActor;
class Rigidbody;
struct BodySyncState;

// The game object's Transform as GetTransform answers it, through
// `remembered`: the one found last while the first component entry still
// holds it as a plain Transform, otherwise looked up again and remembered.
// The remembered pointer is only compared, never read through on its own.
Transform* RememberedTransformOf(GameObject& gameObject, Transform*& remembered);

// Makes its game object a simulated body: one dynamic kit actor, in the main
// scene while the game object is active in the hierarchy and in the
// never-simulated inactive scene otherwise, so that velocities and mass
// survive a deactivation. The colliders on it and below it put their shapes
// on this actor. In the main scene the body sits in the physics manager's
// list of its hierarchy depth, so parents are handled before children.
class Rigidbody : public Component
{
    ORVEL_OBJECT_CLASS(Rigidbody, Component, 54)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr float kMinimumMass = 1e-7F;
    // Every wake-up of a body uses this counter (the float just below 0.4).
    static constexpr float kWakeCounter = 0.39999998F;

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void OnMessageInterestChanged(uint32_t newMask) override;
    void Deactivate(DeactivateMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Makes the actor in the main (active) or inactive scene, carrying the
    // state of an existing one over; nothing when it already lives there.
    void CreateActor(bool active);
    // Gives the actor up; with `reattach` its colliders move to the next
    // body up or to static actors.
    void ReleaseActor(bool reattach);
    // Mass properties from the solid shapes, or "m_Mass" with unit inertia
    // when only triggers are left.
    void UpdateMassDistribution();
    void UpdateDepthListMembership();
    // The actor takes the Transform's world pose.
    void TeleportToTransform();
    void OnTransformChanged(int mask);
    void OnTransformParentChanged();
    void OnAnimatorMoveBuiltin(RootMotionRecord& record);

    // Motion. Forces on a kinematic body are ignored.
    void AddForce(const Vector3f& force, int32_t mode);
    void AddRelativeForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddRelativeTorque(const Vector3f& torque, int32_t mode);
    // A kinematic body is moved there; a dynamic one is placed there and not
    // smoothed until the next fixed step.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationMatrix(const Quaternionf& rotation);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    bool IsSleeping() const;
    // False, with an error, when a value is not finite; the body keeps its state then.
    bool ApplySyncState(const BodySyncState& state);
    BodySyncState CaptureSyncState() const;

    // A body with an interpolation mode in the main scene is smoothed between
    // fixed steps (see BodySyncRecord::kSmoothed).
    void SetInterpolation(uint8_t mode);
    void ClearKinematicMovedThisStep() { SetKinematicMovedThisStep(0); }

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t mask);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    uint8_t GetInterpolation() const { return m_Interpolate; }

    PhysicsKitActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    ListNode<Rigidbody>& GetDepthLink() { return m_DepthLink; }
    int GetDepthListIndex() const { return m_DepthListIndex; }
    bool GetKinematicMovedThisStep() const { return m_KinematicMovedThisStep != 0; }
    // The slot of the body's sync record in the physics manager, -1 while
    // its actor is not in the main scene.
    int32_t GetSyncSlot() const { return m_SyncSlot; }

private:
    void SetKinematicMovedThisStep(int32_t moved);
    // Writes what the sync record mirrors of the body again, or makes or
    // drops the record as the actor entered or left the main scene.
    void RefreshSyncRecord();
    // Switches the smoothing on or off as the interpolation mode asks.
    void UpdateSmoothing();
    void WakeUp();
    void MarkTeleported();

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;

    ListNode<Rigidbody> m_DepthLink;
    int m_DepthListIndex = 0;
    PhysicsKitActor* m_Actor;
    bool m_InMainScene;
    bool m_AutomaticMassDistribution;
    int32_t m_AppliedCollisionDetection;
    int32_t m_KinematicMovedThisStep;
    int32_t m_SyncSlot = -1;
    // See RefreshSyncRecord.
    bool m_SyncRecordHeld = false;
};
