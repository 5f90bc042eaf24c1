#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

// Pushes the Rigidbody of its game object in every fixed step with a world
// force, a force in the body's frame, a world torque and a torque in the
// body's frame, as a script's FixedUpdate would.
class ConstantForce : public Behaviour
{
    ORVEL_OBJECT_CLASS(ConstantForce, Behaviour, 75)
    ORVEL_OBJECT_TRANSFERS()
public:
    ConstantForce(MemoryLabel label, ObjectCreationMode mode);
    ~ConstantForce() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void FixedUpdate() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // The kit refuses a push that is not finite: such a vector becomes zero, with a message.
    void SetForce(const Vector3f& v);
    void SetRelativeForce(const Vector3f& v);
    void SetTorque(const Vector3f& v);
    void SetRelativeTorque(const Vector3f& v);
    const Vector3f& GetForce() const { return m_Force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    const Vector3f& GetTorque() const { return m_Torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }

private:
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
    ListNode<Behaviour> m_FixedUpdateNode;
};
