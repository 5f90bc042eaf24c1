#include <algorithm>
#include "Platform/PhysicsKit/KitInternal.h"

namespace
{
const KitActor* ActorOfObject(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<const KitActor*>(object->getUserPointer()) : nullptr;
}

// The shape a point was made by, from the indices the contact-added callback stored.
const KitShape* PointShape(const KitActor& actor, uint32_t storedIndex)
{
    if (storedIndex == 0 || storedIndex > actor.m_Shapes.size())
        return nullptr;
    return actor.m_Shapes[storedIndex - 1].get();
}

bool IsAnisotropic(const PhysicsKitMaterialDesc& m) { return KitIsAnisotropic(m); }

bool SameStaticAndDynamicFriction(const PhysicsKitMaterialDesc& m)
{
    return m.staticFriction == m.dynamicFriction;
}

// The material's direction of anisotropy in the world, in the contact plane
// of normal n, unit length; zero when the direction stands (nearly) on the plane's normal.
btVector3 AxisInContactPlane(const KitShape& shape, const PhysicsKitMaterialDesc& m, const btVector3& n)
{
    const btVector3 world = shape.GetWorldTransform().getBasis() * ToBt(m.directionOfAnisotropy).normalized();
    const btVector3 inPlane = world - n * world.dot(n);
    const float length2 = inPlane.length2();
    return length2 > 1e-4F ? inPlane / std::sqrt(length2) : btVector3(0, 0, 0);
}

// One material's coefficient along a unit direction t of the contact plane:
// the direction's own value along the axis, the other one across it, and
// between them by the square of the cosine.
float CoefficientAlong(const KitSolver::AnisotropicPoint& p, int side, const btVector3& t)
{
    const float c = p.axis[side].dot(t);
    const float c2 = c * c;
    return p.along[side] * c2 + p.across[side] * (1.0F - c2);
}

// Chooses each point's friction; true when some point of the manifold has an anisotropic material.
// The actors are read only for a point whose friction is to be chosen.
bool ChooseFriction(const KitScene& scene, const btPersistentManifold& manifold, std::vector<KitSolver::AnisotropicPoint>& anisotropic)
{
    const KitActor* a0 = ActorOfObject(manifold.getBody0());
    const KitActor* a1 = ActorOfObject(manifold.getBody1());
    if (a0 == nullptr || a1 == nullptr)
        return false;
    const uint32_t revision = KitMaterialRevision();
    bool any = false;
    for (int i = 0; i < manifold.getNumContacts(); ++i)
    {
        btManifoldPoint& point = const_cast<btPersistentManifold&>(manifold).getContactPoint(i);
        point.m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
        const uintptr_t stored = reinterpret_cast<uintptr_t>(point.m_userPersistentData);
        // Set for a pair with nothing to choose, and no material changed
        // since: the point keeps its friction (its shapes are not looked up).
        if (KitPointWord::IsSettled(stored, revision))
            continue;
        const KitShape* s0 = PointShape(*a0, KitPointWord::Shape0(stored));
        const KitShape* s1 = PointShape(*a1, KitPointWord::Shape1(stored));
        if (s0 == nullptr || s1 == nullptr)
            continue;
        const PhysicsKitMaterialDesc& m0 = scene.MaterialForIndex(s0->m_Material).m_Desc;
        const PhysicsKitMaterialDesc& m1 = scene.MaterialForIndex(s1->m_Material).m_Desc;
        if (KitFrictionNeedsNoChoice(m0, m1))
        {
            // The same either way: set once under this revision.
            point.m_combinedFriction = KitCombinedFriction(m0, m1, false);
            point.m_userPersistentData = reinterpret_cast<void*>(
                KitPointWord::Make(KitPointWord::Shape0(stored), KitPointWord::Shape1(stored), revision, true));
            continue;
        }
        const bool anisotropicPair = IsAnisotropic(m0) || IsAnisotropic(m1);
        // Whether the point holds matters only where static and dynamic
        // friction differ (most materials have them equal).
        bool holds = false;
        if (anisotropicPair || !SameStaticAndDynamicFriction(m0) || !SameStaticAndDynamicFriction(m1))
        {
            const btVector3 relative =
                a0->TickStartVelocityAt(point.getPositionWorldOnA()) - a1->TickStartVelocityAt(point.getPositionWorldOnB());
            const btVector3& normal = point.m_normalWorldOnB;
            const btVector3 tangential = relative - normal * relative.dot(normal);
            holds = tangential.length2() < KitSolver::kStaticFrictionSpeed * KitSolver::kStaticFrictionSpeed;
        }
        point.m_combinedFriction = KitCombinedFriction(m0, m1, holds);
        if (!anisotropicPair || ((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0)
            continue;
        const btVector3& n = point.m_normalWorldOnB;
        KitSolver::AnisotropicPoint p{&point, {}, {}, {}, std::max(m0.frictionCombineMode, m1.frictionCombineMode)};
        const KitShape* shapes[2] = {s0, s1};
        const PhysicsKitMaterialDesc* materials[2] = {&m0, &m1};
        for (int side = 0; side < 2; ++side)
        {
            const PhysicsKitMaterialDesc& m = *materials[side];
            p.across[side] = holds ? m.staticFriction : m.dynamicFriction;
            p.along[side] = holds ? m.staticFrictionV : m.dynamicFrictionV;
            p.axis[side] = IsAnisotropic(m) ? AxisInContactPlane(*shapes[side], m, n) : btVector3(0, 0, 0);
        }
        // The point's friction directions: along the first anisotropic direction and across it.
        const btVector3& axis = p.axis[0].isZero() ? p.axis[1] : p.axis[0];
        if (axis.isZero())
            continue;
        point.m_lateralFrictionDir1 = axis;
        point.m_lateralFrictionDir2 = n.cross(axis).normalized();
        point.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
        anisotropic.push_back(p);
        any = true;
    }
    return any;
}
} // namespace

namespace
{
// A kit body that is not kinematic, told from Bullet's object alone (the
// kit keeps Bullet's kinematic flag with its own; static actors are not
// rigid bodies, and no other rigid body of the scene has an actor).
bool IsSimulatedKitBody(const btCollisionObject* object)
{
    return object->getInternalType() == btCollisionObject::CO_RIGID_BODY && object->getUserPointer() != nullptr &&
           (object->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) == 0;
}
} // namespace

uint32_t KitSolver::GroupIterations(btCollisionObject* const* bodies, int numBodies) const
{
    // While every body asks for the same count, a group takes it as soon as
    // it holds one simulated body: Bullet's objects, which the solve reads
    // anyway, say so, and the actors (apart in memory) are left unread.
    if (const uint32_t shared = m_Scene.SharedSolverIterations(); shared != 0)
    {
        for (int i = 0; i < numBodies; ++i)
            if (IsSimulatedKitBody(bodies[i]))
                return shared;
        return 0;
    }
    uint32_t iterations = 0;
    for (int i = 0; i < numBodies; ++i)
    {
        if (const KitActor* actor = ActorOfObject(bodies[i]); actor != nullptr && actor->IsSimulatedBody())
            iterations = std::max(iterations, actor->GetSolverIterations());
    }
    return iterations;
}

btScalar KitSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                               btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                               btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
{
    const uint32_t iterations = GroupIterations(bodies, numBodies);
    m_Anisotropic.clear();
    bool anisotropic = false;
    for (int i = 0; i < numManifolds; ++i)
        anisotropic = ChooseFriction(m_Scene, *manifolds[i], m_Anisotropic) || anisotropic;
    const int groupIterations = iterations == 0 ? info.m_numIterations : static_cast<int>(iterations);
    if (groupIterations == info.m_numIterations && !anisotropic)
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, info, debugDrawer, dispatcher);
    btContactSolverInfo groupInfo = info;
    groupInfo.m_numIterations = groupIterations;
    if (anisotropic)
    {
        // Two friction rows per point, along the directions set on the anisotropic points.
        groupInfo.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
        std::sort(m_Anisotropic.begin(), m_Anisotropic.end());
    }
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
                                                           groupInfo, debugDrawer, dispatcher);
}

