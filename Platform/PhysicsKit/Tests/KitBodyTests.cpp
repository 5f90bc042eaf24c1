#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
}

TEST(PhysicsKitBody, DampingOfAnySizeIsKeptAndActsAsSuch)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    ASSERT_TRUE(body->SetLinearDamping(5.0F));
    ASSERT_TRUE(body->SetAngularDamping(12.0F));
    EXPECT_EQ(body->GetLinearDamping(), 5.0F);
    EXPECT_EQ(body->GetAngularDamping(), 12.0F);
    body->SetLinearVelocity(Vector3f(10, 0, 0));
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    kit.Step(0.02F, 50); // one second: dv/dt = -5 v gives 10 e^-5
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0F * std::exp(-5.0F), 1e-3F);
    EXPECT_NEAR(body->GetAngularVelocity().y, std::exp(-12.0F), 1e-4F);
    PhysicsKitBodyDesc saved;
    ASSERT_TRUE(body->SaveBodyDesc(saved));
    EXPECT_EQ(saved.linearDamping, 5.0F);
}

// An undamped body in free flight keeps its speed to the bit, and its spin
// but for the rounding of Bullet's gyroscopic term, and still moves by them:
// the world's motion pass leaves out only the damping.
TEST(PhysicsKitBody, AnUndampedBodyKeepsItsSpeedsExactlyAndMovesByThem)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    ASSERT_TRUE(body->SetLinearDamping(0.0F));
    ASSERT_TRUE(body->SetAngularDamping(0.0F));
    const Vector3f linear(3.0F, -1.5F, 0.7F);
    const Vector3f angular(0.0F, 0.9F, 0.0F);
    body->SetLinearVelocity(linear);
    body->SetAngularVelocity(angular);
    kit.Step(0.02F, 25);
    EXPECT_EQ(FloatBits(body->GetLinearVelocity().x), FloatBits(linear.x));
    EXPECT_EQ(FloatBits(body->GetLinearVelocity().y), FloatBits(linear.y));
    EXPECT_EQ(FloatBits(body->GetLinearVelocity().z), FloatBits(linear.z));
    EXPECT_NEAR(body->GetAngularVelocity().y, angular.y, 1e-5F);
    EXPECT_NEAR(body->GetGlobalPosition().x, 1.5F, 1e-4F);
    EXPECT_NEAR(body->GetGlobalPosition().y, -0.75F, 1e-4F);
    EXPECT_NEAR(body->GetGlobalPosition().z, 0.35F, 1e-4F);
}

// Bodies asleep at rest keep their poses to the bit tick after tick, also
// across changes of the tick's length; one placed while asleep, then woken,
// falls from its new place and comes to rest on the ground again.
TEST(PhysicsKitBody, ASleepingBodyStaysPutAndOnePlacedAsleepFallsFromItsNewPlaceOnceWoken)
{
    Kit kit(Vector3f(0, -9.81F, 0));
    ASSERT_NE(kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0)), nullptr);
    PhysicsKitActor* still = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(-3, 0.5F, 0));
    PhysicsKitActor* moved = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(3, 0.5F, 0));
    kit.Step(0.02F, 100);
    ASSERT_TRUE(still->IsSleeping());
    ASSERT_TRUE(moved->IsSleeping());
    const PhysicsKitPose rest = still->GetGlobalPose();
    ASSERT_TRUE(moved->SetGlobalPosition(Vector3f(3, 3.0F, 0)));
    kit.Step(0.02F, 5);
    kit.Step(0.01F, 5);
    EXPECT_TRUE(still->IsSleeping());
    const PhysicsKitPose now = still->GetGlobalPose();
    EXPECT_EQ(FloatBits(now.position.x), FloatBits(rest.position.x));
    EXPECT_EQ(FloatBits(now.position.y), FloatBits(rest.position.y));
    EXPECT_EQ(FloatBits(now.rotation.w), FloatBits(rest.rotation.w));
    EXPECT_NEAR(moved->GetGlobalPosition().y, 3.0F, 1e-5F);
    moved->WakeUp(kKitDefaultWakeCounter);
    kit.Step(0.02F, 10);
    EXPECT_LT(moved->GetGlobalPosition().y, 2.9F); // a fifth of a second of falling: about 0.2
    kit.Step(0.02F, 100);
    EXPECT_NEAR(moved->GetGlobalPosition().y, 0.5F, 0.05F);
    EXPECT_NEAR(moved->GetGlobalPosition().x, 3.0F, 1e-3F);
}

