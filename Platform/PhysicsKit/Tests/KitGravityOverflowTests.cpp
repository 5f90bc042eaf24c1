// Gravity whose force on a body (its mass times the gravity) leaves the float
// range, or whose change of speed over a tick would: the body falls as a light
// one does, or has its speed held at the largest float, and never turns into
// infinities; nobody is told of a push it was never given.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
constexpr float kGravityOverflowStep = 1.0F / 50.0F;

bool GravityOverflowFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int GravityOverflowErrors(const RecordingKitErrorSink& sink, const char* text)
{
    int n = 0;
    for (const std::string& e : sink.errors)
        n += e.find(text) != std::string::npos ? 1 : 0;
    return n;
}

struct HeavyFallCase
{
    const char* name;
    float mass;          // of the heavy body
    bool massLater;      // given by SetMass after creation rather than at it
    bool massFromShapes; // worked out from the shapes
    int32_t method;      // the scene's time steps
    Vector3f gravity;
};
} // namespace

// Bullet pulled a body with its mass times the gravity: for a mass of 3e38
// that force is infinite, and the body's speed and place went to -inf in the
// first step (in fixed ticks the kit also blamed a push nobody gave). It now
// falls tick for tick as a body of mass 1 beside it does.
TEST(KitGravityOverflow, ABodyWhoseGravityForceOverflowsFallsAsALightBodyDoes)
{
    const HeavyFallCase cases[] = {
        {"made with 3e38, variable steps", 3e38F, false, false, kKitTimeStepVariable, Vector3f(0, -9.81F, 0)},
        {"made with 3e38, fixed ticks", 3e38F, false, false, kKitTimeStepFixed, Vector3f(0, -9.81F, 0)},
        {"given 3e38 later", 3e38F, true, false, kKitTimeStepVariable, Vector3f(0, -9.81F, 0)},
        {"3e38 from its shapes", 3e38F, true, true, kKitTimeStepFixed, Vector3f(0, -9.81F, 0)},
        {"1e37 under a sideways pull of 100", 1e37F, false, false, kKitTimeStepFixed, Vector3f(100, -9.81F, 0)},
    };
    for (const HeavyFallCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit(c.gravity);
        kit.scene->SetTiming(kGravityOverflowStep, 8, c.method);
        PhysicsKitActor* light = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 50, 0));
        PhysicsKitActor* heavy = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(10, 50, 0), c.massLater ? 1.0F : c.mass);
        ASSERT_NE(light, nullptr);
        ASSERT_NE(heavy, nullptr);
        if (c.massFromShapes)
        {
            ASSERT_TRUE(heavy->UpdateMassFromShapes(0.0F, c.mass));
        }
        else if (c.massLater)
        {
            ASSERT_TRUE(heavy->SetMass(c.mass));
        }
        for (int i = 0; i < 10; ++i)
        {
            kit.Step(kGravityOverflowStep);
            ASSERT_TRUE(GravityOverflowFinite(heavy->GetGlobalPosition())) << "step " << i;
            ASSERT_TRUE(GravityOverflowFinite(heavy->GetLinearVelocity())) << "step " << i;
            const Vector3f expected = light->GetLinearVelocity();
            EXPECT_NEAR(heavy->GetLinearVelocity().x, expected.x, 1e-4F) << "step " << i;
            EXPECT_NEAR(heavy->GetLinearVelocity().y, expected.y, 1e-4F) << "step " << i;
            EXPECT_NEAR(heavy->GetGlobalPosition().x - 10.0F, light->GetGlobalPosition().x, 1e-3F) << "step " << i;
            EXPECT_NEAR(heavy->GetGlobalPosition().y, light->GetGlobalPosition().y, 1e-3F) << "step " << i;
        }
        EXPECT_LT(heavy->GetGlobalPosition().y, 49.9F) << "it fell";
        EXPECT_TRUE(kit.sink.errors.empty()) << kit.sink.errors.front();
    }
}

