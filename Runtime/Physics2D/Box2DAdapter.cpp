/*
 * Stands between the engine's 2D physics and the Box2D world: the functions check their arguments
 * and, for structural changes, whether the world is stepping, then make the library call or turn
 * it down. Creating a body mends bad values and goes on, while the setters refuse and leave the
 * body as it was. Type and rotation changes run inside a FixtureBatch, which hides the fixtures'
 * densities, so the owner's mass has to be set again afterwards through SetMassData. Creating,
 * retyping and destroying bodies keeps the kinematic pair tracker informed; destroying and waking
 * them does the same for the layer's sleep state.
 */
#include "Runtime/Physics2D/Box2DAdapter.h"
#include <cmath>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/LayerSleep2D.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"

namespace box2d_adapter
{
namespace
{
// Gives the name in single quotes, empty quotes when GetName returns null, and a general phrase
// when there is no owner, as for the ground body.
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

// The owner appears twice in the entry: by name in the text and by instance id, which is 0 without
// an owner.
void Report(const Object* owner, const std::string& what)
{
    ErrorStringObject(what + " (" + OwnerName(owner) + ")", OwnerId(owner));
}

// Logs and yields false in one expression, so a check can return it directly. Callers do so before
// they change anything, hence a refused call leaves the body untouched. A reason made with
// FormatString is a temporary that lives until this call returns, which is long enough because its
// text is copied into the message.
bool Refuse(const Object* owner, const char* action, const char* reason)
{
    Report(owner, std::string("2D physics refused ") + action + ": " + reason);
    return false;
}
} // namespace

// The library keeps its world locked for the whole step, contact callbacks included, and asserts
// on structural changes meanwhile. Functions that create, destroy, move or retype something ask
// here before they change anything.
bool CanChangeWorld(const b2World& world, const Object* owner, const char* action)
{
    if (!world.IsLocked())
        return true;
    return Refuse(owner, action, "the 2D world is in the middle of its step");
}

// The definition is taken by value, so the mends below change only this copy and the caller's
// stays as it was.
b2Body* CreateBody(b2World& world, b2BodyDef definition, const Object* owner)
{
    if (!CanChangeWorld(world, owner, "to create a body"))
        return nullptr;
    // A non-finite pose loses both position and angle, whereas one that is merely too far loses
    // only its position: (2e18, 0) at angle 1 starts at the origin, still at angle 1.
    if (!IsFinite(definition.position) || !IsFinite(definition.angle))
    {
        Report(owner, "A 2D body cannot start at a position or angle that is not finite; it starts at the origin");
        definition.position.SetZero();
        definition.angle = 0.0f;
    }
    else if (!IsWithinBodyReach(definition.position))
    {
        Report(owner, FormatString("A 2D body cannot start farther than %g from the origin (%g, %g); it starts at the "
                                   "origin",
                                   kMaxBodyReach, definition.position.x, definition.position.y));
        definition.position.SetZero();
    }
    if (!IsFinite(definition.linearVelocity) || !IsFinite(definition.angularVelocity))
    {
        Report(owner, "A 2D body cannot start with a velocity that is not finite; it starts at rest");
        definition.linearVelocity.SetZero();
        definition.angularVelocity = 0.0f;
    }
    // One bad damping value clears both: linear 0.5 with angular -1 starts the body with 0 and 0.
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
    // The tracker hears of a kinematic body only once it exists; KinematicBodyWent in DestroyBody
    // or SetType is the counterpart of this call.
    b2Body* body = world.CreateBody(&definition);
    if (body != nullptr && body->GetType() == b2_kinematicBody)
        physics2d_module::GetKinematicTracker().KinematicBodyCame();
    return body;
}

// A null body is ignored silently. The lock is tested before any bookkeeping, so a refused
// destruction leaves the sleep state and the tracker matching the body that still exists.
void DestroyBody(b2World& world, b2Body* body, const Object* owner)
{
    if (body == nullptr || !CanChangeWorld(world, owner, "to destroy a body"))
        return;
    // Must come before the world frees the body: both this call and the type test below still need
    // it alive.
    physics2d_module::GetLayerSleep().ForgetBody(*body);
    if (body->GetType() == b2_kinematicBody)
        physics2d_module::GetKinematicTracker().KinematicBodyWent();
    world.DestroyBody(body);
}

// The checks run from the cheapest condition to state, the lock, to the reach of the position, and
// the first that fails logs the single error. The body's velocity and its sleep state are not
// changed by a move.
bool SetTransform(b2Body& body, const b2Vec2& position, float angle, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to move a body"))
        return false;
    if (!IsFinite(position) || !IsFinite(angle))
        return Refuse(owner, "to move a body", FormatString("the pose (%g, %g) at %g is not finite", position.x, position.y, angle).c_str());
    if (!IsWithinBodyReach(position))
        return Refuse(owner, "to move a body",
                      FormatString("the position (%g, %g) lies farther than %g from the origin", position.x, position.y,
                                   kMaxBodyReach)
                          .c_str());
    body.SetTransform(position, angle);
    return true;
}

namespace
{
// Both components within kMaxBodySpeed (so finite too).
bool IsWithinBodySpeed(const b2Vec2& velocity)
{
    return std::fabs(velocity.x) <= kMaxBodySpeed && std::fabs(velocity.y) <= kMaxBodySpeed;
}
} // namespace

bool SetLinearVelocity(b2Body& body, const b2Vec2& velocity, const Object* owner)
{
    // The speed test would turn away infinities and NaN as well; asking for finiteness first gives
    // them their own message. There is no lock test, since the library accepts velocity writes
    // during a step.
    if (!IsFinite(velocity))
        return Refuse(owner, "a velocity", "it is not finite");
    if (!IsWithinBodySpeed(velocity))
        return Refuse(owner, "a velocity",
                      FormatString("(%g, %g) is faster than %g", velocity.x, velocity.y, kMaxBodySpeed).c_str());
    body.SetLinearVelocity(velocity);
    return true;
}

bool SetAngularVelocity(b2Body& body, float velocity, const Object* owner)
{
    if (!IsFinite(velocity))
        return Refuse(owner, "an angular velocity", "it is not finite");
    if (!(std::fabs(velocity) <= kMaxBodySpeed))
        return Refuse(owner, "an angular velocity",
                      FormatString("%g is faster than %g", velocity, kMaxBodySpeed).c_str());
    body.SetAngularVelocity(velocity);
    return true;
}

bool ApplyForceToCenter(b2Body& body, const b2Vec2& force, bool wake, const Object* owner)
{
    if (!IsFinite(force))
        return Refuse(owner, "a force", "it is not finite");
    // The step adds the force times the step's length over the mass; a whole
    // second of it bounds that for any step length. On a light body a finite
    // force overflows there, and the infinite velocity turns NaN in the solver.
    const b2Vec2 velocity = body.GetLinearVelocity();
    // Static and kinematic bodies have mass 0 and get inverse mass 0, so a force adds nothing to
    // their speed here. For a dynamic body of mass 1e-10, a force of 1e9 would reach 1e19 within a
    // second and is refused, although the force itself is an ordinary float.
    const float inverseMass = body.GetMass() > 0.0f ? 1.0f / body.GetMass() : 0.0f;
    const b2Vec2 reached(velocity.x + inverseMass * force.x, velocity.y + inverseMass * force.y);
    if (!IsWithinBodySpeed(reached))
        return Refuse(owner, "a force",
                      FormatString("(%g, %g) on a mass of %g would speed the body past %g", force.x, force.y,
                                   body.GetMass(), kMaxBodySpeed)
                          .c_str());
    body.ApplyForceToCenter(force, wake);
    return true;
}

bool SetLinearDamping(b2Body& body, float damping, const Object* owner)
{
    // NaN < 0 is false, so the sign test alone would let NaN through. Zero is accepted and means
    // no damping.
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
    // Negative scales pass; gravity then pushes the body the opposite way.
    if (!IsFinite(scale))
        return Refuse(owner, "a gravity scale", "it is not finite");
    body.SetGravityScale(scale);
    return true;
}

// Leaves the body without the mass its owner gave it, so the mass has to be applied again
// afterwards.
bool SetType(b2Body& body, b2BodyType type, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to change a body's type"))
        return false;
    KinematicPairTracker2D& tracker = physics2d_module::GetKinematicTracker();
    // Leaving and entering the kinematic type are reported separately, so setting a kinematic body
    // to kinematic again sends one of each and stays balanced.
    if (body.GetType() == b2_kinematicBody)
        tracker.KinematicBodyWent();
    {
        // The library's own mass step sees no fixture mass (see the header).
        FixtureBatch massless(body, 0.0f);
        // The batch's scope ends right after this call and puts the densities back. Setting a
        // density does not by itself make the library recompute the mass.
        body.SetType(type);
    }
    if (type == b2_kinematicBody)
        tracker.KinematicBodyCame();
    return true;
}

// Switching the flag off does not bring the rotational inertia back, because the library finds no
// fixture mass to derive it from. The body turns again only after SetMassData has given it an
// inertia.
bool SetFixedRotation(b2Body& body, bool fixed, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to fix a body's rotation"))
        return false;
    {
        // The library's own mass step sees no fixture mass (see the header).
        FixtureBatch massless(body, 0.0f);
        body.SetFixedRotation(fixed);
    }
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
    // A centre that is not finite is replaced by the body's origin without a message.
    data.center = IsFinite(center) ? center : b2Vec2(0.0f, 0.0f);
    // Zero tells the library that the body does not turn. It stays zero for fixed rotation and for
    // an inertia that is not finite and positive; only an inertia lost to rounding below is
    // logged.
    data.I = 0.0f;
    bool inertiaLost = false;
    if (IsFinite(inertiaAboutCenter) && inertiaAboutCenter > 0.0f && !body.IsFixedRotation())
    {
        // The parallel-axis term m·|c|². With mass 2, centre (3, 4) and inertia 5 it is 50, the
        // library gets 55 and keeps 55 - 50 = 5. With mass 1, centre (10000, 0) and inertia 1 it
        // is 1e8; floats there are 8 apart, so 1e8 + 1 rounds back to 1e8 and nothing is left.
        const float offset = mass * b2Dot(data.center, data.center);
        const float aboutOrigin = inertiaAboutCenter + offset;
        // What the library will keep once it takes the offset away again.
        if (IsFinite(aboutOrigin) && aboutOrigin - offset > 0.0f)
            data.I = aboutOrigin;
        else
            inertiaLost = true;
    }
    body.SetMassData(&data);
    // Logged last: a handler of the log may take the body away.
    if (inertiaLost)
        Report(owner, FormatString("The rotational inertia %g is lost so far from the body's origin; "
                                   "the body does not turn",
                                   inertiaAboutCenter));
    return true;
}

// True only when the ground was put back. False covers a sound ground and also a stepping world,
// in which case the refusal is logged and the ground stays as it is.
bool RestoreNonFiniteGround(b2Body& ground)
{
    if (IsFinite(ground.GetPosition()) && IsFinite(ground.GetAngle()) && IsFinite(ground.GetLinearVelocity()) &&
        IsFinite(ground.GetAngularVelocity()))
        return false;
    if (!CanChangeWorld(*ground.GetWorld(), nullptr, "to restore the ground body"))
        return false;
    Report(nullptr, "A 2D joint's impulse turned the static ground body's pose or velocity non-finite; the ground is "
                    "put back at the origin, at rest");
    // The pose first: the type change below moves the fixtures' proxies.
    ground.SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    // A static body's velocity has no setter; turning it static again clears it.
    SetType(ground, b2_kinematicBody, nullptr);
    // The detour through kinematic is needed because the library returns early when the type does
    // not change. The tracker is told that a kinematic body came and then went, so it ends where
    // it began.
    SetType(ground, b2_staticBody, nullptr);
    return true;
}

// The library's wake resets only its own sleep time; the layer keeps a separate timer, which would
// otherwise run on and could put the body back to sleep early.
void WakeUp(b2Body& body)
{
    body.SetAwake(true);
    physics2d_module::GetLayerSleep().RestartTimer(body);
}

// Remembers each fixture with its density before zeroing it; the destructor looks the densities up
// by fixture pointer.
FixtureBatch::FixtureBatch(b2Body& body, float newDensity) : m_Body(body), m_NewDensity(newDensity)
{
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        m_Saved.emplace_back(fixture, fixture->GetDensity());
        fixture->SetDensity(0.0f);
    }
}

