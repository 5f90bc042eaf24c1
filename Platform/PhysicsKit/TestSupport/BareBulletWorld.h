#pragma once
// The world the benchmarks' bare-Bullet sides step.
#include <btBulletDynamicsCommon.h>

// Bullet's discrete world, less the motion pass over bodies asleep at rest:
// the kit foresees no new pose for such a body (it would be the one the body
// has), so the bare side skips the same work and the two compare alike.
class BareBulletWorld final : public btDiscreteDynamicsWorld
{
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void predictUnconstraintMotion(btScalar timeStep) override
    {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject())
                continue;
            if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero())
                continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};
