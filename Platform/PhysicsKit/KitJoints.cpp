// Joints over Bullet: revolute and six-degree joints through Bullet's
// six-degree spring constraint, the distance joint through a constraint of our
// own (Bullet has none), and breaking from the force and torque each joint
// took in a tick.
//
// Approximations: angle limits past +-pi are held at +-pi; the swing cone is
// two independent swing limits (swing 1 within +-pi/2); the slerp drive drives
// the three angles apart; projection and gearing are not applied; a soft
// limit's spring holds only beyond the limit,
// a spring too stiff for the tick as a hard stop, a damper too strong for
// it as the strongest it takes; the linear limit
// holds each axis apart rather than a sphere; a distance joint with its spring
// on holds its range by the spring alone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
constexpr float kPi = 3.14159265F;
// A target speed beyond this is "as fast as the force allows".
constexpr float kFastestMotor = 1.0e4F;

bool InUnit(float v)
{
    return v >= 0.0F && v <= 1.0F;
}

// A revolute limit's hardness is checked and kept for the read-back, and
// its stop holds hard whatever the hardness: the engine's hinges send 0 and
// rely on their doors stopping at the limits.
bool LimitValid(const PhysicsKitJointLimit& l)
{
    return IsFinite(l.value) && InUnit(l.restitution) && InUnit(l.hardness);
}

bool SoftLimitValid(const PhysicsKitSoftLimit& l)
{
    return IsFinite(l.value) && InUnit(l.restitution) && l.spring >= 0.0F && l.damping >= 0.0F;
}

bool DriveValid(const PhysicsKitDrive& d)
{
    return d.driveType >= 0 && d.driveType <= 3 && d.spring >= 0.0F && d.damping >= 0.0F && d.forceLimit >= 0.0F;
}

bool MotionValid(int32_t m)
{
    return m >= kKitMotionLocked && m <= kKitMotionFree;
}

bool SpringValid(const PhysicsKitSpring& s)
{
    return s.spring >= 0.0F && s.damper >= 0.0F && IsFinite(s.targetValue);
}

// A distance joint's infinite stiffness or damping leaves the solver nothing
// finite to work with: its bodies turn to NaN. (A hinge's spring is bounded by
// the solver itself.)
bool DistanceSpringValid(const PhysicsKitSpring& s)
{
    return SpringValid(s) && IsFinite(s.spring) && IsFinite(s.damper);
}

