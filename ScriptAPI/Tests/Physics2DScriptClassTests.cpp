// The 2D physics script classes on the player's start-up: game code casts
// rays, tests overlaps and adjusts colliders through OrvelEngine.Physics2D,
// Collider2D and BoxCollider2D, whose calls reach the real 2D world.
#include <box2d/box2d.h>
#include <cmath>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace Physics2DScriptClassTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;
using SceneTest::RaisedBy;

// The script record is the engine's hit record with a script reference last.
static_assert(sizeof(E::RaycastHit2D) == sizeof(::RaycastHit2D));
// Equal sizes alone would not notice two fields that swapped places, so the offsets of the
// fraction and the collider are pinned as well.
static_assert(offsetof(E::RaycastHit2D, m_Fraction) == offsetof(::RaycastHit2D, fraction));
static_assert(offsetof(E::RaycastHit2D, m_Collider) == offsetof(::RaycastHit2D, collider));

constexpr float kInfinity = std::numeric_limits<float>::infinity();

const char* const kPhysics2DCalls[] = {
    "OrvelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
    "OrvelEngine.Physics2D::INTERNAL_CALL_RaycastAll",
    "OrvelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc",
    "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapCircle",
    "OrvelEngine.Physics2D::INTERNAL_CALL_OverlapAreaAll",
    "OrvelEngine.Collider2D::get_attachedRigidbody",
    "OrvelEngine.Collider2D::get_isTrigger",
    "OrvelEngine.Collider2D::set_isTrigger",
    "OrvelEngine.Collider2D::get_sharedMaterial",
    "OrvelEngine.Collider2D::set_sharedMaterial",
    "OrvelEngine.BoxCollider2D::INTERNAL_get_center",
    "OrvelEngine.BoxCollider2D::INTERNAL_set_center",
    "OrvelEngine.BoxCollider2D::INTERNAL_get_size",
    "OrvelEngine.BoxCollider2D::INTERNAL_set_size",
};

E::Vector2 V2(float x, float y)
{
    return E::Vector2{x, y};
}

// Compares object identity, not contents. Taking the base class lets references of different
// collider classes be compared, and two null references count as the same.
bool Same(const Ref<E::Object>& a, const Ref<E::Object>& b)
{
    return a.Get() == b.Get();
}

class Physics2DScriptTest : public SceneTest::Fixture
{
protected:
    // An ASSERT in the base SetUp returns from that function only, so its failure has to be tested
    // for here; otherwise the set-up would go on without a working player.
    void SetUp() override
    {
        SceneTest::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Physics2DModule::GetManager(), nullptr) << "the player starts the 2D physics";
        ASSERT_NE(Physics2DModule::GetWorld(), nullptr);
    }

    // A box collider made by script code, as a level script builds one.
    static Ref<E::BoxCollider2D> MakeBox(const char* name, float x, float y, E::Vector2 size, float z = 0.0F, int32_t layer = 0)
    {
        Ref<E::BoxCollider2D> box;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            // Layer and position are set before the collider is added, so it is created in its
            // final place. x and y give the middle of the box and z its depth: at x 3 with width 1
            // it spans 2.5 to 3.5.
            gameObject->set_layer(layer);
            gameObject->get_transform()->set_position(E::Vector3{x, y, z});
            box = gameObject->AddComponent<E::BoxCollider2D>();
            box->set_size(size);
        });
        EXPECT_TRUE(static_cast<bool>(box)) << name;
        return box;
    }

    // Finds the Box2D fixture of a collider by walking the bodies of the world, because a collider
    // without a rigid body sits on the ground body and has none of its own to start from. The
    // fixture's user data holds the native collider pointer. The result is null if there is no
    // match, and the last match if there are several, so it suits colliders with a single shape.
    static b2Fixture* OnlyFixtureOf(const Ref<E::Collider2D>& collider)
    {
        void* native = GetScriptObjectNativePtr(collider.Get());
        b2Fixture* found = nullptr;
        for (b2Body* body = Physics2DModule::GetWorld()->GetBodyList(); body != nullptr; body = body->GetNext())
            for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
                if (reinterpret_cast<void*>(fixture->GetUserData().pointer) == native)
                    found = fixture;
        return found;
    }
};

