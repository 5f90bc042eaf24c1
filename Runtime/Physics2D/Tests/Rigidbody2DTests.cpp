// Rigidbody2D: defaults, repaired fields and the streamed form; the mass
// rule; teleports, rotation moves, becoming kinematic, forces on sleepers;
// a body made at a non-finite transform.
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The streamed fields after the component's game object reference.
struct Rigidbody2DFields
{
    // The initial values match what a freshly made component writes, so an unchanged record also
    // serves as the expected result wherever a repair falls back to the default.
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    uint8_t fixedAngle = 0;
    uint8_t isKinematic = 0;
    uint8_t interpolate = 0;
    uint8_t sleepingMode = 1;
    uint8_t collisionDetection = 0;

    // Builds the stream by hand in the order the component writes it, so a changed field order or
    // width fails the comparison. The size is 8 bytes of reference, 16 of floats and 5 single
    // bytes, 29 in all, then padded to 32.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes(8, 0);  // no game object: file id and path id
        for (float value : {mass, linearDrag, angularDrag, gravityScale})
        {
            uint8_t word[4];
            // Copying the bits keeps a NaN as it is, which the repair cases rely on.
            std::memcpy(word, &value, 4);
            bytes.insert(bytes.end(), word, word + 4);
        }
        for (uint8_t value : {fixedAngle, isKinematic, interpolate, sleepingMode, collisionDetection})
            bytes.push_back(value);
        // Padding to a multiple of four stands for the align flag on the last field. From 29 bytes
        // this adds three zeros.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return bytes;
    }
};

// Adds a unit box (half sides of 0.5, so an area of 1) straight to the library body, past the
// collider components. The body owns the fixture returned. Callers must run ApplyMassRule
// afterwards, since nothing here updates the mass.
b2Fixture& AddBox(b2Body& body, bool sensor, const b2Vec2& center = b2Vec2(0, 0))
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f, center, 0.0f);
    // Made without density, so that the library's own mass step (which
    // asserts on an inertia it cannot keep) leaves it out; the mass rule
    // decides the mass afterwards.
    b2FixtureDef definition;
    definition.shape = &box;
    definition.density = 0.0f;
    definition.isSensor = sensor;
    // The library clones the shape and copies the definition, so both locals may go out of scope
    // once this returns.
    b2Fixture& fixture = *body.CreateFixture(&definition);
    // Setting the density does not make the library recompute the body's mass. The value is merely
    // stored for the next mass calculation, where the box counts as mass 1.
    fixture.SetDensity(1.0f);
    return fixture;
}
} // namespace

TEST_F(Physics2DTest, ANewRigidbodyHoldsTheDefaultsAndWritesThem)
{
    Rigidbody2D& body = Make<Rigidbody2D>();
    EXPECT_EQ(body.GetMass(), 1.0f);
    EXPECT_EQ(body.GetLinearDrag(), 0.0f);
    EXPECT_FLOAT_EQ(body.GetAngularDrag(), 0.05f);
    EXPECT_EQ(body.GetGravityScale(), 1.0f);
    EXPECT_FALSE(body.GetFixedAngle());
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_EQ(body.GetInterpolation(), 0);
    EXPECT_EQ(body.GetSleepingMode(), 1);
    EXPECT_EQ(body.GetCollisionDetection(), 0);
    // The getters above would miss a wrong order, width or padding in the stream; comparing the
    // whole body of bytes catches these.
    EXPECT_EQ(WriteObjectBody(body), Rigidbody2DFields().Bytes());
}

