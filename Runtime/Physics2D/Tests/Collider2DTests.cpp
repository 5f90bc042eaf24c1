// The collider base: where the fixtures go, what they are made of, and when
// they are built again.
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
// Puts box, circle and edge colliders on game objects with and without rigid bodies and checks the
// Box2D fixtures that result: the body that owns them, the frame their vertices are in, their
// material and trigger values, and the changes that build them again. Objects come from the
// Physics2DTest helpers; OnlyFixture then fetches a collider's single fixture and PolygonOf its
// vertices. A rebuild replaces fixtures, so a pointer is fetched again after a change that may
// cause one. Settings and materials get their values by patching the tail of their serialized
// bytes and reading them back, which ties those tests to the field order at the end of the data.
Quaternionf TwistDegrees(float degrees)
{
    // A quaternion holds half the turning angle. 90 degrees becomes 0.7854 radians here, giving
    // (0, 0, 0.7071, 0.7071), a turn about z only.
    const float half = degrees * 0.017453292f * 0.5f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}
} // namespace

TEST_F(Physics2DTest, FixturesTakeFrictionAndBouncinessFromOwnThenDefaultMaterialElseFixedValues)
{
    PhysicsMaterial2D& own = Make<PhysicsMaterial2D>();
    own.ResetToDefaults();
    // Values come only from data: a material read with friction 0.1, bounciness 0.7.
    std::vector<uint8_t> bytes = WriteObjectBody(own);
    const float ownValues[2] = {0.1f, 0.7f};
    // Friction and bounciness are the last two floats of the serialized body, in that order, so
    // the final 8 bytes are overwritten. A field added after them would make this patch land on
    // the wrong values.
    std::memcpy(bytes.data() + bytes.size() - 8, ownValues, 8);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { own.ReadObjectData(transfer); }));

    GameObject& plain = MakeGameObject("Plain");
    BoxCollider2D& noMaterial = AddCollider<BoxCollider2D>(plain);
    b2Fixture* fixture = OnlyFixture(noMaterial);
    ASSERT_NE(fixture, nullptr);
    // With no material set on the collider, friction falls back to 0.4 and bounciness to 0.
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.0f);
    EXPECT_FLOAT_EQ(fixture->GetDensity(), 1.0f);
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 1);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
    // Box2D keeps a restitution threshold per fixture, so the settings' velocity threshold has to
    // be copied into each one as it is created.
    EXPECT_FLOAT_EQ(fixture->GetRestitutionThreshold(), m_Settings->GetVelocityThreshold());
    // The fixture's user data leads back from a library contact to its collider.
    EXPECT_EQ(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer), &noMaterial);

    GameObject& withOwn = MakeGameObject("Own");
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(withOwn);
    circle.SetMaterial(own.GetInstanceID());
    // Setting the material leaves the existing fixture as it was. The trigger change that follows
    // rebuilds it, and that is what brings in 0.1 and 0.7; with the two calls swapped, the old
    // friction would still show.
    circle.SetIsTrigger(true);
    fixture = OnlyFixture(circle);
    ASSERT_NE(fixture, nullptr);
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.1f);
    EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.7f);
    EXPECT_TRUE(fixture->IsSensor());
}

