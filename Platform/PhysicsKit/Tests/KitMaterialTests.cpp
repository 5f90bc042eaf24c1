/*
 * Checks how materials turn into the friction and restitution of contacts, by stepping small
 * scenes and reading back contact points or body motion. The tests create materials in a scene,
 * hand their indices to shape descriptions and then step, since the mixed values are read from the
 * contact points of the stepped scene. Other tests cover reused indices, refused descriptions, the
 * bounce threshold, and materials changed between steps in two scenes that run side by side.
 */
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// One value goes into all three coefficients and one mode into both combine modes, so a single
// expected number serves friction and restitution alike. The mode is a plain integer, which lets a
// test pass one that is refused, such as 4.
PhysicsKitMaterialDesc Material(float value, int32_t mode, uint32_t flags = 0)
{
    PhysicsKitMaterialDesc desc;
    desc.dynamicFriction = value;
    desc.staticFriction = value;
    desc.restitution = value;
    desc.frictionCombineMode = mode;
    desc.restitutionCombineMode = mode;
    desc.flags = flags;
    return desc;
}

// A box resting on a ground box; the friction and restitution of their contact.
bool ContactValues(Kit& kit, uint16_t groundMaterial, uint16_t boxMaterial, float& friction, float& restitution)
{
    // Box takes half extents: the ground's top is at -0.5 + 0.5 = 0 and the box's underside at 0.5
    // - 0.5 = 0, so the two touch from the first step.
    PhysicsKitShapeDesc ground = Kit::Box(Vector3f(5, 0.5F, 5));
    ground.materialIndex = groundMaterial;
    PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    box.materialIndex = boxMaterial;
    kit.Static(ground, Vector3f(0, -0.5F, 0));
    kit.Dynamic(box, Vector3f(0, 0.5F, 0));
    kit.Step(1.0F / 60.0F, 3);
    std::vector<PhysicsKitContactPoint> points;
    kit.scene->GetContactPoints(points);
    // Without a contact the outputs keep the caller's values, so they mean something only after a
    // true result.
    if (points.empty())
        return false;
    friction = points[0].friction;
    restitution = points[0].restitution;
    return true;
}
}

TEST(PhysicsKitMaterial, CombineModesMixTwoMaterialsPerContact)
{
    struct Case { int32_t mode; float expected; };
    // For 0.2 and 0.6: average 0.8 / 2 = 0.4, minimum 0.2, product 0.12, maximum 0.6. The four
    // results differ, so a mixed-up mode shows.
    const Case cases[] = {{kKitCombineAverage, 0.4F}, {kKitCombineMin, 0.2F}, {kKitCombineMultiply, 0.12F}, {kKitCombineMax, 0.6F}};
    for (const Case& c : cases)
    {
        // A fresh scene for each mode: ContactValues puts its boxes at the same place each time,
        // and in a shared scene the first point could belong to an earlier case.
        Kit kit;
        // The mode of one material decides when the other averages.
        PhysicsKitMaterial* low = kit.scene->CreateMaterial(Material(0.2F, c.mode));
        PhysicsKitMaterial* high = kit.scene->CreateMaterial(Material(0.6F, kKitCombineAverage));
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        float friction = -1.0F, restitution = -1.0F;
        ASSERT_TRUE(ContactValues(kit, low->GetMaterialIndex(), high->GetMaterialIndex(), friction, restitution)) << c.mode;
        EXPECT_NEAR(friction, c.expected, 1e-6F) << c.mode;
        EXPECT_NEAR(restitution, c.expected, 1e-6F) << c.mode;
    }
}

TEST(PhysicsKitMaterial, FlagSixteenMeansNoFriction)
{
    Kit kit;
    // Mixed by the rough material's maximum mode, 0 and 1 would give 1. The expected 0 therefore
    // shows that the flag outranks the combine mode.
    PhysicsKitMaterial* slippery = kit.scene->CreateMaterial(Material(0.0F, kKitCombineAverage, kKitMaterialDisableFriction));
    PhysicsKitMaterial* rough = kit.scene->CreateMaterial(Material(1.0F, kKitCombineMax));
    float friction = -1.0F, restitution = -1.0F;
    ASSERT_TRUE(ContactValues(kit, rough->GetMaterialIndex(), slippery->GetMaterialIndex(), friction, restitution));
    EXPECT_EQ(friction, 0.0F);

    // A box sliding on the rough ground with the frictionless material keeps its speed.
    Kit sliding;
    PhysicsKitMaterial* ground = sliding.scene->CreateMaterial(Material(1.0F, kKitCombineMax));
    // Same coefficients and mode as the ground material; the flag is the one difference, so it
    // alone explains why puck and brick move differently.
    PhysicsKitMaterial* ice = sliding.scene->CreateMaterial(Material(1.0F, kKitCombineMax, kKitMaterialDisableFriction));
    PhysicsKitShapeDesc floor = Kit::Box(Vector3f(50, 0.5F, 50));
    floor.materialIndex = ground->GetMaterialIndex();
    sliding.Static(floor, Vector3f(0, -0.5F, 0));
    PhysicsKitShapeDesc puckShape = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    puckShape.materialIndex = ice->GetMaterialIndex();
    PhysicsKitActor* puck = sliding.Dynamic(puckShape, Vector3f(0, 0.5F, 0));
    PhysicsKitShapeDesc brickShape = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    brickShape.materialIndex = ground->GetMaterialIndex();
    PhysicsKitActor* brick = sliding.Dynamic(brickShape, Vector3f(0, 0.5F, 10));
    puck->SetLinearVelocity(Vector3f(3, 0, 0));
    brick->SetLinearVelocity(Vector3f(3, 0, 0));
    // Half a second. With friction 1 the brick loses about 9.8 m/s per second, so its 3 m/s are
    // gone after roughly 0.3 s.
    sliding.Step(1.0F / 60.0F, 30);
    EXPECT_NEAR(puck->GetLinearVelocity().x, 3.0F, 0.05F);
    EXPECT_LT(brick->GetLinearVelocity().x, 0.5F);
}

