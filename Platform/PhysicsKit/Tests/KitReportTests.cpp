/*
 * Trigger and contact reports are checked by logging each callback and comparing the log with what
 * the scene's motion must have caused. A test attaches its log before the first step, and records
 * then pile up over the steps until the test clears them between phases. Triggers choose what they
 * report through shape flags, while contacts depend on the groups of the two actors, so contact
 * tests set up the group table first. Which actor of a contact pair comes first is left open, and
 * the checks accept both orders. The logs keep raw pointers, which are no longer to be followed
 * once an actor or shape is released.
 */
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// Keeps the records in the order they arrive, so that a test can ask for the first and the last as
// well as for totals.
struct TriggerLog : PhysicsKitTriggerReport
{
    struct Entry { PhysicsKitShape* trigger; PhysicsKitShape* other; uint32_t status; };
    std::vector<Entry> entries;
    void OnTrigger(PhysicsKitShape& trigger, PhysicsKitShape& other, uint32_t status) override { entries.push_back({&trigger, &other, status}); }
    uint32_t Count(uint32_t status) const
    {
        // Compares the whole status, not single bits: each trigger record is expected to carry
        // exactly one.
        return (uint32_t)std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.status == status; });
    }
};

// Reduces a contact pair to the values the tests compare, and leaves the point array itself
// behind.
struct ContactLog : PhysicsKitContactReport
{
    struct Entry { PhysicsKitActor* a; PhysicsKitActor* b; uint32_t events; uint32_t points; Vector3f normalForce; PhysicsKitShape* shape0; };
    std::vector<Entry> entries;
    void OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events) override
    {
        // A pair may come without points, as when a touch ends, so the first point is read only
        // when there is one.
        entries.push_back({pair.actors[0], pair.actors[1], events, pair.pointCount, pair.sumNormalForce, pair.pointCount ? pair.points[0].shape0 : nullptr});
    }
};

// A trigger box of half size 1.
PhysicsKitShapeDesc TriggerZone(uint32_t flags)
{
    PhysicsKitShapeDesc zone = Kit::Box(Vector3f(1, 1, 1));
    // Replaces the flags of the box description outright. The flags passed decide which of enter,
    // stay and leave are reported.
    zone.flags = flags;
    return zone;
}

// Gives groups 0 to 2 rising interest in contacts: nothing, starts and ends, then the lasting
// touch too.
void SetReportGroups(PhysicsKitScene& scene)
{
    // Indexed by group. A pair gets the union of both sides' wishes, so a body of group 1 on a
    // ground of group 0 still reports starts and ends. The double loop writes both orders of each
    // pair with the same value.
    const uint32_t t[3] = {0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch};
    for (uint16_t a = 0; a < 3; ++a)
        for (uint16_t b = 0; b < 3; ++b)
            scene.SetActorGroupPairFlags(a, b, t[a] | t[b]);
}

// A static wall filling x = 0 .. 1 of a material that bounces back all it
// takes; `material` is that material, for the shapes thrown at it.
PhysicsKitActor* AddBouncyWall(Kit& kit, uint16_t& material)
{
    PhysicsKitMaterialDesc bouncy;
    bouncy.restitution = 1.0F;
    // Shapes refer to a material by its index in the scene, so the caller has to copy this value
    // into the shapes it throws.
    material = kit.scene->CreateMaterial(bouncy)->GetMaterialIndex();
    PhysicsKitShapeDesc wallShape = Kit::Box(Vector3f(0.5F, 5, 5));
    wallShape.materialIndex = material;
    return kit.Static(wallShape, Vector3f(0.5F, 0, 0));
}
}

