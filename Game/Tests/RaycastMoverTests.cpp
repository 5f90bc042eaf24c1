// The hero's body on the game clock over the real 2D physics: walls and
// slopes, ledges, one-way platforms, moving ground and its messages, zones,
// landing surfaces, the level bounds and the jump operations.
#include <cmath>
#include <functional>
#include <limits>
#include "Game/TestSupport/RaycastCounter.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "ScriptAPI/PhysicsClasses.h"

namespace GameTest::RaycastMoverTests
{
namespace
{
// Tests the mover in two ways: through whole frames on the clock, where casts, messages and
// clamping work together, and by direct calls inside Script, where one rule is checked with exact
// numbers. Bodies and boxes come from the bench's helpers.
class RaycastMoverTest : public LevelFrameTest
{
public:
    // A 30° slab rising to the right from (x0, 0).
    static void MakeSlope30(const char* name, float x0)
    {
        const float radians = 30.0F * 3.14159265F / 180.0F;
        const float length = 8.0F;
        // Places the centre so that the turned box's upper-left corner falls on (x0, 0), where the
        // top face begins. For x0 = 0 the centre is at about (3.71, 1.57): half the length along
        // the slope, then half the thickness down at a right angle to it.
        MakeBox(name, x0 + 0.5F * length * std::cos(radians) + 0.5F * std::sin(radians),
                0.5F * length * std::sin(radians) - 0.5F * std::cos(radians), length, 1.0F, kSolidLayer, 30.0F);
    }

protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Bounds = MakeWideBounds();
    }

    // One frame with the body's horizontal speed held.
    void StepAt(const Ref<RaycastMover2D>& mover, float speedX)
    {
        mover->velocity.x = speedX;
        Frame();
    }

    Ref<LevelBounds> m_Bounds;
};

TEST_F(RaycastMoverTest, StartUpTakesTheBoxAndSpacesTheRaysInsideIt)
{
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 5, .width = 1.0F, .height = 2.0F});
    EXPECT_TRUE(mover->collisionsEnabled);
    EXPECT_TRUE(mover->oneWayEnabled);
    EXPECT_EQ(mover->effectiveMask.m_Mask, kSolidMask);
    // Rays start 0.02 inside each edge, which takes 0.04 off the side. Four columns leave three
    // gaps of 0.96 / 3 = 0.32, and eight rows leave seven gaps of 1.96 / 7 = 0.28.
    EXPECT_NEAR(mover->columnSpacing, (1.0F - 0.04F) / 3.0F, 1e-6F);
    EXPECT_NEAR(mover->rowSpacing, (2.0F - 0.04F) / 7.0F, 1e-6F);
    EXPECT_NEAR(RaycastMover2D::maxSlopeProbeTangent, 3.7320504F, 1e-6F);
    Script([&] {
        mover->ComputeRayCorners();
        // The box reaches from -0.5 to 0.5 and from 4 to 6. Moved in by 0.02, its corners give
        // -0.48 and 0.48, and 4.02 and 5.98.
        EXPECT_NEAR(mover->cornerTopLeft.x, -0.48F, 1e-5F);
        EXPECT_NEAR(mover->cornerTopLeft.y, 5.98F, 1e-5F);
        EXPECT_NEAR(mover->cornerBottomRight.x, 0.48F, 1e-5F);
        EXPECT_NEAR(mover->cornerBottomRight.y, 4.02F, 1e-5F);
        EXPECT_NEAR(mover->cornerBottomLeft.x, -0.48F, 1e-5F);
        // The launch speed for a height is sqrt(2 * height * gravity): 2 * 3 * 50 = 300 under the
        // default parameters.
        EXPECT_FLOAT_EQ(mover->SpeedForHeight(3.0F), std::sqrt(300.0F));
        mover->state->hitBelow = true;
        mover->state->groundAngle = 12.5F;
        EXPECT_TRUE(mover->state->get_IsOnGround());
        EXPECT_TRUE(mover->state->get_AnyContact());
        EXPECT_EQ(Durnex::StringToUtf8(mover->state->ToString()),
                  "right 0 left 0 above 0 below 1 descending 0 climbing 0 angle 12.500000");
        mover->state->Clear();
        EXPECT_FALSE(mover->state->get_AnyContact());
        EXPECT_EQ(mover->state->groundAngle, 0.0F);
    });
}