TEST(PhysicsKitBody, TheWakeCounterKeepsItsValueAndARestingBodySleepsAfterIt)
{
    EXPECT_EQ(FloatBits(0.39999998F), 0x3ECCCCCCU);
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    body->WakeUp(0.39999998F);
    EXPECT_EQ(FloatBits(body->GetWakeCounter()), 0x3ECCCCCCU);
    EXPECT_FALSE(body->IsSleeping());
    // At rest, the counter runs down with the steps and the body sleeps once it is used up.
    kit.Step(0.02F, 10);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_NEAR(body->GetWakeCounter(), 0.2F, 0.025F);
    kit.Step(0.02F, 15);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_EQ(body->GetWakeCounter(), 0.0F);
    body->WakeUp(kKitDefaultWakeCounter);
    EXPECT_FALSE(body->IsSleeping());
    body->PutToSleep();
    EXPECT_TRUE(body->IsSleeping());
    // A push with wake-up wakes it.
    EXPECT_TRUE(body->AddForce(Vector3f(0, 0, 100), kKitForce, true));
    EXPECT_FALSE(body->IsSleeping());
    kit.Step(0.02F);
    EXPECT_GT(body->GetLinearVelocity().z, 0.0F);
}

TEST(PhysicsKitBody, TheActorPoseStaysApartFromTheCentreOfMass)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitShapeDesc box = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    box.localPose.position = Vector3f(1, 0, 0);
    PhysicsKitBodyDesc body;
    body.mass = 2.0F;
    PhysicsKitActorDesc desc;
    desc.body = &body;
    desc.shapes.push_back(box);
    desc.globalPose.position = Vector3f(5, 0, 0);
    PhysicsKitActor* actor = kit.scene->CreateActor(desc);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetMass(), 2.0F);
    EXPECT_NEAR(actor->GetCMassLocalPose().position.x, 1.0F, 1e-6F);
    EXPECT_NEAR(actor->GetCMassGlobalPosition().x, 6.0F, 1e-6F);
    EXPECT_NEAR(actor->GetGlobalPosition().x, 5.0F, 1e-6F);
    // The box still sits at its own place: a ray meets its face at x = 5.5.
    PhysicsKitRaycastHit hit;
    ASSERT_NE(kit.scene->RaycastClosestShape(KitRay(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_NEAR(hit.distance, 5.5F, 1e-5F);
    // A pose write moves the actor frame; the centre follows at its offset.
    ASSERT_TRUE(actor->SetGlobalPosition(Vector3f(0, 3, 0)));
    EXPECT_NEAR(actor->GetGlobalPosition().y, 3.0F, 1e-6F);
    EXPECT_NEAR(actor->GetCMassGlobalPosition().x, 1.0F, 1e-6F);
    // Spinning about the centre of mass turns the actor's origin around it.
    actor->SetAngularVelocity(Vector3f(0, 0, 3.14159265F));
    kit.Step(0.01F, 100);
    EXPECT_NEAR(actor->GetCMassGlobalPosition().x, 1.0F, 1e-3F);
    EXPECT_NEAR(actor->GetGlobalPosition().x, 2.0F, 2e-2F);
}

TEST(PhysicsKitBody, MassComesFromShapesByVolume)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitShapeDesc big = Kit::Box(Vector3f(1, 1, 1));
    PhysicsKitShapeDesc small = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    small.localPose.position = Vector3f(9, 0, 0);
    PhysicsKitShapeDesc trigger = Kit::Sphere(5.0F);
    trigger.flags = kKitShapeTriggerFlags;
    PhysicsKitActor* actor = kit.Dynamic(std::vector<PhysicsKitShapeDesc>{big, small, trigger}, Vector3f(0, 0, 0), 9.0F);
    ASSERT_TRUE(actor->UpdateMassFromShapes(0.0F, 9.0F));
    EXPECT_NEAR(actor->GetMass(), 9.0F, 1e-5F);
    // Volumes 8 and 1: the centre lies 1/9 of the way to the small box.
    EXPECT_NEAR(actor->GetCMassLocalPose().position.x, 1.0F, 1e-5F);
    ASSERT_TRUE(actor->UpdateMassFromShapes(2.0F, 0.0F));
    EXPECT_NEAR(actor->GetMass(), 18.0F, 1e-4F);
    EXPECT_FALSE(actor->UpdateMassFromShapes(0.0F, 0.0F));
}

TEST(PhysicsKitBody, KinematicSwitchKeepsThePoseAndKinematicMovesPushBodies)
{
    Kit kit;
    kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
    PhysicsKitActor* pusher = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0.5F, 0));
    PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(2, 0.5F, 0));
    pusher->RaiseBodyFlag(kKitBodyKinematic);
    EXPECT_TRUE(pusher->ReadBodyFlag(kKitBodyKinematic));
    EXPECT_NEAR(pusher->GetGlobalPosition().y, 0.5F, 1e-6F);
    // Kinematic bodies ignore forces and gravity.
    EXPECT_FALSE(pusher->AddForce(Vector3f(100, 0, 0), kKitForce, true));
    for (int i = 1; i <= 60; ++i)
    {
        ASSERT_TRUE(pusher->MoveGlobalPosition(Vector3f(i * 0.05F, 0.5F, 0)));
        kit.Step(1.0F / 60.0F);
    }
    EXPECT_NEAR(pusher->GetGlobalPosition().x, 3.0F, 1e-5F);
    EXPECT_NEAR(pusher->GetGlobalPosition().y, 0.5F, 1e-5F);
    EXPECT_GT(ball->GetGlobalPosition().x, 3.5F);

    pusher->ClearBodyFlag(kKitBodyKinematic);
    EXPECT_FALSE(pusher->MoveGlobalPosition(Vector3f(0, 0, 0)));
    pusher->SetGlobalPosition(Vector3f(-5, 3, 0));
    kit.Step(0.02F, 10);
    EXPECT_LT(pusher->GetGlobalPosition().y, 3.0F);
}

