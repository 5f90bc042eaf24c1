// Contact reports: the 2D collision and trigger messages that the fixed
// step delivers, by the record states, with real bodies in the real library.
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"

namespace
{
// Takes "OnCollisionEnter2D" only, and counts it.
class EnterCounter2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(EnterCounter2D, Behaviour, 203)
public:
    EnterCounter2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
    static void RegisterClass() { RegisterObjectClass<EnterCounter2D>(&ProduceObject<EnterCounter2D>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnCollisionEnter2D, &Handle, MessageIdentifier::kCollision2DParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    int enters = 0;

private:
    static void Handle(Object* receiver, int, MessageData&) { ++static_cast<EnterCounter2D*>(receiver)->enters; }
};

class ContactReportTest : public Physics2DTest
{
protected:
    void RegisterMoreClasses() override { EnterCounter2D::RegisterClassCallbacks(); }

    // A static edge along y = 0 from -5 to 5, through (0, 0).
    GameObject& MakeGround(const char* name = "Ground")
    {
        GameObject& ground = MakeGameObject(name);
        const Vector2f line[3] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {5.0f, 0.0f}};
        m_Edge = &AddCollider<EdgeCollider2D>(ground);
        m_Edge->SetPoints(line, 3);
        m_GroundRecorder = &AddComponent<ContactRecorder2D>(ground);
        return ground;
    }
    // A 1 x 1 dynamic crate with its box on its own object.
    GameObject& MakeCrate(const Vector3f& position, const char* name = "Crate")
    {
        Rigidbody2D* body = nullptr;
        GameObject& crate = MakeBodyObject(name, position, &body);
        m_CrateBody = body;
        m_CrateBox = &AddCollider<BoxCollider2D>(crate);
        m_CrateRecorder = &AddComponent<ContactRecorder2D>(crate);
        return crate;
    }
    void StepUntil(const std::function<bool()>& done, int limit = 200)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Step();
    }
    void Settle()
    {
        StepUntil([&] { return m_CrateRecorder->Count("OnCollisionEnter2D") > 0; });
        ASSERT_EQ(m_CrateRecorder->Count("OnCollisionEnter2D"), 1);
        for (int i = 0; i < 10; ++i)
            Step();
    }

    EdgeCollider2D* m_Edge = nullptr;
    ContactRecorder2D* m_GroundRecorder = nullptr;
    Rigidbody2D* m_CrateBody = nullptr;
    BoxCollider2D* m_CrateBox = nullptr;
    ContactRecorder2D* m_CrateRecorder = nullptr;
};

std::vector<std::string> Without(std::vector<std::string> names, const char* dropped)
{
    names.erase(std::remove(names.begin(), names.end(), dropped), names.end());
    return names;
}
} // namespace

TEST_F(ContactReportTest, ALandingCrateGetsOneEnterThenStaysAndOneExitWhenLifted)
{
    MakeGround();
    GameObject& crate = MakeCrate(Vector3f(0.0f, 1.5f, 0.0f));
    Settle();
    EXPECT_EQ(m_GroundRecorder->Count("OnCollisionEnter2D"), 1);
    EXPECT_GE(m_CrateRecorder->Count("OnCollisionStay2D"), 5);
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionExit2D"), 0);
    // The crate's view: the other side is the edge, with no rigid body.
    const ContactRecorder2D::Received& enter = m_CrateRecorder->received.front();
    const bool crateIsA = enter.record.colliderA == m_CrateBox;
    EXPECT_EQ(enter.record.perspective, crateIsA ? 1 : 0);
    EXPECT_EQ(crateIsA ? enter.record.colliderB : enter.record.colliderA, m_Edge);
    EXPECT_GE(enter.record.pointCount, 1);

    TransformOf(crate).SetPosition(Vector3f(0.0f, 20.0f, 0.0f));
    Step();
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionExit2D"), 1);
    EXPECT_EQ(m_GroundRecorder->Count("OnCollisionExit2D"), 1);
    EXPECT_EQ(Manager().GetColliderClassIds().empty(), false);
    EXPECT_EQ(physics2d_module::GetCollisionListener().FindPair(*m_CrateBox, *m_Edge), nullptr);
}

TEST_F(ContactReportTest, APairThatStartsAndStopsBeforeTheReportSendsNothing)
{
    MakeGround();
    MakeCrate(Vector3f(0.0f, 10.0f, 0.0f));
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    // As the library calls within one step: begin, then end.
    listener.BeginFixturePair(*m_CrateBox->GetFixtures()[0], *m_Edge->GetFixtures()[0]);
    listener.EndFixturePair(*m_CrateBox->GetFixtures()[0], *m_Edge->GetFixtures()[0]);
    Step();
    EXPECT_TRUE(m_CrateRecorder->received.empty());
    EXPECT_TRUE(m_GroundRecorder->received.empty());
}

TEST_F(ContactReportTest, ACrateAcrossSeveralEdgePiecesEntersOnceAndExitsWhenTheLastSeparates)
{
    MakeGround();
    GameObject& crate = MakeCrate(Vector3f(0.0f, 1.5f, 0.0f));
    Settle();
    const ContactPair2D* pair = physics2d_module::GetCollisionListener().FindPair(*m_CrateBox, *m_Edge);
    ASSERT_NE(pair, nullptr);
    EXPECT_GE(pair->fixtureContacts, 2);
    // Slid onto one piece only: still touching, no exit.
    TransformOf(crate).SetPosition(Vector3f(3.0f, 0.5f, 0.0f));
    for (int i = 0; i < 3; ++i)
        Step();
    pair = physics2d_module::GetCollisionListener().FindPair(*m_CrateBox, *m_Edge);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionExit2D"), 0);
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionEnter2D"), 1);
    TransformOf(crate).SetPosition(Vector3f(3.0f, 20.0f, 0.0f));
    Step();
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionExit2D"), 1);
}

