// The hero's body over one course of real 2D physics boxes, run by the
// engine's update pass: flat ground, a 30° climb to a plateau, a 30° descent,
// a jump up through a one-way ledge, the landing on it and the drop back
// through. Flags and positions are checked where the course decides them.
#include <cmath>
#include "Game/TestSupport/LevelFrameBench.h"

namespace GameTest::HeroCourseTests
{
namespace
{
constexpr float kDegrees = 30.0F;
constexpr float kRadians = kDegrees * 3.14159265F / 180.0F;
const float kRise = 4.0F * std::tan(kRadians);

// A slab whose top face runs from (x0, y0) at `degrees` for `run` units of x.
void MakeSlope(const char* name, float x0, float y0, float run, float degrees)
{
    const float radians = degrees * 3.14159265F / 180.0F;
    const float length = run / std::cos(radians);
    const float thickness = 1.0F;
    const float cx = x0 + 0.5F * length * std::cos(radians) + 0.5F * thickness * std::sin(radians);
    const float cy = y0 + 0.5F * length * std::sin(radians) - 0.5F * thickness * std::cos(radians);
    MakeBox(name, cx, cy, length, thickness, kSolidLayer, degrees);
}

class HeroCourseTest : public LevelFrameTest
{
};

TEST_F(HeroCourseTest, TheHeroClimbsDescendsJumpsThroughALedgeLandsAndDropsBack)
{
    MakeBoundsLayout(E::Vector3{-20, -20, 0}, E::Vector3{60, 40, 0}, E::Vector3{-20, -20, 0}, E::Vector3{60, 40, 0});
    Script([&] { LevelBounds::get_instance(); });
    Frame();
    MakeBox("GroundA", -10, -0.5F, 20, 1, kSolidLayer);
    MakeSlope("SlopeUp", 0, 0, 4, kDegrees);
    MakeBox("Plateau", 6, kRise - 0.5F, 4, 1, kSolidLayer);
    // The descent: a slab falling from the plateau's right edge, turned the other way.
    {
        const float length = 4.0F / std::cos(kRadians);
        const float cx = 8.0F + 0.5F * length * std::cos(kRadians) - 0.5F * std::sin(kRadians);
        const float cy = kRise - 0.5F * length * std::sin(kRadians) - 0.5F * std::cos(kRadians);
        MakeBox("SlopeDown", cx, cy, length, 1.0F, kSolidLayer, -kDegrees);
    }
    MakeBox("GroundB", 22, -0.5F, 20, 1, kSolidLayer);
    MakeBox("Ledge", 17, 1.9F, 4, 0.2F, kOneWayLayer);
    Ref<RaycastMover2D> hero = MakeBody({.x = -3, .y = 0.5F});
    Run(0.1F);
    ASSERT_TRUE(hero->state->hitBelow);

    bool climbed = false;
    bool descended = false;
    bool everHitSide = false;
    float plateauY = 0.0F;
    float lastY = 0.0F;
    // Run right to x = 12.
    for (int i = 0; i < 400 && PositionOf(hero).x < 12.0F; ++i)
    {
        hero->velocity.x = 5.0F;
        Frame();
        const E::Vector3 p = PositionOf(hero);
        climbed = climbed || hero->state->climbingSlope;
        descended = descended || hero->state->descendingSlope;
        everHitSide = everHitSide || hero->state->hitRight || hero->state->hitLeft;
        if (p.x > 5.0F && p.x < 7.0F)
            plateauY = p.y;
        if (p.x > 1.0F && p.x < 3.0F)
        {
            // On the climb: the bottom-right ray's corner on the slope face.
            EXPECT_NEAR(p.y - 0.5F, (p.x + 0.48F) * std::tan(kRadians), 0.06F) << p.x;
            EXPECT_TRUE(hero->state->hitBelow) << p.x;
        }
        if (p.x > 9.6F && p.x < 11.0F)
        {
            // Held to the descent: the box's bottom lies between the slope's
            // heights under its two sides, and it sinks as it goes.
            EXPECT_TRUE(hero->state->hitBelow) << p.x;
            const float underLeft = kRise - (p.x - 0.5F - 8.0F) * std::tan(kRadians);
            const float underRight = kRise - (p.x + 0.5F - 8.0F) * std::tan(kRadians);
            EXPECT_LE(p.y - 0.5F, underLeft) << p.x;
            EXPECT_GE(p.y - 0.5F, underRight) << p.x;
            EXPECT_LT(p.y, lastY) << p.x;
        }
        lastY = p.y;
    }
    EXPECT_TRUE(climbed) << "a 30° slope is climbed with the default limit";
    EXPECT_TRUE(descended);
    EXPECT_FALSE(everHitSide);
    EXPECT_NEAR(plateauY, kRise + 0.5F, 1e-3F);
    Run(0.2F);
    EXPECT_NEAR(PositionOf(hero).y, 0.5F, 1e-3F) << "down on the lower ground";

    // Run under the ledge and jump: up through it, down onto it.
    for (int i = 0; i < 200 && PositionOf(hero).x < 16.0F; ++i)
    {
        hero->velocity.x = 5.0F;
        Frame();
    }
    ASSERT_TRUE(hero->state->hitBelow);
    Script([&] { hero->StartJump(); });
    bool hitAbove = false;
    for (int i = 0; i < 60; ++i)
    {
        hero->velocity.x = 0.0F;
        Frame();
        hitAbove = hitAbove || hero->state->hitAbove;
    }
    EXPECT_FALSE(hitAbove);
    EXPECT_NEAR(PositionOf(hero).y, 2.5F, 1e-3F) << "standing on the ledge";
    EXPECT_TRUE(hero->state->hitBelow);
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(hero->get_GroundObject()->get_name()), "Ledge"); });

    Script([&] { hero->DropThrough(); });
    Run(1.0F);
    EXPECT_NEAR(PositionOf(hero).y, 0.5F, 1e-3F) << "dropped back through";
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(hero->get_GroundObject()->get_name()), "GroundB"); });
}
} // namespace
} // namespace GameTest::HeroCourseTests
