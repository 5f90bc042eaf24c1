#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

// The reports of a step must not depend on where the allocator put the
// actors and shapes: the same scene built over a different heap gives the
// same records, in the same order and with the same sides.

using Kit = PhysicsKitTestScene;

namespace
{
enum class PairKind { BodyBody, BodyStatic, TriggerTrigger, TriggerBody };

struct OrderCase
{
    const char* name;
    PairKind kind;
};

// Writes every record as text, naming actors and shapes by creation index
// and floats exactly (hex), so that two logs compare byte for byte.
struct RecordLog final : PhysicsKitTriggerReport, PhysicsKitContactReport
{
    std::vector<PhysicsKitActor*> actors; // in creation order
    std::string text;
    size_t triggerRecords = 0, contactRecords = 0;
    std::vector<int> triggerSides; // creation index of each trigger record's trigger actor

    int IndexOf(const PhysicsKitActor* a) const
    {
        for (size_t i = 0; i < actors.size(); ++i)
            if (actors[i] == a)
                return (int)i;
        return -1;
    }
    int IndexOf(const PhysicsKitShape* s) const { return s != nullptr ? IndexOf(&s->GetActor()) : -1; }
    void Float(float f)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " %a", (double)f);
        text += buffer;
    }
    void Vector(const Vector3f& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void OnTrigger(PhysicsKitShape& trigger, PhysicsKitShape& other, uint32_t status) override
    {
        ++triggerRecords;
        triggerSides.push_back(IndexOf(&trigger));
        text += "T " + std::to_string(IndexOf(&trigger)) + " " + std::to_string(IndexOf(&other)) + " " + std::to_string(status) + "\n";
    }
    void OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events) override
    {
        ++contactRecords;
        text += "C " + std::to_string(IndexOf(pair.actors[0])) + " " + std::to_string(IndexOf(pair.actors[1])) + " " + std::to_string(events);
        Vector(pair.sumNormalForce);
        Vector(pair.sumFrictionForce);
        for (uint32_t i = 0; i < pair.pointCount; ++i)
        {
            const PhysicsKitContactPoint& p = pair.points[i];
            text += " | " + std::to_string(IndexOf(p.shape0)) + " " + std::to_string(IndexOf(p.shape1));
            Vector(p.point);
            Vector(p.normal);
            Float(p.separation);
            Float(p.friction);
            Float(p.restitution);
        }
        text += "\n";
    }
};

// How the heap is disturbed: before creating actor i, `dummies[i]` far-away
// actors are made; those made before an actor are released before the next
// one, which may then take their freed blocks (an address below its elder's).
struct HeapPattern
{
    int dummies[3];
};

struct OrderRun
{
    std::string records;
    size_t triggerRecords = 0, contactRecords = 0;
    std::vector<int> triggerSides;
    std::string addressOrder; // which of each two actors and shapes lies lower
};