TEST_F(RaycastMoverTest, AFallingBodyLandsOnSolidGroundAndRests)
{
    MakeBox("Ground", 0, -0.5F, 20, 1, kSolidLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 3});
    // The bottom has 2.5 units to fall, which takes about 0.32 s at a gravity of 50, so the rest
    // of the second shows the body at rest.
    Run(1.0F);
    EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F) << "the box's bottom rests on the ground's top";
    EXPECT_TRUE(mover->state->hitBelow);
    EXPECT_FALSE(mover->state->hitLeft || mover->state->hitRight || mover->state->hitAbove);
    EXPECT_NEAR(mover->velocity.y, 0.0F, 1e-3F);
    // Compared with the engine's own equality, which looks at the engine objects behind the two
    // references.
    Script([&] { EXPECT_TRUE(E::Object::op_Equality(mover->groundObject, E::GameObject::Find(S("Ground")))); });
}

TEST_F(RaycastMoverTest, TooFewRaysAreReportedAndTheBodyStillLands)
{
    MakeBox("Ground", 0, -0.5F, 20, 1, kSolidLayer);
    struct Case
    {
        float x;
        int32_t rows;
        int32_t columns;
    };
    // Too few rows, too few columns, then zero and a negative count. The bodies start 6 units
    // apart so that the ones left from earlier passes stay out of the way.
    for (const Case& rays : {Case{-6.0F, 1, 4}, Case{0.0F, 8, 1}, Case{6.0F, 0, -3}})
    {
        SCOPED_TRACE(std::to_string(rays.rows) + " rows, " + std::to_string(rays.columns) + " columns");
        const size_t reportsBefore = m_Log->CountContaining("needs at least 2 rows and 2 columns of rays");
        Ref<RaycastMover2D> mover;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Body"));
            holder->SetActive(false);
            holder->set_layer(kBodyLayer);
            holder->get_transform()->set_position(E::Vector3{rays.x, 3.0F, 0.0F});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
            mover = holder->AddComponent<RaycastMover2D>();
            mover->solidMask = E::LayerMask{kSolidMask};
            // The counts have to be set while the object is inactive, because the mover checks
            // them and works out its spacing when it wakes.
            mover->rowRayCount = rays.rows;
            mover->columnRayCount = rays.columns;
            holder->SetActive(true);
        });
        EXPECT_EQ(m_Log->CountContaining("needs at least 2 rows and 2 columns of rays"), reportsBefore + 1);
        // The spacing divides by the ray count less one, so a count of 1 taken as it stands would
        // divide by zero.
        EXPECT_TRUE(std::isfinite(mover->rowSpacing) && std::isfinite(mover->columnSpacing));
        Run(1.0F);
        EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F);
        EXPECT_TRUE(mover->state->hitBelow);
        // A wall stops it too.
        MakeBox("Wall", rays.x + 2.0F, 2.0F, 1, 4, kSolidLayer);
        // 60 frames at speed 5 would cover 6 units. The wall's face is 1.5 from the start and the
        // body half a unit wide on that side, so it has to stop after 1.
        for (int i = 0; i < 60; ++i)
            StepAt(mover, 5.0F);
        EXPECT_NEAR(PositionOf(mover).x, rays.x + 1.0F, 1e-2F);
        // Removed at once, so that the next pass does not find this wall by the shared name or run
        // into it.
        Script([&] { E::Object::DestroyImmediate(E::GameObject::Find(S("Wall"))); });
    }
}

TEST_F(RaycastMoverTest, LeaningWallsStopTheBodyWithTheSideFlag)
{
    // A wall's face normal is 90 ± the wall's lean from up.
    for (const float lean : {-0.4F, 0.4F})
    {
        SCOPED_TRACE(lean);
        DestroyScene();
        m_Bounds = MakeWideBounds();
        MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
        MakeBox("Wall", 3.5F, 2.0F, 1, 4, kSolidLayer, lean);
        Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
        for (int i = 0; i < 60; ++i)
            StepAt(mover, 5.0F);
        EXPECT_TRUE(mover->state->hitRight);
        // The upright face would be at x = 3, which puts the body's centre at 2.5. A lean of 0.4
        // degrees over half of the 4-unit height moves the face by about 0.014, inside the
        // tolerance.
        EXPECT_NEAR(PositionOf(mover).x, 2.5F, 0.05F) << "stopped by the wall's face";
        EXPECT_TRUE(mover->state->hitBelow);
    }
}

