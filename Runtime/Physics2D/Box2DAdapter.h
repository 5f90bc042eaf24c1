#pragma once
// Every call into the physics library that can take a bad value goes through
// here. The library is built with its assertions on, so a non-finite pose,
// velocity or damping, a mass whose inertia the library would turn
// non-positive, or any change to a world in the middle of its step would end
// the process. Each check refuses (or mends) the call with one logged error
// naming the object that asked, and the engine carries on.
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

namespace box2d_adapter
{
// Radians per degree, as the fields (degrees) and the library (radians) meet.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

inline bool IsFinite(float value)
{
    return std::isfinite(value);
}
inline bool IsFinite(const b2Vec2& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y);
}

// False, with a logged error naming `owner` and `action`, while the world steps.
bool CanChangeWorld(const b2World& world, const Object* owner, const char* action);

// A body from `definition`; a non-finite position or angle starts it at the
// origin with angle 0, non-finite velocities start at rest, and damping or
// gravity scale that is not finite takes 0, 0 or 1; each mend logs one error.
// Null (logged) while the world steps.
b2Body* CreateBody(b2World& world, b2BodyDef definition, const Object* owner);
void DestroyBody(b2World& world, b2Body* body, const Object* owner);

// Refused (logged) when the pose is not finite or the world steps.
bool SetTransform(b2Body& body, const b2Vec2& position, float angle, const Object* owner);
bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity, const Object* owner);
bool SetAngularVelocity(b2Body& body, float velocity, const Object* owner);
// Damping must be finite and not negative.
bool SetLinearDamping(b2Body& body, float damping, const Object* owner);
bool SetAngularDamping(b2Body& body, float damping, const Object* owner);
bool SetGravityScale(b2Body& body, float scale, const Object* owner);
// The library recomputes the mass from the fixtures after each of these;
// callers re-apply their own mass afterwards.
bool SetType(b2Body& body, b2BodyType type, const Object* owner);
bool SetFixedRotation(b2Body& body, bool fixed, const Object* owner);

// Sets mass, centre and the rotational inertia about the centre. The library
// takes the inertia about the body origin and subtracts m·|c|² again; when
// that would not stay positive in floats, the body gets no rotational
// inertia (it does not turn) and one error is logged. A mass that is not
// finite and positive is refused.
bool SetMassData(b2Body& body, float mass, const b2Vec2& center, float inertiaAboutCenter, const Object* owner);

// Awake with its sleep time restarted.
void WakeUp(b2Body& body);
} // namespace box2d_adapter