TEST(PhysicsKitBody, FlagsDisableGravityAndLockAxes)
{
    Kit kit;
    PhysicsKitActor* floating = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 10, 0));
    PhysicsKitActor* locked = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(5, 10, 0));
    floating->RaiseBodyFlag(kKitBodyDisableGravity);
    locked->RaiseBodyFlag(kKitBodyFrozenPositionY | kKitBodyFrozenRotationZ);
    locked->SetLinearVelocity(Vector3f(1, 1, 0));
    kit.Step(0.02F, 20);
    EXPECT_NEAR(floating->GetGlobalPosition().y, 10.0F, 1e-5F);
    EXPECT_NEAR(locked->GetGlobalPosition().y, 10.0F, 1e-5F);
    EXPECT_GT(locked->GetGlobalPosition().x, 5.2F);
    floating->ClearBodyFlag(kKitBodyDisableGravity);
    floating->WakeUp(kKitDefaultWakeCounter);
    kit.Step(0.02F, 5);
    EXPECT_LT(floating->GetGlobalPosition().y, 10.0F);
    PhysicsKitBodyDesc saved;
    ASSERT_TRUE(locked->SaveBodyDesc(saved));
    EXPECT_EQ(saved.flags, (uint32_t)(kKitBodyDefaultFlags | kKitBodyFrozenPositionY | kKitBodyFrozenRotationZ));
}

TEST(PhysicsKitBody, OneStepAdvancesExactlyItsTimeAndAZeroStepStillFindsContacts)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    body->SetLinearVelocity(Vector3f(1, 0, 0));
    kit.Step(0.37F);
    EXPECT_NEAR(body->GetGlobalPosition().x, 0.37F, 1e-5F);
    EXPECT_TRUE(kit.scene->FetchResults(true) == false); // nothing pending after the fetch

    // Time standing still: a moved body's contacts still appear.
    kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(10, 0, 0));
    body->SetLinearVelocity(Vector3f(0, 0, 0));
    body->SetGlobalPosition(Vector3f(8.6F, 0, 0));
    std::vector<PhysicsKitContactPoint> points;
    kit.scene->GetContactPoints(points);
    EXPECT_TRUE(points.empty());
    ASSERT_TRUE(kit.scene->Simulate(0.0F));
    EXPECT_TRUE(kit.scene->FetchResults(true));
    kit.scene->GetContactPoints(points);
    EXPECT_FALSE(points.empty());
    EXPECT_NEAR(body->GetGlobalPosition().x, 8.6F, 1e-6F);
}