TEST_F(RaycastMoverTest, TheSlopeRuleRoundsHalfToEvenAndStopsTooSteepSlopesWithoutASideFlag)
{
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 5});
    struct Case
    {
        float angle;
        bool handled;
        float deltaX;
        bool climbing;
    };
    // The rounded angle decides one thing, whether the surface is a wall that ClimbSlope leaves to
    // its caller. The climbing limit uses the angle as given: 30.5 would round to the even 30, yet
    // it is refused.
    const Case cases[] = {
        {89.5F, false, 0.5F, false}, // rounds to 90: a wall
        {90.5F, false, 0.5F, false}, // rounds to 90 as well
        {89.4F, true, 0.0F, false},  // too steep: stops, no flag
        {91.5F, true, 0.0F, false},  // rounds to 92
        {30.5F, true, 0.0F, false},
        {30.0F, true, 0.48F, true},
        {12.0F, true, 0.48F, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Script([&] {
            mover->state->Clear();
            // The horizontal move of 0.5 includes the skin of 0.02. A climb gives it back, leaving
            // 0.48, while a slope that is too steep leaves 0.
            E::Vector2 delta{0.5F, -0.1F};
            EXPECT_EQ(mover->ClimbSlope(delta, c.angle, true), c.handled);
            EXPECT_NEAR(delta.x, c.deltaX, 1e-6F);
            EXPECT_EQ(mover->state->climbingSlope, c.climbing);
            EXPECT_EQ(mover->state->hitBelow, c.climbing);
            EXPECT_FALSE(mover->state->hitRight);
            if (c.climbing)
            {
                // The rise follows from the shortened move: at 30 degrees 0.48 goes up by about
                // 0.277, at 12 degrees by about 0.102. It replaces the downward -0.1 passed in.
                EXPECT_NEAR(delta.y, std::tan(c.angle * 3.14159265F / 180.0F) * 0.48F, 1e-5F);
            }
        });
    }
    // Moving up faster than 0.07 a step (a jump) keeps the move.
    Script([&] {
        mover->state->Clear();
        E::Vector2 delta{-0.5F, 0.08F};
        EXPECT_TRUE(mover->ClimbSlope(delta, 20.0F, false));
        EXPECT_FLOAT_EQ(delta.x, -0.5F);
        EXPECT_FLOAT_EQ(delta.y, 0.08F);
        EXPECT_FALSE(mover->state->climbingSlope);
        E::Vector2 left{-0.5F, 0.0F};
        EXPECT_TRUE(mover->ClimbSlope(left, 20.0F, false));
        EXPECT_FLOAT_EQ(left.x, -0.48F) << "going left the skin is given back the other way";
    });
}

TEST_F(RaycastMoverTest, TheBodyClimbsAThirtyDegreeSlopeButNotASteeperOne)
{
    struct Case
    {
        float degrees;
        bool climbs;
    };
    // One angle on either side of the 30 degree limit, each clear of it by enough for the measured
    // surface normal not to tip the result.
    for (const Case c : {Case{29.5F, true}, Case{31.0F, false}})
    {
        SCOPED_TRACE(c.degrees);
        DestroyScene();
        m_Bounds = MakeWideBounds();
        MakeBox("Ground", -10, -0.5F, 20, 1, kSolidLayer);
        // A long box turned about its lower-left corner at (0, 0): its top face is the slope.
        const float radians = c.degrees * 3.14159265F / 180.0F;
        const float length = 20.0F;
        const float thickness = 1.0F;
        // This centre puts the box's upper-left corner at (0, 0), so the slope's face starts
        // exactly where the flat ground's top ends and leaves no step between them.
        const float cx = 0.5F * length * std::cos(radians) + 0.5F * thickness * std::sin(radians);
        const float cy = 0.5F * length * std::sin(radians) - 0.5F * thickness * std::cos(radians);
        MakeBox("Slope", cx, cy, length, thickness, kSolidLayer, c.degrees);
        Ref<RaycastMover2D> mover = MakeBody({.x = -2, .y = 0.5F});
        Run(0.1F);
        bool climbed = false;
        float highest = 0.0F;
        for (int i = 0; i < 100; ++i)
        {
            StepAt(mover, 5.0F);
            climbed = climbed || mover->state->climbingSlope;
            // Holds for both angles: a slope that is too steep stops the body too, but does not
            // count as a wall.
            EXPECT_FALSE(mover->state->hitRight) << i;
            highest = std::max(highest, PositionOf(mover).y);
        }
        const E::Vector3 end = PositionOf(mover);
        if (c.climbs)
        {
            EXPECT_TRUE(climbed);
            EXPECT_GT(end.x, 5.0F);
            // On the slope: the bottom-right corner's ray touches it.
            EXPECT_NEAR(end.y - 0.5F, (end.x + 0.5F) * std::tan(radians), 0.1F);
        }
        else
        {
            EXPECT_FALSE(climbed);
            // The body's front edge cannot get past the foot of the slope at x = 0, so its centre
            // stays on the negative side.
            EXPECT_LT(end.x, 0.0F);
            EXPECT_NEAR(highest, 0.5F, 0.01F);
        }
    }
}

