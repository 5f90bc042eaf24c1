// What the kit's solver takes from its bodies, materials and parameters:
// iterations per solve group, static or dynamic friction by tangential
// speed, and the skin width as the penetration left alone.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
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
// `beside` may add bodies of the scene away from the stack before the steps.
template<class Iterations, class Beside>
float StackSag(Iterations iterations, Beside beside)
{
    Kit kit;
    kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
    std::vector<PhysicsKitActor*> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(Body(kit, Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Kit::At(Vector3f(0, 0.5F + i, 0)), iterations(i)));
    beside(kit);
    kit.Step(kStep, 50);
    float sag = 0.0F;
    for (size_t i = 0; i < boxes.size(); ++i)
        sag += std::fabs((0.5F + static_cast<float>(i)) - boxes[i]->GetGlobalPosition().y);
    return sag;
}
template<class Iterations>
float StackSag(Iterations iterations)
{
    return StackSag(iterations, [](Kit&) {});
}

// A body far from the stack, in a solve group of its own.
PhysicsKitActor* LoneBody(Kit& kit, uint32_t iterations)
{
    return Body(kit, Kit::Sphere(0.5F), Kit::At(Vector3f(40, 0.5F, 40)), iterations);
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

// Bodies of the scene besides the stack, made and released or kinematic,
// neither lend their count to the stack's group nor hide the stack's one
// body of twenty.
TEST(PhysicsKitSolver, ReleasedAndKinematicBodiesLeaveAGroupsIterationCountAlone)
{
    const float one = StackSag([](int) { return 1U; });
    const float twenty = StackSag([](int) { return 20U; });
    ASSERT_GT(one - twenty, 0.05F);
    struct Case
    {
        const char* name;
        void (*beside)(Kit&);
        bool stackHasTwenty; // box 3 of the stack asks for twenty, the rest for one
        bool expectTwenty;
    };
    const Case cases[] = {
        {"a lone kinematic body of twenty", [](Kit& kit) { LoneBody(kit, 20)->RaiseBodyFlag(kKitBodyKinematic); }, false, false},
        {"a lone body of twenty, made and released", [](Kit& kit) { kit.scene->ReleaseActor(*LoneBody(kit, 20)); }, true, true},
        {"a lone body of one, made and released", [](Kit& kit) { kit.scene->ReleaseActor(*LoneBody(kit, 1)); }, true, true},
        {"a lone body of one kept and one of twenty released",
         [](Kit& kit) {
             LoneBody(kit, 1);
             kit.scene->ReleaseActor(*LoneBody(kit, 20));
         },
         true, true},
    };
    for (const Case& c : cases)
    {
        const float sag = StackSag([&c](int i) { return c.stackHasTwenty && i == 3 ? 20U : 1U; }, c.beside);
        EXPECT_NEAR(sag, c.expectTwenty ? twenty : one, 0.2F * one) << c.name;
    }
}

// A step starts its tick's simulated bodies in its own pass and its
// kinematic ones at the tick, once Bullet gave them their speeds towards
// their targets: a crate on a platform speeding up gently holds by static
// friction, which the platform taken as standing still would not give.
TEST(PhysicsKitSolver, ACrateHoldsOnAKinematicPlatformSpeedingUp)
{
    constexpr float kTick = 1.0F / 64.0F;
    constexpr float kAcceleration = 2.0F; // beyond what dynamic friction 0.1 gives, within static 1.0
    for (const int32_t method : {kKitTimeStepFixed, kKitTimeStepVariable})
    {
        Kit kit;
        ASSERT_TRUE(kit.scene->SetTiming(kTick, 8, method));
        PhysicsKitMaterialDesc grippy;
        grippy.staticFriction = 1.0F;
        grippy.dynamicFriction = 0.1F;
        const uint16_t material = kit.scene->CreateMaterial(grippy)->GetMaterialIndex();
        PhysicsKitShapeDesc deck = Kit::Box(Vector3f(10, 0.5F, 5));
        deck.materialIndex = material;
        PhysicsKitActor* platform = Body(kit, deck, Kit::At(Vector3f(0, -0.5F, 0)));
        platform->RaiseBodyFlag(kKitBodyKinematic);
        PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
        box.materialIndex = material;
        const float skin = kit.sdk->GetParameter(kKitParameterSkinWidth);
        PhysicsKitActor* crate = Body(kit, box, Kit::At(Vector3f(0, 0.5F - skin, 0)));
        kit.Step(kTick, 16); // settles
        const float crateStart = crate->GetGlobalPosition().x;
        for (int tick = 1; tick <= 64; ++tick)
        {
            const float t = static_cast<float>(tick) * kTick;
            ASSERT_TRUE(platform->MoveGlobalPosition(Vector3f(0.5F * kAcceleration * t * t, -0.5F, 0)));
            kit.Step(kTick);
        }
        const float carried = platform->GetGlobalPosition().x;
        ASSERT_NEAR(carried, 0.5F * kAcceleration, 1e-3F) << method;
        EXPECT_NEAR(crate->GetGlobalPosition().x - crateStart, carried, 0.1F * carried) << method;
    }
}

namespace
{
// A unit box resting on a 25 degree slope that falls along -x, the box's
// and the ground's shapes taking the two materials.
struct KitSlopeScene
{
    static constexpr float kSlope = 25.0F * 3.14159265F / 180.0F;
    Kit kit;
    Vector3f down{-std::cos(kSlope), -std::sin(kSlope), 0.0F};
    Vector3f start;
    PhysicsKitActor* crate = nullptr;

    KitSlopeScene(const PhysicsKitMaterialDesc& boxMaterial, const PhysicsKitMaterialDesc& groundMaterial,
                  PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)))
    {
        const Quaternionf tilt(0.0F, 0.0F, std::sin(kSlope * 0.5F), std::cos(kSlope * 0.5F));
        const Vector3f up(-std::sin(kSlope), std::cos(kSlope), 0.0F);
        PhysicsKitShapeDesc ground = Kit::Box(Vector3f(20, 0.5F, 5));
        ground.materialIndex = kit.scene->CreateMaterial(groundMaterial)->GetMaterialIndex();
        PhysicsKitActorDesc groundDesc;
        groundDesc.globalPose = Kit::At(Vector3f(0, 0, 0), tilt);
        groundDesc.shapes.push_back(ground);
        kit.scene->CreateActor(groundDesc);
        box.materialIndex = kit.scene->CreateMaterial(boxMaterial)->GetMaterialIndex();
        // Placed at rest, sunk by the skin width as it would rest: a box
        // placed higher falls onto the slope and meets it already sliding.
        const float skin = kit.sdk->GetParameter(kKitParameterSkinWidth);
        start = up * (1.0F - skin);
        crate = Body(kit, box, Kit::At(start, tilt));
    }
    // How far the box slid down the slope in two seconds.
    float Slid()
    {
        kit.Step(kStep, 100);
        return Dot(crate->GetGlobalPosition() - start, down);
    }
};

