// The 3D physics script classes on the player's start-up: game code casts
// rays, tests overlaps and adjusts colliders through OrvelEngine.Physics,
// Collider and its kinds, whose calls reach the real physics layer.
#include <cmath>
#include <limits>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Tests/PhysicsWorldScope.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace PhysicsScriptClassTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;
using SceneTest::RaisedBy;

// Passed as the maximum distance where a cast is to be limited by nothing but its direction and
// mask.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Per class, the manifest names of its calls.
const char* const kPhysicsCalls[] = {
    "OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "OrvelEngine.Physics::INTERNAL_CALL_RaycastAll",
    "OrvelEngine.Physics::INTERNAL_CALL_OverlapSphere",
    "OrvelEngine.Collider::set_enabled",
    "OrvelEngine.Collider::get_attachedRigidbody",
    "OrvelEngine.Collider::get_isTrigger",
    "OrvelEngine.Collider::set_isTrigger",
    "OrvelEngine.Collider::get_sharedMaterial",
    "OrvelEngine.Collider::set_sharedMaterial",
    "OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    "OrvelEngine.BoxCollider::INTERNAL_get_center",
    "OrvelEngine.BoxCollider::INTERNAL_set_center",
    "OrvelEngine.BoxCollider::INTERNAL_get_size",
    "OrvelEngine.BoxCollider::INTERNAL_set_size",
    "OrvelEngine.SphereCollider::INTERNAL_get_center",
    "OrvelEngine.SphereCollider::INTERNAL_set_center",
    "OrvelEngine.SphereCollider::get_radius",
    "OrvelEngine.SphereCollider::set_radius",
    "OrvelEngine.CapsuleCollider::INTERNAL_get_center",
    "OrvelEngine.CapsuleCollider::INTERNAL_set_center",
    "OrvelEngine.CapsuleCollider::get_radius",
    "OrvelEngine.CapsuleCollider::set_radius",
    "OrvelEngine.CapsuleCollider::get_height",
    "OrvelEngine.CapsuleCollider::set_height",
    "OrvelEngine.CapsuleCollider::get_direction",
    "OrvelEngine.CapsuleCollider::set_direction",
    "OrvelEngine.MeshCollider::get_sharedMesh",
    "OrvelEngine.MeshCollider::set_sharedMesh",
    "OrvelEngine.MeshCollider::get_convex",
    "OrvelEngine.MeshCollider::set_convex",
    "OrvelEngine.MeshCollider::get_smoothSphereCollisions",
    "OrvelEngine.MeshCollider::set_smoothSphereCollisions",
    "OrvelEngine.TerrainCollider::set_terrainData",
    "OrvelEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
};

E::Vector3 V3(float x, float y, float z)
{
    return E::Vector3{x, y, z};
}

// Compares identity, the addresses of the two script objects. Two null references therefore count
// as the same, which is why the tests assert that a cast hit before they compare its collider.
bool Same(const Ref<E::Object>& a, const Ref<E::Object>& b)
{
    return a.Get() == b.Get();
}

