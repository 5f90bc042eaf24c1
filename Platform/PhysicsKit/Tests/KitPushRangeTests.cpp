// Pushes that fit a second of force but not the tick they are applied over.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
bool PushRangeFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int PushRangeErrors(const RecordingKitErrorSink& sink)
{
    int n = 0;
    for (const std::string& e : sink.errors)
        n += e.find("force would make the body's motion leave the float range") != std::string::npos ? 1 : 0;
    return n;
}

struct PushOverLongTick
{
    const char* name;
    bool torque;
    Vector3f value; // a second of it stays in range, two seconds do not
};
} // namespace

TEST(PhysicsKitPushRange, APushThatOverflowsOverALongTickIsDroppedAndTheBodyStillFalls)
{
    const PushOverLongTick cases[] = {
        {"force", false, Vector3f(2e38F, 0, 0)},
        // A sphere of radius 0.5 and mass 1 has an inverse inertia of 10.
        {"torque", true, Vector3f(0, 0, 2e37F)},
    };
    for (const PushOverLongTick& push : cases)
    {
        SCOPED_TRACE(push.name);
        PhysicsKitTestScene kit;
        PhysicsKitActor* body = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 100, 0));
        ASSERT_NE(body, nullptr);
        const bool accepted = push.torque ? body->AddTorque(push.value, kKitForce, true) : body->AddForce(push.value, kKitForce, true);
        ASSERT_TRUE(accepted) << "a second of it is in range";
        EXPECT_EQ(PushRangeErrors(kit.sink), 0);
        kit.Step(2.0F);
        EXPECT_EQ(PushRangeErrors(kit.sink), 1);
        EXPECT_TRUE(PushRangeFinite(body->GetLinearVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetAngularVelocity()));
        EXPECT_TRUE(PushRangeFinite(body->GetGlobalPosition()));
        // Only the push is dropped: two seconds of gravity still act.
        EXPECT_NEAR(body->GetLinearVelocity().y, -9.81F * 2.0F, 1e-3F);
        EXPECT_EQ(body->GetLinearVelocity().x, 0.0F);
    }
}