FixtureBatch::~FixtureBatch()
{
    // Walks the body's present list instead of the saved one, so a saved pointer is only compared
    // and never followed, even if its fixture was destroyed meanwhile. A fixture with no saved
    // entry takes the new density: with A saved at 2 and B added under a new density of 1, A ends
    // at 2 and B at 1.
    for (b2Fixture* fixture = m_Body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        float density = m_NewDensity;
        for (const std::pair<b2Fixture*, float>& saved : m_Saved)
        {
            if (saved.first == fixture)
            {
                density = saved.second;
                break;
            }
        }
        fixture->SetDensity(density);
    }
}

// Stops at the first bad point, so there is at most one error per call. An empty list passes.
bool CheckFinitePoints(const b2Vec2* points, int count, const Object* owner, const char* what, bool report)
{
    for (int i = 0; i < count; ++i)
    {
        if (!IsFinite(points[i]))
        {
            if (!report)
                return false;
            Report(owner, FormatString("A 2D collider cannot be built from %s that is not finite (%g, %g); it has no shape",
                                       what, points[i].x, points[i].y));
            return false;
        }
    }
    return true;
}

bool CheckPointsInReach(const b2Vec2* points, int count, const Object* owner, const char* what, bool report)
{
    for (int i = 0; i < count; ++i)
    {
        // The limit is a circle, not a square: (800000, 700000) has a squared length of 1.13e12,
        // above 1e12, and is refused though both coordinates are below the limit. The negated
        // comparison also refuses NaN, and a square that overflows to infinity fails it too.
        if (!(points[i].LengthSquared() <= kMaxShapeReach * kMaxShapeReach))
        {
            if (!report)
                return false;
            Report(owner, FormatString("A 2D collider cannot be built from %s farther than %g from its body (%g, %g); "
                                       "it has no shape",
                                       what, kMaxShapeReach, points[i].x, points[i].y));
            return false;
        }
    }
    return true;
}