btMatrix3x3 JointBasis(const Vector3f& axis, const Vector3f& normal)
{
    btVector3 x = ToBt(axis);
    if (x.length2() < 1e-12F)
        x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(normal);
    y -= x * x.dot(y);
    if (y.length2() < 1e-12F)
    {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    const btVector3 z = x.cross(y);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// The three angles of a rotation in Bullet's x-y-z order.
btVector3 EulerXYZ(const Quaternionf& q)
{
    // Normalised in double: the float squares of large parts overflow, and
    // a zero quaternion made of them turns into a NaN matrix.
    const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (!(length >= 1e-6) || !std::isfinite(length))
        return btVector3(0, 0, 0);
    const btQuaternion b(btScalar(q.x / length), btScalar(q.y / length), btScalar(q.z / length), btScalar(q.w / length));
    const btMatrix3x3 m(b);
    return btVector3(std::atan2(-m.getRow(1).z(), m.getRow(2).z()), std::asin(std::max(-1.0F, std::min(1.0F, (float)m.getRow(0).z()))),
                     std::atan2(-m.getRow(0).y(), m.getRow(0).x()));
}

// A six-degree drive aims at actor 1's frame relative to actor 0's, as Bullet
// measures its linear offsets; its angles and both of its motors measure
// actor 0 relative to actor 1, so those targets go in turned round.
btVector3 DriveAngles(const Quaternionf& orientation)
{
    return EulerXYZ(Quaternionf(-orientation.x, -orientation.y, -orientation.z, orientation.w));
}

// Keeps the distance of two pivots inside a range with one row, present only
// while the range is left.
class KitDistanceConstraint final : public btTypedConstraint
{
public:
    KitDistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, const PhysicsKitJointDesc& desc)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB), m_Min(desc.minDistance), m_Max(desc.maxDistance),
          m_MinOn((desc.distanceFlags & kKitDistanceMinEnabled) != 0), m_MaxOn((desc.distanceFlags & kKitDistanceMaxEnabled) != 0)
    {
        // A spring holds the range softly instead.
        if ((desc.distanceFlags & kKitDistanceSpringEnabled) != 0 && desc.distanceSpring.spring > 0.0F)
            m_MinOn = m_MaxOn = false;
    }

    void SetTickLength(float dt) { m_Dt = dt; }

    void getInfo1(btConstraintInfo1* info) override
    {
        // The row comes in as the range would be left within the tick, so
        // that fast bodies do not pass through it.
        const float d = CurrentDistance();
        const float next = d + CurrentSeparationSpeed() * m_Dt;
        m_Side = (m_MaxOn && std::max(d, next) > m_Max) ? 1 : (m_MinOn && std::min(d, next) < m_Min) ? -1 : 0;
        info->m_numConstraintRows = m_Side != 0 ? 1 : 0;
        info->nub = 6 - info->m_numConstraintRows;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        if (m_Side == 0)
            return;
        const btTransform& tA = m_rbA.getCenterOfMassTransform();
        const btTransform& tB = m_rbB.getCenterOfMassTransform();
        const btVector3 rA = tA.getBasis() * m_PivotA, rB = tB.getBasis() * m_PivotB;
        const btVector3 delta = (tB.getOrigin() + rB) - (tA.getOrigin() + rA);
        const float d = delta.length();
        const btVector3 n = d > 1e-6F ? delta / d : btVector3(1, 0, 0);
        const btVector3 angularA = rA.cross(n), angularB = -rB.cross(n);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = n[i];
            info->m_J1angularAxis[i] = angularA[i];
            info->m_J2linearAxis[i] = -n[i];
            info->m_J2angularAxis[i] = angularB[i];
        }
        const float limit = m_Side > 0 ? m_Max : m_Min;
        // Inside the range the row only keeps the body from leaving it in this tick.
        const float gap = d - limit;
        const bool inside = m_Side > 0 ? gap < 0.0F : gap > 0.0F;
        info->m_constraintError[0] = info->fps * (inside ? 1.0F : info->erp) * gap;
        info->m_lowerLimit[0] = m_Side > 0 ? 0.0F : -SIMD_INFINITY;
        info->m_upperLimit[0] = m_Side > 0 ? SIMD_INFINITY : 0.0F;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0F; }

private:
    float CurrentSeparationSpeed() const
    {
        const btTransform& tA = m_rbA.getCenterOfMassTransform();
        const btTransform& tB = m_rbB.getCenterOfMassTransform();
        const btVector3 rA = tA.getBasis() * m_PivotA, rB = tB.getBasis() * m_PivotB;
        const btVector3 delta = (tB.getOrigin() + rB) - (tA.getOrigin() + rA);
        const float d = delta.length();
        if (d < 1e-6F)
            return 0.0F;
        return (m_rbB.getVelocityInLocalPoint(rB) - m_rbA.getVelocityInLocalPoint(rA)).dot(delta / d);
    }

    float CurrentDistance() const
    {
        const btVector3 a = m_rbA.getCenterOfMassTransform() * m_PivotA;
        const btVector3 b = m_rbB.getCenterOfMassTransform() * m_PivotB;
        return (b - a).length();
    }

    btVector3 m_PivotA, m_PivotB;
    float m_Min, m_Max;
    bool m_MinOn, m_MaxOn;
    int m_Side = 0;
    float m_Dt = 1.0F / 60.0F;
};
} // namespace

PhysicsKitJointDesc::PhysicsKitJointDesc(int32_t jointType) : type(jointType)
{
    for (int i = 0; i < 2; ++i)
    {
        localNormal[i] = Vector3f(1.0F, 0.0F, 0.0F);
        localAxis[i] = Vector3f(0.0F, 0.0F, 1.0F);
        localAnchor[i] = Vector3f(0.0F, 0.0F, 0.0F);
    }
    projectionDistance = jointType == kKitJointRevolute ? 1.0F : 0.1F;
}

