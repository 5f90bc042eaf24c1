// The bomber flyer on the game clock: the approach and the cargo first
// shown 3 s after start, five cargo drops 1.75 s apart while hovering over
// the player, the sweeps with their trail drops at the waypoints in each
// direction, the return and the cargo shown again, and the halt.
#include <algorithm>
#include <cmath>
#include "Game/Core/RewardSpawner.h"
#include "Game/Tests/ArenaBench.h"
#include "Game/World/Enemies/BomberFlyer.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest::BomberFlyerTests
{
namespace
{
namespace N = GameNames;
// One 0.02 s frame and a millisecond of slack; the tolerances below are multiples of it.
constexpr double kOneFrame = 0.021;
const E::Vector3 kAnchor{0.0F, 6.0F, 0.0F};
constexpr float kSweepY = 8.0F;
// The ends lie 2 units beyond the outermost waypoints at -14 and 14, so the flyer passes every
// waypoint before it turns.
constexpr float kEndA = 16.0F;
constexpr float kEndB = -16.0F;
constexpr int32_t kWaypoints = 15;

// The waypoint index at a trail drop's x (waypoint i stands at x = -14 + 2 i).
int WaypointAt(float x)
{
    // A drop falls in the first frame that meets the waypoint, so its x is slightly off. Rounding
    // absorbs that: 11.97 gives 12.985 and so 13, where cutting off would give 12.
    return static_cast<int>(std::lround((x + 14.0F) / 2.0F));
}

class BomberFlyerTest : public ArenaTest
{
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        if (HasFatalFailure())
            return;
        // At x = 4 the hero is 12 from end A and 20 from end B, which settles the direction of the
        // first sweep.
        PlaceHero(4.0F, -19.5F);
    }

    // The holder stays inactive until the flyer's points, prefabs and cargo are assigned, so that
    // the flyer and its view wake with them set. The closing frame lets them start, which means
    // the flyer is already one frame old when a test gets it.
    Ref<BomberFlyer> MakeBomber(E::Vector3 at)
    {
        Ref<E::GameObject> holder;
        Ref<E::GameObject> cargo;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Bomber"));
            holder->SetActive(false);
            holder->get_transform()->set_position(at);
            cargo = Durnex::New<E::GameObject>(S("Cargo"));
            cargo->get_transform()->SetParent(holder->get_transform(), false);
            // Hidden until the flyer first shows it.
            cargo->AddComponent<E::SpriteRenderer>()->set_enabled(false);
        });
        m_Animator = AddAnimator(holder, {N::kBomberFlyAnimation, N::kBomberFlyBackAnimation, N::kBomberSweepTurnAnimation});
        m_CargoAnimator = AddAnimator(cargo, {N::kIdleAnimation});
        Ref<E::Transform> dropPoint = Point("DropPoint", at.x, at.y - 0.5F);
        Ref<E::Transform> anchor = Point("Anchor", kAnchor.x, kAnchor.y);
        Ref<E::Transform> endA = Point("EndA", kEndA, kSweepY);
        Ref<E::Transform> endB = Point("EndB", kEndB, kSweepY);
        Ref<Durnex::Array<Ref<E::Transform>>> waypoints = Durnex::Array<Ref<E::Transform>>::New(kWaypoints);
        for (int32_t i = 0; i < kWaypoints; ++i)
        {
            Ref<E::Transform> point = Point("Waypoint" + std::to_string(i), -14.0F + 2.0F * static_cast<float>(i), kSweepY);
            Script([&] { (*waypoints)[i] = point; });
        }
        Ref<E::GameObject> bomb = Prefab("Bomb");
        Ref<E::GameObject> flame = Prefab("Flame");
        Ref<BomberFlyer> flyer;
        Script([&] {
            // Keeps its world position when it is attached, so it stays 0.5 below the flyer and
            // moves along with it. The cargo above is attached the other way and takes the flyer's
            // own origin.
            dropPoint->SetParent(holder->get_transform());
            flyer = holder->AddComponent<BomberFlyer>();
            holder->AddComponent<BomberFlyerView>();
            flyer->dropPoint = dropPoint;
            flyer->hoverAnchor = anchor;
            flyer->sweepEndA = endA;
            flyer->sweepEndB = endB;
            flyer->cargoPrefab = bomb;
            flyer->trailPrefab = flame;
            flyer->cargoObject = cargo;
            flyer->sweepPoints = waypoints;
            holder->SetActive(true);
        });
        Frame();
        return flyer;
    }
    static bool CargoShown(const Ref<BomberFlyer>& flyer)
    {
        return ScriptValue([&] { return flyer->cargoRenderer->get_enabled(); });
    }
    // Read from the view's graphics, since the turn is made there: 0 faces right and 180 faces
    // left.
    static float Yaw(const Ref<BomberFlyer>& flyer)
    {
        return ScriptValue([&] { return flyer->view->graphics->get_localEulerAngles().y; });
    }
    // The age of the level, which decides the first drop, is not the same as the bench clock
    // behind Now() and the recorded copy times.
    static double LevelTime()
    {
        return ScriptValue([] { return E::Time::get_timeSinceLevelLoad(); });
    }
    // Has to run before the sweep under test: it sets the saved reward switch and puts a spawner
    // with its prefab and clip into the scene.
    void EnableRewards()
    {
        Ref<E::GameObject> reward = Prefab("Reward");
        Script([&] {
            PrefsStore::SetInt(N::kUpgradeRewardDropKey, 1, false);
            Ref<RewardSpawner> spawner = Durnex::New<E::GameObject>(S("Rewards"))->AddComponent<RewardSpawner>();
            spawner->prefab = reward;
            spawner->rewardClip = MakeClip("RewardClip", 0.5F);
        });
    }

    Ref<SpriteAnimator> m_Animator;
    Ref<SpriteAnimator> m_CargoAnimator;
};