PhysicsKitMaterialDesc KitFriction(float staticFriction, float dynamicFriction)
{
    PhysicsKitMaterialDesc material;
    material.staticFriction = staticFriction;
    material.dynamicFriction = dynamicFriction;
    return material;
}
} // namespace

TEST(PhysicsKitSolver, StaticFrictionHoldsABoxOnASlopeThatDynamicFrictionLetsSlide)
{
    struct Case
    {
        float staticFriction, dynamicFriction;
        bool rests;
    };
    // tan 25 degrees is 0.466: static friction above it holds, below it does not.
    for (const Case& c : {Case{0.6F, 0.2F, true}, Case{0.2F, 0.2F, false}, Case{0.35F, 0.2F, false}})
    {
        SCOPED_TRACE(c.staticFriction);
        const PhysicsKitMaterialDesc material = KitFriction(c.staticFriction, c.dynamicFriction);
        KitSlopeScene slope(material, material);
        const float slid = slope.Slid();
        if (c.rests)
        {
            EXPECT_LT(std::fabs(slid), 0.02F);
            // Pushed down the slope, it slides on under the dynamic friction and speeds up.
            slope.crate->WakeUp(kKitDefaultWakeCounter);
            slope.crate->SetLinearVelocity(slope.down * 2.0F);
            slope.kit.Step(kStep, 25);
            EXPECT_GT(Dot(slope.crate->GetLinearVelocity(), slope.down), 2.5F);
        }
        else
            EXPECT_GT(slid, 1.0F);
    }
}

