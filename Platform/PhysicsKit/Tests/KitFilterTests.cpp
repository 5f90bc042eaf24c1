/*
 * Builds small scenes and checks which pairs of shapes push on each other, by letting bodies fall
 * and reading how high they end up. The outcome is judged from positions rather than from contact
 * reports: a body stopped by a ground whose top is at y 0 stays above 0, one that passes through
 * goes below it. The tests cover shape group flags, also for children of compounds and for bodies
 * already in touch, then trigger shapes, and last the flags stored for pairs of actor groups,
 * which are only written and read back.
 */
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// A body dropped from 2 m onto a ground box at y 0: does it come to rest on it?
struct Drop
{
    uint16_t groundGroup;
    uint16_t bodyGroup;
    bool compoundBody;  // the falling shape is a child of a compound whose other child is far away on group 9
    bool compoundGround;
};

// The pair is cleared before either actor exists, so the filter is in force from the first tick.
bool RestsOnGround(const Drop& drop, bool clearPair)
{
    Kit kit;
    if (clearPair)
        kit.scene->SetGroupCollisionFlag(drop.groundGroup, drop.bodyGroup, false);
    // Box takes half extents: 0.5 high around y -0.5 puts the top at y 0, so the body rests with
    // its centre at 0.5.
    PhysicsKitShapeDesc ground = Kit::Box(Vector3f(5, 0.5F, 5), drop.groundGroup);
    PhysicsKitActorDesc groundDesc;
    groundDesc.globalPose.position = Vector3f(0, -0.5F, 0);
    groundDesc.shapes.push_back(ground);
    if (drop.compoundGround)
    {
        PhysicsKitShapeDesc other = Kit::Box(Vector3f(1, 1, 1), 9);
        other.localPose.position = Vector3f(50, 0, 0);
        groundDesc.shapes.push_back(other);
    }
    kit.scene->CreateActor(groundDesc);

    std::vector<PhysicsKitShapeDesc> shapes{Kit::Box(Vector3f(0.5F, 0.5F, 0.5F), drop.bodyGroup)};
    if (drop.compoundBody)
    {
        PhysicsKitShapeDesc other = Kit::Sphere(0.5F, 9);
        other.localPose.position = Vector3f(0, 0, 30);
        // Put in front, the far sphere makes the tested shape the second child, while the ground's
        // far box comes after its tested shape; both places in a compound are covered.
        shapes.insert(shapes.begin(), other);
    }
    PhysicsKitActor* body = kit.Dynamic(shapes, Vector3f(0, 2, 0));
    // A second and a half: unhindered, the body would fall about 11 m, far below 0.
    kit.Step(1.0F / 60.0F, 90);
    return body->GetGlobalPosition().y > 0.0F;
}
}

TEST(PhysicsKitFilter, ClearedGroupPairsNeverTouchAlsoAsCompoundChildren)
{
    // The first two rows swap the groups, so a flag that worked in one order alone would show.
    const Drop drops[] = {
        {0, 5, false, false},
        {5, 0, false, false},
        {0, 5, true, false},
        {0, 5, false, true},
        {0, 5, true, true},
    };
    for (const Drop& d : drops)
    {
        EXPECT_TRUE(RestsOnGround(d, false)) << d.groundGroup << "/" << d.bodyGroup << " " << d.compoundBody << d.compoundGround;
        EXPECT_FALSE(RestsOnGround(d, true)) << d.groundGroup << "/" << d.bodyGroup << " " << d.compoundBody << d.compoundGround;
    }
}

TEST(PhysicsKitFilter, GroupFlagsAreSymmetricAndChangesReachBodiesAlreadyTouching)
{
    Kit kit;
    kit.scene->SetGroupCollisionFlag(3, 3, false);
    EXPECT_FALSE(kit.scene->GetGroupCollisionFlag(3, 3));
    kit.scene->SetGroupCollisionFlag(7, 2, false);
    EXPECT_FALSE(kit.scene->GetGroupCollisionFlag(2, 7));
    EXPECT_TRUE(kit.scene->GetGroupCollisionFlag(2, 6));

    kit.Static(Kit::Box(Vector3f(5, 0.5F, 5), 0), Vector3f(0, -0.5F, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F), 4), Vector3f(0, 0.5F, 0));
    kit.Step(1.0F / 60.0F, 30);
    EXPECT_NEAR(body->GetGlobalPosition().y, 0.5F, 0.05F);
    kit.scene->SetGroupCollisionFlag(0, 4, false);
    // Keeps the body simulated after the change: one asleep would hang where it lay, filter or
    // not.
    body->WakeUp(kKitDefaultWakeCounter);
    kit.Step(1.0F / 60.0F, 30);
    EXPECT_LT(body->GetGlobalPosition().y, 0.0F);
    // Moving the shape to a touching group brings it back onto the next ground.
    kit.Static(Kit::Box(Vector3f(5, 0.5F, 5), 0), Vector3f(0, -10.5F, 0));
    // Only the pair 0 and 4 was cleared, so group 1 meets group 0 again; the second ground's top
    // is at -10, hence a rest at -9.5.
    body->GetShape(0)->SetGroup(1);
    kit.Step(1.0F / 60.0F, 120);
    EXPECT_NEAR(body->GetGlobalPosition().y, -9.5F, 0.05F);
}

TEST(PhysicsKitFilter, TriggersMakeNoContactsButStayVisibleToOverlaps)
{
    Kit kit;
    PhysicsKitShapeDesc zone = Kit::Box(Vector3f(5, 0.5F, 5));
    zone.flags = kKitShapeTriggerFlags;
    kit.Static(zone, Vector3f(0, -0.5F, 0));
    PhysicsKitActor* body = kit.Dynamic(Kit::Box(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(0, 1, 0));
    kit.Step(1.0F / 60.0F, 60);
    EXPECT_LT(body->GetGlobalPosition().y, -1.0F);
    // The sphere reaches the zone's top at y 0. The body has fallen away and the query takes
    // static shapes, so the one hit is the trigger.
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(0, 0, 0), 0.1F}, kKitStaticShapes, 0, nullptr, nullptr, ~0U, true), 1U);
}

TEST(PhysicsKitFilter, ActorGroupPairFlagsAreKeptPerPair)
{
    Kit kit;
    const uint32_t t[3] = {0, 6, 14};
    // Writes both orders of a pair with the same value, as the OR is symmetric: groups 1 and 2
    // give 6 | 14 = 14 either way.
    for (uint16_t a = 0; a < 3; ++a)
        for (uint16_t b = 0; b < 3; ++b)
            kit.scene->SetActorGroupPairFlags(a, b, t[a] | t[b]);
    EXPECT_EQ(kit.scene->GetActorGroupPairFlags(0, 0), 0U);
    EXPECT_EQ(kit.scene->GetActorGroupPairFlags(0, 1), 6U);
    EXPECT_EQ(kit.scene->GetActorGroupPairFlags(2, 1), 14U);
    // A group above 255 would show an index cut to a byte; the pair 300 and 301 was never set and
    // reads 0.
    kit.scene->SetActorGroupPairFlags(300, 2, 4);
    EXPECT_EQ(kit.scene->GetActorGroupPairFlags(2, 300), 4U);
    EXPECT_EQ(kit.scene->GetActorGroupPairFlags(300, 301), 0U);
}