// Adds a physics manager to the scene fixture. The tests build colliders with MakeCollider and
// MakeBox, then query them from inside Script. The order is nested: base set-up, manager,
// colliders, and in TearDown the reverse.
class PhysicsScriptTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        SceneTest::Fixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here before anything is built on the engine.
        if (HasFatalFailure())
            return;
        // Made only now because the manager is created in, and registered with, the engine that
        // the base SetUp has started.
        m_World.emplace();
        // The scope reports a failed creation with a non-fatal check and leaves the slot empty.
        // This fatal one keeps the test body from running without a manager.
        ASSERT_NE(GetPhysicsManager(), nullptr);
    }
    void TearDown() override
    {
        // The scene goes first, so that its colliders are destroyed while the manager is still in
        // its slot. The base fixture comes last, since deleting the manager still needs the
        // engine.
        DestroyScene();
        // googletest calls TearDown after a failed SetUp too. The optional may then be empty, and
        // resetting it does nothing.
        m_World.reset();
        SceneTest::Fixture::TearDown();
    }

    // A collider of kind T on a new object at `position`, made by script code.
    template<class T>
    static Ref<T> MakeCollider(const char* name, E::Vector3 position, int32_t layer = 0)
    {
        // Declared outside the lambda, which fills it by reference. Layer and position are set
        // before AddComponent, so the collider starts out in its final place and on its final
        // layer.
        Ref<T> collider;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->set_layer(layer);
            gameObject->get_transform()->set_position(position);
            collider = gameObject->AddComponent<T>();
        });
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure. A caller may still receive a null reference.
        EXPECT_TRUE(static_cast<bool>(collider)) << name;
        return collider;
    }
    // `size` is the full edge length, not half of it: a box at z = 10 with size 2 reaches from z =
    // 9 to z = 11. The distances expected in the tests rest on this.
    static Ref<E::BoxCollider> MakeBox(const char* name, E::Vector3 position, E::Vector3 size, int32_t layer = 0)
    {
        Ref<E::BoxCollider> box = MakeCollider<E::BoxCollider>(name, position, layer);
        Script([&] { box->set_size(size); });
        return box;
    }

    // Optional so that SetUp and TearDown decide its lifetime, not the fixture's constructor and
    // destructor. When the engine already has a manager, the scope makes none and removes none.
    std::optional<PhysicsWorldScope> m_World;
};

