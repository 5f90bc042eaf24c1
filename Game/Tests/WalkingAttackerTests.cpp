// The walking attackers on the game clock over real 2D ground and colliders:
// the jumping attacker's aimed leap, the melee walker's strikes and its
// strike frame that hurts the hero only within reach, the charging walker's
// charge and turn; and, end to end, a melee walker patrolling into the hero
// on real Box2D colliders through the frame's fixed physics steps: one hit,
// then a second of blinking.
#include <cmath>
#include <functional>
#include "Game/Player/PlayerDamage.h"
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/PatrolMovers.h"
#include "Game/World/Enemies/WalkingAttackers.h"
#include "Platform/ScriptRuntime/GcHeap.h"

namespace GameTest::WalkingAttackerTests
{
namespace
{
// Layer masks hold one bit per layer, so this lets the attackers' rays meet bodies and pass the
// ground's layer.
constexpr int32_t kHeroMask = 1 << kBodyLayer;

// Puts an attacker and its walker on one object above flat ground. Most tests call the attack
// steps (OnWindUp, OnStrike, OnRecover, OnReady) directly and read the walker's velocity; the
// others switch the enemy on with Activate and let frames drive it.
class WalkingAttackerTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        // Centred at -0.5 and 1 high, so the ground's top lies at y = 0. A hero of height 1 placed
        // at y = 0.5 stands on it.
        MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    }
    Ref<RaycastMover2D> MakeHero(float x, float y)
    {
        Ref<RaycastMover2D> hero = MakeBody({.x = x, .y = y, .width = 1.0F, .height = 1.0F});
        // Attackers find their target through the session, so a hero that is not registered would
        // not be noticed.
        Script([&] { m_Session->RegisterPlayer(hero->get_transform()); });
        return hero;
    }
    // A walker body with the attacker T beside it, at (x, on the ground),
    // its animations "Idle", "Ready", "Attack", "Attack2", "Attack3", "Run".
    template<class T>
    Ref<T> MakeAttacker(float x, bool facingRight, const std::function<void(T&, PatrolWalker&)>& setup = {})
    {
        // The object stays inactive until everything is in place: walker, animator, attacker, and
        // last the test's own setup, which can override the defaults set here. Activating it
        // earlier would let the components start with unset masks and speeds.
        Ref<E::GameObject> holder;
        Ref<PatrolWalker> walker;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Walker"));
            holder->SetActive(false);
            // For a body one high, 0.51 leaves a gap of 0.01 above the ground, so it does not
            // start inside it.
            holder->get_transform()->set_position(E::Vector3{x, 0.51F, 0.0F});
            holder->AddComponent<E::BoxCollider2D>();
            walker = holder->AddComponent<PatrolWalker>();
            walker->groundMask = E::LayerMask{kSolidMask};
            walker->useGravity = true;
            walker->gravity = 20.0F;
            walker->startFacingRight = facingRight;
        });
        m_Animator = AddAnimator(holder, {GameNames::kIdleAnimation, GameNames::kReadyAnimation, GameNames::kAttackAnimation,
                                          GameNames::kAttack2Animation, GameNames::kAttack3Animation, GameNames::kRunAnimation});
        Ref<T> attacker;
        Script([&] {
            attacker = holder->AddComponent<T>();
            attacker->targetMask = E::LayerMask{kHeroMask};
            // Rays 0.4 above and below the centre meet a hero of height 1.
            attacker->rangeHeight = 0.8F;
            if (setup)
                setup(*attacker, *walker);
            holder->SetActive(true);
        });
        // Kept for the checks, since the attacker alone is returned. A second MakeAttacker call
        // replaces both the walker and the animator, so later checks read the newer enemy.
        m_Walker = walker;
        Frame();
        return attacker;
    }
    static void Activate(const Ref<E::Component>& component)
    {
        // Switches the enemy on by message, with the flag boxed because a message argument is
        // passed as an object. Without this call the attacker does not begin to watch for the hero
        // by itself.
        Script([&] {
            component->get_ownerGameObject()->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(true),
                                                          E::SendMessageOptions::RequireReceiver);
        });
    }

    Ref<PatrolWalker> m_Walker;
    Ref<SpriteAnimator> m_Animator;
};

