// Homing flyers on the game clock, around a player the level session holds:
// flying at the player's centre, stopping or keeping away near him, facing
// him, stuns, and the proximity flyer that switches itself by distance.
#include <algorithm>
#include <functional>
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/HomingFlyer.h"

namespace GameTest::HomingFlyerTests
{
namespace
{
class HomingFlyerTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        // The player stands at the origin, but flyers aim at his centre, half a unit higher. Tests
        // that want level flight therefore place the flyer at y 0.5.
        m_Player = RegisterBareHero(E::Vector3{0, 0, 0});
    }

    template<class T = HomingFlyer>
    Ref<T> MakeFlyer(float x, float y, float speed, const std::function<void(T&)>& setup = {})
    {
        // The object is active while it is built, so speed and setup have to be applied inside
        // this same script block, before the frame below runs the start code. That start code is
        // where a speed of 0 makes its lasting difference.
        Ref<T> flyer;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Bat"));
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            // Nothing assigns the flyer's graphics field here. The flyer has to find this child by
            // its name, and FacingYaw depends on it having done so.
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(holder->get_transform(), false);
            flyer = holder->AddComponent<T>();
            // Sits on the same object as the flyer, so the messages the flyer sends to its own
            // object are recorded for the tests to read.
            holder->AddComponent<MessageReceiver>();
            flyer->speed = speed;
            // The default setup is an empty std::function, and calling that would throw.
            if (setup)
                setup(*flyer);
        });
        Frame();
        return flyer;
    }
    static void Activate(const Ref<E::Component>& flyer, bool on)
    {
        Script([&] {
            flyer->get_ownerGameObject()->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(on),
                                                      E::SendMessageOptions::RequireReceiver);
        });
    }
    // Facing is a turn of the graphics child about y, with 0 for right and 180 for left.
    static float FacingYaw(const Ref<HomingFlyer>& flyer)
    {
        return ScriptValue([&] { return flyer->graphics->get_localEulerAngles().y; });
    }
    // Measured to the player's own position at his feet, not to the centre that the flyers aim at.
    float DistanceToPlayer(const Ref<E::Component>& flyer)
    {
        return E::Vector3::DistanceBetween(WhereIs(flyer), ScriptValue([&] { return m_Player->get_position(); }));
    }
    // Returns the notes in the order they came: 0 when the flyer let go of the player, 1 when it
    // took him up again.
    static std::vector<int32_t> NearNotes(const Ref<E::Component>& flyer)
    {
        Ref<MessageReceiver> receiver = ScriptValue([&] { return flyer->GetComponent<MessageReceiver>(); });
        std::vector<int32_t> values;
        for (const EnemyNote& note : NotesOf(receiver.Get(), GameNames::kOnPlayerNear))
            values.push_back(note.number);
        return values;
    }

    Ref<E::Transform> m_Player;
};

TEST_F(HomingFlyerTest, AFlyerFliesStraightAtThePlayersCentreAtItsSpeed)
{
    Ref<HomingFlyer> flyer = MakeFlyer(6.0F, 8.5F, 5.0F);
    Activate(flyer, true);
    Run(0.5F);
    const E::Vector3 at = WhereIs(flyer);
    // From (6, 8.5) toward (0, 0.5) along (-0.6, -0.8): the first step at
    // the activation itself, then one per frame, 26 steps of 0.1.
    EXPECT_NEAR(at.x, 6.0F - 0.6F * 2.6F, 1e-3F);
    // The distance is sqrt(6² + 8²) = 10, which gives the direction (-0.6, -0.8). After 2.6 units
    // the flyer is at (4.44, 6.42).
    EXPECT_NEAR(at.y, 8.5F - 0.8F * 2.6F, 1e-3F);
    Activate(flyer, false);
    Run(0.2F);
    EXPECT_NEAR(WhereIs(flyer).x, at.x, 1e-6F) << "switched off";
}