btScalar KitSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                                 int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                                 const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    if (m_Anisotropic.empty())
        return result;
    // Each friction row of an anisotropic point takes the coefficient of its own direction.
    for (int i = 0; i < m_tmpSolverContactFrictionConstraintPool.size(); ++i)
    {
        btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[i];
        const auto* point = static_cast<const btManifoldPoint*>(m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_originalContactPoint);
        AnisotropicPoint key{};
        key.point = point;
        auto it = std::lower_bound(m_Anisotropic.begin(), m_Anisotropic.end(), key);
        if (it == m_Anisotropic.end() || it->point != point)
            continue;
        // A static side has no row of its own: the direction is then the other side's, reversed.
        const btVector3 direction = row.m_contactNormal1.isZero() ? -row.m_contactNormal2 : row.m_contactNormal1;
        if (direction.isZero())
            continue;
        const btVector3 t = direction.normalized();
        row.m_friction = KitCombine(it->combineMode, CoefficientAlong(*it, 0, t), CoefficientAlong(*it, 1, t));
    }
    return result;
}

namespace
{
bool SolverVectorFinite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

void ClearRowImpulses(btConstraintArray& rows)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        rows[i].m_appliedImpulse = 0.0F;
        rows[i].m_appliedPushImpulse = 0.0F;
    }
}
} // namespace