TEST_F(WalkingAttackerTest, AnAimedLeapReachesThePlayerAfterItsFlightTime)
{
    MakeHero(4.0F, 1.51F);
    Ref<JumpingAttacker> jumper = MakeAttacker<JumpingAttacker>(0.0F, true, [](JumpingAttacker& j, PatrolWalker&) {
        j.aimAtPlayer = true;
        j.aimTime = 1.0F;
    });
    // The hero is moved relative to where the walker stands at that moment, and the velocity is
    // read in the same script call. The small drop onto the ground therefore cannot blur the
    // expected numbers.
    Script([&] {
        // The player 4 to the right and 1 higher, where his body stands now.
        EnemyBase::SessionPlayer()->set_position(WhereIs(m_Walker) + E::Vector3{4.0F, 1.0F, 0.0F});
        const E::Vector3 v = jumper->AimVelocity();
        EXPECT_NEAR(v.x, 4.0F, 1e-4F);
        // Rising 1 in 1 s takes a speed of 1, and making up for gravity takes half of 20 × 1 s,
        // which is 10 more: 11. Sideways it is 4 / 1 s = 4.
        EXPECT_NEAR(v.y, 11.0F, 1e-4F);
        EXPECT_NEAR(v.z, 0.0F, 1e-6F);
        // The strike has to hand the same velocity on to the walker, which the checks below read.
        jumper->OnStrike();
    });
    EXPECT_NEAR(m_Walker->velocity.x, 4.0F, 1e-4F);
    EXPECT_NEAR(m_Walker->velocity.y, 11.0F, 1e-4F);
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kAttackAnimation);
}

// The four steps are called in their order with no frame between them, so gravity does not eat
// into the upward speeds. The jump speed is sqrt(2 × gravity × height): sqrt(2 × 20 × 0.2) =
// sqrt(8) for the hop and sqrt(2 × 20 × 1) = sqrt(40) for the leap.
TEST_F(WalkingAttackerTest, AJumpingAttackerHopsAtTheWindUpLeapsAtTheStrikeAndTurnsToThePlayerAtTheRecovery)
{
    MakeHero(-2.0F, 0.5F);
    Ref<JumpingAttacker> jumper = MakeAttacker<JumpingAttacker>(0.0F, true, [](JumpingAttacker& j, PatrolWalker& w) {
        j.hopHeight = 0.2F;
        j.hopSpeed = 1.0F;
        j.leapHeight = 1.0F;
        j.leapSpeed = 3.0F;
        j.moveWithAttack = true;
        j.attackWithoutTarget = true;
        w.moveSpeed = 0.5F;
    });
    Script([&] { jumper->OnWindUp(); });
    EXPECT_NEAR(m_Walker->velocity.y, std::sqrt(8.0F), 1e-4F) << "the speed that rises 0.2 under gravity 20";
    EXPECT_NEAR(m_Walker->velocity.x, 1.0F, 1e-4F);
    Script([&] { jumper->OnStrike(); });
    EXPECT_NEAR(m_Walker->velocity.y, std::sqrt(40.0F), 1e-4F);
    EXPECT_NEAR(m_Walker->velocity.x, 3.0F, 1e-4F);
    // The recovery turns the walker to the hero at -2 and stops it. It does not walk off until the
    // ready step, which gives it the walking speed 0.5 times the new facing -1.
    Script([&] { jumper->OnRecover(); });
    EXPECT_EQ(m_Walker->facing, -1) << "the player is behind";
    EXPECT_EQ(m_Walker->velocity.x, 0.0F);
    Script([&] { jumper->OnReady(); });
    EXPECT_NEAR(m_Walker->velocity.x, -0.5F, 1e-4F);
}