bool PhysicsKitJointDesc::IsValid() const
{
    if (actors[0] == nullptr && actors[1] == nullptr)
        return false;
    if (actors[0] == actors[1])
        return false;
    if (!(maxForce > 0.0F) || !(maxTorque > 0.0F))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        if (!IsFinite(localNormal[i]) || !IsFinite(localAxis[i]) || !IsFinite(localAnchor[i]))
            return false;
    }
    switch (type)
    {
        case kKitJointRevolute:
            // A motor speed that is not a number has no direction to turn in
            // (clamped, it would turn at full speed forward).
            return LimitValid(limitLow) && LimitValid(limitHigh) && motor.maxForce >= 0.0F && !std::isnan(motor.velocityTarget) &&
                   SpringValid(spring) && limitLow.value <= limitHigh.value && projectionDistance >= 0.0F && projectionAngle >= 0.02F;
        case kKitJointDistance:
            // A distance that is not a number holds no range (it would silently drop that side).
            if (!(minDistance >= 0.0F) || !(maxDistance >= 0.0F) || !DistanceSpringValid(distanceSpring))
                return false;
            // No finite pose keeps two bodies an infinite distance apart.
            if ((distanceFlags & kKitDistanceMinEnabled) != 0 && std::isinf(minDistance))
                return false;
            if ((distanceFlags & (kKitDistanceMaxEnabled | kKitDistanceMinEnabled)) == (kKitDistanceMaxEnabled | kKitDistanceMinEnabled) &&
                maxDistance < minDistance)
                return false;
            return true;
        case kKitJointD6:
        {
            for (int32_t m : {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion})
            {
                if (!MotionValid(m))
                    return false;
            }
            for (const PhysicsKitSoftLimit* l : {&linearLimit, &swing1Limit, &swing2Limit, &twistLimitLow, &twistLimitHigh})
            {
                if (!SoftLimitValid(*l))
                    return false;
            }
            for (const PhysicsKitDrive* d : {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive})
            {
                if (!DriveValid(*d))
                    return false;
            }
            if (swing1Motion == kKitMotionLimited && (swing1Limit.value < 0.0F || swing1Limit.value > kPi))
                return false;
            if (swing2Motion == kKitMotionLimited && (swing2Limit.value < 0.0F || swing2Limit.value > kPi))
                return false;
            if (swing1Motion == kKitMotionLimited && swing2Motion == kKitMotionFree && swing1Limit.value > kPi * 0.5F)
                return false;
            if (swing2Motion == kKitMotionLimited && swing1Motion == kKitMotionFree && swing2Limit.value > kPi * 0.5F)
                return false;
            if (twistMotion == kKitMotionLimited &&
                (twistLimitLow.value < -kPi || twistLimitHigh.value > kPi || twistLimitLow.value > twistLimitHigh.value))
                return false;
            if ((d6Flags & kKitD6SlerpDrive) != 0 &&
                (swing1Motion == kKitMotionLocked || swing2Motion == kKitMotionLocked || twistMotion == kKitMotionLocked))
                return false;
            if ((d6Flags & kKitD6Gearing) != 0 && twistMotion == kKitMotionLocked)
                return false;
            // An orientation that is not finite has no angles to drive to (the
            // body would turn to NaN).
            const Quaternionf& o = driveOrientation;
            return linearLimit.value >= 0.0F && projectionDistance >= 0.0F && projectionAngle >= 0.0F && IsFinite(drivePosition) &&
                   IsFinite(driveLinearVelocity) && IsFinite(driveAngularVelocity) && IsFinite(o.x) && IsFinite(o.y) &&
                   IsFinite(o.z) && IsFinite(o.w);
        }
        default:
            return false;
    }
}

// ---- KitJoint ----

KitJoint::KitJoint(KitScene& scene, const PhysicsKitJointDesc& desc) : m_Scene(scene), m_Desc(desc)
{
    userData = desc.userData;
    Build();
}

KitJoint::~KitJoint()
{
    Unbuild();
}

btRigidBody& KitJoint::BodyOf(int index) const
{
    const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[index]);
    if (actor == nullptr || actor->GetBody() == nullptr)
        return m_Scene.FixedBody();
    return *actor->GetBody();
}

btTransform KitJoint::FrameInBody(int index) const
{
    const btTransform local(JointBasis(m_Desc.localAxis[index], m_Desc.localNormal[index]), ToBt(m_Desc.localAnchor[index]));
    const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[index]);
    if (actor == nullptr)
        return local;
    return actor->GetComOffset().inverse() * local;
}

void KitJoint::Unbuild()
{
    if (!m_Constraint)
        return;
    m_Scene.World().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
}

void KitJoint::Detach()
{
    Unbuild();
    m_State = kKitJointBroken;
    m_Desc.actors[0] = m_Desc.actors[1] = nullptr;
}

