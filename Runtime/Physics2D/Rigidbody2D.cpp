/*
 * Keeps one Box2D body in step with a component's stored settings and its game object's transform.
 * The setters store a value first and pass it to the body only if there is one, so settings
 * outlive the body and CreateBody reads them back. Transform changes arrive as messages and become
 * body poses, while the physics' own pose writes are told apart by a state of the manager. Box2D
 * works out mass from densities by itself, so the mass rule is applied again after changes that
 * trigger this. Calls that log can run handlers that destroy the component, which is why life
 * checks surround many of them.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactReceivers2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DClock.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/ValueRepair2D.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultLinearDrag = 0.0f;
constexpr float kDefaultAngularDrag = 0.05f;
constexpr float kDefaultGravityScale = 1.0f;
constexpr float kMinimumMass = 0.0001f;
constexpr float kMaximumBodyValue = 1000000.0f;
// A smaller move of an interpolated body's transform is its own write coming back.
constexpr float kTeleportThreshold = 0.0001f;

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}
} // namespace

// The turn about z in radians; tilt about x and y is left out. For a quarter turn z and w are both
// 0.7071, atan2 gives pi/4, and doubling gives pi/2. A quaternion and its negative are the same
// rotation but come out a full turn apart, so compare two results only after wrapping their
// difference, as MoveRotation does.
float TwistAngleOf(const Quaternionf& rotation)
{
    return 2.0f * std::atan2(rotation.z, rotation.w);
}

// No body is made here; m_Body stays null until CreateBody runs. m_PreviousPoseValid starts false,
// so the first move of the transform counts however small it is.
Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Body(nullptr), m_Interpolate(kNoInterpolation), m_RotationMovePending(false),
      m_WritingTransform(false), m_PreviousPoseValid(false), m_TwistAngle(0.0f), m_Twist(Quaternionf::Identity()),
      m_CurrentPosition(0, 0, 0), m_CurrentRotation(Quaternionf::Identity()), m_LastWrittenPosition(0, 0, 0),
      m_LastWrittenRotation(Quaternionf::Identity()), m_SoleHearerListCount(0), m_Mass(kDefaultMass),
      m_LinearDrag(kDefaultLinearDrag), m_AngularDrag(kDefaultAngularDrag), m_GravityScale(kDefaultGravityScale),
      m_FixedAngle(false), m_IsKinematic(false),
      m_SleepingMode(kStartAwake), m_CollisionDetection(kDiscrete), m_ContactReceivers(0), m_SavedAngularVelocity(0.0f),
      m_DepthNode(this), m_InterpolationNode(this), m_PreviousPosition(0, 0, 0),
      m_PreviousRotation(Quaternionf::Identity())
{
}

Rigidbody2D::~Rigidbody2D()
{
    // Normally gone with Deactivate; a body left over must not point here.
    // It is left over when a handler switched the game object on again while
    // it was being destroyed, and then the game object's transform (freed
    // before this component) and the game objects of the colliders may be
    // gone: the colliders drop their shapes without being built anew.
    if (m_Body != nullptr)
        DropBody(kDeactivateBeforeDestroyingComponent, false);
}

void Rigidbody2D::RegisterClass()
{
    RegisterObjectClass<Rigidbody2D>(&ProduceObject<Rigidbody2D>, false);
}

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &TransformChangedHandler, MessageIdentifier::kIntParameter);
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &AnimatorMoveHandler, MessageIdentifier::kAnimatorMoveParameter);
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &ComponentAddedHandler, kOnDidAddComponent.parameter);
}

void Rigidbody2D::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Rigidbody2D::TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

// An added Transform or RectTransform replaces the game object's transform.
void Rigidbody2D::ComponentAddedHandler(Object* receiver, int, MessageData& data)
{
    const Object* added = data.GetPointer<Object>();
    if (added == nullptr || !IsClassDerivedFrom(added->GetClassID(), Transform::kClassID))
        return;
    // CreateBody registers the component with the manager and DropBody takes it off again, so
    // without a body there is nothing to forget.
    if (static_cast<Rigidbody2D*>(receiver)->m_Body != nullptr)
        if (Physics2DManager* manager = Physics2DModule::GetManager())
            manager->ForgetBodyTransforms();
}

void Rigidbody2D::AnimatorMoveHandler(Object* receiver, int, MessageData& data)
{
    if (RootMotionRecord* record = data.GetPointer<RootMotionRecord>())
        static_cast<Rigidbody2D*>(receiver)->AnimatorMove(*record);
}

// The string beside each member, not its C++ name, is what the transfer function is given.
// Changing a string or the order of the lines changes the data layout it is shown.
template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // The flags and byte-sized modes above need not end on a four-byte boundary, so the data is
    // padded for whatever follows.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Rigidbody2D);

// Changes the stored values only. An existing body keeps its old ones until AwakeAfterLoad pushes
// the members through the setters.
void Rigidbody2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mass = kDefaultMass;
    m_LinearDrag = kDefaultLinearDrag;
    m_AngularDrag = kDefaultAngularDrag;
    m_GravityScale = kDefaultGravityScale;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = kDiscrete;
}

void Rigidbody2D::CheckConsistency()
{
    using physics2d_values::KeptInRange;
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // The defaults are handed over as the fallback here, where the setters hand over the current
    // value: after a load the member itself is what is in doubt, so there is no earlier value to
    // keep.
    m_Mass = KeptInRange(m_Mass, kDefaultMass, kMinimumMass, kMaximumBodyValue);
    m_LinearDrag = KeptInRange(m_LinearDrag, kDefaultLinearDrag, 0.0f, kMaximumBodyValue);
    m_AngularDrag = KeptInRange(m_AngularDrag, kDefaultAngularDrag, 0.0f, kMaximumBodyValue);
    m_GravityScale = KeptInRange(m_GravityScale, kDefaultGravityScale, -kMaximumBodyValue, kMaximumBodyValue);
    // A mode past the last known one returns to its default instead of the nearest mode.
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode > kStartAsleep)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection > kContinuous)
        m_CollisionDetection = kDiscrete;
}

void Rigidbody2D::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Body == nullptr)
    {
        // Making the body may log, and a log handler may destroy this body.
        const ObjectLifeCheck life(*this);
        CreateBody();
        if (!life.IsAlive())
            return;
    }
    else if (m_Body != nullptr)
    {
        // Loaded again in place: its game object's transform may be another.
        if (Physics2DManager* manager = Physics2DModule::GetManager())
            manager->ForgetBodyTransforms();
    }

    // Skipped after a file load or an instantiation, where CreateBody reads the same members into
    // the body definition. In the other modes the setters are called with the members' own values,
    // which leaves the members as they are and brings an existing body up to date.
    if ((mode & (kAwakeLoadedFromFile | kAwakeInstantiated)) == 0)
    {
        SetMass(m_Mass);
        SetLinearDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        if (m_Body != nullptr)
        {
            SetFixedAngle(m_FixedAngle);
            m_PreviousPoseValid = false;
            m_Body->SetBullet(m_CollisionDetection == kContinuous);
        }
        SetSleepingMode(m_SleepingMode);
    }
    if ((mode & kAwakeInstantiated) != 0)
        RebuildColliders();
}

void Rigidbody2D::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // The mode matters to the joints: DropBody turns it into a flag telling them whether this is
    // destruction or only a switch-off.
    DestroyBody(mode);
}

// Not a plain getter: the refreshed receiver set is stored and handed back in on the next call.
uint32_t Rigidbody2D::GetMessageInterestMask()
{
    m_ContactReceivers = contact_receivers_2d::Refresh(m_ContactReceivers, GetGameObjectPtr());
    return contact_receivers_2d::ToInterestMask(m_ContactReceivers);
}

// Returns the existing body when there is one, so calling it again is harmless to the settings and
// pose. Null means there is no world, the body could not be made, or a log handler destroyed this
// component; a caller must check that the component is alive before touching it after a null.
b2Body* Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return m_Body;
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr)
        return nullptr;

    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.fixedRotation = m_FixedAngle;
    definition.bullet = m_CollisionDetection == kContinuous;
    definition.allowSleep = m_SleepingMode != kNeverSleep;
    definition.awake = m_SleepingMode != kStartAsleep;
    definition.enabled = true;
    // Leads from the library's body back to this component. DropBody sets it to 0 whenever the
    // body may outlast the component.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);

    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = TransformOf(*this);
    // If the game object is inactive or has no transform, the body starts at the definition's own
    // position and angle. The body holds only x, y and the twist; depth and tilt remain in the
    // pose members.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && transform != nullptr)
    {
        transform->GetPositionAndRotation(m_LastWrittenPosition, m_LastWrittenRotation);
        // Also the pose the first step starts from: a body asleep from the
        // start is not written, and once woken is interpolated from here.
        m_CurrentPosition = m_LastWrittenPosition;
        m_CurrentRotation = m_LastWrittenRotation;
        definition.position.Set(m_LastWrittenPosition.x, m_LastWrittenPosition.y);
        definition.angle = TwistAngleOf(m_LastWrittenRotation);
    }

    // A mended definition logs, and a handler of that log may destroy this
    // rigid body: the body made for it must not stay in the world naming it.
    const ObjectLifeCheck self(*this);
    // m_Body is still null during this call, so a destructor run by a log handler finds no body to
    // drop. The local pointer is then the only hold on the new body, and it must be destroyed
    // below without naming this component as owner.
    b2Body* body = box2d_adapter::CreateBody(*world, definition, this);
    if (!self.IsAlive())
    {
        if (body != nullptr)
            box2d_adapter::DestroyBody(*world, body, nullptr);
        return nullptr;
    }
    m_Body = body;
    if (m_Body == nullptr)
        return nullptr;
    // A new body has no fixtures yet, so a dynamic one gets m_Mass centred on its origin, with
    // inertia 1, or 0 if the angle is fixed.
    ApplyMassRule();
    m_PreviousPoseValid = false;
    if (Physics2DManager* manager = Physics2DModule::GetManager())
        manager->RegisterBody(*this);
    return m_Body;
}

void Rigidbody2D::DestroyBody(DeactivateMode mode)
{
    DropBody(mode, true);
}

// Takes the body apart in a fixed order: colliders, contacts, joints, the body itself, then the
// manager's registration. Each earlier step still needs m_Body or the objects attached to it.
// Without a body it does nothing, so Deactivate followed by the destructor is fine. With
// rebuildColliders false the game object is never asked for.
void Rigidbody2D::DropBody(DeactivateMode mode, bool rebuildColliders)
{
    if (m_Body == nullptr)
        return;
    // Freed with the body: the colliders leaving it do not apply its mass rule.
    if (!rebuildColliders)
        m_Body->GetUserData().pointer = 0;

    // Collected before any shape goes, because removing fixtures changes the list being walked. A
    // collider with three fixtures appears three times there but must be handled once, hence the
    // search for duplicates.
    std::vector<Collider2D*> colliders;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    // A collider refused on its new body logs, and a handler of that log may
    // destroy the colliders still to come.
    std::vector<ObjectLifeCheck> colliderLives;
    colliderLives.reserve(colliders.size());
    for (Collider2D* collider : colliders)
        colliderLives.emplace_back(*collider);
    GameObject* gameObject = rebuildColliders ? GetGameObjectPtr() : nullptr;
    // False on the destructor's path too, since gameObject is null there; the colliders then only
    // drop their shapes.
    const bool stillActive = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    for (size_t i = 0; i < colliders.size(); ++i)
    {
        if (!colliderLives[i].IsAlive())
            continue;
        if (stillActive)
            colliders[i]->RecreateShapes(true, this);
        else
            colliders[i]->DestroyShapes(false);
    }

    Physics2DManager* manager = Physics2DModule::GetManager();
    if (manager != nullptr)
        manager->ForgetRigidbodyContacts(*this);

    // Copied first because destroying a joint unlinks its edge from this list. The joints must go
    // before the body: Box2D deletes the joints attached to a body it destroys, which would leave
    // each Joint2D with a dangling pointer.
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    }
    const bool destroying = mode == kDeactivateBeforeDestroyingComponent || mode == kDeactivateBeforeDestroyingGameObject;
    for (Joint2D* joint : joints)
        joint->DestroyJoint(destroying);

    if (b2World* world = Physics2DModule::GetWorld())
    {
        // A body the world refuses to drop now no longer names this rigid body.
        if (!box2d_adapter::CanChangeWorld(*world, this, "to destroy a body"))
            m_Body->GetUserData().pointer = 0;
        else
            box2d_adapter::DestroyBody(*world, m_Body, this);
    }
    // Cleared even if the world kept the body or is gone, so the component counts as having none.
    // The pending flag goes with it; otherwise GetAngularVelocityDegrees would go on reporting the
    // saved velocity.
    m_Body = nullptr;
    m_RotationMovePending = false;
    if (manager != nullptr)
        manager->UnregisterBody(*this);
}

// Gives a dynamic body exactly m_Mass, whatever its shapes weigh. Densities decide only the centre
// and how the mass is spread. Sensors and shapes of zero density have no part in it. Call it again
// after any change of fixtures, body type or fixed rotation.
void Rigidbody2D::ApplyMassRule()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float total = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f);
    float inertiaAboutOrigin = 0.0f;
    for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        total += data.mass;
        weighted += data.mass * data.center;
        // Box2D gives each shape's inertia about the body origin, not about the shape's centre, so
        // these can simply be added up.
        inertiaAboutOrigin += data.I;
    }
    b2Vec2 center(0.0f, 0.0f);
    float inertia = 0.0f;
    if (total > 0.0f)
    {
        // Shapes of mass 1 at x = 0 and mass 3 at x = 4 put the centre at 12 / 4 = 3. The parallel
        // axis rule then moves the inertia there: a sum of 50 becomes 50 - 4 * 9 = 14.
        center = (1.0f / total) * weighted;
        inertia = inertiaAboutOrigin - total * b2Dot(center, center);
    }
    float bodyInertia = 0.0f;
    // Inertia is scaled by the same factor as mass: with m_Mass 2 and shapes totalling 4, an
    // inertia of 14 becomes 7. It is above zero only if total is, so the division never meets
    // zero. A body without usable shapes gets 1 so that it can still turn, and a fixed angle
    // leaves 0.
    if (!m_FixedAngle)
        bodyInertia = inertia > 0.0f ? m_Mass / total * inertia : 1.0f;
    box2d_adapter::SetMassData(*m_Body, m_Mass, center, bodyInertia, this);
}

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = physics2d_values::KeptInRange(mass, m_Mass, kMinimumMass, kMaximumBodyValue);
    ApplyMassRule();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = physics2d_values::KeptInRange(drag, m_LinearDrag, 0.0f, kMaximumBodyValue);
    if (m_Body != nullptr)
        box2d_adapter::SetLinearDamping(*m_Body, m_LinearDrag, this);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = physics2d_values::KeptInRange(drag, m_AngularDrag, 0.0f, kMaximumBodyValue);
    // A rotation move runs without damping until it ends.
    if (m_Body != nullptr && !m_RotationMovePending)
        box2d_adapter::SetAngularDamping(*m_Body, m_AngularDrag, this);
}

void Rigidbody2D::SetFixedAngle(bool fixed)
{
    m_FixedAngle = fixed;
    if (m_Body == nullptr)
        return;
    box2d_adapter::SetFixedRotation(*m_Body, fixed, this);
    // Box2D recomputes mass from densities when fixed rotation changes, which would replace
    // m_Mass.
    ApplyMassRule();
}

void Rigidbody2D::SetCollisionDetection(uint8_t detection)
{
    m_CollisionDetection = detection <= kContinuous ? detection : uint8_t{kDiscrete};
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == kContinuous);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    // The mass rule may log, and a handler of that log may destroy this body.
    const ObjectLifeCheck self(*this);
    // Changing the type also makes Box2D recompute the mass, so the rule must follow it and not
    // come before.
    box2d_adapter::SetType(*m_Body, kinematic ? b2_kinematicBody : b2_dynamicBody, this);
    ApplyMassRule();
    if (!self.IsAlive())
        return;
    box2d_adapter::WakeUp(*m_Body);
    if (!kinematic)
        return;
    // During a rotation move the body's angular velocity is the move itself. It is left to finish,
    // and only the velocity that EndRotationMove will put back is zeroed, so the body stops
    // turning afterwards.
    if (m_RotationMovePending)
        m_SavedAngularVelocity = 0.0f;
    else
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetGravityScale(float scale)
{
    // Infinity is cut to the limit by the clamp, but NaN compares false with both bounds and would
    // pass straight through.
    ORVEL_GUARD_OBJECT(!std::isnan(scale), "A 2D gravity scale must be a number; NaN is refused", GetInstanceID());
    m_GravityScale = std::clamp(scale, -kMaximumBodyValue, kMaximumBodyValue);
    if (m_Body == nullptr)
        return;
    box2d_adapter::SetGravityScale(*m_Body, m_GravityScale, this);
    // With a scale of 0 gravity no longer acts, so a sleeping body has no reason to wake.
    if (m_GravityScale != 0.0f)
        box2d_adapter::WakeUp(*m_Body);
}

// On an existing body kStartAsleep merely allows sleep, the same as kStartAwake; the difference
// between them counts when CreateBody fills in the definition.
void Rigidbody2D::SetSleepingMode(uint8_t mode)
{
    m_SleepingMode = mode <= kStartAsleep ? mode : uint8_t{kStartAwake};
    if (m_Body == nullptr)
        return;
    if (m_SleepingMode == kNeverSleep)
    {
        m_Body->SetSleepingAllowed(false);
        box2d_adapter::WakeUp(*m_Body);
    }
    else
        m_Body->SetSleepingAllowed(true);
}

// Turns the body to an angle in radians by giving it the velocity that covers the distance in one
// fixed step, so the solver still sees the motion. EndRotationMove must follow to restore velocity
// and damping. Without a body, or with an angle that is not finite, nothing happens.
void Rigidbody2D::MoveRotation(float angle)
{
    if (m_Body == nullptr || !std::isfinite(angle))
        return;
    const float difference = angle - m_Body->GetAngle();
    // Wraps the difference to the shorter way round: from 3.0 to -3.0 it is -6.0, which becomes
    // 0.283. With a fixed step of 0.02 that asks for about 14.2 radians per second.
    const float turn = std::atan2(std::sin(difference), std::cos(difference));
    // Saved by the first of several moves only; a second call would otherwise save the first
    // move's velocity and restore that in the end.
    if (!m_RotationMovePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    const float fixedDelta = physics2d_clock::FixedDeltaTime();
    box2d_adapter::SetAngularVelocity(*m_Body, fixedDelta > 0.0f ? turn / fixedDelta : 0.0f, this);
    // Damping would slow the turn within the step and leave it short of the angle.
    m_Body->SetAngularDamping(0.0f);
    m_RotationMovePending = true;
}

void Rigidbody2D::EndRotationMove()
{
    if (!m_RotationMovePending)
        return;
    m_RotationMovePending = false;
    if (m_Body == nullptr)
        return;
    box2d_adapter::SetAngularVelocity(*m_Body, m_SavedAngularVelocity, this);
    // Read from the member because SetAngularDrag may have changed it during the move, when it
    // does not touch the body.
    box2d_adapter::SetAngularDamping(*m_Body, m_AngularDrag, this);
}

// Acts on an awake dynamic body only and never wakes one, so a force on a sleeping body is lost.
// The finite test comes after that, so a bad force on such a body is dropped without a message.
void Rigidbody2D::AddForce(const Vector2f& force)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !m_Body->IsAwake())
        return;
    ORVEL_GUARD_OBJECT(std::isfinite(force.x) && std::isfinite(force.y), "A 2D force must be finite; it is refused",
                       GetInstanceID());
    box2d_adapter::ApplyForceToCenter(*m_Body, b2Vec2(force.x, force.y), false, this);
}

void Rigidbody2D::RefreshJoints()
{
    if (m_Body == nullptr)
        return;
    // Copied first because making a joint anew changes the edge list. Each life check is taken
    // here, while the joint is known to exist.
    std::vector<std::pair<Joint2D*, ObjectLifeCheck>> joints;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.emplace_back(joint, ObjectLifeCheck(*joint));
    }
    // A joint that cannot be made again logs, and a handler of that log may
    // destroy the joints still to come, or this body.
    const ObjectLifeCheck self(*this);
    for (const auto& [joint, life] : joints)
    {
        if (!self.IsAlive())
            return;
        if (life.IsAlive())
            joint->RecreateJoint();
    }
}

// Visits the colliders on this game object only, not those on its children, and passes over
// disabled ones.
void Rigidbody2D::RebuildColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // A collider refused on the body logs, and a handler of that log may
    // destroy colliders, this body or the game object: the walk goes over
    // the colliders as they stood.
    ObjectSnapshot<Collider2D> colliders;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (Collider2D* collider = dynamic_cast<Collider2D*>(gameObject->GetComponentAtIndex(i)))
            colliders.Add(*collider);
    }
    const ObjectLifeCheck self(*this);
    for (size_t i = 0; i < colliders.Size() && self.IsAlive(); ++i)
    {
        Collider2D* collider = colliders.LiveAt(i);
        // Shapes on a new body are new shapes: their pairs start afresh.
        if (collider != nullptr && collider->GetEnabled())
            collider->RecreateShapes(false, nullptr);
    }
}

// Puts a body whose pose is no longer finite back at the origin with no angle and no motion. The
// saved velocity is cleared too, or the end of a rotation move could bring a bad value back.
void Rigidbody2D::ResetNonFiniteBody()
{
    if (m_Body == nullptr)
        return;
    box2d_adapter::SetTransform(*m_Body, b2Vec2(0.0f, 0.0f), 0.0f, this);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
    m_SavedAngularVelocity = 0.0f;
    // Its sleep time starts again: the library counts a NaN velocity as at
    // rest, and a body put back every step would otherwise fall asleep in the
    // NaN pose of its last step, which no write-back looks at again.
    box2d_adapter::WakeUp(*m_Body);
    RefreshJoints();
}

// Carries a change of the transform over to the body. It runs both for changes from outside and,
// with the manager not handling transform changes, for poses the physics writes; the second kind
// must mostly be ignored or the body would be set back to what it has just reported.
void Rigidbody2D::TransformChanged(int changeMask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = Physics2DModule::GetManager();
    const bool physicsWriting = manager != nullptr && !manager->IsHandlingTransformChanges();
    if (physicsWriting)
    {
        // The write is this body's own, or an awake dynamic body's pose is written later.
        if (m_WritingTransform)
            return;
        if (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())
            return;
    }
    // This can be a body that is already registered, so RegisterBody has to bear repeated calls.
    if ((changeMask & kParentChanged) != 0 && manager != nullptr)
        manager->RegisterBody(*this);

    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    const bool moved = (changeMask & kPositionChanged) != 0;
    const bool turned = (changeMask & kRotationChanged) != 0;
    if (!moved && !turned)
    {
        // Scale does not enter the body's pose, so only the joints are made again.
        if ((changeMask & kScaleChanged) != 0)
            RefreshJoints();
        return;
    }

    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool counts = false;
    if (moved)
    {
        // An interpolated transform is compared with the pose last written, not with the body,
        // which may be elsewhere. A difference of 0.00005 on both axes is ignored; 0.5 on either
        // one counts as a teleport.
        if (m_PreviousPoseValid && m_Interpolate == kInterpolate)
            counts = std::fabs(position.x - m_LastWrittenPosition.x) >= kTeleportThreshold ||
                     std::fabs(position.y - m_LastWrittenPosition.y) >= kTeleportThreshold;
        else
            counts = true;
    }
    // Stored after the comparison above; stored earlier, the difference would be zero each time.
    m_LastWrittenPosition = position;
    m_LastWrittenRotation = rotation;

    if (turned || counts)
    {
        // The half that did not change is read from the body, since the transform may be behind
        // it.
        const b2Vec2 target = moved ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        const float angle = turned ? TwistAngleOf(rotation) : m_Body->GetAngle();
        // A refused pose logs, and a handler of that log may destroy this body.
        const ObjectLifeCheck self(*this);
        if (box2d_adapter::SetTransform(*m_Body, target, angle, this))
        {
            box2d_adapter::WakeUp(*m_Body);
            m_CurrentPosition = position;
            m_CurrentRotation = rotation;
        }
        else if (!self.IsAlive())
            return;
    }
    if (!physicsWriting)
    {
        // A teleport must not be blended with the pose from before it. A turn from outside also
        // ends a pending rotation move, which would otherwise carry the body on past the new
        // angle.
        if (counts)
            m_PreviousPoseValid = false;
        if (turned)
            EndRotationMove();
    }
    RefreshJoints();
}

// Applies an animation step to the body. A kinematic body is placed directly, while a dynamic one
// is given velocities so that contacts can still stop it. The record's position is a change but
// its rotation is absolute. It is marked handled only at the end, so an early return leaves it
// open.
void Rigidbody2D::AnimatorMove(RootMotionRecord& record)
{
    if (m_Body == nullptr || record.handled)
        return;
    // What the body refuses of the record is logged, and a handler of that
    // log may destroy this body: the record is then left to the Animator.
    const ObjectLifeCheck self(*this);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(record.deltaPosition.x, record.deltaPosition.y);
        // A refused pose alone does not stop the rest; only the loss of this component does. The
        // velocity below follows the same rule.
        if (!box2d_adapter::SetTransform(*m_Body, position, TwistAngleOf(record.rotation), this) && !self.IsAlive())
            return;
    }
    else
    {
        Transform* transform = TransformOf(*this);
        const Quaternionf worldRotation = transform != nullptr ? transform->GetRotation() : Quaternionf::Identity();
        const float weight = record.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            Vector2f gravity(0.0f, -9.81f);
            if (const Physics2DSettings* settings = Physics2DSettings::Get())
                gravity = settings->GetGravity();
            // A force against the share of gravity that the animation replaces. With weight 0,
            // mass 2, gravity scale 1 and gravity -9.81 it is 19.62 upwards, cancelling the pull;
            // with weight 1 it is zero.
            const float scale = -(1.0f - weight) * m_GravityScale * m_Mass;
            AddForce(Vector2f(gravity.x * scale, gravity.y * scale));
            if (!self.IsAlive())
                return;
        }
        // Turns the step's displacement into a velocity: 0.1 at 50 steps per second is 5.
        const Vector3f animated = record.deltaPosition * physics2d_clock::InverseDeltaTime();
        const b2Vec2 current = m_Body->GetLinearVelocity();
        const Quaternionf inverse = Inverse(worldRotation);
        const Vector3f localAnimated = RotateVectorByQuat(inverse, animated);
        const Vector3f localCurrent = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
        // Blended in the object's own frame, so that only its up axis is shared with the physics.
        // With weight 0.25, a current speed of -4 and an animated 2, it gives -1 + 1.5 = 0.5.
        // Sideways the animation decides alone.
        const Vector3f local(localAnimated.x, weight * localCurrent.y + (1.0f - weight) * localAnimated.y, localAnimated.z);
        const Vector3f velocity = RotateVectorByQuat(worldRotation, local);
        if (!box2d_adapter::SetLinearVelocity(*m_Body, b2Vec2(velocity.x, velocity.y), this) && !self.IsAlive())
            return;
        MoveRotation(TwistAngleOf(record.rotation));
        if (!self.IsAlive())
            return;
    }
    box2d_adapter::WakeUp(*m_Body);
    record.handled = true;
}

bool Rigidbody2D::OnlyThisHearsPoseWrite(const Transform& transform)
{
    // This rigid body's own handler ignores the physics' write of its pose
    // while the manager handles no transform changes, which also switches the
    // colliders' handlers off.
    const Physics2DManager* manager = Physics2DModule::GetManager();
    GameObject* gameObject = GetGameObjectPtr();
    // Here this component's own handler would act on the write, or that cannot be ruled out, so
    // the stricter test applies: no children, no pending changes and no registered interest at
    // all.
    if (manager == nullptr || manager->IsHandlingTransformChanges() || gameObject == nullptr)
        return transform.GetChildrenCount() == 0 && transform.GetPendingMask() == 0 && !transform.HasChangeInterest();
    return OnlyOwnerHearsTransformWrite(*gameObject, transform, this, this, manager->GetColliderClassIds(),
                                        m_SoleHearerListCount);
}

// False means nothing was written, and the caller has to write the pose the ordinary way, with
// notification.
bool Rigidbody2D::WriteTransformPoseQuietly(Transform& transform, const Vector3f& position, const Quaternionf& rotation)
{
    if (!OnlyThisHearsPoseWrite(transform))
        return false;
    // What the notice would do when nobody else hears it: the cached matrix goes.
    transform.SetPositionAndRotationWithoutNotification(position, rotation);
    transform.InvalidateCachedMatrices();
    return true;
}

bool Rigidbody2D::HasActiveBody() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

// False without a body as well, so it does not mean that a body is awake.
bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    // During a rotation move the body's velocity is an artificial one, so the velocity that will
    // be restored is reported instead.
    if (m_RotationMovePending)
        return m_SavedAngularVelocity * box2d_adapter::kRadiansToDegrees;
    return m_Body != nullptr ? m_Body->GetAngularVelocity() * box2d_adapter::kRadiansToDegrees : 0.0f;
}

// Finds the nearest rigid body, starting with the game object itself and going up through its
// parents. One on an inactive object is passed over, and so is `excluded`, which lets a caller
// look beyond a body it is about to leave. Null if the walk reaches the top.
Rigidbody2D* FindRigidbody2DInParents(GameObject& gameObject, const Rigidbody2D* excluded)
{
    Transform* transform = gameObject.GetTransform();
    GameObject* current = &gameObject;
    while (current != nullptr)
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(current->FindComponentExactClass(Rigidbody2D::kClassID));
        if (body != nullptr && body != excluded && current->IsActiveInHierarchy())
            return body;
        transform = transform != nullptr ? transform->GetParent() : nullptr;
        current = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}
