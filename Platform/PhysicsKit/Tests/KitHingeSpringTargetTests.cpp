// A hinge spring's target angle beyond one turn, up to the float limit.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
constexpr float kSpringTargetStep = 1.0F / 50.0F;
constexpr float kSpringTargetTurn = 2.0F * 3.14159265F;

// A 1 x 2 x 0.1 door hinged up its left edge at the world origin, with a damped spring.
struct SpringDoor
{
    explicit SpringDoor(float target) : kit(Vector3f(0, 0, 0))
    {
        door = kit.Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 1.0F, 0.05F)), Vector3f(0.5F, 0.0F, 0.0F));
        PhysicsKitJointDesc desc(kKitJointRevolute);
        desc.actors[0] = door;
        desc.localAnchor[0] = Vector3f(-0.5F, 0.0F, 0.0F);
        desc.localAxis[0] = desc.localAxis[1] = Vector3f(0, 1, 0);
        desc.localNormal[0] = desc.localNormal[1] = Vector3f(1, 0, 0);
        desc.revoluteFlags = kKitRevoluteSpringEnabled;
        desc.spring = PhysicsKitSpring{20.0F, 5.0F, target};
        hinge = kit.scene->CreateJoint(desc);
    }

    PhysicsKitTestScene kit;
    PhysicsKitActor* door = nullptr;
    PhysicsKitJoint* hinge = nullptr;
};
} // namespace

// The hinge measures its angle within one turn, so a target whole turns away
// is the same place of the door: the spring brings it there and it rests
// (a target past a half turn once had it spin for good). A target near the
// float limit is somewhere within the turn too, not a push that throws the
// door off its hinge or turns it to NaN.
TEST(KitHingeSpringTarget, ATargetTurnsAwayRestsTheDoorWhereItsAngleWithinATurnIs)
{
    const struct
    {
        const char* name;
        float target;
        bool wholeTurnsFromHalf;  // the same place as a target of 0.5
    } cases[] = {{"half a radian", 0.5F, true},
                 {"one turn on", 0.5F + kSpringTargetTurn, true},
                 {"two turns back", 0.5F - 2.0F * kSpringTargetTurn, true},
                 {"1e30", 1e30F, false},
                 {"the largest float", FLT_MAX, false},
                 {"the lowest float", -FLT_MAX, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpringDoor d(c.target);
        ASSERT_NE(d.hinge, nullptr);
        d.kit.Step(kSpringTargetStep, 400);
        const Vector3f p = d.door->GetGlobalPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LT(d.hinge->GetAnchorDistance(), 0.01F) << "still on its hinge";
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.5F, 0.01F) << "its centre half a metre from the hinge";
        EXPECT_LT(std::fabs(d.door->GetAngularVelocity().y), 0.01F) << "at rest";
        if (c.wholeTurnsFromHalf)
        {
            EXPECT_NEAR(d.hinge->GetAngle(), 0.5F, 0.01F);
        }
    }
}
