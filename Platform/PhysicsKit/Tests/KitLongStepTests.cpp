// Steps of finite but huge lengths: the scene runs the ticks it may and goes
// on stepping afterwards, and its bodies stay finite.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
constexpr float kLongStepTick = 1.0F / 50.0F;
constexpr uint32_t kLongStepMostTicks = 8;
} // namespace

// Bullet counts a fixed step's ticks in an int: a step of 1e20 seconds
// overflowed the count, ran no tick (which the kit, having started one,
// asserted on), and left Bullet's clock holding the time, so that no later
// step ran a tick. Each such step now runs the most ticks a step may, and a
// normal step after it runs its one tick.
TEST(KitLongStep, AFixedStepFarLongerThanItsTicksRunsTheMostTicksAndTheNextStepsRunToo)
{
    for (float length : {1e20F, 3e38F, 1e10F})
    {
        SCOPED_TRACE(length);
        PhysicsKitTestScene kit;
        ASSERT_TRUE(kit.scene->SetTiming(kLongStepTick, kLongStepMostTicks, kKitTimeStepFixed));
        PhysicsKitActor* ball = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 100, 0));
        ASSERT_NE(ball, nullptr);
        kit.Step(length);
        const float afterLongStep = ball->GetLinearVelocity().y;
        EXPECT_NEAR(afterLongStep, -9.81F * kLongStepTick * kLongStepMostTicks, 1e-3F) << "the most ticks a step runs";
        kit.Step(kLongStepTick);
        EXPECT_NEAR(ball->GetLinearVelocity().y, afterLongStep - 9.81F * kLongStepTick, 1e-3F) << "one tick more";
        const Vector3f p = ball->GetGlobalPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_TRUE(kit.sink.errors.empty()) << kit.sink.errors.front();
    }
}

// A variable step of 1e20 seconds under gravity is one tick whose speed
// after the solve (-9.81e20) times its length leaves the float range: the
// ball went to -inf. It is taken out of the simulation where it is, with a
// message, and comes back when given a speed again.
TEST(KitLongStep, AVariableStepThatWouldCarryABodyPastTheFloatRangeLeavesItWhereItIs)
{
    PhysicsKitTestScene kit;
    PhysicsKitActor* ball = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 100, 0));
    PhysicsKitActor* other = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(10, 100, 0));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(other, nullptr);
    kit.Step(1e20F);
    for (PhysicsKitActor* body : {ball, other})
    {
        const Vector3f p = body->GetGlobalPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_EQ(p.y, 100.0F) << "where it was";
    }
    ASSERT_FALSE(kit.sink.errors.empty());
    EXPECT_NE(kit.sink.errors[0].find("the tick would carry the body past the float range"), std::string::npos) << kit.sink.errors[0];

    kit.sink.errors.clear();
    ASSERT_TRUE(ball->SetLinearVelocity(Vector3f(0, 0, 0)));
    kit.Step(kLongStepTick, 3);
    EXPECT_LT(ball->GetGlobalPosition().y, 100.0F) << "falling again";
    EXPECT_TRUE(std::isfinite(ball->GetLinearVelocity().y));
    EXPECT_TRUE(kit.sink.errors.empty()) << kit.sink.errors.front();
}