// Runs the library's steps in its order without asserting: weld near points, wrap a hull around
// the rest, then test edges and area. The result predicts Set only while the tolerances and the
// order match the library's.
bool CanMakePolygon(const b2Vec2* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    // Squared, to compare with squared distances. With a slop of 0.005, points closer than 0.0025
    // count as one and the first of them is kept.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!IsFinite(points[i]))
            return false;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            unique = !(b2DistanceSquared(points[i], kept[j]) < weld);
        if (unique)
            kept[n++] = points[i];
    }
    // Welding can leave too few corners even when enough points came in, as with a triangle that
    // has two corners almost on the same spot.
    if (n < 3)
        return false;

    // The rightmost point, and the lowest among equals, is certain to be a hull corner, so the
    // wrap can start and end there.
    int start = 0;
    for (int i = 1; i < n; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    b2Vec2 hull[b2_maxPolygonVertices];
    int m = 0;
    int current = start;
    for (;;)
    {
        // Rounding can keep the wrap from ever returning to its start; this bound ends the loop
        // and protects the hull array.
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m] = kept[current];
        int next = 0;
        for (int j = 1; j < n; ++j)
        {
            // Happens only when the current corner is point 0, which is also the first candidate;
            // a corner cannot be its own successor.
            if (next == current)
            {
                next = j;
                continue;
            }
            // A negative cross product means that j lies clockwise of the candidate and replaces
            // it, which yields a counter-clockwise hull. On a tie the farther point wins, so
            // points in the middle of an edge drop out. For the unit square the wrap starts at (1,
            // 0); (1, 1) beats (0, 0) with a cross product of -1, and (0, 1) then loses with +1.
            const b2Vec2 r = kept[next] - kept[current];
            const b2Vec2 v = kept[j] - kept[current];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        ++m;
        current = next;
        if (next == start)
            break;
    }
    if (m < 3)
        return false;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2 edge = hull[i + 1 < m ? i + 1 : 0] - hull[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
            return false;
    }
    // The centroid's area, measured from the first vertex as the library does.
    const b2Vec2 origin = hull[0];
    // Sums a fan of triangles from the first corner. The first and last have a zero side and add
    // nothing; for the unit square the other two add 0.5 each, giving 1.
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2 e1 = hull[i] - origin;
        const b2Vec2 e2 = (i + 1 < m ? hull[i + 1] : hull[0]) - origin;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area > b2_epsilon;
}