TEST_F(ContactReportTest, ResizingWhileTouchingStaysAndDisablingWhileTouchingSendsNoExit)
{
    MakeGround();
    MakeCrate(Vector3f(0.0f, 1.5f, 0.0f));
    Settle();
    m_CrateRecorder->received.clear();
    m_CrateBox->SetSize(Vector2f(1.02f, 1.0f));
    Step();
    EXPECT_EQ(m_CrateRecorder->Messages(), std::vector<std::string>{"OnCollisionStay2D"});

    m_CrateRecorder->received.clear();
    m_GroundRecorder->received.clear();
    m_CrateBox->SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(m_CrateRecorder->received.empty());
    EXPECT_TRUE(m_GroundRecorder->received.empty());
}

TEST_F(ContactReportTest, ARigidbodyAddedUnderATouchingColliderStartsItsPairsAfresh)
{
    GameObject& ground = MakeGround();
    MakeCrate(Vector3f(0.0f, 1.5f, 0.0f));
    Settle();
    m_CrateRecorder->received.clear();
    m_GroundRecorder->received.clear();
    // The edge moves onto the new body; its old contacts go with its old shapes.
    Rigidbody2D& groundBody = AddCollider<Rigidbody2D>(ground);
    groundBody.SetIsKinematic(true);
    EXPECT_EQ(m_Edge->GetAttachedRigidbody(), &groundBody);
    EXPECT_EQ(physics2d_module::GetCollisionListener().FindPair(*m_CrateBox, *m_Edge), nullptr);
    Step();
    EXPECT_EQ(m_CrateRecorder->Messages(), std::vector<std::string>{"OnCollisionEnter2D"});
    EXPECT_EQ(m_GroundRecorder->Messages(), std::vector<std::string>{"OnCollisionEnter2D"});
}

