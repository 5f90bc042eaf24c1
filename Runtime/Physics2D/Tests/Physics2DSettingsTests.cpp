// Physics2DSettings and PhysicsMaterial2D: defaults, repaired fields, the
// streamed form, gravity and tuning reaching the world, the layer matrix.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The settings' stream, field by field in stream order.
struct SettingsStream
{
    // These initial values also serve as the expected defaults of a new Physics2DSettings, so
    // changing one changes what the default test demands.
    float gravity[2] = {0.0f, -9.81f};
    // Both zero means no material; the settings then report instance ID 0.
    int32_t material[2] = {0, 0};
    int32_t iterations[2] = {8, 3};
    // In the order of the getters listed in the default test: index 0 is the velocity threshold, 3
    // and 4 the largest translation and rotation speeds, 5 the polygon radius, 8 the time to
    // sleep. The tests address the fields by these indices.
    float floats[11] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f};
    // Raycasts hit triggers, raycasts start in colliders, change stops callbacks.
    uint8_t flags[3] = {1, 1, 0};
    // One word for each layer; bit B of word A is set when layer A collides with layer B, so all
    // ones means everything collides.
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);

    // Lays the fields out as the settings write them. Gravity starts at byte 0, the material at 8,
    // the iterations at 16, the floats at 24 and the flags at 68; the matrix count follows at 72
    // and its words at 76, which makes 204 bytes with the full 32 words.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        auto append = [&](const void* data, size_t size) {
            const uint8_t* begin = static_cast<const uint8_t*>(data);
            bytes.insert(bytes.end(), begin, begin + size);
        };
        append(gravity, sizeof(gravity));
        append(material, sizeof(material));
        append(iterations, sizeof(iterations));
        append(floats, sizeof(floats));
        append(flags, sizeof(flags));
        // The three flags end at byte 71, so one zero byte brings the matrix count to a multiple
        // of four.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        // The count is taken from the vector, so a test can shorten the matrix and still get a
        // well-formed stream.
        const uint32_t count = static_cast<uint32_t>(matrix.size());
        append(&count, 4);
        append(matrix.data(), matrix.size() * 4);
        return bytes;
    }
};

// The material's stream is twelve bytes: a four-byte name length of zero, then friction and
// bounciness.
struct MaterialStream
{
    float friction = 0.4f;
    float bounciness = 0.0f;
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes(4, 0);  // empty name
        uint8_t words[8];
        std::memcpy(words, &friction, 4);
        std::memcpy(words + 4, &bounciness, 4);
        bytes.insert(bytes.end(), words, words + 8);
        return bytes;
    }
};
} // namespace

