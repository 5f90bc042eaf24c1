// The ray collider as the kit receives it, over real Bullet: its radius, its
// length and place under scale, its body's mass, and a body standing on one.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

// Builds RaycastColliders on live objects and reads back the capsule the physics kit made for
// them. In each test the collider wakes through AwakeAfterLoad before its shape is read, because
// the shape is the thing under test. The first two tests look at the shape alone, the third at the
// actor that carries it, and the last runs fixed steps to see the ray hold a body up.
TEST_F(PhysicsTest, ARayColliderIsAThinSweptCapsuleAndWiderAsATrigger)
{
    GameObject& object = MakeObject("Probe", Vector3f(0, 2, 0));
    RaycastCollider& ray = AddComponent<RaycastCollider>(object);
    ray.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(ray.GetShape(), nullptr);
    EXPECT_EQ(ray.GetShape()->GetType(), kKitShapeCapsule);
    EXPECT_EQ(ray.GetShape()->GetCapsuleFlags(), (uint32_t)kKitCapsuleSwept);
    EXPECT_FLOAT_EQ(ray.GetShape()->GetRadius(), 1e-5F);
    ray.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(ray.GetShape()->GetRadius(), 1e-5F) << "the trigger setter does not rebuild";
    // The radius is chosen when the shape is made, so a changed trigger flag needs this rebuild to
    // go from 1e-5 to 0.05.
    ray.ReCreate();
    EXPECT_FLOAT_EQ(ray.GetShape()->GetRadius(), 0.05F);
}

TEST_F(PhysicsTest, ARayColliderOfLengthTwoUnderAYScaleOfThreeIsSixLongAndCentredThreeBelow)
{
    GameObject& object = MakeObject("Probe", Vector3f(1, 10, 2));
    TransformOf(object).SetLocalScale(Vector3f(1, 3, 1));
    RaycastCollider& ray = AddComponent<RaycastCollider>(object);
    ray.SetLength(2.0F);
    ray.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(ray.GetShape(), nullptr);
    // The length is scaled by the object's y scale: 2 x 3 = 6.
    EXPECT_FLOAT_EQ(ray.GetShape()->GetHeight(), 6.0F);
    const PhysicsKitPose pose = ray.GetShape()->GetGlobalPose();
    EXPECT_NEAR(pose.position.x, 1.0F, 1e-5F);
    // The ray hangs down from the object's origin, so the capsule's centre lies half the scaled
    // length below it: 10 - 6 / 2 = 7. It spans y 10 to 4.
    EXPECT_NEAR(pose.position.y, 7.0F, 1e-5F);
    EXPECT_NEAR(pose.position.z, 2.0F, 1e-5F);
    // A later scale change reaches the kit.
    TransformOf(object).SetLocalScale(Vector3f(1, 0.5F, 1));
    // 2 x 0.5 = 1, with neither a second awake nor a ReCreate.
    EXPECT_FLOAT_EQ(ray.GetShape()->GetHeight(), 1.0F);
}

TEST_F(PhysicsTest, ARayColliderNeverChangesItsBodysMass)
{
    GameObject& object = MakeObject("Cart", Vector3f(0, 5, 0));
    AddComponent<BoxCollider>(object).SetSize(Vector3f(1, 1, 1));
    Rigidbody& body = AddComponent<Rigidbody>(object);
    body.SetMass(3.0F);
    body.AwakeAfterLoad(kAwakeFromCode);
    PhysicsKitActor* actor = body.GetActor();
    ASSERT_NE(actor, nullptr);
    // The reference values are taken while the box is the only shape, before any ray exists.
    const PhysicsKitPose centre = actor->GetCMassLocalPose();
    const Vector3f inertia = actor->GetMassSpaceInertiaTensor();
    // The leg sits to one side of the cart, so a ray that counted would pull the centre of mass
    // towards it and change the inertia.
    GameObject& leg = MakeObject("Leg", Vector3f(2, 5, 0), &object);
    RaycastCollider& ray = AddComponent<RaycastCollider>(leg);
    ray.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(ray.GetShape(), nullptr);
    EXPECT_EQ(&ray.GetShape()->GetActor(), actor) << "on the parent's body";
    ray.SetCenter(Vector3f(0, 1, 0));
    ray.SetLength(4.0F);
    // Asks for the mass to be worked out again with the moved and lengthened ray in place, so the
    // checks below don't just read old values.
    body.UpdateMassDistribution();
    EXPECT_EQ(actor->GetMass(), 3.0F);
    EXPECT_EQ(actor->GetCMassLocalPose().position, centre.position);
    EXPECT_EQ(actor->GetMassSpaceInertiaTensor(), inertia);
}

TEST_F(PhysicsTest, ABodyOnARayColliderStandsOnTheRaysEnd)
{
    // A box one unit high centred at -0.5 has its top face at y = 0, so the heights below are
    // distances above the ground.
    GameObject& ground = MakeObject("Ground", Vector3f(0, -0.5F, 0));
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    GameObject& hopper = MakeObject("Hopper", Vector3f(0, 3, 0));
    AddComponent<SphereCollider>(hopper).SetRadius(0.1F);
    RaycastCollider& ray = AddComponent<RaycastCollider>(hopper);
    ray.SetLength(1.5F);
    ray.AwakeAfterLoad(kAwakeFromCode);
    Rigidbody& body = AddComponent<Rigidbody>(hopper);
    body.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(ray.GetShape(), nullptr);
    ASSERT_EQ(ray.GetAttachedRigidbody(), &body);
    for (int i = 0; i < 150; ++i)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    // The ball alone would come to rest at its radius, y = 0.1. The tolerance of 0.1 around the
    // ray's length of 1.5 keeps the two outcomes apart.
    EXPECT_NEAR(TransformOf(hopper).GetPosition().y, 1.5F, 0.1F) << "held up by the line, not resting on the ball";
}
