// The patrolling movers on the game clock over real 2D ground: walkers
// turning at walls and ledges or jumping low walls, the hopper's paced
// patrol and its delayed turn toward the player, the wave flyer's cosine
// and its removal far behind the player, and the watcher's turning.
#include <algorithm>
#include <cmath>
#include <functional>
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/PatrolMovers.h"

namespace GameTest::PatrolMoverTests
{
namespace
{
// Fixture for movers stepped on the game clock. A test lays its boxes first, because the ground
// snap has already happened when MakeMover returns, then makes the mover, switches it on with
// Activate and steps frames while reading its position and public fields. The hero's transform is
// shared through m_Player, and PlayerAt moves it.
class PatrolMoverTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        // The hero starts 100 to the right, so a mover near x = 0 has it far in front. Tests about
        // turning toward the player or falling behind it move it with PlayerAt before the mover is
        // made.
        m_Player = RegisterBareHero(E::Vector3{100, 0.5F, 0});
    }
    // A mover of type T on a 1 x 1 box at (x, y), set up before it wakes.
    template<class T>
    Ref<T> MakeMover(float x, float y, const std::function<void(T&, E::GameObject&)>& setup = {})
    {
        // The holder is built inactive because an active object would wake a component as soon as
        // it is added. The child, the mask and the fields from `setup` are thus in place when
        // SetActive(true) wakes the mover. One frame then runs, so callers get a mover that has
        // already started.
        Ref<T> mover;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Mover"));
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            holder->AddComponent<E::BoxCollider2D>();
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(holder->get_transform(), false);
            mover = holder->AddComponent<T>();
            holder->AddComponent<MessageReceiver>();
            // The mask is set before `setup` runs, so a test may still override it. The boxes of
            // these tests lie on kSolidLayer.
            mover->groundMask = E::LayerMask{kSolidMask};
            if (setup)
                setup(*mover, *holder);
            holder->SetActive(true);
        });
        Frame();
        return mover;
    }
    // Sends the switch as a boxed bool by message name. RequireReceiver makes a mover that doesn't
    // handle the message an error rather than a silent miss. No frame passes here.
    static void Activate(const Ref<E::Component>& mover, bool on)
    {
        Script([&] {
            mover->get_ownerGameObject()->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(on),
                                                      E::SendMessageOptions::RequireReceiver);
        });
    }
    void PlayerAt(float x) { Script([&] { m_Player->set_position(E::Vector3{x, 0.5F, 0}); }); }

    Ref<E::Transform> m_Player;
};

// The jump is asked for but the start snap is left as the mover has it by default, and that alone
// clears canJump. The walls are only 0.5 high, so a walker still able to jump would show up in
// `highest`.
TEST_F(PatrolMoverTest, AGravityWalkerWithTheStartSnapTurnsAtEveryWallAndNeverJumps)
{
    // The ground's top is at y = 0 (centre -0.5, height 1), so a box 1 high rests at y = 0.5. The
    // start at 0.51 is just clear of it.
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    MakeBox("LowWallRight", 4.5F, 0.25F, 1, 0.5F, kSolidLayer);
    MakeBox("LowWallLeft", -4.5F, 0.25F, 1, 0.5F, kSolidLayer);
    Ref<PatrolWalker> walker = MakeMover<PatrolWalker>(0, 0.51F, [](PatrolWalker& w, E::GameObject& holder) {
        w.useGravity = true;
        w.gravity = 20.0F;
        w.moveSpeed = 3.0F;
        w.canJump = true;
        Ref<E::GameObject> probe = Durnex::New<E::GameObject>(S(GameNames::kJumpProbeChild));
        probe->get_transform()->SetParent(holder.get_transform(), false);
        probe->get_transform()->set_localPosition(E::Vector3{0, 0.4F, 0});
    });
    EXPECT_FALSE(walker->canJump) << "the start snap rules the jump out";
    Activate(walker, true);
    float highest = 0.0F;
    int turns = 0;
    int32_t facing = walker->facing;
    // 300 frames are 6 s, or 18 units at speed 3. The first wall is met after 3.5 units and the
    // next ones 7 apart, at 10.5 and 17.5, which gives the three turns expected below.
    for (int i = 0; i < 300; ++i)
    {
        Frame();
        highest = std::max(highest, WhereIs(walker).y);
        turns += walker->facing != facing ? 1 : 0;
        facing = walker->facing;
        // The right wall's inner face is at 4.5 - 0.5 = 4, and the walker's half width of 0.5
        // stops its centre at 3.5. The extra 0.1 allows for a frame's step of 0.06.
        EXPECT_LT(std::fabs(WhereIs(walker).x), 3.5F + 0.1F);
    }
    EXPECT_GE(turns, 3);
    EXPECT_NEAR(highest, 0.51F, 1e-3F) << "never left the ground";
}