// Nineteen counts gravity, the material, two iteration counts, eleven floats, three flags and the
// matrix.
TEST_F(Physics2DTest, NewSettingsHoldTheNineteenDefaults)
{
    Physics2DSettings& settings = Make<Physics2DSettings>();
    EXPECT_EQ(settings.GetGravity(), Vector2f(0.0f, -9.81f));
    EXPECT_EQ(settings.GetDefaultMaterial().GetInstanceID(), 0);
    EXPECT_EQ(settings.GetVelocityIterations(), 8);
    EXPECT_EQ(settings.GetPositionIterations(), 3);
    // Must follow the order of SettingsStream::floats, as the loop below compares the two by
    // index.
    const float floats[] = {settings.GetVelocityThreshold(), settings.GetMaxLinearCorrection(), settings.GetMaxAngularCorrection(),
                            settings.GetMaxTranslationSpeed(), settings.GetMaxRotationSpeed(), settings.GetMinPenetrationForPenalty(),
                            settings.GetBaumgarteScale(), settings.GetBaumgarteTimeOfImpactScale(), settings.GetTimeToSleep(),
                            settings.GetLinearSleepTolerance(), settings.GetAngularSleepTolerance()};
    const SettingsStream defaults;
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(floats[i], defaults.floats[i]) << i;
    EXPECT_TRUE(settings.GetRaycastsHitTriggers());
    EXPECT_TRUE(settings.GetRaycastsStartInColliders());
    EXPECT_FALSE(settings.GetChangeStopsCallbacks());
    EXPECT_EQ(settings.GetLayerCollisionMatrix(), defaults.matrix);
    // Comparing the whole body also catches fields written in the wrong order or without padding,
    // which the getters can't show.
    EXPECT_EQ(WriteObjectBody(settings), defaults.Bytes());

    // This tuning comes from the m_Settings that SetUp woke; the test itself wakes no settings.
    const Physics2DTuning& tuning = physics2d_module::GetTuning();
    EXPECT_FLOAT_EQ(tuning.polygonRadius, 0.01f);
    // The setting is in degrees and the tuning in radians: 360 becomes about 6.283. The largest
    // translation is kept squared, 100 · 100 = 10000.
    EXPECT_FLOAT_EQ(tuning.maxRotation, 360.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(tuning.maxTranslationSquared, 10000.0f);
}

TEST_F(Physics2DTest, LoadedSettingsAreRepaired)
{
    struct Case
    {
        const char* name;
        int index;  // into the floats; -1 for the other fields
        float loaded;
        float kept;
    };
    // A finite value outside its range goes to the nearer bound (radius 5 to 1, radius 0 to
    // 0.0001), while NaN or infinity ends at the field's default (0.01, 0.5, 360).
    const Case cases[] = {
        {"polygon radius 5", 5, 5.0f, 1.0f},       {"polygon radius 0", 5, 0.0f, 0.0001f},
        {"polygon radius NaN", 5, kNaN, 0.01f},    {"threshold huge", 0, 5e6f, 1e6f},
        {"threshold negative", 0, -1.0f, 0.0001f}, {"sleep time NaN", 8, kNaN, 0.5f},
        {"rotation infinite", 4, std::numeric_limits<float>::infinity(), 360.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettingsStream stream;
        stream.floats[c.index] = c.loaded;
        Physics2DSettings& settings = Make<Physics2DSettings>();
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
        settings.CheckConsistency();
        // Expected bytes differ from the defaults in the one repaired float, so a repair that
        // disturbs a neighbouring field fails as well.
        SettingsStream expected;
        expected.floats[c.index] = c.kept;
        EXPECT_EQ(WriteObjectBody(settings), expected.Bytes());
    }

    SettingsStream odd;
    // Zero and a negative count both come up to 1, the least number of solver iterations kept.
    odd.iterations[0] = 0;
    odd.iterations[1] = -4;
    odd.gravity[0] = kNaN;
    // Two words instead of 32: the loaded ones are kept and the other thirty are filled with ones.
    // 0x5 has bits 0 and 2 set, so layer 0 collides with layers 0 and 2 and ignores layer 1.
    odd.matrix = {0x5u, 0x0u};
    Physics2DSettings& settings = Make<Physics2DSettings>();
    ASSERT_TRUE(ReadBytes(odd.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
    settings.CheckConsistency();
    EXPECT_EQ(settings.GetVelocityIterations(), 1);
    EXPECT_EQ(settings.GetPositionIterations(), 1);
    EXPECT_EQ(settings.GetGravity(), Vector2f(0.0f, -9.81f));
    std::vector<uint32_t> filled(32, 0xFFFFFFFFu);
    filled[0] = 0x5u;
    filled[1] = 0x0u;
    EXPECT_EQ(settings.GetLayerCollisionMatrix(), filled);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(0, 1));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(0, 2));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 0)) << "a filled entry collides with every layer";
}

TEST_F(Physics2DTest, LoadedSolverIterationsAreHeldToAHundredWithAWarningNamingTheField)
{
    struct Case
    {
        const char* name;
        int32_t loaded[2];
        int32_t kept[2];
        const char* warnedField;  // null: nothing is logged
    };
    // A hundred is the largest count kept without a word: 101 becomes 100 with a warning, 100
    // stays and logs nothing.
    const Case cases[] = {
        {"velocity two billion", {2000000000, 3}, {100, 3}, "m_VelocityIterations"},
        {"position largest int", {8, std::numeric_limits<int32_t>::max()}, {8, 100}, "m_PositionIterations"},
        {"velocity just over", {101, 3}, {100, 3}, "m_VelocityIterations"},
        {"both at the bound", {100, 100}, {100, 100}, nullptr},
        {"ordinary counts", {30, 12}, {30, 12}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettingsStream stream;
        stream.iterations[0] = c.loaded[0];
        stream.iterations[1] = c.loaded[1];
        Physics2DSettings& settings = Make<Physics2DSettings>();
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
        // Opened after the read, so it holds just what CheckConsistency logs.
        const TestSupport::LogCapture log;
        settings.CheckConsistency();
        EXPECT_EQ(settings.GetVelocityIterations(), c.kept[0]);
        EXPECT_EQ(settings.GetPositionIterations(), c.kept[1]);
        if (c.warnedField == nullptr)
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
            // Asserted before entries[0] is touched; it also shows that the field still in range
            // logs nothing.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].mode, kLogModeWarning);
            EXPECT_NE(entries[0].message.find(c.warnedField), std::string::npos) << entries[0].message;
            // The warning carries the settings' instance ID, which ties it to the object at fault.
            EXPECT_EQ(entries[0].instanceId, settings.GetInstanceID());
        }
    }
}