// The queries run first, while the crate is still a plain 1 x 1 box at x 3; the later steps give
// it a rigid body and change its centre and size, which would alter the query results.
TEST_F(Physics2DScriptTest, EveryCallIsRegisteredAndReachedThroughTheScriptClasses)
{
    for (const char* name : kPhysics2DCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }

    Ref<E::BoxCollider2D> box = MakeBox("Crate", 3.0F, 0.0F, V2(1.0F, 1.0F));
    ::Object* material = CreateObjectOfClass(PhysicsMaterial2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(material, nullptr);
    Script([&] {
        // Physics2D: the five queries.
        E::RaycastHit2D hit = E::Physics2D::Raycast(V2(0, 0), V2(1, 0), 10.0F, -1, -1.0F, 1.0F);
        // The crate's left face is at 3 - 0.5 = 2.5. With a distance of 10 the fraction is 2.5 /
        // 10 = 0.25, and the normal points back at the ray, along -x.
        EXPECT_TRUE(Same(hit.get_hitCollider(), box));
        EXPECT_NEAR(hit.get_hitPoint().x, 2.5F, 1e-4F);
        EXPECT_NEAR(hit.get_hitNormal().x, -1.0F, 1e-4F);
        EXPECT_NEAR(hit.get_hitFraction(), 0.25F, 1e-4F);
        Ref<Durnex::Array<E::RaycastHit2D>> all = E::Physics2D::RaycastAll(V2(0, 0), V2(1, 0), 10.0F, -1);
        ASSERT_EQ(all->Length(), 1);
        EXPECT_TRUE(Same((*all)[0].m_Collider, box));
        Ref<Durnex::Array<E::RaycastHit2D>> results = Durnex::Array<E::RaycastHit2D>::New(1);
        // The ray starts at z -10 and runs along +z, so it crosses the crate's plane at z 0 after
        // 10 units, within the 100 allowed. The return value is the number of records written to
        // the array.
        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(E::Ray::Make(E::Vector3{3, 0, -10}, E::Vector3{0, 0, 1}), results,
                                                           100.0F, -1),
                  1);
        EXPECT_TRUE(Same((*results)[0].m_Collider, box));
        EXPECT_TRUE(Same(E::Physics2D::OverlapCircle(V2(3, 0.8F), 0.5F, -1), box));
        Ref<Durnex::Array<Ref<E::Collider2D>>> inArea = E::Physics2D::OverlapAreaAll(V2(2, -1), V2(4, 1), -1);
        ASSERT_EQ(inArea->Length(), 1);
        EXPECT_TRUE(Same((*inArea)[0], box));

        // Collider2D: the five properties.
        EXPECT_FALSE(box->get_isTrigger());
        box->set_isTrigger(true);
        EXPECT_TRUE(box->get_isTrigger());
        box->set_isTrigger(false);
        EXPECT_EQ(box->get_attachedRigidbody().Get(), nullptr) << "a collider on the ground body";
        Ref<E::Rigidbody2D> body = box->get_ownerGameObject()->AddComponent<E::Rigidbody2D>();
        ASSERT_TRUE(static_cast<bool>(body));
        EXPECT_TRUE(Same(box->get_attachedRigidbody(), body));
        EXPECT_EQ(box->get_sharedMaterial().Get(), nullptr);
        Ref<E::PhysicsMaterial2D> scriptMaterial(static_cast<E::PhysicsMaterial2D*>(GetOrCreateScriptObject(material)));
        box->set_sharedMaterial(scriptMaterial);
        EXPECT_TRUE(Same(box->get_sharedMaterial(), scriptMaterial));
        box->set_sharedMaterial(nullptr);
        EXPECT_EQ(box->get_sharedMaterial().Get(), nullptr);

        // BoxCollider2D: the four value-type properties.
        box->set_center(V2(0.25F, -0.5F));
        EXPECT_EQ(box->get_center(), V2(0.25F, -0.5F));
        box->set_size(V2(2.0F, 3.0F));
        EXPECT_EQ(box->get_size(), V2(2.0F, 3.0F));
    });
    DestroyObjectImmediate(material);
}