// The low wall spans x 2.75 to 3.25 with its top at 0.3, the high one x 7.75 to 8.25 with its top
// at 4. The probe rides 0.4 above the walker's centre, at about 0.9, which is over the first wall
// and inside the height of the second.
TEST_F(PatrolMoverTest, AGravityWalkerWithoutTheSnapJumpsALowWallWhoseTopIsClearAndTurnsAtAHighOne)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    MakeBox("LowWall", 3.0F, 0.15F, 0.5F, 0.3F, kSolidLayer);
    MakeBox("HighWall", 8.0F, 2.0F, 0.5F, 4.0F, kSolidLayer);
    Ref<PatrolWalker> walker = MakeMover<PatrolWalker>(0, 0.51F, [](PatrolWalker& w, E::GameObject& holder) {
        w.useGravity = true;
        w.gravity = 20.0F;
        w.moveSpeed = 3.0F;
        // Without this the walker would lose canJump on waking, as the test before shows.
        w.snapToGround = false;
        w.jumpHeight = 1.0F;
        w.canJump = true;
        Ref<E::GameObject> probe = Durnex::New<E::GameObject>(S(GameNames::kJumpProbeChild));
        probe->get_transform()->SetParent(holder.get_transform(), false);
        probe->get_transform()->set_localPosition(E::Vector3{0, 0.4F, 0});
    });
    Activate(walker, true);
    float highest = 0.0F;
    float farthest = 0.0F;
    for (int i = 0; i < 250; ++i)
    {
        Frame();
        highest = std::max(highest, WhereIs(walker).y);
        farthest = std::max(farthest, WhereIs(walker).x);
    }
    // Standing height 0.5 plus a jump of 1 peaks near 1.5, so 1.2 is reached only by a real jump.
    // At the high wall the centre stops near 7.75 - 0.5 = 7.25, under the 7.8 allowed.
    EXPECT_GT(highest, 1.2F) << "jumped the low wall";
    EXPECT_GT(farthest, 6.0F) << "got past it";
    EXPECT_LT(farthest, 7.8F) << "turned at the high wall";
}

TEST_F(PatrolMoverTest, AWalkerWithoutGravityTurnsAtThePlatformsEnd)
{
    MakeBox("Platform", 0, -0.5F, 6, 1, kSolidLayer); // from -3 to 3
    Ref<PatrolWalker> walker = MakeMover<PatrolWalker>(0, 2.0F, [](PatrolWalker& w, E::GameObject&) { w.moveSpeed = 2.0F; });
    EXPECT_NEAR(WhereIs(walker).y, 0.5F, 1e-4F) << "snapped onto the platform";
    Activate(walker, true);
    float farthest = 0.0F;
    int32_t facing = walker->facing;
    float turnedAt = 0.0F;
    // 150 frames at speed 2 cover 6 units: 2.5 out to the right end, then 3.5 back to about x =
    // -1. The run ends before the left end could cause a second turn.
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        const float x = WhereIs(walker).x;
        farthest = std::max(farthest, x);
        // Zero stands for "not turned yet", so only the first turn's place is kept. It is read in
        // the frame the facing changed, within a step of 0.04.
        if (walker->facing != facing && turnedAt == 0.0F)
            turnedAt = x;
        facing = walker->facing;
    }
    // The front foot point (x + 0.5) leaves the platform at x = 2.5.
    EXPECT_NEAR(turnedAt, 2.5F, 0.05F);
    EXPECT_LT(farthest, 2.6F);
    Activate(walker, false);
    const float x = WhereIs(walker).x;
    // A walker still moving would cover 0.6 in this time.
    Run(0.3F);
    EXPECT_FLOAT_EQ(WhereIs(walker).x, x) << "stands once switched off";
}