TEST_F(ContactReportTest, ARigidbodyAndItsColliderOnOneObjectGetEachMessageOnce)
{
    MakeGround();
    MakeCrate(Vector3f(0.0f, 1.5f, 0.0f));
    StepUntil([&] { return m_CrateRecorder->Count("OnCollisionEnter2D") > 0; });
    Step();
    // One record per step, one delivery per game object.
    EXPECT_EQ(m_CrateRecorder->Messages(), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionStay2D"}));
    EXPECT_EQ(m_GroundRecorder->Messages(), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionStay2D"}));
}

TEST_F(ContactReportTest, ATriggerAndASolidBothGetTriggerEnterNamingTheOther)
{
    GameObject& zone = MakeGameObject("Zone");
    BoxCollider2D& zoneBox = AddCollider<BoxCollider2D>(zone);
    zoneBox.SetSize(Vector2f(4.0f, 4.0f));
    zoneBox.SetIsTrigger(true);
    ContactRecorder2D& zoneRecorder = AddComponent<ContactRecorder2D>(zone);
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    MakeCrate(Vector3f(0.0f, 0.0f, 0.0f));
    Step();
    ASSERT_EQ(zoneRecorder.Messages(), std::vector<std::string>{"OnTriggerEnter2D"});
    EXPECT_EQ(zoneRecorder.received[0].other, m_CrateBox);
    ASSERT_EQ(m_CrateRecorder->Messages(), std::vector<std::string>{"OnTriggerEnter2D"});
    EXPECT_EQ(m_CrateRecorder->received[0].other, &zoneBox);
    Step();
    EXPECT_EQ(zoneRecorder.Count("OnTriggerStay2D"), 1);
    EXPECT_EQ(zoneRecorder.Count("OnCollisionStay2D"), 0);
}

TEST_F(ContactReportTest, AChangeInAHandlerStopsTheRecordOnlyWhenTheSettingSaysSo)
{
    for (const bool stops : {true, false})
    {
        SCOPED_TRACE(stops);
        m_Settings->SetChangeStopsCallbacks(stops);
        // Both sides with rigid bodies: the platform kinematic.
        Rigidbody2D* platformBody = nullptr;
        GameObject& platform = MakeBodyObject("Platform", Vector3f(0.0f, 0.0f, 0.0f), &platformBody);
        platformBody->SetIsKinematic(true);
        BoxCollider2D& platformBox = AddCollider<BoxCollider2D>(platform);
        platformBox.SetSize(Vector2f(10.0f, 1.0f));
        ContactRecorder2D& platformRecorder = AddComponent<ContactRecorder2D>(platform);
        GameObject& crate = MakeCrate(Vector3f(0.0f, 1.2f, 0.0f));
        // Whichever side is served first disables the other side's collider.
        ContactRecorder2D* first = nullptr;
        auto disableOther = [&](ContactRecorder2D& self, const ContactRecorder2D::Received&) {
            if (first != nullptr)
                return;
            first = &self;
            (&self == &platformRecorder ? static_cast<Collider2D&>(*m_CrateBox) : platformBox).SetEnabled(false);
        };
        platformRecorder.onMessage = disableOther;
        m_CrateRecorder->onMessage = disableOther;
        StepUntil([&] { return first != nullptr; });
        ASSERT_NE(first, nullptr);
        ContactRecorder2D& second = first == &platformRecorder ? *m_CrateRecorder : platformRecorder;
        EXPECT_EQ(first->Messages(), std::vector<std::string>{"OnCollisionEnter2D"});
        EXPECT_EQ(second.Messages().size(), stops ? 0u : 1u);
        DestroyGameObjectHierarchyImmediate(crate);
        DestroyGameObjectHierarchyImmediate(platform);
    }
}

TEST_F(ContactReportTest, NoStayWhileBothBodiesSleepAndStaysResumeOnWaking)
{
    Rigidbody2D* platformBody = nullptr;
    GameObject& platform = MakeBodyObject("Platform", Vector3f(0.0f, 0.0f, 0.0f), &platformBody);
    platformBody->SetIsKinematic(true);
    AddCollider<BoxCollider2D>(platform).SetSize(Vector2f(10.0f, 1.0f));
    MakeCrate(Vector3f(0.0f, 1.2f, 0.0f));
    StepUntil([&] { return !m_CrateBody->GetBody()->IsAwake() && !platformBody->GetBody()->IsAwake(); }, 400);
    ASSERT_FALSE(m_CrateBody->GetBody()->IsAwake());
    ASSERT_FALSE(platformBody->GetBody()->IsAwake());
    m_CrateRecorder->received.clear();
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(m_CrateRecorder->received.empty());
    m_CrateBody->GetBody()->SetAwake(true);
    Step();
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionStay2D"), 1);
}

TEST_F(ContactReportTest, AKinematicTriggerMovedThroughAStaticBoxEntersAndExitsAndKinematicSolidsNeverTouch)
{
    GameObject& wall = MakeGameObject("Wall");
    AddCollider<BoxCollider2D>(wall);
    ContactRecorder2D& wallRecorder = AddComponent<ContactRecorder2D>(wall);

    Rigidbody2D* sensorBody = nullptr;
    GameObject& sensor = MakeBodyObject("Sensor", Vector3f(-5.0f, 0.0f, 0.0f), &sensorBody);
    sensorBody->SetIsKinematic(true);
    BoxCollider2D& sensorBox = AddCollider<BoxCollider2D>(sensor);
    sensorBox.SetIsTrigger(true);
    ContactRecorder2D& sensorRecorder = AddComponent<ContactRecorder2D>(sensor);

    Rigidbody2D* solidBody = nullptr;
    GameObject& solid = MakeBodyObject("Solid", Vector3f(-5.0f, 3.0f, 0.0f), &solidBody);
    solidBody->SetIsKinematic(true);
    AddCollider<BoxCollider2D>(solid);
    ContactRecorder2D& solidRecorder = AddComponent<ContactRecorder2D>(solid);
    GameObject& other = MakeBodyObject("OtherSolid", Vector3f(5.0f, 3.0f, 0.0f), &solidBody);
    solidBody->SetIsKinematic(true);
    AddCollider<BoxCollider2D>(other);

    for (int i = 0; i <= 20; ++i)
    {
        const float x = -5.0f + 0.5f * static_cast<float>(i);
        TransformOf(sensor).SetPosition(Vector3f(x, 0.0f, 0.0f));
        TransformOf(solid).SetPosition(Vector3f(x, 3.0f, 0.0f));
        TransformOf(other).SetPosition(Vector3f(-x, 3.0f, 0.0f));
        Step();
    }
    EXPECT_EQ(Without(sensorRecorder.Messages(), "OnTriggerStay2D"), (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerExit2D"}));
    EXPECT_EQ(Without(wallRecorder.Messages(), "OnTriggerStay2D"), (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerExit2D"}));
    EXPECT_GE(wallRecorder.Count("OnTriggerStay2D"), 1);
    EXPECT_EQ(wallRecorder.received.front().other, &sensorBox);
    EXPECT_TRUE(solidRecorder.received.empty());
    EXPECT_EQ(physics2d_module::GetKinematicTracker().GetPairCount(), 0u);
}

TEST_F(ContactReportTest, ATrackedPairEndsWithoutMessagesWhenItsFixtureGoes)
{
    GameObject& wall = MakeGameObject("Wall");
    AddCollider<BoxCollider2D>(wall);
    ContactRecorder2D& wallRecorder = AddComponent<ContactRecorder2D>(wall);
    Rigidbody2D* sensorBody = nullptr;
    GameObject& sensor = MakeBodyObject("Sensor", Vector3f(0.0f, 0.0f, 0.0f), &sensorBody);
    sensorBody->SetIsKinematic(true);
    BoxCollider2D& sensorBox = AddCollider<BoxCollider2D>(sensor);
    sensorBox.SetIsTrigger(true);
    Step();
    ASSERT_EQ(wallRecorder.Messages(), std::vector<std::string>{"OnTriggerEnter2D"});
    EXPECT_EQ(physics2d_module::GetKinematicTracker().GetPairCount(), 1u);
    sensor.SetActive(false);
    Step();
    EXPECT_EQ(physics2d_module::GetKinematicTracker().GetPairCount(), 0u);
    EXPECT_EQ(wallRecorder.Messages(), std::vector<std::string>{"OnTriggerEnter2D"});
}

TEST_F(ContactReportTest, TheTrackerCountsKinematicBodiesAndFindsPairsOfABodyMadeKinematicLater)
{
    KinematicPairTracker2D& tracker = physics2d_module::GetKinematicTracker();
    const size_t before = tracker.GetKinematicBodyCount();
    GameObject& wall = MakeGameObject("Wall");
    AddCollider<BoxCollider2D>(wall);
    ContactRecorder2D& wallRecorder = AddComponent<ContactRecorder2D>(wall);
    Rigidbody2D* sensorBody = nullptr;
    GameObject& sensor = MakeBodyObject("Sensor", Vector3f(-5.0f, 0.0f, 0.0f), &sensorBody);
    BoxCollider2D& sensorBox = AddCollider<BoxCollider2D>(sensor);
    sensorBox.SetIsTrigger(true);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before);

    // Dynamic, then kinematic far from the wall: the steps find nothing.
    sensorBody->SetGravityScale(0.0f);
    Step();
    sensorBody->SetIsKinematic(true);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before + 1);
    sensorBody->SetIsKinematic(true);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before + 1);
    Step();
    EXPECT_EQ(tracker.GetPairCount(), 0u);

    // Moved onto the wall, the kinematic trigger enters it.
    TransformOf(sensor).SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(Without(wallRecorder.Messages(), "OnTriggerStay2D"), std::vector<std::string>{"OnTriggerEnter2D"});
    EXPECT_EQ(tracker.GetPairCount(), 1u);

    // Its body going takes it out of the count and its pair away.
    sensor.SetActive(false);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before);
    Step();
    EXPECT_EQ(tracker.GetPairCount(), 0u);
    sensor.SetActive(true);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before + 1);
    sensorBody->SetIsKinematic(false);
    EXPECT_EQ(tracker.GetKinematicBodyCount(), before);
}

TEST_F(ContactReportTest, APairRebuiltBeforeItsFirstReportStaysWithoutEverEnteringOrExiting)
{
    MakeGround();
    MakeCrate(Vector3f(2.0f, 0.5f, 0.0f));
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    // Begun as within a step, then the crate's shapes are rebuilt before the report.
    listener.BeginFixturePair(*m_CrateBox->GetFixtures()[0], *m_Edge->GetFixtures()[0]);
    m_CrateBox->SetSize(Vector2f(1.0f, 1.01f));
    const ContactPair2D* rebuilt = listener.FindPair(*m_CrateBox, *m_Edge);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->state, ContactPair2D::kShapesRebuilt);
    Step();
    Step();
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionEnter2D"), 0);
    EXPECT_GE(m_CrateRecorder->Count("OnCollisionStay2D"), 2);
    // Flying off (not moved by a rebuild): removed without an exit.
    m_CrateBody->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 50.0f));
    Step();
    Step();
    EXPECT_EQ(m_CrateRecorder->Count("OnCollisionExit2D"), 0);
    EXPECT_EQ(listener.FindPair(*m_CrateBox, *m_Edge), nullptr);
}