TEST_F(WalkingAttackerTest, TheStrikeFrameHurtsOnlyAPlayerStillWithinTheRays)
{
    Ref<RaycastMover2D> hero = MakeHero(2.0F, 0.5F);
    Ref<MeleeWalker> melee = MakeAttacker<MeleeWalker>(0.0F, true, [](MeleeWalker& m, PatrolWalker&) { m.range = 1.0F; });
    // Sends the message that the strike animation's frame event sends in the last test, so the hit
    // is checked without playing an animation.
    auto strike = [&] {
        Script([&] { melee->get_ownerGameObject()->SendMessage(S(GameNames::kStrikeHit), E::SendMessageOptions::RequireReceiver); });
    };
    strike();
    EXPECT_EQ(HitSignals::Enemy(), 1);
    // At y = 2.5 the hero's body spans 2.0 to 3.0, while the upper ray runs 0.4 above the walker's
    // centre, at about 0.91.
    Script([&] { hero->get_transform()->set_position(E::Vector3{2.0F, 2.5F, 0}); });
    strike();
    EXPECT_EQ(HitSignals::Enemy(), 1) << "jumped out of the rays";
    // Back in reach before the hit points are taken away, and the hit points are restored before
    // the enemy is marked dead. Each later strike thus has a single reason to miss, and the
    // running count stays at 1.
    Script([&] { hero->get_transform()->set_position(E::Vector3{2.0F, 0.5F, 0}); });
    m_Session->hitPoints = 0;
    strike();
    EXPECT_EQ(HitSignals::Enemy(), 1) << "the player is dead";
    m_Session->hitPoints = 3;
    melee->dead = true;
    strike();
    EXPECT_EQ(HitSignals::Enemy(), 1) << "a killed enemy no longer hurts";
}

TEST_F(WalkingAttackerTest, RepeatedMeleeStrikesShowTheirThreeAnimationsAndAFourthShowsNone)
{
    MakeHero(1.2F, 0.5F);
    Ref<MeleeWalker> melee = MakeAttacker<MeleeWalker>(0.0F, true, [](MeleeWalker& m, PatrolWalker& w) {
        m.repeatStrikes = true;
        // One strike more than there are strike animations, to reach the case where no animation
        // is left to show.
        m.strikeCount = 4;
        m.moveWithAttack = true;
        m.dashSpeed = 2.0F;
        w.moveSpeed = 1.0F;
    });
    Activate(melee);
    std::vector<std::string> shown;
    for (int i = 0; i < 45; ++i)
    {
        Frame();
        const std::string name = CurrentAnimation(m_Animator);
        // Records changes only, so an animation that lasts many frames gives one entry. The empty
        // name stands for no animation playing, between two strikes and after the last.
        if (shown.empty() || shown.back() != name)
            shown.push_back(name);
    }
    // Each strike animation plays once (0.2 s); the fourth strike, as the
    // third animation ends, plays nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{GameNames::kAttackAnimation, "", GameNames::kAttack2Animation, "",
                                               GameNames::kAttack3Animation, ""}));
    EXPECT_EQ(melee->strikeIndex, 5) << "four strikes were made";
    EXPECT_EQ(m_Walker->velocity.x, 0.0F) << "each dash ends after half the strike interval";
}