TEST(PhysicsKitReports, ABodyFallingThroughATriggerEntersStaysAndLeavesReportedAtFetchOnly)
{
    Kit kit;
    TriggerLog log;
    kit.scene->SetTriggerReport(&log);
    // The zone spans y = -0.5 .. 0.5. The ball starts with its underside at 0.75, clear of it, so
    // that the entry happens during the run.
    PhysicsKitShapeDesc zone = Kit::Box(Vector3f(2, 0.5F, 2));
    zone.flags = kKitShapeTriggerFlags;
    PhysicsKitActor* trigger = kit.Static(zone, Vector3f(0, 0, 0));
    PhysicsKitActor* ball = kit.Dynamic(Kit::Sphere(0.25F), Vector3f(0, 1, 0));
    bool inside = false;
    // The ball overlaps the zone from y = 0.75 down to -0.75, about 0.23 to 0.60 seconds into the
    // fall. That is some 22 steps of the 90, well over the 5 stays asked for.
    for (int i = 0; i < 90; ++i)
    {
        size_t before = log.entries.size();
        // Simulate and fetch are called apart here, since a single step call would leave no moment
        // to look at the log in between.
        kit.scene->Simulate(1.0F / 60.0F);
        EXPECT_EQ(log.entries.size(), before); // nothing before the fetch
        kit.scene->FetchResults(true);
        float y = ball->GetGlobalPosition().y;
        // Remembers that the centre was seen inside after some step, so the counts below do not
        // rest on a ball that jumped the zone.
        inside |= y < 0.5F && y > -0.5F;
    }
    ASSERT_TRUE(inside);
    EXPECT_EQ(log.Count(kKitTriggerEntered), 1U);
    EXPECT_EQ(log.Count(kKitTriggerLeft), 1U);
    EXPECT_GT(log.Count(kKitTriggerStays), 5U);
    EXPECT_EQ(log.entries.front().status, (uint32_t)kKitTriggerEntered);
    EXPECT_EQ(log.entries.front().trigger, trigger->GetShape(0));
    EXPECT_EQ(log.entries.front().other, ball->GetShape(0));
    EXPECT_EQ(log.entries.back().status, (uint32_t)kKitTriggerLeft);
}