// The pull follows every change of what it is made of: a heavy body given a
// light mass again falls by Bullet's force once more, a frozen axis gains
// nothing, a body with gravity off floats, and a body made kinematic and
// simulated again falls.
TEST(KitGravityOverflow, TheKitsPullFollowsMassFlagsAndTheScenesGravity)
{
    PhysicsKitTestScene kit;
    PhysicsKitActor* light = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 50, 0));
    PhysicsKitActor* heavy = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(10, 50, 0), 3e38F);
    PhysicsKitActor* frozen = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(20, 50, 0), 3e38F);
    PhysicsKitActor* floating = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(30, 50, 0), 3e38F);
    PhysicsKitActor* switched = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(40, 50, 0), 3e38F);
    frozen->RaiseBodyFlag(kKitBodyFrozenPositionY);
    floating->RaiseBodyFlag(kKitBodyDisableGravity);
    switched->RaiseBodyFlag(kKitBodyKinematic);
    switched->ClearBodyFlag(kKitBodyKinematic);
    kit.Step(kGravityOverflowStep, 5);
    EXPECT_EQ(frozen->GetGlobalPosition().y, 50.0F);
    EXPECT_EQ(frozen->GetLinearVelocity().y, 0.0F);
    EXPECT_EQ(floating->GetGlobalPosition().y, 50.0F);
    EXPECT_NEAR(switched->GetLinearVelocity().y, light->GetLinearVelocity().y, 1e-4F);

    ASSERT_TRUE(heavy->SetMass(2.0F));
    kit.Step(kGravityOverflowStep, 5);
    EXPECT_NEAR(heavy->GetLinearVelocity().y, light->GetLinearVelocity().y, 1e-4F);
    EXPECT_NEAR(heavy->GetGlobalPosition().y, light->GetGlobalPosition().y, 1e-3F);

    // A scene's gravity made a thousand times stronger overflows the force
    // on a body of 1e36 that was fine before; weaker again, it is fine again.
    PhysicsKitActor* ton = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(50, 50, 0), 1e36F);
    ASSERT_TRUE(kit.scene->SetGravity(Vector3f(0, -9810.0F, 0)));
    ASSERT_TRUE(light->SetLinearVelocity(Vector3f(0, 0, 0)));
    ASSERT_TRUE(ton->SetLinearVelocity(Vector3f(0, 0, 0)));
    kit.Step(kGravityOverflowStep, 3);
    EXPECT_TRUE(GravityOverflowFinite(ton->GetGlobalPosition()));
    EXPECT_NEAR(ton->GetLinearVelocity().y, light->GetLinearVelocity().y, 1e-2F);
    ASSERT_TRUE(kit.scene->SetGravity(Vector3f(0, -9.81F, 0)));
    kit.Step(kGravityOverflowStep, 3);
    EXPECT_NEAR(ton->GetLinearVelocity().y, light->GetLinearVelocity().y, 1e-2F);
    for (PhysicsKitActor* body : {light, heavy, frozen, floating, switched, ton})
    {
        EXPECT_TRUE(GravityOverflowFinite(body->GetGlobalPosition()));
        EXPECT_TRUE(GravityOverflowFinite(body->GetLinearVelocity()));
    }
    EXPECT_TRUE(kit.sink.errors.empty()) << kit.sink.errors.front();
}

// A gravity of 3e38 over a tick of 2 seconds is an infinite change of speed,
// and a speed already near the float limit passes it with a gravity of any
// size: the speed is held at the largest float, said once, and the body
// stays finite; a sane speed given afterwards is simulated as before.
TEST(KitGravityOverflow, ASpeedGravityWouldTakePastTheFloatRangeIsHeldAtTheLargestFloat)
{
    struct SpeedCase
    {
        const char* name;
        Vector3f gravity;
        float tick;
        float startSpeed;
    };
    const SpeedCase cases[] = {
        {"3e38 over two seconds", Vector3f(0, -3e38F, 0), 2.0F, 0.0F},
        {"3e38 over a fiftieth from near the limit", Vector3f(0, -3e38F, 0), kGravityOverflowStep, -3.4e38F},
        {"1e34 from the largest float", Vector3f(0, -1e34F, 0), kGravityOverflowStep, -3.4028235e38F},
    };
    for (const SpeedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit(c.gravity);
        PhysicsKitActor* body = kit.Dynamic(PhysicsKitTestScene::Sphere(0.5F), Vector3f(0, 0, 0));
        ASSERT_TRUE(body->SetLinearVelocity(Vector3f(0, c.startSpeed, 0)));
        kit.Step(c.tick, 3);
        EXPECT_TRUE(GravityOverflowFinite(body->GetGlobalPosition()));
        EXPECT_TRUE(GravityOverflowFinite(body->GetLinearVelocity()));
        EXPECT_LT(body->GetLinearVelocity().y, -1e38F) << "falling as fast as a float says";
        EXPECT_EQ(GravityOverflowErrors(kit.sink, "gravity would make the body's speed leave the float range"), 1);
        EXPECT_EQ(GravityOverflowErrors(kit.sink, "force would make"), 0) << "no push was given";

        ASSERT_TRUE(kit.scene->SetGravity(Vector3f(0, -9.81F, 0)));
        ASSERT_TRUE(body->SetGlobalPosition(Vector3f(0, 0, 0)));
        ASSERT_TRUE(body->SetLinearVelocity(Vector3f(0, 0, 0)));
        kit.Step(kGravityOverflowStep, 2);
        EXPECT_NEAR(body->GetLinearVelocity().y, -2.0F * 9.81F * kGravityOverflowStep, 1e-4F);
        EXPECT_LT(body->GetGlobalPosition().y, 0.0F);
    }
}