TEST_F(Physics2DScriptTest, ANullColliderReceiverRaisesTheNullReferenceException)
{
    // The plus sign turns the lambdas into plain function pointers: two lambdas have two different
    // types, and the loop's braced list needs a common one. The references are empty, so the calls
    // run without a receiver.
    for (auto call : {+[] { Ref<E::BoxCollider2D>()->get_size(); }, +[] { Ref<E::Collider2D>()->get_isTrigger(); }})
        EXPECT_EQ(ClassNameOf(RaisedBy(call)), "System.NullReferenceException");
}

// The boxes are grouped by height so that a ray meets one group at a time: y 0 for distance, y 5
// for layers and y 10 for depth.
TEST_F(Physics2DScriptTest, TheShortRaycastCastsForeverOnEveryLayerButTwoAndAtEveryDepth)
{
    // Far beyond any finite default distance: an infinite cast reports its
    // fraction as the distance along the ray.
    Ref<E::BoxCollider2D> far = MakeBox("Far", 50000.0F, 0.0F, V2(1, 1));
    // The layer 2 box stands at x 3, in front of the layer 31 box at x 6, so a ray that did not
    // skip layer 2 would report it first.
    Ref<E::BoxCollider2D> ignored = MakeBox("IgnoreRaycast", 3.0F, 5.0F, V2(1, 1), 0.0F, 2);
    Ref<E::BoxCollider2D> top = MakeBox("TopLayer", 6.0F, 5.0F, V2(1, 1), 0.0F, 31);
    // 3.0e38 is close to the largest finite float, about 3.4e38. A default depth limit that was
    // merely a large number would leave these boxes out.
    Ref<E::BoxCollider2D> deep = MakeBox("Deep", 4.0F, 10.0F, V2(1, 1), 3.0e38F);
    Ref<E::BoxCollider2D> near = MakeBox("Near", 7.0F, 10.0F, V2(1, 1), -3.0e38F);
    Script([&] {
        E::RaycastHit2D hit = E::Physics2D::Raycast(V2(0, 0), V2(1, 0));
        EXPECT_TRUE(Same(hit.m_Collider, far));
        // The near face is at 50000 - 0.5 = 49999.5. The tolerance is wider than elsewhere because
        // neighbouring floats of this size are about 0.004 apart.
        EXPECT_NEAR(hit.get_hitFraction(), 49999.5F, 0.05F);

        hit = E::Physics2D::Raycast(V2(0, 5), V2(1, 0));
        EXPECT_TRUE(Same(hit.m_Collider, top)) << "layer 2 is left out, layer 31 is in";
        EXPECT_TRUE(Same(E::Physics2D::Raycast(V2(0, 5), V2(1, 0), 100.0F, -1).m_Collider, ignored));
        EXPECT_EQ(E::Physics2D::RaycastAll(V2(0, 5), V2(1, 0))->Length(), 1);
        EXPECT_TRUE(Same(E::Physics2D::OverlapCircle(V2(3, 5), 0.2F).Get(), nullptr));
        EXPECT_TRUE(Same(E::Physics2D::OverlapCircle(V2(6, 5), 0.2F), top));
        Ref<Durnex::Array<Ref<E::Collider2D>>> inArea = E::Physics2D::OverlapAreaAll(V2(0, 4), V2(7, 6));
        ASSERT_EQ(inArea->Length(), 1);
        EXPECT_TRUE(Same((*inArea)[0], top));
        Ref<Durnex::Array<E::RaycastHit2D>> results = Durnex::Array<E::RaycastHit2D>::New(4);
        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(E::Ray::Make(E::Vector3{3, 5, -10}, E::Vector3{0, 0, 1}), results), 0);

        // No depth range: colliders at the far ends of z are found.
        EXPECT_TRUE(Same(E::Physics2D::Raycast(V2(0, 10), V2(1, 0)).m_Collider, deep));
        EXPECT_TRUE(Same(E::Physics2D::Raycast(V2(0, 10), V2(1, 0), 100.0F, -1).m_Collider, deep));
        EXPECT_TRUE(Same(E::Physics2D::Raycast(V2(10, 10), V2(-1, 0), 100.0F, -1).m_Collider, near));
        EXPECT_EQ(E::Physics2D::RaycastAll(V2(0, 10), V2(1, 0), 100.0F, -1)->Length(), 2);
        EXPECT_TRUE(Same(E::Physics2D::OverlapCircle(V2(4, 10), 0.2F, -1), deep));
        EXPECT_EQ(E::Physics2D::OverlapAreaAll(V2(3, 9), V2(8, 11), -1)->Length(), 2);
        // A given range does limit the depth.
        EXPECT_FALSE(E::Physics2D::Raycast(V2(0, 10), V2(1, 0), 100.0F, -1, -1.0F, 1.0F));
    });
}