TEST_F(RaycastMoverTest, RunningOffALedgeKeepsGroundForTheTrailingDistance)
{
    // The ledge ends at x = 0, so the left edge's x is directly the distance the body has run
    // beyond it.
    MakeBox("Ledge", -10, -0.5F, 20, 1, kSolidLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = -3, .y = 0.5F});
    Run(0.1F);
    float lastGroundedLeftEdge = -100.0F;
    for (int i = 0; i < 200 && PositionOf(mover).y > -1.0F; ++i)
    {
        // A step covers 0.05, so the last grounded position is known no more finely than that,
        // which is why the checks below allow a range.
        StepAt(mover, 2.5F);
        if (mover->state->hitBelow)
        {
            lastGroundedLeftEdge = PositionOf(mover).x - 0.5F;
            EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F) << "held on the ledge's level";
        }
    }
    // The last ray sits 0.9 behind the body's left rays (which start 0.02 inside
    // and look at the body's next position).
    EXPECT_GT(lastGroundedLeftEdge, 0.8F);
    EXPECT_LE(lastGroundedLeftEdge, 0.9F);

    // Without the trailing offset the ground goes with the body's own left rays.
    DestroyScene();
    m_Bounds = MakeWideBounds();
    MakeBox("Ledge", -10, -0.5F, 20, 1, kSolidLayer);
    Ref<RaycastMover2D> plain = MakeBody({.x = -3, .y = 0.5F});
    // Changed after the body has woken. The mover reads the offset while stepping, so no restart
    // is needed.
    plain->trailingRayOffset = 0.0F;
    Run(0.1F);
    float plainLastGrounded = -100.0F;
    for (int i = 0; i < 200 && PositionOf(plain).y > -1.0F; ++i)
    {
        StepAt(plain, 2.5F);
        if (plain->state->hitBelow)
            plainLastGrounded = PositionOf(plain).x - 0.5F;
    }
    EXPECT_LT(plainLastGrounded, 0.05F);
}

TEST_F(RaycastMoverTest, OneWayPlatformsLetTheBodyUpAndHoldItUnlessItDropsThrough)
{
    MakeBox("Ground", 0, -0.5F, 20, 1, kSolidLayer);
    // The platform reaches from 2.8 to 3.0, so a body standing on it has its centre at 3.5.
    MakeBox("Platform", 0, 2.9F, 6, 0.2F, kOneWayLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    Run(0.1F);
    ASSERT_TRUE(mover->state->hitBelow);
    // A jump of 5 lifts the centre toward 5.5, well above the 3.5 it needs to land on the
    // platform. Going up and coming down again takes about 0.73 s of the 1.2 s watched below.
    Script([&] { mover->SetVelocityYForHeight(5.0F); });
    float peak = 0.0F;
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        EXPECT_FALSE(mover->state->hitAbove) << "the upward sweep does not see the one-way layer";
        peak = std::max(peak, PositionOf(mover).y);
    }
    EXPECT_GT(peak, 3.5F);
    EXPECT_NEAR(PositionOf(mover).y, 3.5F, 1e-3F) << "it lands on the platform's top";
    EXPECT_TRUE(mover->state->hitBelow);
    EXPECT_EQ(mover->effectiveMask.m_Mask, kSolidMask | kOneWayMask) << "the last downward sweep's mask carries over";

    Script([&] { mover->DropThrough(); });
    EXPECT_FALSE(mover->oneWayEnabled);
    Frame();
    EXPECT_LT(PositionOf(mover).y, 3.5F) << "dropping through";
    Run(0.12F);
    EXPECT_TRUE(mover->oneWayEnabled) << "0.1 s later the one-way layers count again";
    // With the drop window closed, the fall still ends on the solid ground, because the body is
    // already below the platform's top.
    Run(1.0F);
    EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F);
}

TEST_F(RaycastMoverTest, ABodyLandingRightAfterTheDropWindowIsHeldAgain)
{
    MakeBox("Platform", 0, -0.25F, 6, 0.5F, kOneWayLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 3.0F});
    Script([&] { mover->DropThrough(); });
    // At a gravity of 50 the body falls about 0.36 in this time and still has some 2 units to go,
    // so it meets the platform after the window has closed.
    Run(0.12F);
    EXPECT_TRUE(mover->oneWayEnabled);
    Run(1.0F);
    EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F) << "falling onto it after 0.1 s it holds";
}

