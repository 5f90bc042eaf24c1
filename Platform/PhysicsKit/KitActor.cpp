#include <algorithm>
#include <atomic>
#include <cmath>
#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
bool IsIdentity(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-14F && std::fabs(q.w()) > 1.0F - 1e-7F;
}

float ShapeVolume(const KitShape& s)
{
    const float pi = 3.14159265F;
    switch (s.m_Type)
    {
        case kKitShapeBox: return 8.0F * s.m_Dimensions.x * s.m_Dimensions.y * s.m_Dimensions.z;
        case kKitShapeSphere: return 4.0F / 3.0F * pi * s.m_Radius * s.m_Radius * s.m_Radius;
        case kKitShapeCapsule: return pi * s.m_Radius * s.m_Radius * s.m_Height + 4.0F / 3.0F * pi * s.m_Radius * s.m_Radius * s.m_Radius;
        default:
        {
            btVector3 mn, mx;
            btTransform identity;
            identity.setIdentity();
            s.GetBtShape()->getAabb(identity, mn, mx);
            btVector3 e = mx - mn;
            return e.x() * e.y() * e.z();
        }
    }
}
}

KitActor::KitActor(KitScene& scene, const PhysicsKitActorDesc& desc) : m_Scene(scene), m_Group(desc.group)
{
    userData = desc.userData;
    SetComOffset(btTransform::getIdentity());
    m_KinematicTarget.setIdentity();
    m_EmptyShape = std::make_unique<btCompoundShape>(true, 0);
    if (desc.body != nullptr)
    {
        const PhysicsKitBodyDesc& b = *desc.body;
        m_BodyFlags = b.flags;
        m_Mass = b.mass;
        m_Inertia = b.massSpaceInertia;
        m_LinearDamping = b.linearDamping;
        m_AngularDamping = b.angularDamping;
        m_MaxAngularVelocity = b.maxAngularVelocity;
        m_SleepLinearVelocity = b.sleepLinearVelocity;
        m_SleepAngularVelocity = b.sleepAngularVelocity;
        m_SolverIterations = b.solverIterationCount;
        m_ContactReportThreshold = b.contactReportThreshold;
        SetComOffset(ToBtNormalised(b.massLocalPose));
        btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, m_EmptyShape.get(), btVector3(1, 1, 1));
        info.m_friction = 0.5F;
        uint32_t place = 0;
        void* room = scene.m_BodyStore.Take(place);
        m_Body = new (room) btRigidBody(info);
        m_Object = std::unique_ptr<btCollisionObject, KitStoreRelease<btCollisionObject>>(m_Body, KitStoreRelease<btCollisionObject>{&scene.m_BodyStore, place});
        scene.CountBodyIterations(m_SolverIterations, 1);
        m_Body->setDamping(0.0F, 0.0F); // damping of any size is applied by the kit's own tick
        const KitSDK& sdk = scene.m_SDK;
        float sleepLinear = m_SleepLinearVelocity >= 0.0F ? m_SleepLinearVelocity : std::sqrt(std::max(0.0F, sdk.m_SleepLinearSquared));
        float sleepAngular = m_SleepAngularVelocity >= 0.0F ? m_SleepAngularVelocity : std::sqrt(std::max(0.0F, sdk.m_SleepAngularSquared));
        m_Body->setSleepingThresholds(sleepLinear, sleepAngular);
    }
    else
    {
        m_Object = std::unique_ptr<btCollisionObject, KitStoreRelease<btCollisionObject>>(new btCollisionObject());
        m_Object->setCollisionShape(m_EmptyShape.get());
        m_Object->setCollisionFlags(m_Object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    m_Object->setUserPointer(this);
    m_Object->setUserIndex(KitObjectUserIndex(m_Group, m_Object->getCollisionShape()));
    m_Object->setUserIndex2(static_cast<int>(m_Serial));
    m_Object->setCollisionFlags(m_Object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);

    for (const PhysicsKitShapeDesc& s : desc.shapes)
    {
        m_Shapes.push_back(std::make_unique<KitShape>(*this, s));
        m_Shapes.back()->m_IndexInActor = (uint32_t)m_Shapes.size() - 1;
    }
    btTransform pose = ToBtNormalised(desc.globalPose);
    if (m_Body != nullptr)
    {
        bool hasInertia = m_Inertia.x > 0.0F || m_Inertia.y > 0.0F || m_Inertia.z > 0.0F;
        SetBodyTransform(pose);
        if (!hasInertia && !UpdateMassFromShapes(desc.density, m_Mass))
        {
            // Nothing solid to compute from: the given mass with unit inertia.
            m_Mass = m_Mass > 0.0F ? m_Mass : 1.0F;
            m_Inertia = Vector3f(1.0F, 1.0F, 1.0F);
        }
        ApplyMassToBody();
        ApplyBodyFlags();
        m_Body->setLinearVelocity(ToBt(desc.body->linearVelocity));
        m_Body->setAngularVelocity(ToBt(desc.body->angularVelocity));
    }
    SetBodyTransform(pose);
    RefreshFilterMasks();
    RebuildCollisionShape();
    AddToWorld();
    if (m_Body != nullptr && !IsKinematic())
        WakeUp(desc.body->wakeUpCounter);
}

KitActor::~KitActor()
{
    if (m_Body != nullptr)
        m_Scene.CountBodyIterations(m_SolverIterations, -1);
    RemoveFromWorld();
    m_Object->setCollisionShape(m_EmptyShape.get());
    m_Object->setUserIndex(KitObjectUserIndex(m_Group, m_EmptyShape.get()));
    m_Compound.reset();
    m_Shapes.clear();
    // Last: the shapes going may mark the sweep settings once more.
    std::erase(m_Scene.m_BodiesOutOfWorld, this);
    if (m_InKinematicList)
        std::erase(m_Scene.m_KinematicBodies, this);
    if (m_InTriggerList)
        std::erase(m_Scene.m_TriggerActors, this);
    if (m_InContinuousList)
        std::erase(m_Scene.m_ContinuousPending, this);
}

PhysicsKitScene& KitActor::GetScene() const { return m_Scene; }

void KitActor::SetGroup(uint16_t group)
{
    m_Group = group;
    m_Object->setUserIndex(KitObjectUserIndex(group, m_Object->getCollisionShape()));
    m_Scene.m_WorldChanged = true; // the pairs' report flags follow the group
}

btTransform KitActor::GetActorTransform() const
{
    return m_ComAtActorFrame ? m_Object->getWorldTransform() : m_Object->getWorldTransform() * m_ActorInComFrame;
}

Vector3f KitActor::GetGlobalPosition() const
{
    const btTransform& world = m_Object->getWorldTransform();
    return FromBt(m_ComAtActorFrame ? world.getOrigin() : world(m_ActorInComFrame.getOrigin()));
}

void KitActor::SetComOffset(const btTransform& offset)
{
    m_HasPlacedRotation = false;
    m_ComOffset = offset;
    m_ActorInComFrame = offset.inverse();
    m_ComAtActorFrame = offset.getOrigin().isZero() && offset.getBasis() == btMatrix3x3::getIdentity();
}

namespace
{
// Bullet keeps a body at its centre of mass: an actor frame whose centre lies
// past the float range would leave the body at infinity for good, and every
// Transform written from it. The actor's place read back from the centre is
// summed again, and a centre far off the actor's origin may overflow there
// too.
bool CentreComposesFinitely(const btTransform& actor, const btTransform& offset)
{
    const btTransform com = actor * offset;
    return IsFinite(FromBt(com.getOrigin())) && IsFinite(FromBt(com(offset.inverse().getOrigin())));
}
} // namespace

bool KitActor::CentreOfMassStaysFinite(const PhysicsKitPose& pose) const
{
    return m_ComAtActorFrame || CentreComposesFinitely(ToBtNormalised(pose), m_ComOffset);
}

void KitActor::SetBodyTransform(const btTransform& actorTransform)
{
    // Any thread may place actors of its own scene: the stamps stay unique.
    static std::atomic<uint64_t> s_PlacementStamps{0};
    placementStamp = s_PlacementStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    m_Scene.m_WorldChanged = true;
    if (!m_PlacedSinceScan)
    {
        m_PlacedSinceScan = true;
        m_PlacedIndex = static_cast<uint32_t>(m_Scene.m_PlacedActors.size());
        m_Scene.m_PlacedActors.push_back(this);
    }
    m_HasPlacedRotation = false;
    const btTransform t = m_ComAtActorFrame ? actorTransform : actorTransform * m_ComOffset;
    if (m_Body != nullptr)
    {
        m_Body->setCenterOfMassTransform(t);
        KitForgetForeseenPose(*m_Body);
        // A sleeping body keeps this pose until it moves again.
        m_StepStartTransform = t;
    }
    else
        m_Object->setWorldTransform(t);
    // Queries see the new place at once, also for static objects that Bullet never refreshes itself.
    if (m_InWorld)
        m_Scene.RefreshBounds(*m_Object);
}

void KitActor::AddToWorld()
{
    m_Scene.m_WorldChanged = true;
    if (m_InWorld)
        return;
    MarkContinuousDirty(); // a new proxy: its sweep mask is set again
    if (m_Body != nullptr)
    {
        m_Scene.World().addRigidBody(m_Body);
        std::erase(m_Scene.m_BodiesOutOfWorld, this);
    }
    else
    {
        // Static shapes in Bullet's static group: a body's sweep may be limited to them.
        m_Scene.World().addCollisionObject(m_Object.get(), btBroadphaseProxy::StaticFilter,
                                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Asleep as Bullet puts its own static bodies, so that a pair of a
        // static shape and a sleeping body runs no narrow phase.
        m_Object->setActivationState(ISLAND_SLEEPING);
    }
    m_InWorld = true;
    m_Scene.RefreshBounds(*m_Object);
}

void KitActor::RemoveFromWorld()
{
    m_Scene.m_WorldChanged = true;
    if (!m_InWorld)
        return;
    if (m_Body != nullptr)
    {
        m_Scene.World().removeRigidBody(m_Body);
        m_Scene.m_BodiesOutOfWorld.push_back(this);
    }
    else
        m_Scene.World().removeCollisionObject(m_Object.get());
    m_InWorld = false;
}

void KitActor::RebuildCollisionShape()
{
    m_Scene.m_WorldChanged = true;
    MarkContinuousDirty();
    bool wasInWorld = m_InWorld;
    RemoveFromWorld();
    btTransform toCom = m_ComOffset.inverse();
    std::unique_ptr<btCompoundShape> old = std::move(m_Compound);
    if (m_Shapes.empty())
        m_Object->setCollisionShape(m_EmptyShape.get());
    else if (m_Shapes.size() == 1 && IsIdentity(toCom * m_Shapes[0]->m_Local * m_Shapes[0]->m_BtOffset))
        m_Object->setCollisionShape(m_Shapes[0]->GetBtShape()); // one shape at the body frame needs no compound
    else
    {
        m_Compound = std::make_unique<btCompoundShape>(true, (int)m_Shapes.size());
        for (const std::unique_ptr<KitShape>& s : m_Shapes)
            m_Compound->addChildShape(toCom * s->m_Local * s->m_BtOffset, s->GetBtShape());
        m_Object->setCollisionShape(m_Compound.get());
    }
    m_Object->setUserIndex(KitObjectUserIndex(m_Group, m_Object->getCollisionShape()));
    if (wasInWorld)
        AddToWorld();
}

void KitActor::RefreshFilterMasks()
{
    m_Scene.m_WorldChanged = true;
    MarkContinuousDirty();
    m_SolidGroups = 0;
    m_TouchableGroups = 0;
    m_HasTriggers = false;
    for (const std::unique_ptr<KitShape>& s : m_Shapes)
    {
        if (s->IsTrigger())
        {
            m_HasTriggers = true;
            continue;
        }
        if (s->IsProbe())
            continue;
        m_SolidGroups |= 1U << s->m_Group;
        m_TouchableGroups |= m_Scene.GroupRow(s->m_Group);
    }
    if (m_HasTriggers != m_InTriggerList)
    {
        m_InTriggerList = m_HasTriggers;
        if (m_InTriggerList)
            m_Scene.m_TriggerActors.push_back(this);
        else
            std::erase(m_Scene.m_TriggerActors, this);
    }
    if (m_InWorld)
    {
        // New proxies pair again under the new filter.
        m_Scene.World().refreshBroadphaseProxy(m_Object.get());
        m_Scene.RefreshBounds(*m_Object);
    }
}

// ---- pose ----

bool KitActor::SetGlobalPose(const PhysicsKitPose& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "actor pose is not valid");
        return false;
    }
    if (!CentreOfMassStaysFinite(pose))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "actor pose would put the body's centre of mass beyond the float range");
        return false;
    }
    const Quaternionf& q = pose.rotation;
    const bool sameRotation = m_HasPlacedRotation && q.x == m_PlacedRotation.x && q.y == m_PlacedRotation.y &&
                              q.z == m_PlacedRotation.z && q.w == m_PlacedRotation.w;
    if (sameRotation)
    {
        // A static shape moved by its Transform mostly keeps its rotation:
        // the basis already made from it stays.
        btTransform t = m_Object->getWorldTransform();
        t.setOrigin(ToBt(pose.position));
        SetBodyTransform(t);
    }
    else
        SetBodyTransform(ToBtNormalised(pose));
    // Only a static actor's basis stays as placed; a body turns in the steps.
    m_HasPlacedRotation = m_Body == nullptr && m_ComAtActorFrame;
    m_PlacedRotation = q;
    return true;
}

