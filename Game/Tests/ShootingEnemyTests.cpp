// The four shooting enemies on the game clock over real 2D colliders: the
// triggered shooter's two sides, the directional shooter's rays and aim,
// the flying shooter that stops, fires from the muzzle on the player's side
// and flies on, and the walking shooter that stands to fire.
#include <functional>
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Enemies/ShootingEnemies.h"

namespace GameTest::ShootingEnemyTests
{
namespace
{
// Checks when each shooter decides to fire, where its shot starts and which way it faces.
// Everything rests on one shared shot prefab: a test hands it to its shooter, and the copies made
// of it are the evidence of firing. An enemy is built inactive, given its scripts and settings,
// switched on, run for a frame and, where the test needs it, woken by a message. From there the
// tests either step the clock or call the shooter's methods directly, then read its fields, its
// mover's speed and the copies.
constexpr int32_t kHeroMask = 1 << kBodyLayer;

class ShootingEnemyTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // prefab would be built on a half-made scene.
        if (HasFatalFailure())
            return;
        Script([&] { m_Prefab = ParkedShotPrefab("Shot"); });
    }

    // The hero's box on the enemies' target layer, registered with the session.
    Ref<RaycastMover2D> MakeHero(float x, float y)
    {
        Ref<RaycastMover2D> hero = MakeBody({.x = x, .y = y});
        Script([&] { m_Session->RegisterPlayer(hero->get_transform()); });
        return hero;
    }
    // An enemy object at (x, y) with a "Muzzle" child half a unit to its right.
    Ref<E::GameObject> MakeEnemyObject(float x, float y)
    {
        Ref<E::GameObject> holder;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Gunner"));
            // Inactive while it is being built, so that the caller can add scripts and set their
            // fields before the object first goes live. Each caller must switch it on itself.
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
            Ref<E::GameObject> muzzle = Durnex::New<E::GameObject>(S(GameNames::kMuzzleChild));
            // Parented without keeping the world pose, so the offset set next counts from the
            // holder: for a holder at x = 3 the muzzle stands at 3.5.
            muzzle->get_transform()->SetParent(holder->get_transform(), false);
            muzzle->get_transform()->set_localPosition(E::Vector3{0.5F, 0.0F, 0.0F});
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(holder->get_transform(), false);
        });
        return holder;
    }
    static void Activate(const Ref<E::GameObject>& holder)
    {
        // Sent by name to the whole object, so a mover and a shooter on the same holder can both
        // be woken by one call. RequireReceiver keeps a message that nobody handles from passing
        // unnoticed.
        Script([&] { holder->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(true), E::SendMessageOptions::RequireReceiver); });
    }
    std::vector<Ref<BallisticProjectile>> Shots()
    {
        // Only copies of m_Prefab are looked for, so a shooter given another prefab would seem
        // never to fire.
        return ShotsCopiedFrom(m_Prefab);
    }

    Ref<E::GameObject> m_Prefab;
};

TEST_F(ShootingEnemyTest, ATriggeredShooterFiresOnceForTwoTriggersInAFrameTowardTheLastAndIgnoresASideItDoesNotFire)
{
    Ref<E::GameObject> holder = MakeEnemyObject(0, 5);
    Ref<TriggeredShooter> shooter;
    Script([&] {
        shooter = holder->AddComponent<TriggeredShooter>();
        shooter->projectilePrefab = m_Prefab;
        shooter->fireRight = true;
        shooter->fireLeft = true;
        holder->SetActive(true);
    });
    Frame();
    EXPECT_FLOAT_EQ(shooter->rangeHeight, 0.5F);
    EXPECT_TRUE(shooter->prefabHasBody);
    Activate(holder);
    // Both messages go out with no frame between them, so the shooter meets them together in its
    // next frame. Right comes last and has to win.
    Script([&] {
        holder->SendMessage(S("TriggerLeft"), E::SendMessageOptions::RequireReceiver);
        holder->SendMessage(S("TriggerRight"), E::SendMessageOptions::RequireReceiver);
    });
    Frame();
    std::vector<Ref<BallisticProjectile>> shots = Shots();
    ASSERT_EQ(shots.size(), 1U);
    EXPECT_EQ(shots[0]->facing, 1) << "the last trigger's side";
    // The holder is at x = 0 and the muzzle 0.5 to its right. The tight tolerance works because
    // the shot is read in the frame that made it, before it has flown any distance.
    EXPECT_NEAR(WhereIs(shots[0]).x, 0.5F, 1e-5F) << "from the muzzle";
    Run(0.1F);
    EXPECT_FALSE(shooter->triggered) << "seen for one frame only";

    // Lets the first attack finish, so that a missing shot can be put down to fireLeft alone. The
    // right trigger further down does fire, which shows the shooter was ready.
    Run(2.0F);
    shooter->fireLeft = false;
    Script([&] { shooter->TriggerLeft(); });
    Run(0.1F);
    // The first shot still exists and still counts: 1 means nothing new was fired, and 2 below
    // means exactly one more.
    EXPECT_EQ(Shots().size(), 1U);
    Script([&] { shooter->TriggerRight(); });
    Run(0.1F);
    EXPECT_EQ(Shots().size(), 2U);
}