TEST(PhysicsKitBody, ReleasedShapesLeaveTheBodyAndItsQueries)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitShapeDesc second = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    second.localPose.position = Vector3f(0, 0, 5);
    PhysicsKitActor* body = kit.Dynamic(std::vector<PhysicsKitShapeDesc>{Kit::Sphere(0.5F), second}, Vector3f(0, 0, 0));
    ASSERT_EQ(body->GetShapeCount(), 2U);
    PhysicsKitRaycastHit hit;
    ASSERT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), kKitAllShapes, hit, ~0U, 100.0F, 0), body->GetShape(1));
    body->ReleaseShape(*body->GetShape(1));
    EXPECT_EQ(body->GetShapeCount(), 1U);
    ASSERT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), kKitAllShapes, hit, ~0U, 100.0F, 0), body->GetShape(0));
    EXPECT_NEAR(hit.distance, 9.5F, 1e-5F);
    PhysicsKitShape* added = body->CreateShape(second);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(kit.scene->RaycastClosestShape(KitRay(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), kKitAllShapes, hit, ~0U, 100.0F, 0), added);
    kit.Step(0.02F, 3);
}

namespace
{
// The corners of a cube of half size 0.1 around a ball's centre.
std::vector<Vector3f> CubeCorners()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f((i & 1) ? 0.1F : -0.1F, (i & 2) ? 0.1F : -0.1F, (i & 4) ? 0.1F : -0.1F));
    return points;
}

// A cube skeleton of those corners.
PhysicsKitCCDSkeleton* CubeSkeleton(Kit& kit)
{
    const std::vector<Vector3f> points = CubeCorners();
    const uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    PhysicsKitSimpleTriangleMesh mesh;
    mesh.vertexCount = 8;
    mesh.points = points.data();
    mesh.triangleCount = 12;
    mesh.triangles = triangles;
    return kit.sdk->CreateCCDSkeleton(mesh);
}
} // namespace

TEST(PhysicsKitBody, SkeletonsKeepFastBodiesFromPassingThinWalls)
{
    struct Case { bool skeleton; float continuous; bool stopped; };
    const Case cases[] = {{false, 1.0F, false}, {true, 0.0F, false}, {true, 1.0F, true}};
    for (const Case& c : cases)
    {
        Kit kit(Vector3f(0, 0, 0));
        kit.sdk->SetParameter(kKitParameterContinuousCollision, c.continuous);
        PhysicsKitCCDSkeleton* skeleton = CubeSkeleton(kit);
        ASSERT_NE(skeleton, nullptr);
        kit.Static(Kit::Box(Vector3f(5, 5, 0.05F)), Vector3f(0, 0, 10));
        PhysicsKitShapeDesc ball = Kit::Sphere(0.2F);
        ball.ccdSkeleton = c.skeleton ? skeleton : nullptr;
        PhysicsKitActor* bullet = kit.Dynamic(ball, Vector3f(0, 0, 0));
        bullet->SetLinearVelocity(Vector3f(0, 0, 300));
        kit.Step(1.0F / 60.0F, 10);
        EXPECT_EQ(bullet->GetGlobalPosition().z < 10.0F, c.stopped) << c.skeleton << " " << c.continuous << " z " << bullet->GetGlobalPosition().z;
        EXPECT_EQ(skeleton->GetReferenceCount(), c.skeleton ? 1U : 0U);
        EXPECT_EQ(kit.sdk->ReleaseCCDSkeleton(*skeleton), !c.skeleton);
    }
    Kit kit;
    const std::vector<Vector3f> points = CubeCorners();
    PhysicsKitSimpleTriangleMesh bad;
    bad.vertexCount = 8;
    bad.points = points.data();
    bad.triangleCount = 1;
    const uint32_t beyond[] = {0, 1, 8};
    bad.triangles = beyond;
    EXPECT_EQ(kit.sdk->CreateCCDSkeleton(bad), nullptr);
}

TEST(PhysicsKitBody, SleepingBodiesWakeToTheGravityOfTheirScene)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    body->PutToSleep();
    ASSERT_TRUE(kit.scene->SetGravity(Vector3f(10, 0, 0)));
    body->WakeUp(kKitDefaultWakeCounter);
    kit.Step(0.1F);
    EXPECT_NEAR(body->GetLinearVelocity().x, 1.0F, 1e-4F);
}