void KitActor::ReturnToSimulation()
{
    // A body whose bounds, with the tick's motion, went past the broadphase's
    // range is out of the simulation for good (see KitRefreshBounds).
    if (m_Body != nullptr && m_Body->getActivationState() == DISABLE_SIMULATION)
        WakeUp(kKitDefaultWakeCounter);
}

bool KitActor::SetGlobalPosition(const Vector3f& position)
{
    PhysicsKitPose pose = GetGlobalPose();
    pose.position = position;
    return SetGlobalPose(pose);
}

bool KitActor::SetGlobalOrientation(const Quaternionf& rotation)
{
    PhysicsKitPose pose = GetGlobalPose();
    pose.rotation = rotation;
    return SetGlobalPose(pose);
}

bool KitActor::MoveGlobalPose(const PhysicsKitPose& pose)
{
    if (!IsKinematic() || !IsValidPose(pose))
    {
        KIT_ERROR(kKitErrorInvalidOperation, "kinematic move needs a kinematic body and a valid pose");
        return false;
    }
    if (!CentreOfMassStaysFinite(pose))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "kinematic move would put the body's centre of mass beyond the float range");
        return false;
    }
    m_KinematicTarget = ToBtNormalised(pose);
    m_HasKinematicTarget = true;
    return true;
}