TEST_F(Physics2DTest, WithoutARigidbodyShapesSitOnTheGroundBodyInWorldCoordinates)
{
    GameObject& gameObject = MakeGameObject("Wall");
    TransformOf(gameObject).SetPosition(Vector3f(5.0f, 1.0f, 0.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
    b2Fixture* fixture = OnlyFixture(box);
    ASSERT_NE(fixture, nullptr);
    // Without a rigid body the collider borrows the shared ground body. Shape coordinates are then
    // world coordinates, so the transform's position has to be baked into the vertices.
    EXPECT_EQ(fixture->GetBody(), Physics2DModule::GetGroundBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    const std::vector<b2Vec2> vertices = PolygonOf(*fixture);
    // The default box is 1 x 1 about its object, so at (5, 1) it spans 4.5 to 5.5 on x and 0.5 to
    // 1.5 on y.
    EXPECT_TRUE(HasVertexNear(vertices, 4.5f, 0.5f));
    EXPECT_TRUE(HasVertexNear(vertices, 5.5f, 1.5f));
    EXPECT_TRUE(box.OverlapPoint(Vector2f(5.2f, 1.2f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0.0f, 0.0f)));
}

TEST_F(Physics2DTest, OnTheRigidbodysObjectTheBodyCarriesTheRotationAndTheShapeCarriesTheScale)
{
    Rigidbody2D* rigidbody = nullptr;
    GameObject& gameObject = MakeBodyObject("Crate", Vector3f(2.0f, 3.0f, 0.0f), &rigidbody);
    // The rotation must reach the fixture through the body alone. Were it baked into the shape as
    // well, the corner (1, 1) would turn up near (0.37, 1.37) and the box would be turned twice in
    // the world.
    TransformOf(gameObject).SetRotation(TwistDegrees(30.0f));
    TransformOf(gameObject).SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
    b2Fixture* fixture = OnlyFixture(box);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetBody(), rigidbody->GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), rigidbody);
    const std::vector<b2Vec2> vertices = PolygonOf(*fixture);
    // Unrotated and doubled: the corners of a 2 x 2 square about the body origin.
    for (const b2Vec2& corner : {b2Vec2(-1, -1), b2Vec2(1, -1), b2Vec2(1, 1), b2Vec2(-1, 1)})
        EXPECT_TRUE(HasVertexNear(vertices, corner.x, corner.y)) << corner.x << ", " << corner.y;
}

TEST_F(Physics2DTest, UnderAnAncestorsRigidbodyShapesSitInThatBodysFrameAndInactiveRigidbodiesAreSkipped)
{
    Rigidbody2D* parentBody = nullptr;
    GameObject& parent = MakeBodyObject("Parent", Vector3f(1.0f, 1.0f, 0.0f), &parentBody);
    TransformOf(parent).SetRotation(TwistDegrees(90.0f));
    GameObject& child = MakeGameObject("Child");
    TransformOf(child).SetParent(&TransformOf(parent));
    // This is a world position set after parenting, so the parent's quarter turn is undone when
    // the local offset is worked out.
    TransformOf(child).SetPosition(Vector3f(1.0f, 3.0f, 0.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(child);
    b2Fixture* fixture = OnlyFixture(circle);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetBody(), parentBody->GetBody());
    // World (1, 3) is 2 up from the parent; in its frame, turned 90°, that is +x.
    const b2Vec2 centre = static_cast<const b2CircleShape*>(fixture->GetShape())->m_p;
    // The sine and cosine of the quarter turn are not exact in floats, hence a tolerance instead
    // of equality.
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);

    // The nearest rigid body wins; one being taken away (ignored) is skipped.
    GameObject& middle = MakeGameObject("Middle");
    TransformOf(middle).SetParent(&TransformOf(parent));
    Rigidbody2D& middleBody = AddBody(middle);
    GameObject& grandchild = MakeGameObject("Grandchild");
    TransformOf(grandchild).SetParent(&TransformOf(middle));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(grandchild);
    ASSERT_NE(OnlyFixture(box), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &middleBody);
    // The second argument names a rigid body to pass over in the search up the hierarchy. The
    // middle body still exists, yet the box attaches to the parent's, just as it must while a
    // rigid body is on its way out.
    box.RecreateShapes(true, &middleBody);
    ASSERT_NE(OnlyFixture(box), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), parentBody);
}

