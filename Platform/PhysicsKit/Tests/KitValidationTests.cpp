/*
 * Feeds NaN, infinite, negative and otherwise unusable values to shapes, actors, bodies and
 * scenes, and expects a refusal that changes nothing. Creation answers with a null actor and
 * leaves the actor count alone; setters answer false and the getters still return the earlier
 * value. Refused creations and a release through the wrong scene also have to reach the fixture's
 * error sink. Every test builds its own PhysicsKitTestScene, so error and actor counts start
 * afresh.
 */
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}

TEST(PhysicsKitValidation, BadSizesAndPosesFailTheDescriptionTest)
{
    Kit kit;
    std::vector<PhysicsKitShapeDesc> bad;
    bad.push_back(Kit::Box(Vector3f(kNaN, 1, 1)));
    bad.push_back(Kit::Box(Vector3f(1, kInf, 1)));
    bad.push_back(Kit::Sphere(-1.0F));
    bad.push_back(Kit::Sphere(kInf));
    // Built as a sphere to set the radius, then retyped, so the negative radius is tested on a
    // capsule as well.
    PhysicsKitShapeDesc capsule = Kit::Sphere(-0.5F);
    capsule.type = kKitShapeCapsule;
    bad.push_back(capsule);
    // A quaternion of length zero cannot be normalised to any rotation, unlike the length 5 one in
    // the last test.
    PhysicsKitShapeDesc zeroRotation = Kit::Box(Vector3f(1, 1, 1));
    zeroRotation.localPose.rotation = Quaternionf(0, 0, 0, 0);
    bad.push_back(zeroRotation);
    PhysicsKitShapeDesc badGroup = Kit::Box(Vector3f(1, 1, 1), 32);
    bad.push_back(badGroup);
    // A mesh shape that names no mesh is refused even though its other fields keep their defaults.
    PhysicsKitShapeDesc noMesh;
    noMesh.type = kKitShapeTriangleMesh;
    bad.push_back(noMesh);
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // Both the description's own test and the creation path are checked, as a caller may skip
        // IsValid. The index in the message tells which entry of the list got through.
        EXPECT_FALSE(bad[i].IsValid()) << i;
        EXPECT_EQ(kit.Static(bad[i], Vector3f(0, 0, 0)), nullptr) << i;
    }

    PhysicsKitActorDesc posed;
    posed.shapes.push_back(Kit::Box(Vector3f(1, 1, 1)));
    posed.globalPose.position = Vector3f(0, kNaN, 0);
    EXPECT_EQ(kit.scene->CreateActor(posed), nullptr);
    // Replaces the whole pose, so the NaN position is gone and the zero rotation is the one bad
    // value left.
    posed.globalPose = Kit::At(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(kit.scene->CreateActor(posed), nullptr);
    PhysicsKitBodyDesc body;
    body.mass = 1.0F;
    body.linearVelocity = Vector3f(kInf, 0, 0);
    // The pose is reset to a good one first; otherwise the refusal could come from the rotation
    // and the infinite velocity would go untested.
    posed.globalPose = PhysicsKitPose();
    posed.body = &body;
    EXPECT_EQ(kit.scene->CreateActor(posed), nullptr);
    EXPECT_EQ(kit.scene->GetActorCount(), 0U);
    EXPECT_FALSE(kit.sink.errors.empty());
}

// An actor is released only by its own scene: another scene's actor, even
// one at the same place in that scene's list, is refused with an error and
// both scenes keep every actor.
TEST(PhysicsKitValidation, AnotherScenesActorIsNotReleased)
{
    Kit kit;
    PhysicsKitScene* other = kit.sdk->CreateScene(PhysicsKitSceneDesc());
    ASSERT_NE(other, nullptr);
    PhysicsKitActor* here = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 0));
    PhysicsKitActorDesc desc;
    desc.shapes.push_back(Kit::Box(Vector3f(1, 1, 1)));
    PhysicsKitActor* there = other->CreateActor(desc);
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);

    kit.scene->ReleaseActor(*there);
    EXPECT_EQ(kit.scene->GetActorCount(), 1U);
    EXPECT_EQ(other->GetActorCount(), 1U);
    // Asserted rather than expected, because the next line reads the first error.
    ASSERT_EQ(kit.sink.errors.size(), 1U);
    EXPECT_NE(kit.sink.errors[0].find("actor does not belong to this scene"), std::string::npos) << kit.sink.errors[0];

    other->ReleaseActor(*there);
    kit.scene->ReleaseActor(*here);
    EXPECT_EQ(kit.scene->GetActorCount(), 0U);
    EXPECT_EQ(other->GetActorCount(), 0U);
    // Still the one error from the wrong release: the two proper releases added none.
    EXPECT_EQ(kit.sink.errors.size(), 1U) << "each scene releases its own";
    kit.sdk->ReleaseScene(*other);
}

