// The kit's capsule controller over real Bullet: sliding along walls,
// climbing steps up to the step offset, the slope limit, landing flags, hit
// reports, groups, the minimum distance and the allocator it lives in.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/TestSupport/PhysicsKitTestScene.h"

using Kit = PhysicsKitTestScene;

namespace
{
struct CountingControllerAllocator final : public PhysicsKitUserAllocator
{
    void* Malloc(size_t size) override
    {
        ++live;
        return std::malloc(size);
    }
    void* MallocDebug(size_t size, const char*, int) override { return Malloc(size); }
    void* Realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void Free(void* memory) override
    {
        --live;
        std::free(memory);
    }
    int live = 0;
};

struct ControllerHitList final : public PhysicsKitControllerHitReport
{
    int32_t OnShapeHit(const PhysicsKitControllerShapeHit& hit) override
    {
        hits.push_back(hit);
        return 0;
    }
    int32_t OnControllerHit(PhysicsKitController&, PhysicsKitController&) override
    {
        ++controllerHits;
        return 0;
    }
    std::vector<PhysicsKitControllerShapeHit> hits;
    int controllerHits = 0;
};

class KitControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = CreatePhysicsKitControllerManager(allocator);
        ASSERT_NE(manager, nullptr);
        floor = kit.Static(Kit::Box(Vector3f(50, 0.5F, 50)), Vector3f(0, -0.5F, 0));
        floor->GetShape(0)->userData = &floor;
    }
    void TearDown() override
    {
        ReleasePhysicsKitControllerManager(manager);
        EXPECT_EQ(allocator.live, 0) << "every block went back to the allocator";
    }
    // A capsule of radius 0.3 and total height 2 standing on the floor at (x, z).
    // Constrained climbing unless asked otherwise, as the engine's controllers climb.
    PhysicsKitController* Walker(float x, float z, float stepOffset = 0.3F, float slopeCos = 0.7071F,
                                 int32_t climbingMode = kKitClimbConstrained,
                                 uint32_t interaction = kKitControllerInteractionUseFilter)
    {
        PhysicsKitCapsuleControllerDesc desc;
        desc.climbingMode = climbingMode;
        desc.interactionFlag = interaction;
        desc.radius = 0.3F;
        desc.height = 1.4F;
        desc.skinWidth = 0.08F;
        desc.stepOffset = stepOffset;
        desc.slopeLimit = slopeCos;
        desc.callback = &hits;
        desc.position[0] = x;
        desc.position[1] = 1.0F + 0.08F + 0.01F;
        desc.position[2] = z;
        return manager->CreateController(*kit.scene, desc);
    }
    static Vector3f Where(const PhysicsKitController& c)
    {
        double p[3];
        c.GetFilteredPosition(p);
        return Vector3f((float)p[0], (float)p[1], (float)p[2]);
    }
    // Walks `steps` moves of `move` plus a little gravity; answers the flags of the last.
    uint32_t Walk(PhysicsKitController& c, Vector3f move, int steps)
    {
        uint32_t flags = 0;
        for (int i = 0; i < steps; ++i)
            flags = c.Move(move + Vector3f(0, -0.05F, 0), 0xFFFFFFFFu, 0.0F, 1.0F);
        return flags;
    }

    Kit kit;
    CountingControllerAllocator allocator;
    ControllerHitList hits;
    PhysicsKitControllerManager* manager = nullptr;
    PhysicsKitActor* floor = nullptr;
};
} // namespace

TEST_F(KitControllerTest, ACapsuleWalkedIntoAWallSlidesAlongItAndReportsTheWall)
{
    PhysicsKitController* c = Walker(0, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetActor()->GetShapeCount(), 1u);
    EXPECT_EQ(c->GetActor()->GetShape(0)->GetType(), kKitShapeCapsule);
    PhysicsKitActor* wall = kit.Static(Kit::Box(Vector3f(0.5F, 2.0F, 20.0F)), Vector3f(2.0F, 2.0F, 0));
    wall->GetShape(0)->userData = &wall;
    hits.hits.clear();
    // Diagonally into the wall at x = 1.5.
    const uint32_t flags = Walk(*c, Vector3f(0.1F, 0, 0.1F), 40);
    const Vector3f at = Where(*c);
    EXPECT_LE(at.x, 1.5F - 0.3F + 0.01F) << "never into the wall";
    EXPECT_GT(at.x, 1.5F - 0.3F - 0.1F - 0.05F) << "pressed against it, a skin away";
    EXPECT_GT(at.z, 3.5F) << "slides along it";
    EXPECT_NE(flags & kKitControllerCollisionSides, 0u);
    EXPECT_NE(flags & kKitControllerCollisionDown, 0u) << "on the floor";
    bool wallHit = false;
    for (const PhysicsKitControllerShapeHit& h : hits.hits)
    {
        EXPECT_EQ(h.controller, c);
        if (h.shape->userData == &wall)
        {
            wallHit = true;
            EXPECT_NEAR(h.worldNormal.x, -1.0F, 0.05F);
            EXPECT_NEAR((float)h.worldPosition[0], 1.5F, 0.02F);
        }
    }
    EXPECT_TRUE(wallHit);
    // The actor follows the capsule.
    EXPECT_NEAR(c->GetActor()->GetGlobalPosition().z, at.z, 1e-4F);
}