// A resting pair's points keep the friction they were given until a change
// of it. Whatever changes the pair's friction reaches them: the material's
// values or flags, the shape's material, a material released (its shapes
// take the default one). A capsule lying along the fall line cannot roll.
TEST(PhysicsKitSolver, AFrictionChangeReachesEveryPointOfAPairAlreadyResting)
{
    enum class Change
    {
        Values,
        Flags,
        ShapeMaterial,
        Released
    };
    for (Change change : {Change::Values, Change::Flags, Change::ShapeMaterial, Change::Released})
    {
        SCOPED_TRACE(static_cast<int>(change));
        constexpr float kRadius = 0.3F;
        PhysicsKitShapeDesc capsule;
        capsule.type = kKitShapeCapsule;
        capsule.radius = kRadius;
        capsule.height = 1.0F;
        // Its axis along the actor's x: down the slope.
        const float quarterTurn = 0.25F * 3.14159265F;
        capsule.localPose = Kit::At(Vector3f(0, 0, 0), Quaternionf(0.0F, 0.0F, std::sin(quarterTurn), std::cos(quarterTurn)));
        const PhysicsKitMaterialDesc grippy = KitFriction(0.8F, 0.8F);
        // Multiplied with the ground's 0.8: 0.04, far below the slope's 0.466.
        PhysicsKitMaterialDesc slippery = KitFriction(0.05F, 0.05F);
        slippery.frictionCombineMode = kKitCombineMultiply;
        KitSlopeScene slope(grippy, grippy, capsule);
        const Vector3f up(-std::sin(KitSlopeScene::kSlope), std::cos(KitSlopeScene::kSlope), 0.0F);
        slope.start = up * (0.5F + kRadius - slope.kit.sdk->GetParameter(kKitParameterSkinWidth));
        slope.crate->SetGlobalPosition(slope.start);
        // Released, the capsule's material gives way to the default one: make that slippery.
        PhysicsKitMaterial* defaultMaterial = slope.kit.scene->GetMaterialFromIndex(0);
        ASSERT_NE(defaultMaterial, nullptr);
        ASSERT_TRUE(defaultMaterial->LoadFromDesc(slippery));
        EXPECT_LT(std::fabs(slope.Slid()), 0.02F) << "held by 0.8";

        PhysicsKitShape* shape = slope.crate->GetShape(0);
        PhysicsKitMaterial* material = slope.kit.scene->GetMaterialFromIndex(shape->GetMaterial());
        ASSERT_NE(material, defaultMaterial);
        switch (change)
        {
            case Change::Values: ASSERT_TRUE(material->LoadFromDesc(slippery)); break;
            case Change::Flags: material->SetFlags(material->GetFlags() | kKitMaterialDisableFriction); break;
            case Change::ShapeMaterial:
                shape->SetMaterial(slope.kit.scene->CreateMaterial(slippery)->GetMaterialIndex());
                break;
            case Change::Released: slope.kit.scene->ReleaseMaterial(*material); break;
        }
        slope.crate->WakeUp(kKitDefaultWakeCounter);
        const Vector3f before = slope.crate->GetGlobalPosition();
        slope.kit.Step(kStep, 50);
        EXPECT_GT(Dot(slope.crate->GetGlobalPosition() - before, slope.down), 0.5F);
    }
}