// The questions are put to the shooter directly inside one script call, so no frame of its own can
// change the aim between two checks.
TEST_F(ShootingEnemyTest, ADirectionalShooterSeesAlongItsDirectionAndAimsLeftAtAPlayerStraightAbove)
{
    Ref<RaycastMover2D> hero = MakeHero(0, 3);
    Ref<E::GameObject> holder = MakeEnemyObject(0, 0);
    Ref<DirectionalShooter> shooter;
    Script([&] {
        shooter = holder->AddComponent<DirectionalShooter>();
        shooter->projectilePrefab = m_Prefab;
        shooter->fireDirection = FireDirection::TowardPlayer;
        shooter->range = 4.0F;
        shooter->targetMask = E::LayerMask{kHeroMask};
        holder->SetActive(true);
    });
    Frame();
    Script([&] {
        // Player and shooter share x = 0. Right is chosen only for a greater x, so the tie falls
        // to the left and the aim is (-1, 0).
        shooter->UpdateAim();
        EXPECT_EQ(shooter->aim.x, -1.0F) << "the player's x is not greater";
        EXPECT_EQ(shooter->aim.y, 0.0F);
        EXPECT_FALSE(shooter->ShouldAttack()) << "the rays go left, the player is above";
        // UpdateAim is not called again after this change: ShouldAttack has to work with the new
        // direction by itself, or it would still look left and see nobody.
        shooter->fireDirection = FireDirection::Up;
        EXPECT_TRUE(shooter->ShouldAttack());
        // The player's centre is 3 above the shooter, so 1.5 falls short of him while 4 reaches
        // him.
        shooter->range = 1.5F;
        EXPECT_FALSE(shooter->ShouldAttack()) << "out of range";
        shooter->range = 4.0F;
        // Moved and looked for without a frame in between, so the rays must meet the collider at
        // its new place at once. His x of 3 is now the greater one, which turns the aim right.
        hero->get_transform()->set_position(E::Vector3{3, 0.2F, 0});
        shooter->fireDirection = FireDirection::TowardPlayer;
        EXPECT_TRUE(shooter->ShouldAttack()) << "the lower ray sees him to the right";
    });
    // Firing up: the shot's facing is 0, set before it starts.
    Script([&] {
        shooter->fireDirection = FireDirection::Up;
        // Calling the strike directly passes over the watch and the range check, so only the
        // making of the shot is tested.
        shooter->OnStrike();
    });
    std::vector<Ref<BallisticProjectile>> shots = Shots();
    ASSERT_EQ(shots.size(), 1U);
    EXPECT_EQ(shots[0]->facing, 0);
    Script([&] {
        shooter->fireDirection = FireDirection::Left;
        shooter->OnStrike();
    });
    shots = Shots();
    ASSERT_EQ(shots.size(), 2U);
    // The sum does not depend on the order in which the shots are listed: 0 from the upward one
    // and -1 from the left one.
    EXPECT_EQ(shots[0]->facing + shots[1]->facing, -1);
}