void KitJoint::ApplyRevolute(btGeneric6DofSpring2Constraint& c) const
{
    for (int i = 0; i < 3; ++i)
        c.setLimit(i, 0.0F, 0.0F);
    c.setLimit(4, 0.0F, 0.0F);
    c.setLimit(5, 0.0F, 0.0F);
    if ((m_Desc.revoluteFlags & kKitRevoluteLimitEnabled) != 0)
    {
        const float low = std::max(-kPi, std::min(kPi, m_Desc.limitLow.value));
        const float high = std::max(-kPi, std::min(kPi, m_Desc.limitHigh.value));
        c.setLimit(3, low, high);
        c.setBounce(3, std::max(m_Desc.limitLow.restitution, m_Desc.limitHigh.restitution));
    }
    else
    {
        c.setLimit(3, 1.0F, -1.0F);
    }
    if ((m_Desc.revoluteFlags & kKitRevoluteMotorEnabled) != 0)
    {
        c.enableMotor(3, true);
        c.setTargetVelocity(3, std::max(-kFastestMotor, std::min(kFastestMotor, m_Desc.motor.velocityTarget)));
        c.setMaxMotorForce(3, m_Desc.motor.maxForce);
    }
    if ((m_Desc.revoluteFlags & kKitRevoluteSpringEnabled) != 0)
    {
        c.enableSpring(3, true);
        c.setStiffness(3, m_Desc.spring.spring);
        c.setDamping(3, m_Desc.spring.damper);
        // Bullet measures the angle within one turn: a target beyond it is
        // the same place of the door, and a far one would spring the door
        // off its hinge (one near the float limit straight to NaN).
        c.setEquilibriumPoint(3, std::remainder(m_Desc.spring.targetValue, 2.0F * kPi));
    }
}

void KitJoint::ApplyD6(btGeneric6DofSpring2Constraint& c) const
{
    const int32_t linear[3] = {m_Desc.xMotion, m_Desc.yMotion, m_Desc.zMotion};
    for (int i = 0; i < 3; ++i)
    {
        const float l = m_Desc.linearLimit.value;
        if (linear[i] == kKitMotionLocked)
            c.setLimit(i, 0.0F, 0.0F);
        else if (linear[i] == kKitMotionLimited)
            c.setLimit(i, -l, l);
        else
            c.setLimit(i, 1.0F, -1.0F);
        c.setBounce(i, m_Desc.linearLimit.restitution);
    }
    const int32_t angular[3] = {m_Desc.twistMotion, m_Desc.swing1Motion, m_Desc.swing2Motion};
    const float lows[3] = {m_Desc.twistLimitLow.value, -std::min(m_Desc.swing1Limit.value, kPi * 0.5F), -m_Desc.swing2Limit.value};
    const float highs[3] = {m_Desc.twistLimitHigh.value, std::min(m_Desc.swing1Limit.value, kPi * 0.5F), m_Desc.swing2Limit.value};
    const float bounces[3] = {std::max(m_Desc.twistLimitLow.restitution, m_Desc.twistLimitHigh.restitution), m_Desc.swing1Limit.restitution,
                              m_Desc.swing2Limit.restitution};
    for (int i = 0; i < 3; ++i)
    {
        if (angular[i] == kKitMotionLocked)
            c.setLimit(3 + i, 0.0F, 0.0F);
        else if (angular[i] == kKitMotionLimited)
            c.setLimit(3 + i, lows[i], highs[i]);
        else
            c.setLimit(3 + i, 1.0F, -1.0F);
        c.setBounce(3 + i, bounces[i]);
    }
    const PhysicsKitDrive* linearDrives[3] = {&m_Desc.xDrive, &m_Desc.yDrive, &m_Desc.zDrive};
    const bool slerp = (m_Desc.d6Flags & kKitD6SlerpDrive) != 0;
    const PhysicsKitDrive* angularDrives[3] = {slerp ? &m_Desc.slerpDrive : &m_Desc.twistDrive, slerp ? &m_Desc.slerpDrive : &m_Desc.swingDrive,
                                               slerp ? &m_Desc.slerpDrive : &m_Desc.swingDrive};
    const btVector3 targetAngles = DriveAngles(m_Desc.driveOrientation);
    for (int i = 0; i < 6; ++i)
    {
        const PhysicsKitDrive& drive = i < 3 ? *linearDrives[i] : *angularDrives[i - 3];
        const float target = i < 3 ? (&m_Desc.drivePosition.x)[i] : targetAngles[i - 3];
        const float velocity = -(i < 3 ? (&m_Desc.driveLinearVelocity.x)[i] : (&m_Desc.driveAngularVelocity.x)[i - 3]);
        if ((drive.driveType & kKitDrivePosition) != 0)
        {
            // Bullet's spring is explicit: one stiffer than the tick can sample
            // overshoots ever further (to NaN), so its own limit on the spring
            // and damper stays on.
            c.enableSpring(i, true);
            c.setStiffness(i, drive.spring);
            c.setDamping(i, drive.damping);
            c.setEquilibriumPoint(i, target);
        }
        if ((drive.driveType & kKitDriveVelocity) != 0)
        {
            c.enableMotor(i, true);
            c.setTargetVelocity(i, velocity);
            c.setMaxMotorForce(i, std::min(drive.forceLimit, 1e30F));
        }
    }
}