// Works in two steps: first the names are looked up in the manifest, then the script classes are
// used on live colliders. The second step is one long sequence in which later checks depend on the
// state left by earlier ones.
TEST_F(PhysicsScriptTest, EveryCallIsRegisteredAndReachedThroughTheScriptClasses)
{
    // The checks are non-fatal, so one run reports each name that is missing or has no entry.
    for (const char* name : kPhysicsCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }

    // The five objects stand 20 units apart along x, so a ray from the origin along z meets the
    // crate alone. The counts of exactly one hit below depend on that spacing.
    Ref<E::BoxCollider> box = MakeBox("Crate", V3(0, 0, 10), V3(2, 2, 2));
    Ref<E::SphereCollider> sphere = MakeCollider<E::SphereCollider>("Ball", V3(20, 0, 10));
    Ref<E::CapsuleCollider> capsule = MakeCollider<E::CapsuleCollider>("Pill", V3(40, 0, 10));
    Ref<E::MeshCollider> meshCollider = MakeCollider<E::MeshCollider>("Ground", V3(60, 0, 10));
    Ref<E::TerrainCollider> terrain = MakeCollider<E::TerrainCollider>("Hills", V3(80, 0, 10));
    ::Object* material = CreateObjectOfClass(PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ::Object* mesh = CreateObjectOfClass(::Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ::Object* terrainData = CreateObjectOfClass(ClassNameToId("TerrainData"), 0, kMemBaseObject, kCreateObjectDefault);
    // Checked before the script block, which wraps these native objects for script code. They are
    // made outside it because they are destroyed by hand after it.
    ASSERT_TRUE(material != nullptr && mesh != nullptr && terrainData != nullptr);
    // A fatal assertion in here returns from the lambda only, so the code after the block, with
    // its clean-up, still runs.
    Script([&] {
        // Physics: the three queries.
        E::RaycastHit hit{};
        // The direction has length 5 on purpose. The crate's near face is at 10 - 2 / 2 = 9, and a
        // distance counted in multiples of the given direction would come out as 9 / 5 = 1.8.
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 5), hit, 100.0F, -1)) << "any direction longer than 1e-5";
        EXPECT_TRUE(Same(hit.get_hitCollider(), box));
        EXPECT_NEAR(hit.get_hitDistance(), 9.0F, 1e-3F) << "in world units along the normalised direction";
        EXPECT_NEAR(hit.get_hitPoint().z, 9.0F, 1e-3F);
        // The normal points out of the face that was hit, back against the ray, hence -1 and not
        // 1.
        EXPECT_NEAR(hit.get_hitNormal().z, -1.0F, 1e-3F);
        hit.set_hitDistance(3.0F);
        EXPECT_EQ(hit.get_hitDistance(), 3.0F);
        // The overload taking a Ray fills the same record again, so the distance of 3 written
        // above does not outlive this line.
        EXPECT_TRUE(E::Physics::Raycast(E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1)), hit, 100.0F, -1));
        EXPECT_FALSE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1e-6F), hit, 100.0F, -1));
        // The cast before the last one left the crate in the record. Null here shows that a failed
        // cast clears the record and does not leave the old hit standing.
        EXPECT_EQ(hit.get_hitCollider().Get(), nullptr);
        EXPECT_EQ(E::Physics::RaycastAll(V3(0, 0, 0), V3(0, 0, 1), 100.0F, -1)->Length(), 1);
        // The crate begins at 9, beyond the limit of 5. No hit is an empty array, not a null one,
        // so Length can be asked without a check.
        EXPECT_EQ(E::Physics::RaycastAll(E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1)), 5.0F, -1)->Length(), 0);
        EXPECT_EQ(E::Physics::RaycastAll(V3(0, 0, 0), V3(0, 0, 0), 100.0F, -1)->Length(), 0);
        // The sphere lies wholly inside the crate, from z = 9.5 to 10.5, and touches none of its
        // faces. It is still found, so the box counts as solid.
        Ref<Durnex::Array<Ref<E::Collider>>> touching = E::Physics::OverlapSphere(V3(0, 0, 10), 0.5F, -1);
        ASSERT_EQ(touching->Length(), 1);
        EXPECT_TRUE(Same((*touching)[0], box));

        // Collider: the seven calls.
        EXPECT_FALSE(box->get_isTrigger());
        box->set_isTrigger(true);
        EXPECT_TRUE(box->get_isTrigger());
        // Put back, so that the casts further down run against an ordinary collider.
        box->set_isTrigger(false);
        EXPECT_EQ(box->get_attachedRigidbody().Get(), nullptr) << "a static collider";
        EXPECT_EQ(box->get_sharedMaterial().Get(), nullptr);
        // Gives the native material its script-side object. The cast is unchecked and relies on
        // the class the object was created with.
        Ref<E::PhysicMaterial> scriptMaterial(static_cast<E::PhysicMaterial*>(GetOrCreateScriptObject(material)));
        box->set_sharedMaterial(scriptMaterial);
        EXPECT_TRUE(Same(box->get_sharedMaterial(), scriptMaterial));
        // Null is a valid value here: it takes the material off, and the getter answers null again
        // as it did at the start.
        box->set_sharedMaterial(nullptr);
        EXPECT_EQ(box->get_sharedMaterial().Get(), nullptr);
        E::RaycastHit own{};
        EXPECT_TRUE(box->Raycast(E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1)), own, kInfinity));
        EXPECT_TRUE(Same(own.get_hitCollider(), box));
        // The crate is on this ray and the ball, at x = 20, is not, so an answer of true would
        // mean that the whole world had been searched. The record held the crate from the cast
        // before and is cleared by the miss.
        EXPECT_FALSE(sphere->Raycast(E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1)), own, kInfinity)) << "only its own shape";
        EXPECT_EQ(own.get_hitCollider().Get(), nullptr);
        box->set_enabled(false);
        EXPECT_FALSE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, 100.0F, -1)) << "a disabled collider is not hit";
        // Enabling it again has to bring the shape back into the world, which the next cast shows.
        // The remaining casts need it there.
        box->set_enabled(true);
        EXPECT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, 100.0F, -1));

        // BoxCollider: the four value-type properties.
        box->set_center(V3(0.25F, -0.5F, 0));
        EXPECT_EQ(box->get_center(), V3(0.25F, -0.5F, 0));
        // The centre set above stays in force. The crate now spans x from -1.75 to 2.25 and y from
        // -2.5 to 1.5, so the ray along the z axis still meets it, with the near face at 10 - 4 /
        // 2 = 8.
        box->set_size(V3(4, 4, 4));
        EXPECT_EQ(box->get_size(), V3(4, 4, 4));
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, 100.0F, -1));
        EXPECT_NEAR(hit.get_hitDistance(), 8.0F, 1e-3F) << "the new size is in the world";

        // SphereCollider.
        sphere->set_center(V3(0, 1, 0));
        EXPECT_EQ(sphere->get_center(), V3(0, 1, 0));
        // Exact comparison is meant for these properties: each value is expected back as it was
        // given, without arithmetic on the way.
        sphere->set_radius(2.0F);
        EXPECT_EQ(sphere->get_radius(), 2.0F);

        // CapsuleCollider.
        capsule->set_center(V3(1, 0, 0));
        EXPECT_EQ(capsule->get_center(), V3(1, 0, 0));
        capsule->set_radius(0.75F);
        EXPECT_EQ(capsule->get_radius(), 0.75F);
        capsule->set_height(3.0F);
        EXPECT_EQ(capsule->get_height(), 3.0F);
        capsule->set_direction(2);
        EXPECT_EQ(capsule->get_direction(), 2);

        // MeshCollider.
        Ref<E::Mesh> scriptMesh(static_cast<E::Mesh*>(GetOrCreateScriptObject(mesh)));
        // The mesh has been given no vertices, so this part is about the properties and casts no
        // ray at the collider.
        meshCollider->set_sharedMesh(scriptMesh);
        EXPECT_TRUE(Same(meshCollider->get_sharedMesh(), scriptMesh));
        meshCollider->set_convex(true);
        EXPECT_TRUE(meshCollider->get_convex());
        meshCollider->set_smoothSphereCollisions(true);
        EXPECT_TRUE(meshCollider->get_smoothSphereCollisions());
        // Null detaches the mesh, and the getter then answers null. The mesh itself is destroyed
        // after the script block.
        meshCollider->set_sharedMesh(nullptr);
        EXPECT_EQ(meshCollider->get_sharedMesh().Get(), nullptr);

        // TerrainCollider.
        terrain->set_terrainData(Ref<E::TerrainData>(static_cast<E::TerrainData*>(GetOrCreateScriptObject(terrainData))));

        // RaycastHit: the texture coordinate of a box hit is (0, 0).
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, 100.0F, -1));
        EXPECT_EQ(hit.get_hitTextureCoord(), (E::Vector2{0, 0}));
    });
    // The list has no getter for the terrain data, so the setter above cannot be read back. What
    // can be checked besides is that a null receiver raises.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { Ref<E::TerrainCollider>()->set_terrainData(nullptr); })), "System.NullReferenceException");
    // The test created these three itself, apart from the scene's game objects, so it also
    // destroys them itself.
    DestroyObjectImmediate(material);
    DestroyObjectImmediate(terrainData);
    DestroyObjectImmediate(mesh);
}