TEST(PhysicsKitReports, TriggerFlagsChooseTheReportedStatusesAndTimeStandingStillStillReports)
{
    // Without gravity and with steps of zero length the body moves only when the test places it.
    Kit kit(Vector3f(0, 0, 0));
    TriggerLog log;
    kit.scene->SetTriggerReport(&log);
    // Asks for entries alone, so the three steps spent inside and the departure must leave the log
    // as it is.
    PhysicsKitShapeDesc zone = TriggerZone(kKitShapeTriggerOnEnter);
    kit.Static(zone, Vector3f(0, 0, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Box(Vector3f(0.2F, 0.2F, 0.2F)), Vector3f(5, 0, 0));
    kit.Step(0.0F);
    EXPECT_TRUE(log.entries.empty());
    // The body's half size of 0.2 puts it at x = 0.3 .. 0.7, wholly within the zone.
    body->SetGlobalPosition(Vector3f(0.5F, 0, 0));
    kit.Step(0.0F);
    ASSERT_EQ(log.entries.size(), 1U);
    EXPECT_EQ(log.entries[0].status, (uint32_t)kKitTriggerEntered);
    kit.Step(0.0F, 3);
    body->SetGlobalPosition(Vector3f(5, 0, 0));
    kit.Step(0.0F, 2);
    EXPECT_EQ(log.entries.size(), 1U); // no stays, no leave

    // Groups that do not touch make no trigger pairs either.
    kit.scene->SetGroupCollisionFlag(0, 0, false);
    // The body had left, so this is a fresh overlap that would add a second entry if the groups
    // still touched.
    body->SetGlobalPosition(Vector3f(0, 0, 0));
    kit.Step(0.0F);
    EXPECT_EQ(log.entries.size(), 1U);
}

TEST(PhysicsKitReports, ReleasingAShapeInsideATriggerReportsNothingAndLeavesNoDanglingPair)
{
    Kit kit(Vector3f(0, 0, 0));
    TriggerLog log;
    kit.scene->SetTriggerReport(&log);
    PhysicsKitShapeDesc zone = TriggerZone(kKitShapeTriggerFlags);
    kit.Static(zone, Vector3f(0, 0, 0));
    // Two shapes on one body make two pairs with the zone, hence two entries.
    PhysicsKitActor* body = kit.Dynamic(std::vector<PhysicsKitShapeDesc>{Kit::Sphere(0.2F), Kit::Sphere(0.1F)}, Vector3f(0, 0, 0));
    kit.Step(0.02F);
    EXPECT_EQ(log.Count(kKitTriggerEntered), 2U);
    // One pair goes with its shape, the other with the whole actor, so both ways of releasing are
    // covered.
    body->ReleaseShape(*body->GetShape(0));
    kit.scene->ReleaseActor(*body);
    log.entries.clear();
    // A pair kept past the release would turn up here as a stay or a leave, naming a shape that is
    // gone.
    kit.Step(0.02F, 2);
    EXPECT_TRUE(log.entries.empty());
}

// Releasing bodies that touch ends their pairs without a report, and only
// theirs: the bodies left keep touching (no second start), and a body made
// after the releases, perhaps in a released one's memory, starts its own
// touch. The loose spheres released first outnumber the touching pairs, so
// the pairs are also purged between releases, before the step.
TEST(PhysicsKitReports, ReleasingTouchingBodiesDropsOnlyTheirPairsAndABodyMadeAfterStartsItsOwn)
{
    Kit kit;
    SetReportGroups(*kit.scene);
    ContactLog log;
    kit.scene->SetContactReport(&log);
    // Group 1 reports starts and ends.
    PhysicsKitActor* ground = kit.Static(Kit::Box(Vector3f(20, 0.5F, 20)), Vector3f(0, -0.5F, 0));
    ground->SetGroup(1);
    std::vector<PhysicsKitActor*> boxes;
    for (int i = 0; i < 5; ++i)
    {
        // The boxes stand at x = -8, -4, 0, 4 and 8 with their undersides at y = 0, exactly on the
        // ground's top, and too far apart to touch each other.
        boxes.push_back(kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(-8.0F + 4.0F * (float)i, 0.5F, 0)));
        boxes.back()->SetGroup(1);
    }
    std::vector<PhysicsKitActor*> loose;
    for (int i = 0; i < 6; ++i)
    {
        // High above the ground and 10 apart: these touch nothing and add no records.
        loose.push_back(kit.Static(Kit::Sphere(0.1F), Vector3f(100.0F + 10.0F * (float)i, 100.0F, 0)));
        loose.back()->SetGroup(1);
    }
    kit.Step(1.0F / 60.0F, 30);
    // One start for each box over all 30 steps: group 1 does not ask for the lasting touch.
    ASSERT_EQ(log.entries.size(), 5U);
    for (const ContactLog::Entry& e : log.entries)
        EXPECT_EQ(e.events, (uint32_t)kKitNotifyOnStartTouch);

    log.entries.clear();
    for (PhysicsKitActor* sphere : loose)
        kit.scene->ReleaseActor(*sphere);
    // Takes the boxes at -8, 0 and 8 and leaves those at -4 and 4 between them. The log was
    // cleared before this, so its pointers to the released boxes are gone.
    for (int i : {0, 2, 4})
        kit.scene->ReleaseActor(*boxes[static_cast<size_t>(i)]);
    // At z = 4 the new box is clear of the row, so the ground is its one partner.
    PhysicsKitActor* late = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(6.0F, 0.5F, 4.0F));
    late->SetGroup(1);
    kit.Step(1.0F / 60.0F, 10);
    // The single record rules out two errors at once: an end for a released box, and a second
    // start for a box that stayed.
    ASSERT_EQ(log.entries.size(), 1U);
    const ContactLog::Entry& start = log.entries[0];
    EXPECT_EQ(start.events, (uint32_t)kKitNotifyOnStartTouch);
    EXPECT_TRUE((start.a == late && start.b == ground) || (start.a == ground && start.b == late));

    // The two left still touch: taking them away ends both.
    log.entries.clear();
    // At y = 10 one step of falling changes nothing, and the touch cannot begin again.
    boxes[1]->SetGlobalPosition(Vector3f(-4, 10, 0));
    boxes[3]->SetGlobalPosition(Vector3f(4, 10, 0));
    kit.Step(1.0F / 60.0F);
    ASSERT_EQ(log.entries.size(), 2U);
    for (const ContactLog::Entry& e : log.entries)
    {
        EXPECT_EQ(e.events, (uint32_t)kKitNotifyOnEndTouch);
        EXPECT_TRUE(e.a == ground || e.b == ground);
    }
}