void KitJoint::Build()
{
    Unbuild();
    if (m_State != kKitJointSimulating)
        return;
    // Bullet measures its angles so that actor 0 as its first body turns
    // positively about the axis relative to actor 1.
    btRigidBody& bodyA = BodyOf(0);
    btRigidBody& bodyB = BodyOf(1);
    const btTransform frameA = FrameInBody(0), frameB = FrameInBody(1);
    if (m_Desc.type == kKitJointDistance)
    {
        m_Constraint = std::make_unique<KitDistanceConstraint>(bodyA, bodyB, frameA.getOrigin(), frameB.getOrigin(), m_Desc);
    }
    else
    {
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, frameA, frameB, RO_XYZ);
        if (m_Desc.type == kKitJointRevolute)
            ApplyRevolute(*c);
        else
            ApplyD6(*c);
        m_Constraint = std::move(c);
    }
    // The kit breaks joints itself (CheckBreak). Bullet turns a constraint
    // off for good, without a word, once a row's impulse reaches its
    // threshold, which is the largest float: a row held at its limit of
    // plus or minus the largest float (a body near the float limit of speed)
    // reached it, and the joint went on as if simulating but held nothing.
    m_Constraint->setBreakingImpulseThreshold(std::numeric_limits<float>::infinity());
    if (m_Desc.maxForce < kKitLargestFloat || m_Desc.maxTorque < kKitLargestFloat)
    {
        m_Constraint->setJointFeedback(&m_Feedback);
        m_Constraint->enableFeedback(true);
    }
    m_Scene.World().addConstraint(m_Constraint.get(), (m_Desc.jointFlags & kKitJointCollisionEnabled) == 0);
    for (int i = 0; i < 2; ++i)
    {
        const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[i]);
        m_UsedComOffset[i] = actor != nullptr ? actor->GetComOffset() : btTransform::getIdentity();
        if (actor != nullptr && actor->IsSimulatedBody())
            actor->GetBody()->activate(true);
    }
}

void KitJoint::RefreshFramesIfMassMoved()
{
    if (!m_Constraint)
        return;
    for (int i = 0; i < 2; ++i)
    {
        const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[i]);
        if (actor != nullptr && !(actor->GetComOffset() == m_UsedComOffset[i]))
        {
            Build();
            return;
        }
    }
}

bool KitJoint::LoadFromDesc(const PhysicsKitJointDesc& desc)
{
    if (desc.type != m_Desc.type || !desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid joint description");
        return false;
    }
    m_Desc = desc;
    userData = desc.userData;
    Build();
    return true;
}

void KitJoint::SetDriveOrientation(const Quaternionf& orientation)
{
    if (m_Desc.type != kKitJointD6 || !IsUsableRotation(orientation))
        return;
    m_Desc.driveOrientation = orientation;
    if (auto* c = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get()))
    {
        const btVector3 angles = DriveAngles(orientation);
        for (int i = 0; i < 3; ++i)
            c->setEquilibriumPoint(3 + i, angles[i]);
    }
}

float KitJoint::GetAngle() const
{
    auto* c = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get());
    if (m_Desc.type != kKitJointRevolute || c == nullptr)
        return 0.0F;
    c->calculateTransforms();
    return c->getAngle(0);
}

float KitJoint::GetAnchorDistance() const
{
    btVector3 world[2];
    for (int i = 0; i < 2; ++i)
    {
        const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[i]);
        world[i] = actor != nullptr ? actor->GetActorTransform() * ToBt(m_Desc.localAnchor[i]) : ToBt(m_Desc.localAnchor[i]);
    }
    return (world[1] - world[0]).length();
}

