// The hopping shooter on the game clock: its intro jump, the hop's launch
// toward or onto the player, five hops a phase, the jump to the nearer
// edge, the two volley patterns alternating with their timings, the reward
// asked for by the first only, and the fixed floor.
#include <algorithm>
#include "Game/Core/RewardSpawner.h"
#include "Game/Tests/ArenaBench.h"
#include "Game/World/Enemies/HoppingShooter.h"

namespace GameTest::HoppingShooterTests
{
namespace
{
namespace N = GameNames;
// Slightly more than the 0.02 s frame, so that an event one frame late still passes despite
// rounding.
constexpr double kOneFrame = 0.021;
// A box 3 high over the floor at -20.
constexpr float kGroundY = -18.5F;
constexpr float kRightEdge = 30.0F;
constexpr float kLeftEdge = 0.0F;

class HoppingShooterTest : public ArenaTest
{
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        if (HasFatalFailure())
            return;
        // The hero stands to the right of the places where the hoppers are made, so a hopper
        // facing left in its intro cannot merely be facing him.
        PlaceHero(20.0F, -19.5F);
    }

    Ref<HoppingShooter> MakeHopper(float x, float y = kGroundY)
    {
        Ref<E::GameObject> holder;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Hopper"));
            // Inactive until every reference below is set, because the hopper starts its routine
            // on its own once awake and would find empty fields.
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{2.0F, 3.0F});
        });
        m_Animator = AddAnimator(holder, {N::kIdleAnimation, N::kHopperHopAnimation, N::kHopperFireAnimation,
                                          N::kHopperAimAnimation});
        Ref<E::Transform> rightEdge = Point("RightEdge", kRightEdge, kGroundY);
        Ref<E::Transform> leftEdge = Point("LeftEdge", kLeftEdge, kGroundY);
        // The feet are at floor height under the two sides of the box, which is 2 wide and centred
        // on x.
        Ref<E::Transform> pointA = Point("FootA", x - 1.0F, -20.0F);
        Ref<E::Transform> pointB = Point("FootB", x + 1.0F, -20.0F);
        Ref<E::Transform> muzzle = Point("Muzzle", x, y + 0.5F);
        Ref<E::GameObject> dustA = Prefab("DustA");
        Ref<E::GameObject> dustB = Prefab("DustB");
        Ref<E::GameObject> shotA = Prefab("ShotA");
        Ref<E::GameObject> shotB = Prefab("ShotB");
        Ref<HoppingShooter> hopper;
        Script([&] {
            // These three points have to travel with the hopper. SetParent keeps their world
            // positions, so they can be placed in arena coordinates first. The two edges stay
            // unparented, since they mark fixed places in the arena.
            for (const Ref<E::Transform>& child : {pointA, pointB, muzzle})
                child->SetParent(holder->get_transform());
            hopper = holder->AddComponent<HoppingShooter>();
            // Element 0 is the arena's right edge, element 1 its left.
            hopper->arenaEdges = Points({rightEdge, leftEdge});
            hopper->landingPointA = pointA;
            hopper->landingPointB = pointB;
            hopper->muzzle = muzzle;
            // Each effect and projectile has its own name, which is how the tests later find and
            // count the copies made of it.
            hopper->landingEffectA = dustA;
            hopper->landingEffectB = dustB;
            hopper->projectileA = shotA;
            hopper->projectileB = shotB;
            holder->SetActive(true);
        });
        Frame();
        return hopper;
    }
    static float Yaw(const Ref<HoppingShooter>& hopper)
    {
        return ScriptValue([&] { return hopper->graphics->get_localEulerAngles().y; });
    }
    // The shots of both projectiles, in order.
    static std::vector<float> ShotTimes()
    {
        // Each list covers one projectile only, so the two are joined and sorted to get a single
        // time line. It holds every shot since the test began, not just those of the latest
        // pattern.
        std::vector<float> times = CopyTimes("ShotA");
        const std::vector<float> b = CopyTimes("ShotB");
        times.insert(times.end(), b.begin(), b.end());
        std::sort(times.begin(), times.end());
        return times;
    }
    // Gives the count - 1 gaps between count shots, beginning with shot number from. The range is
    // not checked against the list, so callers assert the number of shots first.
    static std::vector<double> Gaps(const std::vector<float>& times, size_t from, size_t count)
    {
        std::vector<double> gaps;
        for (size_t i = from + 1; i < from + count; ++i)
            gaps.push_back(times[i] - times[i - 1]);
        return gaps;
    }

    Ref<SpriteAnimator> m_Animator;
};