bool KitActor::MoveGlobalPosition(const Vector3f& position)
{
    PhysicsKitPose pose = m_HasKinematicTarget ? FromBt(m_KinematicTarget) : GetGlobalPose();
    pose.position = position;
    return MoveGlobalPose(pose);
}

bool KitActor::MoveGlobalOrientation(const Quaternionf& rotation)
{
    PhysicsKitPose pose = m_HasKinematicTarget ? FromBt(m_KinematicTarget) : GetGlobalPose();
    pose.rotation = rotation;
    return MoveGlobalPose(pose);
}

// ---- velocities and damping ----

void KitActor::WakeForVelocity(const Vector3f& velocity)
{
    // Bullet keeps a sleeping body's velocity and does not move it: a body
    // given a speed wakes, as a push with wake-up does.
    if (IsSleeping() && (velocity.x != 0.0F || velocity.y != 0.0F || velocity.z != 0.0F))
        WakeUp(kKitDefaultWakeCounter);
    // A new speed brings back a body Bullet took out for its speed.
    ReturnToSimulation();
}

bool KitActor::SetLinearVelocity(const Vector3f& velocity)
{
    if (m_Body == nullptr || !IsFinite(velocity))
        return false;
    WakeForVelocity(velocity);
    m_Body->setLinearVelocity(ToBt(velocity) * m_Body->getLinearFactor()); // locked axes keep no speed
    return true;
}