OrderRun RunScene(PairKind kind, const HeapPattern& heap)
{
    Kit kit(Vector3f(0, 0, 0));
    for (uint16_t a = 0; a < 2; ++a)
        for (uint16_t b = 0; b < 2; ++b)
            kit.scene->SetActorGroupPairFlags(a, b, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch);
    RecordLog log;
    kit.scene->SetTriggerReport(&log);
    kit.scene->SetContactReport(&log);

    const bool hubIsTrigger = kind == PairKind::TriggerTrigger || kind == PairKind::TriggerBody;
    const bool hubIsStatic = kind != PairKind::BodyBody;
    PhysicsKitShapeDesc hub = Kit::Box(Vector3f(0.5F, 0.5F, 0.5F));
    if (hubIsTrigger)
        hub.flags = kKitShapeTriggerFlags;
    PhysicsKitShapeDesc spoke = kind == PairKind::TriggerTrigger ? Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)) : Kit::Sphere(0.5F);
    if (kind == PairKind::TriggerTrigger)
        spoke.flags = kKitShapeTriggerFlags;
    // The hub and two spokes overlapping it from either side: two pairs in every step.
    const Vector3f places[3] = {Vector3f(0, 0, 0), Vector3f(0.9F, 0, 0), Vector3f(-0.9F, 0.1F, 0)};

    std::vector<PhysicsKitActor*> pending;
    int dummyCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        for (PhysicsKitActor* d : pending)
            kit.scene->ReleaseActor(*d);
        pending.clear();
        for (int d = 0; d < heap.dummies[i]; ++d, ++dummyCount)
            pending.push_back(kit.Static(Kit::Sphere(0.1F), Vector3f(1000.0F + 10.0F * (float)dummyCount, 1000.0F, 0)));
        PhysicsKitActor* actor = i == 0 && hubIsStatic ? kit.Static(hub, places[i]) : kit.Dynamic(i == 0 ? hub : spoke, places[i]);
        log.actors.push_back(actor);
    }
    for (PhysicsKitActor* d : pending)
        kit.scene->ReleaseActor(*d);

    OrderRun run;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
        {
            run.addressOrder += log.actors[i] < log.actors[j] ? '<' : '>';
            run.addressOrder += log.actors[i]->GetShape(0) < log.actors[j]->GetShape(0) ? '<' : '>';
        }
    kit.Step(1.0F / 50.0F, 6);
    // Take the spokes away: the pairs end.
    log.actors[1]->SetGlobalPosition(Vector3f(50, 0, 0));
    log.actors[2]->SetGlobalPosition(Vector3f(-50, 0, 0));
    kit.Step(1.0F / 50.0F, 2);
    run.records = log.text;
    run.triggerRecords = log.triggerRecords;
    run.contactRecords = log.contactRecords;
    run.triggerSides = log.triggerSides;
    return run;
}

std::vector<HeapPattern> HeapPatterns()
{
    std::vector<HeapPattern> patterns{{{0, 0, 0}}};
    for (int n : {1, 2, 3, 5, 8, 13, 21, 34})
    {
        patterns.push_back({{n, 0, 0}});
        patterns.push_back({{0, n, 0}});
        patterns.push_back({{n, n, 0}});
        patterns.push_back({{n, 0, n}});
    }
    return patterns;
}
}

TEST(PhysicsKitReportOrder, RecordsAndSidesDoNotFollowTheAddressesOfActorsAndShapes)
{
    const OrderCase cases[] = {
        {"body-body", PairKind::BodyBody},
        {"body-static", PairKind::BodyStatic},
        {"trigger-trigger", PairKind::TriggerTrigger},
        {"trigger-body", PairKind::TriggerBody},
    };
    const std::vector<HeapPattern> patterns = HeapPatterns();
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OrderRun first = RunScene(c.kind, patterns[0]);
        const bool triggers = c.kind == PairKind::TriggerTrigger || c.kind == PairKind::TriggerBody;
        // Both pairs enter, and end when the spokes go.
        if (triggers)
        {
            ASSERT_GE(first.triggerRecords, 4U);
            EXPECT_NE(first.records.find(" 1\n"), std::string::npos) << first.records;
            EXPECT_NE(first.records.find(" 2\n"), std::string::npos) << first.records;
        }
        else
        {
            ASSERT_GE(first.contactRecords, 2U) << first.records;
        }
        if (c.kind == PairKind::TriggerTrigger)
        {
            for (int side : first.triggerSides)
                EXPECT_EQ(side, 0) << "of two triggers, the one created first is reported as the trigger";
        }
        bool addressesMoved = false;
        for (size_t p = 1; p < patterns.size(); ++p)
        {
            const OrderRun run = RunScene(c.kind, patterns[p]);
            addressesMoved = addressesMoved || run.addressOrder != first.addressOrder;
            EXPECT_EQ(run.records, first.records) << "heap pattern " << p << ", addresses " << run.addressOrder << " against " << first.addressOrder;
        }
        // The fixture must really have moved the objects about.
        EXPECT_TRUE(addressesMoved);
    }
}
