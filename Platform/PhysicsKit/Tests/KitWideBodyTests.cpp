// Bodies whose bounds span more than a million metres.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
constexpr float kWideBodyStep = 1.0F / 50.0F;

PhysicsKitShapeDesc WideBodyBoxAt(Vector3f halfExtents, Vector3f at)
{
    PhysicsKitShapeDesc s = PhysicsKitTestScene::Box(halfExtents);
    s.localPose.position = at;
    return s;
}
} // namespace

// They fall and land as any body does. (Bullet took a moving body whose
// bounds span 1e6 out of the simulation for good: it hung where it was made.)
TEST(KitWideBody, AWideBodyFallsAndLandsOnTheFloor)
{
    const struct
    {
        const char* name;
        std::vector<PhysicsKitShapeDesc> shapes;
    } cases[] = {
        {"a box two million metres long", {PhysicsKitTestScene::Box(Vector3f(1e6F, 0.5F, 0.5F))}},
        {"a plate two million metres square", {PhysicsKitTestScene::Box(Vector3f(1e6F, 0.5F, 1e6F))}},
        {"a box two million metres long off the body's centre",
         {WideBodyBoxAt(Vector3f(1e6F, 0.5F, 0.5F), Vector3f(0, 0, 2))}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit;
        ASSERT_NE(kit.Static(PhysicsKitTestScene::Box(Vector3f(2e6F, 0.5F, 2e6F)), Vector3f(0, 0, 0)), nullptr);
        PhysicsKitActor* body = kit.Dynamic(c.shapes, Vector3f(0, 5, 0));
        ASSERT_NE(body, nullptr);
        kit.Step(kWideBodyStep, 20);
        EXPECT_LT(body->GetGlobalPosition().y, 4.5F) << "falling";
        kit.Step(kWideBodyStep, 130);
        EXPECT_NEAR(body->GetGlobalPosition().y, 1.0F, 0.1F) << "resting on the floor";
        EXPECT_TRUE(kit.sink.errors.empty());
    }
}