TEST_F(HomingFlyerTest, ASpeedOfZeroAtStartKeepsTheFlyerWhereItIsForGood)
{
    Ref<HomingFlyer> flyer = MakeFlyer(6.0F, 0.5F, 0.0F);
    Activate(flyer, true);
    // Raising the speed after the start must not help: the flyer was marked as stopped when it
    // started with 0, and that mark is not lifted by a later change.
    Script([&] { flyer->speed = 4.0F; });
    Run(0.5F);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, 6.0F);
    EXPECT_TRUE(flyer->stopped);
    EXPECT_NEAR(FacingYaw(flyer), 180.0F, 1e-3F) << "it still faces the player";
}

TEST_F(HomingFlyerTest, ASpeedSetToZeroAndRestoredStopsAndRestartsTheFlyer)
{
    Ref<HomingFlyer> flyer = MakeFlyer(10.0F, 0.5F, 3.0F);
    Activate(flyer, true);
    Run(0.2F);
    Script([&] { flyer->speed = 0.0F; });
    const float stoppedAt = WhereIs(flyer).x;
    Run(0.4F);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, stoppedAt);
    // The flyer keeps the speed it started with apart from the speed field, so 3 is still there
    // after the field was set to 0. This is what tells a pause from the lasting stop of a flyer
    // that started at 0.
    Script([&] { flyer->speed = flyer->get_SavedSpeed(); });
    Run(0.2F);
    // 0.2 s at speed 3 is 0.6. No extra step is added as in the first test, since the flyer was
    // active all along and was not activated again.
    EXPECT_NEAR(WhereIs(flyer).x, stoppedAt - 0.6F, 1e-3F);
}

TEST_F(HomingFlyerTest, AKeepAwayFlyerFleesWithinItsNearDistanceAndTurnsBackOnlyBeyondItsFarDistance)
{
    // The two distances form a dead band. Between 2 and 5 the flyer keeps doing what it was doing,
    // so it closes in from 8 to about 2, flees to about 5 and only then turns back. A single limit
    // would make it tremble on the spot.
    Ref<HomingFlyer> flyer = MakeFlyer<HomingFlyer>(8.0F, 0.0F, 5.0F, [](HomingFlyer& f) {
        f.keepAway = true;
        f.nearDistance = 2.0F;
        f.farDistance = 5.0F;
    });
    Activate(flyer, true);
    float closest = 100.0F;
    float farthestAfterFleeing = 0.0F;
    bool fled = false;
    int turns = 0;
    bool wasFleeing = false;
    // At 0.1 a frame, 200 frames cover about 20 units, enough for the way in and more than one
    // full swing of 3 out and 3 back.
    for (int i = 0; i < 200; ++i)
    {
        Frame();
        const float distance = DistanceToPlayer(flyer);
        closest = std::min(closest, distance);
        fled = fled || flyer->fleeing;
        // Counted only once it has fled, because the starting distance of 8 would otherwise be the
        // maximum.
        if (fled)
            farthestAfterFleeing = std::max(farthestAfterFleeing, distance);
        // Counts each change from fleeing to approaching, that is, each turn back toward the
        // player.
        turns += wasFleeing && !flyer->fleeing ? 1 : 0;
        wasFleeing = flyer->fleeing;
    }
    EXPECT_TRUE(fled);
    EXPECT_GT(turns, 0) << "it came back";
    EXPECT_NEAR(closest, 2.0F, 0.15F);
    EXPECT_NEAR(farthestAfterFleeing, 5.0F, 0.15F);
}

TEST_F(HomingFlyerTest, WithoutKeepAwayTheFlyerWaitsWithinItsNearDistance)
{
    Ref<HomingFlyer> flyer = MakeFlyer<HomingFlyer>(4.0F, 0.0F, 5.0F, [](HomingFlyer& f) { f.nearDistance = 2.0F; });
    Activate(flyer, true);
    Run(1.0F);
    // The flyer moves in steps of 0.1, so it may stop up to one step inside the limit.
    EXPECT_NEAR(DistanceToPlayer(flyer), 2.0F, 0.11F);
    const float x = WhereIs(flyer).x;
    Run(0.5F);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, x);
}

