// The ray casts other modules reach through IRaycast, with colliders in a
// scene, and the lock their shape tests take turns under.
#include <atomic>
#include <limits>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/PhysicsModuleInterface.h"
#include "Runtime/Dynamics/TestSupport/FakeCollisionMeshSource.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// The value comes last here but first in the struct, so that most tests can leave it out. Results
// are matched to their segments by index and not by this value.
RaycastSegment Segment(const Vector3f& start, const Vector3f& end, int32_t value = 0)
{
    return RaycastSegment{value, start, end};
}

class IRaycastTest : public PhysicsTest
{
protected:
    static IRaycast& Raycast()
    {
        IRaycast* raycast = IRaycast::Get();
        EXPECT_NE(raycast, nullptr);
        return *raycast;
    }
    // A unit box at `position`.
    BoxCollider& MakeBox(const char* name, const Vector3f& position, int layer = 0)
    {
        GameObject& gameObject = MakeObject(name, position);
        // The layer is set before the collider is added, so the collider is on its final layer
        // from the start and the layer mask tests need no later update.
        gameObject.SetLayer(layer);
        return AddComponent<BoxCollider>(gameObject);
    }
};

} // namespace

TEST_F(IRaycastTest, ARayGivesPointNormalAndTheIdsOfColliderAndBody)
{
    BoxCollider& wall = MakeBox("Wall", Vector3f(0, 0, 5));
    GameObject& crate = MakeObject("Crate", Vector3f(3, 0, 5));
    Rigidbody& body = AddComponent<Rigidbody>(crate);
    SphereCollider& ball = AddComponent<SphereCollider>(crate);

    IntersectionHit hit;
    ASSERT_TRUE(Raycast().IntersectRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1), ~0u, hit, std::numeric_limits<float>::infinity()));
    // The wall is a unit box centred at z 5, so its near face lies at 5 - 0.5 = 4.5, and the
    // normal points back along the ray.
    EXPECT_EQ(hit.point, Vector3f(0, 0, 4.5F));
    EXPECT_EQ(hit.normal, Vector3f(0, 0, -1));
    EXPECT_EQ(hit.colliderInstanceID, wall.GetInstanceID());
    // A collider without a body gives its own id in the body field too. Code that reads this id
    // must therefore not assume that it names a Rigidbody.
    EXPECT_EQ(hit.bodyInstanceID, wall.GetInstanceID());
    ASSERT_TRUE(Raycast().IntersectRay(Vector3f(3, 0, 0), Vector3f(0, 0, 1), ~0u, hit, 100.0F));
    EXPECT_EQ(hit.colliderInstanceID, ball.GetInstanceID());
    EXPECT_EQ(hit.bodyInstanceID, body.GetInstanceID());
    // The limit of 4 ends the ray half a unit before the face at 4.5. The next cast reaches far
    // enough, but its mask holds layer 3 alone and the wall is on layer 0.
    EXPECT_FALSE(Raycast().IntersectRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1), ~0u, hit, 4.0F));
    EXPECT_FALSE(Raycast().IntersectRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1u << 3, hit, 100.0F));
}

