#include "Runtime/Physics2D/KinematicStepGuard2D.h"
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
bool MotionIsFinite(const b2Body& body)
{
    return box2d_adapter::IsFinite(body.GetPosition()) && box2d_adapter::IsFinite(body.GetAngle()) &&
           box2d_adapter::IsFinite(body.GetLinearVelocity()) && box2d_adapter::IsFinite(body.GetAngularVelocity());
}
} // namespace

void KinematicStepGuard2D::BeforeStep(b2World& world, size_t kinematicBodies)
{
    m_Kept.clear();
    if (kinematicBodies == 0)
        return;
    // Sleeping ones too: a body of the island that wakes in the step is solved
    // with it. One that is not finite already is left to the write-back's reset.
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_kinematicBody && body->IsEnabled() && MotionIsFinite(*body))
            m_Kept.push_back(KeptMotion{body, body->GetPosition(), body->GetAngle(), body->GetLinearVelocity(),
                                        body->GetAngularVelocity()});
    }
}

int KinematicStepGuard2D::AfterStep()
{
    int restored = 0;
    const Rigidbody2D* first = nullptr;
    for (const KeptMotion& kept : m_Kept)
    {
        b2Body& body = *kept.body;
        if (MotionIsFinite(body))
            continue;
        // What the body held before the step, so within every limit: the
        // library's own setters take it unchecked.
        body.SetTransform(kept.position, kept.angle);
        body.SetLinearVelocity(kept.velocity);
        body.SetAngularVelocity(kept.angularVelocity);
        if (restored++ == 0)
            first = reinterpret_cast<const Rigidbody2D*>(body.GetUserData().pointer);
    }
    m_Kept.clear();
    if (restored == 0)
        return 0;
    const char* name = first != nullptr ? first->GetName() : nullptr;
    std::string message =
        FormatString("A 2D joint or contact solved NaN into the kinematic body '%s'", name != nullptr ? name : "");
    if (restored > 1)
        message += FormatString(" and %d other kinematic bodies; each keeps", restored - 1);
    else
        message += "; it keeps";
    message += " the pose and velocity it had before the step";
    ErrorStringObject(message, first != nullptr ? first->GetInstanceID() : 0);
    return restored;
}