namespace
{
// A pair as each case builds it: a static collider and a body's collider
// touching it, and nothing on either game object that takes a contact message.
struct QuietPair
{
    GameObject* still;
    GameObject* moving;
    Collider2D* stillCollider;
    Collider2D* movingCollider;
};
} // namespace

TEST_F(ContactReportTest, APairNobodyListensToQueuesNothingUntilAComponentTakesItsMessages)
{
    struct Case
    {
        const char* name;
        bool trigger;
        const char* stay;
    };
    const Case cases[] = {{"a crate on the ground", false, "OnCollisionStay2D"},
                          {"a kinematic trigger in a wall", true, "OnTriggerStay2D"}};
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuietPair pair{};
        pair.still = &MakeGameObject("Still");
        Rigidbody2D* body = nullptr;
        if (!c.trigger)
        {
            EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(*pair.still);
            const Vector2f line[2] = {{-5.0f, 0.0f}, {5.0f, 0.0f}};
            edge.SetPoints(line, 2);
            pair.stillCollider = &edge;
            pair.moving = &MakeBodyObject("Crate", Vector3f(0.0f, 0.5f, 0.0f), &body);
            pair.movingCollider = &AddCollider<BoxCollider2D>(*pair.moving);
        }
        else
        {
            pair.stillCollider = &AddCollider<BoxCollider2D>(*pair.still);
            pair.moving = &MakeBodyObject("Sensor", Vector3f(0.2f, 0.0f, 0.0f), &body);
            body->SetIsKinematic(true);
            BoxCollider2D& sensor = AddCollider<BoxCollider2D>(*pair.moving);
            sensor.SetIsTrigger(true);
            pair.movingCollider = &sensor;
        }
        // A component that takes only the enter does not make the stays worth queueing.
        EnterCounter2D& enters = AddComponent<EnterCounter2D>(*pair.moving);
        StepUntil([&] { return listener.FindPair(*pair.stillCollider, *pair.movingCollider) != nullptr; }, 20);
        ASSERT_NE(listener.FindPair(*pair.stillCollider, *pair.movingCollider), nullptr);
        EXPECT_EQ(enters.enters, c.trigger ? 0 : 1);
        EXPECT_EQ(listener.GetLastQueuedCount(), c.trigger ? 0u : 1u);
        EXPECT_EQ(listener.GetLastPassedCount(), c.trigger ? 1u : 0u);
        for (int i = 0; i < 3; ++i)
        {
            Step();
            EXPECT_EQ(listener.GetLastQueuedCount(), 0u);
            EXPECT_EQ(listener.GetLastPassedCount(), 1u);
        }

        // Added while the pair touches: the next report is queued and delivered.
        ContactRecorder2D& recorder = AddComponent<ContactRecorder2D>(*pair.still);
        Step();
        EXPECT_EQ(listener.GetLastQueuedCount(), 1u);
        EXPECT_EQ(listener.GetLastPassedCount(), 0u);
        ASSERT_EQ(recorder.Messages(), std::vector<std::string>{c.stay});
        if (c.trigger)
            EXPECT_EQ(recorder.received[0].other, pair.movingCollider);
        else
            EXPECT_GE(recorder.received[0].record.pointCount, 1);

        // Taken away again: passed over again.
        DestroyObjectImmediate(&recorder);
        Step();
        EXPECT_EQ(listener.GetLastQueuedCount(), 0u);
        EXPECT_EQ(listener.GetLastPassedCount(), 1u);
        DestroyGameObjectHierarchyImmediate(*pair.moving);
        DestroyGameObjectHierarchyImmediate(*pair.still);
    }
}

