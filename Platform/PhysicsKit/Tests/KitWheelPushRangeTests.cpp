// A wheel's suspension whose push from finite settings leaves the float range.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

// A target near the float limit asks the spring for an infinite load: the
// car's speed turned to NaN in the first tick. The push is dropped with the
// message of an overflowing push (once, not at each of the fifty ticks it
// comes back), and the car, left without its suspension, settles on the
// ground with speeds that are numbers.
TEST(KitWheelPushRange, ASuspensionPushBeyondTheFloatRangeIsDroppedAndTheCarStaysFinite)
{
    PhysicsKitTestScene kit;
    kit.Static(PhysicsKitTestScene::Box(Vector3f(20, 0.5F, 20)), Vector3f(0, -0.5F, 0));
    PhysicsKitShapeDesc wheel;
    wheel.type = kKitShapeWheel;
    wheel.radius = 0.4F;
    wheel.suspensionTravel = 0.3F;
    wheel.suspension = PhysicsKitSpring{2000.0F, 200.0F, -FLT_MAX};
    wheel.localPose.position = Vector3f(0, -0.25F, 0);
    ASSERT_TRUE(wheel.IsValid());
    const std::vector<PhysicsKitShapeDesc> shapes{PhysicsKitTestScene::Box(Vector3f(1.0F, 0.25F, 2.0F)), wheel};
    PhysicsKitActor* car = kit.Dynamic(shapes, Vector3f(0, 0.8F, 0), 100.0F);
    ASSERT_NE(car, nullptr);
    kit.Step(1.0F / 50.0F, 50);
    const Vector3f v = car->GetLinearVelocity();
    const Vector3f w = car->GetAngularVelocity();
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
    EXPECT_NEAR(car->GetGlobalPosition().y, 0.25F, 0.05F) << "the box on the ground";
    ASSERT_FALSE(kit.sink.errors.empty());
    EXPECT_NE(kit.sink.errors[0].find("force would make the body's motion leave the float range"), std::string::npos) << kit.sink.errors[0];
    EXPECT_EQ(kit.sink.errors.size(), 1u) << "said once while it goes on";
}
