// 2D joints in the real library: the base's lifetime rules (ground body,
// self-connection, disable and enable, anchors and scale), the five kinds'
// definitions and repairs, and springs swinging as their frequency says.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/JointValuePlanting2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The float nearest to pi. Turn and the expected angles below use it for degrees to radians, so a
// quarter turn is expected as kPi / 2.
constexpr float kPi = 3.1415927f;

// Bodies here start without gravity, so what moves them in a test is a joint, a contact or a
// velocity the test gives. A test that needs weight, such as the vertical slider or the crate on
// the floor, sets its own gravity first.
class JointTest : public Physics2DTest
{
protected:
    // The base's SetUp has to run before the gravity is set, otherwise its own set-up could come
    // after the change and undo it.
    void SetUp() override
    {
        Physics2DTest::SetUp();
        m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    }

    // A dynamic body with a 1 x 1 box (so it has mass and turns) at `position`.
    GameObject& MakeBody(const char* name, const Vector3f& position, Rigidbody2D** body = nullptr)
    {
        // The body is received in a local first, so that a caller who has no use for it can leave
        // the pointer out. The collider is added once the rigid body exists; the box gives it the
        // mass of 1 that the spring test asserts.
        Rigidbody2D* made = nullptr;
        GameObject& gameObject = MakeBodyObject(name, position, &made);
        AddCollider<BoxCollider2D>(gameObject);
        if (body != nullptr)
            *body = made;
        return gameObject;
    }
    // AddCollider adds joints as well. On an active game object a hinge is made at once and holds
    // to the ground, since nothing is connected yet. Tests that connect a body afterwards
    // therefore remake the joint, or add it while the object is inactive and activate it later.
    template<class T>
    static T& AddJoint(GameObject& gameObject)
    {
        return AddCollider<T>(gameObject);
    }
    // Precondition: the game object has a Rigidbody2D with a live b2Body, as both results are
    // dereferenced unchecked. The body is looked up anew on each call, so tests keep no b2Body
    // across a deactivation.
    static b2Body& BodyOf(GameObject& gameObject)
    {
        return *static_cast<Rigidbody2D*>(gameObject.FindComponentExactClass(Rigidbody2D::kClassID))->GetBody();
    }
    static float Distance(const b2Vec2& a, const b2Vec2& b) { return (a - b).Length(); }
    // Sets the transform's rotation about z as a quaternion, which takes half the angle: for 90
    // degrees half is 0.785 and both sine and cosine are 0.7071. Joints see the turn through the
    // body's angle.
    static void Turn(GameObject& gameObject, float degrees)
    {
        const float half = degrees * 0.5f * kPi / 180.0f;
        TransformOf(gameObject).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    }
};
} // namespace

// ---- The base ---------------------------------------------------------------

TEST_F(JointTest, WithoutAConnectedBodyTheJointHoldsToTheGroundAndTheConnectedAnchorIsAWorldPoint)
{
    GameObject& swinging = MakeBody("Swinging", Vector3f(3.0f, 1.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(swinging);
    // The body stands at (3, 1). An anchor taken relative to it would come out at (8, 4); the
    // ground body sits at the origin unturned, so (5, 3) stays (5, 3) in the world.
    hinge.SetConnectedAnchor(Vector2f(5.0f, 3.0f));
    // Fetched after the last setter, because changing an anchor may replace the b2Joint and leave
    // an earlier pointer dangling.
    b2Joint* joint = hinge.GetJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyA(), &BodyOf(swinging));
    EXPECT_EQ(joint->GetBodyB(), Physics2DModule::GetGroundBody());
    EXPECT_NEAR(joint->GetAnchorB().x, 5.0f, 1e-5f);
    EXPECT_NEAR(joint->GetAnchorB().y, 3.0f, 1e-5f);
    // The user data leads from the library's joint back to the component.
    EXPECT_EQ(joint->GetUserData().pointer, reinterpret_cast<uintptr_t>(&hinge));
    // Still one joint: setting the anchor on a hinge that was already made leaves no second one
    // behind in the world.
    EXPECT_EQ(World().GetJointCount(), 1);
}

TEST_F(JointTest, AJointConnectedToItsOwnBodyWarnsWithTheObjectsNameAndMakesNoJoint)
{
    Rigidbody2D* own = nullptr;
    GameObject& lonely = MakeBody("Lonely Crate", Vector3f(0.0f, 0.0f, 0.0f), &own);
    DistanceJoint2D& joint = AddJoint<DistanceJoint2D>(lonely);
    joint.SetConnectedRigidBody(own);
    // The capture starts after the connection is set, so the single entry expected below belongs
    // to RecreateJoint, whatever the steps before it logged.
    TestSupport::LogCapture log;
    joint.RecreateJoint();
    EXPECT_EQ(joint.GetJoint(), nullptr);
    // The world is counted as well as the component asked, so a joint made before the connection
    // must be gone and not merely forgotten by its component.
    EXPECT_EQ(World().GetJointCount(), 0);
    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Cannot create 2D joint on 'Lonely Crate' as it connects to itself.\n");
    EXPECT_EQ(entries[0].mode, 0x200) << "a warning";
    // The entry points at the joint component, while the text names its game object.
    EXPECT_EQ(entries[0].instanceId, joint.GetInstanceID());
}

TEST_F(JointTest, DisablingAndEnablingRemakesTheJointAndWakesBothBodies)
{
    GameObject& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* bodyB = nullptr;
    GameObject& b = MakeBody("B", Vector3f(2.0f, 0.0f, 0.0f), &bodyB);
    DistanceJoint2D& joint = AddJoint<DistanceJoint2D>(a);
    joint.SetConnectedRigidBody(bodyB);
    // Remakes the joint with the connection in place, since adding the component came before
    // SetConnectedRigidBody.
    joint.RecreateJoint();
    ASSERT_NE(joint.GetJoint(), nullptr);
    EXPECT_EQ(joint.GetJoint()->GetBodyB(), &BodyOf(b));

    joint.SetEnabled(false);
    EXPECT_EQ(joint.GetJoint(), nullptr);
    EXPECT_EQ(World().GetJointCount(), 0);
    // The bodies are put to sleep after the joint is gone, because the library wakes both bodies
    // when it destroys a joint. Done in the other order, they would be awake before the enable
    // that is under test.
    BodyOf(a).SetAwake(false);
    BodyOf(b).SetAwake(false);
    // An anchor set while disabled is only stored; the next enable builds with it.
    joint.SetAnchor(Vector2f(0.25f, 0.0f));
    // Storing the anchor must neither make a joint nor wake the body; a wake here would make the
    // checks after the enable meaningless.
    EXPECT_EQ(joint.GetJoint(), nullptr);
    EXPECT_FALSE(BodyOf(a).IsAwake());

    joint.SetEnabled(true);
    ASSERT_NE(joint.GetJoint(), nullptr);
    EXPECT_EQ(World().GetJointCount(), 1);
    // The library does not wake bodies when a joint is created, so the component has to do it.
    // Otherwise two sleeping bodies would ignore their new joint until something else touched
    // them.
    EXPECT_TRUE(BodyOf(a).IsAwake());
    EXPECT_TRUE(BodyOf(b).IsAwake());
    // The transforms have scale 1, so the stored 0.25 arrives unchanged as the library's local
    // anchor.
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(joint.GetJoint())->GetLocalAnchorA().x, 0.25f, 1e-6f);

    // Deactivating the game object drops it too; destroying the component drops it for good.
    a.Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(joint.GetJoint(), nullptr);
    // Unlike the return of a connected body's object, activating the joint's own game object makes
    // the joint again without further calls.
    a.Activate();
    EXPECT_NE(joint.GetJoint(), nullptr);
    DestroyObjectImmediate(&joint);
    EXPECT_EQ(World().GetJointCount(), 0);
}

