#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ConstantForce, &ProduceObject<ConstantForce>, false)

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Force(0, 0, 0), m_RelativeForce(0, 0, 0), m_Torque(0, 0, 0), m_RelativeTorque(0, 0, 0), m_FixedUpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    m_FixedUpdateNode.RemoveFromList();
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
ORVEL_INSTANTIATE_TRANSFER(ConstantForce);

void ConstantForce::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::JoinUpdateLists()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::LeaveUpdateLists()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

void ConstantForce::FixedUpdate()
{
    auto* body = static_cast<Rigidbody*>(GetGameObject().FindComponent(Rigidbody::kClassID));
    ORVEL_GUARD_OBJECT(body != nullptr, "ConstantForce requires a Rigidbody component, but non is present.",
                       GetInstanceID());
    // Each does nothing for a kinematic body; zero vectors still go to the kit.
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}
