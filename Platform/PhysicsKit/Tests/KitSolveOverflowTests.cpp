// A solve whose impulses leave the float range: a jointed body given a speed
// near the float limit beside a body it touches. Bullet's float solve summed
// the joint's and the contact's impulses past the range and wrote NaN into
// both bodies for good; the group now keeps its speeds for the tick, says so
// once, and simulates as before once given sane speeds.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
constexpr float kSolveOverflowStep = 1.0F / 50.0F;

bool SolveOverflowFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SolveOverflowBodyFinite(const PhysicsKitActor& body)
{
    const Quaternionf q = body.GetGlobalOrientation();
    return SolveOverflowFinite(body.GetGlobalPosition()) && SolveOverflowFinite(body.GetLinearVelocity()) &&
           SolveOverflowFinite(body.GetAngularVelocity()) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
           std::isfinite(q.w);
}

int SolveOverflowErrors(const RecordingKitErrorSink& sink)
{
    int n = 0;
    for (const std::string& e : sink.errors)
        n += e.find("cannot be solved within the float range") != std::string::npos ? 1 : 0;
    return n;
}

struct SolveOverflowCase
{
    const char* name;
    int32_t type;
    bool lockAngular;
    Vector3f velocity;
};
} // namespace

TEST(KitSolveOverflow, AJointedBodyNearTheFloatLimitOfSpeedBesideABodyItTouchesStaysFinite)
{
    const SolveOverflowCase cases[] = {
        {"locked six-degree joint, along x", kKitJointD6, true, Vector3f(-3e38F, 0, 0)},
        {"locked six-degree joint, along every axis", kKitJointD6, true, Vector3f(-3e38F, -3e38F, -3e38F)},
        {"hinge, along x", kKitJointRevolute, false, Vector3f(-3e38F, 0, 0)},
    };
    for (const SolveOverflowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit;
        // A unit box whose shape sits 3 along x of its actor, touching a box
        // of another body there; the joint holds it to the world 1 above its centre.
        PhysicsKitShapeDesc box = PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F));
        box.localPose.position = Vector3f(3, 0, 0);
        PhysicsKitActor* body = kit.Dynamic(box, Vector3f(0, 5, 0));
        PhysicsKitActor* neighbour = kit.Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(2, 5, 0));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(neighbour, nullptr);
        ASSERT_TRUE(body->UpdateMassFromShapes(0.0F, 1.0F));
        PhysicsKitJointDesc desc(c.type);
        desc.actors[0] = body;
        desc.localAnchor[0] = Vector3f(3, 1, 0);
        desc.localAnchor[1] = Vector3f(3, 6, 0);
        for (int side = 0; side < 2; ++side)
        {
            desc.localAxis[side] = Vector3f(1, 0, 0);
            desc.localNormal[side] = Vector3f(0, 1, 0);
        }
        desc.xMotion = desc.yMotion = desc.zMotion = kKitMotionLocked;
        if (c.lockAngular)
        {
            desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitMotionLocked;
        }
        ASSERT_NE(kit.scene->CreateJoint(desc), nullptr);
        kit.Step(kSolveOverflowStep);
        ASSERT_TRUE(body->SetLinearVelocity(c.velocity));
        for (int i = 0; i < 4; ++i)
        {
            kit.Step(kSolveOverflowStep);
            ASSERT_TRUE(SolveOverflowBodyFinite(*body)) << "step " << i;
            ASSERT_TRUE(SolveOverflowBodyFinite(*neighbour)) << "step " << i;
        }
        EXPECT_EQ(SolveOverflowErrors(kit.sink), 1) << "said once while it goes on";

        // Back where it was, unturned and with no speed, the joint holds it again.
        ASSERT_TRUE(body->SetGlobalPose(PhysicsKitTestScene::At(Vector3f(0, 5, 0))));
        ASSERT_TRUE(body->SetLinearVelocity(Vector3f(0, 0, 0)));
        ASSERT_TRUE(body->SetAngularVelocity(Vector3f(0, 0, 0)));
        kit.Step(kSolveOverflowStep, 25);
        EXPECT_TRUE(SolveOverflowBodyFinite(*body));
        EXPECT_NEAR(body->GetGlobalPosition().y, 5.0F, 0.05F) << "held up against gravity";
        EXPECT_TRUE(SolveOverflowBodyFinite(*neighbour));
    }
}