// The short RaycastAll and GetRayIntersectionNonAlloc pass an infinite
// distance and every layer but 2 as well.
TEST_F(Physics2DScriptTest, TheShortCastsOfAllHitsAndRayIntersectionsReachAnyDistanceOnEveryLayerButTwo)
{
    Ref<E::BoxCollider2D> far = MakeBox("Far", 50000.0F, 20.0F, V2(1, 1), 3.0e38F);
    // This box lies nearer on the same line, so a cast that included layer 2 would find two hits
    // instead of one.
    MakeBox("IgnoredOnTheWay", 30000.0F, 20.0F, V2(1, 1), 0.0F, 2);
    // From z -10 the ray has to travel 50010 units to reach this plane.
    Ref<E::BoxCollider2D> deep = MakeBox("DeepPlane", 0.0F, 60.0F, V2(1, 1), 50000.0F);
    MakeBox("IgnoredPlane", 5.0F, 60.0F, V2(1, 1), 5.0F, 2);
    Script([&] {
        Ref<Durnex::Array<E::RaycastHit2D>> all = E::Physics2D::RaycastAll(V2(0, 20), V2(1, 0));
        ASSERT_EQ(all->Length(), 1);
        EXPECT_TRUE(Same((*all)[0].m_Collider, far));

        Ref<Durnex::Array<E::RaycastHit2D>> results = Durnex::Array<E::RaycastHit2D>::New(2);
        ASSERT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(E::Ray::Make(E::Vector3{0, 60, -10}, E::Vector3{0, 0, 1}), results), 1);
        EXPECT_TRUE(Same((*results)[0].m_Collider, deep));
        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(E::Ray::Make(E::Vector3{5, 60, -10}, E::Vector3{0, 0, 1}), results), 0);
    });
}

// The two ways of asking differ on a miss: Raycast returns a cleared record, while
// Internal_Raycast leaves the caller's record as it was. Whoever passes in a used record must not
// take its old contents for a new hit.
TEST_F(Physics2DScriptTest, AMissIsTheAllZeroRecordAndLeavesAPassedRecordAlone)
{
    Ref<E::BoxCollider2D> elsewhere = MakeBox("Elsewhere", 0.0F, 50.0F, V2(1, 1));
    Script([&] {
        const E::RaycastHit2D miss = E::Physics2D::Raycast(V2(0, 0), V2(1, 0));
        E::RaycastHit2D zero;
        // memset clears padding as well as fields, so memcmp can compare the whole record byte for
        // byte, the collider reference included.
        std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
        EXPECT_EQ(std::memcmp(&miss, &zero, sizeof(zero)), 0);
        EXPECT_FALSE(miss);
        EXPECT_FALSE(E::RaycastHit2D::op_Implicit(miss));
        EXPECT_EQ(miss.get_hitRigidbody().Get(), nullptr);
        EXPECT_EQ(miss.get_hitTransform().Get(), nullptr);

        E::RaycastHit2D passed = zero;
        passed.m_Fraction = 7.0F;
        passed.m_Point = V2(1, 2);
        passed.m_Collider = elsewhere;
        E::Physics2D::Internal_Raycast(V2(0, 0), V2(1, 0), kInfinity, -1, -kInfinity, kInfinity, passed);
        EXPECT_EQ(passed.m_Fraction, 7.0F);
        EXPECT_EQ(passed.m_Point, V2(1, 2));
        EXPECT_TRUE(Same(passed.m_Collider, elsewhere));
    });
}

