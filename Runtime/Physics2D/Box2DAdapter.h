#pragma once
// Every call into the physics library that can take a bad value goes through
// here. The library is built with its assertions on, so a non-finite pose,
// velocity or damping, a mass whose inertia the library would turn
// non-positive, or any change to a world in the middle of its step would end
// the process. Each check refuses (or mends) the call with one logged error
// naming the object that asked, and the engine carries on.
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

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

// Farther than this from the world's origin a body may not be put: near the
// largest floats the library's broad phase halves the sum of a box's sides
// into infinity and the box into NaN, which then overlaps every other box,
// and its distance and time-of-impact solvers square coordinates of this size.
constexpr float kMaxBodyReach = 1e18f;
// Both coordinates within kMaxBodyReach (so finite too).
inline bool IsWithinBodyReach(const b2Vec2& position)
{
    return std::fabs(position.x) <= kMaxBodyReach && std::fabs(position.y) <= kMaxBodyReach;
}

// False, with a logged error naming `owner` and `action`, while the world steps.
bool CanChangeWorld(const b2World& world, const Object* owner, const char* action);

// A body from `definition`; a non-finite position or angle starts it at the
// origin with angle 0 (a position out of kMaxBodyReach at the origin),
// non-finite velocities start at rest, and damping or gravity scale that is
// not finite takes 0, 0 or 1; each mend logs one error.
// Null (logged) while the world steps.
b2Body* CreateBody(b2World& world, b2BodyDef definition, const Object* owner);
void DestroyBody(b2World& world, b2Body* body, const Object* owner);

// Refused (logged) when the pose is not finite, the position out of
// kMaxBodyReach, or the world steps.
bool SetTransform(b2Body& body, const b2Vec2& position, float angle, const Object* owner);
// No body moves or turns faster than this (units or radians per second): the
// solvers add velocities, multiply them by lever arms up to kMaxShapeReach and
// by masses, and a speed near the largest floats overflows there into an
// infinite, then NaN, velocity on every body joined to or touching it.
constexpr float kMaxBodySpeed = 1e18f;
// Refused (logged) when not finite or faster than kMaxBodySpeed.
bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity, const Object* owner);
bool SetAngularVelocity(b2Body& body, float velocity, const Object* owner);
// A force at the centre of mass for the next step, waking the body when
// `wake`. Refused (logged, the body unchanged) when not finite or when a
// second of it would take the body's velocity past kMaxBodySpeed.
bool ApplyForceToCenter(b2Body& body, const b2Vec2& force, bool wake, const Object* owner);
// Damping must be finite and not negative.
bool SetLinearDamping(b2Body& body, float damping, const Object* owner);
bool SetAngularDamping(b2Body& body, float damping, const Object* owner);
bool SetGravityScale(b2Body& body, float scale, const Object* owner);
// The library recomputes the mass after each of these, here from massless
// fixtures (a mass far from the body's origin would trip its inertia
// assertion); callers re-apply their own mass afterwards.
bool SetType(b2Body& body, b2BodyType type, const Object* owner);
bool SetFixedRotation(b2Body& body, bool fixed, const Object* owner);

// Sets mass, centre and the rotational inertia about the centre. The library
// takes the inertia about the body origin and subtracts m·|c|² again; when
// that would not stay positive in floats, the body gets no rotational
// inertia (it does not turn) and one error is logged. A mass that is not
// finite and positive is refused.
bool SetMassData(b2Body& body, float mass, const b2Vec2& center, float inertiaAboutCenter, const Object* owner);

// The static ground body never moves, but the library's joint solver writes
// its impulses into every body of the joint, the massless ones too
// (0 · NaN is NaN). A ground whose pose or velocity is not finite is put
// back at the origin, at rest, with one logged error; false when it was fine.
bool RestoreNonFiniteGround(b2Body& ground);

// Awake with its sleep time restarted.
void WakeUp(b2Body& body);

// The fixture side. The library recomputes a body's mass from the fixture
// densities whenever a fixture with density comes or goes, and asserts when
// that mass lies far from the body's origin. While a batch lives, every
// fixture of the body has density 0; when it ends, the fixtures that were
// there get their densities back and new ones `newDensity`. The owner then
// applies its own mass rule once.
class FixtureBatch
{
public:
    FixtureBatch(b2Body& body, float newDensity);
    ~FixtureBatch();
    FixtureBatch(const FixtureBatch&) = delete;
    FixtureBatch& operator=(const FixtureBatch&) = delete;

private:
    b2Body& m_Body;
    float m_NewDensity;
    // On the thread's temporary stack: a batch lasts one shape change.
    std::vector<std::pair<b2Fixture*, float>, LabelledAllocator<std::pair<b2Fixture*, float>, kMemTempAlloc>> m_Saved;
};

// Every point finite; else false, with one logged error naming `owner` and
// `what` when `report` is set.
bool CheckFinitePoints(const b2Vec2* points, int count, const Object* owner, const char* what, bool report = true);

// Farther than this from its body's origin a shape point is refused: the
// library's collision loses all precision out there, and its time-of-impact
// solver asserts on what it then computes.
constexpr float kMaxShapeReach = 1000000.0f;

// Every point within kMaxShapeReach of the body's origin; else false, with
// one logged error naming `owner` and `what` when `report` is set.
bool CheckPointsInReach(const b2Vec2* points, int count, const Object* owner, const char* what, bool report = true);

// The library's own test of `b2PolygonShape::Set` repeated: welding below
// half the linear slop, a hull of 3 to 8 points, edges longer than epsilon
// and an area above epsilon. Only points that pass reach Set.
bool CanMakePolygon(const b2Vec2* points, int count);
// Set from `points` (checked first) with the given skin radius.
bool MakePolygon(const b2Vec2* points, int count, float radius, b2PolygonShape& out);

// A fixture of `definition` (density 0; a batch sets it), or null, logged,
// while the world steps.
b2Fixture* CreateFixture(b2Body& body, const b2FixtureDef& definition, const Object* owner);
void DestroyFixture(b2Body& body, b2Fixture* fixture, const Object* owner);

// Every value a 2D joint is made from finite; else false, with one logged
// error naming `owner`. The library asserts on unordered limits, and any
// other value that is not finite turns its bodies' poses into NaN.
bool CheckFiniteJointValues(std::initializer_list<float> values, const Object* owner);
// The same for every number of a revolute, prismatic, distance or wheel
// joint definition (anchors, axis, angles, limits, motor, spring); each
// anchor must also lie within kMaxShapeReach of its body's origin.
bool CheckJointDefinition(const b2JointDef& definition, const Object* owner);

// An open chain with ghost vertices on the collinear extension of its end
// segments. Consecutive points must lie farther apart than the linear slop.
// The fixture's copy of a chain loses its radius: `radius` is set on it and
// the body's broad-phase entry is brought in line.
b2Fixture* CreateChainFixture(b2Body& body, b2FixtureDef definition, const b2Vec2* points, int count, float radius,
                              const Object* owner);
} // namespace box2d_adapter