TEST_F(KitControllerTest, StepsBelowTheStepOffsetAreClimbedAndHigherOnesStopTheCapsule)
{
    const struct
    {
        float height;
        bool climbs;
    } steps[] = {{0.2F, true}, {0.5F, false}};
    for (const auto& s : steps)
    {
        PhysicsKitController* c = Walker(0, 10.0F * s.height);
        ASSERT_NE(c, nullptr);
        kit.Static(Kit::Box(Vector3f(5.0F, s.height * 0.5F, 0.5F)), Vector3f(7.0F, s.height * 0.5F, 10.0F * s.height));
        Walk(*c, Vector3f(0.1F, 0, 0), 50);
        const Vector3f at = Where(*c);
        if (s.climbs)
        {
            EXPECT_GT(at.x, 3.0F) << "on top of the step";
            EXPECT_NEAR(at.y, s.height + 1.0F + 0.08F, 0.03F);
        }
        else
        {
            EXPECT_LT(at.x, 2.0F - 0.3F + 0.01F) << "held at the step's face";
            EXPECT_GT(at.x, 2.0F - 0.3F - 0.08F - 0.05F);
            EXPECT_NEAR(at.y, 1.0F + 0.08F, 0.03F);
        }
        manager->ReleaseController(*c);
    }
}

// A step a little higher than the step offset, whose edge the lifted
// capsule's rounded bottom lands on at a walkable angle (slopes up to 60
// degrees walk): constrained climbing keeps the capsule below it, easy
// climbing lets it ride up onto it.
TEST_F(KitControllerTest, EasyClimbingKeepsWhatTheRoundedBottomSlidUpOntoAndConstrainedClimbingDoesNot)
{
    const float height = 0.38F;
    const struct
    {
        int32_t mode;
        bool climbs;
    } modes[] = {{kKitClimbConstrained, false}, {kKitClimbEasy, true}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.mode);
        const float z = m.mode == kKitClimbEasy ? 5.0F : -5.0F;
        PhysicsKitController* c = Walker(0, z, 0.3F, 0.5F, m.mode);
        ASSERT_NE(c, nullptr);
        kit.Static(Kit::Box(Vector3f(5.0F, height * 0.5F, 0.5F)), Vector3f(7.0F, height * 0.5F, z));
        Walk(*c, Vector3f(0.1F, 0, 0), 50);
        const Vector3f at = Where(*c);
        if (m.climbs)
        {
            EXPECT_GT(at.x, 3.0F) << "on top of the step";
            EXPECT_NEAR(at.y, height + 1.0F + 0.08F, 0.03F);
        }
        else
        {
            EXPECT_LT(at.x, 2.0F - 0.3F + 0.01F) << "held at the step's face";
            EXPECT_NEAR(at.y, 1.0F + 0.08F, 0.03F);
        }
        manager->ReleaseController(*c);
    }
}

