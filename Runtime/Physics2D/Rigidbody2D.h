#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class b2Body;
class Physics2DManager;
class Transform;

// Gives its game object a dynamic or kinematic body in the 2D world while
// the game object is active. Transform changes teleport the body; the fixed
// step writes the body's pose into the transform. A dynamic body's mass is
// m_Mass whatever its fixtures' areas; their inertia is scaled to it and
// trigger fixtures do not count.
class Rigidbody2D : public Component
{
    ORVEL_OBJECT_CLASS(Rigidbody2D, Component, 50)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum Interpolation : uint8_t { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum SleepingMode : uint8_t { kNeverSleep = 0, kStartAwake = 1, kStartAsleep = 2 };
    enum CollisionDetection : uint8_t { kDiscrete = 0, kContinuous = 1 };


    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    // Clamps every field into its range; a float that is not finite takes its default.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Destroys the body.
    void Deactivate(DeactivateMode mode) override;
    // The 2D contact messages the game object takes (ContactReceivers2D.h),
    // kept for the contact reports.
    uint32_t GetMessageInterestMask() override;
    uint8_t GetContactReceivers() const { return m_ContactReceivers; }

    // Four floats, five bytes, padding to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The body, created first when missing; null without a world.
    b2Body* CreateBody();
    void DestroyBody(DeactivateMode mode);
    b2Body* GetBody() const { return m_Body; }

    void SetIsKinematic(bool kinematic);
    void SetGravityScale(float scale);
    void SetSleepingMode(uint8_t mode);
    void SetMass(float mass);
    void SetLinearDrag(float drag);
    void SetAngularDrag(float drag);
    void SetFixedAngle(bool fixed);
    void SetInterpolation(uint8_t interpolation) { m_Interpolate = interpolation <= kExtrapolate ? interpolation : 0; }
    void SetCollisionDetection(uint8_t detection);

    float GetMass() const { return m_Mass; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    float GetGravityScale() const { return m_GravityScale; }
    bool GetFixedAngle() const { return m_FixedAngle; }
    bool GetIsKinematic() const { return m_IsKinematic; }
    uint8_t GetInterpolation() const { return m_Interpolate; }
    uint8_t GetSleepingMode() const { return m_SleepingMode; }
    uint8_t GetCollisionDetection() const { return m_CollisionDetection; }

    // Turns the body to `angle` (radians) by the shortest way within the next fixed step.
    void MoveRotation(float angle);
    // At the centre of mass of an awake dynamic body; a sleeping one is neither woken nor pushed. A force
    // that is not finite, or would speed the body past what the solver takes, is refused with an error.
    void AddForce(const Vector2f& force);
    // The mass rule on the body's current fixtures (after any fixture change).
    void ApplyMassRule();
    // Every joint on the body builds its library joint again.
    void RefreshJoints();
    // Every enabled collider of the game object rebuilds its shapes.
    void RebuildColliders();
    // Back to the origin, angle 0, at rest; joints rebuilt.
    void ResetNonFiniteBody();

    // The "OnTransformChanged" and "OnAnimatorMoveBuiltin" handlers.
    void TransformChanged(int changeMask);
    void AnimatorMove(RootMotionRecord& record);

    // For the manager.
    // The physics' own write of a pose, made without a notice when nobody
    // but this rigid body (which ignores it) would hear one; false when a
    // notice is due (the manager then writes, as listeners may take the body away).
    bool WriteTransformPoseQuietly(Transform& transform, const Vector3f& position, const Quaternionf& rotation);
    bool HasActiveBody() const;
    bool IsSleeping() const;
    Vector2f GetVelocity() const;
    // Degrees per second; while a rotation move is pending, the velocity saved before it.
    float GetAngularVelocityDegrees() const;
    void EndRotationMove();
    bool IsRotationMovePending() const { return m_RotationMovePending; }
    bool IsPreviousPoseValid() const { return m_PreviousPoseValid; }
    // The world went away with the module: the body is gone with it.
    void ForgetBodyOfDestroyedWorld() { m_Body = nullptr; m_RotationMovePending = false; }
    const Vector3f& GetLastWrittenPosition() const { return m_LastWrittenPosition; }
    // Asks the cache for every line of the fields the write-back touches
    // (the game object link to the kept answer about the component list: no
    // two of the addresses asked for are a line apart).
    void PrefetchPoseFields() const
    {
        __builtin_prefetch(&GetGameObjectLink());
        __builtin_prefetch(&m_CurrentRotation);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_SoleHearerListCount + 1) - 1);
    }
    // Whether the pose write needs the game object's component list: not
    // while the kept answer that only this rigid body hears it holds.
    bool NeedsComponentListForPoseWrite() const
    {
        return m_SoleHearerListCount != GameObject::GetComponentListChangeCount();
    }

private:
    friend class Physics2DManager;

    static void TransformChangedHandler(Object* receiver, int messageID, MessageData& data);
    static void AnimatorMoveHandler(Object* receiver, int messageID, MessageData& data);
    static void ComponentAddedHandler(Object* receiver, int messageID, MessageData& data);
    static void InitializeClass();
    // The body destroyed; its colliders are built again on the next usable
    // body when `rebuildColliders` and the game object is still active, else
    // they only drop their shapes.
    void DropBody(DeactivateMode mode, bool rebuildColliders);
    // Whether the notice of a pose write into `transform` would reach
    // nothing but this rigid body's handler, which ignores it.
    bool OnlyThisHearsPoseWrite(const Transform& transform);

    // What the fixed step's write-back reads and writes of every awake
    // body lies together, right after the game object link of the base, so
    // that a rigid body costs the write-back as few cache lines as it can.
    b2Body* m_Body;
    uint8_t m_Interpolate;
    bool m_RotationMovePending;
    bool m_WritingTransform;
    bool m_PreviousPoseValid;
    // The last body angle the write-back turned into a twist, and that
    // twist: a body that did not turn costs no sine and cosine.
    float m_TwistAngle;
    Quaternionf m_Twist;
    Vector3f m_CurrentPosition;
    Quaternionf m_CurrentRotation;
    Vector3f m_LastWrittenPosition;
    Quaternionf m_LastWrittenRotation;
    // The component list change count at which the game object's list was
    // found to hold no other component whose class has any handler of the
    // transform change notice (enabled or not) but the colliders; 0 when not
    // found so.
    uint64_t m_SoleHearerListCount;

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_FixedAngle;
    bool m_IsKinematic;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    // Read by the reports for a pair's receivers.
    uint8_t m_ContactReceivers;
    float m_SavedAngularVelocity;
    ListNode<Rigidbody2D> m_DepthNode;
    ListNode<Rigidbody2D> m_InterpolationNode;
    Vector3f m_PreviousPosition;
    Quaternionf m_PreviousRotation;
};

// The rigid body (exact class) of the game object, unless it is `excluded` or
// its game object is inactive; else the first such found up the parents.
Rigidbody2D* FindRigidbody2DInParents(GameObject& gameObject, const Rigidbody2D* excluded);
// The twist about z of a rotation, in radians: 2·atan2(q.z, q.w).
float TwistAngleOf(const Quaternionf& rotation);