TEST(PhysicsKitReports, ContactReportsFollowTheActorGroupPairFlags)
{
    // The ground stays in group 0, so the box's group alone decides the flags. `starts` is the
    // expected number of starts, `touches` whether lasting contact is reported.
    struct Case { uint16_t group; uint32_t starts; bool touches; };
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}};
    for (const Case& c : cases)
    {
        Kit kit;
        SetReportGroups(*kit.scene);
        ContactLog log;
        kit.scene->SetContactReport(&log);
        PhysicsKitActor* ground = kit.Static(Kit::Box(Vector3f(5, 0.5F, 5)), Vector3f(0, -0.5F, 0));
        // Starts 0.1 above its resting height, so the touch begins during the run. The last
        // argument is the mass, used for the weight below.
        PhysicsKitActor* box = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0.6F, 0), 2.0F);
        box->SetGroup(c.group);
        kit.Step(1.0F / 60.0F, 30);
        uint32_t starts = 0, touching = 0;
        for (const ContactLog::Entry& e : log.entries)
        {
            // Tested bit by bit, because one record can carry several events.
            starts += (e.events & kKitNotifyOnStartTouch) != 0;
            touching += (e.events & kKitNotifyOnTouch) != 0;
            EXPECT_TRUE((e.a == box && e.b == ground) || (e.a == ground && e.b == box));
            EXPECT_GT(e.points, 0U);
            // The pair's one manifold holds 4 points at most: a record made in
            // the storage of one delivered before holds its own points only.
            EXPECT_LE(e.points, 4U);
            // The sides have to agree: the first shape of a point belongs to the first actor of
            // the pair.
            EXPECT_EQ(e.shape0, e.a->GetShape(0));
        }
        EXPECT_EQ(starts, c.starts) << c.group;
        // More than 20 of the 30 steps must report the touch, which leaves room for the fall at
        // the start.
        EXPECT_EQ(touching > 20, c.touches) << c.group;
        if (c.touches)
        {
            // Resting: the normal forces carry the weight of 2 x 9.81.
            const ContactLog::Entry& last = log.entries.back();
            // The sign depends on which actor comes first, so only the size is compared.
            float weight = std::fabs(last.normalForce.y);
            // The sum is a force, not an impulse: over a step of 1/60 second the impulse would be
            // just 0.33.
            EXPECT_NEAR(weight, 19.62F, 2.0F);
        }
        // Lifting the box away ends the touch.
        log.entries.clear();
        box->SetGlobalPosition(Vector3f(0, 5, 0));
        kit.Step(1.0F / 60.0F);
        uint32_t ends = 0;
        for (const ContactLog::Entry& e : log.entries)
            ends += (e.events & kKitNotifyOnEndTouch) != 0;
        // Group 0 asks for no ends and hears of none; the other two get exactly one.
        EXPECT_EQ(ends, c.group == 0 ? 0U : 1U) << c.group;
    }
}