TEST_F(Physics2DTest, SettingsRoundTripAndTheirTypeTreeDescribesTheBytes)
{
    // Each changed value differs from its default, so a field that is skipped on reading shows up
    // as a default in the written bytes.
    SettingsStream stream;
    stream.gravity[0] = 1.5f;
    stream.iterations[0] = 12;
    stream.floats[3] = 55.0f;
    stream.flags[2] = 1;
    // 0xFFFFFFDF is all ones but for bit 5 (0x20), so layer 3 ignores layer 5.
    stream.matrix[3] = 0xFFFFFFDFu;
    Physics2DSettings& source = Make<Physics2DSettings>();
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { source.ReadObjectData(transfer); }));
    EXPECT_EQ(WriteObjectBody(source), stream.Bytes());
    Physics2DSettings& copy = Make<Physics2DSettings>();
    ExpectObjectRoundTrip(source, copy);

    const TypeTree tree = BuildObjectTree(source, 0);
    const TypeTree* gravity = tree.FindChild("m_Gravity");
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->m_Type, "Vector2f");
    EXPECT_NE(gravity->m_MetaFlag & 0x200000u, 0u);
    EXPECT_EQ(tree.FindChild("m_DefaultMaterial")->m_Type, "PPtr<PhysicsMaterial2D>");
    // The align flag sits on the last of the three flags, the place where Bytes() pads to a
    // multiple of four.
    EXPECT_NE(tree.FindChild("m_ChangeStopsCallbacks")->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(tree.FindChild("m_LayerCollisionMatrix")->m_Type, "vector");

    // Layers 3 and 5: entry 3 lacks bit 5, entry 5 keeps bit 3. The filter reads entry A, bit B only.
    EXPECT_TRUE(copy.GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(copy.GetIgnoreLayerCollision(5, 3));
}

// Looks at the rename table itself, which must hold exactly one old name for the field. The size
// is asserted before begin() is read.
TEST_F(Physics2DTest, TheOldNameOfTheCallbackSwitchLoadsIntoTheNewOne)
{
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("Physics2DSettings", "m_ChangeStopsCallbacks");
    ASSERT_NE(oldNames, nullptr);
    ASSERT_EQ(oldNames->size(), 1u);
    EXPECT_STREQ(*oldNames->begin(), "m_DeleteStopsCallbacks");
}

TEST_F(Physics2DTest, LayersOutsideTheMatrixAreReportedAndCollide)
{
    // Layers run from 0 to 31; each side is tried just past both ends, so a check on one argument
    // alone would fail.
    const struct
    {
        int a;
        int b;
    } outside[] = {{32, 0}, {0, 32}, {-1, 3}, {3, -1}};
    for (const auto& layers : outside)
    {
        // A fresh capture for each pair proves one error per call rather than four in total.
        const TestSupport::LogCapture log;
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(layers.a, layers.b));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    }
    // 31 is the last valid layer, and with the default matrix it collides with itself.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(31, 31));
}

TEST_F(Physics2DTest, ZeroGravityLeavesSleepersAsleepAndOtherGravityWakesThoseThatFeelIt)
{
    Rigidbody2D* felt = nullptr;
    Rigidbody2D* floating = nullptr;
    Rigidbody2D* kinematic = nullptr;
    MakeBodyObject("Felt", Vector3f(0, 0, 0), &felt);
    MakeBodyObject("Floating", Vector3f(5, 0, 0), &floating);
    MakeBodyObject("Kinematic", Vector3f(9, 0, 0), &kinematic);
    floating->SetGravityScale(0.0f);
    kinematic->SetIsKinematic(true);
    // Put to sleep by hand, so a body found awake later was woken by SetGravity.
    for (Rigidbody2D* body : {felt, floating, kinematic})
        body->GetBody()->SetAwake(false);

    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(World().GetGravity().y, 0.0f);
    for (Rigidbody2D* body : {felt, floating, kinematic})
        EXPECT_FALSE(body->GetBody()->IsAwake());

    // Only the first body feels gravity: the second has a gravity scale of 0, and a kinematic body
    // isn't moved by forces. Waking those two would cost solver time for nothing.
    m_Settings->SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_EQ(World().GetGravity().y, -1.0f);
    EXPECT_TRUE(felt->GetBody()->IsAwake());
    EXPECT_FALSE(floating->GetBody()->IsAwake());
    EXPECT_FALSE(kinematic->GetBody()->IsAwake());
}

