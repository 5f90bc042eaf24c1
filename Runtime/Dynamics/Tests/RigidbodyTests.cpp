// Rigid-body actors: the scenes they live in, mass rules and depth lists.
#include <limits>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

TEST_F(PhysicsTest, ABodyKeepsItsVelocityInTheInactiveSceneAcrossADeactivation)
{
    GameObject& object = MakeObject("Body", Vector3f(0, 5, 0));
    Rigidbody& body = AddComponent<Rigidbody>(object);
    AddComponent<SphereCollider>(object);
    ASSERT_TRUE(body.IsInMainScene());
    EXPECT_EQ(&body.GetActor()->GetScene(), GetMainPhysicsScene());
    EXPECT_EQ(body.GetActor()->userData, &body);
    body.GetActor()->SetLinearVelocity(Vector3f(1, 2, 3));

    object.Deactivate(kDeactivateWithGameObject);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(&body.GetActor()->GetScene(), GetInactivePhysicsScene());
    EXPECT_FALSE(body.GetDepthLink().IsInList());
    EXPECT_EQ(MainScene().GetActorCount(), 0u);

    object.Activate();
    ASSERT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetActor()->GetLinearVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 1u) << "the sphere came back onto it";
    EXPECT_TRUE(body.GetDepthLink().IsInList());
}

TEST_F(PhysicsTest, BodiesAreOrderedByDepthAndTooDeepHierarchiesWarn)
{
    GameObject& root = MakeObject("Root");
    Rigidbody& parentBody = AddComponent<Rigidbody>(root);
    GameObject& child = MakeObject("Child", Vector3f(0, 0, 0), &root);
    Rigidbody& childBody = AddComponent<Rigidbody>(child);
    EXPECT_EQ(m_Manager->GetDepthList(0).First(), &parentBody.GetDepthLink());
    EXPECT_EQ(m_Manager->GetDepthList(1).First(), &childBody.GetDepthLink());

    // 63 ancestors and more share the last list, with a warning each time.
    GameObject* deepest = &root;
    for (int depth = 1; depth <= 64; ++depth)
        deepest = &MakeObject("Link", Vector3f(0, 0, 0), deepest);
    m_Log.Clear();
    Rigidbody& deepBody = AddComponent<Rigidbody>(*deepest);
    EXPECT_TRUE(m_Log.HasError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    EXPECT_EQ(m_Manager->GetDepthList(63).Last(), &deepBody.GetDepthLink());
    m_Log.Clear();
    GameObject& shallow = MakeObject("Shallow", Vector3f(0, 0, 0), &root);
    AddComponent<Rigidbody>(shallow);
    EXPECT_FALSE(m_Log.HasError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
}

TEST_F(PhysicsTest, MassIsNeverBelowTheSmallestAndTheActorTakesTheBodysSettings)
{
    const struct
    {
        float mass;
        float kept;
    } cases[] = {{1e-9F, 1e-7F}, {-4.0F, 1e-7F}, {std::numeric_limits<float>::quiet_NaN(), 1e-7F}, {2.5F, 2.5F}};
    for (const auto& c : cases)
    {
        Rigidbody& body = Make<Rigidbody>();
        body.SetMass(c.mass);
        body.CheckConsistency();
        EXPECT_EQ(body.GetMass(), c.kept) << c.mass;
        DeleteObject(&body);
    }

    GameObject& object = MakeObject("Settings");
    Rigidbody& body = Make<Rigidbody>();
    body.SetMass(4.0F);
    body.SetDrag(0.5F);
    body.SetUseGravity(false);
    body.SetIsKinematic(true);
    body.SetConstraints(2 | 64 | 1);
    object.AddComponentInternal(&body);
    PhysicsKitActor& actor = *body.GetActor();
    EXPECT_FLOAT_EQ(actor.GetMass(), 4.0F);
    EXPECT_FLOAT_EQ(actor.GetLinearDamping(), 0.5F);
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyDisableGravity));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyKinematic));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyFrozenPositionX));
    EXPECT_TRUE(actor.ReadBodyFlag(kKitBodyFrozenRotationZ));
    EXPECT_EQ(body.GetConstraints(), 2 | 64);
    EXPECT_TRUE(body.GetKinematicMovedThisStep()) << "a kinematic body was moved to its Transform";
}

TEST_F(PhysicsTest, ABodysActorGroupFollowsTheCollisionMessagesOfItsObject)
{
    GameObject& object = MakeObject("Reporting");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    EXPECT_EQ(body.GetActor()->GetGroup(), 0);
    RecordingComponent& recorder = Make<RecordingComponent>();
    recorder.interestMask = 2;
    object.AddComponentInternal(&recorder);
    EXPECT_EQ(body.GetActor()->GetGroup(), 1);
    RecordingComponent& stay = Make<RecordingComponent>();
    stay.interestMask = 1;
    object.AddComponentInternal(&stay);
    EXPECT_EQ(body.GetActor()->GetGroup(), 2);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody)
{
    GameObject& object = MakeObject("Moved");
    Rigidbody& body = AddComponent<Rigidbody>(object);
    TransformOf(object).SetPosition(Vector3f(3, 4, 5));
    EXPECT_EQ(body.GetActor()->GetGlobalPosition(), Vector3f(3, 4, 5));
}

// Game code adds a body to an object that already has a collider: the body
// takes the collider's shape, so the object falls and collides as one.
TEST_F(PhysicsTest, ABodyAddedAtRunTimeTakesTheCollidersOfItsObject)
{
    GameObject& ball = MakeObject("Ball", Vector3f(0, 5, 0));
    std::string error;
    auto* sphere = static_cast<Collider*>(AddComponentByName(ball, "SphereCollider", &error));
    ASSERT_NE(sphere, nullptr) << error;
    auto* body = static_cast<Rigidbody*>(AddComponentByName(ball, "Rigidbody", &error));
    ASSERT_NE(body, nullptr) << error;
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 1u);
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(&sphere->GetShape()->GetActor(), body->GetActor());
}