// A controller walking at another one standing in its way (in group 5):
// included it always bumps into it, excluded it walks through it, and by the
// filter it bumps into it only while its moves take group 5.
TEST_F(KitControllerTest, TheInteractionFlagDecidesWhetherAControllerMeetsTheOthers)
{
    const uint32_t all = 0xFFFFFFFFu;
    const uint32_t withoutFive = all & ~(1u << 5);
    const struct
    {
        uint32_t interaction;
        uint32_t groups;
        bool blocked;
    } cases[] = {
        {kKitControllerInteractionInclude, all, true},        {kKitControllerInteractionInclude, withoutFive, true},
        {kKitControllerInteractionExclude, all, false},       {kKitControllerInteractionExclude, withoutFive, false},
        {kKitControllerInteractionUseFilter, all, true},      {kKitControllerInteractionUseFilter, withoutFive, false},
    };
    float z = -20.0F;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "interaction " << c.interaction << ", groups " << std::hex << c.groups);
        z += 4.0F;
        PhysicsKitController* walker = Walker(0, z, 0.3F, 0.7071F, kKitClimbConstrained, c.interaction);
        PhysicsKitController* standing = Walker(3.0F, z);
        ASSERT_NE(walker, nullptr);
        ASSERT_NE(standing, nullptr);
        ASSERT_TRUE(standing->GetActor()->GetShape(0)->SetGroup(5));
        hits.controllerHits = 0;
        for (int i = 0; i < 40; ++i)
            walker->Move(Vector3f(0.1F, -0.05F, 0), c.groups, 0.0F, 1.0F);
        const Vector3f at = Where(*walker);
        if (c.blocked)
        {
            EXPECT_LT(at.x, 3.0F - 0.6F + 0.01F) << "held at the other capsule";
            EXPECT_GT(hits.controllerHits, 0);
        }
        else
        {
            EXPECT_NEAR(at.x, 4.0F, 0.01F) << "walked through it";
            EXPECT_EQ(hits.controllerHits, 0);
        }
        EXPECT_NEAR(at.y, 1.0F + 0.08F, 0.03F) << "still on the floor";
        manager->ReleaseController(*walker);
        manager->ReleaseController(*standing);
    }
}

TEST_F(KitControllerTest, SlopesSteeperThanTheLimitAreNotWalkedUp)
{
    // A 60 degree ramp rising along +x from x = 1.
    const float angle = 60.0F * 3.14159265F / 180.0F;
    PhysicsKitShapeDesc ramp = Kit::Box(Vector3f(3.0F, 0.1F, 3.0F));
    PhysicsKitActorDesc desc;
    desc.globalPose = Kit::At(Vector3f(1.0F + 1.5F, 3.0F * std::sin(angle) * 0.5F, 0),
                              Quaternionf(0, 0, std::sin(angle * 0.5F), std::cos(angle * 0.5F)));
    desc.shapes.push_back(ramp);
    ASSERT_NE(kit.scene->CreateActor(desc), nullptr);
    for (float limit : {0.7071F, 0.0F})
    {
        PhysicsKitController* c = Walker(-1.0F, 0, 0.3F, limit);
        ASSERT_NE(c, nullptr);
        Walk(*c, Vector3f(0.1F, 0, 0), 60);
        const Vector3f at = Where(*c);
        if (limit > 0.0F)
            EXPECT_LT(at.y, 1.6F) << "a 45 degree limit keeps it off a 60 degree slope";
        else
            EXPECT_GT(at.y, 1.6F) << "limit 0 walks every slope";
        manager->ReleaseController(*c);
    }
}

TEST_F(KitControllerTest, FallingLandsWithTheDownFlagAndGroupsAndShortMovesPassThrough)
{
    PhysicsKitController* c = Walker(0, 0);
    ASSERT_NE(c, nullptr);
    double high[3] = {0.0, 5.0, 0.0};
    ASSERT_TRUE(c->SetPosition(high));
    EXPECT_EQ(c->Move(Vector3f(0, -1, 0), 0xFFFFFFFFu, 0.0F, 1.0F), 0u) << "still in the air";
    EXPECT_NEAR(Where(*c).y, 4.0F, 1e-4F);
    EXPECT_EQ(c->Move(Vector3f(0, -10, 0), 0xFFFFFFFFu, 0.0F, 1.0F), (uint32_t)kKitControllerCollisionDown);
    EXPECT_NEAR(Where(*c).y, 1.08F, 0.02F);
    // Shorter than the minimum distance: not made.
    EXPECT_EQ(c->Move(Vector3f(0.01F, 0, 0), 0xFFFFFFFFu, 0.05F, 1.0F), 0u);
    EXPECT_NEAR(Where(*c).x, 0.0F, 1e-5F);
    // A wall in group 3 is passed when group 3 is not active.
    PhysicsKitActor* wall = kit.Static(Kit::Box(Vector3f(0.5F, 2.0F, 5.0F), 3), Vector3f(1.5F, 2.0F, 0));
    ASSERT_NE(wall, nullptr);
    c->Move(Vector3f(3.0F, 0, 0), ~(1u << 3), 0.0F, 1.0F);
    EXPECT_NEAR(Where(*c).x, 3.0F, 1e-3F);
    // Another controller is reported as a controller.
    PhysicsKitController* other = Walker(5.0F, 0);
    ASSERT_NE(other, nullptr);
    hits.controllerHits = 0;
    c->Move(Vector3f(2.0F, 0, 0), 0xFFFFFFFFu, 0.0F, 1.0F);
    EXPECT_EQ(hits.controllerHits, 1);
    EXPECT_LT(Where(*c).x, 5.0F - 0.6F);
    EXPECT_EQ(manager->GetControllerCount(), 2u);
    const uint32_t actors = kit.scene->GetActorCount();
    manager->ReleaseController(*other);
    EXPECT_EQ(kit.scene->GetActorCount(), actors - 1) << "its actor goes with it";
    // Refused: no radius, negative skin or step.
    PhysicsKitCapsuleControllerDesc bad;
    bad.radius = 0.0F;
    EXPECT_EQ(manager->CreateController(*kit.scene, bad), nullptr);
    bad.radius = 0.3F;
    bad.skinWidth = -0.1F;
    EXPECT_EQ(manager->CreateController(*kit.scene, bad), nullptr);
    bad.skinWidth = 0.1F;
    bad.stepOffset = -0.1F;
    EXPECT_EQ(manager->CreateController(*kit.scene, bad), nullptr);
}