TEST(PhysicsKitMaterial, IndicesAreReusedAndIndexZeroStays)
{
    Kit kit;
    PhysicsKitMaterial* defaults = kit.scene->GetMaterialFromIndex(0);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetMaterialIndex(), 0);
    PhysicsKitMaterial* one = kit.scene->CreateMaterial(Material(0.0F, kKitCombineAverage));
    PhysicsKitMaterial* two = kit.scene->CreateMaterial(Material(0.0F, kKitCombineAverage, kKitMaterialDisableFriction));
    EXPECT_EQ(one->GetMaterialIndex(), 1);
    EXPECT_EQ(two->GetMaterialIndex(), 2);
    kit.scene->ReleaseMaterial(*one);
    // A released index resolves to the default material instead of null, and the next material
    // created takes the freed index 1 rather than 3.
    EXPECT_EQ(kit.scene->GetMaterialFromIndex(1), defaults);
    EXPECT_EQ(kit.scene->CreateMaterial(Material(0.3F, kKitCombineMin))->GetMaterialIndex(), 1);
    // Releasing the default material has no effect: index 0 must go on resolving to the same
    // object.
    kit.scene->ReleaseMaterial(*defaults);
    EXPECT_EQ(kit.scene->GetMaterialFromIndex(0), defaults);

    // Refused descriptions: nothing is created, nothing changes.
    EXPECT_EQ(kit.scene->CreateMaterial(Material(-0.1F, kKitCombineAverage)), nullptr);
    EXPECT_EQ(kit.scene->CreateMaterial(Material(0.1F, 4)), nullptr);
    // Valid apart from the restitution set next, so a value above 1 is the sole reason for the
    // refusal.
    PhysicsKitMaterialDesc bouncy = Material(0.5F, kKitCombineAverage);
    bouncy.restitution = 1.5F;
    EXPECT_EQ(kit.scene->CreateMaterial(bouncy), nullptr);
    // The refused description carries no flags, so finding the flag still set afterwards shows
    // that the load did not overwrite it.
    EXPECT_FALSE(two->LoadFromDesc(bouncy));
    PhysicsKitMaterialDesc saved;
    two->SaveToDesc(saved);
    EXPECT_EQ(saved.flags, (uint32_t)kKitMaterialDisableFriction);
}

TEST(PhysicsKitMaterial, ContactsSlowerThanTheBounceThresholdDoNotBounce)
{
    // The landing speed of about 4.4 lies between the two limits: above 2, so the ball bounces,
    // and below 10, so it stays down.
    for (float threshold : {-2.0F, -10.0F})
    {
        Kit kit;
        ASSERT_TRUE(kit.sdk->SetParameter(kKitParameterBounceThreshold, threshold));
        PhysicsKitMaterial* bouncy = kit.scene->CreateMaterial(Material(1.0F, kKitCombineMax));
        PhysicsKitShapeDesc floor = Kit::Box(Vector3f(5, 0.5F, 5));
        floor.materialIndex = bouncy->GetMaterialIndex();
        kit.Static(floor, Vector3f(0, -0.5F, 0));
        PhysicsKitShapeDesc ballShape = Kit::Sphere(0.25F);
        ballShape.materialIndex = bouncy->GetMaterialIndex();
        PhysicsKitActor* ball = kit.Dynamic(ballShape, Vector3f(0, 1.25F, 0)); // lands at about 4.4 m/s
        float highestAfterLanding = 0.0F;
        bool landed = false;
        // One second in all: the fall of 1 unit takes about 0.45 s, which leaves time for a full
        // rebound to its top.
        for (int i = 0; i < 120; ++i)
        {
            kit.Step(1.0F / 120.0F);
            float y = ball->GetGlobalPosition().y;
            // The ball rests at y = 0.25. At 4.4 m/s it moves about 0.037 per step, less than the
            // 0.05 window, so a step cannot skip the landing. Heights count from then on;
            // otherwise the starting height of 1.25 would be the maximum.
            landed |= y < 0.3F;
            if (landed)
                highestAfterLanding = std::max(highestAfterLanding, y);
        }
        ASSERT_TRUE(landed);
        if (threshold == -2.0F)
            EXPECT_GT(highestAfterLanding, 0.6F);
        else
            EXPECT_LT(highestAfterLanding, 0.3F);
    }
}

