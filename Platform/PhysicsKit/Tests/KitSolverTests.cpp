// What the kit's solver takes from its bodies, materials and parameters:
// iterations per solve group, static or dynamic friction by tangential
// speed, and the skin width as the penetration left alone.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
constexpr float kStep = 1.0F / 50.0F;

PhysicsKitActor* Body(Kit& kit, const PhysicsKitShapeDesc& shape, const PhysicsKitPose& pose, uint32_t iterations = 4)
{
    PhysicsKitBodyDesc body;
    body.mass = 1.0F;
    body.angularDamping = 0.0F;
    body.solverIterationCount = iterations;
    PhysicsKitActorDesc desc;
    desc.globalPose = pose;
    desc.body = &body;
    desc.shapes.push_back(shape);
    return kit.scene->CreateActor(desc);
}

// How far a stack of eight unit boxes has sunk below its ideal height after
// a second, summed over the boxes, with box i asking for `iterations(i)`.
template<class Iterations>
float StackSag(Iterations iterations)
{
    Kit kit;
    kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
    std::vector<PhysicsKitActor*> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(Body(kit, Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Kit::At(Vector3f(0, 0.5F + i, 0)), iterations(i)));
    kit.Step(kStep, 50);
    float sag = 0.0F;
    for (size_t i = 0; i < boxes.size(); ++i)
        sag += std::fabs((0.5F + static_cast<float>(i)) - boxes[i]->GetGlobalPosition().y);
    return sag;
}
} // namespace

TEST(PhysicsKitSolver, EachSolveGroupRunsWithItsBodiesLargestIterationCount)
{
    const float one = StackSag([](int) { return 1U; });
    const float twenty = StackSag([](int) { return 20U; });
    // One iteration cannot carry eight boxes' weight down the stack in a step.
    EXPECT_GT(one, twenty * 3.0F) << one << " vs " << twenty;
    EXPECT_GT(one - twenty, 0.05F);
    // A body of twenty iterations among bodies of one has them all solved with twenty.
    const float mixed = StackSag([](int i) { return i == 3 ? 20U : 1U; });
    EXPECT_NEAR(mixed, twenty, 0.2F * one);
}

TEST(PhysicsKitSolver, StaticFrictionHoldsABoxOnASlopeThatDynamicFrictionLetsSlide)
{
    struct Case
    {
        float staticFriction, dynamicFriction;
        bool rests;
    };
    const float slope = 25.0F * 3.14159265F / 180.0F;
    const Quaternionf tilt(0.0F, 0.0F, std::sin(slope * 0.5F), std::cos(slope * 0.5F));
    const Vector3f down(-std::cos(slope), -std::sin(slope), 0.0F);
    const Vector3f up(-std::sin(slope), std::cos(slope), 0.0F);
    // tan 25 degrees is 0.466: static friction above it holds, below it does not.
    for (const Case& c : {Case{0.6F, 0.2F, true}, Case{0.2F, 0.2F, false}, Case{0.35F, 0.2F, false}})
    {
        SCOPED_TRACE(c.staticFriction);
        Kit kit;
        PhysicsKitMaterialDesc material;
        material.staticFriction = c.staticFriction;
        material.dynamicFriction = c.dynamicFriction;
        const uint16_t index = kit.scene->CreateMaterial(material)->GetMaterialIndex();
        PhysicsKitShapeDesc ground = Kit::Box(Vector3f(20, 0.5F, 5));
        ground.materialIndex = index;
        PhysicsKitActorDesc groundDesc;
        groundDesc.globalPose = Kit::At(Vector3f(0, 0, 0), tilt);
        groundDesc.shapes.push_back(ground);
        kit.scene->CreateActor(groundDesc);
        PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
        box.materialIndex = index;
        // Placed at rest, sunk by the skin width as it would rest: a box
        // placed higher falls onto the slope and meets it already sliding.
        const float skin = kit.sdk->GetParameter(kKitParameterSkinWidth);
        const Vector3f start = up * (1.0F - skin);
        PhysicsKitActor* crate = Body(kit, box, Kit::At(start, tilt));
        kit.Step(kStep, 100);
        const float slid = Dot(crate->GetGlobalPosition() - start, down);
        if (c.rests)
        {
            EXPECT_LT(std::fabs(slid), 0.02F);
            // Pushed down the slope, it slides on under the dynamic friction and speeds up.
            crate->WakeUp(kKitDefaultWakeCounter);
            crate->SetLinearVelocity(down * 2.0F);
            kit.Step(kStep, 25);
            EXPECT_GT(Dot(crate->GetLinearVelocity(), down), 2.5F);
        }
        else
            EXPECT_GT(slid, 1.0F);
    }
}

TEST(PhysicsKitSolver, TheSkinWidthIsThePenetrationARestingBoxKeeps)
{
    for (float skin : {0.01F, 0.05F})
    {
        SCOPED_TRACE(skin);
        Kit kit;
        ASSERT_TRUE(kit.sdk->SetParameter(kKitParameterSkinWidth, skin));
        kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
        PhysicsKitActor* box = Body(kit, Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Kit::At(Vector3f(0, 0.5F, 0)));
        kit.Step(kStep, 100);
        EXPECT_NEAR(0.5F - box->GetGlobalPosition().y, skin, 0.004F);
    }
}