// Each case loads a stream, runs the consistency check and compares what is written back with the
// expected record. Comparing all bytes also shows that the repair of one field leaves the others
// alone.
TEST_F(Physics2DTest, LoadedRigidbodyFieldsAreRepaired)
{
    struct Case
    {
        const char* name;
        Rigidbody2DFields stream;
        Rigidbody2DFields repaired;
    };
    // Starts each record from the defaults and applies one change, so a case names just the fields
    // it is about.
    auto with = [](auto change) {
        Rigidbody2DFields fields;
        change(fields);
        return fields;
    };
    // Finite numbers are clamped to the nearest limit: masses 0 and -3 become 0.0001, 5e6 becomes
    // 1e6, and a gravity scale of -2e6 becomes -1e6. NaN has no nearest limit and takes the
    // default instead. A mode out of range also takes its default, not the closest valid mode:
    // sleeping mode 9 becomes 1.
    const Case cases[] = {
        {"mass 0", with([](auto& f) { f.mass = 0; }), with([](auto& f) { f.mass = 0.0001f; })},
        {"mass negative", with([](auto& f) { f.mass = -3; }), with([](auto& f) { f.mass = 0.0001f; })},
        {"mass huge", with([](auto& f) { f.mass = 5e6f; }), with([](auto& f) { f.mass = 1e6f; })},
        {"mass NaN", with([](auto& f) { f.mass = kNaN; }), Rigidbody2DFields()},
        {"drags NaN", with([](auto& f) { f.linearDrag = kNaN; f.angularDrag = kNaN; }), Rigidbody2DFields()},
        {"gravity scale NaN", with([](auto& f) { f.gravityScale = kNaN; }), Rigidbody2DFields()},
        {"gravity scale low", with([](auto& f) { f.gravityScale = -2e6f; }), with([](auto& f) { f.gravityScale = -1e6f; })},
        {"interpolate 7", with([](auto& f) { f.interpolate = 7; }), Rigidbody2DFields()},
        {"sleeping mode 9", with([](auto& f) { f.sleepingMode = 9; }), Rigidbody2DFields()},
        {"detection 5", with([](auto& f) { f.collisionDetection = 5; }), Rigidbody2DFields()},
        {"all in range", with([](auto& f) { f.interpolate = 2; f.sleepingMode = 0; f.collisionDetection = 1; f.angularDrag = 3; }),
         with([](auto& f) { f.interpolate = 2; f.sleepingMode = 0; f.collisionDetection = 1; f.angularDrag = 3; })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D& body = Make<Rigidbody2D>();
        ASSERT_TRUE(ReadBytes(c.stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { body.ReadObjectData(transfer); }));
        // The repair has to run after the read and before the write, because the comparison is
        // made on the written bytes.
        body.CheckConsistency();
        EXPECT_EQ(WriteObjectBody(body), c.repaired.Bytes());
    }
}

TEST_F(Physics2DTest, ARigidbodyWrittenReadAndWrittenAgainGivesTheSameBytes)
{
    // Every field is set away from its default, so one that is skipped on reading or writing shows
    // up as a default in the bytes.
    Rigidbody2DFields fields;
    fields.mass = 7.5f;
    fields.linearDrag = 0.25f;
    fields.angularDrag = 2.0f;
    fields.gravityScale = -0.5f;
    fields.fixedAngle = 1;
    fields.isKinematic = 1;
    fields.interpolate = 2;
    fields.sleepingMode = 2;
    fields.collisionDetection = 1;
    Rigidbody2D& source = Make<Rigidbody2D>();
    ASSERT_TRUE(ReadBytes(fields.Bytes(), 0, [&](BinaryReadTransfer& transfer) { source.ReadObjectData(transfer); }));
    const std::vector<uint8_t> written = WriteObjectBody(source);
    // No consistency check runs in between: values in range must pass through reading and writing
    // unchanged.
    EXPECT_EQ(written, fields.Bytes());

    Rigidbody2D& copy = Make<Rigidbody2D>();
    ASSERT_TRUE(ReadBytes(written, 0, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
    EXPECT_EQ(WriteObjectBody(copy), written);
    ExpectObjectRoundTrip(source, copy);
    SerializedFileWriter file;
    // Both bodies go into one file under different ids, 1 and 2. The check is just that a file
    // holding them can be built.
    file.AddObject(1, source);
    file.AddObject(2, copy);
    EXPECT_FALSE(file.Build().empty());

    const TypeTree tree = BuildObjectTree(source, 0);
    EXPECT_EQ(tree.m_Type, "Rigidbody2D");
    // This flag is what puts the three padding bytes after the five single-byte fields, as Bytes()
    // does by hand.
    EXPECT_NE(tree.FindChild("m_CollisionDetection")->m_MetaFlag & kAlignBytesFlag, 0u);
    // Modes and switches both take one byte in the stream but carry different type names in the
    // tree, so the bytes alone would not show a mix-up.
    EXPECT_EQ(tree.FindChild("m_Interpolate")->m_Type, "UInt8");
    EXPECT_EQ(tree.FindChild("m_FixedAngle")->m_Type, "bool");
}

// The field mass replaces the mass the fixtures would give, and the fixtures' inertia is scaled by
// the same ratio. The result has to survive changes that make the library recompute its own mass.
TEST_F(Physics2DTest, TheMassRuleTakesTheFieldMassAndScalesTheInertia)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = nullptr;
    MakeBodyObject("Box", Vector3f(0, 0, 0), &body);
    body->SetMass(10.0f);
    b2Body& simulated = *body->GetBody();
    AddBox(simulated, false);
    // The box was added behind the component's back, so the rule has to be asked for here.
    body->ApplyMassRule();
    EXPECT_FLOAT_EQ(simulated.GetMass(), 10.0f);
    // A unit square of mass m has inertia m * (1 + 1) / 12 about its centre. The box at density 1
    // gives 1/6, and scaling from mass 1 to 10 gives 10/6.
    EXPECT_FLOAT_EQ(simulated.GetInertia(), 10.0f / 6.0f);

    // The library's own mass after these would be the box's area.
    body->SetFixedAngle(true);
    // Just the mass is compared here, because the library keeps no inertia for a body whose
    // rotation is fixed.
    EXPECT_FLOAT_EQ(simulated.GetMass(), 10.0f);
    body->SetFixedAngle(false);
    body->SetIsKinematic(true);
    body->SetIsKinematic(false);
    // A kinematic body has no mass in the library, so both values must have been set anew on the
    // way back to dynamic.
    EXPECT_FLOAT_EQ(simulated.GetMass(), 10.0f);
    EXPECT_FLOAT_EQ(simulated.GetInertia(), 10.0f / 6.0f);

    Rigidbody2D* trigger = nullptr;
    MakeBodyObject("Trigger", Vector3f(5, 0, 0), &trigger);
    trigger->SetMass(10.0f);
    // The sensor sits two units off the body's origin, so that any share it had in the mass would
    // move the centre.
    AddBox(*trigger->GetBody(), true, b2Vec2(2, 0));
    trigger->ApplyMassRule();
    EXPECT_FLOAT_EQ(trigger->GetBody()->GetMass(), 10.0f);
    // With nothing but a sensor there is no inertia to scale. The body gets an inertia of 1, not
    // one that grows with its mass of 10.
    EXPECT_FLOAT_EQ(trigger->GetBody()->GetInertia(), 1.0f);
    EXPECT_EQ(trigger->GetBody()->GetLocalCenter().x, 0.0f) << "triggers do not move the centre";
}

// The box's own inertia of 1/6 is lost beside the offset's share of 1 * (1e6)^2 = 1e12, where
// neighbouring floats lie 65536 apart. Taking that share away again cannot bring the 1/6 back, so
// the rule must report it instead of handing the result to the library.
TEST_F(Physics2DTest, AnInertiaLostFarFromTheOriginIsReportedNotPassedOn)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Far", Vector3f(0, 0, 0), &body);
    AddBox(*body->GetBody(), false, b2Vec2(1e6f, 0));
    // Capturing starts after the setup, so the one error counted below comes from the mass rule.
    const TestSupport::LogCapture log;
    body->ApplyMassRule();
    // An assertion rather than an expectation, since the next line reads the first entry.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(gameObject.GetName()), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(body->GetBody()->GetMass(), 1.0f);
}

// The two moves lie on either side of the threshold: 0.00005 is ignored, 0.0002 is carried out.
TEST_F(Physics2DTest, AnInterpolatedBodyTeleportsOnlyForMovesOfAtLeastTheThreshold)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Smooth", Vector3f(0, 0, 0), &body);
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    Step();
    Step();
    ASSERT_TRUE(body->IsPreviousPoseValid());
    // Put to sleep by hand, so that finding it awake later proves that the teleport woke it.
    body->GetBody()->SetAwake(false);

    TransformOf(gameObject).SetPosition(Vector3f(0.00005f, 0, 0));
    EXPECT_EQ(body->GetBody()->GetPosition().x, 0.0f) << "below the threshold";
    EXPECT_TRUE(body->IsPreviousPoseValid());
    // The body still stands at the origin because the first move was ignored. This one is about
    // 0.000206 away from it, enough to teleport.
    TransformOf(gameObject).SetPosition(Vector3f(0.00005f, 0.0002f, 0));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 0.0002f);
    EXPECT_FALSE(body->IsPreviousPoseValid()) << "interpolation starts again from the new place";
    EXPECT_TRUE(body->GetBody()->IsAwake());

    // Without interpolation any move counts.
    Rigidbody2D* plain = nullptr;
    GameObject& other = MakeBodyObject("Plain", Vector3f(0, 0, 0), &plain);
    // This is a fifth of the move the interpolated body ignored, yet it reaches the body.
    TransformOf(other).SetPosition(Vector3f(0.00001f, 0, 0));
    EXPECT_FLOAT_EQ(plain->GetBody()->GetPosition().x, 0.00001f);
}

