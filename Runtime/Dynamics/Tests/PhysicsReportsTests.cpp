// Trigger, contact and joint-break reports: what the kit's scan finds after a
// step and to which game objects the messages go, in which order, with the
// collision each side sees.
#include <algorithm>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// The tests either run whole steps through the hook or fill the pending lists by hand and call
// ProcessPhysicsReports. Both ways end in the probes, whose lines in the scene log are what is
// compared.
class PhysicsReportsTest : public PhysicsTest
{
protected:
    void FixedStep() { CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep); }
    PhysicsMessageProbe& AddProbe(GameObject& gameObject, const char* label, uint32_t interest = 0)
    {
        PhysicsMessageProbe& probe = AddComponent<PhysicsMessageProbe>(gameObject);
        probe.label = label;
        probe.interest = interest;
        // Must follow the change of interest: the probe was added before its interest was set, so
        // the object has to gather it anew. Tests pass 2 where they expect collision enters and
        // exits, 1 where they expect collision stays, and leave 0 for triggers and joint breaks.
        gameObject.UpdateMessageInterest();
        return probe;
    }
    // Gives the matching lines in the order they were logged. A blank at the end of the prefix, as
    // in "Zone ", keeps out objects whose names merely begin the same way.
    static std::vector<std::string> Lines(const std::string& prefix)
    {
        std::vector<std::string> lines = SceneLogStartingWith(prefix);
        return lines;
    }
    // A member, so the clock exists before SetUp starts the module and is still there when
    // TearDown ends.
    FakeTimeManager m_Clock;
};
} // namespace

TEST_F(PhysicsReportsTest, ATriggerZoneHearsEnterThenStayThenExitFromABallFallingThroughIt)
{
    GameObject& zone = MakeObject("Zone", Vector3f(0, 5, 0));
    AddComponent<BoxCollider>(zone).SetIsTrigger(true);
    AddProbe(zone, "Zone");
    GameObject& ball = MakeObject("Ball", Vector3f(0, 7, 0));
    AddComponent<SphereCollider>(ball).SetRadius(0.25F);
    AddComponent<Rigidbody>(ball);
    AddProbe(ball, "Ball");
    // Cleared after the scene is built, so the lines counted below come from the steps alone.
    SceneLog().clear();
    for (int n = 0; n < 100; ++n)
        FixedStep();
    std::vector<std::string> heard = Lines("Zone ");
    // At least three lines are needed for the checks that follow: the first, the last and one
    // between them.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "Zone OnTriggerEnter Ball");
    EXPECT_EQ(heard.back(), "Zone OnTriggerExit Ball");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Zone OnTriggerEnter Ball"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Zone OnTriggerExit Ball"), 1);
    // With one enter in front and one exit at the end, the remaining lines must be stays: of 30
    // lines heard, 28.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Zone OnTriggerStay Ball"), static_cast<long>(heard.size()) - 2);
    // The ball hears the same about the zone.
    std::vector<std::string> ballHeard = Lines("Ball ");
    ASSERT_FALSE(ballHeard.empty());
    EXPECT_EQ(ballHeard.front(), "Ball OnTriggerEnter Zone");
}

TEST_F(PhysicsReportsTest, ATriggerOnAChildOfAMovingBodyReachesTheTriggersObjectAndTheBodysObject)
{
    GameObject& carrier = MakeObject("Carrier", Vector3f(0, 0, 0));
    Rigidbody& body = AddComponent<Rigidbody>(carrier);
    body.SetUseGravity(false);
    AddProbe(carrier, "Carrier");
    // The sensor has no body of its own and is moved by its parent's. Its trigger therefore has
    // two objects to tell: the one with the collider and the one with the body.
    GameObject& sensor = MakeObject("Sensor", Vector3f(0, 0, 0), &carrier);
    AddComponent<BoxCollider>(sensor).SetIsTrigger(true);
    AddProbe(sensor, "Sensor");
    GameObject& post = MakeObject("Post", Vector3f(3, 0, 0));
    AddComponent<BoxCollider>(post);
    AddProbe(post, "Post");
    body.SetVelocity(Vector3f(50, 0, 0));
    SceneLog().clear();
    // Stops at the first enter, so no later stay or exit gets in. The sensor's face at x 0.5 has
    // two units to go to the post's face at 2.5.
    for (int n = 0; n < 3 && SceneLogStartingWith("Sensor OnTriggerEnter").empty(); ++n)
        FixedStep();
    EXPECT_EQ(Lines("Sensor OnTriggerEnter"), std::vector<std::string>{"Sensor OnTriggerEnter Post"});
    EXPECT_EQ(Lines("Carrier OnTriggerEnter"), std::vector<std::string>{"Carrier OnTriggerEnter Post"});
    // The post is told of the trigger's own object and not of the body that carries it.
    EXPECT_EQ(Lines("Post OnTriggerEnter"), std::vector<std::string>{"Post OnTriggerEnter Sensor"});
}