TEST(PhysicsKitSolver, AnAnisotropicMaterialLetsABoxSlideAlongItsDirectionAndHoldsItAcross)
{
    // Friction 0.1 along the direction and 0.8 across it, in the frame of the
    // shape that has the material; the minimum of the two materials counts.
    struct Case
    {
        const char* name;
        Vector3f direction;
        bool onGround;
        bool slides;
    };
    const Case cases[] = {
        {"along the box's x, which points down the slope", Vector3f(1, 0, 0), false, true},
        {"along the box's z, across the slope", Vector3f(0, 0, 1), false, false},
        {"along the ground's x, down the slope", Vector3f(1, 0, 0), true, true},
        {"along the ground's z", Vector3f(0, 0, 1), true, false},
        {"along the box's y, the contact normal: no direction in the contact plane", Vector3f(0, 1, 0), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitMaterialDesc anisotropic = KitFriction(0.8F, 0.8F);
        anisotropic.staticFrictionV = 0.1F;
        anisotropic.dynamicFrictionV = 0.1F;
        anisotropic.directionOfAnisotropy = c.direction;
        anisotropic.flags = kKitMaterialAnisotropic;
        anisotropic.frictionCombineMode = kKitCombineMin;
        const PhysicsKitMaterialDesc plain = KitFriction(0.8F, 0.8F);
        KitSlopeScene slope(c.onGround ? plain : anisotropic, c.onGround ? anisotropic : plain);
        const float slid = slope.Slid();
        if (c.slides)
            EXPECT_GT(slid, 3.0F);
        else
            EXPECT_LT(std::fabs(slid), 0.02F);
        // Nothing turns the box aside: it moves down the slope or not at all.
        EXPECT_NEAR(slope.crate->GetGlobalPosition().z, 0.0F, 0.02F);
    }
}

TEST(PhysicsKitSolver, ABoxPushedAcrossItsMaterialsDirectionStopsSoonerThanAlongIt)
{
    // A box turned a quarter about y, its material's direction its own x:
    // along world z the friction is 0.05, along world x it is 0.8.
    auto slide = [](Vector3f push) {
        Kit kit;
        PhysicsKitMaterialDesc material = KitFriction(0.8F, 0.8F);
        material.staticFrictionV = 0.05F;
        material.dynamicFrictionV = 0.05F;
        material.flags = kKitMaterialAnisotropic;
        material.frictionCombineMode = kKitCombineMin;
        kit.Static(Kit::Box(Vector3f(20, 0.5F, 20)), Vector3f(0, -0.5F, 0));
        PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
        box.materialIndex = kit.scene->CreateMaterial(material)->GetMaterialIndex();
        const float s = std::sqrt(0.5F);
        PhysicsKitActor* crate = Body(kit, box, Kit::At(Vector3f(0, 0.5F, 0), Quaternionf(0.0F, s, 0.0F, s)));
        kit.Step(kStep, 5);
        crate->SetLinearVelocity(push);
        kit.Step(kStep, 100);
        return crate->GetGlobalPosition();
    };
    // 3 units/s against 0.05 g: 5 units in two seconds; against 0.8 g:
    // stopped after 0.6 (0.85 in Bullet, which meets the push a step late).
    const Vector3f along = slide(Vector3f(0, 0, 3));
    const Vector3f across = slide(Vector3f(3, 0, 0));
    EXPECT_GT(along.z, 4.5F);
    EXPECT_NEAR(across.x, 0.85F, 0.15F);
    // Neither push is turned aside.
    EXPECT_NEAR(along.x, 0.0F, 0.02F);
    EXPECT_NEAR(across.z, 0.0F, 0.02F);
}

// A sled on two runners of one body with different materials: one
// anisotropic (0.05 along the sled's x, 0.8 across it), one without
// friction. Each runner's points take their own shape's material and
// directions, whichever runner comes first in the body.
TEST(PhysicsKitSolver, EachShapeOfABodyGivesItsOwnContactPointsTheirFriction)
{
    for (int anisotropicRunner : {0, 1})
    {
        SCOPED_TRACE(anisotropicRunner);
        struct Sled
        {
            Kit kit;
            PhysicsKitActor* body = nullptr;
        };
        auto pushed = [anisotropicRunner](Sled& sled, Vector3f push) {
            PhysicsKitShapeDesc ground = Kit::Box(Vector3f(20, 0.5F, 20));
            ground.materialIndex = sled.kit.scene->CreateMaterial(KitFriction(0.8F, 0.8F))->GetMaterialIndex();
            PhysicsKitActorDesc groundDesc;
            groundDesc.globalPose = Kit::At(Vector3f(0, -0.5F, 0));
            groundDesc.shapes.push_back(ground);
            sled.kit.scene->CreateActor(groundDesc);
            PhysicsKitMaterialDesc anisotropic = KitFriction(0.8F, 0.8F);
            anisotropic.staticFrictionV = 0.05F;
            anisotropic.dynamicFrictionV = 0.05F;
            anisotropic.directionOfAnisotropy = Vector3f(1, 0, 0);
            anisotropic.flags = kKitMaterialAnisotropic;
            anisotropic.frictionCombineMode = kKitCombineMin;
            PhysicsKitMaterialDesc frictionless = KitFriction(0.0F, 0.0F);
            frictionless.frictionCombineMode = kKitCombineMin;
            const uint16_t materials[2] = {sled.kit.scene->CreateMaterial(anisotropic)->GetMaterialIndex(),
                                           sled.kit.scene->CreateMaterial(frictionless)->GetMaterialIndex()};
            std::vector<PhysicsKitShapeDesc> runners;
            for (int i = 0; i < 2; ++i)
            {
                PhysicsKitShapeDesc runner = Kit::Box(Vector3f(0.5F, 0.25F, 0.5F));
                runner.localPose.position = Vector3f(0, 0, i == 0 ? -1.0F : 1.0F);
                runner.materialIndex = materials[i == anisotropicRunner ? 0 : 1];
                runners.push_back(runner);
            }
            sled.body = sled.kit.Dynamic(runners, Vector3f(0, 0.25F, 0));
            sled.kit.Step(kStep, 5);
            sled.body->SetLinearVelocity(push);
        };

        // Across the runners only the anisotropic one brakes, with about half
        // the weight on it: 3 units/s stop after about 1.1 (6 units in the two
        // seconds if neither braked).
        Sled across;
        pushed(across, Vector3f(0, 0, 3));
        across.kit.Step(kStep, 100);
        EXPECT_LT(std::fabs(across.body->GetLinearVelocity().z), 0.05F);
        EXPECT_GT(across.body->GetGlobalPosition().z, 0.9F);
        EXPECT_LT(across.body->GetGlobalPosition().z, 2.0F);

        // Along them its 0.05 barely slows the sled.
        Sled along;
        pushed(along, Vector3f(3, 0, 0));
        along.kit.Step(kStep, 10);
        EXPECT_GT(along.body->GetLinearVelocity().x, 2.8F);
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