// Collider's ray casts as scripts call them: the script methods, the hit
// record passed by reference and filled in place.
TEST_F(PhysicsScriptTest, ColliderRaycastIsReachedThroughItsScriptMethods)
{
    Ref<E::BoxCollider> box = MakeBox("Crate", V3(0, 0, 10), V3(2, 2, 2));
    Ref<E::SphereCollider> sphere = MakeCollider<E::SphereCollider>("Ball", V3(20, 0, 10));
    // Found by name and parameter count: ray, hit and distance make three. The static form below
    // has four, because the collider comes first.
    Durnex::Method* raycast = Durnex::FindMethod(Durnex::ClassOf<E::Collider>(), "Raycast", 3, 0);
    Durnex::Method* internalRaycast = Durnex::FindMethod(Durnex::ClassOf<E::Collider>(), "Internal_Raycast", 4, 0);
    ASSERT_NE(raycast, nullptr);
    ASSERT_NE(internalRaycast, nullptr);
    // With a by-reference parameter the callee writes straight into the caller's record. Passed by
    // value it would fill a copy, and the checks on `hit` below would read an untouched record.
    ASSERT_TRUE(Durnex::TypeIsByRef(Durnex::MethodParamType(raycast, 1))) << "the hit is an out parameter";
    Script([&] {
        E::Ray ray = E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1));
        float maxDistance = kInfinity;
        E::RaycastHit hit{};
        // Value types go in as the addresses of the variables, so the same array can serve several
        // calls and each call sees the current contents.
        void* arguments[] = {&ray, &hit, &maxDistance};
        System::Object* exception = nullptr;
        System::Object* answer = Durnex::Invoke(raycast, box.Get(), arguments, &exception);
        // Has to come before the unboxing: when the method raises, there is no boxed answer to
        // open.
        ASSERT_EQ(exception, nullptr);
        EXPECT_TRUE(Durnex::Unbox<bool>(answer));
        EXPECT_TRUE(Same(hit.get_hitCollider(), box));
        EXPECT_NEAR(hit.get_hitDistance(), 9.0F, 1e-3F);
        EXPECT_NEAR(hit.get_hitNormal().z, -1.0F, 1e-3F);

        // Only the receiver's own shape: the sphere is off the ray.
        answer = Durnex::Invoke(raycast, sphere.Get(), arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_FALSE(Durnex::Unbox<bool>(answer));
        // The call on the crate filled this record, so null shows that the miss cleared it.
        EXPECT_EQ(hit.get_hitCollider().Get(), nullptr);

        // The static form takes the collider first; too short a distance misses.
        float shortDistance = 5.0F;
        // The collider is a reference type and goes in as the object itself, while the others go
        // in as addresses. A static method is invoked with a null receiver.
        void* staticArguments[] = {box.Get(), &ray, &hit, &shortDistance};
        answer = Durnex::Invoke(internalRaycast, nullptr, staticArguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_FALSE(Durnex::Unbox<bool>(answer));
        // The array holds the address of this variable, so changing it is enough for the next
        // call. The face is at 9: a limit of 5 falls short and 9.5 reaches it.
        shortDistance = 9.5F;
        answer = Durnex::Invoke(internalRaycast, nullptr, staticArguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_TRUE(Durnex::Unbox<bool>(answer));
        EXPECT_TRUE(Same(hit.get_hitCollider(), box));
    });
    // A null receiver: the null-reference exception, from the call itself.
    E::Ray ray = E::Ray::Make(V3(0, 0, 0), V3(0, 0, 1));
    // The arguments are built again because the ones above were local to the lambda.
    float maxDistance = kInfinity;
    E::RaycastHit hit{};
    void* arguments[] = {&ray, &hit, &maxDistance};
    System::Object* exception = nullptr;
    // The exception comes back through the last argument and is not thrown through this C++ code,
    // so it can be examined directly.
    Durnex::Invoke(raycast, nullptr, arguments, &exception);
    EXPECT_EQ(ClassNameOf(static_cast<System::Exception*>(exception)), "System.NullReferenceException");
}

TEST_F(PhysicsScriptTest, ANullOrDestroyedReceiverRaisesTheNullReferenceException)
{
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have three different types and could not share one list.
    for (auto call : {+[] { Ref<E::BoxCollider>()->get_size(); }, +[] { Ref<E::Collider>()->get_isTrigger(); },
                      +[] { Ref<E::CapsuleCollider>()->set_height(1.0F); }})
        EXPECT_EQ(ClassNameOf(RaisedBy(call)), "System.NullReferenceException");

    Ref<E::SphereCollider> sphere = MakeCollider<E::SphereCollider>("Gone", V3(0, 0, 0));
    // The native collider is gone at once, while the script reference still points at its script
    // object. The call after it must raise the same exception as for a null reference.
    Script([&] { E::Object::DestroyImmediate(sphere); });
    System::Exception* raised = RaisedBy([&] { sphere->get_radius(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

// Where the hit record leads: the collider's own transform without a rigid
// body, the body's with one, nothing once the collider is gone.
TEST_F(PhysicsScriptTest, TheHitRecordFollowsTheColliderToItsBodyAndForgetsItWhenDestroyed)
{
    // Stands at x = 0 and the carried box at x = 5, both 2 wide, so each of the two rays below can
    // meet only its own box.
    Ref<E::BoxCollider> loose = MakeBox("Loose", V3(0, 0, 10), V3(2, 2, 2));
    Ref<E::BoxCollider> child;
    Ref<E::Rigidbody> body;
    Script([&] {
        Ref<E::GameObject> cart = Durnex::New<E::GameObject>(S("Cart"));
        cart->get_transform()->set_position(V3(5, 0, 0));
        body = cart->AddComponent<E::Rigidbody>();
        Ref<E::GameObject> wheel = Durnex::New<E::GameObject>(S("Wheel"));
        wheel->get_transform()->SetParent(cart->get_transform());
        // Set after parenting and still a world position: the wheel ends at (5, 0, 10), not at
        // (10, 0, 10), where the second ray would miss it.
        wheel->get_transform()->set_position(V3(5, 0, 10));
        // The wheel gets a collider but no body of its own, so the body found for it has to be the
        // one on its parent.
        child = wheel->AddComponent<E::BoxCollider>();
        child->set_size(V3(2, 2, 2));
    });
    ASSERT_TRUE(static_cast<bool>(body));
    Script([&] {
        E::RaycastHit hit{};
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, kInfinity, E::Physics::DefaultRaycastLayers));
        EXPECT_EQ(hit.get_hitRigidbody().Get(), nullptr);
        EXPECT_TRUE(Same(hit.get_hitTransform(), loose->get_transform()));

        // A second record, because `hit` must keep the loose box until that box is destroyed
        // below.
        E::RaycastHit carried{};
        ASSERT_TRUE(E::Physics::Raycast(V3(5, 0, 0), V3(0, 0, 1), carried, kInfinity, -1));
        EXPECT_TRUE(Same(carried.get_hitCollider(), child));
        EXPECT_TRUE(Same(carried.get_hitRigidbody(), body));
        // The transform is the cart's, where the body sits. The check after it makes sure that
        // this is not the wheel's, which carries the collider.
        EXPECT_TRUE(Same(carried.get_hitTransform(), body->get_transform()));
        EXPECT_FALSE(Same(carried.get_hitTransform(), child->get_transform()));

        // The record was filled before this and still refers to the box. Its getters have to
        // notice that the box is gone when they are called, and answer null without raising.
        E::Object::DestroyImmediate(loose);
        EXPECT_EQ(hit.get_hitRigidbody().Get(), nullptr);
        EXPECT_EQ(hit.get_hitTransform().Get(), nullptr);
        EXPECT_EQ(hit.get_hitTextureCoord(), (E::Vector2{0, 0})) << "a destroyed collider has no texture coordinate";
    });
}

TEST_F(PhysicsScriptTest, RaysSkipLayerTwoUnderTheDefaultMaskAndHonourTheGivenMask)
{
    // The fifth argument is the layer. This box, on layer 2, spans z from 4.5 to 5.5 and hides the
    // one on layer 9 behind it, so the box that is hit tells which layers were searched.
    Ref<E::BoxCollider> ignored = MakeBox("IgnoreRaycast", V3(0, 0, 5), V3(2, 2, 1), 2);
    Ref<E::BoxCollider> behind = MakeBox("Behind", V3(0, 0, 20), V3(2, 2, 1), 9);
    Script([&] {
        E::RaycastHit hit{};
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, kInfinity, E::Physics::DefaultRaycastLayers));
        EXPECT_TRUE(Same(hit.get_hitCollider(), behind)) << "layer 2 is left out";
        // -1 has all 32 bits set, so layer 2 takes part and the nearer box wins.
        ASSERT_TRUE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, kInfinity, -1));
        EXPECT_TRUE(Same(hit.get_hitCollider(), ignored));
        // The mask is a set of bits, one per layer. 1 << 4 admits layer 4 alone, and neither box
        // is on it.
        EXPECT_FALSE(E::Physics::Raycast(V3(0, 0, 0), V3(0, 0, 1), hit, kInfinity, 1 << 4));
        EXPECT_EQ(E::Physics::RaycastAll(V3(0, 0, 0), V3(0, 0, 1), kInfinity, E::Physics::DefaultRaycastLayers)->Length(), 1);
        // The sphere sits inside the box on layer 2 and far from the other. The default mask
        // leaves it with nothing, and the bit for layer 2 brings the box back.
        EXPECT_EQ(E::Physics::OverlapSphere(V3(0, 0, 5), 0.25F, E::Physics::DefaultRaycastLayers)->Length(), 0);
        EXPECT_EQ(E::Physics::OverlapSphere(V3(0, 0, 5), 0.25F, 1 << 2)->Length(), 1);
    });
}