TEST(PhysicsKitReports, TwoOverlappingTriggersMakeOneRecordPerPair)
{
    Kit kit(Vector3f(0, 0, 0));
    TriggerLog log;
    kit.scene->SetTriggerReport(&log);
    PhysicsKitShapeDesc zone = TriggerZone(kKitShapeTriggerFlags);
    PhysicsKitActor* still = kit.Static(zone, Vector3f(0, 0, 0));
    // The boxes overlap from x = 0.5 to 1. Without gravity the moving one stays there, which gives
    // one entry and two stays over three steps.
    PhysicsKitActor* moving = kit.Dynamic(zone, Vector3f(1.5F, 0, 0));
    kit.Step(1.0F / 50.0F, 3);
    ASSERT_EQ(log.entries.size(), 3U) << "one record a step, not one for each side";
    EXPECT_EQ(log.entries[0].status, (uint32_t)kKitTriggerEntered);
    EXPECT_EQ(log.Count(kKitTriggerStays), 2U);
    for (const TriggerLog::Entry& e : log.entries)
    {
        // Either trigger may be named as the one that was entered, as long as the other is its
        // partner.
        const bool forward = e.trigger == still->GetShape(0) && e.other == moving->GetShape(0);
        const bool backward = e.trigger == moving->GetShape(0) && e.other == still->GetShape(0);
        EXPECT_TRUE(forward || backward);
    }
    log.entries.clear();
    moving->SetGlobalPosition(Vector3f(10, 0, 0));
    kit.Step(1.0F / 50.0F);
    ASSERT_EQ(log.entries.size(), 1U);
    EXPECT_EQ(log.entries[0].status, (uint32_t)kKitTriggerLeft);
}

TEST(PhysicsKitReports, APairThatTouchesOnlyWithinAStepStartsAndEndsInOneRecord)
{
    Kit kit(Vector3f(0, 0, 0));
    SetReportGroups(*kit.scene);
    ContactLog log;
    kit.scene->SetContactReport(&log);
    uint16_t material = 0;
    PhysicsKitActor* wall = AddBouncyWall(kit, material);
    PhysicsKitShapeDesc ballShape = Kit::Sphere(0.25F);
    ballShape.materialIndex = material;
    // The ball's front is at x = -0.75 and covers 0.4 a step, so it reaches the wall at x = 0
    // after 0.0375 seconds, within the second step, and is turned back there.
    PhysicsKitActor* ball = kit.Dynamic(ballShape, Vector3f(-1.0F, 0, 0));
    ball->SetGroup(2);
    ball->SetLinearVelocity(Vector3f(20, 0, 0));
    kit.Step(1.0F / 50.0F, 10);
    ASSERT_LT(ball->GetLinearVelocity().x, -10.0F) << "the ball bounced";
    ASSERT_EQ(log.entries.size(), 1U);
    // Compared as a whole: group 2 also asks for the lasting touch, but a touch already over by
    // the end of the step must not carry that bit.
    EXPECT_EQ(log.entries[0].events, (uint32_t)(kKitNotifyOnStartTouch | kKitNotifyOnEndTouch));
    EXPECT_TRUE((log.entries[0].a == ball && log.entries[0].b == wall) || (log.entries[0].a == wall && log.entries[0].b == ball));
}