// The sequential impulse solve works in floats: the rows of a body near the
// float limit of speed (a joint holding it, a contact beside it) sum their
// impulses past the range, and their infinities meet as NaN, which Bullet
// would write into every body of the group for good.
bool KitSolver::GroupSolveStaysFinite(const btContactSolverInfo& info) const
{
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
    {
        const btSolverBody& b = m_tmpSolverBodyPool[i];
        if (b.m_originalBody == nullptr)
            continue;
        // The sums Bullet's write-back makes.
        if (!SolverVectorFinite(b.m_linearVelocity + b.m_deltaLinearVelocity + b.m_externalForceImpulse) ||
            !SolverVectorFinite(b.m_angularVelocity + b.m_deltaAngularVelocity + b.m_externalTorqueImpulse))
            return false;
        if (info.m_splitImpulse && (!SolverVectorFinite(b.m_pushVelocity) || !SolverVectorFinite(b.m_turnVelocity * info.m_splitImpulseTurnErp)))
            return false;
    }
    return true;
}

void KitSolver::DropGroupSolve()
{
    // The bodies keep the speeds they began the tick with, and what their
    // own forces add where that stays finite (the kit has checked it does);
    // points and joints took no impulse.
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
    {
        btSolverBody& b = m_tmpSolverBodyPool[i];
        b.m_deltaLinearVelocity.setZero();
        b.m_deltaAngularVelocity.setZero();
        b.m_pushVelocity.setZero();
        b.m_turnVelocity.setZero();
        if (!SolverVectorFinite(b.m_linearVelocity + b.m_externalForceImpulse))
            b.m_externalForceImpulse.setZero();
        if (!SolverVectorFinite(b.m_angularVelocity + b.m_externalTorqueImpulse))
            b.m_externalTorqueImpulse.setZero();
    }
    ClearRowImpulses(m_tmpSolverContactConstraintPool);
    ClearRowImpulses(m_tmpSolverNonContactConstraintPool);
    ClearRowImpulses(m_tmpSolverContactFrictionConstraintPool);
    ClearRowImpulses(m_tmpSolverContactRollingFrictionConstraintPool);
}

void KitSolver::HoldBodiesTheTickWouldCarryOutOfRange(const btContactSolverInfo& info)
{
    // Bullet moves each body by its speed after the solve times the tick: a
    // long tick at a high speed (a variable step of 1e20 seconds under
    // gravity) put it at infinity. Such a body is taken out of the
    // simulation where it is, as one whose bounds leave the broadphase's
    // range is, until it is given a speed again.
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
    {
        const btSolverBody& b = m_tmpSolverBodyPool[i];
        if (b.m_originalBody == nullptr)
            continue;
        const btVector3 speed = b.m_linearVelocity + b.m_deltaLinearVelocity + b.m_externalForceImpulse;
        if (SolverVectorFinite(b.m_worldTransform.getOrigin() + (speed + b.m_pushVelocity) * info.m_timeStep))
            continue;
        b.m_originalBody->forceActivationState(DISABLE_SIMULATION);
        KIT_ERROR(kKitErrorInvalidParameter, "the tick would carry the body past the float range: it is taken out of the simulation");
    }
}

btScalar KitSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info)
{
    if (!GroupSolveStaysFinite(info))
    {
        DropGroupSolve();
        m_OverflowInStep = true;
        if (!m_OverflowReported)
        {
            m_OverflowReported = true;
            KIT_ERROR(kKitErrorInvalidParameter,
                      "the joints and contacts of bodies this fast cannot be solved within the float range: they keep their speeds for the tick");
        }
    }
    // On what the solve, or its dropping, leaves the bodies.
    HoldBodiesTheTickWouldCarryOutOfRange(info);
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}