TEST_F(BomberFlyerTest, TheFlyerApproachesTheAnchorAtItsSpeedAndFirstShowsItsCargoThreeSecondsAfterStart)
{
    // Ten units above the anchor, at 1.5 a second the way takes about 6.7 s, so the cargo appears
    // at 3 s while the flyer is still approaching.
    Ref<BomberFlyer> flyer = MakeBomber(E::Vector3{0.0F, 16.0F, 0.0F});
    const double started = Now();
    EXPECT_FALSE(CargoShown(flyer));
    const double shown = RunUntil([&] { return CargoShown(flyer); }, 4.0F);
    EXPECT_NEAR(shown - started, 3.0, 2 * kOneFrame);
    EXPECT_EQ(CurrentAnimation(m_CargoAnimator), N::kIdleAnimation);
    EXPECT_EQ(CurrentAnimation(m_Animator), N::kBomberFlyAnimation);
    // The extra 0.02 is the frame MakeBomber ran before the start time was read. With the cargo
    // shown at 3.0 s the height is 16 - 1.5 * 3.02 = 11.47.
    EXPECT_NEAR(WhereIs(flyer).y, 16.0F - 1.5F * static_cast<float>(shown - started + 0.02), 0.05F) << "1.5 units a second";
    EXPECT_EQ(flyer->state, FlyerState::Approaching);
    EXPECT_TRUE(Copies("Bomb").empty()) << "no drops on the way in";
    ASSERT_GT(RunUntil([&] { return flyer->state == FlyerState::Hovering; }, 6.0F), 0.0);
    // The state changes once the anchor is within a single step of 1.5 * 0.02 = 0.03.
    EXPECT_LE(E::Vector3::DistanceBetween(WhereIs(flyer), kAnchor), 1.5F * 0.02F + 1e-4F);
}

TEST_F(BomberFlyerTest, AHoveringFlyerDropsFiveTimesEveryDropIntervalFirstOnceTheLevelIsOlderThanTheInterval)
{
    Ref<BomberFlyer> flyer = MakeBomber(kAnchor);
    Frame();
    ASSERT_EQ(flyer->state, FlyerState::Hovering);
    // A precondition: in a level already older than 1.75 s the first drop would come at once, and
    // the times checked at the end would not hold.
    ASSERT_LT(LevelTime(), 1.75);
    // RunUntil gives the time at which the condition came true, so a positive value means it did
    // so within the limit. Five drops from a level age of 1.75 s end at about 8.75 s, well inside
    // the 12 s.
    const double sweeping = RunUntil([&] { return flyer->state == FlyerState::Sweeping; }, 12.0F);
    ASSERT_GT(sweeping, 0.0);
    const std::vector<float> drops = CopyTimes("Bomb");
    ASSERT_EQ(drops.size(), 5U);
    for (size_t i = 1; i < drops.size(); ++i)
        EXPECT_NEAR(drops[i] - drops[i - 1], 1.75, kOneFrame) << i;
    EXPECT_NEAR(sweeping - drops[4], 0.02, 1e-3) << "the drop past four ends the hover at the next frame";
    EXPECT_FALSE(CargoShown(flyer)) << "hidden after the last drop";
    // After the earlier drops the cargo is back within a second, so 1.5 s is long enough to show
    // that the last one does not bring it back.
    Run(1.5F);
    EXPECT_FALSE(CargoShown(flyer)) << "and it stays hidden";
    // The first drop came in the first frame the level was older than the interval.
    EXPECT_GT(drops[0] - Now() + LevelTime(), 1.75 - 1e-4);
    // Now() minus LevelTime() is the moment the level began on the bench clock; subtracting it
    // turns the drop's time into the age of the level. With 11 and 10 on the two clocks, a drop at
    // 2.76 came at an age of 1.76.
    EXPECT_LT(drops[0] - Now() + LevelTime(), 1.75 + kOneFrame);
}