TEST_F(ContactReportTest, AListenerAHandlerAddsGetsTheReportsOfTheSameStepThatComeAfterIt)
{
    GameObject& ground = MakeGameObject("Ground");
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(ground);
    const Vector2f line[2] = {{-20.0f, 0.0f}, {20.0f, 0.0f}};
    edge.SetPoints(line, 2);
    MakeCrate(Vector3f(0.0f, 0.5f, 0.0f));
    struct Quiet
    {
        GameObject* crate;
        BoxCollider2D* box;
        ContactRecorder2D* recorder;
    };
    std::vector<Quiet> quiet;
    for (int i = 0; i < 6; ++i)
    {
        Rigidbody2D* body = nullptr;
        GameObject& crate = MakeBodyObject("Quiet", Vector3f(2.0f + 3.0f * static_cast<float>(i), 0.5f, 0.0f), &body);
        quiet.push_back(Quiet{&crate, &AddCollider<BoxCollider2D>(crate), nullptr});
    }
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    StepUntil([&] { return m_CrateRecorder->Count("OnCollisionStay2D") > 0 && listener.GetLastPassedCount() == quiet.size(); },
              20);
    ASSERT_EQ(listener.GetLastPassedCount(), quiet.size());
    ASSERT_EQ(listener.GetLastQueuedCount(), 1u);
    m_CrateRecorder->received.clear();

    // The first stay of the listening crate gives every quiet crate a listener.
    m_CrateRecorder->onMessage = [&](ContactRecorder2D&, const ContactRecorder2D::Received&) {
        if (quiet[0].recorder != nullptr)
            return;
        for (Quiet& q : quiet)
            q.recorder = &AddComponent<ContactRecorder2D>(*q.crate);
    };
    Step();
    ASSERT_EQ(m_CrateRecorder->Messages(), std::vector<std::string>{"OnCollisionStay2D"});
    // Reports go out in table order: a crate whose record comes after the
    // listening crate's gets its stay in this step already, one before it
    // from the next step on.
    const ContactPair2D* listening = listener.FindPair(*m_CrateBox, edge);
    ASSERT_NE(listening, nullptr);
    for (const Quiet& q : quiet)
    {
        const ContactPair2D* record = listener.FindPair(*q.box, edge);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(q.recorder, nullptr);
        EXPECT_EQ(q.recorder->received.size(), record > listening ? 1u : 0u);
    }
    std::vector<size_t> before;
    for (const Quiet& q : quiet)
        before.push_back(q.recorder->received.size());
    Step();
    EXPECT_EQ(listener.GetLastQueuedCount(), quiet.size() + 1);
    for (size_t i = 0; i < quiet.size(); ++i)
    {
        EXPECT_EQ(quiet[i].recorder->received.size(), before[i] + 1);
        EXPECT_EQ(quiet[i].recorder->Count("OnCollisionStay2D"), static_cast<int>(quiet[i].recorder->received.size()));
    }
}