TEST_F(WalkingAttackerTest, AChargerChargesForItsCooldownRecoversAtItsOwnSpeedAndTurnsToAPlayerBehind)
{
    Ref<RaycastMover2D> hero = MakeHero(2.0F, 0.5F);
    Ref<ChargingWalker> charger = MakeAttacker<ChargingWalker>(0.0F, true, [](ChargingWalker& c, PatrolWalker& w) {
        c.turnAfterCharge = true;
        c.recoverSpeed = 1.5F;
        c.cooldown = 0.5F;
        w.moveSpeed = 1.0F;
    });
    Script([&] { charger->OnStrike(); });
    // The test sets no charge speed, so the 6 is the charger's own default.
    EXPECT_NEAR(m_Walker->velocity.x, 6.0F, 1e-4F);
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kAttackAnimation);
    // The player is now behind.
    Script([&] { hero->get_transform()->set_position(E::Vector3{-5.0F, 0.5F, 0}); });
    // A little longer than the 0.5 s cooldown, so the charge has ended and the turn has been made.
    Run(0.56F);
    EXPECT_EQ(m_Walker->facing, -1);
    Script([&] { charger->OnRecover(); });
    EXPECT_NEAR(m_Walker->velocity.x, 1.5F, 1e-4F) << "the recovery speed is not turned by the facing";
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kRunAnimation);
    Script([&] { charger->OnReady(); });
    // Unlike the recovery speed, the walking speed follows the facing: 1.0 × -1.
    EXPECT_NEAR(m_Walker->velocity.x, -1.0F, 1e-4F);
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kIdleAnimation);

    // With the player ahead after the charge: no turn.
    Script([&] {
        // A charge covers about 6 × 0.5 = 3 units, so at -9 the hero is still ahead, on the left,
        // when it ends.
        hero->get_transform()->set_position(E::Vector3{-9.0F, 0.5F, 0});
        charger->OnStrike();
    });
    Run(0.56F);
    EXPECT_EQ(m_Walker->facing, -1);
}

// The hero destroyed while a charger charges (or a jumper leaps) at him:
// the turn after it keeps the facing and the attack runs on to its end.
TEST_F(WalkingAttackerTest, AnAttackEndingAfterTheHeroIsDestroyedKeepsTheFacingWithoutErrors)
{
    MakeWideBounds();
    // The hero starts behind the charger. Were he still alive when the charge ends, the charger
    // would turn to -1, so a facing of 1 shows that the turn was skipped.
    Ref<RaycastMover2D> hero = MakeHero(-5.0F, 0.5F);
    Ref<ChargingWalker> charger = MakeAttacker<ChargingWalker>(0.0F, true, [](ChargingWalker& c, PatrolWalker& w) {
        c.turnAfterCharge = true;
        c.cooldown = 0.5F;
        w.moveSpeed = 1.0F;
    });
    Script([&] { charger->OnStrike(); });
    Script([&] { E::Object::Destroy(hero->get_ownerGameObject()); });
    Run(0.56F);
    EXPECT_EQ(m_Walker->facing, 1) << "no hero to turn to";
    EXPECT_EQ(m_Log->CountContaining("Exception"), 0U);

    Ref<RaycastMover2D> second = MakeHero(-5.0F, 0.5F);
    Ref<JumpingAttacker> jumper = MakeAttacker<JumpingAttacker>(10.0F, true, [](JumpingAttacker& j, PatrolWalker&) {
        j.moveWithAttack = true;
    });
    Script([&] { E::Object::Destroy(second->get_ownerGameObject()); });
    // Lets the destruction take effect, so the recovery below meets a hero who is really gone.
    Frame();
    // Raised hands back the exception the call threw; null means there was none.
    EXPECT_EQ(Raised([&] { jumper->OnRecover(); }), nullptr);
    EXPECT_EQ(m_Walker->facing, 1);
}