TEST_F(KitControllerTest, ACapsuleStartingInsideAShapeIsPushedOutBeforeItMoves)
{
    const struct
    {
        const char* name;
        Vector3f boxCentre;
        Vector3f boxHalf;
        uint16_t group;
        uint32_t activeGroups;
        Vector3f move;
        bool pushed;
    } cases[] = {
        // A box reaching 0.2 into the capsule from +x; the move goes on into it.
        {"beside", Vector3f(0.38F + 0.5F - 0.2F, 1.0F, 0), Vector3f(0.5F, 1.0F, 0.5F), 0, 0xFFFFFFFFu, Vector3f(0.1F, 0, 0), true},
        // A slab whose top is 0.2 above the capsule's bottom (with its skin).
        {"sunk into a slab", Vector3f(0, 0.5F * 0.21F, 0), Vector3f(2.0F, 0.5F * 0.21F, 2.0F), 0, 0xFFFFFFFFu, Vector3f(0.01F, -0.05F, 0), true},
        // The same box in a group the move does not collide with is left alone.
        {"inactive group", Vector3f(0.38F + 0.5F - 0.2F, 1.0F, 0), Vector3f(0.5F, 1.0F, 0.5F), 3, ~(1u << 3), Vector3f(0.1F, 0, 0), false},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        PhysicsKitController* c = Walker(0, 0);
        ASSERT_NE(c, nullptr);
        PhysicsKitActor* box = kit.Static(Kit::Box(t.boxHalf, t.group), t.boxCentre);
        ASSERT_NE(box, nullptr);
        const Vector3f before = Where(*c);
        c->Move(t.move, t.activeGroups, 0.0F, 1.0F);
        const Vector3f at = Where(*c);
        const float boxLeft = t.boxCentre.x - t.boxHalf.x;
        const float slabTop = t.boxCentre.y + t.boxHalf.y;
        const float bottom = at.y - (0.7F + 0.3F + 0.08F);
        if (!t.pushed)
            EXPECT_NEAR(at.x, before.x + t.move.x, 1e-3F) << "passes through what the groups leave out";
        else if (t.move.y < 0.0F)
        {
            EXPECT_GE(bottom, slabTop - 0.01F) << "lifted out of the slab, standing on it";
            EXPECT_NEAR(at.x, before.x + t.move.x, 0.02F);
        }
        else
        {
            EXPECT_LE(at.x + 0.38F, boxLeft + 0.01F) << "out of the box and not through it";
            EXPECT_GT(at.x, boxLeft - 0.38F - 0.1F) << "pushed only as far as the overlap";
        }
        // What the next move meets is reported as usual: the capsule is clear of the box.
        const Vector3f settled = Where(*c);
        c->Move(Vector3f(0, -0.05F, 0), t.activeGroups, 0.0F, 1.0F);
        EXPECT_NEAR(Where(*c).x, settled.x, 1e-3F) << "a settled capsule is not pushed again";
        manager->ReleaseController(*c);
        kit.scene->ReleaseActor(*box);
    }
}