// On false, `out` is left untouched.
bool MakePolygon(const b2Vec2* points, int count, float radius, b2PolygonShape& out)
{
    if (!CanMakePolygon(points, count))
        return false;
    out.Set(points, count);
    out.m_radius = radius;
    return true;
}

// With density 0 the library skips its mass computation for the new fixture. The density in the
// definition is ignored; an enclosing FixtureBatch supplies one when it ends. The library clones
// the shape, so the caller's may be a local.
b2Fixture* CreateFixture(b2Body& body, const b2FixtureDef& definition, const Object* owner)
{
    if (!CanChangeWorld(*body.GetWorld(), owner, "to create a fixture"))
        return nullptr;
    b2FixtureDef massless = definition;
    massless.density = 0.0f;
    return body.CreateFixture(&massless);
}

// Outside a FixtureBatch the fixture still carries its density, and removing it makes the library
// recompute the body's mass.
void DestroyFixture(b2Body& body, b2Fixture* fixture, const Object* owner)
{
    if (fixture == nullptr || !CanChangeWorld(*body.GetWorld(), owner, "to destroy a fixture"))
        return;
    body.DestroyFixture(fixture);
}

bool CheckFiniteJointValues(std::initializer_list<float> values, const Object* owner)
{
    for (const float value : values)
    {
        // Returns at the first bad value, so a joint with several gets one error.
        if (!IsFinite(value))
            return Refuse(owner, "to create a joint", FormatString("its value %g is not finite", value).c_str());
    }
    return true;
}