// Adds a homing flyer with a shooter on the same object. The flyer's speed is the shared state:
// the shooter sets it to 0 to hold still and later puts back the 2 given here. With these settings
// an attack stops the flyer, fires 0.2 s later and lets it go 0.5 s after that.
class FlyingShooterTest : public ShootingEnemyTest
{
protected:
    void MakeFlyingShooter(float x, float y)
    {
        Ref<E::GameObject> holder = MakeEnemyObject(x, y);
        Script([&] {
            m_Flyer = holder->AddComponent<HomingFlyer>();
            m_Flyer->speed = 2.0F;
            m_Flyer->nearDistance = 1.0F;
        });
        AddAnimator(holder, {GameNames::kIdleAnimation, GameNames::kReadyAnimation, GameNames::kAttackAnimation});
        Script([&] {
            m_Shooter = holder->AddComponent<FlyingShooter>();
            m_Shooter->projectilePrefab = m_Prefab;
            m_Shooter->range = 4.0F;
            m_Shooter->targetMask = E::LayerMask{kHeroMask};
            m_Shooter->useWindUp = true;
            m_Shooter->windUpTime = 0.2F;
            m_Shooter->recoverTime = 0.5F;
            holder->SetActive(true);
        });
        // The scripts get one frame as live objects before the waking message reaches them.
        Frame();
        Activate(holder);
    }
    Ref<HomingFlyer> m_Flyer;
    Ref<FlyingShooter> m_Shooter;
};

// The player is about 3.04 away (3 across, 0.5 down), inside the circle of 4 from the start, so
// the first frame after waking already begins the wind-up.
TEST_F(FlyingShooterTest, WithThePlayerToItsLeftItStopsFiresFromTheMirroredMuzzleAndFliesOnAfterItsPause)
{
    MakeHero(0, 0.5F);
    MakeFlyingShooter(3.0F, 1.0F);
    Frame();
    EXPECT_FLOAT_EQ(m_Flyer->speed, 0.0F) << "stopped at the wind-up";
    // Kept as the reference for both later checks: the shot must start half a unit to its left,
    // and the flyer must not have drifted while it aimed.
    const float heldX = WhereIs(m_Flyer).x;
    Run(0.2F);
    std::vector<Ref<BallisticProjectile>> shots = Shots();
    ASSERT_EQ(shots.size(), 1U);
    // Flown on by a frame of its own since.
    EXPECT_NEAR(WhereIs(shots[0]).x, heldX - 0.5F, 0.05F) << "the muzzle on the player's side";
    EXPECT_FLOAT_EQ(WhereIs(m_Flyer).x, heldX);
    Run(0.5F);
    EXPECT_FLOAT_EQ(m_Flyer->speed, 2.0F) << "given back its speed";
    // A restored speed alone would not prove movement, so the position must have changed too,
    // toward the player on the left.
    EXPECT_LT(WhereIs(m_Flyer).x, heldX);
}

// They start 9 apart. At speed 2 the flyer covers some 0.4 in 0.2 s, which leaves it far outside
// the circle of 4, and its untouched speed shows that no wind-up began.
TEST_F(FlyingShooterTest, APlayerOutsideTheCircleDrawsNoFire)
{
    MakeHero(-6, 0.5F);
    MakeFlyingShooter(3.0F, 1.0F);
    Run(0.2F);
    EXPECT_TRUE(Shots().empty());
    EXPECT_FLOAT_EQ(m_Flyer->speed, 2.0F);
}