TEST_F(PhysicsReportsTest, ContactsGoToBothSidesAndAStaticSideHearsThroughItsColliderSeeingTheBody)
{
    GameObject& ground = MakeObject("Ground", Vector3f(0, 0, 0));
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(10, 1, 10));
    PhysicsMessageProbe& groundProbe = AddProbe(ground, "Ground", 2);
    GameObject& ball = MakeObject("Ball", Vector3f(0, 1.2F, 0));
    AddComponent<SphereCollider>(ball);
    Rigidbody& body = AddComponent<Rigidbody>(ball);
    PhysicsMessageProbe& ballProbe = AddProbe(ball, "Ball", 2);
    SceneLog().clear();
    // Ends with the step that brings the first contact, so the first collision each probe has
    // stored is the enter.
    for (int n = 0; n < 40 && ballProbe.collisions.empty(); ++n)
        FixedStep();
    ASSERT_EQ(Lines("Ball OnCollisionEnter"), std::vector<std::string>{"Ball OnCollisionEnter Ground"});
    ASSERT_EQ(Lines("Ground OnCollisionEnter"), std::vector<std::string>{"Ground OnCollisionEnter Ball"});
    const CollisionView& seenByGround = groundProbe.collisions.front();
    EXPECT_EQ(seenByGround.rigidbody, &body);
    EXPECT_EQ(seenByGround.collider, ball.FindComponent(SphereCollider::kClassID));
    const CollisionView& seenByBall = ballProbe.collisions.front();
    // The ground has no Rigidbody, so the ball sees a null body and must use the collider to learn
    // what it hit. The ground, though static, sees both the ball's body and its collider.
    EXPECT_EQ(seenByBall.rigidbody, nullptr);
    EXPECT_EQ(seenByBall.collider, ground.FindComponent(BoxCollider::kClassID));
    // Each side sees the other's velocity relative to itself, and normals from its own point of view.
    EXPECT_EQ(seenByGround.relativeVelocity, -seenByBall.relativeVelocity);
    ASSERT_FALSE(seenByBall.contacts.empty());
    // Equal sizes are asserted first because the lines below compare contact 0 of one side with
    // contact 0 of the other: both sides list the same points in the same order.
    ASSERT_EQ(seenByGround.contacts.size(), seenByBall.contacts.size());
    EXPECT_EQ(seenByGround.contacts[0].normal, -seenByBall.contacts[0].normal);
    EXPECT_EQ(seenByGround.contacts[0].thisCollider, seenByBall.contacts[0].otherCollider);
    EXPECT_EQ(seenByGround.contacts[0].otherCollider, seenByBall.contacts[0].thisCollider);
}

TEST_F(PhysicsReportsTest, SideRulesOfTheCollisionEachSideSees)
{
    GameObject& a = MakeObject("A", Vector3f(0, 0, 0));
    Rigidbody& bodyA = AddComponent<Rigidbody>(a);
    BoxCollider& colliderA = AddComponent<BoxCollider>(a);
    GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
    BoxCollider& colliderB = AddComponent<BoxCollider>(b);
    // Filled by hand and turned into views without a step, so that the expected values are exact.
    // Side A has a body, while side B is static and has a collider only.
    ContactRecord record{};
    record.bodyA = &bodyA;
    record.bodyB = nullptr;
    record.colliderA = &colliderA;
    record.colliderB = &colliderB;
    record.relativeVelocity = Vector3f(1, 2, 3);
    record.points = {ContactPointRecord{&colliderA, &colliderB, Vector3f(0, 1, 0), Vector3f(0, 0, 1)}};
    // The side names the receiver: 0 is A, 1 is B. The view holds the other side's body and
    // collider, so A gets no body and colliderB.
    record.side = 0;
    CollisionView sideA = MakeCollisionView(record);
    EXPECT_EQ(sideA.rigidbody, nullptr);
    EXPECT_EQ(sideA.collider, &colliderB);
    // Velocity and normal turn on opposite sides. The stored velocity is the one B sees, so A gets
    // it negated; the stored normal is the one A sees, so B gets that negated. Swapping both on
    // the same side would break one of them.
    EXPECT_EQ(sideA.relativeVelocity, Vector3f(-1, -2, -3));
    EXPECT_EQ(sideA.contacts[0].thisCollider, &colliderA);
    EXPECT_EQ(sideA.contacts[0].normal, Vector3f(0, 0, 1));
    // The same record again with nothing but the side changed, so any difference between the two
    // views comes from the side.
    record.side = 1;
    CollisionView sideB = MakeCollisionView(record);
    EXPECT_EQ(sideB.rigidbody, &bodyA);
    EXPECT_EQ(sideB.collider, &colliderA);
    EXPECT_EQ(sideB.relativeVelocity, Vector3f(1, 2, 3));
    EXPECT_EQ(sideB.contacts[0].thisCollider, &colliderB);
    EXPECT_EQ(sideB.contacts[0].otherCollider, &colliderA);
    EXPECT_EQ(sideB.contacts[0].normal, Vector3f(0, 0, -1));
    // The contact point is a place and not a direction, so it is the same for both sides.
    EXPECT_EQ(sideB.contacts[0].point, Vector3f(0, 1, 0));
}