TEST_F(HomingFlyerTest, AFlyerFacesThePlayerAndLeftWhenHeStandsAtItsX)
{
    struct Case
    {
        float flyerX;
        float yaw;
    };
    for (const Case c : {Case{-3.0F, 0.0F}, Case{3.0F, 180.0F}, Case{0.0F, 180.0F}})
    {
        SCOPED_TRACE(c.flyerX);
        // A speed of 0 keeps the flyer at the x under test while it still turns to face the
        // player.
        Ref<HomingFlyer> flyer = MakeFlyer(c.flyerX, 5.0F, 0.0F);
        Activate(flyer, true);
        Frame();
        EXPECT_NEAR(FacingYaw(flyer), c.yaw, 1e-3F);
        // Only a flyer strictly left of the player looks right. At equal x the comparison is
        // false, so it looks left: -1, matching the yaw of 180.
        EXPECT_EQ(ScriptValue([&] { return flyer->DirectionToPlayer(); }), c.flyerX < 0.0F ? 1 : -1);
        Activate(flyer, false);
    }
}

TEST_F(HomingFlyerTest, AStunHoldsAnActiveFlyerAndTellsItsObject)
{
    Ref<HomingFlyer> flyer = MakeFlyer(10.0F, 0.5F, 3.0F);
    Script([&] { flyer->Stun(1.0F); });
    EXPECT_FALSE(flyer->stunned) << "inactive flyers ignore stuns";
    Activate(flyer, true);
    Script([&] { flyer->get_ownerGameObject()->SendMessage(S(GameNames::kStunMessage), Durnex::Box<float>(0.5F), E::SendMessageOptions::RequireReceiver); });
    // Activation takes a first step at once, so the position is read only after both the
    // activation and the stun.
    const float x = WhereIs(flyer).x;
    // 0.46 s is still inside the stun of 0.5 s; the 0.1 s further on brings it to 0.56 s, past its
    // end.
    Run(0.46F);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, x);
    Run(0.1F);
    EXPECT_FALSE(flyer->stunned);
    EXPECT_LT(WhereIs(flyer).x, x);
    Ref<MessageReceiver> receiver = ScriptValue([&] { return flyer->GetComponent<MessageReceiver>(); });
    std::vector<int32_t> stunned;
    for (const EnemyNote& note : NotesOf(receiver.Get(), GameNames::kOnStunned))
        stunned.push_back(note.number);
    // Exactly one pair, 1 when the stun begins and 0 when it ends. The stun ignored while inactive
    // must not have left a note either.
    EXPECT_EQ(stunned, (std::vector<int32_t>{1, 0}));
}

TEST_F(HomingFlyerTest, AProximityFlyerWokenFarAwayStopsAfterASecondAndStartsAgainWhenThePlayerComesNear)
{
    Ref<ProximityFlyer> flyer = MakeFlyer<ProximityFlyer>(20.0F, 0.5F, 2.0F);
    Activate(flyer, false);
    EXPECT_FALSE(flyer->active) << "a false activation does nothing";
    Activate(flyer, true);
    // 0.9 s at speed 2 is about 1.8 units, so the flyer must be more than 1.5 along. At 1.1 s the
    // distance has been judged and the flyer switched off.
    Run(0.9F);
    EXPECT_TRUE(flyer->active);
    EXPECT_LT(WhereIs(flyer).x, 20.0F - 1.5F);
    Run(0.2F);
    EXPECT_FALSE(flyer->active);
    EXPECT_EQ(NearNotes(flyer), (std::vector<int32_t>{0}));
    const float stoppedAt = WhereIs(flyer).x;
    Run(0.5F);
    EXPECT_FLOAT_EQ(WhereIs(flyer).x, stoppedAt);
    // The flyer has stopped near x 18, so this brings the player from about 18 units away to about
    // 8. It has to go on watching the distance while switched off, or it could never start again.
    Script([&] { m_Player->set_position(E::Vector3{10, 0, 0}); });
    Run(1.1F);
    EXPECT_TRUE(flyer->active);
    EXPECT_EQ(NearNotes(flyer), (std::vector<int32_t>{0, 1}));
    EXPECT_LT(WhereIs(flyer).x, stoppedAt);
}
} // namespace
} // namespace GameTest::HomingFlyerTests