TEST_F(KitControllerTest, TheFilteredPositionEasesUpAClimbedStepBySharpness)
{
    kit.Static(Kit::Box(Vector3f(5.0F, 0.1F, 0.5F)), Vector3f(7.0F, 0.1F, 0));
    PhysicsKitController* c = Walker(0, 0);
    ASSERT_NE(c, nullptr);
    const float sharpness = 0.25F;
    float eased = Where(*c).y;
    bool lagged = false;
    for (int i = 0; i < 40; ++i)
    {
        c->Move(Vector3f(0.1F, -0.05F, 0), 0xFFFFFFFFu, 0.0F, sharpness);
        double p[3];
        c->GetPosition(p);
        const float y = (float)p[1];
        eased += (y - eased) * sharpness;
        const Vector3f filtered = Where(*c);
        EXPECT_NEAR(filtered.y, eased, 1e-4F) << "move " << i;
        EXPECT_NEAR(filtered.x, (float)p[0], 1e-6F) << "sideways it follows at once";
        EXPECT_NEAR(filtered.z, (float)p[2], 1e-6F);
        lagged = lagged || y - filtered.y > 0.05F;
    }
    EXPECT_TRUE(lagged) << "the climb shows in the filtered height only by degrees";
    double p[3];
    c->GetPosition(p);
    EXPECT_NEAR(Where(*c).y, (float)p[1], 1e-3F) << "it has caught up on top of the step";
    // Sharpness 1 (and values outside (0, 1]) follows at once; placing the capsule resets the filter.
    for (float s : {1.0F, 0.0F, -2.0F, 7.0F})
    {
        double low[3] = {p[0], p[1] - 0.5, p[2] + 2.0};
        ASSERT_TRUE(c->SetPosition(low));
        EXPECT_NEAR(Where(*c).y, (float)low[1], 1e-6F);
        c->Move(Vector3f(0, 0.3F, 0), 0xFFFFFFFFu, 0.0F, s);
        double now[3];
        c->GetPosition(now);
        EXPECT_NEAR(Where(*c).y, (float)now[1], 1e-6F) << "sharpness " << s;
    }
}

// A move longer than 1.8e19 has a float length whose square overflows: a
// sweep of it that met a shape put the capsule at infinity over infinity,
// NaN, and its actor refused the pose. It stops at what it meets, as a
// short move does, and tells the hit with a finite length.
TEST_F(KitControllerTest, AMoveTooLongForAFloatLengthStopsAtTheShapeItMeets)
{
    struct LongMove
    {
        const char* name;
        Vector3f move;
    };
    const LongMove moves[] = {
        {"1e28 towards the wall", Vector3f(1e28F, -0.05F, 0)},
        {"the largest float towards the wall", Vector3f(3.4e38F, 0, 0)},
        {"3e38 down onto the floor", Vector3f(0, -3e38F, 0)},
    };
    PhysicsKitActor* wall = kit.Static(Kit::Box(Vector3f(0.5F, 2.0F, 20.0F)), Vector3f(2.0F, 2.0F, 0));
    ASSERT_NE(wall, nullptr);
    for (const LongMove& m : moves)
    {
        SCOPED_TRACE(m.name);
        PhysicsKitController* c = Walker(0, 0);
        ASSERT_NE(c, nullptr);
        hits.hits.clear();
        c->Move(m.move, 0xFFFFFFFFu, 0.0F, 1.0F);
        const Vector3f at = Where(*c);
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        EXPECT_LE(at.x, 1.5F - 0.3F + 0.01F) << "never into the wall";
        EXPECT_GT(at.y, 0.9F) << "never into the floor";
        EXPECT_NEAR(c->GetActor()->GetGlobalPosition().x, at.x, 1e-4F) << "the actor follows";
        ASSERT_FALSE(hits.hits.empty());
        for (const PhysicsKitControllerShapeHit& h : hits.hits)
        {
            EXPECT_TRUE(std::isfinite(h.motionLength) && h.motionLength > 1e19F) << h.motionLength;
            EXPECT_NEAR(std::sqrt(h.motionDirection.x * h.motionDirection.x + h.motionDirection.y * h.motionDirection.y +
                                  h.motionDirection.z * h.motionDirection.z),
                        1.0F, 1e-4F);
        }
        manager->ReleaseController(*c);
    }
    EXPECT_TRUE(kit.sink.errors.empty()) << kit.sink.errors.front();
}