Vector3f KitActor::GetLinearVelocity() const { return m_Body != nullptr ? FromBt(m_Body->getLinearVelocity()) : Vector3f(); }

bool KitActor::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Body == nullptr || !IsFinite(velocity))
        return false;
    WakeForVelocity(velocity);
    m_Body->setAngularVelocity(ToBt(velocity) * m_Body->getAngularFactor());
    return true;
}

Vector3f KitActor::GetAngularVelocity() const { return m_Body != nullptr ? FromBt(m_Body->getAngularVelocity()) : Vector3f(); }

bool KitActor::SetLinearDamping(float damping)
{
    if (m_Body == nullptr || !IsFinite(damping) || damping < 0.0F)
        return false;
    m_LinearDamping = damping;
    return true;
}

bool KitActor::SetAngularDamping(float damping)
{
    if (m_Body == nullptr || !IsFinite(damping) || damping < 0.0F)
        return false;
    m_AngularDamping = damping;
    return true;
}

bool KitActor::SetMaxAngularVelocity(float maxVelocity)
{
    if (m_Body == nullptr || !IsFinite(maxVelocity))
        return false;
    m_MaxAngularVelocity = maxVelocity;
    return true;
}

// ---- mass ----

void KitActor::ApplyMassToBody()
{
    if (m_Body == nullptr)
        return;
    if (IsKinematic())
        m_Body->setMassProps(0.0F, btVector3(0, 0, 0));
    else
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
    m_Body->updateInertiaTensor();
    // Bullet's implicit gyroscopic term solves a 3x3 system of the inertia
    // whose determinant (the inertia cubed) leaves the float range for a very
    // heavy body and turns its spin into NaN; such a body turns without it.
    constexpr float kLargestGyroscopicInertia = 1e10F;
    const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    const bool tooHeavy = std::max({m_Inertia.x, m_Inertia.y, m_Inertia.z}) > kLargestGyroscopicInertia;
    m_Body->setFlags(tooHeavy ? (m_Body->getFlags() & ~gyroscopic) : (m_Body->getFlags() | gyroscopic));
    // Bullet's gravity force is the new mass times the gravity: it may leave
    // the float range now, or come back into it.
    if (GravityForceOverflows() != m_KitGravity)
        ApplyBodyGravity();
}

bool KitActor::SetMass(float mass)
{
    if (m_Body == nullptr || !IsFinite(mass) || mass <= 0.0F)
        return false;
    m_Mass = mass;
    ApplyMassToBody();
    return true;
}

bool KitActor::SetMassSpaceInertiaTensor(const Vector3f& inertia)
{
    if (m_Body == nullptr || !IsFinite(inertia) || inertia.x < 0.0F || inertia.y < 0.0F || inertia.z < 0.0F)
        return false;
    m_Inertia = inertia;
    ApplyMassToBody();
    return true;
}

bool KitActor::SetCMassOffsetLocalPose(const PhysicsKitPose& pose)
{
    if (m_Body == nullptr || !IsValidPose(pose))
        return false;
    btTransform actor = GetActorTransform();
    SetComOffset(ToBtNormalised(pose));
    SetBodyTransform(actor);
    RebuildCollisionShape();
    return true;
}

Vector3f KitActor::GetCMassGlobalPosition() const { return FromBt(m_Object->getWorldTransform().getOrigin()); }

bool KitActor::UpdateMassFromShapes(float density, float totalMass)
{
    if (m_Body == nullptr || !IsFinite(density) || !IsFinite(totalMass) || density < 0.0F || totalMass < 0.0F ||
        (density <= 0.0F && totalMass <= 0.0F))
        return false;
    std::vector<const KitShape*> solid;
    for (const std::unique_ptr<KitShape>& s : m_Shapes)
        if (s->IsSolid())
            solid.push_back(s.get());
    if (solid.empty())
        return false;
    std::vector<btScalar> masses;
    float volumeSum = 0.0F;
    for (const KitShape* s : solid)
    {
        masses.push_back(ShapeVolume(*s));
        volumeSum += masses.back();
    }
    float massSum = 0.0F;
    for (btScalar& m : masses)
    {
        if (totalMass > 0.0F)
            m = volumeSum > 0.0F ? totalMass * m / volumeSum : totalMass / (float)masses.size();
        else
            m *= density;
        massSum += m;
    }
    if (!(massSum > 0.0F) || !std::isfinite(massSum))
        return false;
    btCompoundShape compound(false, (int)solid.size());
    for (const KitShape* s : solid)
        compound.addChildShape(s->m_Local * s->m_BtOffset, s->GetBtShape());
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (!IsValidPose(FromBt(principal)) || !IsFinite(FromBt(inertia)) || !CentreComposesFinitely(GetActorTransform(), principal))
    {
        // Shapes this wide turn the squares of their sizes into infinities
        // and their principal axes into NaN, or put the centre past the
        // float range at the body's place, which would carry the body's pose
        // along: the mass is taken, centre and inertia stay as they were.
        // Said last: the message's handler may release the actor.
        m_Mass = massSum;
        ApplyMassToBody();
        KIT_ERROR(kKitErrorInvalidParameter, "shapes too large for an inertia: the body keeps its centre of mass and inertia");
        return false;
    }
    btTransform actor = GetActorTransform();
    m_Mass = massSum;
    m_Inertia = FromBt(inertia);
    SetComOffset(principal);
    SetBodyTransform(actor);
    ApplyMassToBody();
    RebuildCollisionShape();
    return true;
}