// The range of a six-degree axis (0-2 linear, 3 twist, 4 and 5 swing) and
// the soft limits of its two sides, as the hard stops are set.
void KitJoint::SoftLimitRange(int axis, float& low, float& high, const PhysicsKitSoftLimit*& lowLimit,
                              const PhysicsKitSoftLimit*& highLimit) const
{
    switch (axis)
    {
    case 3:
        low = m_Desc.twistLimitLow.value;
        high = m_Desc.twistLimitHigh.value;
        lowLimit = &m_Desc.twistLimitLow;
        highLimit = &m_Desc.twistLimitHigh;
        return;
    case 4:
        high = std::min(m_Desc.swing1Limit.value, kPi * 0.5F);
        low = -high;
        lowLimit = highLimit = &m_Desc.swing1Limit;
        return;
    case 5:
        high = m_Desc.swing2Limit.value;
        low = -high;
        lowLimit = highLimit = &m_Desc.swing2Limit;
        return;
    default:
        high = m_Desc.linearLimit.value;
        low = -high;
        lowLimit = highLimit = &m_Desc.linearLimit;
        return;
    }
}

bool KitJoint::AxisHasPositionDrive(int axis) const
{
    const bool slerp = (m_Desc.d6Flags & kKitD6SlerpDrive) != 0;
    const PhysicsKitDrive* drives[6] = {&m_Desc.xDrive, &m_Desc.yDrive, &m_Desc.zDrive,
                                        slerp ? &m_Desc.slerpDrive : &m_Desc.twistDrive,
                                        slerp ? &m_Desc.slerpDrive : &m_Desc.swingDrive,
                                        slerp ? &m_Desc.slerpDrive : &m_Desc.swingDrive};
    return (drives[axis]->driveType & kKitDrivePosition) != 0;
}

// A free-spinning motor only drives: while actor 0 already turns about the
// axis relative to actor 1 at least as fast as the target, in the target's
// direction (any turn for a target of 0), it lets the joint run on instead of
// braking it.
void KitJoint::ApplyFreeSpin(btGeneric6DofSpring2Constraint& c) const
{
    if ((m_Desc.revoluteFlags & kKitRevoluteMotorEnabled) == 0 || m_Desc.motor.freeSpin == 0)
        return;
    c.calculateTransforms();
    const btVector3 axis = c.getCalculatedTransformA().getBasis().getColumn(0);
    const btRigidBody& a = c.getRigidBodyA();
    const btRigidBody& b = c.getRigidBodyB();
    const float speed = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
    const float target = std::max(-kFastestMotor, std::min(kFastestMotor, m_Desc.motor.velocityTarget));
    const bool fastEnough = target > 0.0F ? speed >= target : target < 0.0F ? speed <= target : true;
    c.enableMotor(3, !fastEnough);
}

