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

void ChooseFriction(const btPersistentManifold& manifold)
{
    const KitActor* a0 = ActorOfObject(manifold.getBody0());
    const KitActor* a1 = ActorOfObject(manifold.getBody1());
    if (a0 == nullptr || a1 == nullptr)
        return;
    const KitScene& scene = a0->m_Scene;
    for (int i = 0; i < manifold.getNumContacts(); ++i)
    {
        btManifoldPoint& point = const_cast<btPersistentManifold&>(manifold).getContactPoint(i);
        const uintptr_t stored = reinterpret_cast<uintptr_t>(point.m_userPersistentData);
        const KitShape* s0 = PointShape(*a0, static_cast<uint32_t>(stored & 0xFFFFU));
        const KitShape* s1 = PointShape(*a1, static_cast<uint32_t>(stored >> 16));
        if (s0 == nullptr || s1 == nullptr)
            continue;
        const btVector3 relative =
            a0->TickStartVelocityAt(point.getPositionWorldOnA()) - a1->TickStartVelocityAt(point.getPositionWorldOnB());
        const btVector3 tangential = relative - point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
        const bool holds = tangential.length2() < KitSolver::kStaticFrictionSpeed * KitSolver::kStaticFrictionSpeed;
        point.m_combinedFriction =
            KitCombinedFriction(scene.MaterialForIndex(s0->m_Material).m_Desc, scene.MaterialForIndex(s1->m_Material).m_Desc, holds);
    }
}
} // namespace

btScalar KitSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                               btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                               btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
{
    uint32_t iterations = 0;
    for (int i = 0; i < numBodies; ++i)
    {
        if (const KitActor* actor = ActorOfObject(bodies[i]); actor != nullptr && actor->IsSimulatedBody())
            iterations = std::max(iterations, actor->GetSolverIterations());
    }
    for (int i = 0; i < numManifolds; ++i)
        ChooseFriction(*manifolds[i]);
    if (iterations == 0 || static_cast<int>(iterations) == info.m_numIterations)
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, info, debugDrawer, dispatcher);
    btContactSolverInfo groupInfo = info;
    groupInfo.m_numIterations = static_cast<int>(iterations);
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
                                                           groupInfo, debugDrawer, dispatcher);
}