// ---- forces ----

bool KitActor::ApplyAsForce(const btVector3& value, int32_t mode, bool wakeUp, bool torque)
{
    if (m_Body == nullptr || IsKinematic() || mode < kKitForce || mode > kKitAcceleration || !std::isfinite(value.x()) ||
        !std::isfinite(value.y()) || !std::isfinite(value.z()))
        return false;
    const btVector3 force0 = m_Body->getTotalForce();
    const btVector3 torque0 = m_Body->getTotalTorque();
    const btVector3 linear0 = m_Body->getLinearVelocity();
    const btVector3 angular0 = m_Body->getAngularVelocity();
    if (!torque)
    {
        switch (mode)
        {
            case kKitForce: m_Body->applyCentralForce(value); break;
            case kKitAcceleration: m_Body->applyCentralForce(value * m_Mass); break;
            case kKitImpulse:
            case kKitSmoothImpulse: m_Body->applyCentralImpulse(value); break;
            default: m_Body->setLinearVelocity(m_Body->getLinearVelocity() + value * m_Body->getLinearFactor()); break;
        }
    }
    else
    {
        switch (mode)
        {
            case kKitForce: m_Body->applyTorque(value); break;
            case kKitImpulse:
            case kKitSmoothImpulse: m_Body->applyTorqueImpulse(value); break;
            case kKitAcceleration:
            {
                btMatrix3x3 inverse = m_Body->getInvInertiaTensorWorld();
                if (std::fabs(inverse.determinant()) > 1e-20F)
                    m_Body->applyTorque(inverse.inverse() * value);
                break;
            }
            default: m_Body->setAngularVelocity(m_Body->getAngularVelocity() + value * m_Body->getAngularFactor()); break;
        }
    }
    // A finite push can still overflow (an acceleration times the mass, an
    // impulse on a tiny mass, a second of the summed force): Bullet takes a
    // body of infinite speed out of the simulation for good.
    if (!MotionStaysFinite(1.0F))
    {
        m_Body->clearForces();
        m_Body->applyCentralForce(force0);
        m_Body->applyTorque(torque0);
        m_Body->setLinearVelocity(linear0);
        m_Body->setAngularVelocity(angular0);
        KIT_ERROR(kKitErrorInvalidParameter, "force would make the body's motion leave the float range");
        return false;
    }
    if (wakeUp && IsSleeping())
        WakeUp(kKitDefaultWakeCounter);
    return true;
}

bool KitActor::MotionStaysFinite(float seconds) const
{
    // The same arithmetic as Bullet's solver: a second's change, then scaled.
    const btVector3 linear = m_Body->getLinearVelocity() + m_Body->getTotalForce() * m_Body->getInvMass() * seconds;
    const btVector3 angular = m_Body->getAngularVelocity() + m_Body->getTotalTorque() * m_Body->getInvInertiaTensorWorld() * seconds;
    return IsFinite(FromBt(linear)) && IsFinite(FromBt(angular));
}

void KitActor::LimitAngularSpeed()
{
    const float maxAngular = m_MaxAngularVelocity >= 0.0F ? m_MaxAngularVelocity : m_Scene.m_SDK.m_MaxAngularVelocity;
    const btVector3 w = m_Body->getAngularVelocity();
    if (!IsFinite(FromBt(w)))
        return;
    if (std::isfinite(w.length2()))
    {
        const float speed = w.length();
        if (speed > maxAngular && speed > 0.0F)
            m_Body->setAngularVelocity(w * (maxAngular / speed));
        return;
    }
    // The length itself overflows: take the direction from the spin scaled
    // down by its largest component.
    const btVector3 scaled = w / w.absolute()[w.absolute().maxAxis()];
    m_Body->setAngularVelocity(scaled * (maxAngular / scaled.length()));
}

bool KitActor::AddForce(const Vector3f& force, int32_t mode, bool wakeUp) { return ApplyAsForce(ToBt(force), mode, wakeUp, false); }
bool KitActor::AddLocalForce(const Vector3f& force, int32_t mode, bool wakeUp) { return ApplyAsForce(GetActorTransform().getBasis() * ToBt(force), mode, wakeUp, false); }
bool KitActor::AddTorque(const Vector3f& torque, int32_t mode, bool wakeUp) { return ApplyAsForce(ToBt(torque), mode, wakeUp, true); }
bool KitActor::AddLocalTorque(const Vector3f& torque, int32_t mode, bool wakeUp) { return ApplyAsForce(GetActorTransform().getBasis() * ToBt(torque), mode, wakeUp, true); }