// A limited motion whose soft limit has a spring moves freely within the
// limit and is held beyond it by that spring and damper, pulling back to
// the limit it crossed (an axis driven to a position keeps its drive and its
// hard stop).
void KitJoint::ApplySoftLimits(btGeneric6DofSpring2Constraint& c, float dt) const
{
    const int32_t motions[6] = {m_Desc.xMotion,     m_Desc.yMotion,      m_Desc.zMotion,
                                m_Desc.twistMotion, m_Desc.swing1Motion, m_Desc.swing2Motion};
    bool calculated = false;
    for (int i = 0; i < 6; ++i)
    {
        if (motions[i] != kKitMotionLimited || AxisHasPositionDrive(i))
            continue;
        float low = 0.0F, high = 0.0F;
        const PhysicsKitSoftLimit* lowLimit = nullptr;
        const PhysicsKitSoftLimit* highLimit = nullptr;
        SoftLimitRange(i, low, high, lowLimit, highLimit);
        if (!(lowLimit->spring > 0.0F) && !(highLimit->spring > 0.0F))
            continue;
        if (!calculated)
            c.calculateTransforms();
        calculated = true;
        const float at = i < 3 ? c.getRelativePivotPosition(i) : c.getAngle(i - 3);
        const PhysicsKitSoftLimit* crossed = at > high ? highLimit : at < low ? lowLimit : nullptr;
        if (crossed == nullptr || !(crossed->spring > 0.0F))
        {
            c.enableSpring(i, false);
            // Within the range a hard side keeps its stop; a soft side has none.
            c.setLimit(i, lowLimit->spring > 0.0F ? -1e30F : low, highLimit->spring > 0.0F ? 1e30F : high);
            continue;
        }
        // A spring too stiff for the bodies at this tick would throw them back
        // and forth: so stiff a limit gives way next to nothing, and holds hard.
        const btRigidBody& a = c.getRigidBodyA();
        const btRigidBody& b = c.getRigidBodyB();
        float inverseMass = a.getInvMass() + b.getInvMass();
        if (i >= 3)
        {
            const btVector3 axis = c.getAxis(i - 3);
            inverseMass = (a.getInvInertiaTensorWorld() * axis).dot(axis) + (b.getInvInertiaTensorWorld() * axis).dot(axis);
        }
        if (!(crossed->spring * dt * dt * inverseMass <= 1.0F))
        {
            c.enableSpring(i, false);
            c.setLimit(i, low, high);
            continue;
        }
        // A damper stronger than one that stops the motion within the tick
        // would throw it back ever faster (an infinite one to NaN): it is
        // held at that strongest one.
        float damping = crossed->damping;
        if (!(damping * dt * inverseMass <= 1.0F))
        {
            if (!(inverseMass > 0.0F))
            {
                c.enableSpring(i, false);
                c.setLimit(i, low, high);
                continue;
            }
            damping = 1.0F / (dt * inverseMass);
        }
        c.setLimit(i, 1.0F, -1.0F);
        c.enableSpring(i, true);
        // The spring as given: Bullet would soften a spring too stiff for the
        // body's inertia at this tick, which leaves it giving way further.
        c.setStiffness(i, crossed->spring, false);
        c.setDamping(i, damping, false);
        c.setEquilibriumPoint(i, crossed == highLimit ? high : low);
    }
}

void KitJoint::BeforeTick(float dt)
{
    m_Feedback.m_appliedForceBodyA.setZero();
    m_Feedback.m_appliedForceBodyB.setZero();
    m_Feedback.m_appliedTorqueBodyA.setZero();
    m_Feedback.m_appliedTorqueBodyB.setZero();
    if (auto* distance = dynamic_cast<KitDistanceConstraint*>(m_Constraint.get()))
        distance->SetTickLength(dt);
    if (auto* sixDof = dynamic_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get()))
    {
        if (m_Desc.type == kKitJointRevolute)
            ApplyFreeSpin(*sixDof);
        else
            ApplySoftLimits(*sixDof, dt);
    }
    const bool refusedBefore = std::exchange(m_SpringPushRefused, false);
    if (!m_Constraint || m_Desc.type != kKitJointDistance || (m_Desc.distanceFlags & kKitDistanceSpringEnabled) == 0 ||
        !(m_Desc.distanceSpring.spring > 0.0F))
        return;
    // The soft range: the spring pulls back what lies outside it.
    KitActor* a0 = static_cast<KitActor*>(m_Desc.actors[0]);
    KitActor* a1 = static_cast<KitActor*>(m_Desc.actors[1]);
    const btVector3 p0 = a0 != nullptr ? a0->GetActorTransform() * ToBt(m_Desc.localAnchor[0]) : ToBt(m_Desc.localAnchor[0]);
    const btVector3 p1 = a1 != nullptr ? a1->GetActorTransform() * ToBt(m_Desc.localAnchor[1]) : ToBt(m_Desc.localAnchor[1]);
    const btVector3 delta = p1 - p0;
    const float d = delta.length();
    if (d < 1e-6F)
        return;
    float stretch = 0.0F;
    if ((m_Desc.distanceFlags & kKitDistanceMaxEnabled) != 0 && d > m_Desc.maxDistance)
        stretch = d - m_Desc.maxDistance;
    else if ((m_Desc.distanceFlags & kKitDistanceMinEnabled) != 0 && d < m_Desc.minDistance)
        stretch = d - m_Desc.minDistance;
    if (stretch == 0.0F)
        return;
    const btVector3 n = delta / d;
    auto velocityAt = [](const KitActor* a, const btVector3& p) {
        if (a == nullptr || a->GetBody() == nullptr)
            return btVector3(0, 0, 0);
        return a->GetBody()->getVelocityInLocalPoint(p - a->GetBody()->getCenterOfMassPosition());
    };
    const float separating = (velocityAt(a1, p1) - velocityAt(a0, p0)).dot(n);
    const float force = m_Desc.distanceSpring.spring * stretch + m_Desc.distanceSpring.damper * separating;
    // A push too strong for the bodies is dropped at every tick it comes
    // back (a stiff spring stretched far): said at the first of them only.
    bool refused = false;
    if (a0 != nullptr && a0->IsSimulatedBody())
        refused = !a0->ApplyImpulseAtPoint(n * (force * dt), p0, !refusedBefore);
    if (a1 != nullptr && a1->IsSimulatedBody())
        refused = !a1->ApplyImpulseAtPoint(n * (-force * dt), p1, !refusedBefore && !refused) || refused;
    m_SpringPushRefused = refused;
}