TEST_F(HoppingShooterTest, TheIntroJumpsThreeUnitsLandsWithItsEffectsAndHopsAfterTheLandWait)
{
    Ref<HoppingShooter> hopper = MakeHopper(10.0F);
    EXPECT_FLOAT_EQ(hopper->get_GroundY(), kGroundY);
    EXPECT_NEAR(Yaw(hopper), 180.0F, 1e-3F) << "the intro faces left";
    float highest = kGroundY;
    // RunUntil calls its condition every frame, so the condition doubles as a sampler for the
    // highest point. It gives back a time above zero when the condition was met, which the
    // assertion below relies on.
    const double landed = RunUntil([&] {
        highest = std::max(highest, WhereIs(hopper).y);
        return !Copies("DustA").empty();
    }, 3.0F);
    ASSERT_GT(landed, 0.0);
    EXPECT_NEAR(highest - kGroundY, 3.0F, 0.4F);
    EXPECT_EQ(Copies("DustB").size(), 1U);
    // Landing does not end the intro by itself: the state changes only after the wait of 0.85 s
    // measured below.
    EXPECT_EQ(hopper->state, HopperState::Intro);
    const double hopping = RunUntil([&] { return hopper->state == HopperState::Hopping; }, 2.0F);
    EXPECT_NEAR(hopping - landed, 0.85, 2 * kOneFrame);
}

TEST_F(HoppingShooterTest, AHopGoesOntoAPlayerNearerThanItsRangeAndOtherwiseItsRangeTowardHim)
{
    // The range is 5 and the comparison is strict. At 4.9 the hop goes onto the player and takes
    // his z of 2; at exactly 5 it is a plain hop of 5 with z 0; at 8 it stops short at 5. At 0 the
    // target is the hopper's own place, and it faces left.
    struct Case
    {
        float heroDx;
        float heroZ;
        float targetDx;
        float targetZ;
        float yaw;
    };
    // Distances are measured to the player's x at floor height and z 0.
    const Case cases[] = {
        {4.9F, 2.0F, 4.9F, 2.0F, 0.0F},  {5.0F, 2.0F, 5.0F, 0.0F, 0.0F}, {8.0F, 0.0F, 5.0F, 0.0F, 0.0F},
        {-8.0F, 0.0F, -5.0F, 0.0F, 180.0F}, {0.0F, 0.0F, 0.0F, 0.0F, 180.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heroDx);
        // The hero is moved before the hopper exists, so that its first hop already sees him
        // there. His y of 4 is far off the floor to prove that height is ignored.
        Script([&] { m_Hero->set_position(E::Vector3{10.0F + c.heroDx, 4.0F, c.heroZ}); });
        Ref<HoppingShooter> hopper = MakeHopper(10.0F);
        // The hop is counted at its launch, so the speeds read below are those of the first frame
        // in the air.
        ASSERT_GT(RunUntil([&] { return hopper->hopsDone == 1; }, 4.0F), 0.0);
        EXPECT_NEAR(hopper->hopTarget.x, 10.0F + c.targetDx, 1e-4F);
        EXPECT_FLOAT_EQ(hopper->hopTarget.y, kGroundY) << "the player's height is not measured";
        EXPECT_FLOAT_EQ(hopper->hopTarget.z, c.targetZ);
        EXPECT_NEAR(Yaw(hopper), c.yaw, 1e-3F);
        // Launched to land after a second: the frame's gravity is already applied.
        EXPECT_NEAR(hopper->velocity.x, c.targetDx, 1e-3F);
        // One frame of gravity takes 35 * 0.02 = 0.7 off the launch speed, leaving 16.8.
        EXPECT_NEAR(hopper->velocity.y, 17.5F - 35.0F * 0.02F, 1e-3F);
        EXPECT_FLOAT_EQ(hopper->velocity.z, 0.0F) << "z is left as it was";
        // Each case gets a fresh hopper whose first hop is the one measured, so the old one is
        // destroyed and given a frame to go.
        Script([&] { E::Object::Destroy(hopper->get_ownerGameObject()); });
        Frame();
    }
    Ref<HoppingShooter> hopper = MakeHopper(10.0F);
    const E::Vector3 launch =
        ScriptValue([&] { return hopper->HopVelocity(E::Vector3{15.0F, kGroundY, 0.0F}, E::Vector3{10.0F, kGroundY, 0.0F}); });
    EXPECT_FLOAT_EQ(launch.x, 5.0F);
    // The target comes first and the start second, so x is 15 - 10 over one second. With gravity
    // 35, a launch at 17.5 is back at its own height after 1 s: 17.5 * 1 - 35 / 2 = 0.
    EXPECT_FLOAT_EQ(launch.y, 17.5F);
    EXPECT_FLOAT_EQ(launch.z, 0.0F);
}