TEST_F(RaycastMoverTest, AStepNeverCastsMoreThanTheRowsAndColumnsAndTheSlopeProbe)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    MakeBox("Wall", 6.0F, 2.0F, 1, 4, kSolidLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    int64_t most = 0;
    int64_t total = 0;
    for (int i = 0; i < 120; ++i)
    {
        const int64_t before = RaycastCounter::Count();
        // The first half runs into the wall, whose face is at 5.5, and the second half runs back.
        // That covers free running, blocked steps and the change of direction.
        StepAt(mover, i < 60 ? 12.0F : -12.0F);
        const int64_t casts = RaycastCounter::Count() - before;
        most = std::max(most, casts);
        total += casts;
    }
    // Eight rows, four columns and one slope probe make 13 casts.
    EXPECT_LE(most, 8 + 4 + 1);
    // Keeps the upper limit meaningful: a counter that stayed at zero would pass it.
    EXPECT_GT(total, 120) << "the casts are counted";
}

TEST_F(RaycastMoverTest, AStepAllocatesNothingOnTheScriptHeap)
{
    Ref<E::BoxCollider2D> ground = MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    MakeSlope30("Slope", 6.0F);
    Ref<MessageLog> log;
    Script([&] { log = ground->get_ownerGameObject()->AddComponent<MessageLog>(); });
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    // Start-up and the first landing may allocate, so they are over before counting begins.
    Run(0.1F);
    // Makes room up front, which keeps the log from growing during the measured steps.
    MessageLog::All().reserve(400);
    int64_t allocations = 0;
    Script([&] {
        const int64_t before = Durnex::Gc::AllocationCount();
        for (int i = 0; i < 200; ++i)
        {
            // Running, climbing and coming back: ground messages every step.
            mover->velocity.x = i < 120 ? 5.0F : -5.0F;
            // Step is called directly instead of through a frame, so what the rest of the engine
            // does in a frame stays out of the count.
            mover->Step();
        }
        allocations = Durnex::Gc::AllocationCount() - before;
    });
    EXPECT_EQ(allocations, 0);
    // Shows that ground messages were really sent in the measured stretch; a mover that stayed
    // silent would also allocate nothing.
    EXPECT_GT(log->Entries().size(), 50U) << "the ground heard the body";
}

TEST_F(RaycastMoverTest, MovingGroundCarriesTheBodyAndHearsEnterStayAndExit)
{
    Ref<E::BoxCollider2D> lift = MakeBox("Lift", 0, -0.5F, 4, 1, kSolidLayer);
    Ref<MessageLog> log;
    Script([&] { log = lift->get_ownerGameObject()->AddComponent<MessageLog>(); });
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    Frame();
    // A single frame, so the landing has been reported and no stay message has followed yet.
    ASSERT_EQ(log->Names(), std::vector<std::string>{GameNames::kOnGroundEnter});
    EXPECT_EQ(log->Entries()[0].argument, static_cast<System::Object*>(mover.Get()));
    for (int i = 1; i <= 3; ++i)
    {
        const float before = PositionOf(mover).x;
        MoveTo(lift, 0.5F * static_cast<float>(i), -0.5F);
        Frame();
        EXPECT_NEAR(PositionOf(mover).x - before, 0.5F, 1e-4F) << i;
        // The ground's speed is its movement over the frame time: 0.5 / 0.02 = 25 units a second.
        EXPECT_NEAR(mover->groundVelocity.x, 0.5F / 0.02F, 1e-2F) << i;
    }
    const std::vector<std::string> expected{GameNames::kOnGroundEnter, GameNames::kOnGroundStay, GameNames::kOnGroundStay,
                                            GameNames::kOnGroundStay};
    EXPECT_EQ(log->Names(), expected);
    for (const MessageLog::Entry& entry : log->Entries())
        EXPECT_EQ(entry.argument, static_cast<System::Object*>(mover.Get()));

    // A jump takes the ground's speed along; the first step in the air tells the lift.
    Script([&] { mover->StartJump(); });
    // The body had no speed of its own, so the 25 comes entirely from the lift. The upward speed
    // is that of a jump of height 3.
    EXPECT_NEAR(mover->velocity.x, 25.0F, 1e-2F);
    EXPECT_FLOAT_EQ(mover->velocity.y, std::sqrt(300.0F));
    Frame();
    // One enter and three stays came before, which makes the exit the fifth entry.
    ASSERT_EQ(log->Entries().size(), 5U);
    EXPECT_EQ(log->Entries().back().name, GameNames::kOnGroundExit);
    EXPECT_EQ(log->Entries().back().argument, static_cast<System::Object*>(mover.Get()));
    Frame();
    EXPECT_EQ(log->Entries().size(), 5U) << "exit only once";
    EXPECT_FLOAT_EQ(mover->groundVelocity.x, 0.0F);
}

