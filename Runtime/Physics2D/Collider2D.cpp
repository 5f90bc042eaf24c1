/*
 * Owns the Box2D fixtures of a collider and decides when they are built, rebuilt and destroyed.
 * Loading, joining the update lists, property changes and transform messages lead to CreateShapes
 * of the derived class, which asks FindBodyAndShapeMatrix for a body and a frame, checks its
 * geometry and ends in AddFixtures or AddTwoSidedChain. m_Fixtures and m_FixtureWorldSerial belong
 * together: the pointers may be followed only while the serial matches the current world. Logging
 * can run handlers that destroy the collider, so the order of steps around it matters.
 */
#include "Runtime/Physics2D/Collider2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactReceivers2D.h"
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// With one density for the fixtures made here, Box2D weighs a shape by its area: a box of 2 by 3
// counts as 6. The rigid body's mass rule runs after that.
constexpr float kColliderDensity = 1.0f;

// A rigid body the collider may build on: not the ignored one, active, with a body.
bool IsUsable(const Rigidbody2D* body, const Rigidbody2D* ignore)
{
    if (body == nullptr || body == ignore || body->GetBody() == nullptr)
        return false;
    const GameObject* gameObject = body->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Rigidbody2D* RigidbodyOf(GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->FindComponentExactClass(Rigidbody2D::kClassID)) : nullptr;
}

// The rotation that takes away a transform's twist about z.
Matrix4x4f UntwistOf(const Transform& transform)
{
    // The quaternion holds the half angle with its sine negated, which turns by minus the twist:
    // for a quarter turn z is about -0.707 and w about 0.707.
    const float angle = TwistAngleOf(transform.GetRotation());
    Matrix4x4f untwist;
    untwist.MakePositionRotation(Vector3f(0.0f, 0.0f, 0.0f),
                                 Quaternionf(0.0f, 0.0f, -std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
    return untwist;
}

Rigidbody2D* RigidbodyOfBody(b2Body* body)
{
    // Returns before the user data is read, since only a body that is not static is taken to carry
    // a Rigidbody2D there.
    if (body == nullptr || body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}
} // namespace

// The world serial means nothing while m_Fixtures is empty, so zero serves as its start.
Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_IsTrigger(false), m_FixtureWorldSerial(0), m_Awaking(false), m_BuiltWhileAwaking(false), m_RefusalReported(false),
      m_ContactReceivers(0)
{
}

Collider2D::~Collider2D()
{
    // Deactivation has destroyed the fixtures; one left behind must not name this collider.
    if (m_Fixtures.size() > 0)
        DestroyShapes(false);
}

void Collider2D::RegisterClass()
{
    RegisterObjectClass<Collider2D>(nullptr, true);
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &TransformChangedHandler, MessageIdentifier::kIntParameter);
    RegisterMessageHandler(kClassID, kOnLayersChanged, &LayersChangedHandler, MessageIdentifier::kNoParameter);
}

void Collider2D::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Collider2D::TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetInt());
}

void Collider2D::LayersChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->LayersChanged();
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    // The bool leaves the stream off a multiple of four; the padding lets the fields of a derived
    // class start aligned.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Collider2D);

void Collider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
}

void Collider2D::AwakeAfterLoad(AwakeMode mode)
{
    // Both flags are set up before the base call, as JoinUpdateLists may run inside it: it copies
    // m_Awaking into m_BuiltWhileAwaking, and the code below reads that to skip a second build.
    m_BuiltWhileAwaking = false;
    m_Awaking = true;
    // Joining the update lists builds the shapes, and a refused shape logs:
    // a handler of that log may destroy this collider.
    const ObjectLifeCheck self(*this);
    Super::AwakeAfterLoad(mode);
    if (!self.IsAlive())
        return;
    m_Awaking = false;
    if (!IsGameObjectActive())
        return;
    // Joining the update lists just built them from the same state: once is enough
    // (and a refused shape reports once).
    if (m_BuiltWhileAwaking)
        return;
    // In the other modes nothing is rebuilt here. After an animation the collider existed before,
    // so its contacts are kept through the rebuild.
    if (mode == kAwakeFromCode || mode == kAwakeInstantiated || mode == kAwakeAfterAnimation)
        RecreateShapes(mode == kAwakeAfterAnimation, nullptr);
}

void Collider2D::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    DestroyShapes(false);
    // Needed besides DestroyShapes, which returns before it reaches the manager when the fixture
    // list is already empty.
    if (Physics2DManager* manager = Physics2DModule::GetManager())
        manager->ForgetColliderContacts(*this);
}