// The hero destroyed by another script: the hops land where they leave,
// facing as before, and the phase goes on to the edge without errors.
TEST_F(HoppingShooterTest, WithTheHeroDestroyedTheHopsLandInPlaceAndThePhaseGoesOn)
{
    Ref<HoppingShooter> hopper = MakeHopper(10.0F);
    // Destroyed only after the hopper has started with him present, so the hopper is left holding
    // a reference to an object that is gone.
    Script([&] { E::Object::Destroy(m_Hero->get_ownerGameObject()); });
    ASSERT_GT(RunUntil([&] { return hopper->hopsDone == 1; }, 4.0F), 0.0);
    EXPECT_NEAR(hopper->hopTarget.x, 10.0F, 1e-4F) << "onto its own place";
    EXPECT_FLOAT_EQ(hopper->hopTarget.y, kGroundY);
    // The hero stood to the right, so a turn toward his last place would have given 0.
    EXPECT_NEAR(Yaw(hopper), 180.0F, 1e-3F) << "the intro's facing stays";
    EXPECT_NEAR(hopper->velocity.x, 0.0F, 1e-4F);
    EXPECT_GT(RunUntil([&] { return hopper->state == HopperState::Shooting; }, 12.0F), 0.0);
    EXPECT_TRUE(ArenaExceptionLog::Lines().empty()) << "no script exception logged";
}