// A body that sleeps from its first step has never had its pose written:
// when something wakes it, the interpolation starts from where it slept.
TEST_F(Physics2DTest, AnInterpolatedBodyThatStartsAsleepIsInterpolatedFromWhereItSleptOnceWoken)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    GameObject& gameObject = MakeLoadedGameObject("Sleeper");
    // A quaternion holds the sine and cosine of half the angle, so a turn of 30 degrees about z is
    // built from 15.
    const float half = 30.0f * kDegrees * 0.5f;
    const Quaternionf turned(0.0f, 0.0f, std::sin(half), std::cos(half));
    TransformOf(gameObject).SetPosition(Vector3f(5.0f, 4.0f, 2.0f));
    TransformOf(gameObject).SetRotation(turned);
    Rigidbody2D& body = Make<Rigidbody2D>();
    body.SetSleepingMode(Rigidbody2D::kStartAsleep);
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    gameObject.AppendComponentEntry(&body);
    // The sleeping mode and the interpolation are set before this call, so the body is expected to
    // sleep as soon as it is awakened from the load, before any step has run.
    body.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_NE(body.GetBody(), nullptr);
    ASSERT_FALSE(body.GetBody()->IsAwake());
    Step();
    Step();
    // Woken as a touch wakes it, without a move of its transform.
    body.GetBody()->SetAwake(true);
    Step();
    ASSERT_TRUE(body.IsPreviousPoseValid());
    // The fixed step is 0.02, so these times fall at the start of the blend and half way through
    // it. A previous pose left at the origin would show as x = 0 and x = 2.5 instead of 5.
    for (const double sinceStep : {0.0, 0.01})
    {
        m_Clock.SetTime(m_Clock.GetFixedTime() + sinceStep);
        Manager().Interpolate();
        const Vector3f position = TransformOf(gameObject).GetPosition();
        EXPECT_NEAR(position.x, 5.0f, 1e-5f) << sinceStep;
        EXPECT_NEAR(position.y, 4.0f, 1e-5f) << sinceStep;
        // The library simulates in the plane, so the depth has to come through the write of the
        // pose unchanged.
        EXPECT_NEAR(position.z, 2.0f, 1e-5f) << sinceStep;
        EXPECT_NEAR(TwistAngleOf(TransformOf(gameObject).GetRotation()), 30.0f * kDegrees, 1e-5f) << sinceStep;
    }
}