void Collider2D::JoinUpdateLists()
{
    if (m_Fixtures.size() == 0)
    {
        // Noted before the build, because CreateShapes may log and so destroy this collider. It
        // records the attempt: a refused shape counts as built and is not tried again by
        // AwakeAfterLoad.
        m_BuiltWhileAwaking = m_Awaking;
        CreateShapes(nullptr);
    }
}

void Collider2D::LeaveUpdateLists()
{
    DestroyShapes(false);
}

uint32_t Collider2D::GetMessageInterestMask()
{
    m_ContactReceivers = contact_receivers_2d::Refresh(m_ContactReceivers, GetGameObjectPtr());
    return contact_receivers_2d::ToInterestMask(m_ContactReceivers);
}

bool Collider2D::IsGameObjectActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The refusal is marked before it is logged: a handler of the log may
// destroy this collider, and the caller returns without touching it.
bool Collider2D::CheckFiniteGeometry(const b2Vec2* points, int count, const char* what)
{
    // The last argument turns reporting on. The test runs silently first and is repeated aloud
    // only for the first refusal since fixtures were last added, so a collider that moves with bad
    // geometry does not log at every rebuild.
    if (box2d_adapter::CheckFinitePoints(points, count, this, what, false))
        return true;
    const bool report = !m_RefusalReported;
    m_RefusalReported = true;
    if (report)
        box2d_adapter::CheckFinitePoints(points, count, this, what, true);
    return false;
}

bool Collider2D::CheckGeometryInReach(const b2Vec2* points, int count, const char* what)
{
    // Shares m_RefusalReported with the finite check: after a reported NaN, a point out of reach
    // stays silent until a build succeeds in reaching the end of AddFixtures or AddTwoSidedChain.
    if (box2d_adapter::CheckPointsInReach(points, count, this, what, false))
        return true;
    const bool report = !m_RefusalReported;
    m_RefusalReported = true;
    if (report)
        box2d_adapter::CheckPointsInReach(points, count, this, what, true);
    return false;
}

void Collider2D::ReportGeometryRefusal(const std::string& message)
{
    if (m_RefusalReported)
        return;
    m_RefusalReported = true;
    // The name may be null, and adding a null pointer to a std::string is undefined; an unnamed
    // collider is reported with empty quotes.
    const char* name = GetName();
    ErrorStringObject(message + " ('" + (name != nullptr ? name : "") + "')", GetInstanceID());
}

bool Collider2D::CanBuildFixtures() const
{
    // Stricter than IsGameObjectActive: a disabled collider on an active object may not build.
    return IsGameObjectActive() && GetEnabled();
}

void Collider2D::RecreateShapes(bool keepContacts, const Rigidbody2D* ignore)
{
    if (!IsGameObjectActive())
    {
        DestroyShapes(false);
        return;
    }
    // The body's mass rule may log as the old shapes go, and a handler of
    // that log may destroy this collider.
    const ObjectLifeCheck self(*this);
    // A disabled collider gets no new shapes, so its contacts are forgotten even when the caller
    // asked to keep them.
    DestroyShapes(keepContacts && GetEnabled());
    if (self.IsAlive() && GetEnabled())
        CreateShapes(ignore);
}

void Collider2D::DestroyShapes(bool keepContacts)
{
    if (m_Fixtures.size() == 0)
        return;
    // The manager hears of the change while the fixtures still exist and are still in the list.
    if (Physics2DManager* manager = Physics2DModule::GetManager())
    {
        if (keepContacts)
            manager->InvalidateColliderContacts(*this);
        else
            manager->ForgetColliderContacts(*this);
    }
    b2World* world = Physics2DModule::GetWorld();
    // Tested before any fixture is touched. Fixtures built under serial 3 are dangling pointers
    // once the serial is 4, since a Box2D world frees its fixtures with itself; then the list is
    // just emptied.
    if (world != nullptr && m_FixtureWorldSerial == Physics2DModule::GetWorldSerial())
    {
        if (!box2d_adapter::CanChangeWorld(*world, this, "to destroy a collider's shapes"))
            return;
        b2Body* body = m_Fixtures[0]->GetBody();
        if (body->GetType() == b2_staticBody && Physics2DModule::GetGroundBody() != nullptr)
            body = Physics2DModule::GetGroundBody();
        {
            // The inner block ends the batch before the list is emptied and the mass rule runs.
            box2d_adapter::FixtureBatch batch(*body, kColliderDensity);
            for (b2Fixture* fixture : m_Fixtures)
            {
                // The tracker is told first, as it receives the fixture by reference and the next
                // call destroys it.
                physics2d_module::GetKinematicTracker().FixtureGoing(*fixture, physics2d_module::GetCollisionListener());
                box2d_adapter::DestroyFixture(*body, fixture, this);
            }
        }
        // Emptied before the mass rule, which may log: a handler of the log
        // that destroys this collider finds no fixtures left to destroy.
        m_Fixtures.ResizeUninitialized(0);
        if (Rigidbody2D* rigidbody = RigidbodyOfBody(body))
            rigidbody->ApplyMassRule();
        return;
    }
    // Otherwise the world that held them is gone, and the fixtures with it.
    // The list keeps its storage for the shapes that replace them.
    m_Fixtures.ResizeUninitialized(0);
}