TEST(PhysicsKitBody, ASleepingBodyGivenAVelocityWakesAndMoves)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* linear = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    PhysicsKitActor* angular = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(5, 0, 0));
    PhysicsKitActor* still = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(10, 0, 0));
    for (PhysicsKitActor* body : {linear, angular, still})
        body->PutToSleep();
    ASSERT_TRUE(linear->SetLinearVelocity(Vector3f(2, 0, 0)));
    ASSERT_TRUE(angular->SetAngularVelocity(Vector3f(0, 3, 0)));
    // Setting no speed leaves a sleeping body asleep.
    ASSERT_TRUE(still->SetLinearVelocity(Vector3f(0, 0, 0)));
    kit.Step(0.1F);
    EXPECT_NEAR(linear->GetGlobalPosition().x, 0.2F, 1e-4F);
    EXPECT_NEAR(angular->GetAngularVelocity().y, 3.0F, 1e-4F);
    EXPECT_TRUE(still->IsSleeping());
}

TEST(PhysicsKitBody, SweepsMeetStaticShapesOnlyUnlessTheShapeAsksForBodiesToo)
{
    struct Case { bool wallMoves; uint32_t flags; bool stopped; };
    const Case cases[] = {{false, 0, true}, {true, 0, false}, {true, kKitShapeDynamicDynamicCCD, true}, {false, kKitShapeDynamicDynamicCCD, true}};
    for (const Case& c : cases)
    {
        Kit kit(Vector3f(0, 0, 0));
        kit.sdk->SetParameter(kKitParameterContinuousCollision, 1.0F);
        PhysicsKitCCDSkeleton* skeleton = CubeSkeleton(kit);
        ASSERT_NE(skeleton, nullptr);
        const PhysicsKitShapeDesc wallShape = Kit::Box(Vector3f(5, 5, 0.05F));
        if (c.wallMoves)
            kit.Dynamic(wallShape, Vector3f(0, 0, 10), 1000.0F)->SetLinearVelocity(Vector3f(0.1F, 0, 0));
        else
            kit.Static(wallShape, Vector3f(0, 0, 10));
        PhysicsKitShapeDesc ball = Kit::Sphere(0.2F);
        ball.ccdSkeleton = skeleton;
        ball.flags = c.flags;
        PhysicsKitActor* bullet = kit.Dynamic(ball, Vector3f(0, 0, 0));
        bullet->SetLinearVelocity(Vector3f(0, 0, 300));
        kit.Step(1.0F / 60.0F, 10);
        EXPECT_EQ(bullet->GetGlobalPosition().z < 10.0F, c.stopped) << c.wallMoves << " " << c.flags << " z " << bullet->GetGlobalPosition().z;
    }
}

namespace
{
bool KitBodyMovedListHolds(const PhysicsKitScene& scene, const PhysicsKitActor* actor)
{
    const std::vector<PhysicsKitActor*>& moved = scene.GetMovedActors();
    return std::find(moved.begin(), moved.end(), actor) != moved.end();
}
}