TEST_F(BomberFlyerTest, AfterDropsTheCargoShowsASecondLaterAndAnOldLevelDropsInTheFirstHoverFrame)
{
    // Ages the level past the 1.75 s interval before the flyer exists, so its first drop has
    // nothing left to wait for.
    Run(2.0F);
    ASSERT_GT(LevelTime(), 1.75);
    Ref<BomberFlyer> flyer = MakeBomber(kAnchor);
    const double made = Now();
    Run(0.06F);
    ASSERT_EQ(flyer->state, FlyerState::Hovering);
    ASSERT_EQ(Copies("Bomb").size(), 1U) << "at once";
    EXPECT_LE(Copies("Bomb")[0].time - made, 2 * kOneFrame) << "in the first hover frame";
    EXPECT_FALSE(CargoShown(flyer));
    const double shown = RunUntil([&] { return CargoShown(flyer); }, 1.5F);
    EXPECT_NEAR(shown - Copies("Bomb")[0].time, 1.0, kOneFrame);
    // Read a second after the drop, which works because the plain copies stay where they were
    // made.
    const E::Vector3 bomb = WhereIs(CopyComponent<SpawnNote>(Copies("Bomb")[0]));
    EXPECT_NEAR(bomb.y, kAnchor.y - 0.5F, 0.05F) << "dropped at the drop point";
    // It follows the player's x above the anchor's height.
    Run(3.0F);
    EXPECT_NEAR(WhereIs(flyer).x, 4.0F, 1.0F);
    EXPECT_LE(std::fabs(WhereIs(flyer).y - kAnchor.y), 2.0F + 0.1F) << "bobbing at most 2 about the anchor's height";
}

// The hero destroyed by another script mid-hover: the flyer stays over its
// own place, its graphics keep their turn, and the drops and the sweep go on.
TEST_F(BomberFlyerTest, WithTheHeroDestroyedTheFlyerHoversInPlaceAndGoesOnToItsSweep)
{
    Ref<BomberFlyer> flyer = MakeBomber(kAnchor);
    Run(1.0F);
    ASSERT_EQ(flyer->state, FlyerState::Hovering);
    EXPECT_NEAR(Yaw(flyer), 0.0F, 1e-3F) << "facing the hero on its right";
    Script([&] { E::Object::Destroy(m_Hero->get_ownerGameObject()); });
    // Gives the flyer time to lose the drift it still has toward the hero; only then is its place
    // taken as the one to hold.
    Run(0.5F);
    const float leftAt = WhereIs(flyer).x;
    Run(1.0F);
    // A flyer still following the last known place would by now be close to x = 4, as in the test
    // before.
    EXPECT_LT(WhereIs(flyer).x, 4.0F - 1.0F) << "no longer drawn toward the hero's last place";
    EXPECT_NEAR(WhereIs(flyer).x, leftAt, 0.5F);
    EXPECT_NEAR(Yaw(flyer), 0.0F, 1e-3F);
    EXPECT_GT(RunUntil([&] { return flyer->state == FlyerState::Sweeping; }, 12.0F), 0.0);
    EXPECT_EQ(CopyTimes("Bomb").size(), 5U);
    // Reading the destroyed hero would raise a script exception that goes to the log without
    // failing the test, so the log itself has to be checked.
    EXPECT_TRUE(ArenaExceptionLog::Lines().empty()) << "no script exception logged";
}