// MoveRotation borrows the angular velocity for one step: it saves velocity and damping, sets the
// velocity that covers the turn in that step, and gives both back afterwards.
TEST_F(Physics2DTest, MoveRotationTurnsTheShortWayWithinOneStep)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* body = nullptr;
    MakeBodyObject("Turner", Vector3f(0, 0, 0), &body);
    body->GetBody()->SetTransform(b2Vec2(0, 0), 170.0f * kDegrees);
    body->GetBody()->SetAngularVelocity(0.5f);
    body->MoveRotation(-170.0f * kDegrees);
    // From 170 to -170 degrees the short way is +20, not -340. Over a step of 0.02 that is 1000
    // degrees per second, about 17.45 radians.
    EXPECT_NEAR(body->GetBody()->GetAngularVelocity(), 20.0f * kDegrees / 0.02f, 1e-3f);
    // Damping would slow the body within the step and leave it short of its target.
    EXPECT_EQ(body->GetBody()->GetAngularDamping(), 0.0f);
    // While the move is pending the getter reports the body's own velocity, 0.5 radians or about
    // 28.65 degrees per second, not the borrowed one.
    EXPECT_NEAR(body->GetAngularVelocityDegrees(), 0.5f * 57.29578f, 1e-3f) << "the velocity saved before the move";
    Step();
    // The angle runs on past 180 and is not wrapped to -170, so later differences stay continuous.
    EXPECT_NEAR(body->GetBody()->GetAngle(), 190.0f * kDegrees, 1e-4f);
    EXPECT_FALSE(body->IsRotationMovePending());
    EXPECT_FLOAT_EQ(body->GetBody()->GetAngularVelocity(), 0.5f) << "restored after the step";
    EXPECT_FLOAT_EQ(body->GetBody()->GetAngularDamping(), 0.05f);
}

