/*
 * Keeps a distance and a rope flag and turns them into the library's distance joint.
 * CheckConsistency and the setter both bring the distance into one range, so CreateJoint can use
 * the field as it stands. A changed field reaches the library joint only when the joint is made
 * again.
 */
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/JointValues2D.h"

DistanceJoint2D::DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(kDefaultJointDistance), m_MaxDistanceOnly(false)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DistanceJoint2D, &ProduceObject<DistanceJoint2D>, false)

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    // The flag is a single byte; the padding lets whatever follows start on a multiple of four.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(DistanceJoint2D);

void DistanceJoint2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Distance = RepairedJointValue(m_Distance, kMinimumJointDistance, kJointValueLimit, kDefaultJointDistance);
}

void DistanceJoint2D::SetDistance(float distance)
{
    // The test must precede the clamp: std::clamp gives NaN back unchanged.
    ORVEL_GUARD_OBJECT(std::isfinite(distance), "A 2D joint distance must be finite; it is refused", GetInstanceID());
    m_Distance = std::clamp(distance, kMinimumJointDistance, kJointValueLimit);
}

void DistanceJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Distance = kDefaultJointDistance;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    b2DistanceJointDef definition;
    GetLocalAnchors(definition.localAnchorA.x, definition.localAnchorA.y, definition.localAnchorB.x,
                    definition.localAnchorB.y);
    // With a distance of 3 the limits below are 3 and 3 when rigid, 0.005 and 3 as a rope.
    definition.length = m_Distance;
    // Rigid: both limits at the distance. Maximum only: the bodies may come
    // as close as the library's slop.
    definition.minLength = m_MaxDistanceOnly ? kMinimumJointDistance : m_Distance;
    definition.maxLength = m_Distance;
    // Without stiffness there is no spring, so the limits alone hold the anchors.
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    CreateJointFromDefinition(definition);
}