// Picks the body in a fixed order: the object's own, the nearest usable one among its ancestors,
// the ground body. The matrix takes the collider's local points into that body's frame. On false
// the matrix may be unset and the caller must build nothing.
bool Collider2D::FindBodyAndShapeMatrix(const Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix) const
{
    body = nullptr;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr || Physics2DModule::GetWorld() == nullptr)
        return false;
    const Matrix4x4f& localToWorld = transform->GetLocalToWorldMatrix();

    Rigidbody2D* own = RigidbodyOf(gameObject);
    if (IsUsable(own, ignore))
    {
        Matrix4x4f withoutTranslation = localToWorld;
        withoutTranslation.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        // The body itself carries position and z rotation, so both are taken out and scale and any
        // tilt remain. An object at (5, 2), turned a quarter about z with scale 2, maps local (1,
        // 0) to (2, 0).
        matrix = UntwistOf(*transform) * withoutTranslation;
        body = own->GetBody();
        return true;
    }
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody2D* rigidbody = RigidbodyOf(ancestor->GetGameObjectPtr());
        // An unusable body does not end the search; the walk goes on to the next parent.
        if (!IsUsable(rigidbody, ignore))
            continue;
        Matrix4x4f toBody = UntwistOf(*ancestor);
        // Makes the ancestor's position the origin after the rotation. With the ancestor at (10,
        // 0) and a quarter twist, the rotation sends it to (0, -10), so the translation is (0,
        // 10), and world (10, 3) becomes (3, -10) + (0, 10) = (3, 0). The product must be taken
        // while the matrix still has no translation.
        toBody.SetPosition(-toBody.MultiplyPoint3(ancestor->GetPosition()));
        matrix = toBody * localToWorld;
        body = rigidbody->GetBody();
        return true;
    }
    body = Physics2DModule::GetGroundBody();
    // Shapes on the ground body are given in world coordinates, so the transform's matrix serves
    // unchanged.
    matrix = localToWorld;
    return body != nullptr;
}

// The collider's own material wins, then the default one of the settings, then the built-in
// constants; a missing settings object is no error. The result is a copy of two numbers, so
// nothing holds on to the material.
Collider2D::FixtureMaterial Collider2D::ResolveMaterial() const
{
    const PhysicsMaterial2D* material = m_Material.Get();
    if (material == nullptr)
    {
        if (const Physics2DSettings* settings = Physics2DSettings::Get())
            material = settings->GetDefaultMaterial().Get();
    }
    if (material == nullptr)
        return {PhysicsMaterial2D::kDefaultFriction, PhysicsMaterial2D::kDefaultBounciness};
    return {material->GetFriction(), material->GetBounciness()};
}

namespace
{
b2FixtureDef MakeDefinition(Collider2D& collider, float friction, float restitution, bool sensor)
{
    b2FixtureDef definition;
    // The way back from a fixture to its collider, and the reason no fixture may outlive the
    // collider.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    definition.friction = friction;
    definition.restitution = restitution;
    definition.restitutionThreshold = physics2d_module::GetTuning().velocityThreshold;
    definition.density = kColliderDensity;
    definition.isSensor = sensor;
    // These bits are the same for every fixture, and 0x0001 & 0xFFFF is not zero, so Box2D's bit
    // test lets any two of them meet. Group 0 leaves the decision to that test.
    definition.filter.categoryBits = 0x0001;
    definition.filter.maskBits = 0xFFFF;
    definition.filter.groupIndex = 0;
    return definition;
}
} // namespace

void Collider2D::AddFixtures(b2Body& body, const b2Shape* const* shapes, int count)
{
    // The enabled state is tested here as well because a CreateShapes override may have tested
    // only the game object.
    if (!CanBuildFixtures() || count <= 0)
        return;
    const FixtureMaterial material = ResolveMaterial();
    b2FixtureDef definition = MakeDefinition(*this, material.friction, material.restitution, m_IsTrigger);
    {
        box2d_adapter::FixtureBatch batch(body, kColliderDensity);
        for (int i = 0; i < count; ++i)
        {
            definition.shape = shapes[i];
            // A fixture that could not be made is left out, so the list never holds null, but it
            // may stay shorter than count or empty.
            if (b2Fixture* fixture = box2d_adapter::CreateFixture(body, definition, this))
                m_Fixtures.PushBack(fixture);
        }
    }
    m_FixtureWorldSerial = Physics2DModule::GetWorldSerial();
    // A build that came this far arms the report again, so a later refusal is logged once more.
    m_RefusalReported = false;
    // Stays the last step: the mass rule may log, and a handler of that log may destroy this
    // collider, so no member is touched after it.
    if (Rigidbody2D* rigidbody = RigidbodyOfBody(&body))
        rigidbody->ApplyMassRule();
}

