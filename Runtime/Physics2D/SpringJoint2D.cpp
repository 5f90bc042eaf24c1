#include "Runtime/Physics2D/SpringJoint2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/JointBodyMass2D.h"
#include "Runtime/Physics2D/JointValues2D.h"

namespace
{
constexpr float kDefaultFrequency = 1.0f;
constexpr float kDefaultDampingRatio = 0.0f;
// The free spring's upper limit, out of any reach. Not the largest float:
// the library turns the room left to a limit into a push by multiplying it
// by the steps per second, which overflows there, and on two bodies that
// both have no mass (kinematic, or kinematic and the ground) it multiplies
// that infinity by their zero mass into a NaN velocity. Anywhere short of
// the limit the push is clamped away, on massive bodies as before.
constexpr float kFreeSpringMaxLength = 1e30f;
} // namespace

SpringJoint2D::SpringJoint2D(MemoryLabel label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(kDefaultJointDistance), m_DampingRatio(kDefaultDampingRatio),
      m_Frequency(kDefaultFrequency)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SpringJoint2D, &ProduceObject<SpringJoint2D>, false)

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}
ORVEL_INSTANTIATE_TRANSFER(SpringJoint2D);

void SpringJoint2D::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Distance = RepairedJointValue(m_Distance, kMinimumJointDistance, kJointValueLimit, kDefaultJointDistance);
    m_Frequency = RepairedJointValue(m_Frequency, 0.0f, kJointValueLimit, kDefaultFrequency);
    m_DampingRatio = RepairedJointValue(m_DampingRatio, 0.0f, 1.0f, kDefaultDampingRatio);
}

void SpringJoint2D::SetDistance(float distance)
{
    ORVEL_GUARD_OBJECT(std::isfinite(distance), "A 2D spring distance must be finite; it is refused", GetInstanceID());
    m_Distance = std::clamp(distance, kMinimumJointDistance, kJointValueLimit);
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    ORVEL_GUARD_OBJECT(std::isfinite(ratio), "A 2D spring damping ratio must be finite; it is refused",
                       GetInstanceID());
    m_DampingRatio = std::clamp(ratio, 0.0f, 1.0f);
}

void SpringJoint2D::SetFrequency(float frequency)
{
    ORVEL_GUARD_OBJECT(std::isfinite(frequency), "A 2D spring frequency must be finite; it is refused",
                       GetInstanceID());
    m_Frequency = std::clamp(frequency, 0.0f, kJointValueLimit);
}

void SpringJoint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Distance = kDefaultJointDistance;
    m_DampingRatio = kDefaultDampingRatio;
    m_Frequency = kDefaultFrequency;
}

void SpringJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    b2DistanceJointDef definition;
    GetLocalAnchors(definition.localAnchorA.x, definition.localAnchorA.y, definition.localAnchorB.x,
                    definition.localAnchorB.y);
    definition.length = m_Distance;
    if (m_Frequency > 0.0f)
    {
        // A free spring: no limits the library would add.
        definition.minLength = 0.0f;
        definition.maxLength = kFreeSpringMaxLength;
    }
    else
    {
        definition.minLength = m_Distance;
        definition.maxLength = m_Distance;
    }
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    // The spring's own values reach the joint only in PrepareStep.
    if (!box2d_adapter::CheckFiniteJointValues({m_Frequency, m_DampingRatio}, this))
        return;
    if (CreateJointFromDefinition(definition))
        PrepareStep();
}

void SpringJoint2D::PrepareStep()
{
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(GetJoint());
    if (joint == nullptr || !(m_Frequency > 0.0f))
        return;
    const b2Body& bodyA = *joint->GetBodyA();
    const b2Body& bodyB = *joint->GetBodyB();
    const b2Vec2 anchorA = bodyA.GetWorldPoint(joint->GetLocalAnchorA());
    const b2Vec2 anchorB = bodyB.GetWorldPoint(joint->GetLocalAnchorB());
    const b2Vec2 rA = anchorA - bodyA.GetWorldCenter();
    const b2Vec2 rB = anchorB - bodyB.GetWorldCenter();
    b2Vec2 axis = anchorB - anchorA;
    if (axis.Length() > b2_linearSlop)
        axis.Normalize();
    else
        axis.SetZero();
    const float crossA = b2Cross(rA, axis);
    const float crossB = b2Cross(rB, axis);
    const float inverseMass = InverseMassOf(bodyA) + InverseInertiaOf(bodyA) * crossA * crossA + InverseMassOf(bodyB) +
                              InverseInertiaOf(bodyB) * crossB * crossB;
    const float mass = inverseMass != 0.0f ? 1.0f / inverseMass : 0.0f;
    const SpringCoefficients spring = SpringFromFrequency(mass, m_Frequency, m_DampingRatio);
    // Values set since the joint was made that are not finite are not passed on.
    if (!std::isfinite(spring.stiffness) || !std::isfinite(spring.damping))
        return;
    joint->SetStiffness(spring.stiffness);
    joint->SetDamping(spring.damping);
}
