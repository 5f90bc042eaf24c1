// Sleep and speed limits the settings ask for beyond what Box2D compiles in:
// the layer's sleep by islands, and velocities clamped before each step.
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
// Indices of the settings' tuning floats in their stream, which starts with
// gravity (2 floats), the default material (2 words) and both iteration counts.
enum TuningFloat
{
    kMaxTranslationSpeed = 3,
    kMaxRotationSpeed = 4,
    kTimeToSleep = 8,
    kLinearSleepTolerance = 9,
    kAngularSleepTolerance = 10,
};

class LayerSleep2DTest : public Physics2DTest
{
protected:
    // The settings as a data file would give them, with `values` changed.
    void LoadTuning(std::initializer_list<std::pair<TuningFloat, float>> values)
    {
        std::vector<uint8_t> bytes = WriteObjectBody(*m_Settings);
        for (const auto& [index, value] : values)
            std::memcpy(bytes.data() + 24 + 4 * index, &value, sizeof(value));
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { m_Settings->ReadObjectData(transfer); }));
        m_Settings->CheckConsistency();
        m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    }

    // Cases stand 200 units apart so that earlier ones never meet later ones.
    GameObject& MakeGround(float x = 0.0f)
    {
        GameObject& ground = MakeGameObject("Ground");
        EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(ground);
        const Vector2f line[2] = {{x - 50.0f, 0.0f}, {x + 50.0f, 0.0f}};
        edge.SetPoints(line, 2);
        return ground;
    }

    Rigidbody2D& MakeBox(const char* name, float x, float y)
    {
        Rigidbody2D* body = nullptr;
        GameObject& box = MakeBodyObject(name, Vector3f(x, y, 0.0f), &body);
        AddCollider<BoxCollider2D>(box);
        return *body;
    }

    // Seconds of fixed steps until the body sleeps, or -1 within `limit`.
    float SecondsUntilAsleep(const Rigidbody2D& body, float limit)
    {
        for (int step = 1; step * 0.02f <= limit; ++step)
        {
            Step();
            if (body.IsSleeping())
                return step * 0.02f;
        }
        return -1.0f;
    }
};

TEST_F(LayerSleep2DTest, ARestingBoxSleepsAfterTheSettingsTimeWhoeverOwnsSleep)
{
    struct Case
    {
        float timeToSleep;
        bool libraryOwnsSleep;
        float earliest, latest;
    };
    float offset = 0.0f;
    for (const Case& c : {Case{0.5f, true, 0.5f, 1.2f}, Case{2.0f, false, 2.0f, 2.7f}, Case{1.0f, false, 1.0f, 1.7f}})
    {
        SCOPED_TRACE(c.timeToSleep);
        LoadTuning({{kTimeToSleep, c.timeToSleep}});
        ASSERT_EQ(m_Settings->GetTimeToSleep(), c.timeToSleep);
        MakeGround(offset);
        Rigidbody2D& box = MakeBox("Crate", offset, 0.5f);
        const float slept = SecondsUntilAsleep(box, 4.0f);
        EXPECT_EQ(World().GetAllowSleeping(), c.libraryOwnsSleep);
        EXPECT_GE(slept, c.earliest);
        EXPECT_LE(slept, c.latest);
        // Asleep, its transform stays where the body stopped.
        const Vector3f rest = box.GetGameObjectPtr()->GetTransform()->GetPosition();
        EXPECT_NEAR(rest.y, box.GetBody()->GetPosition().y, 1e-5f);
        Step();
        EXPECT_TRUE(box.IsSleeping());
        offset += 200.0f;
    }
}

TEST_F(LayerSleep2DTest, TheLinearToleranceDecidesWhetherASlidingBoxSleeps)
{
    struct Case
    {
        float tolerance;
        bool sleeps;
    };
    float offset = 0.0f;
    for (const Case& c : {Case{1.0f, true}, Case{0.6f, true}, Case{0.4f, false}, Case{0.01f, false}})
    {
        SCOPED_TRACE(c.tolerance);
        LoadTuning({{kLinearSleepTolerance, c.tolerance}});
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
        Rigidbody2D& box = MakeBox("Slider", 0.0f, offset);
        box.GetBody()->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
        const float slept = SecondsUntilAsleep(box, 2.0f);
        if (c.sleeps)
        {
            EXPECT_GE(slept, 0.5f);
            EXPECT_LE(slept, 0.6f);
            EXPECT_EQ(box.GetVelocity().x, 0.0f);
        }
        else
        {
            EXPECT_EQ(slept, -1.0f);
            EXPECT_NEAR(box.GetBody()->GetPosition().x, 1.0f, 0.02f) << "it slid on for 2 s";
        }
        offset += 200.0f;
    }
}