// ---- flags ----

void KitActor::ApplyBodyFlags()
{
    if (m_Body == nullptr)
        return;
    ApplyBodyGravity();
    m_Body->setLinearFactor(btVector3((m_BodyFlags & kKitBodyFrozenPositionX) ? 0 : 1, (m_BodyFlags & kKitBodyFrozenPositionY) ? 0 : 1,
                                      (m_BodyFlags & kKitBodyFrozenPositionZ) ? 0 : 1));
    m_Body->setAngularFactor(btVector3((m_BodyFlags & kKitBodyFrozenRotationX) ? 0 : 1, (m_BodyFlags & kKitBodyFrozenRotationY) ? 0 : 1,
                                       (m_BodyFlags & kKitBodyFrozenRotationZ) ? 0 : 1));
    int collisionFlags = m_Body->getCollisionFlags();
    if (IsKinematic())
    {
        m_Body->setCollisionFlags(collisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_Body->setCollisionFlags(collisionFlags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
            m_Body->forceActivationState(ACTIVE_TAG);
    }
    // Bullet counts a kinematic body (of no mass) among its static objects:
    // the scene lists them for the passes of each tick.
    if (IsKinematic() != m_InKinematicList)
    {
        m_InKinematicList = IsKinematic();
        if (m_InKinematicList)
            m_Scene.m_KinematicBodies.push_back(this);
        else
            std::erase(m_Scene.m_KinematicBodies, this);
    }
}

void KitActor::ApplyGravity()
{
    if (m_Body != nullptr && (m_BodyFlags & kKitBodyDisableGravity) == 0)
        ApplyBodyGravity();
}

bool KitActor::GravityForceOverflows() const
{
    if (m_Body == nullptr || m_Body->getInvMass() == 0.0F || (m_BodyFlags & kKitBodyDisableGravity) != 0)
        return false;
    // Bullet works the force out from the mass it was given and from its inverse.
    const btVector3 gravity = ToBt(m_Scene.GetGravity());
    return !IsFinite(FromBt(gravity * m_Mass)) || !IsFinite(FromBt(gravity * (1.0F / m_Body->getInvMass())));
}

void KitActor::ApplyBodyGravity()
{
    const bool disabled = (m_BodyFlags & kKitBodyDisableGravity) != 0;
    m_KitGravity = !disabled && GravityForceOverflows();
    if (disabled || m_KitGravity)
    {
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(ToBt(m_Scene.GetGravity()));
    }
}

btVector3 KitActor::KitGravityChange(float dt) const
{
    // An acceleration: the mass plays no part. A locked axis gains nothing
    // (not even the NaN of an infinite change times its zero factor).
    const btVector3 change = ToBt(m_Scene.GetGravity()) * dt;
    const btVector3& factor = m_Body->getLinearFactor();
    return btVector3(factor.x() != 0.0F ? change.x() * factor.x() : 0.0F, factor.y() != 0.0F ? change.y() * factor.y() : 0.0F,
                     factor.z() != 0.0F ? change.z() * factor.z() : 0.0F);
}

void KitActor::ChangeBodyFlags(uint32_t flags)
{
    if (m_Body == nullptr || flags == m_BodyFlags)
        return;
    bool kinematicChanges = ((flags ^ m_BodyFlags) & kKitBodyKinematic) != 0;
    if (!kinematicChanges)
    {
        m_BodyFlags = flags;
        ApplyBodyFlags();
        return;
    }
    // Bullet keeps a body's kind in its broadphase entry and islands: switch by removing and re-adding.
    btTransform actor = GetActorTransform();
    bool wasInWorld = m_InWorld;
    RemoveFromWorld();
    m_BodyFlags = flags;
    m_HasKinematicTarget = false;
    ApplyMassToBody();
    ApplyBodyFlags();
    SetBodyTransform(actor);
    if (wasInWorld)
        AddToWorld();
    if (!IsKinematic())
        WakeUp(kKitDefaultWakeCounter);
}

// ---- sleep ----

bool KitActor::IsSleeping() const { return m_Body != nullptr && m_Body->getActivationState() == ISLAND_SLEEPING; }

void KitActor::WakeUp(float wakeCounter)
{
    if (m_Body == nullptr || !IsFinite(wakeCounter) || wakeCounter < 0.0F)
        return;
    if (!IsKinematic())
    {
        m_Body->forceActivationState(ACTIVE_TAG);
        // Bullet counts the time at rest upwards; the body sleeps once it passes the wake time.
        m_Body->setDeactivationTime(kKitDefaultWakeCounter - wakeCounter);
    }
    m_WakeCounter = wakeCounter;
}

void KitActor::PutToSleep()
{
    if (m_Body == nullptr || IsKinematic())
        return;
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->forceActivationState(ISLAND_SLEEPING);
    KitForgetForeseenPose(*m_Body);
    // Asleep, it stays here until it moves again.
    m_StepStartTransform = m_Body->getWorldTransform();
    m_WakeCounter = 0.0F;
}

float KitActor::GetWakeCounter() const
{
    if (m_Body == nullptr || IsSleeping())
        return 0.0F;
    return m_WakeCounter;
}

// ---- the kit's own part of each step ----

bool KitActor::BeforeTick(float dt, bool gravityApplied)
{
    if (m_Body == nullptr)
        return false;
    btVector3 startLinear = m_Body->getLinearVelocity();
    if (IsSimulatedBody() && m_Body->isActive())
    {
        // Damping of any size: exact exponential decay over the step.
        // The factors stay while the tick's length and the dampings do.
        if (dt != m_DampedTick || m_LinearDamping != m_DampedLinear || m_AngularDamping != m_DampedAngular)
        {
            m_DampedTick = dt;
            m_DampedLinear = m_LinearDamping;
            m_DampedAngular = m_AngularDamping;
            m_LinearDampingFactor = std::exp(-m_LinearDamping * dt);
            m_AngularDampingFactor = std::exp(-m_AngularDamping * dt);
        }
        if (m_LinearDamping > 0.0F)
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() * m_LinearDampingFactor);
        if (m_AngularDamping > 0.0F)
            m_Body->setAngularVelocity(m_Body->getAngularVelocity() * m_AngularDampingFactor);
        // Bullet's tick squares the spin: a finite one whose square leaves the
        // float range turns into NaN there for good, so it is limited first.
        if (!std::isfinite(m_Body->getAngularVelocity().length2()))
            LimitAngularSpeed();
        // The speed the tick starts with, before gravity's part of it.
        startLinear = m_Body->getLinearVelocity();
        // Bullet's gravity force over the tick (in the summed force once
        // applied) could take a speed near the float limit past it: the kit
        // pulls such a body itself from now on, as it does a body whose force overflows.
        if (!m_KitGravity && m_InWorld && (m_BodyFlags & kKitBodyDisableGravity) == 0 &&
            !IsFinite(FromBt(startLinear + m_Body->getGravity() * m_Body->getLinearFactor() * m_Body->getInvMass() * dt)))
        {
            if (gravityApplied)
                m_Body->clearGravity();
            m_KitGravity = true;
            m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            m_Body->setGravity(btVector3(0, 0, 0));
        }
        if (m_KitGravity && m_InWorld)
        {
            // Speed of any size gains gravity's change up to the float
            // limit, and is held there (said once while it is).
            btVector3 linear = startLinear + KitGravityChange(dt);
            const bool held = !IsFinite(FromBt(linear));
            if (held)
            {
                for (int k = 0; k < 3; ++k)
                    linear[k] = std::clamp(linear[k], -kKitLargestFloat, kKitLargestFloat);
                if (!m_GravityLimitReported)
                    KIT_ERROR(kKitErrorInvalidParameter,
                              "gravity would make the body's speed leave the float range: it is held at the largest float");
            }
            m_GravityLimitReported = held;
            m_Body->setLinearVelocity(linear);
        }
        // A push checked as a second of force can still overflow over a
        // longer tick: the pushes are dropped, the body keeps its gravity.
        if (!MotionStaysFinite(dt))
        {
            m_Body->clearForces();
            if (gravityApplied)
                m_Body->applyGravity();
            KIT_ERROR(kKitErrorInvalidParameter, "force would make the body's motion leave the float range");
        }
    }
    m_TickStartLinear = startLinear;
    m_TickStartAngular = m_Body->getAngularVelocity();
    m_TickStartStamp = m_Scene.m_TickStamp;
    return IsKinematic() || m_Body->isActive();
}

btVector3 KitActor::TickStartVelocityAt(const btVector3& point) const
{
    if (m_Body == nullptr)
        return btVector3(0, 0, 0);
    const btVector3 offset = point - m_Body->getCenterOfMassPosition();
    // Asleep as the tick began (woken within it): nothing of the tick has
    // changed its speeds yet, they are those it began with.
    if (m_TickStartStamp != m_Scene.m_TickStamp)
        return m_Body->getLinearVelocity() + m_Body->getAngularVelocity().cross(offset);
    return m_TickStartLinear + m_TickStartAngular.cross(offset);
}

void KitActor::MarkContinuousDirty()
{
    m_ContinuousDirty = true;
    if (m_Body != nullptr && !m_InContinuousList)
    {
        m_InContinuousList = true;
        m_Scene.m_ContinuousPending.push_back(this);
    }
}

bool KitActor::AfterTick(float dt)
{
    if (m_Body == nullptr)
        return false;
    if (IsKinematic())
    {
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        return true;
    }
    // Bullet keeps no speed on a sleeping body.
    if (IsSleeping())
    {
        m_WakeCounter = 0.0F;
        return false;
    }
    LimitAngularSpeed();
    m_WakeCounter = std::max(0.0F, kKitDefaultWakeCounter - m_Body->getDeactivationTime());
    return true;
}

void KitActor::NoteStepStart()
{
    // Only awake bodies move between steps (sleeping ones are placed by hand
    // alone, which notes the pose itself).
    if (m_Body != nullptr && m_Body->isActive())
        m_StepStartTransform = m_Body->getWorldTransform();
}

PhysicsKitPose KitActor::GetPoseBeforeStep() const
{
    if (m_Body == nullptr)
        return GetGlobalPose();
    return FromBt(m_ComAtActorFrame ? m_StepStartTransform : m_StepStartTransform * m_ActorInComFrame);
}

void KitActor::ApplyKinematicTarget()
{
    if (!m_HasKinematicTarget || !IsKinematic())
        return;
    m_HasKinematicTarget = false;
    m_Scene.m_WorldChanged = true;
    // Bullet turns the way from the last pose to this one into the body's velocity for the step.
    m_Body->setWorldTransform(m_KinematicTarget * m_ComOffset);
    if (m_InWorld)
        m_Scene.RefreshBounds(*m_Body);
}

void KitActor::UpdateContinuousCollision(bool enabled)
{
    if (!IsSimulatedBody() || (!m_ContinuousDirty && enabled == m_ContinuousEnabled))
        return;
    m_ContinuousDirty = false;
    m_ContinuousEnabled = enabled;
    float radius = 0.0F;
    bool againstBodies = false;
    if (enabled)
        for (const std::unique_ptr<KitShape>& s : m_Shapes)
            if (s->m_Skeleton != nullptr && s->m_Skeleton->m_SweepRadius > 0.0F)
            {
                radius = radius == 0.0F ? s->m_Skeleton->m_SweepRadius : std::min(radius, s->m_Skeleton->m_SweepRadius);
                againstBodies = againstBodies || (s->m_Flags & kKitShapeDynamicDynamicCCD) != 0;
            }
    // Sweeps start once the body moves farther than its skeleton is thick in one step.
    m_Body->setCcdMotionThreshold(radius);
    m_Body->setCcdSweptSphereRadius(radius);
    // Only the sweep reads the proxy's mask (the kit's pair filter decides
    // pairs): static shapes only, unless a shape asks for bodies too.
    if (btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle())
        proxy->m_collisionFilterMask = againstBodies || radius == 0.0F ? btBroadphaseProxy::AllFilter : btBroadphaseProxy::StaticFilter;
}

bool KitActor::SaveBodyDesc(PhysicsKitBodyDesc& desc) const
{
    if (m_Body == nullptr)
        return false;
    desc.massLocalPose = FromBt(m_ComOffset);
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = GetLinearVelocity();
    desc.angularVelocity = GetAngularVelocity();
    desc.wakeUpCounter = GetWakeCounter();
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLinearVelocity;
    desc.sleepAngularVelocity = m_SleepAngularVelocity;
    desc.solverIterationCount = m_SolverIterations;
    desc.contactReportThreshold = m_ContactReportThreshold;
    desc.flags = m_BodyFlags;
    return true;
}

// ---- shapes ----

PhysicsKitShape* KitActor::CreateShape(const PhysicsKitShapeDesc& desc)
{
    if (!desc.IsValid() || (desc.type == kKitShapeHeightField && m_Body != nullptr))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid shape description");
        return nullptr;
    }
    m_Shapes.push_back(std::make_unique<KitShape>(*this, desc));
    m_Shapes.back()->m_IndexInActor = (uint32_t)m_Shapes.size() - 1;
    RebuildCollisionShape();
    RefreshFilterMasks();
    return m_Shapes.back().get();
}