TEST_F(Physics2DScriptTest, TheRecordFindsTheBodyAndTransformOfItsColliderWhileItLives)
{
    Ref<E::BoxCollider2D> loose = MakeBox("Loose", 3.0F, 0.0F, V2(1, 1));
    Ref<E::GameObject> carrier;
    Ref<E::BoxCollider2D> carried;
    Ref<E::Rigidbody2D> body;
    Script([&] {
        carrier = Durnex::New<E::GameObject>(S("Carrier"));
        carrier->get_transform()->set_position(E::Vector3{0, 5, 0});
        body = carrier->AddComponent<E::Rigidbody2D>();
        Ref<E::GameObject> part = Durnex::New<E::GameObject>(S("Part"));
        part->get_transform()->SetParent(carrier->get_transform(), false);
        // The carrier stands at (0, 5, 0), so this local offset puts the part at (3, 5, 0), in the
        // path of the ray cast at y 5.
        part->get_transform()->set_localPosition(E::Vector3{3, 0, 0});
        carried = part->AddComponent<E::BoxCollider2D>();
    });
    ASSERT_TRUE(static_cast<bool>(body));
    ASSERT_TRUE(static_cast<bool>(carried));
    Script([&] {
        const E::RaycastHit2D onLoose = E::Physics2D::Raycast(V2(0, 0), V2(1, 0));
        ASSERT_TRUE(Same(onLoose.m_Collider, loose));
        EXPECT_EQ(onLoose.get_hitRigidbody().Get(), nullptr);
        EXPECT_TRUE(Same(onLoose.get_hitTransform(), loose->get_transform()));

        const E::RaycastHit2D onCarried = E::Physics2D::Raycast(V2(0, 5), V2(1, 0));
        ASSERT_TRUE(Same(onCarried.m_Collider, carried));
        EXPECT_TRUE(Same(onCarried.get_hitRigidbody(), body));
        EXPECT_TRUE(Same(onCarried.get_hitTransform(), carrier->get_transform())) << "the body's transform, not the collider's";
        EXPECT_FALSE(Same(onCarried.get_hitTransform(), carried->get_transform()));

        // The records were filled while the colliders were alive and still hold references to
        // them. They look at the collider when asked, so after its destruction they count as no
        // hit and give null for the body and the transform.
        E::Object::DestroyImmediate(loose);
        E::Object::DestroyImmediate(carried);
        for (const E::RaycastHit2D* hit : {&onLoose, &onCarried})
        {
            EXPECT_FALSE(*hit);
            EXPECT_EQ(hit->get_hitRigidbody().Get(), nullptr);
            EXPECT_EQ(hit->get_hitTransform().Get(), nullptr);
        }
    });
}

TEST_F(Physics2DScriptTest, RayIntersectionWritesNoMoreThanTheArrayHolds)
{
    Ref<E::BoxCollider2D> layers[5];
    for (int i = 0; i < 5; ++i)
        layers[i] = MakeBox("Sprite", 0.0F, 0.0F, V2(1, 1), static_cast<float>(i));
    Script([&] {
        const E::Ray ray = E::Ray::Make(E::Vector3{0, 0, -10}, E::Vector3{0, 0, 1});
        Ref<Durnex::Array<E::RaycastHit2D>> two = Durnex::Array<E::RaycastHit2D>::New(2);
        // Five boxes lie on the ray but there is room for two. The nearest two are kept, and the
        // return value is the number written, not the number on the ray.
        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(ray, two), 2);
        EXPECT_TRUE(Same((*two)[0].m_Collider, layers[0]));
        EXPECT_TRUE(Same((*two)[1].m_Collider, layers[1]));

        Ref<Durnex::Array<E::RaycastHit2D>> seven = Durnex::Array<E::RaycastHit2D>::New(7);
        for (E::RaycastHit2D& element : *seven)
            element.m_Fraction = 123.0F;
        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(ray, seven, kInfinity, -1), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Same((*seven)[i].m_Collider, layers[i])) << i;
        EXPECT_EQ((*seven)[5].m_Fraction, 123.0F);
        EXPECT_EQ((*seven)[6].m_Fraction, 123.0F);
        EXPECT_EQ((*seven)[6].m_Collider.Get(), nullptr);

        EXPECT_EQ(E::Physics2D::GetRayIntersectionNonAlloc(ray, Durnex::Array<E::RaycastHit2D>::New(0)), 0);
    });
}