namespace
{
// An anchor far out of its body makes the library square its lever arm into
// infinity, and a massless body (kinematic, or the ground) multiplies that by
// its zero inverse mass: the joint's impulse turns NaN and is written even
// into the ground body's pose, breaking every static collider with it.
bool CheckAnchorsInReach(const b2Vec2& anchorA, const b2Vec2& anchorB, const Object* owner)
{
    for (const b2Vec2& anchor : {anchorA, anchorB})
    {
        if (!(anchor.LengthSquared() <= kMaxShapeReach * kMaxShapeReach))
            return Refuse(owner, "to create a joint",
                          FormatString("its anchor (%g, %g) lies farther than %g from its body", anchor.x, anchor.y,
                                       kMaxShapeReach)
                              .c_str());
    }
    return true;
}
} // namespace

// The type tag selects the struct to cast to, so it must be the one that the definition's own
// constructor sets. Finiteness is tested first and a failure skips the anchor test, which keeps it
// to one error.
bool CheckJointDefinition(const b2JointDef& definition, const Object* owner)
{
    switch (definition.type)
    {
        case e_revoluteJoint:
        {
            const b2RevoluteJointDef& d = static_cast<const b2RevoluteJointDef&>(definition);
            return CheckFiniteJointValues({d.localAnchorA.x, d.localAnchorA.y, d.localAnchorB.x, d.localAnchorB.y,
                                           d.referenceAngle, d.lowerAngle, d.upperAngle, d.motorSpeed,
                                           d.maxMotorTorque},
                                          owner) &&
                   CheckAnchorsInReach(d.localAnchorA, d.localAnchorB, owner);
        }
        case e_prismaticJoint:
        {
            const b2PrismaticJointDef& d = static_cast<const b2PrismaticJointDef&>(definition);
            return CheckFiniteJointValues({d.localAnchorA.x, d.localAnchorA.y, d.localAnchorB.x, d.localAnchorB.y,
                                           d.localAxisA.x, d.localAxisA.y, d.referenceAngle, d.lowerTranslation,
                                           d.upperTranslation, d.motorSpeed, d.maxMotorForce},
                                          owner) &&
                   CheckAnchorsInReach(d.localAnchorA, d.localAnchorB, owner);
        }
        case e_distanceJoint:
        {
            const b2DistanceJointDef& d = static_cast<const b2DistanceJointDef&>(definition);
            return CheckFiniteJointValues({d.localAnchorA.x, d.localAnchorA.y, d.localAnchorB.x, d.localAnchorB.y,
                                           d.length, d.minLength, d.maxLength, d.stiffness, d.damping},
                                          owner) &&
                   CheckAnchorsInReach(d.localAnchorA, d.localAnchorB, owner);
        }
        case e_wheelJoint:
        {
            const b2WheelJointDef& d = static_cast<const b2WheelJointDef&>(definition);
            return CheckFiniteJointValues({d.localAnchorA.x, d.localAnchorA.y, d.localAnchorB.x, d.localAnchorB.y,
                                           d.localAxisA.x, d.localAxisA.y, d.motorSpeed, d.maxMotorTorque, d.stiffness,
                                           d.damping},
                                          owner) &&
                   CheckAnchorsInReach(d.localAnchorA, d.localAnchorB, owner);
        }
        // Other joint types pass unexamined.
        default:
            return true;
    }
}