TEST_F(Physics2DTest, BecomingKinematicStopsAMovingBodyAtOnce)
{
    Rigidbody2D* body = nullptr;
    MakeBodyObject("Mover", Vector3f(0, 0, 0), &body);
    body->GetBody()->SetLinearVelocity(b2Vec2(3, 4));
    body->GetBody()->SetAngularVelocity(2);
    // The library goes on moving a kinematic body by its velocity, so a leftover (3, 4) would
    // carry it away after the switch.
    body->SetIsKinematic(true);
    EXPECT_EQ(body->GetBody()->GetType(), b2_kinematicBody);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(body->GetBody()->GetAngularVelocity(), 0.0f);
    Step();
    EXPECT_EQ(body->GetBody()->GetPosition().y, 0.0f) << "no gravity on a kinematic body";
}

// A force on a sleeping body is dropped without waking it; the same force on an awake body takes
// effect.
TEST_F(Physics2DTest, AddForceLeavesASleeperAsleepAndStill)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Sleeper", Vector3f(0, 0, 0), &body);
    body->GetBody()->SetAwake(false);
    body->AddForce(Vector2f(100, 0));
    Step();
    EXPECT_FALSE(body->GetBody()->IsAwake());
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(TransformOf(gameObject).GetPosition().x, 0.0f);

    body->GetBody()->SetAwake(true);
    body->AddForce(Vector2f(100, 0));
    Step();
    // At mass 1 a force of 100 over a step of 0.02 adds about 2 along x. The fall under gravity
    // shows in y alone and cannot pass this check for the push.
    EXPECT_GT(body->GetBody()->GetLinearVelocity().x, 0.0f) << "an awake body is pushed";
}

// One bad coordinate discards the whole pose: the finite y of 1 is not kept either.
TEST_F(Physics2DTest, ABodyMadeAtANaNTransformStartsAtTheOriginWithOneError)
{
    GameObject& gameObject = MakeGameObject("Broken");
    TransformOf(gameObject).SetPosition(Vector3f(kNaN, 1, 0));
    const TestSupport::LogCapture log;
    Rigidbody2D& body = AddBody(gameObject);
    ASSERT_NE(body.GetBody(), nullptr);
    EXPECT_EQ(body.GetBody()->GetPosition().x, 0.0f);
    EXPECT_EQ(body.GetBody()->GetPosition().y, 0.0f);
    EXPECT_EQ(body.GetBody()->GetAngle(), 0.0f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Broken"), std::string::npos) << log.Errors()[0];
    // Nothing is checked after this step; it has to run to its end with the transform still having
    // been given a NaN.
    Step();
}

TEST_F(Physics2DTest, DeactivatingTheGameObjectDestroysTheBodyAndActivatingMakesANewOne)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Toggle", Vector3f(2, 3, 0), &body);
    // The count includes one body that is not this component's and stays when the object is
    // deactivated, hence 2 here and 1 below.
    EXPECT_EQ(World().GetBodyCount(), 2);
    gameObject.SetActive(false);
    EXPECT_EQ(body->GetBody(), nullptr);
    EXPECT_EQ(World().GetBodyCount(), 1);
    // The component must leave the manager's list together with its body, so that the list does
    // not hold one without a body.
    EXPECT_EQ(Manager().GetDepthList(0).First(), nullptr);
    gameObject.SetActive(true);
    ASSERT_NE(body->GetBody(), nullptr);
    // The new body takes its pose from the transform, which kept it while there was no body.
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 3.0f);
}