TEST(PhysicsKitReports, WhileEverythingSleepsThePairsAreReportedAsTheyWereUntilSomethingChanges)
{
    Kit kit;
    SetReportGroups(*kit.scene);
    ContactLog contacts;
    TriggerLog triggers;
    kit.scene->SetContactReport(&contacts);
    kit.scene->SetTriggerReport(&triggers);
    kit.Static(Kit::Box(Vector3f(10, 0.5F, 10)), Vector3f(0, -0.5F, 0));
    // Spans x = 3 .. 5 and y = 0 .. 2, so it holds the second box and not the one at x = 0.
    kit.Static(TriggerZone(kKitShapeTriggerFlags), Vector3f(4, 1, 0));
    PhysicsKitActor* box = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 0.5F, 0));
    PhysicsKitActor* inZone = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(4, 0.5F, 0));
    // The other box stays in group 0 like the ground, so its own resting contact never reaches the
    // contact log.
    box->SetGroup(1);
    // The boxes start exactly at rest on the ground, and 1.2 seconds are enough for them to fall
    // asleep. The rest of the test means nothing unless they do.
    kit.Step(1.0F / 50.0F, 60);
    ASSERT_TRUE(box->IsSleeping());
    ASSERT_TRUE(inZone->IsSleeping());
    contacts.entries.clear();
    triggers.entries.clear();
    // Asleep: the trigger pair stays every step; the resting touch neither starts nor ends.
    kit.Step(1.0F / 50.0F, 5);
    EXPECT_EQ(triggers.Count(kKitTriggerStays), 5U);
    EXPECT_EQ(triggers.entries.size(), 5U);
    EXPECT_TRUE(contacts.entries.empty());
    // A group that asks for the touching gets it, points and all, while both sides sleep.
    box->SetGroup(2);
    kit.Step(1.0F / 50.0F, 2);
    // One record for each of the two steps. The change of group must take effect without waking
    // the box or starting its touch anew.
    ASSERT_EQ(contacts.entries.size(), 2U);
    for (const ContactLog::Entry& e : contacts.entries)
    {
        EXPECT_EQ(e.events, (uint32_t)kKitNotifyOnTouch);
        EXPECT_GT(e.points, 0U);
    }
    // Moved while asleep: the touch ends and the zone is left.
    contacts.entries.clear();
    triggers.entries.clear();
    box->SetGroup(1);
    box->SetGlobalPosition(Vector3f(0, 5, 0));
    // Out of the zone and off the ground at once. Its group is silent on contacts, so the single
    // end below can only be the first box's.
    inZone->SetGlobalPosition(Vector3f(-4, 5, 0));
    kit.Step(1.0F / 50.0F);
    ASSERT_EQ(contacts.entries.size(), 1U);
    EXPECT_EQ(contacts.entries[0].events, (uint32_t)kKitNotifyOnEndTouch);
    ASSERT_EQ(triggers.entries.size(), 1U);
    EXPECT_EQ(triggers.entries[0].status, (uint32_t)kKitTriggerLeft);
}

TEST(PhysicsKitReports, ASleepingBodyLiftedByHandEndsItsTouchInTheNextStepWhateverItsNeighbours)
{
    // Many resting pairs: the broadphase drops a pair that stopped
    // overlapping only some steps later, so the end must come from the
    // lifted body's own points.
    Kit kit;
    SetReportGroups(*kit.scene);
    ContactLog contacts;
    kit.scene->SetContactReport(&contacts);
    PhysicsKitActor* ground = kit.Static(Kit::Box(Vector3f(30, 0.5F, 30)), Vector3f(0, -0.5F, 0));
    std::vector<PhysicsKitActor*> boxes;
    for (int i = 0; i < 20; ++i)
    {
        // Five columns and four rows, 3 apart: box 7 stands at x = 6, z = 3. With boxes 1 wide,
        // the gaps of 2 keep neighbours from touching.
        boxes.push_back(kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f((float)(i % 5) * 3.0F, 0.5F, (float)(i / 5) * 3.0F)));
        boxes.back()->SetGroup(1);
    }
    kit.Step(1.0F / 50.0F, 60);
    for (PhysicsKitActor* box : boxes)
        ASSERT_TRUE(box->IsSleeping());
    // Lifted one at a time with one step each, so an end that came a step late would leave its own
    // box with no record and the next with two.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        contacts.entries.clear();
        const Vector3f at = boxes[i]->GetGlobalPosition();
        // From a height of 5 a box needs about 48 steps to come down again, and the loop lasts 20,
        // so no earlier box lands and adds a start.
        boxes[i]->SetGlobalPosition(Vector3f(at.x, 5.0F, at.z));
        kit.Step(1.0F / 50.0F);
        ASSERT_EQ(contacts.entries.size(), 1U) << "box " << i;
        EXPECT_EQ(contacts.entries[0].events, (uint32_t)kKitNotifyOnEndTouch) << "box " << i;
        EXPECT_TRUE((contacts.entries[0].a == boxes[i] && contacts.entries[0].b == ground) ||
                    (contacts.entries[0].a == ground && contacts.entries[0].b == boxes[i]))
            << "box " << i;
    }
}