// The hero stands far to the right, so nothing asks the hopper to turn. It must go from 1 to -1
// around its start with velocity.x below 0 while facing stays 1.
TEST_F(PatrolMoverTest, AHopperPacesAroundItsAnchorKeepingItsFacingAndWalkingBackwardsOnTheWayLeft)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    Ref<PatrolHopper> hopper = MakeMover<PatrolHopper>(0, 0.51F, [](PatrolHopper& h, E::GameObject&) {
        h.useGravity = true;
        h.gravity = 20.0F;
        h.moveSpeed = 2.0F;
    });
    Activate(hopper, true);
    float lowest = 0.0F;
    float highest = 0.0F;
    bool walkedBackwards = false;
    for (int i = 0; i < 300; ++i)
    {
        Frame();
        const float x = WhereIs(hopper).x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        EXPECT_EQ(hopper->facing, 1);
        walkedBackwards = walkedBackwards || hopper->velocity.x < 0.0F;
    }
    EXPECT_TRUE(walkedBackwards);
    EXPECT_NEAR(lowest, -1.0F, 0.1F);
    EXPECT_NEAR(highest, 1.0F, 0.1F);
}

// Speed 0 keeps the hopper at x = 0, so the distance to the player is exactly `behind`. The turn
// delay is left at its default, and the checks at 0.96 s and 1.06 s enclose it.
TEST_F(PatrolMoverTest, AHopperTurnsToAPlayerOneAndAHalfBehindAfterItsDelayButNotToOneHalfBehind)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    for (const float behind : {1.5F, 0.5F})
    {
        SCOPED_TRACE(behind);
        PlayerAt(-behind);
        Ref<PatrolHopper> hopper = MakeMover<PatrolHopper>(0, 0.51F, [](PatrolHopper& h, E::GameObject&) {
            h.useGravity = true;
            h.gravity = 20.0F;
            h.moveSpeed = 0.0F;
        });
        Activate(hopper, true);
        Run(0.96F);
        EXPECT_EQ(hopper->facing, 1);
        Run(0.1F);
        EXPECT_EQ(hopper->facing, behind > 1.0F ? -1 : 1);
        // The hopper stays in the scene, so it is switched off before the next case makes its own.
        Activate(hopper, false);
    }
}

// The turn delay of 2 s is far longer than the 0.76 s this test runs, so the pending turn can't
// finish by itself. A facing of -1 at the end can only come from the end of the stun.
TEST_F(PatrolMoverTest, AStunnedHopperDropsItsPendingTurnReAnchorsAndTurnsAtOnceWhenTheStunEndsWithThePlayerBehind)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    PlayerAt(-3.0F);
    Ref<PatrolHopper> hopper = MakeMover<PatrolHopper>(0, 0.51F, [](PatrolHopper& h, E::GameObject&) {
        h.useGravity = true;
        h.gravity = 20.0F;
        h.moveSpeed = 1.0F;
        h.turnDelay = 2.0F;
    });
    Activate(hopper, true);
    Run(0.2F);
    EXPECT_TRUE(hopper->turning);
    Script([&] { hopper->Stun(0.5F); });
    EXPECT_FALSE(hopper->patrolEnabled);
    EXPECT_EQ(hopper->facing, 1);
    Run(0.56F);
    EXPECT_EQ(hopper->facing, -1) << "turned as the stun ended";
    EXPECT_FALSE(hopper->turning);
    EXPECT_TRUE(hopper->patrolEnabled);
    // The hopper may have walked about 0.2 from x = 0 before the stun, so a distance under 0.1
    // tells a new anchor from the old one.
    EXPECT_NEAR(hopper->anchor.x, WhereIs(hopper).x, 0.1F);
}

// With amplitude 1 and frequency pi the height is 5 + cos(pi * t), a period of 2 s. Speed 0 keeps
// the flyer 10.5 behind the player, so its removal depends on the time of the check alone.
TEST_F(PatrolMoverTest, AWaveFlyerFollowsItsCosineAndGoesAtItsCheckOnceFarBehindThePlayer)
{
    PlayerAt(0.0F);
    Ref<WaveFlyer> flyer = MakeMover<WaveFlyer>(-10.5F, 5.0F, [](WaveFlyer& w, E::GameObject&) {
        w.amplitude = 1.0F;
        w.frequency = 3.14159265F;
        w.snapToGround = false;
        w.moveSpeed = 0.0F;
    });
    Activate(flyer, true);
    EXPECT_NEAR(WhereIs(flyer).y, 6.0F, 1e-4F) << "start + 1 at t = 0";
    Run(0.5F);
    // The wave is steepest here, about 3.14 units a second, so one frame is worth 0.063 and the
    // tolerance is 0.07. Near the trough at 0.96 s it is almost flat, and 5 + cos(0.96 * pi) =
    // 4.008 fits within 0.01.
    EXPECT_NEAR(WhereIs(flyer).y, 5.0F, 0.07F);
    Run(0.46F);
    EXPECT_NEAR(WhereIs(flyer).y, 4.0F, 0.01F) << "start - 1 at t = 1 s";
    EXPECT_TRUE(Alive(flyer));
    Run(0.1F);
    EXPECT_FALSE(Alive(flyer)) << "10.5 behind the player at its first check";
}