// The texture coordinate asks the first UV set (channel 0) of the hit
// triangle, even where the mesh has a second one.
TEST_F(PhysicsScriptTest, TheHitTextureCoordinateBlendsTheFirstUvSetOfTheHitTriangle)
{
    auto* mesh = static_cast<::Mesh*>(CreateObjectOfClass(::Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    // A square with edges of 2 around the origin. The first UV set runs from 0 to 1 across it, so
    // a point (x, y) has the coordinate ((x + 1) / 2, (y + 1) / 2). The second set is 5 at all
    // corners, so that any blend of it is 5 and cannot be taken for the first.
    const Vector3f vertices[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    const Vector2f first[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const Vector2f second[] = {Vector2f(5, 5), Vector2f(5, 5), Vector2f(5, 5), Vector2f(5, 5)};
    // Both triangles are wound so that the cross product of their edges points to -z, towards the
    // ray that comes from z = 0.
    const uint32_t triangles[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(vertices, 4);
    mesh->SetUv(0, first, 4);
    mesh->SetUv(1, second, 4);
    ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0));
    Ref<E::MeshCollider> quad = MakeCollider<E::MeshCollider>("Quad", V3(0, 0, 10));
    Script([&] {
        quad->set_sharedMesh(Ref<E::Mesh>(static_cast<E::Mesh*>(GetOrCreateScriptObject(mesh))));
        E::RaycastHit hit{};
        // The point lies in triangle 0, 2, 1 with weights 0.25, 0.25 and 0.5. The blend is u =
        // 0.25 + 0.5 = 0.75 and v = 0.25. The two differ, so swapped coordinates would show.
        ASSERT_TRUE(E::Physics::Raycast(V3(0.5F, -0.5F, 0), V3(0, 0, 1), hit, kInfinity, -1));
        EXPECT_TRUE(Same(hit.get_hitCollider(), quad));
        const E::Vector2 uv = hit.get_hitTextureCoord();
        EXPECT_NEAR(uv.x, 0.75F, 1e-3F);
        EXPECT_NEAR(uv.y, 0.25F, 1e-3F);
        // Calls the static method with the record's own fields. Only the last argument, the
        // channel, differs from what the property is expected to use.
        const E::Vector2 secondSet = E::RaycastHit::CalculateRaycastTexCoord(hit.m_Collider, hit.m_UV, hit.m_Point, hit.m_FaceID, 1);
        EXPECT_NEAR(secondSet.x, 5.0F, 1e-3F) << "channel 1 would read the second set";
    });
    DestroyObjectImmediate(mesh);
}

// The collider reference is a declared reference field at byte 40 of the
// record, which is what the collector scans in arrays of records.
TEST_F(PhysicsScriptTest, TheRecordIsFortyEightBytesWithTheColliderAsItsReferenceField)
{
    // Looked up in the script image, so the layout checked is the runtime's own and not that of
    // the C++ struct.
    Durnex::Class* hitClass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "RaycastHit");
    ASSERT_NE(hitClass, nullptr);
    // The instance size includes the 16 bytes of the object header, as does the field offset
    // below. An 8-byte reference at byte 40 ends at 48, which makes it the last field of the
    // record.
    EXPECT_EQ(Durnex::ClassInstanceSize(hitClass), 16 + 48);
    Durnex::Field* collider = Durnex::FindField(hitClass, "m_Collider");
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(Durnex::FieldOffset(collider), 16 + 40);
    EXPECT_EQ(Durnex::TypeClass(Durnex::FieldType(collider)), Durnex::ClassOf<E::Collider>());
    // Together with the type check above, this shows that the slot holds a reference to an object
    // and not a value stored in place.
    EXPECT_FALSE(Durnex::ClassIsValueType(Durnex::ClassOf<E::Collider>()));
}
} // namespace
} // namespace PhysicsScriptClassTests