TEST_F(Physics2DTest, TheVelocityThresholdReachesEveryFixtureAndThePolygonRadiusIsKept)
{
    Rigidbody2D* body = nullptr;
    MakeBodyObject("Bouncer", Vector3f(0, 0, 0), &body);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    // Made directly in Box2D, with no collider component behind it, so the new threshold has to
    // arrive by way of the world's own bodies and fixtures.
    b2Fixture* fixture = body->GetBody()->CreateFixture(&circle, 0.0f);
    SettingsStream stream;
    stream.floats[0] = 3.5f;
    stream.floats[5] = 0.05f;
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { m_Settings->ReadObjectData(transfer); }));
    // The read alone fills the fields; waking the settings is the step that hands them to the
    // tuning and the fixtures.
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(fixture->GetRestitutionThreshold(), 3.5f);
    EXPECT_EQ(physics2d_module::GetTuning().polygonRadius, 0.05f);
    EXPECT_EQ(physics2d_module::GetTuning().velocityThreshold, 3.5f);
}

TEST_F(Physics2DTest, MaterialsDefaultAndAreKeptInRange)
{
    PhysicsMaterial2D& material = Make<PhysicsMaterial2D>();
    EXPECT_FLOAT_EQ(material.GetFriction(), 0.4f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    EXPECT_EQ(WriteObjectBody(material), MaterialStream().Bytes());

    // Friction is held at 0 or above and bounciness at 100000 or below, while NaN gives back the
    // defaults 0.4 and 0. The same material is read again for each case, so the last one, already
    // in range, leaves 0.7 and 0.3 for the round trip below.
    const struct
    {
        float friction, bounciness, keptFriction, keptBounciness;
    } cases[] = {{-1.0f, 250000.0f, 0.0f, 100000.0f}, {kNaN, kNaN, 0.4f, 0.0f}, {0.7f, 0.3f, 0.7f, 0.3f}};
    for (const auto& c : cases)
    {
        MaterialStream stream;
        stream.friction = c.friction;
        stream.bounciness = c.bounciness;
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { material.ReadObjectData(transfer); }));
        material.CheckConsistency();
        EXPECT_FLOAT_EQ(material.GetFriction(), c.keptFriction);
        EXPECT_FLOAT_EQ(material.GetBounciness(), c.keptBounciness);
    }
    PhysicsMaterial2D& copy = Make<PhysicsMaterial2D>();
    ExpectObjectRoundTrip(material, copy);
    const TypeTree tree = BuildObjectTree(material, 0);
    EXPECT_NE(tree.FindChild("friction")->m_MetaFlag & 0x800u, 0u);
    EXPECT_NE(tree.FindChild("bounciness")->m_MetaFlag & 0x800u, 0u);
}

// The library pulls with gravity scale · mass · gravity: a gravity near the
// largest floats overflows it into a NaN velocity for any body heavier than
// 1. Set, such a gravity is refused with an error and the world keeps its
// own; loaded, it is held to 1000000 on each axis.
TEST_F(Physics2DTest, AGravityTooLargeForTheSolverIsRefusedOrHeldInRange)
{
    Rigidbody2D* body = nullptr;
    GameObject& heavy = MakeBodyObject("Heavy", Vector3f(0.0f, 0.0f, 0.0f), &body);
    // With mass 2 the pull would be 2 · 3e38 = 6e38, past the largest float of about 3.4e38, and
    // so infinite.
    body->SetMass(2.0f);
    {
        TestSupport::LogCapture log;
        m_Settings->SetGravity(Vector2f(0.0f, -3e38f));
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    // Settings and world are both checked, since a refusal that changed just one of them would
    // leave the two apart.
    EXPECT_EQ(m_Settings->GetGravity(), Vector2f(0.0f, -9.81f));
    EXPECT_EQ(World().GetGravity(), b2Vec2(0.0f, -9.81f));
    // Five steps of 0.02 s drop an undamped body by about 0.059 (9.81 · 0.0004 · 15), well past
    // the 0.01 asked for below.
    for (int i = 0; i < 5; ++i)
        Step();
    ASSERT_TRUE(std::isfinite(body->GetBody()->GetPosition().y));
    EXPECT_LT(body->GetBody()->GetPosition().y, -0.01f) << "falling under the gravity kept";
    // The bound itself is accepted, on both axes and with either sign.
    m_Settings->SetGravity(Vector2f(-1000000.0f, 1000000.0f));
    EXPECT_EQ(World().GetGravity(), b2Vec2(-1000000.0f, 1000000.0f)) << "the largest gravity taken";
    DestroyGameObjectHierarchyImmediate(heavy);

    // Each axis is held by itself and keeps its sign: 3e38 becomes 1000000 and -2e6 becomes
    // -1000000.
    SettingsStream loaded;
    loaded.gravity[0] = 3e38f;
    loaded.gravity[1] = -2e6f;
    Physics2DSettings& settings = Make<Physics2DSettings>();
    ASSERT_TRUE(ReadBytes(loaded.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
    settings.CheckConsistency();
    EXPECT_EQ(settings.GetGravity(), Vector2f(1000000.0f, -1000000.0f));
}