// Compares two resting bodies step by step. If making the joint restarted the rest time of an
// awake body, the touched twin would fall asleep about 20 steps after the still one, as the joint
// comes at step 20.
TEST_F(JointTest, MakingAJointWakesOnlySleepingBodiesAndAnAwakeOneKeepsItsRestTime)
{
    // Twins at rest on the ground; one gets its hinge enabled just before
    // they would sleep. Both sleep in the same step.
    GameObject& still = MakeBody("Still", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& touched = MakeBody("Touched", Vector3f(10.0f, 0.0f, 0.0f));
    AddJoint<HingeJoint2D>(still);
    HingeJoint2D& late = AddJoint<HingeJoint2D>(touched);
    // Puts the ground end of the hinge at the body's own position, so enabling it has nothing to
    // pull. With the anchor left at the origin the joint would drag the body 10 units and it would
    // not be at rest.
    late.SetConnectedAnchor(Vector2f(10.0f, 0.0f));
    late.SetEnabled(false);
    // -1 stands for not asleep yet. The loop ends when the touched twin sleeps, or after 100
    // steps, so a body that stays awake fails the checks below instead of hanging the test.
    int stillAsleepAt = -1, touchedAsleepAt = -1;
    for (int i = 0; i < 100 && touchedAsleepAt < 0; ++i)
    {
        if (i == 20)
        {
            // Guards the premise: on a body already asleep, the enable would test waking and not
            // the kept rest time.
            ASSERT_TRUE(BodyOf(touched).IsAwake());
            late.SetEnabled(true);
            ASSERT_NE(late.GetJoint(), nullptr);
        }
        Step();
        // Records the first step at which the body is found asleep; the test on the negative value
        // keeps later steps from overwriting it.
        if (stillAsleepAt < 0 && !BodyOf(still).IsAwake())
            stillAsleepAt = i;
        if (touchedAsleepAt < 0 && !BodyOf(touched).IsAwake())
            touchedAsleepAt = i;
    }
    // Also catches the -1 of a twin that did not fall asleep at all, which could otherwise equal
    // the other's -1 and pass.
    ASSERT_GT(stillAsleepAt, 20) << "the joint is made before the twins sleep";
    EXPECT_EQ(touchedAsleepAt, stillAsleepAt);
}

TEST_F(JointTest, AnchorsAreScaledByTheLossyScaleOfTheirTransforms)
{
    GameObject& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
    TransformOf(a).SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    Rigidbody2D* bodyB = nullptr;
    GameObject& b = MakeBody("B", Vector3f(4.0f, 0.0f, 0.0f), &bodyB);
    // Unequal factors for x and y show that the axes are scaled separately. The connected anchor
    // (-1, 2) times (3, 0.5) gives (-3, 1), while the own anchor (0.5, 0) times 2 gives (1, 0).
    TransformOf(b).SetLocalScale(Vector3f(3.0f, 0.5f, 1.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(a);
    hinge.SetConnectedRigidBody(bodyB);
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    hinge.SetConnectedAnchor(Vector2f(-1.0f, 2.0f));
    // Each anchor is scaled by its own object's transform when the joint is made, so the joint is
    // remade once both scales and both anchors are set.
    hinge.RecreateJoint();
    const b2RevoluteJoint* joint = static_cast<const b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLocalAnchorA().x, 1.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAnchorA().y, 0.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAnchorB().x, -3.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAnchorB().y, 1.0f, 1e-6f);
}

// Separates a connected body that is set but inactive from none at all. With none a hinge holds to
// the ground; here it must not fall back to that, as the body would be pinned to a world point
// until its partner returns.
TEST_F(JointTest, AConnectedBodyOnAnInactiveObjectMeansSilentlyNoJoint)
{
    GameObject& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* bodyB = nullptr;
    GameObject& b = MakeBody("B", Vector3f(2.0f, 0.0f, 0.0f), &bodyB);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(a);
    hinge.SetConnectedRigidBody(bodyB);
    b.Deactivate(kDeactivateWithGameObject);
    // Starts after the deactivation, so the empty log speaks for the remaking alone.
    TestSupport::LogCapture log;
    hinge.RecreateJoint();
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

// Runs a table of joints that each hold one planted NaN or infinity. For each, remaking must end
// with no joint, one error naming the object, and both bodies still in place after five steps.
TEST_F(JointTest, AJointWithAValueThatIsNotFiniteIsRefusedWithOneErrorAndItsBodiesKeepTheirPlaces)
{
    // Values only data holds (the setters refuse them), not yet repaired.
    struct Case
    {
        const char* name;
        // Adds the joint, stores the marker through a setter, then swaps its bytes for the bad
        // value. The loop connects the partner afterwards and remakes the joint, which is when the
        // value is first judged.
        std::function<Joint2D&(GameObject&)> make;
    };
    // kPlantMark may appear once in a joint's written body, since PlantJointValues asserts that.
    // That is why the other numbers passed to the setters must differ from the marker.
    const Case cases[] = {
        {"slider limits", [](GameObject& g) -> Joint2D& {
             SliderJoint2D& j = AddJoint<SliderJoint2D>(g);
             j.SetUseLimits(true);
             j.SetLimits({kPlantMark, 1.0f});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"slider limits unused", [](GameObject& g) -> Joint2D& {
             // The limits are not switched on here, yet the joint is still refused: the value is
             // judged whether or not it is in use.
             SliderJoint2D& j = AddJoint<SliderJoint2D>(g);
             j.SetLimits({0.0f, kPlantMark});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"slider angle", [](GameObject& g) -> Joint2D& {
             SliderJoint2D& j = AddJoint<SliderJoint2D>(g);
             j.SetAngle(kPlantMark);
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"hinge motor force", [](GameObject& g) -> Joint2D& {
             HingeJoint2D& j = AddJoint<HingeJoint2D>(g);
             j.SetUseMotor(true);
             // The speed of 10 is a good value, so the refusal can come from the maximum force
             // alone.
             j.SetMotor({10.0f, kPlantMark});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"hinge limits", [](GameObject& g) -> Joint2D& {
             HingeJoint2D& j = AddJoint<HingeJoint2D>(g);
             j.SetUseLimits(true);
             j.SetLimits({kPlantMark, 10.0f});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"distance", [](GameObject& g) -> Joint2D& {
             DistanceJoint2D& j = AddJoint<DistanceJoint2D>(g);
             j.SetDistance(kPlantMark);
             // An infinite length must be refused just like a NaN one.
             PlantJointValues(j, {{kPlantMark, kInf}});
             return j;
         }},
        {"spring frequency", [](GameObject& g) -> Joint2D& {
             SpringJoint2D& j = AddJoint<SpringJoint2D>(g);
             j.SetFrequency(kPlantMark);
             PlantJointValues(j, {{kPlantMark, kInf}});
             return j;
         }},
        {"spring damping", [](GameObject& g) -> Joint2D& {
             SpringJoint2D& j = AddJoint<SpringJoint2D>(g);
             j.SetDampingRatio(kPlantMark);
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"wheel suspension", [](GameObject& g) -> Joint2D& {
             WheelJoint2D& j = AddJoint<WheelJoint2D>(g);
             // The three values are damping ratio, frequency and angle in degrees, so the marker
             // stands for the angle of the suspension axis.
             j.SetSuspension({0.7f, 2.0f, kPlantMark});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
        {"wheel motor", [](GameObject& g) -> Joint2D& {
             WheelJoint2D& j = AddJoint<WheelJoint2D>(g);
             j.SetUseMotor(true);
             j.SetMotor({kPlantMark, 100.0f});
             PlantJointValues(j, {{kPlantMark, kNaN}});
             return j;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& a = MakeBody("Refused", Vector3f(0.0f, 3.0f, 0.0f));
        Rigidbody2D* bodyB = nullptr;
        GameObject& b = MakeBody("Partner", Vector3f(2.0f, 3.0f, 0.0f), &bodyB);
        Joint2D& joint = c.make(a);
        joint.SetConnectedRigidBody(bodyB);
        // Opened after the joint is built and connected, so exactly one error is asked of the
        // remaking itself.
        TestSupport::LogCapture log;
        joint.RecreateJoint();
        EXPECT_EQ(joint.GetJoint(), nullptr);
        EXPECT_EQ(World().GetJointCount(), 0);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("not finite ('Refused')"), std::string::npos) << log.Errors()[0];
        // There is no gravity and no joint, so the bodies should stay put. Had a NaN reached the
        // solver, it would show in these positions, because EXPECT_NEAR fails on NaN.
        for (int i = 0; i < 5; ++i)
            Step();
        EXPECT_NEAR(BodyOf(a).GetPosition().x, 0.0f, 1e-4f);
        EXPECT_NEAR(BodyOf(a).GetPosition().y, 3.0f, 1e-4f);
        EXPECT_NEAR(BodyOf(b).GetPosition().x, 2.0f, 1e-4f);
        // Both objects go before the next case. The next pair is placed at the same spots and
        // would otherwise overlap these, and the joint count must start from zero.
        DestroyGameObjectHierarchyImmediate(a);
        DestroyGameObjectHierarchyImmediate(b);
    }
}

TEST_F(JointTest, AnAnchorThatIsNotFiniteIsRefusedAndTheLiveJointStaysAsItWas)
{
    GameObject& a = MakeBody("A", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody2D* bodyB = nullptr;
    MakeBody("B", Vector3f(2.0f, 3.0f, 0.0f), &bodyB);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(a);
    hinge.SetConnectedRigidBody(bodyB);
    // The anchors meet: (1, 0) from A at x 0 and (-1, 0) from B at x 2 are both the world point
    // (1, 3). The hinge is satisfied from the start, so a body that moves later means that a
    // refused value got through.
    hinge.SetAnchor(Vector2f(1.0f, 0.0f));
    hinge.SetConnectedAnchor(Vector2f(-1.0f, 0.0f));
    hinge.RecreateJoint();
    // Kept to compare identity further down: a refused setter must leave this very b2Joint alive,
    // not an equal copy.
    const b2Joint* made = hinge.GetJoint();
    ASSERT_NE(made, nullptr);

    TestSupport::LogCapture log;
    hinge.SetAnchor(Vector2f(kNaN, 0.0f));
    hinge.SetConnectedAnchor(Vector2f(0.0f, kInf));
    // One error for each of the two refused setters.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(hinge.GetAnchor(), Vector2f(1.0f, 0.0f));
    EXPECT_EQ(hinge.GetConnectedAnchor(), Vector2f(-1.0f, 0.0f));
    EXPECT_EQ(hinge.GetJoint(), made) << "not re-created";
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_NEAR(BodyOf(a).GetPosition().y, 3.0f, 1e-4f);

    // A spring value that stops being finite on a live joint is not passed on.
    Rigidbody2D* bodyC = nullptr;
    GameObject& c = MakeBody("C", Vector3f(0.0f, -3.0f, 0.0f));
    MakeBody("D", Vector3f(2.0f, -3.0f, 0.0f), &bodyC);
    SpringJoint2D& spring = AddJoint<SpringJoint2D>(c);
    // bodyC is the rigid body of the object named D, the far end of the spring.
    spring.SetConnectedRigidBody(bodyC);
    // The bodies are 2 apart, so a rest length of 1 keeps the spring working and its damping
    // really enters the solver during the steps.
    spring.SetDistance(1.0f);
    spring.RecreateJoint();
    ASSERT_NE(spring.GetJoint(), nullptr);
    spring.SetDampingRatio(kNaN);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(std::isfinite(static_cast<b2DistanceJoint*>(spring.GetJoint())->GetDamping()));
    // The spring pulls along x and there is no gravity, so y should stay near -3. A body thrown
    // back to the origin would have y 0.
    EXPECT_LT(BodyOf(c).GetPosition().y, -2.0f) << "not reset to the origin";
}

// The connected body going away: its rigid body or whole game object
// destroyed takes the joint with it for good, a deactivation only until the
// joint is made again. The joint on the other object stays and steps safely.
TEST_F(JointTest, AConnectedBodyThatGoesTakesTheJointWithItAndTheNextMakingFollowsWhatIsLeft)
{
    // The ways the connected body leaves. The first two leave the joints without a connected body;
    // the last keeps the connection and takes the body out of the world for a while.
    enum class Gone
    {
        RigidBody,
        GameObject,
        Deactivated
    };
    const std::pair<const char*, Gone> cases[] = {
        {"rigid body destroyed", Gone::RigidBody},
        {"game object destroyed", Gone::GameObject},
        {"game object deactivated", Gone::Deactivated},
    };
    for (const auto& [name, gone] : cases)
    {
        SCOPED_TRACE(name);
        GameObject& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* bodyB = nullptr;
        GameObject& b = MakeBody("B", Vector3f(2.0f, 0.0f, 0.0f), &bodyB);
        Turn(b, 90.0f);
        // Made first on activation, already connected: its rest angle is B's turn.
        a.Deactivate(kDeactivateWithGameObject);
        HingeJoint2D& hinge = AddJoint<HingeJoint2D>(a);
        hinge.SetConnectedRigidBody(bodyB);
        a.Activate();
        Rigidbody2D* tyre = nullptr;
        // A second joint, on another object, hangs on the same body B, so B's going has to find
        // and drop both.
        GameObject& t = MakeBody("Tyre", Vector3f(0.0f, -2.0f, 0.0f), &tyre);
        WheelJoint2D& wheel = AddJoint<WheelJoint2D>(t);
        wheel.SetConnectedRigidBody(bodyB);
        wheel.RecreateJoint();
        ASSERT_NE(hinge.GetJoint(), nullptr);
        // The rest angle is B's angle less A's: 90 degrees less 0, which is pi / 2.
        ASSERT_NEAR(static_cast<b2RevoluteJoint*>(hinge.GetJoint())->GetReferenceAngle(), kPi / 2.0f, 1e-5f);
        ASSERT_NE(wheel.GetJoint(), nullptr);
        ASSERT_EQ(World().GetJointCount(), 2);

        // Stays open until the joints are made again, so the check for an empty log covers the
        // loss of the body, the steps and the remaking.
        TestSupport::LogCapture log;
        if (gone == Gone::RigidBody)
            DestroyObjectImmediate(bodyB);
        else if (gone == Gone::GameObject)
            DestroyGameObjectHierarchyImmediate(b);
        else
            b.Deactivate(kDeactivateWithGameObject);
        // Asked before any step: the joints have to go together with the body, as the next step
        // would otherwise work on a body that no longer exists.
        EXPECT_EQ(hinge.GetJoint(), nullptr);
        EXPECT_EQ(wheel.GetJoint(), nullptr);
        EXPECT_EQ(World().GetJointCount(), 0);
        for (int i = 0; i < 3; ++i)
            Step();

        if (gone == Gone::Deactivated)
        {
            // Back again, the body does not bring the joints back; making them
            // again does, with the rest angle the hinge was first made with.
            b.Activate();
            EXPECT_EQ(hinge.GetJoint(), nullptr);
            // B gets a different angle, so that a kept rest angle of 90 degrees can be told from
            // one measured again, which would be 120.
            Turn(b, 120.0f);
        }
        // Switched off first, so that switching on is a real change and makes the joint anew.
        hinge.SetEnabled(false);
        hinge.SetEnabled(true);
        wheel.SetEnabled(false);
        wheel.SetEnabled(true);
        b2RevoluteJoint* remade = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
        ASSERT_NE(remade, nullptr);
        if (gone == Gone::Deactivated)
        {
            EXPECT_EQ(remade->GetBodyB(), &BodyOf(b));
            EXPECT_NEAR(remade->GetReferenceAngle(), kPi / 2.0f, 1e-5f) << "kept: the body was not destroyed";
            EXPECT_NE(wheel.GetJoint(), nullptr);
        }
        else
        {
            // Without a connected rigid body the hinge holds to the ground and
            // measures its rest angle afresh; the wheel makes nothing.
            EXPECT_EQ(hinge.GetConnectedRigidBody(), nullptr);
            EXPECT_EQ(remade->GetBodyB(), Physics2DModule::GetGroundBody());
            // The ground's angle is 0, so a rest angle measured from A to the ground is 0 less A's
            // angle.
            EXPECT_NEAR(remade->GetReferenceAngle(), -BodyOf(a).GetAngle(), 1e-5f);
            EXPECT_EQ(wheel.GetJoint(), nullptr);
        }
        EXPECT_TRUE(log.Entries().empty());
        Step();
        DestroyGameObjectHierarchyImmediate(a);
        DestroyGameObjectHierarchyImmediate(t);
        // In the GameObject case B has already been destroyed and its reference must not be used
        // again.
        if (gone != Gone::GameObject)
            DestroyGameObjectHierarchyImmediate(b);
        EXPECT_EQ(World().GetJointCount(), 0);
    }
}

// ---- The kinds -------------------------------------------------------------

TEST_F(JointTest, AMaximumDistanceLetsBodiesApproachButStopsThemAtTheDistance)
{
    // Runs the same throws on a rope and on a rigid rod. Inward, the rope goes slack and the rod
    // does not; outward, both have to end at the distance of 2.
    for (bool maxOnly : {true, false})
    {
        SCOPED_TRACE(maxOnly ? "maximum only" : "rigid");
        GameObject& ball = MakeBody("Ball", Vector3f(0.0f, -2.0f, 0.0f));
        DistanceJoint2D& rope = AddJoint<DistanceJoint2D>(ball);
        rope.SetDistance(2.0f);
        rope.SetMaxDistanceOnly(maxOnly);
        rope.RecreateJoint();
        ASSERT_NE(rope.GetJoint(), nullptr);
        // Thrown towards the anchor at the origin, it may come close on a
        // rope; back away from it, it must stop at the distance.
        BodyOf(ball).SetLinearVelocity(b2Vec2(0.0f, 6.0f));
        // Starts above any distance the ball can have here, so the first step replaces it. At
        // speed 6, 25 steps of 0.02 s carry a free ball 3 units, from -2 past the origin, so on a
        // rope the closest distance falls below 1.
        float closest = 10.0f;
        for (int i = 0; i < 25; ++i)
        {
            Step();
            closest = std::min(closest, Distance(BodyOf(ball).GetPosition(), b2Vec2(0.0f, 0.0f)));
        }
        if (maxOnly)
            EXPECT_LT(closest, 1.0f);
        else
            EXPECT_NEAR(closest, 2.0f, 0.05f);
        // Now outward from 1.5, with half a unit of slack on the rope. Without a joint the ball
        // would fly 6 units in these 50 steps; the largest distance catches an overshoot, the last
        // one shows where it settles.
        BodyOf(ball).SetLinearVelocity(b2Vec2(0.0f, -6.0f));
        BodyOf(ball).SetTransform(b2Vec2(0.0f, -1.5f), 0.0f);
        float farthest = 0.0f;
        for (int i = 0; i < 50; ++i)
        {
            Step();
            farthest = std::max(farthest, Distance(BodyOf(ball).GetPosition(), b2Vec2(0.0f, 0.0f)));
        }
        EXPECT_NEAR(farthest, 2.0f, 0.05f);
        EXPECT_NEAR(Distance(BodyOf(ball).GetPosition(), b2Vec2(0.0f, 0.0f)), 2.0f, 0.05f);
        DestroyObjectImmediate(&ball);
    }
}

// Plants bad values past the setters, then calls CheckConsistency and reads the repaired ones. A
// finite value moves to the nearest end of its range, while NaN has no nearest end and becomes the
// default.
TEST_F(JointTest, LoadedValuesAreClampedAndNaNTakesTheDefault)
{
    // Stored values only data holds (the setters refuse or clamp them), put in
    // place of the markers each setter stores first.
    const float m1 = kPlantMark, m2 = 0.3125f, m3 = 0.1875f, m4 = 0.0625f, m5 = 0.8125f;
    GameObject& gameObject = MakeBody("Repairs", Vector3f(0.0f, 0.0f, 0.0f));
    DistanceJoint2D& distance = AddJoint<DistanceJoint2D>(gameObject);
    for (const auto& [stored, repaired] : {std::pair{0.001f, 0.005f}, std::pair{2e6f, 1e6f}, std::pair{kNaN, 1.0f}})
    {
        // The marker is stored again in each round, because the repair of the round before has
        // replaced it. The three rounds cover a value below the range, one above it and NaN.
        distance.SetDistance(m1);
        PlantJointValues(distance, {{m1, stored}});
        distance.CheckConsistency();
        EXPECT_FLOAT_EQ(distance.GetDistance(), repaired) << stored;
    }
    // A NaN anchor comes only from data (the setter refuses it).
    distance.SetAnchor(Vector2f(7.25f, 1.0f));
    std::vector<uint8_t> bytes = WriteObjectBody(distance);
    const float marker = 7.25f;
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&marker),
                                reinterpret_cast<const uint8_t*>(&marker) + 4);
    ASSERT_NE(at, bytes.end());
    SetFloatAt(bytes, static_cast<size_t>(at - bytes.begin()), kNaN);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { distance.ReadObjectData(transfer); }));
    // Shows that the NaN really reached the field and that reading alone repairs nothing, so the
    // zero below is the work of CheckConsistency.
    ASSERT_TRUE(std::isnan(distance.GetAnchor().x));
    distance.CheckConsistency();
    // The anchor is repaired as a whole: y held a good 1 and goes back to 0 together with the NaN
    // in x.
    EXPECT_EQ(distance.GetAnchor(), Vector2f(0.0f, 0.0f));

    SpringJoint2D& spring = AddJoint<SpringJoint2D>(gameObject);
    spring.SetDampingRatio(m1);
    spring.SetFrequency(m2);
    PlantJointValues(spring, {{m1, 1.5f}, {m2, -3.0f}});
    spring.CheckConsistency();
    EXPECT_FLOAT_EQ(spring.GetDampingRatio(), 1.0f);
    EXPECT_FLOAT_EQ(spring.GetFrequency(), 0.0f);
    // Both markers are stored again, as the first repair left 1 and 0 in their place and
    // PlantJointValues would not find them.
    spring.SetDampingRatio(m1);
    spring.SetFrequency(m2);
    PlantJointValues(spring, {{m1, kNaN}, {m2, kNaN}});
    spring.CheckConsistency();
    EXPECT_FLOAT_EQ(spring.GetDampingRatio(), 0.0f);
    EXPECT_FLOAT_EQ(spring.GetFrequency(), 1.0f);

    SliderJoint2D& slider = AddJoint<SliderJoint2D>(gameObject);
    // The setter raises an upper limit that is below the lower one, so the smaller marker has to
    // be the lower limit. In the other order one marker would not reach the bytes.
    slider.SetLimits({m3, m1});
    // The upper limit of -2 lies below the lower one of 1 and is raised to it; the lower limit
    // stays.
    PlantJointValues(slider, {{m3, 1.0f}, {m1, -2.0f}});
    slider.CheckConsistency();
    EXPECT_FLOAT_EQ(slider.GetLimits().m_LowerTranslation, 1.0f);
    EXPECT_FLOAT_EQ(slider.GetLimits().m_UpperTranslation, 1.0f) << "upper at least the lower";
    slider.SetLimits({m3, m1});
    slider.SetMotor({m2, m4});
    slider.SetAngle(m5);
    // Five values in one pass need five different markers, as each must be found exactly once in
    // the bytes.
    PlantJointValues(slider, {{m3, kNaN}, {m1, kNaN}, {m2, kNaN}, {m4, kNaN}, {m5, kNaN}});
    slider.CheckConsistency();
    EXPECT_FLOAT_EQ(slider.GetLimits().m_LowerTranslation, 0.0f);
    EXPECT_FLOAT_EQ(slider.GetLimits().m_UpperTranslation, 0.0f);
    EXPECT_FLOAT_EQ(slider.GetMotor().m_MotorSpeed, 0.0f);
    EXPECT_FLOAT_EQ(slider.GetMotor().m_MaximumMotorForce, 10000.0f);
    EXPECT_FLOAT_EQ(slider.GetAngle(), 0.0f);

    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(gameObject);
    hinge.SetLimits({m1, m2});
    hinge.SetMotor({m3, m4});
    // Mixes both repairs in one object: the NaN limits take the defaults 0 and 359, while the
    // motor's -5e6 and 7e6 are cut to -1e6 and 1e6.
    PlantJointValues(hinge, {{m1, kNaN}, {m2, kNaN}, {m3, -5e6f}, {m4, 7e6f}});
    hinge.CheckConsistency();
    EXPECT_FLOAT_EQ(hinge.GetLimits().m_LowerAngle, 0.0f);
    EXPECT_FLOAT_EQ(hinge.GetLimits().m_UpperAngle, 359.0f);
    EXPECT_FLOAT_EQ(hinge.GetMotor().m_MotorSpeed, -1e6f);
    EXPECT_FLOAT_EQ(hinge.GetMotor().m_MaximumMotorForce, 1e6f);

    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(gameObject);
    wheel.SetSuspension({m1, m2, m3});
    PlantJointValues(wheel, {{m1, kNaN}, {m2, kNaN}, {m3, kNaN}});
    wheel.CheckConsistency();
    EXPECT_FLOAT_EQ(wheel.GetSuspension().m_DampingRatio, 0.7f);
    EXPECT_FLOAT_EQ(wheel.GetSuspension().m_Frequency, 2.0f);
    EXPECT_FLOAT_EQ(wheel.GetSuspension().m_Angle, 90.0f);

    // Repaired joints build and step without tripping the library.
    for (Joint2D* joint : std::initializer_list<Joint2D*>{&hinge, &slider, &spring, &distance})
    {
        // Off and on remakes the joint from the repaired values. The wheel is not among these,
        // since it makes no joint without a connected body.
        joint->SetEnabled(false);
        joint->SetEnabled(true);
    }
    EXPECT_NE(hinge.GetJoint(), nullptr);
    Step();
}

TEST_F(JointTest, HingeLimitsAreOrderedInRadians)
{
    GameObject& door = MakeBody("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(door);
    hinge.SetUseLimits(true);
    // Given in the wrong order on purpose. The library requires the lower limit not to exceed the
    // upper, so the pair must reach it as -30 and 30 degrees, in radians.
    hinge.SetLimits({30.0f, -30.0f});
    hinge.SetUseMotor(true);
    hinge.SetMotor({90.0f, 50.0f});
    hinge.RecreateJoint();
    const b2RevoluteJoint* joint = static_cast<const b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->IsLimitEnabled());
    EXPECT_FLOAT_EQ(joint->GetLowerLimit(), -30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint->GetUpperLimit(), 30.0f * 0.017453292f);
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint->GetMaxMotorTorque(), 50.0f);
    // The motor turns the door until the limit holds it.
    for (int i = 0; i < 100; ++i)
        Step();
    // The library measures B's angle less A's, and B is the ground at 0. A positive speed raises
    // that difference until the upper limit of 30 degrees, where A itself stands at -30.
    // Unstopped, 100 steps at 90 degrees a second would make 180.
    EXPECT_NEAR(BodyOf(door).GetAngle(), -30.0f * 0.017453292f, 0.02f) << "body A turns against body B's positive speed";
}

// Measures a rest angle of 90 degrees, turns B to 120 while the joint is off and makes the joint
// again two ways: an enable must keep 90, a remaking for good must measure 120.
TEST_F(JointTest, TheRestAngleMeasuredFirstSurvivesDisableAndEnableUntilTheComponentGoes)
{
    for (bool slider : {false, true})
    {
        SCOPED_TRACE(slider ? "slider" : "hinge");
        GameObject& a = MakeBody("A", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* bodyB = nullptr;
        GameObject& b = MakeBody("B", Vector3f(2.0f, 0.0f, 0.0f), &bodyB);
        Turn(b, 90.0f);
        // Added while its game object is inactive, the joint is first made
        // on activation, already connected.
        a.Deactivate(kDeactivateWithGameObject);
        AnchoredJoint2D& joint = slider ? static_cast<AnchoredJoint2D&>(AddJoint<SliderJoint2D>(a))
                                        : static_cast<AnchoredJoint2D&>(AddJoint<HingeJoint2D>(a));
        EXPECT_EQ(joint.GetJoint(), nullptr);
        joint.SetConnectedRigidBody(bodyB);
        a.Activate();
        // Asks for the live joint on each call, as every remaking gives a new b2Joint. A lambda
        // that returns a value cannot use ASSERT, so a missing joint is reported and 0 returned,
        // which then fails the caller's check too.
        const auto referenceAngle = [&] {
            b2Joint* live = joint.GetJoint();
            EXPECT_NE(live, nullptr);
            if (live == nullptr)
                return 0.0f;
            return slider ? static_cast<b2PrismaticJoint*>(live)->GetReferenceAngle()
                          : static_cast<b2RevoluteJoint*>(live)->GetReferenceAngle();
        };
        EXPECT_NEAR(referenceAngle(), kPi / 2.0f, 1e-5f);
        joint.SetEnabled(false);
        // Turned while the joint is off, so no live joint works against the new angle.
        Turn(b, 120.0f);
        joint.SetEnabled(true);
        EXPECT_NEAR(referenceAngle(), kPi / 2.0f, 1e-5f) << "kept across the re-creation";
        // Confirms that the bodies really stand 120 degrees apart, so the 90 just read was
        // remembered and not measured.
        EXPECT_NEAR(BodyOf(b).GetAngle() - BodyOf(a).GetAngle(), 120.0f * kPi / 180.0f, 1e-4f);
        // A re-creation for good forgets it: measured again from the bodies.
        joint.RecreateJoint(true);
        EXPECT_NEAR(referenceAngle(), 120.0f * kPi / 180.0f, 1e-4f);
        DestroyObjectImmediate(&a);
        DestroyObjectImmediate(&b);
    }
}

TEST_F(JointTest, ASliderAtNinetyDegreesSlidesAlongItsLocalYAndItsMotorSpeedIsConverted)
{
    m_Settings->SetGravity(Vector2f(0.0f, -9.81f));
    GameObject& up = MakeBody("Up", Vector3f(0.0f, 0.0f, 0.0f));
    SliderJoint2D& vertical = AddJoint<SliderJoint2D>(up);
    vertical.SetAngle(90.0f);
    vertical.SetUseMotor(true);
    // The speed of 180 goes through the same degrees to radians factor as a hinge's and arrives as
    // pi. The maximum force of 0 leaves the motor powerless, so that gravity alone moves the body.
    vertical.SetMotor({180.0f, 0.0f});
    vertical.RecreateJoint();
    GameObject& across = MakeBody("Across", Vector3f(5.0f, 0.0f, 0.0f));
    // Left at its default angle as the counterpart: its rail runs along x through the origin, the
    // body already lies on it, and gravity must not move it down.
    SliderJoint2D& horizontal = AddJoint<SliderJoint2D>(across);
    const b2PrismaticJoint* joint = static_cast<const b2PrismaticJoint*>(vertical.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLocalAxisA().x, 0.0f, 1e-6f);
    EXPECT_NEAR(joint->GetLocalAxisA().y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 3.1415927f);
    ASSERT_NE(horizontal.GetJoint(), nullptr);
    // 30 steps are 0.6 s, in which a free fall covers about 1.8 units, well past the half unit
    // asked for below.
    for (int i = 0; i < 30; ++i)
        Step();
    // Gravity slides the first down its rail; the second's rail is level.
    EXPECT_LT(BodyOf(up).GetPosition().y, -0.5f);
    EXPECT_NEAR(BodyOf(up).GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(BodyOf(across).GetPosition().y, 0.0f, 1e-3f);
}

TEST_F(JointTest, AWheelNeedsAConnectedBodyAndTurnsItsAxisFromDegrees)
{
    GameObject& car = MakeBody("Car", Vector3f(0.0f, 0.0f, 0.0f));
    TestSupport::LogCapture log;
    // No connected body and no remark in the log: unlike the hinge, a wheel does not fall back to
    // the ground.
    WheelJoint2D& alone = AddJoint<WheelJoint2D>(car);
    EXPECT_EQ(alone.GetJoint(), nullptr);
    EXPECT_TRUE(log.Entries().empty());

    Rigidbody2D* tyre = nullptr;
    MakeBody("Tyre", Vector3f(1.0f, -1.0f, 0.0f), &tyre);
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(car);
    wheel.SetConnectedRigidBody(tyre);
    // Damping ratio 0.5, 4 Hz, and an axis at 30 degrees, which as a direction is (cos 30, sin
    // 30), or about (0.866, 0.5).
    wheel.SetSuspension({0.5f, 4.0f, 30.0f});
    wheel.SetUseMotor(true);
    wheel.SetMotor({360.0f, 20.0f});
    wheel.RecreateJoint();
    const b2WheelJoint* joint = static_cast<const b2WheelJoint*>(wheel.GetJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLocalAxisA().x, std::cos(kPi / 6.0f), 1e-6f);
    EXPECT_NEAR(joint->GetLocalAxisA().y, std::sin(kPi / 6.0f), 1e-6f);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 360.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(joint->GetMaxMotorTorque(), 20.0f);
    // The library takes stiffness and damping, not hertz and a ratio, so positive values here show
    // that both were converted.
    EXPECT_GT(joint->GetStiffness(), 0.0f) << "a suspension of 4 Hz springs";
    EXPECT_GT(joint->GetDamping(), 0.0f);
}

TEST_F(JointTest, ASpringOfOneHertzSwingsOnceASecondAndCriticalDampingSettlesWithoutOvershoot)
{
    // A 1 kg body on a spring of rest length 2 to the ground at the origin,
    // pulled out to 3 and let go.
    for (float ratio : {0.0f, 1.0f})
    {
        SCOPED_TRACE(ratio);
        GameObject& bob = MakeBody("Bob", Vector3f(0.0f, -3.0f, 0.0f));
        SpringJoint2D& spring = AddJoint<SpringJoint2D>(bob);
        spring.SetDistance(2.0f);
        spring.SetFrequency(1.0f);
        spring.SetDampingRatio(ratio);
        spring.RecreateJoint();
        ASSERT_NE(spring.GetJoint(), nullptr);
        // Guards the 1 kg that the set-up above speaks of, before any motion is judged.
        ASSERT_NEAR(BodyOf(bob).GetMass(), 1.0f, 1e-6f);

        std::vector<float> upwardCrossings;
        // The body starts 3 from the anchor with a rest length of 2, so both the previous and the
        // lowest stretch begin at 1.
        float previous = 1.0f, lowest = 1.0f, time = 0.0f;
        for (int i = 0; i < 250; ++i)
        {
            Step();
            time += 0.02f;
            // Positive when the spring is longer than its rest length, negative when it is
            // shorter.
            const float stretch = Distance(BodyOf(bob).GetPosition(), b2Vec2(0.0f, 0.0f)) - 2.0f;
            // The crossing lies between two steps and is placed by a straight line. With -0.02
            // before and 0.06 now, it was 0.06 / 0.08 of a step ago, so 0.015 s are taken off the
            // time.
            if (previous < 0.0f && stretch >= 0.0f)
                upwardCrossings.push_back(time - 0.02f * stretch / (stretch - previous));
            previous = stretch;
            lowest = std::min(lowest, stretch);
        }
        const float finalStretch = Distance(BodyOf(bob).GetPosition(), b2Vec2(0.0f, 0.0f)) - 2.0f;
        if (ratio == 0.0f)
        {
            ASSERT_GE(upwardCrossings.size(), 3u);
            // n crossings enclose n - 1 swings. Released at its longest, the spring crosses near
            // 0.75 s and then once a second, so five crossings from 0.75 to 4.75 give 4 / 4 = 1.
            // The assertion before keeps the divisor above zero.
            const float period = (upwardCrossings.back() - upwardCrossings.front()) / (upwardCrossings.size() - 1);
            EXPECT_NEAR(period, 1.0f, 0.05f);
        }
        else
        {
            EXPECT_GT(lowest, -0.01f) << "no overshoot past the rest length";
            EXPECT_NEAR(finalStretch, 0.0f, 0.01f);
        }
        DestroyObjectImmediate(&bob);
    }
    // Frequency 0: the distance is held rigidly.
    GameObject& rod = MakeBody("Rod", Vector3f(0.0f, -3.0f, 0.0f));
    SpringJoint2D& rigid = AddJoint<SpringJoint2D>(rod);
    rigid.SetDistance(3.0f);
    rigid.SetFrequency(0.0f);
    rigid.RecreateJoint();
    // The -4 points straight away from the anchor and would stretch a soft spring; the 2 makes the
    // body swing. The distance is checked after each step, so a brief stretch fails too.
    BodyOf(rod).SetLinearVelocity(b2Vec2(2.0f, -4.0f));
    for (int i = 0; i < 50; ++i)
    {
        Step();
        ASSERT_NEAR(Distance(BodyOf(rod).GetPosition(), b2Vec2(0.0f, 0.0f)), 3.0f, 0.05f);
    }
}

// ---- Values the solver cannot take -----------------------------------------

namespace
{
// Whether the ground body still sits at the origin, at rest.
bool GroundIsInPlace()
{
    // Compared exactly, without a tolerance: the ground is not meant to move at all. NaN fails as
    // well, since it equals nothing.
    const b2Body* ground = Physics2DModule::GetGroundBody();
    return ground != nullptr && ground->GetPosition() == b2Vec2(0.0f, 0.0f) && ground->GetAngle() == 0.0f &&
           ground->GetLinearVelocity() == b2Vec2(0.0f, 0.0f) && ground->GetAngularVelocity() == 0.0f;
}

// Checks the pose and both velocities, because a NaN in the velocity reaches the position in the
// next step.
bool BodyIsFinite(const b2Body& body)
{
    return std::isfinite(body.GetPosition().x) && std::isfinite(body.GetPosition().y) &&
           std::isfinite(body.GetAngle()) && std::isfinite(body.GetLinearVelocity().x) &&
           std::isfinite(body.GetLinearVelocity().y) && std::isfinite(body.GetAngularVelocity());
}
} // namespace

// An anchor far out of its body makes the library square its lever arm into
// infinity; times the ground's zero inverse mass that is NaN, which the
// solver writes into the ground body's pose and into the body. The joint is
// refused with an error instead, whether the anchor itself lies far out or
// its transform's scale takes it there, and the ground stays where it is.
TEST_F(JointTest, AnAnchorOutOfReachOfItsBodyIsRefusedAndTheGroundStaysInPlace)
{
    // The squares leave the float range of about 3.4e38: 1e20 gives 1e40 and 3e19 gives 9e38. In
    // the last case the anchor is a harmless 1 that the scale of 1e20 carries out there.
    const struct
    {
        const char* name;
        bool kinematic;
        bool slider;
        Vector2f anchor;
        Vector2f connectedAnchor;
        float scale;
    } cases[] = {
        {"KinematicHingeFarConnectedAnchor", true, false, {0.0f, 0.0f}, {-5.0f, 1e20f}, 1.0f},
        {"DynamicHingeFarOwnAnchor", false, false, {3e19f, 0.0f}, {0.0f, 0.0f}, 1.0f},
        {"DynamicSliderAnchorScaledFar", false, true, {1.0f, 1.0f}, {0.0f, 0.0f}, 1e20f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D* body = nullptr;
        GameObject& gameObject = MakeBody("Far", Vector3f(1.0f, 2.0f, 0.0f), &body);
        body->SetIsKinematic(c.kinematic);
        TransformOf(gameObject).SetLocalScale(Vector3f(c.scale, c.scale, 1.0f));
        // Opened before the joint is added, as adding it and setting its anchors may already try
        // to make it. The refusal can thus be logged more than once, and the test asks for at
        // least one.
        TestSupport::LogCapture log;
        AnchoredJoint2D& joint = c.slider ? static_cast<AnchoredJoint2D&>(AddJoint<SliderJoint2D>(gameObject))
                                          : static_cast<AnchoredJoint2D&>(AddJoint<HingeJoint2D>(gameObject));
        joint.SetAnchor(c.anchor);
        joint.SetConnectedAnchor(c.connectedAnchor);
        joint.RecreateJoint();
        EXPECT_EQ(joint.GetJoint(), nullptr);
        bool named = false;
        for (const std::string& error : log.Errors())
            named = named || error.find("lies farther than 1e+06 from its body") != std::string::npos;
        EXPECT_TRUE(named) << "the refusal is logged";
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_TRUE(GroundIsInPlace());
        EXPECT_TRUE(BodyIsFinite(BodyOf(gameObject)));
        DestroyGameObjectHierarchyImmediate(gameObject);
    }
}

// A free spring between two bodies that have no mass (a kinematic body and
// the ground) pushes them not at all: the kinematic body keeps the velocity
// it was given and moves by it, step after step.
TEST_F(JointTest, AFreeSpringOnAKinematicBodyLeavesItsVelocityAndPathAlone)
{
    Rigidbody2D* body = nullptr;
    GameObject& platform = MakeBody("Platform", Vector3f(3.0f, 0.0f, 0.0f), &body);
    body->SetIsKinematic(true);
    SpringJoint2D& spring = AddJoint<SpringJoint2D>(platform);
    // The platform is 3 from the origin, so the spring is stretched by 1 and would pull on a body
    // that had mass.
    spring.SetDistance(2.0f);
    spring.RecreateJoint();
    ASSERT_NE(spring.GetJoint(), nullptr);
    BodyOf(platform).SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    for (int i = 0; i < 5; ++i)
    {
        Step();
        // Compared exactly: even a tiny impulse from the spring would show.
        ASSERT_EQ(BodyOf(platform).GetLinearVelocity(), b2Vec2(1.0f, 0.0f)) << "after step " << i + 1;
    }
    // Five steps of 0.02 s at 1 unit a second make 0.1, so x goes from 3 to 3.1, in the body and
    // in the transform that follows it.
    EXPECT_NEAR(BodyOf(platform).GetPosition().x, 3.1f, 1e-5f);
    EXPECT_NEAR(TransformOf(platform).GetPosition().x, 3.1f, 1e-5f);
}

// An infinite velocity (which a force too large for a light body would
// give, were it not refused): the hinge holding it to the ground then solves NaN and writes it into the
// ground body too, where it would stay and reach every static collider's
// contacts from then on. The ground is put back at the origin, at rest, with
// an error, and a crate put on a static floor afterwards comes to rest on it.
TEST_F(JointTest, AJointThatTurnsNaNLeavesTheGroundBodyInPlaceForTheStaticCollidersAfter)
{
    m_Settings->SetGravity(Vector2f(0.0f, -9.81f));
    GameObject& floor = MakeGameObject("Floor");
    TransformOf(floor).SetPosition(Vector3f(10.0f, -0.5f, 0.0f));
    // Centred at y -0.5 and 1 high, the floor has its top at 0, where a crate 1 high rests with
    // its centre at 0.5.
    AddCollider<BoxCollider2D>(floor).SetSize(Vector2f(10.0f, 1.0f));
    Rigidbody2D* body = nullptr;
    GameObject& light = MakeBody("Light", Vector3f(-3.0f, 2.0f, 0.0f), &body);
    body->SetMass(0.0001f);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(light);
    hinge.SetConnectedAnchor(Vector2f(-3.0f, 3.0f));
    ASSERT_NE(hinge.GetJoint(), nullptr);

    TestSupport::LogCapture log;
    // Such a force is refused now; the library's own setter still reaches
    // the state it would have made.
    BodyOf(light).SetLinearVelocity(b2Vec2(INFINITY, INFINITY));
    // A single step is enough to carry the infinite velocity through the hinge's solver.
    Step();
    EXPECT_TRUE(GroundIsInPlace());
    bool told = false;
    for (const std::string& error : log.Errors())
        told = told || error.find("the ground is put back at the origin") != std::string::npos;
    EXPECT_TRUE(told);

    // Made after the ground was repaired and dropped from 0.1 above its resting place. A NaN left
    // in the ground would now spoil this contact with a static collider.
    GameObject& crate = MakeBody("Crate", Vector3f(10.0f, 0.6f, 0.0f));
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_TRUE(GroundIsInPlace());
    EXPECT_TRUE(BodyIsFinite(BodyOf(crate)));
    EXPECT_NEAR(BodyOf(crate).GetPosition().y, 0.5f, 0.02f) << "resting on the static floor";
    EXPECT_NEAR(BodyOf(crate).GetPosition().x, 10.0f, 0.02f);
}

// A slider to the ground from a light body far out, with its limits and motor
// at the largest values it takes, solves NaN. The library gives a kinematic
// body no mass, so a contact with the runaway hands it 0 · NaN too: the
// platform the game drives would stop and jump to the origin. It is put
// back as it was before that step instead, with one error naming it, and
// goes on at the velocity it was given.
TEST_F(JointTest, AJointThatTurnsNaNLeavesAKinematicBodyItTouchesAsTheGameMovedIt)
{
    Rigidbody2D* runawayBody = nullptr;
    GameObject& runaway = MakeBody("Runaway", Vector3f(1e8f, 0.0f, 0.0f), &runawayBody);
    runawayBody->SetMass(0.0001f);
    Rigidbody2D* platformBody = nullptr;
    // Half a unit above the runaway and as large as it, the platform overlaps it from the start,
    // so the two are in contact when the slider fails.
    GameObject& platform = MakeBody("Platform", Vector3f(1e8f, 0.5f, 0.0f), &platformBody);
    platformBody->SetIsKinematic(true);
    BodyOf(platform).SetLinearVelocity(b2Vec2(0.0f, 1.0f));

    TestSupport::LogCapture log;
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(runaway);
    JointTranslationLimits2D limits;
    limits.m_LowerTranslation = -1e6f;
    limits.m_UpperTranslation = 1e6f;
    slider.SetLimits(limits);
    slider.SetUseLimits(true);
    JointMotor2D motor;
    motor.m_MotorSpeed = 1e6f;
    motor.m_MaximumMotorForce = 1e6f;
    slider.SetMotor(motor);
    slider.SetUseMotor(true);
    slider.RecreateJoint();
    ASSERT_NE(slider.GetJoint(), nullptr);
    // Limits and motor sit exactly at the ends of their ranges and the anchor is not refused, so
    // what follows comes from solving and not from a value turned down.
    ASSERT_TRUE(log.Entries().empty()) << "every value is taken";

    bool blewUp = false;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Read anew before each step, so the check below measures the movement of that one step.
        const Vector3f before = TransformOf(platform).GetPosition();
        Step();
        blewUp = blewUp || !log.Errors().empty();
        const Vector3f after = TransformOf(platform).GetPosition();
        // Exact, as 1e8 has an exact float form and the platform is given no speed along x.
        EXPECT_EQ(after.x, 1e8f) << "no jump to the origin";
        // A normal step moves the platform by 0.02. The step that is undone moves it by 0, and the
        // tolerance admits both.
        EXPECT_NEAR(after.y, before.y, 0.021f);
        EXPECT_EQ(platformBody->GetVelocity(), Vector2f(0.0f, 1.0f));
        EXPECT_EQ(platformBody->GetAngularVelocityDegrees(), 0.0f);
        EXPECT_TRUE(BodyIsFinite(BodyOf(platform)));
        EXPECT_TRUE(BodyIsFinite(BodyOf(runaway)));
    }
    // Without this, a slider that solved cleanly would pass every check above and prove nothing.
    ASSERT_TRUE(blewUp) << "the slider solved NaN";
    size_t told = 0;
    for (const std::string& error : log.Errors())
    {
        if (error.find("kinematic") != std::string::npos && error.find("'Platform'") != std::string::npos)
            ++told;
    }
    // One report over all five steps, not one for each.
    EXPECT_EQ(told, 1u);
    // The two counts agree when everything logged is an error, so no warning came along.
    EXPECT_EQ(log.Entries().size(), log.Errors().size());
}

// ---- Values set from code ------------------------------------------------------

// Each joint setter refuses a value that is not finite with one error and
// keeps the old one, and holds a finite value to the range a loaded joint is
// repaired into (a negative motor force is none, a damping ratio above 1 is 1).
TEST_F(JointTest, JointSettersRefuseValuesThatAreNotFiniteAndHoldTheRestToTheirRanges)
{
    GameObject& holder = MakeBody("SetterHolder", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(holder);
    SliderJoint2D& slider = AddJoint<SliderJoint2D>(holder);
    WheelJoint2D& wheel = AddJoint<WheelJoint2D>(holder);
    SpringJoint2D& spring = AddJoint<SpringJoint2D>(holder);
    DistanceJoint2D& distance = AddJoint<DistanceJoint2D>(holder);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto motor = [](float speed, float force) {
        JointMotor2D m;
        m.m_MotorSpeed = speed;
        m.m_MaximumMotorForce = force;
        return m;
    };
    const auto angles = [](float lower, float upper) {
        JointAngleLimit2D l;
        l.m_LowerAngle = lower;
        l.m_UpperAngle = upper;
        return l;
    };
    const auto translations = [](float lower, float upper) {
        JointTranslationLimits2D l;
        l.m_LowerTranslation = lower;
        l.m_UpperTranslation = upper;
        return l;
    };
    const auto suspension = [](float ratio, float frequency, float angle) {
        JointSuspension2D s;
        s.m_DampingRatio = ratio;
        s.m_Frequency = frequency;
        s.m_Angle = angle;
        return s;
    };
    // Every value the setters below hold, in one row.
    const auto held = [&]() {
        // The order is fixed: the index in each case below counts into this row, from 0 for the
        // hinge's motor speed to 15 for the distance. A new value belongs at the end, or the
        // indices shift.
        return std::vector<float>{hinge.GetMotor().m_MotorSpeed,        hinge.GetMotor().m_MaximumMotorForce,
                                  hinge.GetLimits().m_LowerAngle,        hinge.GetLimits().m_UpperAngle,
                                  slider.GetAngle(),                     slider.GetMotor().m_MaximumMotorForce,
                                  slider.GetLimits().m_LowerTranslation, slider.GetLimits().m_UpperTranslation,
                                  wheel.GetSuspension().m_DampingRatio,  wheel.GetSuspension().m_Frequency,
                                  wheel.GetSuspension().m_Angle,         wheel.GetMotor().m_MaximumMotorForce,
                                  spring.GetDistance(),                  spring.GetDampingRatio(),
                                  spring.GetFrequency(),                 distance.GetDistance()};
    };
    // The expected value picks the kind of case: NaN means refused, a number means stored within
    // the range. A struct with one bad member is refused whole: in the first case the good torque
    // of 5 is not stored either.
    const struct
    {
        const char* what;
        std::function<void()> set;
        size_t index; // into held()
        float expected; // NaN: the value before the call is kept
    } cases[] = {
        {"hinge motor NaN", [&] { hinge.SetMotor(motor(nan, 5.0f)); }, 1, nan},
        {"hinge negative torque", [&] { hinge.SetMotor(motor(1.0f, -5.0f)); }, 1, 0.0f},
        {"hinge huge torque", [&] { hinge.SetMotor(motor(1.0f, 3e38f)); }, 1, 1000000.0f},
        {"hinge motor speed", [&] { hinge.SetMotor(motor(-2e7f, 5.0f)); }, 0, -1000000.0f},
        {"hinge limit NaN", [&] { hinge.SetLimits(angles(nan, 10.0f)); }, 2, nan},
        {"hinge limit infinite", [&] { hinge.SetLimits(angles(0.0f, inf)); }, 3, nan},
        {"hinge limit far", [&] { hinge.SetLimits(angles(-5e6f, 10.0f)); }, 2, -1000000.0f},
        {"slider angle NaN", [&] { slider.SetAngle(nan); }, 4, nan},
        {"slider angle far", [&] { slider.SetAngle(4e6f); }, 4, 1000000.0f},
        {"slider motor NaN", [&] { slider.SetMotor(motor(0.0f, nan)); }, 5, nan},
        {"slider negative force", [&] { slider.SetMotor(motor(0.0f, -1.0f)); }, 5, 0.0f},
        {"slider limits NaN", [&] { slider.SetLimits(translations(nan, 1.0f)); }, 6, nan},
        {"slider upper below lower", [&] { slider.SetLimits(translations(2.0f, -3.0f)); }, 7, 2.0f},
        {"wheel suspension NaN", [&] { wheel.SetSuspension(suspension(0.5f, nan, 90.0f)); }, 9, nan},
        {"wheel damping ratio above 1", [&] { wheel.SetSuspension(suspension(3.0f, 2.0f, 90.0f)); }, 8, 1.0f},
        {"wheel negative frequency", [&] { wheel.SetSuspension(suspension(0.5f, -2.0f, 90.0f)); }, 9, 0.0f},
        {"wheel motor infinite", [&] { wheel.SetMotor(motor(0.0f, -inf)); }, 11, nan},
        {"wheel negative torque", [&] { wheel.SetMotor(motor(0.0f, -7.0f)); }, 11, 0.0f},
        {"spring distance NaN", [&] { spring.SetDistance(nan); }, 12, nan},
        {"spring distance short", [&] { spring.SetDistance(-1.0f); }, 12, 0.005f},
        {"spring damping NaN", [&] { spring.SetDampingRatio(nan); }, 13, nan},
        {"spring damping negative", [&] { spring.SetDampingRatio(-0.5f); }, 13, 0.0f},
        {"spring frequency NaN", [&] { spring.SetFrequency(nan); }, 14, nan},
        {"spring frequency negative", [&] { spring.SetFrequency(-3.0f); }, 14, 0.0f},
        {"distance infinite", [&] { distance.SetDistance(inf); }, 15, nan},
        {"distance far", [&] { distance.SetDistance(1e9f); }, 15, 1000000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Taken for each case, since the cases share their joints and nothing is reset: what one
        // stores is what the next must keep.
        const std::vector<float> before = held();
        const TestSupport::LogCapture log;
        c.set();
        const std::vector<float> after = held();
        if (std::isnan(c.expected))
        {
            EXPECT_EQ(log.Errors().size(), 1u);
            // The whole row is compared, so the index plays no part in a refusal. The comparison
            // works because the old values are finite; a NaN would not equal itself.
            EXPECT_EQ(after, before) << "every old value kept";
        }
        else
        {
            EXPECT_TRUE(log.Errors().empty());
            // Exact, since a value out of range lands on the bound itself: -2e7 becomes -1000000
            // and a distance of -1 becomes 0.005.
            EXPECT_EQ(after[c.index], c.expected);
            for (const float value : after)
            {
                EXPECT_TRUE(std::isfinite(value));
            }
        }
    }
}
