/*
 * Ray and overlap queries are checked against small scenes of hand-placed shapes whose answers
 * follow from plain arithmetic. Each test builds its own scenes, adds actors and queries them
 * without ever stepping the simulation, so creation, pose writes and flag changes have to show in
 * the queries at once. Scene-wide closest-hit rays mostly go through one helper that returns the
 * shape or null and fills a hit record. That record is reused from query to query within a test,
 * so its fields mean something only after a ray that hit.
 */
#include <gtest/gtest.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
// The largest finite float, used as the default reach. Its square is no longer a float, so a query
// that squares or scales the length carelessly ends up with infinity.
constexpr float kLargestFloat = 3.4028235e38F;
// One bit for each group, bit g for group g: all set lets a ray see groups 0 to 31.
constexpr uint32_t kAllGroups = 0xFFFFFFFFU;

// Casts against static and dynamic shapes alike and returns null on a miss. Tests that narrow the
// shape kinds call the scene directly.
PhysicsKitShape* Closest(Kit& kit, PhysicsKitRay ray, PhysicsKitRaycastHit& hit, float distance = kLargestFloat, uint32_t groups = kAllGroups)
{
    // The scene takes the groups before the distance, the reverse of this helper's own order. Both
    // are plain numbers that convert silently, so swapping them would still compile.
    return kit.scene->RaycastClosestShape(ray, kKitAllShapes, hit, groups, distance, 0xFFFFFFFFU);
}
}

TEST(PhysicsKitRaycast, ARayOfTheLargestFloatLengthHits)
{
    Kit kit;
    // Half size 1 around z = 10 puts the near face at z = 9, which gives the distance, the impact
    // and a normal pointing back at the ray.
    PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 10));
    PhysicsKitRaycastHit hit;
    ASSERT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), box->GetShape(0));
    EXPECT_FLOAT_EQ(hit.distance, 9.0F);
    EXPECT_FLOAT_EQ(hit.worldImpact.z, 9.0F);
    EXPECT_FLOAT_EQ(hit.worldNormal.z, -1.0F);
    // Infinite distance reaches as far as the largest float.
    EXPECT_NE(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit, std::numeric_limits<float>::infinity()), nullptr);
    // A ray from far outside the scene's bounds still finds it.
    ASSERT_NE(Closest(kit, KitRay(Vector3f(0, 0, -1e6F), Vector3f(0, 0, 1)), hit), nullptr);
    // Floats near a million lie 0.0625 apart, so 1000009 is exact and the comparison's four steps
    // of slack allow an error of 0.25.
    EXPECT_FLOAT_EQ(hit.distance, 1e6F + 9.0F);
    // The longest reach does not make a ray look behind its origin.
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), hit), nullptr);
}