TEST_F(PhysicsReportsTest, ARecordWithStartAndEndGivesEnterBeforeExitAndImmediateDestructionIsRefusedMeanwhile)
{
    GameObject& a = MakeObject("A", Vector3f(0, 0, 0));
    Rigidbody& bodyA = AddComponent<Rigidbody>(a);
    PhysicsMessageProbe& probeA = AddProbe(a, "A", 2);
    GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
    BoxCollider& colliderB = AddComponent<BoxCollider>(b);
    AddProbe(b, "B", 2);
    GameObject& victim = MakeObject("Victim", Vector3f(9, 9, 9));
    const InstanceID victimId = victim.GetInstanceID();
    // Runs in the middle of the dispatch, when A hears of the collision. It tries to destroy an
    // object that has no part in the contact, so the refusal must hold for any object and not just
    // for those in the record.
    probeA.onCollision = [&] {
        EXPECT_TRUE(IsDestroyImmediateForbidden());
        DestroyObjectImmediate(&victim);
    };
    // colliderA stays null from the empty braces. That is why the lines for B end in "null",
    // although bodyA is set.
    ContactRecord record{};
    record.events = kKitNotifyOnStartTouch | kKitNotifyOnEndTouch;
    record.bodyA = &bodyA;
    record.colliderB = &colliderB;
    PendingContactRecords().push_back(record);
    SceneLog().clear();
    m_Log.Clear();
    ProcessPhysicsReports();
    // Both sides hear the enter before either hears the exit: the two events are sent one after
    // the other, not side by side.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"A OnCollisionEnter B", "B OnCollisionEnter null", "A OnCollisionExit B",
                                                    "B OnCollisionExit null"}));
    EXPECT_TRUE(PendingContactRecords().empty());
    // Looked up by the id taken earlier and not through the pointer, which would be no use had the
    // object gone.
    EXPECT_NE(ObjectFromInstanceId(victimId), nullptr) << "refused while the messages went out";
    EXPECT_FALSE(m_Log.Messages().empty());
    EXPECT_FALSE(IsDestroyImmediateForbidden()) << "allowed again afterwards";
}

TEST_F(PhysicsReportsTest, AJointBreakDestroysTheJointEvenOnAnInactiveObjectAndTellsActiveOnes)
{
    GameObject& active = MakeObject("Active", Vector3f(0, 0, 0));
    AddComponent<Rigidbody>(active);
    FixedJoint& activeJoint = AddComponent<FixedJoint>(active);
    AddProbe(active, "Active");
    GameObject& sleeping = MakeObject("Sleeping", Vector3f(3, 0, 0));
    FixedJoint& inactiveJoint = AddComponent<FixedJoint>(sleeping);
    AddProbe(sleeping, "Sleeping");
    sleeping.Deactivate(kDeactivateWithGameObject);
    // The ids are taken now because both joints are gone after the dispatch, and a lookup by id is
    // then the way to ask about them.
    const InstanceID activeId = activeJoint.GetInstanceID();
    const InstanceID inactiveId = inactiveJoint.GetInstanceID();
    PendingJointBreakRecords().push_back(JointBreakRecord{12.0F, activeId});
    PendingJointBreakRecords().push_back(JointBreakRecord{7.0F, inactiveId});
    // This id names neither joint. The record must go by without a message and without disturbing
    // the two before it.
    PendingJointBreakRecords().push_back(JointBreakRecord{3.0F, 0});
    SceneLog().clear();
    ProcessPhysicsReports();
    EXPECT_EQ(SceneLogStartingWith("Active OnJointBreak"), std::vector<std::string>{"Active OnJointBreak 12"});
    // The inactive object hears nothing, yet its joint is destroyed below like the other: the
    // break itself does not depend on anyone being told.
    EXPECT_TRUE(SceneLogStartingWith("Sleeping OnJointBreak").empty());
    EXPECT_EQ(ObjectFromInstanceId(activeId), nullptr);
    EXPECT_EQ(ObjectFromInstanceId(inactiveId), nullptr);
    EXPECT_FALSE(IsDestroyImmediateForbidden());
}