bool KitJoint::CheckBreak(float& force)
{
    if (!m_Constraint || (m_Desc.maxForce >= kKitLargestFloat && m_Desc.maxTorque >= kKitLargestFloat))
        return false;
    // Bullet's first body is the joint's actor 0.
    const bool onA = m_Desc.actors[0] != nullptr;
    const btVector3 f = onA ? m_Feedback.m_appliedForceBodyA : m_Feedback.m_appliedForceBodyB;
    const btVector3 t = onA ? m_Feedback.m_appliedTorqueBodyA : m_Feedback.m_appliedTorqueBodyB;
    const int index = onA ? 0 : 1;
    const KitActor* actor = static_cast<const KitActor*>(m_Desc.actors[index]);
    // The torque about the anchor: what the linear rows add through their lever is force.
    const btVector3 anchor = actor->GetActorTransform() * ToBt(m_Desc.localAnchor[index]);
    const btVector3 lever = anchor - actor->GetBody()->getCenterOfMassPosition();
    const float forceTaken = f.length();
    const float torqueTaken = (t - lever.cross(f)).length();
    if (forceTaken > m_Desc.maxForce || torqueTaken > m_Desc.maxTorque)
    {
        force = forceTaken;
        return true;
    }
    return false;
}

// ---- the scene's joints ----

btRigidBody& KitScene::FixedBody()
{
    if (!m_FixedBody)
    {
        m_FixedBody = std::make_unique<btRigidBody>(0.0F, nullptr, nullptr);
        m_FixedBody->setMassProps(0.0F, btVector3(0, 0, 0));
    }
    return *m_FixedBody;
}

PhysicsKitJoint* KitScene::CreateJoint(const PhysicsKitJointDesc& desc)
{
    bool actorsHere = true;
    for (PhysicsKitActor* a : desc.actors)
    {
        if (a == nullptr)
            continue;
        actorsHere = actorsHere && FindOwnActor(a) != nullptr && a->IsDynamic();
    }
    if (!desc.IsValid() || !actorsHere)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid joint description");
        return nullptr;
    }
    m_Joints.push_back(std::make_unique<KitJoint>(*this, desc));
    return m_Joints.back().get();
}

void KitScene::ReleaseJoint(PhysicsKitJoint& joint)
{
    auto it = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const std::unique_ptr<KitJoint>& j) { return j.get() == &joint; });
    if (it == m_Joints.end())
    {
        KIT_ERROR(kKitErrorInvalidOperation, "joint does not belong to this scene");
        return;
    }
    m_BrokenJoints.erase(std::remove_if(m_BrokenJoints.begin(), m_BrokenJoints.end(), [&](const BrokenJoint& b) { return b.joint == &joint; }),
                         m_BrokenJoints.end());
    m_Joints.erase(it);
}

void KitScene::JointsBeforeTick(float dt)
{
    for (const std::unique_ptr<KitJoint>& j : m_Joints)
    {
        j->RefreshFramesIfMassMoved();
        j->BeforeTick(dt);
    }
}

void KitScene::JointsAfterTick()
{
    for (const std::unique_ptr<KitJoint>& j : m_Joints)
    {
        float force = 0.0F;
        if (j->m_State == kKitJointSimulating && j->CheckBreak(force))
        {
            j->m_State = kKitJointBroken;
            j->Unbuild();
            m_BrokenJoints.push_back({j.get(), force});
        }
    }
}

void KitScene::DeliverJointBreaks()
{
    std::vector<BrokenJoint> broken;
    broken.swap(m_BrokenJoints);
    for (const BrokenJoint& b : broken)
    {
        if (m_JointBreakReport != nullptr && m_JointBreakReport->OnJointBreak(b.force, *b.joint))
            ReleaseJoint(*b.joint);
    }
}