// A report passed over (nobody of its pair listened when it was queued) and
// delivered after all, because a handler earlier in the same report gave its
// game objects listeners, stops like any other once a handler drops it.
TEST_F(ContactReportTest, AReportDeliveredLateStopsWhenAHandlerDropsItAndTheSettingSaysSo)
{
    for (const bool stops : {true, false})
    {
        SCOPED_TRACE(stops);
        m_Settings->SetChangeStopsCallbacks(stops);
        GameObject& ground = MakeGround();
        GameObject& crate = MakeCrate(Vector3f(0.0f, 0.5f, 0.0f));
        // The quiet pair begins later, so its record comes after the crate's.
        GameObject& floor = MakeGameObject("QuietFloor");
        EdgeCollider2D& floorEdge = AddCollider<EdgeCollider2D>(floor);
        const Vector2f line[2] = {{20.0f, 0.0f}, {30.0f, 0.0f}};
        floorEdge.SetPoints(line, 2);
        Rigidbody2D* fallerBody = nullptr;
        GameObject& faller = MakeBodyObject("QuietFaller", Vector3f(25.0f, 2.0f, 0.0f), &fallerBody);
        BoxCollider2D& fallerBox = AddCollider<BoxCollider2D>(faller);
        CollisionListener2D& listener = physics2d_module::GetCollisionListener();

        // Once the quiet pair touches, the crate's next message gives both of
        // its game objects listeners; whichever of them is served first
        // disables the other one's collider.
        ContactRecorder2D* floorRecorder = nullptr;
        ContactRecorder2D* fallerRecorder = nullptr;
        ContactRecorder2D* first = nullptr;
        bool quietComesAfter = false;
        auto disableOther = [&](ContactRecorder2D& self, const ContactRecorder2D::Received&) {
            if (first != nullptr)
                return;
            first = &self;
            (&self == floorRecorder ? static_cast<Collider2D&>(fallerBox) : floorEdge).SetEnabled(false);
        };
        m_CrateRecorder->onMessage = [&](ContactRecorder2D&, const ContactRecorder2D::Received&) {
            const ContactPair2D* quiet = listener.FindPair(fallerBox, floorEdge);
            if (floorRecorder != nullptr || quiet == nullptr)
                return;
            quietComesAfter = quiet > listener.FindPair(*m_CrateBox, *m_Edge);
            floorRecorder = &AddComponent<ContactRecorder2D>(floor);
            fallerRecorder = &AddComponent<ContactRecorder2D>(faller);
            floorRecorder->onMessage = disableOther;
            fallerRecorder->onMessage = disableOther;
        };
        StepUntil([&] { return floorRecorder != nullptr; });
        ASSERT_NE(floorRecorder, nullptr);
        ASSERT_TRUE(quietComesAfter) << "the quiet pair's report comes after the crate's";
        ASSERT_NE(first, nullptr) << "the quiet pair's report was delivered in the same step";
        const ContactRecorder2D& second = first == floorRecorder ? *fallerRecorder : *floorRecorder;
        EXPECT_EQ(first->received.size(), 1u);
        EXPECT_EQ(second.received.size(), stops ? 0u : 1u);
        DestroyGameObjectHierarchyImmediate(faller);
        DestroyGameObjectHierarchyImmediate(floor);
        DestroyGameObjectHierarchyImmediate(crate);
        DestroyGameObjectHierarchyImmediate(ground);
    }
}

TEST_F(ContactReportTest, TheRelativeVelocityIsTheSecondSideMinusTheFirstAtTheContactBeforeTheSolve)
{
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    MakeGround();
    MakeCrate(Vector3f(0.0f, 0.52f, 0.0f));
    m_CrateBody->GetBody()->SetLinearVelocity(b2Vec2(2.0f, -1.0f));
    StepUntil([&] { return m_CrateRecorder->Count("OnCollisionEnter2D") > 0; }, 10);
    ASSERT_EQ(m_CrateRecorder->Count("OnCollisionEnter2D"), 1);
    const ContactPair2D& record = m_CrateRecorder->received.front().record;
    // The ground stands still: the crate's velocity, with the sign of its side.
    const float sign = record.colliderA == m_CrateBox ? -1.0f : 1.0f;
    EXPECT_NEAR(record.relativeVelocity.x, sign * 2.0f, 1e-4f);
    EXPECT_NEAR(record.relativeVelocity.y, sign * -1.0f, 1e-4f);
}

// Records of pairs that end make room for those that begin later: a crate
// landing after two others went (one lifted, one destroyed) gets its own
// enter and stays, and a crate that rested all along keeps its record and
// its stays without a second enter.
TEST_F(ContactReportTest, PairsThatBeginAfterOthersEndedStartAfreshAndTheRestKeepTheirRecords)
{
    MakeGround();
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    struct Crate
    {
        GameObject* object;
        BoxCollider2D* box;
        ContactRecorder2D* recorder;
    };
    auto makeCrate = [&](float x, float y, const char* name) {
        Rigidbody2D* body = nullptr;
        GameObject& object = MakeBodyObject(name, Vector3f(x, y, 0.0f), &body);
        BoxCollider2D& box = AddCollider<BoxCollider2D>(object);
        return Crate{&object, &box, &AddComponent<ContactRecorder2D>(object)};
    };
    const Crate resting = makeCrate(-3.0f, 0.5f, "Resting");
    const Crate lifted = makeCrate(0.0f, 0.5f, "Lifted");
    const Crate destroyed = makeCrate(3.0f, 0.5f, "Destroyed");
    StepUntil([&] { return listener.GetPairCount() == 3; }, 20);
    ASSERT_EQ(listener.GetPairCount(), 3u);
    for (int i = 0; i < 3; ++i)
        Step();

    // The touching record goes last, so that the next pair may well take its place.
    TransformOf(*lifted.object).SetPosition(Vector3f(0.0f, 20.0f, 0.0f));
    Step();
    EXPECT_EQ(lifted.recorder->Count("OnCollisionExit2D"), 1);
    EXPECT_EQ(listener.FindPair(*lifted.box, *m_Edge), nullptr);
    DestroyGameObjectHierarchyImmediate(*destroyed.object);
    EXPECT_EQ(listener.GetPairCount(), 1u);

    const Crate landing = makeCrate(1.5f, 0.6f, "Landing");
    StepUntil([&] { return landing.recorder->Count("OnCollisionEnter2D") > 0; }, 20);
    for (int i = 0; i < 3; ++i)
        Step();
    ASSERT_NE(listener.FindPair(*landing.box, *m_Edge), nullptr);
    EXPECT_EQ(listener.GetPairCount(), 2u);
    const std::vector<std::string> landed = landing.recorder->Messages();
    ASSERT_GE(landed.size(), 4u);
    EXPECT_EQ(landed.front(), "OnCollisionEnter2D");
    EXPECT_EQ(Without(landed, "OnCollisionStay2D"), std::vector<std::string>{"OnCollisionEnter2D"});
    const ContactPair2D& record = landing.recorder->received.back().record;
    EXPECT_TRUE(record.colliderA == landing.box || record.colliderB == landing.box);
    EXPECT_EQ(record.rigidbodyA == nullptr ? record.rigidbodyB : record.rigidbodyA,
              static_cast<Rigidbody2D*>(landing.object->FindComponent(Rigidbody2D::kClassID)));
    EXPECT_GE(record.pointCount, 1);

    ASSERT_NE(listener.FindPair(*resting.box, *m_Edge), nullptr);
    EXPECT_EQ(resting.recorder->Count("OnCollisionEnter2D"), 1);
    EXPECT_EQ(resting.recorder->Count("OnCollisionExit2D"), 0);
    EXPECT_GE(resting.recorder->Count("OnCollisionStay2D"), 8);
}