TEST(PhysicsKitBody, TheMovedListHoldsTheBodiesTheStepLeftAwakeWithTheirPosesBeforeIt)
{
    Kit kit(Vector3f(0, -10, 0));
    PhysicsKitActor* ground = kit.Static(Kit::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -5, 0));
    PhysicsKitActor* awake = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 10, 0));
    PhysicsKitActor* sleeper = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(5, 10, 0));
    PhysicsKitActor* kinematic = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(-5, 10, 0));
    kinematic->RaiseBodyFlag(kKitBodyKinematic);
    sleeper->PutToSleep();
    kit.Step(0.02F);
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, awake));
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, kinematic)) << "kinematic bodies are always awake";
    EXPECT_FALSE(KitBodyMovedListHolds(*kit.scene, sleeper));
    EXPECT_FALSE(KitBodyMovedListHolds(*kit.scene, ground));
    EXPECT_EQ(kit.scene->GetMovedActors().size(), 2u);

    // The pose before the step is where the step took the body from.
    const Vector3f before = awake->GetGlobalPosition();
    kit.Step(0.02F);
    EXPECT_EQ(awake->GetPoseBeforeStep().position, before);
    EXPECT_LT(awake->GetGlobalPosition().y, before.y);
    EXPECT_EQ(sleeper->GetPoseBeforeStep().position, Vector3f(5, 10, 0));

    sleeper->WakeUp(kKitDefaultWakeCounter);
    kit.Step(0.02F);
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, sleeper)) << "woken, it moves again";
    // Put to sleep where a step left it, it is taken from there when it wakes.
    kit.Step(0.02F);
    sleeper->PutToSleep();
    const Vector3f slept = sleeper->GetGlobalPosition();
    kit.Step(0.02F);
    EXPECT_EQ(sleeper->GetPoseBeforeStep().position, slept) << "a body woken within the next step starts there";
    EXPECT_EQ(sleeper->GetGlobalPosition(), slept);
    sleeper->WakeUp(kKitDefaultWakeCounter);
    kit.Step(0.02F);
    EXPECT_LT(sleeper->GetGlobalPosition().y, 10.0F);

    // A released body drops out at once; the others keep their places.
    ASSERT_NE(kit.scene->GetMovedActors().back(), awake) << "released from within the list, not from its end";
    kit.scene->ReleaseActor(*awake);
    EXPECT_EQ(kit.scene->GetMovedActors().size(), 2u);
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, sleeper));
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, kinematic));
    kit.scene->ReleaseActor(*kinematic);
    ASSERT_EQ(kit.scene->GetMovedActors().size(), 1u);
    EXPECT_EQ(kit.scene->GetMovedActors()[0], sleeper);

    // No time, no motion.
    kit.scene->Simulate(0.0F);
    kit.scene->FetchResults(true);
    EXPECT_TRUE(kit.scene->GetMovedActors().empty());

    // Fixed ticks: a step too short for a tick moves nothing either, and
    // the next one that ticks lists the body again.
    ASSERT_TRUE(kit.scene->SetTiming(0.02F, 8, kKitTimeStepFixed));
    kit.Step(0.02F);
    ASSERT_TRUE(KitBodyMovedListHolds(*kit.scene, sleeper));
    kit.Step(0.005F);
    EXPECT_TRUE(kit.scene->GetMovedActors().empty()) << "no tick in the step";
    kit.Step(0.015F);
    EXPECT_TRUE(KitBodyMovedListHolds(*kit.scene, sleeper)) << "the step's tick moved it";
}

TEST(PhysicsKitBody, AStaticActorPlacedAgainTakesEachNewPositionAndRotation)
{
    Kit kit(Vector3f(0, 0, 0));
    PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0, 0));
    const Quaternionf turned(0.0F, 0.38268343F, 0.0F, 0.92387953F); // 45 degrees about y
    const Quaternionf other(0.38268343F, 0.0F, 0.0F, 0.92387953F);  // 45 degrees about x
    const struct
    {
        Vector3f position;
        Quaternionf rotation;
    } placements[] = {{Vector3f(1, 2, 3), turned}, {Vector3f(4, 5, 6), turned}, {Vector3f(4, 5, 6), other},
                      {Vector3f(-1, 0, 0), other}, {Vector3f(-1, 0, 0), Quaternionf()}};
    for (const auto& p : placements)
    {
        ASSERT_TRUE(box->SetGlobalPose(Kit::At(p.position, p.rotation)));
        const PhysicsKitPose pose = box->GetGlobalPose();
        EXPECT_NEAR(pose.position.x, p.position.x, 1e-5F);
        EXPECT_NEAR(pose.position.y, p.position.y, 1e-5F);
        EXPECT_NEAR(pose.position.z, p.position.z, 1e-5F);
        EXPECT_NEAR(std::fabs(pose.rotation.x * p.rotation.x + pose.rotation.y * p.rotation.y + pose.rotation.z * p.rotation.z +
                              pose.rotation.w * p.rotation.w),
                    1.0F, 1e-5F);
        // Queries find it at once where it was put.
        PhysicsKitBounds probe;
        probe.min = p.position - Vector3f(0.1F, 0.1F, 0.1F);
        probe.max = p.position + Vector3f(0.1F, 0.1F, 0.1F);
        PhysicsKitShape* found = nullptr;
        EXPECT_EQ(kit.scene->OverlapAABBShapes(probe, kKitAllShapes, 1, &found, nullptr, 0xFFFFFFFFU), 1u);
    }
}