TEST_F(HoppingShooterTest, FiveHopsThenTheNearerEdgeWhereThePatternsAlternateAndOnlyTheFirstAsksForTheReward)
{
    Ref<E::GameObject> reward = Prefab("Reward");
    Ref<RewardSpawner> spawner;
    Script([&] {
        // Both the stored key and a spawner with its prefab are in place before the hopper exists,
        // so that a request from the first pattern can really produce a copy.
        PrefsStore::SetInt(N::kUpgradeRewardDropKey, 1, false);
        spawner = Durnex::New<E::GameObject>(S("Rewards"))->AddComponent<RewardSpawner>();
        spawner->prefab = reward;
        spawner->rewardClip = MakeClip("RewardClip", 0.5F);
    });
    PlaceHero(24.0F, -19.5F);
    // With the hero at 24, hops of at most 5 lead from 12 to 17, 22 and 24, and the last two stay
    // there. From 24 the right edge is 6 away and the left 24.
    Ref<HoppingShooter> hopper = MakeHopper(12.0F);

    // The first phase: five hops, then the jump to the right edge, which is nearer.
    int hops = 0;
    int lastHops = 0;
    float lowest = 0.0F;
    // Has to run in every wait below, or frames would be missed. It counts only rises of hopsDone,
    // so the reset to 0 at the end of a phase is not taken for a hop.
    auto watch = [&] {
        lowest = std::min(lowest, WhereIs(hopper).y);
        hops += hopper->hopsDone > lastHops ? 1 : 0;
        lastHops = hopper->hopsDone;
    };
    ASSERT_GT(RunUntil([&] { watch(); return hopper->state == HopperState::Hopping; }, 4.0F), 0.0);
    ASSERT_GT(RunUntil([&] { watch(); return hopper->state == HopperState::Shooting; }, 20.0F), 0.0);
    EXPECT_EQ(hops, 5);
    EXPECT_EQ(hopper->hopsDone, 0);
    EXPECT_EQ(hopper->currentProjectile.Get(), hopper->projectileA.Get());
    EXPECT_NEAR(Yaw(hopper), 180.0F, 1e-3F) << "at the right edge it faces inward";

    // The switching off of attacksEnabled marks the start of the pattern and is the zero point for
    // its timings. By then the jump to the edge has landed, so the position can be read.
    const double patternA = RunUntil([&] { watch(); return !hopper->attacksEnabled; }, 3.0F);
    ASSERT_GT(patternA, 0.0);
    const float edgeX = WhereIs(hopper).x;
    EXPECT_NEAR(edgeX, kRightEdge, 0.01F) << "the jump lands on the edge";
    EXPECT_FLOAT_EQ(WhereIs(hopper).y, kGroundY);
    const double backA = RunUntil([&] { watch(); return hopper->state == HopperState::Hopping; }, 12.0F);
    ASSERT_GT(backA, 0.0);
    EXPECT_FLOAT_EQ(WhereIs(hopper).x, edgeX) << "it stood still while shooting";
    // 10.1 s of waits, each ending in the first frame at or past its time.
    EXPECT_GE(backA - patternA, 10.1 - 1e-4);
    // Every wait may overrun by up to a frame and the overruns add up. The total can therefore
    // never fall short, but is allowed 0.3 s, or 15 frames, on top.
    EXPECT_LE(backA - patternA, 10.1 + 0.3);
    const std::vector<float> shotsA = ShotTimes();
    ASSERT_EQ(shotsA.size(), 15U);
    // Together with the total of 15 above, this shows that the first pattern fired no copy of the
    // other projectile.
    EXPECT_EQ(CopyTimes("ShotA").size(), 15U);
    EXPECT_NEAR(shotsA[0] - patternA, 0.5, kOneFrame);
    // The gaps add up to 7.85 s. With the 0.5 s before the first shot that makes 8.35, so 1.75 s
    // of the 10.1 pass after the last shot.
    const std::vector<double> gapsA{0.25, 0.25, 1.15, 0.25, 1.0, 0.25, 0.25, 0.25, 1.0, 0.9, 0.9, 0.9, 0.25, 0.25};
    const std::vector<double> seenA = Gaps(shotsA, 0, 15);
    for (size_t i = 0; i < gapsA.size(); ++i)
        EXPECT_NEAR(seenA[i], gapsA[i], 2 * kOneFrame) << "gap " << i;
    EXPECT_EQ(Copies("Reward").size(), 1U) << "the first pattern asks the reward spawner";
    // Cleared so that the spawner's own flag cannot be what holds the count at 1 later. A request
    // from the second pattern would then show as a second copy.
    Script([&] { spawner->spawned = false; });

    // The second phase ends at the edge with the other pattern.
    hops = 0;
    ASSERT_GT(RunUntil([&] { watch(); return hopper->state == HopperState::Shooting; }, 20.0F), 0.0);
    EXPECT_EQ(hops, 5);
    const double patternB = RunUntil([&] { watch(); return !hopper->attacksEnabled; }, 5.0F);
    ASSERT_GT(patternB, 0.0);
    const double backB = RunUntil([&] { watch(); return hopper->state == HopperState::Hopping; }, 12.0F);
    ASSERT_GT(backB, 0.0);
    const std::vector<float> shots = ShotTimes();
    // The list still holds the 15 shots of the first pattern, so 12 new ones make 27.
    ASSERT_EQ(shots.size(), 27U) << "twelve more";
    EXPECT_GE(backB - patternB, 9.9 - 1e-4);
    EXPECT_LE(backB - patternB, 9.9 + 0.3);
    // These gaps add up to 7.0 s, which leaves 2.9 s of the 9.9 for the waits before the first
    // shot and after the last.
    const std::vector<double> gapsB{0.25, 1.15, 0.25, 1.15, 0.25, 0.25, 0.25, 0.75, 0.9, 0.9, 0.9};
    // Starting at index 15 leaves out the long pause between the two patterns, which is not a gap
    // of either.
    const std::vector<double> seenB = Gaps(shots, 15, 12);
    for (size_t i = 0; i < gapsB.size(); ++i)
        EXPECT_NEAR(seenB[i], gapsB[i], 2 * kOneFrame) << "gap " << i;
    EXPECT_EQ(Copies("Reward").size(), 1U) << "the second pattern does not ask";
    // The minimum was sampled in every watched frame across both phases, so a single frame of
    // sinking through the floor on any landing would fail here.
    EXPECT_GE(lowest, kGroundY) << "never below the floor";
    // After both patterns the index is back at the first, so a third phase would begin the cycle
    // again.
    EXPECT_EQ(hopper->nextBurst, 0);
}
} // namespace
} // namespace GameTest::HoppingShooterTests
