// Mass properties of a body whose shapes are too large for a float inertia.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

namespace
{
bool HugeShapeFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// A box 2e20 long squares its length past the float range: its principal
// axes came out NaN and took the body's pose with them, at creation or when
// the mass was worked out again. The body keeps its place, takes the mass,
// keeps its centre and inertia, says so, and still falls.
TEST(KitHugeShapeMass, ShapesTooLargeForAnInertiaLeaveTheBodyWhereItWasWithAnError)
{
    const PhysicsKitShapeDesc huge = PhysicsKitTestScene::Box(Vector3f(1e20F, 0.5F, 0.5F));
    for (bool atCreation : {true, false})
    {
        SCOPED_TRACE(atCreation ? "made with the shape" : "mass worked out again");
        PhysicsKitTestScene kit;
        PhysicsKitActor* body = nullptr;
        if (atCreation)
        {
            body = kit.Dynamic(huge, Vector3f(0, 5, 0), 2.0F);
        }
        else
        {
            body = kit.Dynamic(PhysicsKitTestScene::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 5, 0));
            ASSERT_NE(body, nullptr);
            const Vector3f inertia = body->GetMassSpaceInertiaTensor();
            ASSERT_NE(body->CreateShape(huge), nullptr);
            EXPECT_FALSE(body->UpdateMassFromShapes(0.0F, 2.0F));
            EXPECT_EQ(body->GetMassSpaceInertiaTensor().x, inertia.x) << "the inertia it had";
        }
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(kit.sink.errors.size(), 1u);
        EXPECT_NE(kit.sink.errors[0].find("too large for an inertia"), std::string::npos) << kit.sink.errors[0];
        EXPECT_EQ(body->GetMass(), 2.0F);
        EXPECT_TRUE(HugeShapeFinite(body->GetMassSpaceInertiaTensor()));
        EXPECT_TRUE(HugeShapeFinite(body->GetCMassLocalPose().position));
        EXPECT_EQ(body->GetGlobalPosition().y, 5.0F);
        kit.Step(1.0F / 50.0F, 10);
        EXPECT_TRUE(HugeShapeFinite(body->GetGlobalPosition()));
        EXPECT_LT(body->GetGlobalPosition().y, 5.0F) << "falling";
    }
}

// A heavy body's inertia cubed leaves the float range in Bullet's implicit
// gyroscopic solve, which turned its spin into NaN at the first tick; it
// keeps spinning, finite, whether the mass came at creation or from shapes.
TEST(KitHugeShapeMass, AVeryHeavySpinningBodyKeepsAFiniteSpin)
{
    struct HeavyCase
    {
        const char* name;
        PhysicsKitShapeDesc shape;
        float mass;
        bool fromShapes;
    };
    const HeavyCase cases[] = {
        {"sphere made with 1e20", PhysicsKitTestScene::Sphere(0.5F), 1e20F, false},
        {"sphere from shapes 1e30", PhysicsKitTestScene::Sphere(0.5F), 1e30F, true},
        {"long box made with 1e14", PhysicsKitTestScene::Box(Vector3f(0.001F, 1000, 0.001F)), 1e14F, false},
        {"cube from shapes 1e20", PhysicsKitTestScene::Box(Vector3f(1000, 1000, 1000)), 1e20F, true},
    };
    for (const HeavyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitTestScene kit;
        PhysicsKitActor* body = kit.Dynamic(c.shape, Vector3f(0, 0, 0), c.fromShapes ? 1.0F : c.mass);
        if (c.fromShapes)
        {
            ASSERT_TRUE(body->UpdateMassFromShapes(0.0F, c.mass));
        }
        ASSERT_TRUE(body->SetAngularVelocity(Vector3f(1, 2, 3)));
        kit.Step(0.02F, 3);
        const Vector3f spin = body->GetAngularVelocity();
        ASSERT_TRUE(HugeShapeFinite(spin));
        EXPECT_GT(spin.x * spin.x + spin.y * spin.y + spin.z * spin.z, 1.0F);
        const PhysicsKitPose pose = body->GetGlobalPose();
        EXPECT_TRUE(HugeShapeFinite(pose.position));
        EXPECT_TRUE(std::isfinite(pose.rotation.w) && std::fabs(pose.rotation.w) < 1.0F) << "it has turned";
    }
}