// Resuming is tried before the start and again in mid-flight, both times without a pause. A
// restarted wave would be back near 6 at the second one, while an undisturbed one is just under 5
// at 0.52 s.
TEST_F(PatrolMoverTest, APausedWaveHoldsItsHeightAndGoesOnFromThere)
{
    PlayerAt(0.0F);
    Ref<WaveFlyer> flyer = MakeMover<WaveFlyer>(0.0F, 5.0F, [](WaveFlyer& w, E::GameObject&) {
        w.amplitude = 1.0F;
        w.frequency = 3.14159265F;
        w.snapToGround = false;
        w.moveSpeed = 1.0F;
    });
    Script([&] { flyer->Pause(false); });
    Activate(flyer, true);
    Run(0.5F);
    // A resume without a pause leaves the wave where it is.
    Script([&] { flyer->Pause(false); });
    Frame();
    EXPECT_LT(WhereIs(flyer).y, 5.0F);
    Script([&] { flyer->Pause(true); });
    const float heldY = WhereIs(flyer).y;
    Run(1.0F);
    EXPECT_NEAR(WhereIs(flyer).y, heldY, 1e-4F);
    EXPECT_GT(WhereIs(flyer).x, 1.4F) << "still flies on in its facing";
    Script([&] { flyer->Pause(false); });
    Run(0.5F);
    // The wave has run 0.52 + 0.5 = 1.02 s, which gives about 4.0. Had its time gone on through
    // the one-second pause, it would be near its top at 6.
    EXPECT_NEAR(WhereIs(flyer).y, 4.0F, 0.07F) << "the wave went on from where it held";
}

// The checks at 0.46 s and 0.56 s enclose the turn delay of 0.5 s. The turn is read both from
// `facing` and from the graphics child, which is turned by 180 degrees about y.
TEST_F(PatrolMoverTest, AWatcherFacesThePlayerAfterItsDelayAndTellsOfItsStun)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    PlayerAt(-5.0F);
    Ref<PlayerWatcher> watcher = MakeMover<PlayerWatcher>(0, 2.0F, [](PlayerWatcher& w, E::GameObject&) {
        w.snapToGround = true;
        w.turnToPlayer = true;
        w.turnDelay = 0.5F;
    });
    EXPECT_NEAR(WhereIs(watcher).y, 0.5F, 1e-4F) << "snapped onto the ground";
    EXPECT_EQ(watcher->facing, 1);
    Activate(watcher, true);
    Run(0.46F);
    EXPECT_EQ(watcher->facing, 1);
    Run(0.1F);
    EXPECT_EQ(watcher->facing, -1);
    Script([&] { EXPECT_NEAR(watcher->graphics->get_localEulerAngles().y, 180.0F, 1e-3F); });
    Script([&] { watcher->get_ownerGameObject()->SendMessage(S(GameNames::kStunMessage), Durnex::Box<float>(0.3F), E::SendMessageOptions::RequireReceiver); });
    Run(0.4F);
    Ref<MessageReceiver> receiver = ScriptValue([&] { return watcher->GetComponent<MessageReceiver>(); });
    std::vector<int32_t> stunned;
    for (const EnemyNote& note : NotesOf(receiver.Get(), GameNames::kOnStunned))
        stunned.push_back(note.number);
    // The notes carry 1 when the stun begins and 0 when it ends. The 0.4 s run outlasts the 0.3 s
    // stun, so both have arrived, in that order.
    EXPECT_EQ(stunned, (std::vector<int32_t>{1, 0}));
}
} // namespace
} // namespace GameTest::PatrolMoverTests