TEST_F(PhysicsReportsTest, AtTimeScaleZeroTheRefreshHookReportsTriggersEnteredByMovedObjects)
{
    GameObject& zone = MakeObject("Zone", Vector3f(0, 0, 0));
    AddComponent<BoxCollider>(zone).SetIsTrigger(true);
    AddProbe(zone, "Zone");
    GameObject& crate = MakeObject("Crate", Vector3f(10, 0, 0));
    AddComponent<BoxCollider>(crate);
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    body.SetIsKinematic(true);
    // A first call with the crate still ten units away, so that its old place is taken in. The log
    // is cleared afterwards, and what follows is due to the move alone.
    CallModuleLoopHook(GetModuleLoopHooks().physicsRefreshWhileStopped);
    SceneLog().clear();
    TransformOf(crate).SetPosition(Vector3f(0.2F, 0, 0));
    // The crate is moved through its transform and no fixed step runs, so the overlap can only be
    // found by this hook. At x 0.2 the two unit boxes overlap.
    CallModuleLoopHook(GetModuleLoopHooks().physicsRefreshWhileStopped);
    EXPECT_EQ(Lines("Zone "), std::vector<std::string>{"Zone OnTriggerEnter Crate"});
}

// Bullet stops dispatching a pair whose bodies sleep but keeps its manifold:
// a resting contact goes on reporting "OnCollisionStay" while asleep, as a
// trigger overlap (found by the kit's own scan) goes on reporting its stay.
TEST_F(PhysicsReportsTest, SleepingBodiesKeepReportingTheirStays)
{
    GameObject& ground = MakeObject("Ground", Vector3f(0, 0, 0));
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(10, 1, 10));
    // The zone reaches from y 0.5 to 1.5, right above the ground's top face. The ball comes to
    // rest inside it and so has a contact and a trigger overlap at the same time.
    GameObject& zone = MakeObject("Zone", Vector3f(0, 1, 0));
    AddComponent<BoxCollider>(zone).SetIsTrigger(true);
    AddProbe(zone, "Zone");
    GameObject& ball = MakeObject("Ball", Vector3f(0, 1.2F, 0));
    AddComponent<SphereCollider>(ball);
    Rigidbody& body = AddComponent<Rigidbody>(ball);
    AddProbe(ball, "Ball", 1);
    // Runs until the ball sleeps, with 600 steps as the limit. The assertion after it makes sure
    // that the stays counted later are those of a sleeping body.
    for (int n = 0; n < 600 && !body.IsSleeping(); ++n)
        FixedStep();
    ASSERT_TRUE(body.IsSleeping());
    SceneLog().clear();
    for (int n = 0; n < 5; ++n)
        FixedStep();
    EXPECT_TRUE(body.IsSleeping());
    // One stay for each of the five steps: none may be lost because the body sleeps, and none may
    // be sent twice.
    EXPECT_EQ(Lines("Ball OnCollisionStay Ground").size(), 5u);
    EXPECT_EQ(Lines("Zone OnTriggerStay Ball").size(), 5u);
    EXPECT_TRUE(Lines("Ball OnCollisionExit").empty());
}