TEST_F(RaycastMoverTest, TheGroundObjectComesFromTheRaysOnTheLeadingSide)
{
    struct Case
    {
        float speed;
        const char* expected;
    };
    for (const Case c : {Case{3.0F, "RightBlock"}, Case{-3.0F, "LeftBlock"}})
    {
        SCOPED_TRACE(c.expected);
        DestroyScene();
        m_Bounds = MakeWideBounds();
        // Two blocks at the same height under the body's two halves.
        MakeBox("LeftBlock", -5.0F, -0.5F, 10.0F, 1, kSolidLayer);
        MakeBox("RightBlock", 5.0F, -0.5F, 10.0F, 1, kSolidLayer);
        Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
        StepAt(mover, c.speed);
        // An ASSERT, because groundObject is read next and needs a ground hit to be set.
        ASSERT_TRUE(mover->state->hitBelow);
        Script([&] { EXPECT_EQ(Durnex::StringToUtf8(mover->groundObject->get_name()), c.expected); });
    }
}

TEST_F(RaycastMoverTest, GroundMessagesAreOptional)
{
    Ref<E::BoxCollider2D> ground = MakeBox("Ground", 0, -0.5F, 4, 1, kSolidLayer);
    Ref<MessageLog> log;
    Script([&] { log = ground->get_ownerGameObject()->AddComponent<MessageLog>(); });
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    // Switched off before the first frame, so that the enter message of the first contact is held
    // back too.
    mover->sendGroundMessages = false;
    Run(0.1F);
    EXPECT_TRUE(mover->state->hitBelow);
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(RaycastMoverTest, LeavingAnyZoneRestoresTheBaseParameters)
{
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 5});
    Ref<MoverParameterZone> low;
    Ref<MoverParameterZone> high;
    Ref<E::BoxCollider2D> lowBox = MakeBox("LowGravity", 0, 5, 4, 4, kTriggerLayer);
    // Both zones cover the same area with the body inside. The messages below are sent by hand,
    // which fixes the order of entering and leaving.
    Ref<E::BoxCollider2D> highBox = MakeBox("HighGravity", 0, 5, 4, 4, kTriggerLayer);
    Script([&] {
        low = lowBox->get_ownerGameObject()->AddComponent<MoverParameterZone>();
        low->parameters = Durnex::New<MoverParameters>();
        low->parameters->gravity = -10.0F;
        high = highBox->get_ownerGameObject()->AddComponent<MoverParameterZone>();
        high->parameters = Durnex::New<MoverParameters>();
        high->parameters->gravity = -80.0F;
        Ref<E::GameObject> body = mover->get_ownerGameObject();
        body->SendMessage(S("OnTriggerEnter2D"), lowBox, E::SendMessageOptions::RequireReceiver);
        EXPECT_EQ(mover->get_ActiveParameters().Get(), low->parameters.Get());
        // With the zone's gravity of 10 the speed is sqrt(2 * 5 * 10) = 10, so the calculation
        // uses the active parameters and not the base ones.
        EXPECT_FLOAT_EQ(mover->SpeedForHeight(5.0F), 10.0F);
        body->SendMessage(S("OnTriggerEnter2D"), highBox, E::SendMessageOptions::RequireReceiver);
        EXPECT_EQ(mover->get_ActiveParameters().Get(), high->parameters.Get());
        mover->StartDoubleJump();
        EXPECT_TRUE(mover->airJumpUsed);
        // The zone left is not the one in force. Even so, the base parameters come back, and the
        // used double jump is given back with them.
        body->SendMessage(S("OnTriggerExit2D"), lowBox, E::SendMessageOptions::RequireReceiver);
        EXPECT_EQ(mover->get_ActiveParameters().Get(), mover->baseParameters.Get()) << "though still inside the other zone";
        EXPECT_FALSE(mover->airJumpUsed);
    });
}

TEST_F(RaycastMoverTest, ALandingSurfaceHoldsTheBodyOnItsLevel)
{
    // On the trigger layer, so the solid rays do not see it. The tag set below is what makes it a
    // landing surface.
    Ref<E::BoxCollider2D> surface = MakeBox("Surface", 0, 2.0F, 4, 0.2F, kTriggerLayer);
    Script([&] { surface->get_ownerGameObject()->set_tag(S(GameNames::kLandingSurfaceTag)); });
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 4.0F});
    Script([&] {
        mover->get_ownerGameObject()->SendMessage(S("OnTriggerEnter2D"), surface, E::SendMessageOptions::RequireReceiver);
    });
    EXPECT_TRUE(mover->aboveLandingSurface) << "2 < 4 - 1";
    Run(1.0F);
    // The surface is centred at 2.0 with its top at 2.1. The body's bottom rests at 2.0, so the
    // level it is held on is the object's position and not the upper edge of its box.
    EXPECT_NEAR(PositionOf(mover).y, 2.5F, 1e-4F);
    EXPECT_TRUE(mover->state->hitBelow);
    EXPECT_FLOAT_EQ(mover->velocity.y, 0.0F);

    // Dropping through lets go of it.
    Script([&] { mover->DropThrough(); });
    Frame();
    EXPECT_FALSE(mover->aboveLandingSurface);
    EXPECT_LT(PositionOf(mover).y, 2.5F);
}