TEST_F(IRaycastTest, SegmentsGiveTheirClosestSolidHitInOrder)
{
    MakeBox("Near", Vector3f(0, 0, 2));
    BoxCollider& far = MakeBox("Far", Vector3f(0, 0, 4));
    BoxCollider& trigger = MakeBox("Trigger", Vector3f(5, 0, 2));
    trigger.SetIsTrigger(true);
    MakeBox("BehindTrigger", Vector3f(5, 0, 4));
    // Triggers are skipped whatever the setting.
    EXPECT_TRUE(m_Manager->GetRaycastsHitTriggers());

    const RaycastSegment segments[] = {
        Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 10)),          // near box first
        Segment(Vector3f(0, 5, 0), Vector3f(0, 5, 10)),          // over everything
        Segment(Vector3f(5, 0, 0), Vector3f(5, 0, 10)),          // through the trigger to the box behind
        Segment(Vector3f(0, 0, 10), Vector3f(0, 0, 3.0F)),       // from behind: the far box
        Segment(Vector3f(0, 0, 1.5F), Vector3f(0, 0, 1.5F + 1e-6F)), // too short, on the face
    };
    // More room than segments, so the count comes from the cast and not from the array. Hits are
    // packed at the front without gaps for the misses, and segmentIndex leads back to the input.
    std::vector<SegmentHit> hits(8);
    const int32_t count = Raycast().IntersectSegments(segments, hits, ~0u, false);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(hits[0].segmentIndex, 0);
    // The Near box is centred at z 2, so its face is at 1.5. The Far box lies on the same segment
    // and is not reported, since a segment gives one hit, its closest.
    EXPECT_EQ(hits[0].hit.point, Vector3f(0, 0, 1.5F));
    EXPECT_EQ(hits[1].segmentIndex, 2);
    EXPECT_EQ(hits[1].hit.point, Vector3f(5, 0, 3.5F));
    EXPECT_NE(hits[1].hit.colliderInstanceID, trigger.GetInstanceID());
    EXPECT_EQ(hits[2].segmentIndex, 3);
    EXPECT_EQ(hits[2].hit.colliderInstanceID, far.GetInstanceID());
    // This segment runs from z 10 down to 3 and meets the Far box at its back face, z 4.5, before
    // it could reach the Near box. The normal therefore points to +z, towards the start.
    EXPECT_EQ(hits[2].hit.normal, Vector3f(0, 0, 1));

    // A segment just longer than the limit that starts on the face does hit.
    const RaycastSegment longer[] = {Segment(Vector3f(0, 0, 1.4F), Vector3f(0, 0, 1.6F))};
    // The segment is 0.2 long and the Near box's face at z 1.5 lies between its ends.
    EXPECT_EQ(Raycast().IntersectSegments(longer, hits, ~0u, false), 1);
    // The layer mask and the static-only flag choose the candidates.
    EXPECT_EQ(Raycast().IntersectSegments(segments, hits, 1u << 4, false), 0);
    GameObject& mover = MakeObject("Mover", Vector3f(10, 0, 2));
    AddComponent<Rigidbody>(mover);
    AddComponent<BoxCollider>(mover);
    const RaycastSegment atMover[] = {Segment(Vector3f(10, 0, 0), Vector3f(10, 0, 5))};
    EXPECT_EQ(Raycast().IntersectSegments(atMover, hits, ~0u, false), 1);
    // The mover has a Rigidbody, so the static-only flag drops it. The call before, equal but for
    // the flag, shows that the segment does reach the box.
    EXPECT_EQ(Raycast().IntersectSegments(atMover, hits, ~0u, true), 0);
}

// The sheet is flat and its triangles are wound one way, so a normal taken from the winding alone
// would be the same for both segments. The opposite signs expected below need the normal to be
// turned towards the start of each segment.
TEST_F(IRaycastTest, SegmentNormalsFaceTheSegmentStartFromEitherSideOfAMeshSurface)
{
    FakeCollisionMeshSource meshes;
    Mesh& quad = Make<Mesh>();
    meshes.SetTriangles(quad, {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)}, {0, 1, 2, 0, 2, 3});
    GameObject& sheet = MakeObject("Sheet", Vector3f(0, 0, 5));
    AddComponent<MeshCollider>(sheet).SetSharedMesh(quad.GetInstanceID());
    // The first segment crosses the quad on the diagonal its two triangles share, the second at x
    // 0.2 inside the first triangle. Each must still give exactly one hit.
    const RaycastSegment segments[] = {
        Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 10)),
        Segment(Vector3f(0.2F, 0, 10), Vector3f(0.2F, 0, 0)),
    };
    std::vector<SegmentHit> hits(2);
    ASSERT_EQ(Raycast().IntersectSegments(segments, hits, ~0u, true), 2);
    EXPECT_NEAR(hits[0].hit.point.z, 5.0F, 1e-4F);
    EXPECT_NEAR(hits[0].hit.normal.z, -1.0F, 1e-5F);
    EXPECT_NEAR(hits[1].hit.point.z, 5.0F, 1e-4F);
    EXPECT_NEAR(hits[1].hit.normal.z, 1.0F, 1e-5F);
}