TEST_F(LayerSleep2DTest, AnIslandSleepsWholeAndABodyThatMayNotSleepKeepsItsIslandAwake)
{
    LoadTuning({{kTimeToSleep, 1.0f}});
    MakeGround();
    // Two boxes side by side touch each other; a third stands apart on the
    // same ground, which joins no islands.
    Rigidbody2D& restless = MakeBox("Restless", 0.0f, 0.5f);
    restless.SetSleepingMode(Rigidbody2D::kNeverSleep);
    Rigidbody2D& neighbour = MakeBox("Neighbour", 1.0f, 0.5f);
    Rigidbody2D& apart = MakeBox("Apart", 10.0f, 0.5f);
    // A pair held together by a joint, one of which may not sleep.
    Rigidbody2D& anchor = MakeBox("Anchor", 20.0f, 0.5f);
    anchor.SetSleepingMode(Rigidbody2D::kNeverSleep);
    Rigidbody2D& tethered = MakeBox("Tethered", 23.0f, 0.5f);
    DistanceJoint2D& joint = AddCollider<DistanceJoint2D>(*tethered.GetGameObjectPtr());
    joint.SetConnectedRigidBody(&anchor);
    joint.RecreateJoint();
    ASSERT_NE(joint.GetJoint(), nullptr);

    const float slept = SecondsUntilAsleep(apart, 3.0f);
    EXPECT_GE(slept, 1.0f);
    EXPECT_LE(slept, 1.7f);
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_TRUE(apart.IsSleeping());
    EXPECT_FALSE(restless.IsSleeping());
    EXPECT_FALSE(neighbour.IsSleeping()) << "it shares an island with a body that may not sleep";
    EXPECT_FALSE(anchor.IsSleeping());
    EXPECT_FALSE(tethered.IsSleeping()) << "the joint joins it to the restless anchor";

    // Allowed to sleep, the whole island goes down together.
    restless.SetSleepingMode(Rigidbody2D::kStartAwake);
    const float together = SecondsUntilAsleep(restless, 3.0f);
    EXPECT_GE(together, 1.0f);
    EXPECT_TRUE(neighbour.IsSleeping());
}

TEST_F(LayerSleep2DTest, ATriggerTouchingABodyThatMayNotSleepJoinsNoIsland)
{
    LoadTuning({{kTimeToSleep, 1.0f}});
    MakeGround();
    Rigidbody2D& restless = MakeBox("Restless", 0.0f, 0.5f);
    restless.SetSleepingMode(Rigidbody2D::kNeverSleep);
    // Half a unit apart, but the second box's wide trigger reaches the first.
    Rigidbody2D& sensing = MakeBox("Sensing", 1.5f, 0.5f);
    BoxCollider2D& reach = AddCollider<BoxCollider2D>(*sensing.GetGameObjectPtr());
    reach.SetSize(Vector2f(3.0f, 0.5f));
    reach.SetIsTrigger(true);
    for (int i = 0; i < 5; ++i)
        Step();
    bool triggerTouches = false;
    for (const b2ContactEdge* edge = sensing.GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
        triggerTouches = triggerTouches || (edge->other == restless.GetBody() && edge->contact->IsTouching());
    ASSERT_TRUE(triggerTouches) << "the trigger overlaps the restless box";

    // Asleep after its own second at rest (five steps of it already passed).
    const float slept = SecondsUntilAsleep(sensing, 3.0f);
    ASSERT_GT(slept, 0.0f) << "the restless box kept it awake";
    EXPECT_GE(slept + 5 * 0.02f, 1.0f);
    EXPECT_LE(slept + 5 * 0.02f, 1.7f);
    EXPECT_FALSE(restless.IsSleeping());
}

TEST_F(LayerSleep2DTest, SpeedLimitsBelowTheLibrarysAreKeptEachStep)
{
    struct Case
    {
        float maxTranslation, maxRotationDegrees;
        float expectedTravel, expectedTurnDegrees;
    };
    // The library's own clamp is 2 per step and 90 degrees per step.
    float offset = 0.0f;
    for (const Case& c : {Case{0.5f, 360.0f, 0.5f, 90.0f}, Case{100.0f, 30.0f, 2.0f, 30.0f}, Case{1.5f, 10.0f, 1.5f, 10.0f}})
    {
        SCOPED_TRACE(c.maxTranslation);
        LoadTuning({{kMaxTranslationSpeed, c.maxTranslation}, {kMaxRotationSpeed, c.maxRotationDegrees}});
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
        Rigidbody2D& shot = MakeBox("Shot", 0.0f, offset);
        shot.SetAngularDrag(0.0f);
        Step();
        for (int i = 0; i < 5; ++i)
        {
            box2d_adapter::WakeUp(*shot.GetBody());
            shot.GetBody()->SetLinearVelocity(b2Vec2(1000.0f, 0.0f));
            shot.GetBody()->SetAngularVelocity(1000.0f);
            const float x = shot.GetBody()->GetPosition().x;
            const float angle = shot.GetBody()->GetAngle();
            Step();
            EXPECT_NEAR(shot.GetBody()->GetPosition().x - x, c.expectedTravel, 1e-3f);
            EXPECT_NEAR((shot.GetBody()->GetAngle() - angle) * box2d_adapter::kRadiansToDegrees, c.expectedTurnDegrees, 1e-2f);
        }
        offset += 200.0f;
    }
}
} // namespace