// The actors placed since the last step wait in a list for its report scan,
// which clears their marks. Released before that step, first, last and in
// between, each must leave the list holding exactly the others: an entry
// left behind is a freed actor the scan writes to.
TEST(PhysicsKitBody, ActorsReleasedBeforeTheStepAfterTheirPlacingLeaveTheOthersListed)
{
    Kit kit(Vector3f(0, 0, 0));
    std::vector<PhysicsKitActor*> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.push_back(kit.Static(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(3.0F * static_cast<float>(i), 0, 0)));
    kit.Step(0.02F);
    for (const int round : {0, 1})
    {
        SCOPED_TRACE(round == 0 ? "placed once" : "placed again after a scan");
        const float height = 1.0F + static_cast<float>(round);
        for (PhysicsKitActor* box : boxes)
        {
            if (box != nullptr)
            {
                ASSERT_TRUE(box->SetGlobalPose(Kit::At(Vector3f(box->GetGlobalPose().position.x, height, 0), Quaternionf())));
            }
        }
        for (const int index : round == 0 ? std::vector<int>{0, 7, 3, 4} : std::vector<int>{6, 1})
        {
            kit.scene->ReleaseActor(*boxes[static_cast<size_t>(index)]);
            boxes[static_cast<size_t>(index)] = nullptr;
        }
        kit.Step(0.02F);
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            PhysicsKitBounds probe;
            probe.min = Vector3f(3.0F * static_cast<float>(i) - 0.1F, height - 0.1F, -0.1F);
            probe.max = Vector3f(3.0F * static_cast<float>(i) + 0.1F, height + 0.1F, 0.1F);
            PhysicsKitShape* found = nullptr;
            EXPECT_EQ(kit.scene->OverlapAABBShapes(probe, kKitAllShapes, 1, &found, nullptr, 0xFFFFFFFFU), boxes[i] != nullptr ? 1u : 0u)
                << "box " << i;
        }
    }
}

// A static shape keeps its bounds between steps; each change made to it by
// hand after the scene has stepped for a while must still reach the queries
// and the bodies that come to it.
TEST(PhysicsKitBody, AStaticShapeChangedAfterStepsIsMetWhereItNowIs)
{
    const Vector3f target(5.0F, 0.0F, 0.0F);
    const struct
    {
        const char* change;
        void (*apply)(PhysicsKitActor& box);
    } changes[] = {
        {"placed", [](PhysicsKitActor& box) { ASSERT_TRUE(box.SetGlobalPose(Kit::At(Vector3f(5.0F, 0.0F, 0.0F)))); }},
        {"grown", [](PhysicsKitActor& box) { ASSERT_TRUE(box.GetShape(0)->SetDimensions(Vector3f(5.5F, 0.5F, 0.5F))); }},
        {"shape moved on its actor",
         [](PhysicsKitActor& box) { ASSERT_TRUE(box.GetShape(0)->SetLocalPose(Kit::At(Vector3f(5.0F, 0.0F, 0.0F)))); }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.change);
        Kit kit;
        PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0, 0));
        ASSERT_NE(box, nullptr);
        kit.Step(1.0F / 60.0F, 10);
        c.apply(*box);
        kit.Step(1.0F / 60.0F, 10);
        PhysicsKitBounds probe;
        probe.min = target - Vector3f(0.1F, 0.1F, 0.1F);
        probe.max = target + Vector3f(0.1F, 0.1F, 0.1F);
        EXPECT_EQ(kit.scene->OverlapAABBShapes(probe, kKitStaticShapes, 0, nullptr, nullptr, 0xFFFFFFFFU), 1u);
        // A ball dropped there comes to rest on the box's top.
        PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.5F), target + Vector3f(0.0F, 2.0F, 0.0F));
        ASSERT_NE(ball, nullptr);
        kit.Step(1.0F / 60.0F, 120);
        EXPECT_NEAR(ball->GetGlobalPosition().y, 1.0F, 0.05F);
        EXPECT_NEAR(ball->GetGlobalPosition().x, target.x, 0.05F);
    }
}