TEST_F(IRaycastTest, SegmentsNeverWritePastTheOutputArray)
{
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < 10; ++i)
    {
        MakeBox("Box", Vector3f(static_cast<float>(i) * 3.0F, 0, 2));
        // Boxes one unit wide stand three units apart, so segment i can meet box i and no other,
        // and the index of a hit tells which box it was.
        segments.push_back(Segment(Vector3f(static_cast<float>(i) * 3.0F, 0, 0), Vector3f(static_cast<float>(i) * 3.0F, 0, 5)));
    }
    std::vector<SegmentHit> room(4);
    // The fourth element lies just behind the three handed over as output. Its odd value must
    // survive the call, though ten segments would have hits to write.
    room[3].segmentIndex = -77;
    EXPECT_EQ(Raycast().IntersectSegments(segments, std::span<SegmentHit>(room.data(), 3), ~0u, false), 3);
    EXPECT_EQ(room[2].segmentIndex, 2);
    EXPECT_EQ(room[3].segmentIndex, -77);
    // An empty output is allowed: the call returns zero and not the number of hits it might have
    // found.
    EXPECT_EQ(Raycast().IntersectSegments(segments, std::span<SegmentHit>(), ~0u, false), 0);
}

TEST_F(IRaycastTest, ABatchLooksAtNoMoreThan256Shapes)
{
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < 300; ++i)
    {
        const float x = static_cast<float>(i) * 2.0F;
        MakeBox("Box", Vector3f(x, 0, 2));
        segments.push_back(Segment(Vector3f(x, 0, 0), Vector3f(x, 0, 5)));
    }
    std::vector<SegmentHit> hits(300);
    // Each segment meets its own box, so the number of hits equals the number of shapes looked at:
    // 256 of 300. The output has room for 300 and is not what stops the count.
    EXPECT_EQ(Raycast().IntersectSegments(segments, hits, ~0u, false), 256);
}

// Particles that flew off to infinity or NaN sit in the same batch as the
// others: they hit nothing themselves and must not hide the rest.
TEST_F(IRaycastTest, ANonFiniteSegmentInABatchLeavesTheOthersTheirHits)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 2));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Infinity of both signs and NaN, on single axes and on all three. With each point tried as
    // start and as end, the loops below run eight batches.
    const Vector3f bad[] = {Vector3f(inf, 0, 0), Vector3f(0, -inf, 0), Vector3f(0, 0, nan), Vector3f(nan, nan, nan)};
    for (size_t b = 0; b < std::size(bad); ++b)
    {
        for (int end = 0; end < 2; ++end)
        {
            const RaycastSegment broken =
                end == 0 ? Segment(bad[b], Vector3f(0, 0, 1)) : Segment(Vector3f(0, 0, 1), bad[b]);
            // The broken segment goes first, so the good one has index 1 while its hit must land
            // in slot 0. A cast that gave up at the first bad segment, or let it spoil bounds
            // shared by the batch, would fail here.
            const RaycastSegment segments[] = {broken, Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 10))};
            std::vector<SegmentHit> hits(2);
            ASSERT_EQ(Raycast().IntersectSegments(segments, hits, ~0u, false), 1)
                << "bad point " << b << " at end " << end;
            EXPECT_EQ(hits[0].segmentIndex, 1);
            EXPECT_EQ(hits[0].hit.point, Vector3f(0, 0, 1.5F));
            EXPECT_EQ(hits[0].hit.colliderInstanceID, box.GetInstanceID());
        }
    }
    const RaycastSegment onlyBroken[] = {Segment(bad[0], Vector3f(0, 0, 1)), Segment(Vector3f(0, 0, 1), bad[3])};
    std::vector<SegmentHit> hits(2);
    EXPECT_EQ(Raycast().IntersectSegments(onlyBroken, hits, ~0u, false), 0);
}

TEST_F(IRaycastTest, FourThreadsAtOnceAgreeWithOne)
{
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < 40; ++i)
    {
        const float x = static_cast<float>(i);
        // Every third place stays empty, which gives the batch misses as well as hits: 14 of the
        // 40 numbers divide by three, leaving 26 boxes. They stand at five depths, so the hit
        // points differ too.
        if (i % 3 != 0)
            MakeBox("Box", Vector3f(x, 0, 2.0F + static_cast<float>(i % 5)));
        segments.push_back(Segment(Vector3f(x, 0.2F, 0), Vector3f(x + 0.3F, -0.2F, 9)));
    }
    // The answer of a single thread, taken before the others start, is the reference. After that
    // the threads only read it and the segments.
    std::vector<SegmentHit> alone(segments.size());
    const int32_t count = Raycast().IntersectSegments(segments, alone, ~0u, false);
    ASSERT_GT(count, 20);
    IRaycast& raycast = Raycast();
    std::atomic<int> disagreements{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
            {
                // Each round writes to an array of its own. The interface and the input are
                // shared, and the counter is atomic because four threads may raise it.
                std::vector<SegmentHit> mine(segments.size());
                if (raycast.IntersectSegments(segments, mine, ~0u, false) != count)
                    ++disagreements;
                for (int32_t i = 0; i < count; ++i)
                {
                    // Points are compared exactly, without a tolerance: the same segment against
                    // an unchanged scene must give the same floats on whichever thread it runs.
                    if (mine[i].segmentIndex != alone[i].segmentIndex || !(mine[i].hit.point == alone[i].hit.point) ||
                        mine[i].hit.colliderInstanceID != alone[i].hit.colliderInstanceID)
                        ++disagreements;
                }
            }
        });
    }
    // Joined before the counter is read, and before the locals the threads hold by reference go
    // out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(disagreements.load(), 0);
}