TEST(PhysicsKitRaycast, AStaticBoxMovedByAPoseWriteIsHitAtItsNewPlaceAtOnce)
{
    Kit kit;
    PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 10));
    // No step follows the write, so the rays below fail if the query structure is refreshed only
    // by the simulation.
    ASSERT_TRUE(box->SetGlobalPosition(Vector3f(50, 0, 10)));
    PhysicsKitRaycastHit hit;
    // The old place must be empty as well: a box added at the new place without leaving the old
    // one would be hit here.
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
    ASSERT_NE(Closest(kit, KitRay(Vector3f(50, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
    EXPECT_FLOAT_EQ(hit.distance, 9.0F);
    // The shape's own pose write moves it too.
    ASSERT_TRUE(box->GetShape(0)->SetGlobalPose(Kit::At(Vector3f(-20, 0, 10))));
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(50, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
    // The pose is a world pose. Taken relative to the actor at x = 50 it would put the box at x =
    // 30, and this ray would miss.
    EXPECT_NE(Closest(kit, KitRay(Vector3f(-20, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
}

TEST(PhysicsKitRaycast, FlatAndThinBoxesAreHitAtTheirExactDistanceAndAnEmptyBoxNever)
{
    struct Case { Vector3f halfExtents; bool hits; float distance; };
    // The expected distance is 10 minus the size of the z half extent: 10 for the flat box, 9.999
    // for the two thin ones.
    const Case cases[] = {
        {Vector3f(2, 3, 0), true, 10.0F},
        {Vector3f(2, 3, 0.001F), true, 9.999F},
        {Vector3f(-1, 0.5F, 0.001F), true, 9.999F},
        {Vector3f(0, 0, 0), false, 0.0F},
    };
    for (const Case& c : cases)
    {
        Kit kit;
        PhysicsKitActor* box = kit.Static(Kit::Box(c.halfExtents), Vector3f(0, 0, 10));
        ASSERT_NE(box, nullptr);
        PhysicsKitRaycastHit hit;
        // Off centre on purpose, yet inside the boxes that are to be hit: the narrowest reaches 1
        // in x and 0.5 in y.
        PhysicsKitShape* shape = Closest(kit, KitRay(Vector3f(0.5F, 0.25F, 0), Vector3f(0, 0, 1)), hit);
        EXPECT_EQ(shape != nullptr, c.hits) << c.halfExtents.x << " " << c.halfExtents.z;
        if (shape != nullptr)
        {
            // The tolerance is a hundredth of the 0.001 half thickness, so a collision margin left
            // around the box would show up here.
            EXPECT_NEAR(hit.distance, c.distance, 1e-5F);
        }
    }
}

TEST(PhysicsKitRaycast, NegativeHalfExtentsActAsTheirMagnitudes)
{
    Kit kit;
    PhysicsKitActor* box = kit.Static(Kit::Box(Vector3f(-1, 0.5F, 0.001F)), Vector3f(0, 0, 10));
    // The magnitude is what the shape reports back, not the -1 it was given.
    EXPECT_EQ(box->GetShape(0)->GetDimensions().x, 1.0F);
    PhysicsKitBounds bounds;
    box->GetShape(0)->GetWorldBounds(bounds);
    // A sign carried through to the bounds would swap min and max, giving 1 .. -1.
    EXPECT_NEAR(bounds.min.x, -1.0F, 1e-6F);
    EXPECT_NEAR(bounds.max.x, 1.0F, 1e-6F);
    PhysicsKitRaycastHit hit;
    // Inside x 0.9 (within 1), outside y 0.6 (beyond 0.5).
    EXPECT_NE(Closest(kit, KitRay(Vector3f(0.9F, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0.6F, 0), Vector3f(0, 0, 1)), hit), nullptr);
}

TEST(PhysicsKitRaycast, ShapeKindsAreHitAtTheirSurface)
{
    Kit kit;
    PhysicsKitShapeDesc capsule;
    capsule.type = kKitShapeCapsule;
    capsule.radius = 0.5F;
    // The height is that of the cylinder between the cap centres. The capsule therefore spans y =
    // -1 .. 1 plus a radius of 0.5 at either end, with its top at 1.5.
    capsule.height = 2.0F;
    kit.Static(Kit::Sphere(2.0F), Vector3f(0, 0, 10));
    kit.Static(capsule, Vector3f(10, 0, 10));
    PhysicsKitRaycastHit hit;
    ASSERT_NE(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), nullptr);
    // The centre at 10 less the radius of 2.
    EXPECT_NEAR(hit.distance, 8.0F, 1e-5F);
    // The capsule's cylinder side, then its upper cap from above.
    ASSERT_NE(Closest(kit, KitRay(Vector3f(10, 0.5F, 0), Vector3f(0, 0, 1)), hit), nullptr);
    EXPECT_NEAR(hit.distance, 9.5F, 1e-5F);
    ASSERT_NE(Closest(kit, KitRay(Vector3f(10, 10, 10), Vector3f(0, -1, 0)), hit), nullptr);
    // From y = 10 down to the cap's top at 1.5.
    EXPECT_NEAR(hit.distance, 8.5F, 1e-5F);
    EXPECT_NEAR(hit.worldNormal.y, 1.0F, 1e-5F);
}

TEST(PhysicsKitRaycast, TheClosestOfSeveralShapesWinsAndAllHitsListEachShapeOnce)
{
    Kit kit;
    // The near faces lie at 19, 4 and 11 in order of creation. The closest is neither the first
    // nor the last made, so an answer that follows creation order fails.
    kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 20));
    PhysicsKitActor* nearBox = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 5));
    kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 12));
    PhysicsKitRaycastHit hit;
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), nearBox->GetShape(0));
    EXPECT_FLOAT_EQ(hit.distance, 4.0F);

    struct Collect : PhysicsKitRaycastReport
    {
        std::vector<float> distances;
        // Answering true to the first hit still brings the second.
        bool OnHit(const PhysicsKitRaycastHit& h) override { distances.push_back(h.distance); return true; }
    } all;
    // A reach of 15 takes in the faces at 4 and 11 and leaves out the one at 19. The returned
    // count has to agree with the number of reports.
    EXPECT_EQ(kit.scene->RaycastAllShapes(KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), all, kKitAllShapes, kAllGroups, 15.0F, 0), 2U);
    // The order in which hits are reported is not relied on.
    std::sort(all.distances.begin(), all.distances.end());
    ASSERT_EQ(all.distances.size(), 2U);
    EXPECT_FLOAT_EQ(all.distances[0], 4.0F);
    EXPECT_FLOAT_EQ(all.distances[1], 11.0F);
}

