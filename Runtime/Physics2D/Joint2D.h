#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"

class b2Body;
class b2Joint;
struct b2JointDef;
class Rigidbody2D;

// The base of the 2D joint components. A joint ties the body of the
// rigid body on its own game object (body A) to the body of its connected
// rigid body, or to the world's static ground body when it has none (body
// B). It owns its library joint: made when the component wakes or is
// enabled, dropped when it is disabled, deactivated or destroyed, and made
// again from the fields whenever an anchor or a body changes. 2D joints
// never break.
class Joint2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(Joint2D, Behaviour, 230)
    ORVEL_OBJECT_TRANSFERS()
public:
    Joint2D(MemoryLabel label, ObjectCreationMode mode);
    ~Joint2D() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The collide flag as one byte, padding to 4, the connected rigid body.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    // Created from code or added: the library joint is made.
    void AwakeAfterLoad(AwakeMode mode) override;
    // The library joint goes; for good when the component or its game object
    // is about to be destroyed.
    void Deactivate(DeactivateMode mode) override;
    void JoinUpdateLists() override { RecreateJoint(false); }
    void LeaveUpdateLists() override { DestroyJoint(false); }

    // Each kind fills its library definition and hands it to
    // CreateJointFromDefinition.
    virtual void CreateJoint() = 0;
    // `forGood`: the component is being destroyed (kinds that keep state
    // across re-creations forget it then).
    virtual void DestroyJoint(bool forGood);
    // Dropped, then made again while enabled on an active game object.
    void RecreateJoint(bool forGood = false);
    // Before every world step: springs recompute their stiffness and damping.
    virtual void PrepareStep() {}

    // Stored only; they take effect at the next re-creation.
    void SetConnectedRigidBody(Rigidbody2D* body);
    void SetCollideConnected(bool collide) { m_CollideConnected = collide; }
    Rigidbody2D* GetConnectedRigidBody() const;
    bool GetCollideConnected() const { return m_CollideConnected; }
    b2Joint* GetJoint() const { return m_Joint; }

protected:
    // Whether a kind may build now: an active game object, and a connected
    // rigid body (when one resolves) on an active game object.
    bool CanCreateJoint() const;
    // Common fields filled in, the joint made between body A and body B, the
    // sleeping ones woken. Connecting a body to itself is refused with a warning. False when
    // no joint was made: a refusal logs, and a handler of that log may have
    // destroyed this component, so the caller must not touch it then.
    bool CreateJointFromDefinition(b2JointDef& definition);
    // Body A: that of the rigid body on this game object, made when missing.
    b2Body* GetOwnBody() const;
    // Body B: that of the connected rigid body, made when missing; else the ground body.
    b2Body* GetConnectedBody() const;
    // The lossy scales the anchors are multiplied by: this transform's, and
    // the connected rigid body's or (1, 1).
    void GetAnchorScales(float& ownX, float& ownY, float& connectedX, float& connectedY) const;

private:
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected;
    b2Joint* m_Joint;
    // The world the joint was made in: a later world means it is gone.
    uint32_t m_JointWorldSerial;
};