void KitActor::ReleaseShape(PhysicsKitShape& shape)
{
    auto it = std::find_if(m_Shapes.begin(), m_Shapes.end(), [&](const std::unique_ptr<KitShape>& s) { return s.get() == &shape; });
    if (it == m_Shapes.end())
    {
        KIT_ERROR(kKitErrorInvalidOperation, "shape does not belong to this actor");
        return;
    }
    m_Scene.ForgetShape(**it);
    std::unique_ptr<KitShape> released = std::move(*it);
    m_Shapes.erase(it);
    for (uint32_t i = 0; i < m_Shapes.size(); ++i)
        m_Shapes[i]->m_IndexInActor = i;
    RebuildCollisionShape(); // the Bullet shape leaves the object before it is destroyed
    RefreshFilterMasks();
}

void KitActor::ApplyForceAtPoint(const btVector3& force, const btVector3& point)
{
    if (!IsSimulatedBody())
        return;
    m_Body->activate(true);
    m_Body->applyForce(force, point - m_Body->getCenterOfMassPosition());
}

bool KitActor::ApplyImpulseAtPoint(const btVector3& impulse, const btVector3& point, bool report)
{
    if (!IsSimulatedBody())
        return true;
    // A wheel's or spring's push from finite settings can still overflow (a
    // suspension target near the float limit): Bullet would carry the NaN
    // speed on. It is dropped, as an overflowing push is.
    const btVector3 r = point - m_Body->getCenterOfMassPosition();
    const btVector3 push = impulse * m_Body->getLinearFactor();
    const btVector3 linear = m_Body->getLinearVelocity() + push * m_Body->getInvMass();
    const btVector3 angular = m_Body->getAngularVelocity() + m_Body->getInvInertiaTensorWorld() * r.cross(push) * m_Body->getAngularFactor();
    if (!IsFinite(FromBt(linear)) || !IsFinite(FromBt(angular)))
    {
        if (report)
            KIT_ERROR(kKitErrorInvalidParameter, "force would make the body's motion leave the float range");
        return false;
    }
    m_Body->activate(true);
    m_Body->applyImpulse(impulse, r);
    return true;
}
