#include "Runtime/Dynamics/ConstantForce.h"
#include <cmath>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// The kit drops a force or torque with a component that is not finite at
// every step without a word; the component pushes with zero instead and says
// so once, so that what it holds is what the body gets.
Vector3f UsablePush(const Vector3f& v, const char* what, InstanceID owner)
{
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
        return v;
    ErrorStringObject(std::string("ConstantForce ") + what + " must be a finite vector; (0, 0, 0) is used.", owner);
    return Vector3f(0, 0, 0);
}

// A handler of the message may destroy the component: nothing is stored then.
bool StorePush(const ConstantForce& self, Vector3f& field, const Vector3f& v, const char* what)
{
    const ObjectLifeCheck life(self);
    const Vector3f usable = UsablePush(v, what, self.GetInstanceID());
    if (!life.IsAlive())
        return false;
    field = usable;
    return true;
}
} // namespace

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

void ConstantForce::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    if (StorePush(*this, m_Force, m_Force, "force") && StorePush(*this, m_RelativeForce, m_RelativeForce, "relative force") &&
        StorePush(*this, m_Torque, m_Torque, "torque"))
        StorePush(*this, m_RelativeTorque, m_RelativeTorque, "relative torque");
}

void ConstantForce::SetForce(const Vector3f& v)
{
    StorePush(*this, m_Force, v, "force");
}

void ConstantForce::SetRelativeForce(const Vector3f& v)
{
    StorePush(*this, m_RelativeForce, v, "relative force");
}

void ConstantForce::SetTorque(const Vector3f& v)
{
    StorePush(*this, m_Torque, v, "torque");
}

void ConstantForce::SetRelativeTorque(const Vector3f& v)
{
    StorePush(*this, m_RelativeTorque, v, "relative torque");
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