TEST(PhysicsKitRaycast, MasksFlagsAndShapeKindsDecideWhatARaySees)
{
    Kit kit;
    // The second argument is the shape's group, which the mask further down clears. The changes
    // made to this box add up: it stays a trigger when raycasting is switched off for it.
    PhysicsKitActor* layered = kit.Static(Kit::Box(Vector3f(1, 1, 1), 5), Vector3f(0, 0, 5));
    PhysicsKitActor* behind = kit.Static(Kit::Box(Vector3f(1, 1, 1), 0), Vector3f(0, 0, 10));
    PhysicsKitRaycastHit hit;
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), layered->GetShape(0));
    // A mask without group 5 passes through it.
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit, kLargestFloat, ~(1U << 5)), behind->GetShape(0));

    // A trigger is hit; with 0x40 it is invisible to rays.
    layered->GetShape(0)->SetFlag(kKitShapeTriggerFlags, true);
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), layered->GetShape(0));
    layered->GetShape(0)->SetFlag(kKitShapeDisableRaycasting, true);
    EXPECT_EQ(Closest(kit, KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit), behind->GetShape(0));

    // Dynamic shapes only: the static boxes are skipped.
    kit.Dynamic(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 30));
    // The dynamic box is the farthest of the three, so getting it back proves that the filter
    // works before the closest hit is chosen.
    PhysicsKitShape* dynamicHit = kit.scene->RaycastClosestShape(KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kKitDynamicShapes, hit, kAllGroups, kLargestFloat, 0);
    ASSERT_NE(dynamicHit, nullptr);
    EXPECT_TRUE(dynamicHit->GetActor().IsDynamic());
}

TEST(PhysicsKitRaycast, AShapeRayTestLooksAtThatShapeOnly)
{
    Kit kit;
    PhysicsKitActor* front = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 5));
    PhysicsKitActor* back = kit.Static(Kit::Sphere(1.0F), Vector3f(0, 0, 10));
    PhysicsKitRaycastHit hit;
    // The front box lies across this ray at z = 4 .. 6 and must not matter. The sphere's surface
    // is at 10 - 1 = 9.
    ASSERT_TRUE(back->GetShape(0)->Raycast(KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), std::numeric_limits<float>::infinity(), 0xFFFFFFFFU, hit, false));
    EXPECT_EQ(hit.shape, back->GetShape(0));
    EXPECT_NEAR(hit.distance, 9.0F, 1e-5F);
    // The near face is at 4, just past a reach of 3.9.
    EXPECT_FALSE(front->GetShape(0)->Raycast(KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 3.9F, 0xFFFFFFFFU, hit, false));
    // A zero direction points nowhere, and the NaN origin below is no place at all: both count as
    // a miss.
    EXPECT_FALSE(front->GetShape(0)->Raycast(KitRay(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 100.0F, 0xFFFFFFFFU, hit, false));
    EXPECT_FALSE(front->GetShape(0)->Raycast(KitRay(Vector3f(0, std::nanf(""), 0), Vector3f(0, 0, 1)), 100.0F, 0xFFFFFFFFU, hit, false));
}