// The lists go out in the order the kit's scan filled them: the dispatch
// neither sorts by object nor groups by receiver.
TEST_F(PhysicsReportsTest, EachListIsDispatchedInTheOrderTheKitFilledIt)
{
    GameObject& other = MakeObject("Other", Vector3f(0, 0, 0));
    BoxCollider& otherCollider = AddComponent<BoxCollider>(other);
    std::vector<Collider*> zones;
    // The names are out of alphabetical order on purpose: a dispatch that sorted them would send
    // Zone0 first and fail.
    for (const char* name : {"Zone2", "Zone0", "Zone1"})
    {
        GameObject& zone = MakeObject(name, Vector3f(0, 0, 0));
        Collider& collider = AddComponent<BoxCollider>(zone);
        collider.SetIsTrigger(true);
        AddProbe(zone, name);
        zones.push_back(&collider);
    }
    // Statuses out of order too: each record keeps its own place.
    const int32_t statuses[] = {kKitTriggerLeft, kKitTriggerEntered, kKitTriggerStays};
    for (size_t i = 0; i < zones.size(); ++i)
        PendingTriggerRecords().push_back(TriggerRecord{statuses[i], zones[i], &otherCollider});

    GameObject& late = MakeObject("Late", Vector3f(0, 0, 0));
    Rigidbody& lateBody = AddComponent<Rigidbody>(late);
    AddProbe(late, "Late", 2);
    GameObject& early = MakeObject("Early", Vector3f(0, 0, 0));
    Rigidbody& earlyBody = AddComponent<Rigidbody>(early);
    AddProbe(early, "Early", 2);
    for (Rigidbody* body : {&lateBody, &earlyBody})
    {
        ContactRecord record{};
        record.events = kKitNotifyOnStartTouch;
        record.bodyA = body;
        record.colliderB = &otherCollider;
        PendingContactRecords().push_back(record);
    }
    SceneLog().clear();
    ProcessPhysicsReports();
    // The whole log is compared, so it also fixes that the trigger list goes out before the
    // contact list. The other object has no probe and adds no lines.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Zone2 OnTriggerExit Other", "Zone0 OnTriggerEnter Other",
                                                    "Zone1 OnTriggerStay Other", "Late OnCollisionEnter Other",
                                                    "Early OnCollisionEnter Other"}));
}

TEST_F(PhysicsReportsTest, TwoOverlappingTriggersEachHearTheOtherOnceAStep)
{
    GameObject& zone = MakeObject("Zone", Vector3f(0, 0, 0));
    AddComponent<BoxCollider>(zone).SetIsTrigger(true);
    AddProbe(zone, "Zone");
    GameObject& probe = MakeObject("Probe", Vector3f(0.5F, 0, 0));
    AddComponent<BoxCollider>(probe).SetIsTrigger(true);
    // One of the two has a body and the other has none. Gravity is off so that the overlap of half
    // a unit lasts through both steps.
    AddComponent<Rigidbody>(probe).SetUseGravity(false);
    AddProbe(probe, "Probe");
    SceneLog().clear();
    FixedStep();
    FixedStep();
    // One line per step for each side. If the pair were reported once from each trigger's point of
    // view, every line would appear twice.
    EXPECT_EQ(Lines("Zone "), (std::vector<std::string>{"Zone OnTriggerEnter Probe", "Zone OnTriggerStay Probe"}));
    EXPECT_EQ(Lines("Probe "), (std::vector<std::string>{"Probe OnTriggerEnter Zone", "Probe OnTriggerStay Zone"}));
}

TEST_F(PhysicsReportsTest, ABallBouncingOffAWallWithinOneStepHearsEnterThenExitInThatStep)
{
    PhysicMaterial& bouncy = Make<PhysicMaterial>();
    // Full bounciness, given to wall and ball alike, so that the ball comes off at once and does
    // not stay against the wall.
    bouncy.SetBounciness(1.0F);
    bouncy.AwakeAfterLoad(kAwakeLoadedFromFile);
    GameObject& wall = MakeObject("Wall", Vector3f(1, 0, 0));
    BoxCollider& wallBox = AddComponent<BoxCollider>(wall);
    wallBox.SetSize(Vector3f(1, 10, 10));
    wallBox.SetMaterial(bouncy.GetInstanceID());
    GameObject& ball = MakeObject("Ball", Vector3f(-1, 0, 0));
    SphereCollider& sphere = AddComponent<SphereCollider>(ball);
    sphere.SetRadius(0.25F);
    sphere.SetMaterial(bouncy.GetInstanceID());
    Rigidbody& body = AddComponent<Rigidbody>(ball);
    body.SetUseGravity(false);
    AddProbe(ball, "Ball", 2);
    body.SetVelocity(Vector3f(20, 0, 0));
    std::vector<std::vector<std::string>> steps;
    for (int n = 0; n < 10; ++n)
    {
        SceneLog().clear();
        FixedStep();
        // Only steps in which the ball heard something are kept, so the size of the list is the
        // number of steps the touch was spread over.
        if (!Lines("Ball OnCollision").empty())
            steps.push_back(Lines("Ball OnCollision"));
    }
    // Makes sure there was a bounce at all: the ball set out at +20 and must now move the other
    // way with more than half that speed.
    ASSERT_LT(body.GetVelocity().x, -10.0F) << "the ball bounced";
    // An exit sent one step late would give two entries here. It is asserted because the next line
    // reads the first entry.
    ASSERT_EQ(steps.size(), 1u) << "one step heard the whole touch";
    EXPECT_EQ(steps[0], (std::vector<std::string>{"Ball OnCollisionEnter Wall", "Ball OnCollisionExit Wall"}));
}