TEST_F(Physics2DScriptTest, ABoxSizeKeepsItsMinimumAndAnUnchangedSizeRebuildsNothing)
{
    Ref<E::BoxCollider2D> box = MakeBox("Box", 0.0F, 0.0F, V2(2, 2));
    b2Fixture* fixture = nullptr;
    Script([&] {
        // Large enough that a 0.0001 wide box is still a proper polygon.
        box->get_transform()->set_localScale(E::Vector3{1000.0F, 1000.0F, 1.0F});
        // A width of 0 is stored as 0.0001. Scaled by 1000, this makes a shape 0.1 units wide.
        box->set_size(V2(0.0F, 5.0F));
        EXPECT_EQ(box->get_size(), V2(0.0001F, 5.0F));
        fixture = OnlyFixtureOf(box);
        ASSERT_NE(fixture, nullptr);
        // A mark only a rebuild clears.
        fixture->SetFriction(0.123F);
        box->set_size(box->get_size());
        // The same address is no proof by itself, since Box2D can reuse the memory of a destroyed
        // fixture for a new one. The friction mark settles it.
        ASSERT_EQ(OnlyFixtureOf(box), fixture);
        EXPECT_EQ(fixture->GetFriction(), 0.123F) << "an unchanged size rebuilt the shape";
        // The stored width is 0.0001, so passing 0 again counts as a change, and the shape is
        // rebuilt although the result has the same size. The comparison thus takes the size as
        // given, before the minimum is applied.
        box->set_size(V2(0.0F, 5.0F));
        ASSERT_NE(OnlyFixtureOf(box), nullptr);
        EXPECT_NE(OnlyFixtureOf(box)->GetFriction(), 0.123F) << "a size the engine stores differently rebuilds the shape";
    });
}

// Made and stored away in a frame of its own, so that no stale copy of the
// collider's address stays on the test's stack.
[[gnu::noinline]] void StoreRecordOfNewCollider(Ref<Durnex::Array<E::RaycastHit2D>> records, Ref<SceneTest::Pinger> holder,
                                                uintptr_t* address)
{
    Ref<E::Collider2D> collider = Durnex::New<E::Collider2D>();
    collider->m_InstanceID = 0x5eed;
    E::RaycastHit2D hit{};
    hit.m_Collider = collider;
    (*records)[0] = hit;
    holder->lastValue = Durnex::Box(hit);
    *address = reinterpret_cast<uintptr_t>(collider.Get()) ^ 0xFFFFu;
}