// An aimed leap struck after another script destroyed the hero: the jumper
// leaps the plain way along its facing instead of raising.
TEST_F(WalkingAttackerTest, AnAimedLeapAtADestroyedHeroLeapsAlongTheFacingWithoutErrors)
{
    Ref<RaycastMover2D> hero = MakeHero(4.0F, 1.51F);
    Ref<JumpingAttacker> jumper = MakeAttacker<JumpingAttacker>(0.0F, true, [](JumpingAttacker& j, PatrolWalker&) {
        j.aimAtPlayer = true;
        j.aimTime = 1.0F;
        j.leapSpeed = 3.0F;
        j.leapHeight = 1.25F;
    });
    // Drops messages from the set-up, so the count at the end covers just the destruction and the
    // leap.
    m_Log->Clear();
    Script([&] { E::Object::Destroy(hero->get_ownerGameObject()); });
    Frame();
    EXPECT_EQ(Raised([&] { jumper->OnStrike(); }), nullptr);
    // Aimed at the hero, the leap would have been 4 sideways and 11 up. The plain values are 3 and
    // sqrt(50), about 7.07, so the two ways cannot be mistaken for each other.
    EXPECT_NEAR(m_Walker->velocity.x, 3.0F, 1e-4F) << "leap speed along the facing";
    EXPECT_NEAR(m_Walker->velocity.y, std::sqrt(2.0F * 1.25F * 20.0F), 1e-3F) << "the leap height's jump";
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kAttackAnimation);
    EXPECT_EQ(m_Log->CountContaining("Exception"), 0U);
}

TEST_F(WalkingAttackerTest, AKilledChargerReachesItsStrikeWithoutCharging)
{
    MakeHero(1.5F, 0.5F);
    Ref<ChargingWalker> charger = MakeAttacker<ChargingWalker>(0.0F, true, [](ChargingWalker& c, PatrolWalker&) { c.repeatStrikes = true; });
    // The enemy is killed before it is switched on, so every strike it reaches comes after its
    // death.
    Script([&] { charger->get_ownerGameObject()->SendMessage(S(GameNames::kOnHitPointsDepleted), E::SendMessageOptions::RequireReceiver); });
    Activate(charger);
    Run(0.3F);
    EXPECT_EQ(charger->state, EnemyAttackState::Striking) << "its repeated strikes still come";
    // A charge would set 6 here. The state still moves on to Striking, but neither the speed nor
    // the attack animation follows.
    EXPECT_EQ(m_Walker->velocity.x, 0.0F);
    EXPECT_NE(CurrentAnimation(m_Animator), GameNames::kAttackAnimation);
}

TEST_F(WalkingAttackerTest, APatrollingMeleeWalkersFrameOfWatchingAndWalkingAllocatesNothing)
{
    MakeHero(30.0F, 0.5F);
    Ref<MeleeWalker> melee = MakeAttacker<MeleeWalker>(0.0F, true, [](MeleeWalker&, PatrolWalker& w) { w.moveSpeed = 2.0F; });
    Script([&] {
        // One call of each before the count is taken, so that what a first call may set up does
        // not enter the measurement.
        m_Walker->Patrol();
        melee->TryAttack();
    });
    const int64_t before = Durnex::Gc::AllocationCount();
    Script([&] {
        // Calls the two methods directly in a single script call, so the count holds their cost
        // alone, without the engine's frames.
        for (int frame = 0; frame < 50; ++frame)
        {
            m_Walker->Patrol();
            melee->TryAttack();
        }
    });
    EXPECT_EQ(Durnex::Gc::AllocationCount() - before, 0);
    // Keeps the zero from being empty: a walker that stood still might allocate nothing either.
    EXPECT_GT(WhereIs(m_Walker).x, 0.0F) << "it walked";
}

// The same through the engine's frames: the walker's movement and watch
// coroutines, stepped by the delayed-call passes, cost the script heap
// nothing either.
TEST_F(WalkingAttackerTest, APatrollingMeleeWalkersCoroutineStepsAllocateNothing)
{
    // A hero standing far off, without a body of his own stepping.
    Script([&] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->get_transform()->set_position(E::Vector3{30.0F, 0.5F, 0.0F});
        m_Session->RegisterPlayer(hero->get_transform());
    });
    Ref<MeleeWalker> melee = MakeAttacker<MeleeWalker>(0.0F, true, [](MeleeWalker&, PatrolWalker& w) { w.moveSpeed = 2.0F; });
    Activate(melee);
    // Two frames before the count, so that starting the coroutines is not measured, just their
    // steps.
    Frame();
    Frame();
    const float startX = WhereIs(m_Walker).x;
    const int64_t before = Durnex::Gc::AllocationCount();
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    EXPECT_EQ(Durnex::Gc::AllocationCount() - before, 0);
    EXPECT_GT(WhereIs(m_Walker).x, startX + 1.0F) << "its movement coroutine stepped";
}