TEST_F(Physics2DTest, SleepingModesDecideHowABodyStartsAndWhetherItMaySleep)
{
    // As a scene load wakes it: the fields are not applied again, so it starts asleep.
    GameObject& gameObject = MakeLoadedGameObject("Sleepy");
    Rigidbody2D& loaded = Make<Rigidbody2D>();
    loaded.SetSleepingMode(Rigidbody2D::kStartAsleep);
    gameObject.AppendComponentEntry(&loaded);
    loaded.AwakeAfterLoad(kAwakeLoadedFromFile);
    Rigidbody2D* asleep = &loaded;
    ASSERT_NE(asleep->GetBody(), nullptr);
    EXPECT_FALSE(asleep->GetBody()->IsAwake());
    EXPECT_TRUE(asleep->GetBody()->IsSleepingAllowed());

    // Changing the mode on a live body acts at once: it wakes the sleeper and forbids further
    // sleep.
    asleep->SetSleepingMode(Rigidbody2D::kNeverSleep);
    EXPECT_TRUE(asleep->GetBody()->IsAwake());
    EXPECT_FALSE(asleep->GetBody()->IsSleepingAllowed());
    // A mode out of range falls back to starting awake, as it does on load. Sleep must be allowed
    // again too, or the body would keep the ban of the mode before.
    asleep->SetSleepingMode(9);
    EXPECT_EQ(asleep->GetSleepingMode(), Rigidbody2D::kStartAwake);
    EXPECT_TRUE(asleep->GetBody()->IsSleepingAllowed());
}

TEST_F(Physics2DTest, RotatingTheTransformWakesASleeperAndSetsItsAngleToTheTwist)
{
    Rigidbody2D* body = nullptr;
    GameObject& gameObject = MakeBodyObject("Turned", Vector3f(1, 2, 0), &body);
    body->GetBody()->SetAwake(false);
    const float half = 40.0f * kDegrees * 0.5f;
    // A tilt of 0.6 radians about x. In the product z and w are both scaled by cos(0.3), so their
    // ratio, and with it the twist about z, is still that of 40 degrees.
    const Quaternionf tilt(std::sin(0.3f), 0.0f, 0.0f, std::cos(0.3f));
    TransformOf(gameObject).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * tilt);
    EXPECT_TRUE(body->GetBody()->IsAwake());
    EXPECT_NEAR(body->GetBody()->GetAngle(), TwistAngleOf(TransformOf(gameObject).GetRotation()), 1e-5f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 1.0f);
}

// A kinematic body is moved by the animation's offset at once, without a step; a dynamic one gets
// a velocity instead. Handling a record marks it, so that it is applied once.
TEST_F(Physics2DTest, RootMotionMovesKinematicBodiesAndSetsDynamicVelocitiesOnce)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D* kinematic = nullptr;
    GameObject& rider = MakeBodyObject("Rider", Vector3f(1, 1, 0), &kinematic);
    kinematic->SetIsKinematic(true);
    const float half = 30.0f * kDegrees * 0.5f;
    RootMotionRecord record{Vector3f(0.5f, -0.25f, 0.0f), Quaternionf(0, 0, std::sin(half), std::cos(half)), 1.0f, false};
    // The message carries the record's address as an integer, so the record must outlive the send,
    // and the handled flag is written back into it.
    MessageData data(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&record));
    rider.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(record.handled, true);
    // The offset is added to the present place: 1 + 0.5 = 1.5 and 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(kinematic->GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(kinematic->GetBody()->GetPosition().y, 0.75f);
    EXPECT_NEAR(kinematic->GetBody()->GetAngle(), 30.0f * kDegrees, 1e-5f);
    rider.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_FLOAT_EQ(kinematic->GetBody()->GetPosition().x, 1.5f) << "a consumed record moves nothing";

    Rigidbody2D* dynamic = nullptr;
    GameObject& walker = MakeBodyObject("Walker", Vector3f(0, 0, 0), &dynamic);
    dynamic->GetBody()->SetLinearVelocity(b2Vec2(0.0f, -4.0f));
    // The offset becomes a velocity by multiplying with this inverse frame time: 0.1 * 50 = 5
    // along x, and 0.3 * 50 = 15 along y where the animation decides it.
    m_Clock.SetFrameInverseDelta(50.0f);
    // Weight 1: x from the animation, y kept from the body.
    RootMotionRecord walk{Vector3f(0.1f, 0.3f, 0.0f), Quaternionf::Identity(), 1.0f, false};
    MessageData walkData(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&walk));
    walker.SendMessageToComponents(kOnAnimatorMoveBuiltin, walkData);
    EXPECT_NEAR(dynamic->GetBody()->GetLinearVelocity().x, 5.0f, 1e-4f);
    EXPECT_NEAR(dynamic->GetBody()->GetLinearVelocity().y, -4.0f, 1e-4f);
    // Weight 0: y from the animation too.
    RootMotionRecord jump{Vector3f(0.1f, 0.3f, 0.0f), Quaternionf::Identity(), 0.0f, false};
    // A new record is needed, since one already handled would be passed over.
    MessageData jumpData(MessageIdentifier::kAnimatorMoveParameter, reinterpret_cast<intptr_t>(&jump));
    walker.SendMessageToComponents(kOnAnimatorMoveBuiltin, jumpData);
    EXPECT_NEAR(dynamic->GetBody()->GetLinearVelocity().y, 15.0f, 1e-4f);
}