// Overwrites 32 KB of stack below the caller, the region that StoreRecordOfNewCollider used just
// before. noinline gives the buffer a frame of its own, and volatile keeps the compiler from
// dropping writes that nothing reads.
[[gnu::noinline]] void ClobberStack()
{
    volatile char scratch[32768];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

TEST_F(Physics2DScriptTest, ARecordInAnArrayOrAFieldKeepsItsColliderAlive)
{
    Ref<Durnex::Array<E::RaycastHit2D>> records = Durnex::Array<E::RaycastHit2D>::New(1);
    Ref<SceneTest::Pinger> holder = Durnex::New<SceneTest::Pinger>();
    // The handles hold the array and the holder, so a lost collider can be put down to a missed
    // reference inside a record and not to its container being collected.
    const Durnex::GCHandle recordsHandle = Durnex::NewHandle(records.Get());
    const Durnex::GCHandle holderHandle = Durnex::NewHandle(holder.Get());
    // Receives the collider's address with its low 16 bits flipped. Stored plainly, the test's own
    // copy could look like a reference and keep the collider alive. The comparisons below flip the
    // other address in the same way.
    uintptr_t hidden = 0;
    StoreRecordOfNewCollider(records, holder, &hidden);
    ClobberStack();
    for (int round = 0; round < 3; ++round)
    {
        Durnex::CollectGarbage();
        Durnex::RunPendingFinalizers();
        // A collected collider's memory would be handed out again now.
        for (int i = 0; i < 2000; ++i)
        {
            Ref<E::Collider2D> fresh = Durnex::New<E::Collider2D>();
            ASSERT_NE(reinterpret_cast<uintptr_t>(fresh.Get()) ^ 0xFFFFu, hidden) << "the collider was collected";
        }
    }
    E::Collider2D* kept = (*records)[0].m_Collider.Get();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(kept) ^ 0xFFFFu, hidden);
    EXPECT_EQ(kept->m_InstanceID, 0x5eed);
    const E::RaycastHit2D boxed = Durnex::Unbox<E::RaycastHit2D>(holder->lastValue.Get());
    EXPECT_EQ(boxed.m_Collider.Get(), kept);
    Durnex::FreeHandle(recordsHandle);
    Durnex::FreeHandle(holderHandle);
}

// A side-scroller's character as game code moves it: gravity pulls it down
// until the ray cast below finds ground, and the casts ahead stop it at walls.
class ScriptCharacter
{
public:
    static constexpr float kHalfWidth = 0.25F;
    static constexpr float kHalfHeight = 0.5F;

    explicit ScriptCharacter(Ref<E::Transform> body) : m_Body(body) {}

    // Moves vertically first, then sideways at the new height, and writes the position back once
    // at the end. m_Fall carries the vertical speed from tick to tick: with dt 0.02, a tick from
    // rest gives a speed of -0.4 and a drop of 0.008.
    void Tick(float dt, float run)
    {
        E::Vector3 position = m_Body->get_position();
        m_Fall -= 20.0F * dt;
        const float drop = -m_Fall * dt;
        m_Grounded = false;
        if (m_Fall <= 0.0F)
        {
            // The ray starts at the centre and reaches half a height plus this tick's drop, so
            // ground that the fall would pass through is found first. Mask -5 has bit 2 cleared
            // and the others set, which leaves out layer 2.
            const E::RaycastHit2D below = E::Physics2D::Raycast(V2(position.x, position.y), V2(0, -1), kHalfHeight + drop, -5);
            if (below)
            {
                position.y = below.get_hitPoint().y + kHalfHeight;
                // The speed is cleared on landing. The next tick starts again with a small drop,
                // and as the ray reaches that far below the feet it finds the same ground, so a
                // standing character stays grounded.
                m_Fall = 0.0F;
                m_Grounded = true;
            }
            else
                position.y -= drop;
        }
        const float step = run * dt;
        // With no run speed the cast is skipped, x is left alone and m_Blocked keeps its last
        // value.
        if (step != 0.0F)
        {
            const E::Vector2 ahead = V2(step > 0.0F ? 1.0F : -1.0F, 0.0F);
            // At a speed of 4 and dt 0.02 the step is 0.08 and the ray is 0.33 long. It is cast at
            // the height of the centre, so a box wholly above or below that line does not stop the
            // character.
            const E::RaycastHit2D wall = E::Physics2D::Raycast(V2(position.x, position.y), ahead, kHalfWidth + std::fabs(step), -5);
            m_Blocked = static_cast<bool>(wall);
            if (wall)
                position.x = wall.get_hitPoint().x - ahead.x * kHalfWidth;
            else
                position.x += step;
        }
        m_Body->set_position(position);
    }
    bool IsGrounded() const { return m_Grounded; }
    bool IsBlocked() const { return m_Blocked; }

private:
    Ref<E::Transform> m_Body;
    float m_Fall = 0.0F;
    bool m_Grounded = false;
    bool m_Blocked = false;
};