TEST_F(Physics2DTest, ARigidbodyTakenAwayHandsItsCollidersOnButADeactivatedOneTakesTheirShapes)
{
    Rigidbody2D* parentBody = nullptr;
    GameObject& parent = MakeBodyObject("Parent", Vector3f(1.0f, 0.0f, 0.0f), &parentBody);
    Rigidbody2D* childBody = nullptr;
    GameObject& child = MakeBodyObject("Child", Vector3f(4.0f, 0.0f, 0.0f), &childBody);
    // Parenting keeps the world position: the child stays at x = 4 and so lies 3 to the right of
    // the parent at x = 1.
    TransformOf(child).SetParent(&TransformOf(parent));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(child);
    ASSERT_EQ(box.GetAttachedRigidbody(), childBody);

    // The component goes, its game object stays: first the ancestor's body
    // (the box 3 to the right of it), then the ground (world coordinates).
    DestroyObjectImmediate(childBody);
    // Box2D destroys a body's fixtures along with the body, so the box has a new fixture by now
    // and any earlier pointer would dangle.
    b2Fixture* fixture = OnlyFixture(box);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetBody(), parentBody->GetBody());
    EXPECT_TRUE(HasVertexNear(PolygonOf(*fixture), 3.5f, 0.5f));
    DestroyObjectImmediate(parentBody);
    fixture = OnlyFixture(box);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetBody(), Physics2DModule::GetGroundBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_TRUE(HasVertexNear(PolygonOf(*fixture), 4.5f, 0.5f));
    // The ground body alone remains, so both destroyed components took their library bodies with
    // them.
    EXPECT_EQ(World().GetBodyCount(), 1);

    // Deactivating the game object of a rigid body removes its colliders' shapes.
    Rigidbody2D* ownBody = nullptr;
    GameObject& crate = MakeBodyObject("Crate", Vector3f(0.0f, 0.0f, 0.0f), &ownBody);
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(crate);
    ASSERT_NE(OnlyFixture(circle), nullptr);
    // Unlike destroying the component, this deactivates the collider too. Its shapes must vanish
    // and not be handed on to the ground body.
    crate.SetActive(false);
    EXPECT_TRUE(circle.GetFixtures().Empty());
    EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList(), box.GetFixtures()[0]) << "only the box is left on the ground";
    EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList()->GetNext(), nullptr);
}

// A Box2D fixture copies friction and restitution when it is created, so a material set later
// shows only once something else rebuilds the shape. The scale change plays that part here.
TEST_F(Physics2DTest, AMaterialChangesNoFixtureUntilTheNextRebuild)
{
    PhysicsMaterial2D& slippery = Make<PhysicsMaterial2D>();
    std::vector<uint8_t> bytes = WriteObjectBody(slippery);
    const float values[2] = {0.0f, 0.5f};
    std::memcpy(bytes.data() + bytes.size() - 8, values, 8);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { slippery.ReadObjectData(transfer); }));

    GameObject& gameObject = MakeGameObject("Floor");
    BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
    box.SetMaterial(slippery.GetInstanceID());
    ASSERT_NE(OnlyFixture(box), nullptr);
    EXPECT_FLOAT_EQ(OnlyFixture(box)->GetFriction(), 0.4f);
    TransformOf(gameObject).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    ASSERT_NE(OnlyFixture(box), nullptr);
    EXPECT_FLOAT_EQ(OnlyFixture(box)->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(OnlyFixture(box)->GetRestitution(), 0.5f);
}

TEST_F(Physics2DTest, ScriptMovesRebuildTheShapesButThePhysicsWriteBackDoesNot)
{
    GameObject& ground = MakeGameObject("Ground");
    BoxCollider2D& groundBox = AddCollider<BoxCollider2D>(ground);
    // The collider already has its shape at the origin, so the move itself has to rebuild it.
    TransformOf(ground).SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    ASSERT_NE(OnlyFixture(groundBox), nullptr);
    EXPECT_TRUE(HasVertexNear(PolygonOf(*OnlyFixture(groundBox)), 0.5f, 4.5f)) << "the static shape moved with its transform";

    Rigidbody2D* rigidbody = nullptr;
    GameObject& faller = MakeBodyObject("Faller", Vector3f(10.0f, 10.0f, 0.0f), &rigidbody);
    // This counter on the same object is a second witness. A rebuilt fixture could be given the
    // old address, and the pointer comparison below would miss that.
    CountingCollider2D& counter = AddComponent<CountingCollider2D>(faller);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(faller);
    b2Fixture* before = OnlyFixture(box);
    ASSERT_NE(before, nullptr);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_LT(TransformOf(faller).GetPosition().y, 10.0f) << "the body fell and was written back";
    EXPECT_EQ(OnlyFixture(box), before) << "the write-back rebuilt the shapes";
    EXPECT_EQ(counter.changes, 0);
}