TEST(PhysicsKitOverlap, SpheresFindTouchingShapesAndBoxesFindBounds)
{
    Kit kit;
    PhysicsKitActor* a = kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 0));
    PhysicsKitActor* b = kit.Static(Kit::Sphere(1.0F, 3), Vector3f(5, 0, 0));
    // A box corner at (1, 1, 1): the sphere at (2, 2, 2) is sqrt(3) away.
    PhysicsKitShape* found[4] = {};
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(2, 2, 2), 1.8F}, kKitAllShapes, 4, found, nullptr, kAllGroups, true), 1U);
    EXPECT_EQ(found[0], a->GetShape(0));
    // The sphere's own bounds reach down to 0.3 and so overlap the box, while its surface stops
    // 0.03 short of the corner. Only a test of the exact shapes answers 0 here.
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(2, 2, 2), 1.7F}, kKitAllShapes, 4, found, nullptr, kAllGroups, true), 0U);
    // The box face is 2 away and the other sphere's surface 1 away, so 2.1 reaches both. Without a
    // buffer the call still counts.
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(3, 0, 0), 2.1F}, kKitAllShapes, 4, nullptr, nullptr, kAllGroups, true), 2U);
    EXPECT_EQ(kit.scene->OverlapSphereShapes(PhysicsKitSphere{Vector3f(3, 0, 0), 2.1F}, kKitAllShapes, 4, found, nullptr, ~(1U << 3), true), 1U);
    // The centres are 2 apart: radii of 1 and 1.01 overlap, 1 and 0.99 leave a gap of 0.01.
    EXPECT_TRUE(b->GetShape(0)->CheckOverlapSphere(PhysicsKitSphere{Vector3f(3, 0, 0), 1.01F}));
    EXPECT_FALSE(b->GetShape(0)->CheckOverlapSphere(PhysicsKitSphere{Vector3f(3, 0, 0), 0.99F}));

    struct Batches : PhysicsKitShapeReport
    {
        uint32_t seen = 0;
        // Adds the counts up, so the total holds however many batches the shapes arrive in.
        bool OnShapes(uint32_t count, PhysicsKitShape* const*) override { seen += count; return true; }
    } report;
    // Starts inside the box, which ends at x = 1, and ends past x = 4, where the sphere begins.
    PhysicsKitBounds box{Vector3f(0.5F, -0.1F, -0.1F), Vector3f(4.2F, 0.1F, 0.1F)};
    EXPECT_EQ(kit.scene->OverlapAABBShapes(box, kKitStaticShapes, 0, nullptr, &report, kAllGroups), 2U);
    EXPECT_EQ(report.seen, 2U);
    EXPECT_EQ(kit.scene->OverlapAABBShapes(box, kKitDynamicShapes, 0, nullptr, nullptr, kAllGroups), 0U);
}

TEST(PhysicsKitRaycast, ARayStartingInsideAShapeDoesNotHitIt)
{
    Kit kit;
    PhysicsKitShapeDesc capsule;
    capsule.type = kKitShapeCapsule;
    capsule.radius = 1.0F;
    capsule.height = 1.0F;
    kit.Static(Kit::Box(Vector3f(1, 1, 1)), Vector3f(0, 0, 0));
    kit.Static(Kit::Sphere(1.0F), Vector3f(10, 0, 0));
    kit.Static(capsule, Vector3f(20, 0, 0));
    // Wide enough to stand behind all three shapes, with its near face at z = 9 for each ray.
    PhysicsKitActor* behind = kit.Static(Kit::Box(Vector3f(50, 50, 1)), Vector3f(0, 0, 10));
    for (float x : {0.0F, 10.0F, 20.0F})
    {
        PhysicsKitRaycastHit hit;
        // Each ray starts at the centre of its shape. A hit on the inner surface would come back
        // at distance 1 and win over the wall.
        EXPECT_EQ(Closest(kit, KitRay(Vector3f(x, 0, 0), Vector3f(0, 0, 1)), hit), behind->GetShape(0)) << x;
        EXPECT_FLOAT_EQ(hit.distance, 9.0F);
    }
}