// Box2D chains collide from one side, so the same points are added twice, the second time in
// reverse: A, B, C gives a second chain C, B, A that faces the other way. Fewer than two points
// make no edge and add nothing.
void Collider2D::AddTwoSidedChain(b2Body& body, const b2Vec2* points, int count)
{
    if (!CanBuildFixtures() || count < 2)
        return;
    const FixtureMaterial material = ResolveMaterial();
    const b2FixtureDef definition = MakeDefinition(*this, material.friction, material.restitution, m_IsTrigger);
    const float radius = physics2d_module::GetTuning().polygonRadius;
    DynamicArray<b2Vec2> reversed;
    reversed.ResizeInitialized(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        reversed[static_cast<size_t>(i)] = points[count - 1 - i];
    {
        box2d_adapter::FixtureBatch batch(body, kColliderDensity);
        if (b2Fixture* fixture = box2d_adapter::CreateChainFixture(body, definition, points, count, radius, this))
            m_Fixtures.PushBack(fixture);
        if (b2Fixture* fixture = box2d_adapter::CreateChainFixture(body, definition, reversed.Data(), count, radius, this))
            m_Fixtures.PushBack(fixture);
    }
    m_FixtureWorldSerial = Physics2DModule::GetWorldSerial();
    m_RefusalReported = false;
    if (Rigidbody2D* rigidbody = RigidbodyOfBody(&body))
        rigidbody->ApplyMassRule();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger != m_IsTrigger)
        m_IsTrigger = trigger;
    // The sensor flag goes into a fixture through its definition, so new shapes are made to carry
    // it. While the collider cannot build, the stored value waits for the next build.
    if (CanBuildFixtures())
        RecreateShapes(true, nullptr);
}

void Collider2D::SetMaterial(InstanceID material)
{
    if (material != m_Material.GetInstanceID())
        m_Material.SetInstanceID(material);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    // Answers from the fixtures and not from the hierarchy: a collider without shapes has no
    // attached body, even under a rigid body. Shapes on the ground body give null as well.
    if (m_Fixtures.size() == 0)
        return nullptr;
    return RigidbodyOfBody(m_Fixtures[0]->GetBody());
}

bool Collider2D::OverlapPoint(const Vector2f& worldPoint) const
{
    if (!IsGameObjectActive())
        return false;
    for (const b2Fixture* fixture : m_Fixtures)
    {
        // Box2D applies the body's transform itself, so the world point is passed as it is.
        // Triggers count too; chains have no inside and never contain a point.
        if (fixture->TestPoint(b2Vec2(worldPoint.x, worldPoint.y)))
            return true;
    }
    return false;
}

void Collider2D::TransformChanged(int changeMask)
{
    const Physics2DManager* manager = Physics2DModule::GetManager();
    if (!IsInUpdateLists() || manager == nullptr || !manager->IsHandlingTransformChanges())
        return;
    if ((changeMask & kParentChanged) != 0)
    {
        GameObject* gameObject = GetGameObjectPtr();
        const Rigidbody2D* holding = GetAttachedRigidbody();
        const Rigidbody2D* wanted = gameObject != nullptr ? FindRigidbody2DInParents(*gameObject, nullptr) : nullptr;
        // A new parent matters when it changes the body that should hold the shapes. The return
        // avoids a second rebuild when the same message also reports a move; with the same body
        // the test below still decides.
        if (holding != wanted)
        {
            RecreateShapes(true, nullptr);
            return;
        }
    }
    // Scale and offset are baked into the fixture's points in body space, so a changed transform
    // needs new shapes and not just a moved body.
    if ((changeMask & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        RecreateShapes(true, nullptr);
}

void Collider2D::LayersChanged()
{
    const int count = GetRefilteredFixtureCount();
    // The list's size bounds the loop as well, since the count comes from another method: a count
    // of 2 with one fixture stops after that one. Refilter makes Box2D judge the fixture's pairs
    // anew without a rebuild.
    for (int i = 0; i < count && static_cast<size_t>(i) < m_Fixtures.size(); ++i)
        m_Fixtures[static_cast<size_t>(i)]->Refilter();
}