TEST_F(Physics2DTest, TheTriggerFlagOnADisabledColliderWaitsUntilItIsEnabled)
{
    GameObject& gameObject = MakeGameObject("Zone");
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(gameObject);
    circle.SetEnabled(false);
    EXPECT_EQ(circle.GetFixtures().size(), 0u);
    // The ground body's own list is checked as well, since a fixture created by the trigger change
    // but not recorded by the collider would show up only there.
    const int32 fixturesBefore = Physics2DModule::GetGroundBody()->GetFixtureList() != nullptr ? 1 : 0;
    circle.SetIsTrigger(true);
    EXPECT_EQ(circle.GetFixtures().size(), 0u);
    EXPECT_EQ(Physics2DModule::GetGroundBody()->GetFixtureList() != nullptr ? 1 : 0, fixturesBefore);
    // Enabling builds the fixture from the stored flag, so the change made while disabled is not
    // lost.
    circle.SetEnabled(true);
    ASSERT_NE(OnlyFixture(circle), nullptr);
    EXPECT_TRUE(OnlyFixture(circle)->IsSensor());
}

TEST_F(Physics2DTest, ALayerChangeRefiltersSoContactsTheMatrixNowForbidsEndIncludingBothChainsOfAnEdge)
{
    std::vector<uint32_t> matrix(32, 0xFFFFFFFFu);
    // Both directions are cleared because the filter looks up one entry only, that of the pair's
    // first fixture, and which fixture comes first is up to the library.
    matrix[0] &= ~(1u << 3);
    matrix[3] &= ~(1u << 0);
    std::vector<uint8_t> bytes = WriteObjectBody(*m_Settings);
    // The 32 layer masks are the last 128 bytes of the settings' data.
    std::memcpy(bytes.data() + bytes.size() - 32 * 4, matrix.data(), 32 * 4);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { m_Settings->ReadObjectData(transfer); }));

    GameObject& ground = MakeGameObject("Ground");
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(ground);
    const Vector2f line[2] = {{-5.0f, 0.0f}, {5.0f, 0.0f}};
    edge.SetPoints(line, 2);
    Rigidbody2D* rigidbody = nullptr;
    GameObject& crate = MakeBodyObject("Crate", Vector3f(0.0f, 0.5f, 0.0f), &rigidbody);
    AddCollider<BoxCollider2D>(crate);
    auto touchingEdge = [&] {
        int count = 0;
        // The library's list also holds contacts whose bounds merely overlap, so a count of 0
        // later means that the contacts themselves are gone, not just that they stopped touching.
        for (b2Contact* contact = World().GetContactList(); contact != nullptr; contact = contact->GetNext())
        {
            const uintptr_t self = reinterpret_cast<uintptr_t>(&edge);
            if (contact->GetFixtureA()->GetUserData().pointer == self || contact->GetFixtureB()->GetUserData().pointer == self)
                ++count;
        }
        return count;
    };
    Step();
    ASSERT_EQ(touchingEdge(), 2) << "the box meets both chains";
    // The library drops contacts marked for filtering while it updates them in a step, so the
    // result shows only after the next Step. Each of the edge's two fixtures has to be marked, or
    // one contact would survive.
    ground.SetLayer(3);
    Step();
    EXPECT_EQ(touchingEdge(), 0);
}