// Each stay carries the contact geometry of its own pair's last solve, also
// after the library made the pair's contacts anew (shapes rebuilt while
// touching) and after another pair's record and contacts went and a new pair
// began in their place: the points of every crate's stay lie under that
// crate, on the ground, and follow it when it is moved.
TEST_F(ContactReportTest, EachStayCarriesItsOwnPairsGeometryAfterContactsAndRecordsAreMadeAnew)
{
    MakeGround();
    CollisionListener2D& listener = physics2d_module::GetCollisionListener();
    struct Crate
    {
        GameObject* object;
        BoxCollider2D* box;
        ContactRecorder2D* recorder;
    };
    auto makeCrate = [&](float x, const char* name) {
        Rigidbody2D* body = nullptr;
        GameObject& object = MakeBodyObject(name, Vector3f(x, 0.52f, 0.0f), &body);
        BoxCollider2D& box = AddCollider<BoxCollider2D>(object);
        return Crate{&object, &box, &AddComponent<ContactRecorder2D>(object)};
    };
    // The last stay of the crate: both points within its half width of its
    // centre, on the ground line, with an upright normal.
    auto expectStayUnder = [&](const Crate& crate, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_FALSE(crate.recorder->received.empty());
        const ContactRecorder2D::Received& last = crate.recorder->received.back();
        EXPECT_EQ(last.message, "OnCollisionStay2D");
        const ContactPair2D& record = last.record;
        EXPECT_TRUE(record.colliderA == crate.box || record.colliderB == crate.box);
        ASSERT_EQ(record.pointCount, 2);
        const float x = TransformOf(*crate.object).GetPosition().x;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(record.points[i].x, x, 0.55f) << "point " << i;
            EXPECT_NEAR(record.points[i].y, 0.0f, 0.05f) << "point " << i;
        }
        EXPECT_NEAR(std::fabs(record.normal.y), 1.0f, 1e-3f);
    };

    const Crate left = makeCrate(-3.0f, "Left");
    const Crate right = makeCrate(3.0f, "Right");
    StepUntil([&] { return listener.GetPairCount() == 2; }, 20);
    for (int i = 0; i < 5; ++i)
        Step();
    expectStayUnder(left, "settled");
    expectStayUnder(right, "settled");

    // New shapes, so new library contacts for the same record.
    left.box->SetSize(Vector2f(1.02f, 1.0f));
    for (int i = 0; i < 3; ++i)
        Step();
    expectStayUnder(left, "after its shapes were rebuilt");

    // The right pair ends and a crate lands elsewhere: its contact and record
    // may take the memory and the slot the right pair had.
    TransformOf(*right.object).SetPosition(Vector3f(3.0f, 20.0f, 0.0f));
    Step();
    EXPECT_EQ(listener.FindPair(*right.box, *m_Edge), nullptr);
    DestroyGameObjectHierarchyImmediate(*right.object);
    const Crate landing = makeCrate(1.0f, "Landing");
    StepUntil([&] { return landing.recorder->Count("OnCollisionStay2D") > 0; }, 20);
    for (int i = 0; i < 3; ++i)
        Step();
    expectStayUnder(landing, "after landing");
    expectStayUnder(left, "while another pair began");

    // Moved along the ground, both keep their own points.
    TransformOf(*left.object).SetPosition(Vector3f(-1.5f, 0.52f, 0.0f));
    for (int i = 0; i < 3; ++i)
        Step();
    expectStayUnder(left, "after it was moved");
    expectStayUnder(landing, "after the other was moved");
}

// A one-point contact's record holds no second point: a ball resting on the
// ground beside a crate (two points, solved in the same steps) reports its
// one point with the second point and separation zero in every stay.
TEST_F(ContactReportTest, AOnePointContactsRecordHasNoSecondPointBesideATwoPointOne)
{
    MakeGround();
    MakeCrate(Vector3f(-2.0f, 0.6f, 0.0f));
    Rigidbody2D* ballBody = nullptr;
    GameObject& ball = MakeBodyObject("Ball", Vector3f(2.0f, 0.6f, 0.0f), &ballBody);
    AddCollider<CircleCollider2D>(ball);
    ContactRecorder2D& ballRecorder = AddComponent<ContactRecorder2D>(ball);
    for (int i = 0; i < 60; ++i)
        Step();
    ASSERT_GE(m_CrateRecorder->Count("OnCollisionStay2D"), 1);
    ASSERT_EQ(m_CrateRecorder->received.back().record.pointCount, 2);
    int stays = 0;
    for (const ContactRecorder2D::Received& received : ballRecorder.received)
    {
        if (received.message != "OnCollisionStay2D")
            continue;
        ++stays;
        const ContactPair2D& record = received.record;
        ASSERT_EQ(record.pointCount, 1);
        EXPECT_NEAR(record.points[0].y, 0.0f, 0.02f) << "the one point is on the ground";
        EXPECT_EQ(record.points[1].x, 0.0f);
        EXPECT_EQ(record.points[1].y, 0.0f);
        EXPECT_EQ(record.separations[1], 0.0f);
    }
    EXPECT_GE(stays, 10);
}