TEST(PhysicsKitValidation, BadValuesLeaveThePreviousValueAndAnswerFalse)
{
    Kit kit;
    PhysicsKitActor* body = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(1, 2, 3));
    PhysicsKitShape* shape = body->GetShape(0);
    ASSERT_NE(body, nullptr);

    EXPECT_FALSE(body->SetGlobalPosition(Vector3f(kNaN, 0, 0)));
    EXPECT_FALSE(body->SetGlobalOrientation(Quaternionf(0, 0, 0, 0)));
    EXPECT_FALSE(body->SetGlobalPose(Kit::At(Vector3f(kInf, 0, 0))));
    // The body was made at (1, 2, 3). The three refused calls above must not have written any part
    // of their pose.
    EXPECT_EQ(body->GetGlobalPosition().y, 2.0F);
    EXPECT_FALSE(body->SetLinearVelocity(Vector3f(0, kNaN, 0)));
    EXPECT_FALSE(body->SetAngularVelocity(Vector3f(kInf, 0, 0)));
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0F);
    EXPECT_FALSE(body->AddForce(Vector3f(kNaN, 0, 0), kKitForce, true));
    EXPECT_FALSE(body->AddTorque(Vector3f(0, 0, kInf), kKitImpulse, true));
    // 42 is not an accepted force mode; the force itself is finite, so the mode is what gets
    // refused.
    EXPECT_FALSE(body->AddForce(Vector3f(1, 0, 0), 42, true));
    EXPECT_FALSE(body->SetMass(kNaN));
    EXPECT_FALSE(body->SetMass(-1.0F));
    // 1 is the mass the body had from its creation, kept through both refused calls.
    EXPECT_EQ(body->GetMass(), 1.0F);
    EXPECT_FALSE(body->SetLinearDamping(-1.0F));
    EXPECT_FALSE(body->SetAngularDamping(kNaN));
    EXPECT_FALSE(kit.scene->SetGravity(Vector3f(0, kNaN, 0)));
    EXPECT_EQ(kit.scene->GetGravity().y, -9.81F);
    EXPECT_FALSE(shape->SetDimensions(Vector3f(kInf, 1, 1)));
    EXPECT_EQ(shape->GetDimensions().x, 0.5F);
    EXPECT_FALSE(shape->SetLocalPose(Kit::At(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 0))));
    EXPECT_FALSE(shape->SetGroup(40));
    EXPECT_FALSE(kit.scene->Simulate(kNaN));
    EXPECT_FALSE(kit.scene->Simulate(-1.0F));

    PhysicsKitActor* ball = kit.Static(Kit::Sphere(1.0F), Vector3f(0, 0, 0));
    EXPECT_FALSE(ball->GetShape(0)->SetRadius(-2.0F));
    EXPECT_EQ(ball->GetShape(0)->GetRadius(), 1.0F);

    // The body still simulates with its good values.
    kit.Step(0.02F, 5);
    EXPECT_TRUE(std::isfinite(body->GetGlobalPosition().y));
    // Five steps of 0.02 s make 0.1 s of free fall, about 0.05 m below the start at y = 2. The
    // static ball at the origin is too far away to hold the body up.
    EXPECT_LT(body->GetGlobalPosition().y, 2.0F);
}

TEST(PhysicsKitValidation, NonUnitRotationsAreNormalised)
{
    Kit kit;
    PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 0));
    // Only the length is wrong here: (0, 0, 0, 5) divided by 5 is the identity, so the call
    // succeeds and w reads back as 1.
    ASSERT_TRUE(box->SetGlobalOrientation(Quaternionf(0, 0, 0, 5)));
    Quaternionf q = box->GetGlobalOrientation();
    EXPECT_NEAR(q.w, 1.0F, 1e-6F);
}