TEST_F(Physics2DScriptTest, AScriptCharacterLandsStopsAtWallsAndStrikesWhatItsAreaCovers)
{
    // The floor's top is at -1 + 0.5 = -0.5. The inner wall faces are at 8.5 and -5.5, so with a
    // half width of 0.25 the character comes to rest at x 8.25 and -5.25.
    MakeBox("Floor", 0.0F, -1.0F, V2(20, 1));
    MakeBox("Platform", 6.0F, 2.0F, V2(2, 0.5F));
    MakeBox("RightWall", 9.0F, 2.0F, V2(1, 6));
    MakeBox("LeftWall", -6.0F, 2.0F, V2(1, 6));
    // Enemies hovering above the level, out of the character's way.
    Ref<E::BoxCollider2D> front = MakeBox("EnemyFront", 2.0F, 10.0F, V2(0.5F, 1));
    Ref<E::BoxCollider2D> behind = MakeBox("EnemyBehind", 2.6F, 10.0F, V2(0.5F, 1), 1.0F);
    Ref<E::BoxCollider2D> away = MakeBox("EnemyAway", 4.5F, 10.0F, V2(0.5F, 1));
    Script([&] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->get_transform()->set_position(E::Vector3{6.0F, 6.0F, 0.0F});
        ScriptCharacter character(hero->get_transform());

        // Falls onto the platform, whose top is at 2.25.
        for (int i = 0; i < 120 && !character.IsGrounded(); ++i)
            character.Tick(0.02F, 0.0F);
        // The fall from y 6 to the landing height of 2.75 takes about 29 ticks, so the limit of
        // 120 matters only if the landing fails.
        ASSERT_TRUE(character.IsGrounded());
        EXPECT_NEAR(hero->get_transform()->get_position().y, 2.75F, 1e-3F);

        // Runs right off the platform, drops to the floor (top at -0.5) and stops at the right wall.
        for (int i = 0; i < 200; ++i)
            character.Tick(0.02F, 4.0F);
        EXPECT_TRUE(character.IsGrounded());
        EXPECT_TRUE(character.IsBlocked());
        EXPECT_NEAR(hero->get_transform()->get_position().y, 0.0F, 1e-3F);
        EXPECT_NEAR(hero->get_transform()->get_position().x, 8.25F, 1e-3F);

        // Runs left under the platform and stops at the left wall.
        for (int i = 0; i < 400; ++i)
            character.Tick(0.02F, -4.0F);
        EXPECT_TRUE(character.IsGrounded());
        EXPECT_TRUE(character.IsBlocked());
        // The way from 8.25 to -5.25 is 13.5 units, about 169 of the 400 ticks; the others push
        // against the wall. The character's head at 0.5 stays below the platform's underside at
        // 1.75.
        EXPECT_NEAR(hero->get_transform()->get_position().y, 0.0F, 1e-3F);
        EXPECT_NEAR(hero->get_transform()->get_position().x, -5.25F, 1e-3F);

        // The strike: the circle finds the nearest-depth enemy under it, the
        // area reports every enemy it covers and none beyond it.
        EXPECT_TRUE(Same(E::Physics2D::OverlapCircle(V2(2.3F, 10.0F), 0.5F), front));
        // The area ends at x 3.0, while the third enemy begins at 4.5 - 0.25 = 4.25, so two of the
        // three are expected.
        Ref<Durnex::Array<Ref<E::Collider2D>>> struck = E::Physics2D::OverlapAreaAll(V2(1.5F, 9.6F), V2(3.0F, 10.4F));
        ASSERT_EQ(struck->Length(), 2);
        EXPECT_TRUE(Same((*struck)[0], front)) << "sorted by depth";
        EXPECT_TRUE(Same((*struck)[1], behind));
        for (const Ref<E::Collider2D>& collider : *struck)
            EXPECT_FALSE(Same(collider, away));
    });
}
} // namespace
} // namespace Physics2DScriptClassTests