// A handler may destroy a game object of the pair it is served, its own or
// the other side's: whatever the setting says, no receiver is served after
// that with a message naming the destroyed rigid body or collider, and the
// step goes on.
TEST_F(ContactReportTest, AHandlerDestroyingAGameObjectOfThePairServesNobodyAfterItWithTheDestroyedParts)
{
    const struct
    {
        const char* name;
        bool trigger;
        bool destroyOwn;
        bool stops;
    } cases[] = {
        {"collision, the other side", false, false, false},
        {"collision, its own side", false, true, false},
        {"trigger, the other side", true, false, false},
        {"trigger, its own side", true, true, false},
        {"collision, the other side, changes stop callbacks", false, false, true},
        {"trigger, its own side, changes stop callbacks", true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings->SetChangeStopsCallbacks(c.stops);
        GameObject* ground = &MakeGround();
        m_Edge->SetIsTrigger(c.trigger);
        GameObject* crate = &MakeCrate(Vector3f(0.0f, 0.6f, 0.0f));
        ContactRecorder2D* recorders[2] = {m_GroundRecorder, m_CrateRecorder};
        GameObject** objects[2] = {&ground, &crate};
        int destroyer = -1;
        size_t survivorSeenBefore = 0;
        for (int side = 0; side < 2; ++side)
        {
            recorders[side]->onMessage = [&, side](ContactRecorder2D&, const ContactRecorder2D::Received&) {
                if (destroyer >= 0)
                    return;
                destroyer = side;
                const int doomed = c.destroyOwn ? side : 1 - side;
                survivorSeenBefore = recorders[1 - doomed]->received.size();
                GameObject*& object = *objects[doomed];
                DestroyGameObjectHierarchyImmediate(*object);
                object = nullptr;
            };
        }
        StepUntil([&] { return destroyer >= 0; }, 20);
        ASSERT_GE(destroyer, 0) << "the pair was reported";
        const int survivor = c.destroyOwn ? 1 - destroyer : destroyer;
        EXPECT_EQ(recorders[survivor]->received.size(), survivorSeenBefore) << "nobody served after the destruction";
        Step();
        EXPECT_EQ(recorders[survivor]->received.size(), survivorSeenBefore) << "the pair is gone";

        for (GameObject** object : objects)
        {
            if (*object != nullptr)
                DestroyGameObjectHierarchyImmediate(**object);
        }
    }
}

// Two crates land on the ground in the same step; the handler of the pair
// served first disables the other crate's box or destroys that crate, whose
// report comes later: that report is delivered to nobody, whatever the
// setting (its parts may be gone, and a disabled box has no shapes to
// report), rather than as a stay that no enter came before. The ground hears
// of the surviving crate only.
TEST_F(ContactReportTest, AReportWhosePairAHandlerDroppedBeforeItsTurnIsNotDelivered)
{
    const struct
    {
        const char* name;
        bool destroy;
        bool stops;
    } cases[] = {
        {"disabled", false, false},
        {"disabled, changes stop callbacks", false, true},
        {"destroyed", true, false},
        {"destroyed, changes stop callbacks", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings->SetChangeStopsCallbacks(c.stops);
        GameObject& ground = MakeGround();
        GameObject* crates[2] = {&MakeCrate(Vector3f(-2.0f, 0.52f, 0.0f), "Left"), nullptr};
        BoxCollider2D* boxes[2] = {m_CrateBox, nullptr};
        ContactRecorder2D* recorders[2] = {m_CrateRecorder, nullptr};
        crates[1] = &MakeCrate(Vector3f(2.0f, 0.52f, 0.0f), "Right");
        boxes[1] = m_CrateBox;
        recorders[1] = m_CrateRecorder;
        int first = -1;
        for (int side = 0; side < 2; ++side)
        {
            recorders[side]->onMessage = [&, side](ContactRecorder2D&, const ContactRecorder2D::Received&) {
                if (first >= 0)
                    return;
                first = side;
                if (!c.destroy)
                {
                    boxes[1 - side]->SetEnabled(false);
                    return;
                }
                DestroyGameObjectHierarchyImmediate(*crates[1 - side]);
                crates[1 - side] = nullptr;
            };
        }
        Step();
        ASSERT_GE(first, 0) << "both crates touch the ground at once";
        const BoxCollider2D* survivor = boxes[first];
        ASSERT_FALSE(m_GroundRecorder->received.empty());
        for (const ContactRecorder2D::Received& r : m_GroundRecorder->received)
        {
            EXPECT_TRUE(r.record.colliderA == survivor || r.record.colliderB == survivor) << r.message;
        }
        EXPECT_EQ(m_GroundRecorder->Count("OnCollisionEnter2D"), 1);
        if (!c.destroy)
        {
            EXPECT_TRUE(recorders[1 - first]->received.empty()) << recorders[1 - first]->received[0].message;
        }
        Step();
        EXPECT_EQ(m_GroundRecorder->Count("OnCollisionStay2D"), 1);

        for (GameObject* crate : crates)
        {
            if (crate != nullptr)
                DestroyGameObjectHierarchyImmediate(*crate);
        }
        DestroyGameObjectHierarchyImmediate(ground);
    }
}
