#pragma once
#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Joints/JointValues.h"

class PhysicsKitJoint;
class Rigidbody;
class Transform;

// The base of the joints: links the Rigidbody of its game object to another
// body, or to the world when none is set or the other is inactive, through
// one kit joint that it owns. Settings that the kit joint keeps are reloaded
// in place; a change of either body builds a new one with fresh frames. The
// kit joint's user data is the joint. A joint on a game object without a
// Rigidbody makes no kit joint and says so once.
class Joint : public Component
{
    ORVEL_OBJECT_CLASS(Joint, Component, 57)
    ORVEL_OBJECT_TRANSFERS()
public:
    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool automatic);
    virtual void SetEnableCollision(bool enable);
    // World anchor, axis and normal of the joint's frame.
    virtual void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Builds the kit joint, or reloads the existing one.
    virtual void Create() = 0;
    // Rewrites the kit joint's local frames: 1 axes and normals, 2 anchors.
    virtual void RefreshKitFrames(int flags) = 0;

    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    void SetConnectedBody(InstanceID body);

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    InstanceID GetConnectedBody() const { return m_ConnectedBody.GetInstanceID(); }
    PhysicsKitJoint* GetKitJoint() const { return m_KitJoint; }
    // The break report's: the kit let go of the broken joint.
    void ForgetKitJoint() { m_KitJoint = nullptr; }
    void ReleaseKitJoint();

    // Shared creation steps: break limits, user data, collision flag and the
    // two bodies (slot s for the own body); frames when they are new. False
    // when a log handler destroyed the joint or its own body meanwhile.
    bool FinalizeDesc(PhysicsKitJointDesc& desc, int slot);
    void WriteLocalFrames(PhysicsKitJointDesc& desc, int flags, int ownSlot = 0);
    Vector3f ConnectedWorldAnchor();
    // Reload or creation from a finished description. The kit logs a refused
    // one, and a log handler may destroy the joint: false when it is gone.
    bool CreateOrReload(const PhysicsKitJointDesc& desc);
    // A new kit joint from the description; false when the joint is gone (as above).
    bool CreateKitJoint(const PhysicsKitJointDesc& desc);
    // The kit joint's description read back into `desc` when it simulates.
    bool ReadBack(PhysicsKitJointDesc& desc) const;

protected:
    // The head and tail of every joint's fields, around the subclass's own:
    // the connected body, then (with anchors) the anchor, (with an axis) the
    // axis, the automatic flag and the connected anchor; at the end the
    // break limits and the collision flag.
    template<class TransferFunction>
    void TransferHead(TransferFunction& transfer, bool withAnchors, bool withAxis)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", dynamics_transfer::kNotEditableFlags);
        if (withAnchors)
            transfer.Transfer(m_Anchor, "m_Anchor", dynamics_transfer::kNotEditableFlags);
        if (withAxis)
            transfer.Transfer(m_Axis, "m_Axis", dynamics_transfer::kNotEditableFlags);
        if (withAnchors)
        {
            transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", dynamics_transfer::kNotEditableFlags);
            transfer.AlignTo4();
            transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", dynamics_transfer::kNotEditableFlags);
        }
    }
    template<class TransferFunction>
    void TransferTail(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
        transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    }

    // The kit joint type of the subclass.
    virtual int32_t KitJointType() const = 0;
    // False, releasing any kit joint, without a physics scene or without a
    // Rigidbody on the game object (logged once for the joint).
    bool PrepareCreate();
    // Rewrites the frames of a fresh read-back description (the subclasses' RefreshKitFrames).
    void RefreshFramesOfType(int32_t type, int flags, int ownSlot = 0);
    // The collision reload of SetEnableCollision for a kit joint type.
    void ReloadWithCollision(int32_t type, bool enable);
    // Hook for the character joint: motions it sets after every read-back.
    virtual void AdjustReadBack(PhysicsKitJointDesc&) {}

    bool ActiveInHierarchy() const;
    Transform* OwnTransform() const;
    // The connected body when it resolves (active or not).
    Rigidbody* ConnectedRigidbody() const;

    PhysicsKitJoint* m_KitJoint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    bool m_LocalFramesWritten = false;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    PPtr<Rigidbody> m_ConnectedBody;
    bool m_MissingBodyReported = false;
};

// Radians from degrees, as the joints hand angles to the kit.
inline float JointRadians(float degrees)
{
    return degrees * 2.0F * 3.1415927F / 360.0F;
}

// Every joint gives its kit joint up (the kit's scenes are going).
void ReleaseAllKitJoints();