TEST_F(BomberFlyerTest, ASweepDropsItsTrailOncePerWaypointAndDirectionThenReturnsAndShowsTheCargoAgain)
{
    EnableRewards();
    Run(2.0F);
    Ref<BomberFlyer> flyer = MakeBomber(kAnchor);
    ASSERT_GT(RunUntil([&] { return flyer->state == FlyerState::Sweeping; }, 12.0F), 0.0);
    EXPECT_EQ(flyer->heading, 1) << "the player at x = 4 makes end A the nearer";
    int turns = 0;
    int lastHeading = flyer->heading;
    // Minus one means not read yet, as a yaw is never negative. The value is taken at the first
    // turn, when the flyer leaves end A for end B.
    float headingYaw = -1.0F;
    // The condition also serves as the observer: on every call it counts a change of heading
    // before it looks at the state. The three turns are at A, at B and at A again, the last as the
    // return begins.
    const double returning = RunUntil([&] {
        turns += flyer->heading != lastHeading ? 1 : 0;
        lastHeading = flyer->heading;
        if (turns == 1 && headingYaw < 0.0F)
            headingYaw = Yaw(flyer);
        return flyer->state == FlyerState::Returning;
    }, 20.0F);
    ASSERT_GT(returning, 0.0);
    EXPECT_EQ(turns, 3);
    EXPECT_NEAR(headingYaw, 180.0F, 1e-3F) << "heading to end B it faces left";

    std::vector<int> towardB;
    std::vector<int> towardA;
    bool turnedAtB = false;
    // Starts to the right of all waypoints so that the first flame never counts as a turn. Toward
    // B each x is smaller than the one before; the first larger one, -12 after -14, marks the way
    // back, and the flag then stays set.
    float lastX = 100.0F;
    for (const EnemyNote& note : Copies("Flame"))
    {
        const float x = WhereIs(CopyComponent<SpawnNote>(note)).x;
        turnedAtB = turnedAtB || x > lastX;
        (turnedAtB ? towardA : towardB).push_back(WaypointAt(x));
        lastX = x;
    }
    // The gaps count as much as the drops: nothing falls at 14, 12 and 11 toward B, nor at 0, 4
    // and 5 toward A. The first leg out to A leaves no trail, so the list opens with the way to B.
    EXPECT_EQ(towardB, (std::vector<int>{13, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(towardA, (std::vector<int>{1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // A mark that stayed set would keep its waypoint from dropping in the next sweep.
    for (int32_t i = 0; i < kWaypoints; ++i)
    {
        EXPECT_FALSE((*flyer->droppedTowardA)[i]) << "marks cleared: " << i;
        EXPECT_FALSE((*flyer->droppedTowardB)[i]) << "marks cleared: " << i;
    }
    EXPECT_EQ(Copies("Reward").size(), 1U);

    // The way back at 1.75 units a second; the cargo shows 3.15 + 1 s after the turn back.
    const E::Vector3 before = WhereIs(flyer);
    Frame();
    EXPECT_NEAR(E::Vector3::DistanceBetween(WhereIs(flyer), before), 1.75F * 0.02F, 1e-4F);
    EXPECT_EQ(CurrentAnimation(m_Animator), N::kBomberFlyBackAnimation);
    const double shown = RunUntil([&] { return CargoShown(flyer); }, 5.0F);
    // Three frames are allowed because the delay is made of more than one wait, and each can end
    // only on a frame.
    EXPECT_NEAR(shown - returning, 4.15, 3 * kOneFrame);
    ASSERT_GT(RunUntil([&] { return flyer->state == FlyerState::Hovering; }, 10.0F), 0.0);
    const size_t bombs = Copies("Bomb").size();
    // Far shorter than the 1.75 s interval, so exactly one more bomb shows an immediate drop and
    // not a series.
    Run(0.1F);
    EXPECT_EQ(Copies("Bomb").size(), bombs + 1) << "back over the player it drops again at once";
}

TEST_F(BomberFlyerTest, HaltStopsTheFlyerWhereItIsWhileTheViewStillTurnsToThePlayer)
{
    // With the level this old the first bomb has already fallen when the halt arrives, so the
    // count taken below is not zero by chance.
    Run(2.0F);
    Ref<BomberFlyer> flyer = MakeBomber(kAnchor);
    Run(0.5F);
    ASSERT_EQ(flyer->state, FlyerState::Hovering);
    SendByName(flyer, N::kBomberHalt);
    const E::Vector3 at = WhereIs(flyer);
    const size_t bombs = Copies("Bomb").size();
    PlaceHero(-10.0F, -19.5F);
    // Three seconds are more than one drop interval, and the hero now stands far to the left: a
    // flyer still hovering would both drop and move.
    Run(3.0F);
    EXPECT_EQ(flyer->state, FlyerState::Halted);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, at.x);
    EXPECT_FLOAT_EQ(WhereIs(flyer).y, at.y);
    EXPECT_EQ(Copies("Bomb").size(), bombs) << "no drops either";
    EXPECT_NEAR(Yaw(flyer), 180.0F, 1e-3F) << "the player on its left";
    // Moving the hero to the other side shows that the view goes on turning after the halt, and
    // did not just turn once.
    PlaceHero(10.0F, -19.5F);
    Frame();
    EXPECT_NEAR(Yaw(flyer), 0.0F, 1e-3F) << "the player on its right";
}
} // namespace
} // namespace GameTest::BomberFlyerTests