// Null without a log entry when the points are too few or too close together; only a stepping
// world is logged, by CreateFixture.
b2Fixture* CreateChainFixture(b2Body& body, b2FixtureDef definition, const b2Vec2* points, int count, float radius,
                              const Object* owner)
{
    if (count < 2)
        return nullptr;
    for (int i = 1; i < count; ++i)
    {
        // The library asserts on this same spacing. NaN distances also fail the negated
        // comparison.
        if (!(b2DistanceSquared(points[i - 1], points[i]) > b2_linearSlop * b2_linearSlop))
            return nullptr;
    }
    // Each ghost mirrors the inner neighbour through the end point, so the chain goes on straight
    // past its ends. For (0,0), (1,0), (1,2) they are (-1,0) and (1,4).
    const b2Vec2 before = points[0] + (points[0] - points[1]);
    const b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
    b2ChainShape chain;
    chain.CreateChain(points, count, before, after);
    // Points at a local; that is enough, because the fixture holds its own clone once
    // CreateFixture returns.
    definition.shape = &chain;
    b2Fixture* fixture = CreateFixture(body, definition, owner);
    if (fixture == nullptr)
        return nullptr;
    fixture->GetShape()->m_radius = radius;
    // The proxies were sized with the radius the copy had.
    body.SetTransform(body.GetPosition(), body.GetAngle());
    return fixture;
}
} // namespace box2d_adapter