TEST_F(ShootingEnemyTest, AFlyingShooterOnAProximityFlyerStartsWatchingWhenThePlayerComesNearAndStopsItsAnimationWhenStunned)
{
    MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    MakeHero(0, 0.5F);
    Ref<E::GameObject> holder = MakeEnemyObject(20.0F, 1.0F);
    Ref<ProximityFlyer> flyer;
    Ref<FlyingShooter> shooter;
    Script([&] {
        flyer = holder->AddComponent<ProximityFlyer>();
        flyer->speed = 8.0F;
    });
    Ref<SpriteAnimator> animator = AddAnimator(holder, {GameNames::kIdleAnimation, GameNames::kReadyAnimation, GameNames::kAttackAnimation});
    Script([&] {
        shooter = holder->AddComponent<FlyingShooter>();
        shooter->projectilePrefab = m_Prefab;
        shooter->range = 3.0F;
        shooter->targetMask = E::LayerMask{kHeroMask};
        holder->SetActive(true);
    });
    Frame();
    // Woken by a level relay but left switched off itself: only the flyer's
    // "OnPlayerNear" starts its watch.
    Script([&] { flyer->SetActivated(true); });
    Run(0.5F);
    // Put back out of reach before its first check.
    Script([&] { flyer->cachedTransform->set_position(E::Vector3{20.0F, 1.0F, 0.0F}); });
    // With the half second before it this makes 1.1 s since waking, enough for the flyer's first
    // check to have come and found the player too far off.
    Run(0.6F);
    EXPECT_FALSE(flyer->active) << "20 away: the flyer stopped at its check";
    EXPECT_TRUE(Shots().empty());
    // 10 away is near enough to wake the flyer but still outside the shooter's circle of 3, so it
    // has to fly closer before a shot can follow.
    Script([&] { flyer->cachedTransform->set_position(E::Vector3{10.0F, 1.0F, 0.0F}); });
    Run(1.1F);
    EXPECT_TRUE(flyer->active);
    EXPECT_EQ(CurrentAnimation(animator), GameNames::kIdleAnimation);
    // Stops at the first shot, so the count below is 1. The limit of 100 frames turns a shooter
    // that never fires into a failed check instead of an endless loop.
    for (int i = 0; i < 100 && Shots().empty(); ++i)
        Frame();
    EXPECT_EQ(Shots().size(), 1U) << "the watch ran and the player came within its circle";
    // One message carries both ends of a stun: true stops the animation and false, sent below,
    // brings the idle one back.
    Script([&] { holder->SendMessage(S(GameNames::kOnStunned), Durnex::Box<bool>(true), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(CurrentAnimation(animator), "");
    Script([&] { holder->SendMessage(S(GameNames::kOnStunned), Durnex::Box<bool>(false), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(CurrentAnimation(animator), GameNames::kIdleAnimation);
}

TEST_F(ShootingEnemyTest, AWalkingShooterStandsToFireInItsFacingAndWalksOnEvenWhenSwitchedOff)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    MakeHero(-3, 0.5F);
    // The ground's top is at y = 0 and the box is 1 high, so 0.51 starts the walker 0.01 above it,
    // clear of any overlap, and gravity closes the gap.
    Ref<E::GameObject> holder = MakeEnemyObject(2, 0.51F);
    Ref<PatrolWalker> walker;
    Ref<WalkingShooter> shooter;
    Script([&] {
        walker = holder->AddComponent<PatrolWalker>();
        walker->groundMask = E::LayerMask{kSolidMask};
        walker->useGravity = true;
        walker->gravity = 20.0F;
        walker->moveSpeed = 1.0F;
        walker->startFacingRight = false;
        shooter = holder->AddComponent<WalkingShooter>();
        shooter->projectilePrefab = m_Prefab;
        shooter->range = 3.0F;
        // Rays at 0.4 above and below its centre: both meet the hero's box.
        shooter->rangeHeight = 0.8F;
        shooter->targetMask = E::LayerMask{kHeroMask};
        shooter->useWindUp = true;
        shooter->windUpTime = 0.2F;
        shooter->cooldown = 0.5F;
        holder->SetActive(true);
    });
    Frame();
    Activate(holder);
    // Walks left until the player is within 3 of its front.
    bool stood = false;
    for (int i = 0; i < 150 && Shots().empty(); ++i)
    {
        Frame();
        // Looked at in every frame and remembered, because the wind-up is over by the time the
        // loop ends. State and standstill must hold in the same frame.
        stood = stood || (shooter->state == EnemyAttackState::WindUp && walker->velocity.x == 0.0F);
    }
    EXPECT_TRUE(stood) << "it stood in the wind-up";
    std::vector<Ref<BallisticProjectile>> shots = Shots();
    ASSERT_EQ(shots.size(), 1U);
    EXPECT_EQ(shots[0]->facing, -1);
    EXPECT_LT(WhereIs(shots[0]).x, WhereIs(walker).x) << "the muzzle mirrored to its facing";
    // Switched off while the 0.5 s cooldown is still running. The 0.6 s that follow go past its
    // end, and the walker must get its speed back all the same or it would stand there for good.
    Script([&] { shooter->SetActivated(false); });
    Run(0.6F);
    EXPECT_NEAR(walker->velocity.x, -1.0F, 1e-4F) << "walks on at the recovery";
}
} // namespace
} // namespace GameTest::ShootingEnemyTests