TEST_F(RaycastMoverTest, TheBoundsAllowOneUnitAboveTheUpperCornerAndNothingBelowTheLower)
{
    // The wide bounds from SetUp have to go first, so that the small layout made next becomes the
    // instance the mover clamps to.
    DestroyScene();
    MakeBoundsLayout(E::Vector3{0, 0, 0}, E::Vector3{10, 10, 0}, E::Vector3{0, 0, 0}, E::Vector3{1, 1, 0});
    Script([&] { m_Bounds = LevelBounds::get_instance(); });
    Frame();
    Ref<RaycastMover2D> mover = MakeBody({.x = 5, .y = 5});
    struct Case
    {
        E::Vector3 at;
        E::Vector3 expected;
    };
    // The corners are (0, 0) and (10, 10). A position of 10.5 lies within the extra unit and
    // stays, 12 and 13 come back to 11, and negative values come back to 0.
    const Case cases[] = {
        {{10.5F, 10.5F, 0}, {10.5F, 10.5F, 0}},
        {{12.0F, 13.0F, 0}, {11.0F, 11.0F, 0}},
        {{-2.0F, -3.0F, 0}, {0.0F, 0.0F, 0}},
    };
    for (const Case& c : cases)
    {
        Script([&] {
            mover->get_transform()->set_position(c.at);
            mover->ClampToLevelBounds();
        });
        const E::Vector3 p = PositionOf(mover);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.at.x;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.at.y;
    }
    // In a step too, with collisions off.
    mover->collisionsEnabled = false;
    Script([&] { mover->get_transform()->set_position(E::Vector3{5, 0.0F, 0}); });
    // A free fall of 0.2 s would take the body about one unit down. With collisions off, the clamp
    // alone can hold it at 0.
    Run(0.2F);
    EXPECT_FLOAT_EQ(PositionOf(mover).y, 0.0F);
}

TEST_F(RaycastMoverTest, JumpRulesAndSpeedLimits)
{
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 5});
    Script([&] {
        Ref<MoverParameters> parameters = mover->baseParameters;
        parameters->speedLimit = E::Vector2{4.0F, 6.0F};
        mover->SetVelocityX(9.0F);
        EXPECT_FLOAT_EQ(mover->velocity.x, 4.0F);
        mover->SetVelocityX(-9.0F);
        EXPECT_FLOAT_EQ(mover->velocity.x, -4.0F);

        // The contact flag is written by hand, so the default rules can be checked without ground
        // in the scene.
        mover->state->hitBelow = false;
        EXPECT_FALSE(mover->JumpAllowed());
        mover->state->hitBelow = true;
        EXPECT_TRUE(mover->JumpAllowed());
        EXPECT_FALSE(mover->DoubleJumpAllowed()) << "on the ground";
        mover->state->hitBelow = false;
        EXPECT_TRUE(mover->DoubleJumpAllowed());
        mover->StartDoubleJump();
        EXPECT_FALSE(mover->DoubleJumpAllowed());
        // The second jump is lower than the first: 2 * 2 * 50 = 200 is a height of 2, against 3
        // for StartJump.
        EXPECT_FLOAT_EQ(mover->velocity.y, std::sqrt(200.0F));

        parameters->jumpRule = JumpRule::Anytime;
        // Under this rule the cooldown decides instead of the ground contact: while time is left
        // the jump is refused, and once it has run below zero the jump is allowed.
        mover->jumpCooldown = 0.1F;
        EXPECT_FALSE(mover->JumpAllowed());
        mover->jumpCooldown = -0.01F;
        EXPECT_TRUE(mover->JumpAllowed());
        // A value outside the handled rules refuses the jump, and the double jump rule below
        // behaves the same way.
        parameters->jumpRule = static_cast<JumpRule>(5);
        EXPECT_FALSE(mover->JumpAllowed());
        parameters->doubleJumpRule = static_cast<DoubleJumpRule>(1);
        mover->airJumpUsed = false;
        EXPECT_FALSE(mover->DoubleJumpAllowed());

        mover->StartJump();
        EXPECT_FLOAT_EQ(mover->jumpCooldown, 0.25F);
        // Set writes x = 1 and y = sqrt(300), and Add puts the same on top, giving 2 and about
        // 34.6. The vertical limit of 6 is not applied by these calls, so the large value stands
        // until a step runs.
        mover->SetVelocityForHeight(1.0F, 3.0F);
        mover->AddVelocityForHeight(1.0F, 3.0F);
        EXPECT_FLOAT_EQ(mover->velocity.x, 2.0F);
        EXPECT_FLOAT_EQ(mover->velocity.y, 2.0F * std::sqrt(300.0F));
    });
    // The step clamps the vertical speed to its limit.
    Frame();
    EXPECT_FLOAT_EQ(mover->velocity.y, 6.0F);
    Script([&] {
        const E::Vector2 size = mover->ScaledSize();
        EXPECT_FLOAT_EQ(size.x, 1.0F);
        // The sign of the scale is kept, so a mirrored body reports a negative width. Code that
        // needs a length has to take the absolute value.
        mover->get_transform()->set_localScale(E::Vector3{-2, 1, 1});
        EXPECT_FLOAT_EQ(mover->ScaledSize().x, -2.0F) << "signed";
    });
}