class IRaycastWithoutKitTest : public IRaycastTest
{
protected:
    // The kit fails to start and the cooking does not, which is enough to leave no main scene.
    void SetUp() override { StartPhysics(true, false); }
};

TEST_F(IRaycastWithoutKitTest, NothingIsHit)
{
    ASSERT_EQ(GetMainPhysicsScene(), nullptr);
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 2));
    EXPECT_EQ(box.GetShape(), nullptr);
    IntersectionHit hit;
    EXPECT_FALSE(Raycast().IntersectRay(Vector3f(0, 0, 0), Vector3f(0, 0, 1), ~0u, hit, 10.0F));
    const RaycastSegment segments[] = {Segment(Vector3f(0, 0, 0), Vector3f(0, 0, 5))};
    std::vector<SegmentHit> hits(1);
    EXPECT_EQ(Raycast().IntersectSegments(segments, hits, ~0u, false), 0);
}


// A shape's box is kept as centre and half size, whose sum can round below the
// shape's own bound; the growth keeps a segment ending exactly on that face.
TEST_F(IRaycastTest, SegmentsEndingOnAFaceWhoseBoxRoundsInwardStillHit)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    box.SetSize(Vector3f(9.0F, 1, 1));
    int cases = 0;
    // Whether the sum rounds inward depends on the position, so the test tries small steps along x
    // until three suitable placements are found. The limit of 4000 ends the search if none turn
    // up.
    for (int k = 1; k <= 4000 && cases < 3; ++k)
    {
        const float x = -16.1F - 0.0173F * static_cast<float>(k);
        TransformOf(box.GetGameObject()).SetPosition(Vector3f(x, 0, 0));
        const PhysicsKitShape* shape = box.GetShape();
        ASSERT_NE(shape, nullptr);
        PhysicsKitBounds bounds;
        shape->GetWorldBounds(bounds);
        const float face = bounds.max.x;
        // The same sum as centre plus half size, in floats. Only a result strictly below the true
        // face is a case worth testing, so other placements are skipped.
        const float roundedFace = (bounds.min.x + bounds.max.x) * 0.5F + (bounds.max.x - bounds.min.x) * 0.5F;
        if (!(roundedFace < face))
            continue;

        // Coming from +x and ending on the face: the shape's own test hits at the segment's end.
        const RaycastSegment segment = Segment(Vector3f(face + 1.0F, 0, 0), Vector3f(face, 0, 0), k);
        // Measured from the rounded end points and not taken as 1, since adding 1 to the face can
        // itself round.
        const float length = Magnitude(segment.end - segment.start);
        PhysicsKitRaycastHit kitHit;
        // The shape's own test decides whether there is a hit to be found. Where it misses at the
        // very end of the segment, a miss by the batch would prove nothing.
        if (!shape->Raycast(PhysicsKitRay{segment.start, (segment.end - segment.start) / length}, length, 6, kitHit, false))
            continue;
        ++cases;
        std::vector<SegmentHit> hits(1);
        ASSERT_EQ(Raycast().IntersectSegments(std::span<const RaycastSegment>(&segment, 1), hits, ~0u, false), 1) << "at x " << x;
        EXPECT_EQ(hits[0].hit.colliderInstanceID, box.GetInstanceID());
    }
    // Without this check the test would pass without testing anything if every placement had been
    // skipped.
    ASSERT_GT(cases, 0) << "no placement rounds the face inward";
}