// Near the largest floats the library's broad phase turns a body's box into
// NaN (it halves the sum of the box's sides), and a NaN box overlaps every
// other one: the false pair sends the time-of-impact solver coordinates it
// cannot square, and it aborts. A body is therefore never put farther than
// 1e18 from the origin: a move there is refused with an error (the body
// stays where it was) and a body made there starts at the origin.
TEST_F(Physics2DTest, ABodyIsNeverPutOutOfReachOfTheOrigin)
{
    // One height near the largest float and one just past the 1e18 limit, so both the extreme and
    // the limit itself are covered, on either side of the origin.
    const float far[] = {-3e38f, 2e18f};
    for (const float y : far)
    {
        SCOPED_TRACE(y);
        Rigidbody2D* crateBody = nullptr;
        GameObject& crate = MakeBodyObject("Crate", Vector3f(5.0f, 2.0f, 0.0f), &crateBody);
        std::string error;
        ASSERT_NE(::AddComponent(crate, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
        Rigidbody2D* platformBody = nullptr;
        GameObject& platform = MakeBodyObject("Platform", Vector3f(5.0f, 0.0f, 0.0f), &platformBody);
        ASSERT_NE(::AddComponent(platform, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
        platformBody->SetIsKinematic(true);

        TestSupport::LogCapture log;
        TransformOf(platform).SetPosition(Vector3f(5.0f, y, 0.0f));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("lies farther than 1e+18 from the origin"), std::string::npos)
            << log.Errors()[0];
        EXPECT_EQ(platformBody->GetBody()->GetPosition(), b2Vec2(5.0f, 0.0f));
        // The crate above the platform gives a false pair something to collide with, and ten steps
        // give the solver time to meet it.
        for (int i = 0; i < 10; ++i)
            Step();
        EXPECT_TRUE(std::isfinite(crateBody->GetBody()->GetPosition().y));

        Rigidbody2D* madeFarBody = nullptr;
        GameObject& madeFar = MakeBodyObject("MadeFar", Vector3f(1.0f, y, 0.0f), &madeFarBody);
        ASSERT_NE(madeFarBody->GetBody(), nullptr);
        EXPECT_EQ(madeFarBody->GetBody()->GetPosition(), b2Vec2(0.0f, 0.0f));
        // The count runs on from the refused move: one error for that, one for the body made too
        // far out, and none from the steps between.
        EXPECT_EQ(log.Errors().size(), 2u);
        for (GameObject* gameObject : {&crate, &platform, &madeFar})
            DestroyGameObjectHierarchyImmediate(*gameObject);
    }
}

// A force too large for a light body turns its pose NaN in every step it is
// pushed; the write-back puts it back at the origin each time. The library
// counts the NaN velocity as at rest, so the body must not be left to fall
// asleep in the NaN pose of a step: once the pushing stops, it falls again
// from the origin as any body.
TEST_F(Physics2DTest, ABodyPutBackFromNaNEveryStepNeverFallsAsleepInIt)
{
    Rigidbody2D* body = nullptr;
    GameObject& light = MakeBodyObject("Light", Vector3f(4.0f, 0.0f, 0.0f), &body);
    std::string error;
    ASSERT_NE(::AddComponent(light, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
    // This is the smallest mass the component accepts, so 3e38 divided by it overflows a float.
    body->SetMass(0.0001f);
    // Sixty steps of 0.02 make 1.2 seconds, longer than the half second at rest after which the
    // library lets a body sleep.
    for (int i = 0; i < 60; ++i)
    {
        // A force too large for the light body, given to the library past
        // the engine's check, which refuses it (it does not wake the body).
        body->GetBody()->ApplyForceToCenter(b2Vec2(0.0f, 3e38f), false);
        Step();
    }
    for (int i = 0; i < 10; ++i)
        Step();
    const b2Body& simulated = *body->GetBody();
    EXPECT_TRUE(simulated.IsAwake());
    ASSERT_TRUE(std::isfinite(simulated.GetPosition().y));
    EXPECT_LT(simulated.GetPosition().y, -0.01f) << "falling under gravity";
    // The transform has to follow the body again, so the write-back works as usual once the
    // pushing ends.
    EXPECT_FLOAT_EQ(TransformOf(light).GetPosition().y, simulated.GetPosition().y);
}

// A finite force can still be too large for a light body: the step adds it
// over the mass into an infinite velocity, the solver spreads that as NaN to
// every body joined to it, and a body touching the ground in that step is put
// back at the origin. Such a push is refused with an error, the body as it
// was, and the group steps on as if it had not been asked for.
TEST_F(Physics2DTest, APushTooLargeForALightBodyIsRefusedAndItsGroupStaysFinite)
{
    // The first two overflow when divided by the mass of 0.0001. The last gives a finite velocity,
    // 2e22 / 0.0001 * 0.02 = 4e24 on each axis, but its square no longer fits a float.
    const Vector2f pushes[] = {Vector2f(0.0f, 3e38f), Vector2f(-3e38f, 0.0f), Vector2f(2e22f, 2e22f)};
    for (const Vector2f& push : pushes)
    {
        SCOPED_TRACE(testing::Message() << push.x << ", " << push.y);
        std::string error;
        GameObject& ground = MakeGameObject("PushGround");
        TransformOf(ground).SetPosition(Vector3f(3.0f, -1.0f, 0.0f));
        auto* floor = static_cast<BoxCollider2D*>(::AddComponent(ground, BoxCollider2D::kClassID, nullptr, &error));
        ASSERT_NE(floor, nullptr) << error;
        // With its centre at y = -1 and a height of 1 the floor's top lies at -0.5, just where a
        // unit box centred at y = 0 rests.
        floor->SetSize(Vector2f(20.0f, 1.0f));
        Rigidbody2D* lightBody = nullptr;
        GameObject& light = MakeBodyObject("PushLight", Vector3f(3.0f, 0.0f, 0.0f), &lightBody);
        ASSERT_NE(::AddComponent(light, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
        lightBody->SetMass(0.0001f);
        Rigidbody2D* partnerBody = nullptr;
        GameObject& partner = MakeBodyObject("PushPartner", Vector3f(4.0f, 0.0f, 0.0f), &partnerBody);
        ASSERT_NE(::AddComponent(partner, BoxCollider2D::kClassID, nullptr, &error), nullptr) << error;
        auto* hinge = static_cast<HingeJoint2D*>(::AddComponent(light, HingeJoint2D::kClassID, nullptr, &error));
        ASSERT_NE(hinge, nullptr) << error;
        hinge->SetConnectedRigidBody(partnerBody);
        // The light body's origin, on the partner's left side.
        hinge->SetConnectedAnchor(Vector2f(-1.0f, 0.0f));
        // Without a live joint the push could not spread to the partner, and the finite checks
        // below would prove nothing about the group.
        ASSERT_NE(hinge->GetJoint(), nullptr);
        // One step lets the contact with the ground form before the push, since the failure needs
        // a body that touches it.
        Step();

        const b2Vec2 velocityBefore = lightBody->GetBody()->GetLinearVelocity();
        {
            // The capture covers the push alone, so errors from the setup or the later steps do
            // not count.
            const TestSupport::LogCapture log;
            lightBody->AddForce(push);
            EXPECT_EQ(log.Errors().size(), 1u);
            if (!log.Errors().empty())
            {
                EXPECT_NE(log.Errors()[0].find("PushLight"), std::string::npos) << log.Errors()[0];
            }
        }
        // The library turns a force into velocity during the step, so the steps below must also
        // show no trace of the push.
        EXPECT_EQ(lightBody->GetBody()->GetLinearVelocity(), velocityBefore);
        for (int i = 0; i < 5; ++i)
        {
            Step();
            for (const Rigidbody2D* body : {lightBody, partnerBody})
            {
                const b2Vec2 position = body->GetBody()->GetPosition();
                ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << "step " << i;
                // The bodies start at x = 3 and x = 4. One put back at the origin would be finite
                // and pass the check above, but would stand at x = 0.
                ASSERT_GT(position.x, 2.0f) << "not put back at the origin, step " << i;
            }
        }
        // The next push builds its group in the same place, so nothing of this one may remain in
        // the world.
        for (GameObject* gameObject : {&light, &partner, &ground})
            DestroyGameObjectHierarchyImmediate(*gameObject);
    }
}