// A ball bouncing off a wall within one step, whether the touch falls in the
// step's only tick, its last or one before, and whether the ball is one
// shape or a compound of two (each touching the wall: one manifold apiece).
// Either way one record starts and ends the touch.
TEST(PhysicsKitReports, ATouchWithinAStepIsOneRecordWhicheverTickAndHoweverManyManifolds)
{
    // `method`, `maxTimestep` and `dt` together decide how many ticks a step has and in which of
    // them the ball meets the wall.
    struct Case
    {
        const char* name;
        bool compound;
        int32_t method;
        float maxTimestep;
        float dt;
        int steps;
    };
    // The ball meets the wall after 0.0375 seconds. In steps of 0.06 cut into ticks of 0.01 that
    // is the fourth tick of six; in steps of 0.02 it is the second tick of the second step, its
    // last. The variable method with a limit of 1 takes each step as one tick.
    const Case cases[] = {
        {"one tick per step", false, kKitTimeStepVariable, 1.0F, 1.0F / 50.0F, 10},
        {"one tick per step, compound", true, kKitTimeStepVariable, 1.0F, 1.0F / 50.0F, 10},
        {"touch in a tick before the last", false, kKitTimeStepFixed, 0.01F, 0.06F, 4},
        {"touch in a tick before the last, compound", true, kKitTimeStepFixed, 0.01F, 0.06F, 4},
        {"touch in the last tick of two", false, kKitTimeStepFixed, 0.01F, 0.02F, 10},
        {"touch in the last tick of two, compound", true, kKitTimeStepFixed, 0.01F, 0.02F, 10},
    };
    for (const Case& c : cases)
    {
        Kit kit(Vector3f(0, 0, 0));
        kit.scene->SetTiming(c.maxTimestep, 8, c.method);
        SetReportGroups(*kit.scene);
        ContactLog log;
        kit.scene->SetContactReport(&log);
        uint16_t material = 0;
        PhysicsKitActor* wall = AddBouncyWall(kit, material);
        std::vector<PhysicsKitShapeDesc> shapes(c.compound ? 2 : 1, Kit::Sphere(0.25F));
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            shapes[i].materialIndex = material;
            // Spheres of radius 0.25 set 0.3 above and below the centre do not overlap, and with
            // the same x they reach the wall together.
            if (c.compound)
                shapes[i].localPose.position = Vector3f(0, i == 0 ? 0.3F : -0.3F, 0);
        }
        PhysicsKitActor* ball = kit.Dynamic(shapes, Vector3f(-1.0F, 0, 0));
        ball->SetGroup(2);
        ball->SetLinearVelocity(Vector3f(20, 0, 0));
        size_t recordsBefore = 0;
        bool touchedWithinAStep = false;
        for (int s = 0; s < c.steps; ++s)
        {
            kit.Step(c.dt);
            // True when a record came in this very step and the ball has by its end turned round,
            // with its centre beyond x = -0.5, at least 0.25 clear of the wall. This shows that
            // the touch began and ended inside one step, which the record's bits alone could not
            // prove.
            touchedWithinAStep = touchedWithinAStep || (log.entries.size() > recordsBefore && ball->GetLinearVelocity().x < 0.0F &&
                                                        ball->GetGlobalPosition().x < -0.5F);
            recordsBefore = log.entries.size();
        }
        ASSERT_LT(ball->GetLinearVelocity().x, -10.0F) << c.name << ": the ball bounced";
        // The compound has a manifold for each of its two spheres, yet the actors are one pair and
        // get one record.
        ASSERT_EQ(log.entries.size(), 1U) << c.name;
        EXPECT_TRUE(touchedWithinAStep) << c.name;
        EXPECT_EQ(log.entries[0].events, (uint32_t)(kKitNotifyOnStartTouch | kKitNotifyOnEndTouch)) << c.name;
        EXPECT_TRUE((log.entries[0].a == ball && log.entries[0].b == wall) || (log.entries[0].a == wall && log.entries[0].b == ball)) << c.name;
    }
}
