#include "Runtime/Physics2D/Box2DAdapter.h"
#include <cmath>
#include <string>
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace box2d_adapter
{
namespace
{
std::string OwnerName(const Object* owner)
{
    if (owner == nullptr)
        return "a 2D body";
    const char* name = owner->GetName();
    return std::string("'") + (name != nullptr ? name : "") + "'";
}

InstanceID OwnerId(const Object* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

void Report(const Object* owner, const std::string& what)
{
    ErrorStringObject(what + " (" + OwnerName(owner) + ")", OwnerId(owner));
}

bool Refuse(const Object* owner, const char* action, const char* reason)
{
    Report(owner, std::string("2D physics refused ") + action + ": " + reason);
    return false;
}
} // namespace

bool CanChangeWorld(const b2World& world, const Object* owner, const char* action)
{
    if (!world.IsLocked())
        return true;
    return Refuse(owner, action, "the 2D world is in the middle of its step");
}

b2Body* CreateBody(b2World& world, b2BodyDef definition, const Object* owner)
{
    if (!CanChangeWorld(world, owner, "to create a body"))
        return nullptr;
    if (!IsFinite(definition.position) || !IsFinite(definition.angle))
    {
        Report(owner, "A 2D body cannot start at a position or angle that is not finite; it starts at the origin");
        definition.position.SetZero();
        definition.angle = 0.0f;
    }
    if (!IsFinite(definition.linearVelocity) || !IsFinite(definition.angularVelocity))
    {
        Report(owner, "A 2D body cannot start with a velocity that is not finite; it starts at rest");
        definition.linearVelocity.SetZero();
        definition.angularVelocity = 0.0f;
    }
    if (!IsFinite(definition.linearDamping) || definition.linearDamping < 0.0f || !IsFinite(definition.angularDamping) ||
        definition.angularDamping < 0.0f)
    {
        Report(owner, "A 2D body's damping must be finite and not negative; it starts without damping");
        definition.linearDamping = 0.0f;
        definition.angularDamping = 0.0f;
    }
    if (!IsFinite(definition.gravityScale))
    {
        Report(owner, "A 2D body's gravity scale must be finite; it starts at 1");
        definition.gravityScale = 1.0f;
    }
    return world.CreateBody(&definition);
}

void DestroyBody(b2World& world, b2Body* body, const Object* owner)
{
    if (body == nullptr || !CanChangeWorld(world, owner, "to destroy a body"))
        return;
    world.DestroyBody(body);
}

bool SetTransform(b2Body& body, const b2Vec2& position, float angle, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to move a body"))
        return false;
    if (!IsFinite(position) || !IsFinite(angle))
        return Refuse(owner, "to move a body", FormatString("the pose (%g, %g) at %g is not finite", position.x, position.y, angle).c_str());
    body.SetTransform(position, angle);
    return true;
}

bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity, const Object* owner)
{
    if (!IsFinite(velocity))
        return Refuse(owner, "a velocity", "it is not finite");
    body.SetLinearVelocity(velocity);
    return true;
}

bool SetAngularVelocity(b2Body& body, float velocity, const Object* owner)
{
    if (!IsFinite(velocity))
        return Refuse(owner, "an angular velocity", "it is not finite");
    body.SetAngularVelocity(velocity);
    return true;
}

bool SetLinearDamping(b2Body& body, float damping, const Object* owner)
{
    if (!IsFinite(damping) || damping < 0.0f)
        return Refuse(owner, "a linear damping", "it must be finite and not negative");
    body.SetLinearDamping(damping);
    return true;
}

bool SetAngularDamping(b2Body& body, float damping, const Object* owner)
{
    if (!IsFinite(damping) || damping < 0.0f)
        return Refuse(owner, "an angular damping", "it must be finite and not negative");
    body.SetAngularDamping(damping);
    return true;
}

bool SetGravityScale(b2Body& body, float scale, const Object* owner)
{
    if (!IsFinite(scale))
        return Refuse(owner, "a gravity scale", "it is not finite");
    body.SetGravityScale(scale);
    return true;
}

bool SetType(b2Body& body, b2BodyType type, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to change a body's type"))
        return false;
    body.SetType(type);
    return true;
}

bool SetFixedRotation(b2Body& body, bool fixed, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to fix a body's rotation"))
        return false;
    body.SetFixedRotation(fixed);
    return true;
}

bool SetMassData(b2Body& body, float mass, const b2Vec2& center, float inertiaAboutCenter, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to set a body's mass"))
        return false;
    if (!IsFinite(mass) || mass <= 0.0f)
        return Refuse(owner, "a mass", "it must be finite and positive");
    b2MassData data;
    data.mass = mass;
    data.center = IsFinite(center) ? center : b2Vec2(0.0f, 0.0f);
    data.I = 0.0f;
    if (IsFinite(inertiaAboutCenter) && inertiaAboutCenter > 0.0f && !body.IsFixedRotation())
    {
        const float offset = mass * b2Dot(data.center, data.center);
        const float aboutOrigin = inertiaAboutCenter + offset;
        // What the library will keep once it takes the offset away again.
        if (IsFinite(aboutOrigin) && aboutOrigin - offset > 0.0f)
            data.I = aboutOrigin;
        else
            Report(owner, FormatString("The rotational inertia %g is lost so far from the body's origin; the body does not turn",
                                       inertiaAboutCenter));
    }
    body.SetMassData(&data);
    return true;
}

void WakeUp(b2Body& body)
{
    body.SetAwake(true);
}
} // namespace box2d_adapter