TEST_F(RaycastMoverTest, AFrameOfNoTimeKeepsTheVelocity)
{
    MakeBox("Ground", 0, -0.5F, 20, 1, kSolidLayer);
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    Run(0.1F);
    mover->velocity = E::Vector2{3.0F, 0.0F};
    const E::Vector3 before = PositionOf(mover);
    m_Clock->Frame(0.0F);
    EXPECT_FLOAT_EQ(mover->velocity.x, 3.0F);
    EXPECT_FLOAT_EQ(PositionOf(mover).x, before.x);
    // The ground's speed is a distance divided by the frame time, and with no time that would be 0
    // / 0.
    EXPECT_TRUE(std::isfinite(mover->groundVelocity.x));
}

// A velocity of no number (a jump to a height below zero gives one) is
// reported and dropped on that axis: the body stays where it was on it, keeps
// the other axis and goes on resting on the ground.
TEST_F(RaycastMoverTest, AVelocityOfNoNumberIsReportedAndDroppedOnItsAxis)
{
    MakeBox("Ground", 0, -0.5F, 20, 1, kSolidLayer);
    struct Case
    {
        const char* what;
        // Run inside Script on the settled body, so the bad value is in place for exactly the next
        // step.
        std::function<void(RaycastMover2D&)> spoil;
        bool movesOnX;
    };
    const Case cases[] = {
        {"both axes", [](RaycastMover2D& m) { m.velocity = E::Vector2{std::nanf(""), std::nanf("")}; }, false},
        {"a jump below zero", [](RaycastMover2D& m) { m.velocity.x = 3.0F; m.SetVelocityYForHeight(-1.0F); }, true},
        {"endless", [](RaycastMover2D& m) { m.velocity.x = std::numeric_limits<float>::infinity(); }, false},
    };
    float x = -6.0F;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<RaycastMover2D> mover = MakeBody({.x = x, .y = 0.5F});
        x += 6.0F;
        Run(0.1F);
        const E::Vector3 before = PositionOf(mover);
        // The log keeps the reports of earlier cases, so the check is on one more than before.
        const size_t reportsBefore = m_Log->CountContaining("RaycastMover2D has a velocity of no finite number");
        Script([&] { c.spoil(*mover); });
        Frame();
        const E::Vector3 after = PositionOf(mover);
        EXPECT_EQ(m_Log->CountContaining("RaycastMover2D has a velocity of no finite number"), reportsBefore + 1);
        ASSERT_TRUE(std::isfinite(after.x) && std::isfinite(after.y));
        EXPECT_TRUE(std::isfinite(mover->velocity.x) && std::isfinite(mover->velocity.y));
        EXPECT_EQ(after.x > before.x, c.movesOnX);
        EXPECT_NEAR(after.y, 0.5F, 1e-3F);
        // Ten further frames bring no second report, because the bad value was replaced in the
        // first step and not merely skipped.
        Run(0.2F);
        EXPECT_TRUE(mover->state->hitBelow) << "it rests on the ground again";
        EXPECT_NEAR(PositionOf(mover).y, 0.5F, 1e-3F);
        EXPECT_EQ(m_Log->CountContaining("RaycastMover2D has a velocity of no finite number"), reportsBefore + 1)
            << "once";
    }
}
} // namespace
} // namespace GameTest::RaycastMoverTests