// End to end: the level's frame with its fixed physics steps; the walker's
// strike animation calls StrikeHit from its frame event.
TEST_F(WalkingAttackerTest, AMeleeWalkerPatrollingIntoTheHeroHitsHimOnceAndHeBlinksForASecond)
{
    Ref<RaycastMover2D> hero = MakeHero(4.0F, 0.5F);
    Ref<E::SpriteRenderer> sprite;
    Ref<PlayerDamage> damage;
    Script([&] {
        Ref<E::GameObject> holder = hero->get_ownerGameObject();
        // Switched off while the child and the damage component are added, so that the component
        // starts with the sprite already in place.
        holder->SetActive(false);
        Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
        graphics->get_transform()->SetParent(holder->get_transform(), false);
        sprite = graphics->AddComponent<E::SpriteRenderer>();
        damage = holder->AddComponent<PlayerDamage>();
        holder->SetActive(true);
    });
    Ref<MeleeWalker> melee = MakeAttacker<MeleeWalker>(0.0F, true, [](MeleeWalker& m, PatrolWalker& w) {
        m.range = 0.5F;
        m.useWindUp = true;
        m.windUpTime = 0.2F;
        w.moveSpeed = 2.0F;
    });
    Script([&] {
        // The strike frame of the first strike animation.
        Ref<SpriteFrameAnimation> attack = m_Animator->FindAnimation(S(GameNames::kAttackAnimation));
        Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
        // Frame 1 of the strike animation sends StrikeHit, so the hit falls inside the animation
        // and not at the moment the strike begins.
        event->frame = 1;
        event->message = S(GameNames::kStrikeHit);
        attack->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(1);
        (*attack->events)[0] = event;
    });
    // Created after the set-up and before the enemy is switched on, so it holds what the fight
    // raises.
    EventRecorder events;
    Activate(melee);
    int framesToHit = 0;
    // Stops at the first event or after 200 frames, so a walker that does not reach the hero fails
    // the check below instead of hanging the test.
    while (framesToHit < 200 && events.Names().empty())
    {
        PhysicsFrame();
        ++framesToHit;
    }
    ASSERT_EQ(events.Names(), (std::vector<std::string>{"Damaged"}));
    EXPECT_EQ(m_Session->hitPoints, 2);
    EXPECT_GT(WhereIs(m_Walker).x, 2.0F) << "it walked up to the hero first";
    EXPECT_FALSE(damage->canBeHit);
    int blinks = 0;
    bool shown = true;
    // These 48 frames end just short of the second without hits, and the 0.06 s after them carries
    // past it, so its end is checked from both sides.
    for (int i = 0; i < 48; ++i)
    {
        PhysicsFrame();
        const bool now = ScriptValue([&] { return sprite->get_enabled(); });
        // Counts the change from shown to hidden, so a blink that stays dark for several frames
        // counts once.
        blinks += shown && !now ? 1 : 0;
        shown = now;
        EXPECT_FALSE(damage->canBeHit) << "frame " << i;
    }
    EXPECT_EQ(blinks, 5);
    RunWithPhysics(0.06F);
    EXPECT_TRUE(damage->canBeHit) << "a second after the hit";
    // The walker has not been stopped or moved away, so a second hit during the blinking would add
    // another event here.
    EXPECT_EQ(events.Names(), (std::vector<std::string>{"Damaged"})) << "one hit in that second";
}
} // namespace
} // namespace GameTest::WalkingAttackerTests