// A new contact point takes what its two materials give at the time, in its
// own scene: after a material changes, after a shape is given another, and
// with two scenes whose default materials differ stepped in turn. The
// restitution shows it (the solve chooses no restitution again).
TEST(PhysicsKitMaterial, NewPointsTakeTheirScenesMaterialsAsTheyAreNow)
{
    Kit kit;
    PhysicsKitSceneDesc desc;
    desc.gravity = Vector3f(0, -9.81F, 0);
    PhysicsKitScene* other = kit.sdk->CreateScene(desc);
    ASSERT_NE(other, nullptr);
    other->SetTiming(1.0F, 8, kKitTimeStepVariable);
    PhysicsKitScene* scenes[2] = {kit.scene, other};
    PhysicsKitShape* boxes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        PhysicsKitActorDesc ground;
        ground.shapes.push_back(Kit::Box(Vector3f(5, 0.5F, 5)));
        ground.globalPose = Kit::At(Vector3f(0, -0.5F, 0));
        ASSERT_NE(scenes[i]->CreateActor(ground), nullptr);
        // The actor description holds a pointer to this local, so it has to live until CreateActor
        // returns.
        PhysicsKitBodyDesc body;
        body.mass = 1.0F;
        body.wakeUpCounter = 1000.0F; // awake throughout: its points are found anew each tick
        PhysicsKitActorDesc box;
        box.shapes.push_back(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)));
        box.globalPose = Kit::At(Vector3f(0, 0.5F, 0));
        box.body = &body;
        PhysicsKitActor* actor = scenes[i]->CreateActor(box);
        ASSERT_NE(actor, nullptr);
        boxes[i] = actor->GetShape(0);
    }
    PhysicsKitMaterial* springy[2] = {scenes[0]->CreateMaterial(Material(0.9F, kKitCombineMax)),
                                      scenes[1]->CreateMaterial(Material(0.3F, kKitCombineMin))};
    ASSERT_NE(springy[0], nullptr);
    ASSERT_NE(springy[1], nullptr);
    struct Case
    {
        float defaults[2];  // each scene's default restitution
        bool boxSpringy[2]; // whether the box has the scene's other material
        float expected[2];
    };
    // The box's own material sets the mode: in the third row max(0.9, 0.5) = 0.9. In the fourth,
    // min(0.3, 0.2) = 0.2 equals the plain default, so the last row raises the default to 0.8,
    // where the minimum gives 0.3 and the two can be told apart.
    const Case cases[] = {
        {{0.1F, 0.7F}, {false, false}, {0.1F, 0.7F}},
        {{0.5F, 0.2F}, {false, false}, {0.5F, 0.2F}},
        {{0.5F, 0.2F}, {true, false}, {0.9F, 0.2F}},
        {{0.5F, 0.2F}, {true, true}, {0.9F, 0.2F}},
        {{0.4F, 0.8F}, {false, true}, {0.4F, 0.3F}},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 2; ++i)
        {
            // Starts from the current values, so that the load changes the restitution and leaves
            // friction, modes and flags as they were.
            PhysicsKitMaterialDesc defaults;
            scenes[i]->GetMaterialFromIndex(0)->SaveToDesc(defaults);
            defaults.restitution = c.defaults[i];
            ASSERT_TRUE(scenes[i]->GetMaterialFromIndex(0)->LoadFromDesc(defaults));
            boxes[i]->SetMaterial(c.boxSpringy[i] ? springy[i]->GetMaterialIndex() : 0);
        }
        // The scenes take turns within each round, so material values carried over from one scene
        // to the other would show in the results.
        for (int step = 0; step < 2; ++step)
            for (PhysicsKitScene* scene : scenes)
            {
                scene->Simulate(1.0F / 60.0F);
                scene->FetchResults(true);
            }
        for (int i = 0; i < 2; ++i)
        {
            std::vector<PhysicsKitContactPoint> points;
            scenes[i]->GetContactPoints(points);
            // With no points the loop below would check nothing and pass.
            ASSERT_FALSE(points.empty()) << "scene " << i;
            for (const PhysicsKitContactPoint& p : points)
                EXPECT_FLOAT_EQ(p.restitution, c.expected[i]) << "scene " << i << ", defaults " << c.defaults[0] << "/" << c.defaults[1];
        }
    }
    // Created directly from the sdk by this test, so it is released here, while the kit is still
    // alive.
    kit.sdk->ReleaseScene(*other);
}