// Fixed steps of two ticks each: every tick damps by its own length, the
// first (started in the step's own pass over the bodies) as the second.
TEST(PhysicsKitBody, EachTickOfAFixedStepDampsByTheTicksLength)
{
    constexpr float kTick = 1.0F / 64.0F; // two of them make a step exactly
    Kit kit(Vector3f(0, 0, 0));
    ASSERT_TRUE(kit.scene->SetTiming(kTick, 8, kKitTimeStepFixed));
    PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
    ASSERT_TRUE(body->SetLinearDamping(5.0F));
    body->SetLinearVelocity(Vector3f(10, 0, 0));
    kit.Step(2.0F * kTick, 20);
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0F * std::exp(-5.0F * kTick * 40.0F), 1e-4F);
}

// Bodies made and released in any order keep bodies of their own: many
// more than fit in one block of the scene's storage, every third released,
// as many made again into the places freed, all falling in step with one
// body falling alone.
TEST(PhysicsKitBody, BodiesMadeIntoReleasedPlacesEachKeepTheirOwnState)
{
    auto fallFrom = [](Kit& kit, float height) { return kit.Dynamic(Kit::Sphere(0.25F), Vector3f(0, height, 0)); };
    Kit alone;
    PhysicsKitActor* lone = fallFrom(alone, 0.0F);
    alone.Step(0.02F, 10);
    const float fallen = lone->GetGlobalPosition().y;
    ASSERT_LT(fallen, -0.1F);

    Kit kit;
    std::vector<PhysicsKitActor*> bodies;
    for (int i = 0; i < 200; ++i)
        bodies.push_back(kit.Dynamic(Kit::Sphere(0.25F), Vector3f(static_cast<float>(i), 0, 0)));
    std::vector<PhysicsKitActor*> kept;
    std::vector<float> columns;
    for (int i = 0; i < 200; ++i)
    {
        if (i % 3 == 0)
            kit.scene->ReleaseActor(*bodies[i]);
        else
        {
            kept.push_back(bodies[i]);
            columns.push_back(static_cast<float>(i));
        }
    }
    for (int i = 0; i < 80; ++i)
    {
        kept.push_back(kit.Dynamic(Kit::Sphere(0.25F), Vector3f(static_cast<float>(i), 0, 50)));
        columns.push_back(static_cast<float>(i));
    }
    // Each made again takes a velocity of its own before the steps.
    kept.back()->SetLinearVelocity(Vector3f(0, 0, 1));
    kit.Step(0.02F, 10);
    ASSERT_EQ(kit.scene->GetActorCount(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const Vector3f p = kept[i]->GetGlobalPosition();
        EXPECT_EQ(p.x, columns[i]) << i;
        EXPECT_NEAR(p.y, fallen, 1e-5F) << i;
        EXPECT_NEAR(p.z, i + 1 == kept.size() ? 50.2F : (i < 133 ? 0.0F : 50.0F), 1e-4F) << i;
    }
}

// A finite spin whose squared length leaves the float range: Bullet's tick
// would turn it into NaN (or the limit would stop it dead); it is brought
// down to the limit along its own axis and the body turns on.
TEST(PhysicsKitBody, ASpinTooLargeToSquareIsLimitedAlongItsAxis)
{
    const Vector3f spins[] = {Vector3f(0, 0, 3e38F), Vector3f(1e20F, 0, 0), Vector3f(3e38F, 3e38F, 0), Vector3f(-3e38F, 0, 3e38F)};
    for (const Vector3f& spin : spins)
    {
        SCOPED_TRACE(spin.x);
        Kit kit(Vector3f(0, 0, 0));
        const float limit = kit.sdk->GetParameter(kKitParameterMaxAngularVelocity);
        PhysicsKitActor* body = kit.Dynamic(Kit::Sphere(0.5F), Vector3f(0, 0, 0));
        ASSERT_TRUE(body->SetAngularVelocity(spin));
        kit.Step(0.02F, 2);
        const Vector3f w = body->GetAngularVelocity();
        ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
        EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), limit, 1e-3F);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(w[axis] > 0.0F, spin[axis] > 0.0F) << axis;
            EXPECT_EQ(w[axis] < 0.0F, spin[axis] < 0.0F) << axis;
        }
        const PhysicsKitPose pose = body->GetGlobalPose();
        EXPECT_TRUE(std::isfinite(pose.rotation.x) && std::isfinite(pose.rotation.y) && std::isfinite(pose.rotation.z) &&
                    std::isfinite(pose.rotation.w));
        EXPECT_GT(std::fabs(pose.rotation.w), 0.0F);
        EXPECT_LT(std::fabs(pose.rotation.w), 1.0F) << "the body has turned";
    }
}
