/*
 * Stores the distance joint's settings and turns them into a kit description. Create starts from
 * the live joint's state, lays the component's values over it, and leaves the bodies, break limits
 * and frames to the base before the joint is reloaded or built.
 */
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SpringJoint, &ProduceObject<SpringJoint>, false)

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // Joint's own Transfer would write the shared head and tail in one go, so it is bypassed and
    // the spring's fields go between the two.
    Component::Transfer(transfer);
    // The axis is left out, as a distance joint is not stored with one.
    TransferHead(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Damper, "m_Damper", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_MinDistance, "m_MinDistance", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", dynamics_transfer::kNotEditableFlags);
    TransferTail(transfer);
}
ORVEL_INSTANTIATE_TRANSFER(SpringJoint);

void SpringJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinDistance = 0.0F;
    m_MaxDistance = 0.5F;
    m_Spring = 2.0F;
    m_Damper = 0.2F;
}

void SpringJoint::Create()
{
    if (!PrepareCreate())
        return;
    PhysicsKitJointDesc desc(kKitJointDistance);
    ReadBack(desc);
    desc.distanceSpring.spring = m_Spring;
    desc.distanceSpring.damper = m_Damper;
    // Swapped only when out of order: std::min and std::max would trade a
    // distance that is not a number for the other one instead of leaving it
    // for the kit to refuse.
    const bool swapped = m_MaxDistance < m_MinDistance;
    // A minimum of 3 with a maximum of 1 reaches the kit as 1 to 3, while the members keep what
    // was set.
    desc.minDistance = swapped ? m_MaxDistance : m_MinDistance;
    desc.maxDistance = swapped ? m_MinDistance : m_MaxDistance;
    desc.distanceFlags |= kKitDistanceMaxEnabled | kKitDistanceMinEnabled | kKitDistanceSpringEnabled;
    if (!FinalizeDesc(desc, 0))
        return;
    CreateOrReload(desc);
}
