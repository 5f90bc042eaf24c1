// Hazards, traps and guns: hazard zones touched by the hero's body through
// the real 2D physics' trigger contacts, the timed cycle of a trap, the
// stationary gun's shots and bursts, the upright collider and the damage
// sprite stepped by the hit points' own damage message.
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/DamageSprite.h"
#include "Game/World/Enemies/Shooter.h"
#include "Runtime/BaseObject/GameObjects.h"

namespace GameTest::HazardTests
{
namespace
{
class HazardTest : public EnemyTest
{
protected:
    // The receiver sits on the same object as the zone and notes the messages sent to it, which is
    // how the spent message is counted later.
    Ref<HazardZone> MakeZone(bool destroyOnContact)
    {
        Ref<E::BoxCollider2D> trigger = MakeTrigger("Spikes", 0, 0, 2, 1);
        Ref<HazardZone> zone;
        Script([&] {
            zone = trigger->get_ownerGameObject()->AddComponent<HazardZone>();
            zone->destroyOnContact = destroyOnContact;
            trigger->get_ownerGameObject()->AddComponent<MessageReceiver>();
        });
        return zone;
    }
    // The hero's box, moving with its transform; starts far from the zone.
    Ref<E::BoxCollider2D> MakeHero() { return MakeMovingBox("Hero", 10, 0, 1, 1, kBodyLayer, GameNames::kPlayerTag); }
    // This only moves the transform. The contact is seen by the next physics step, so a
    // PhysicsFrame or RunWithPhysics has to follow before signals are compared.
    static void MoveTo(const Ref<E::Component>& component, float x, float y)
    {
        Script([&] { component->get_transform()->set_position(E::Vector3{x, y, 0.0F}); });
    }
};

TEST_F(HazardTest, AZoneSignalsOnEntryAndEveryStayStepWhileReady)
{
    MakeZone(false);
    Ref<E::BoxCollider2D> hero = MakeHero();
    // The crate has the hero's size and layer but not his tag, so it shows that the tag decides
    // and not the overlap.
    Ref<E::BoxCollider2D> other = MakeMovingBox("Crate", 10, 5, 1, 1, kBodyLayer);
    RunWithPhysics(0.1F);
    EXPECT_EQ(HitSignals::Hazard(), 0);
    MoveTo(hero, 0.5F, 0);
    MoveTo(other, -0.5F, 0);
    PhysicsFrame();
    EXPECT_EQ(HitSignals::Hazard(), 1) << "the entry; the untagged crate counts for nothing";
    RunWithPhysics(0.1F);
    // 0.1 s holds five fixed steps of 0.02 s, so the one entry plus five stays gives 6.
    EXPECT_EQ(HitSignals::Hazard(), 6) << "one per stay step";
    MoveTo(hero, 10, 0);
    RunWithPhysics(0.1F);
    EXPECT_EQ(HitSignals::Hazard(), 6);
}

TEST_F(HazardTest, ARestartedCooldownSilencesTheZoneForItsTimeEvenWithTheHeroInside)
{
    Ref<HazardZone> zone = MakeZone(false);
    Ref<E::BoxCollider2D> hero = MakeHero();
    MoveTo(hero, 0, 0);
    PhysicsFrame();
    // Sent by name while the hero is already inside, so no new entry will happen. Signals can only
    // come back through the stay steps.
    Script([&] { zone->get_ownerGameObject()->SendMessage(S("PauseA"), E::SendMessageOptions::RequireReceiver); });
    const int before = HitSignals::Hazard();
    // The two runs bracket the cooldown: still silent after 0.66 s, ready again by 0.76 s.
    // Changing the zone's pause means moving both.
    RunWithPhysics(0.66F);
    EXPECT_EQ(HitSignals::Hazard(), before);
    EXPECT_FALSE(zone->ready);
    RunWithPhysics(0.1F);
    EXPECT_TRUE(zone->ready);
    EXPECT_GT(HitSignals::Hazard(), before);
    // Suppression is tested after the cooldown has ended, with the hero still inside, so the
    // silence that follows cannot be the cooldown's.
    Script([&] { zone->set_Suppressed(true); });
    const int suppressed = HitSignals::Hazard();
    RunWithPhysics(0.1F);
    EXPECT_EQ(HitSignals::Hazard(), suppressed);
}

TEST_F(HazardTest, AZoneSpentOnContactSignalsOnceAndGoesEvenWhenTheHeroIsDown)
{
    for (const int32_t hitPoints : {3, 0})
    {
        SCOPED_TRACE(hitPoints);
        // SetUp runs once per test, not once per pass, so each pass drops the old scene, notes and
        // signals and starts a new level itself. Otherwise the second pass would count the first
        // one's signals.
        DestroyScene(false);
        ResetEnemyNotes();
        HitSignals::Clear();
        m_Session = StartLevel("FirstArea_1");
        m_Session->hitPoints = hitPoints;
        Ref<HazardZone> zone = MakeZone(true);
        // Taken while the zone still exists. The contact removes the zone, and its notes are
        // looked up through this reference afterwards.
        Ref<MessageReceiver> receiver = ScriptValue([&] { return zone->GetComponent<MessageReceiver>(); });
        Ref<E::BoxCollider2D> hero = MakeHero();
        MoveTo(hero, 0, 0);
        // Two fixed steps in one frame: the overlap is reported again before the removal.
        m_Clock.emplace(*m_Time, 0.04F);
        PhysicsFrame();
        // With 3 hit points the hero is signalled once, with 0 not at all, yet the spent message
        // goes out exactly once in both passes, despite the second overlap.
        EXPECT_EQ(HitSignals::Hazard(), hitPoints > 0 ? 1 : 0);
        EXPECT_EQ(NotesOf(receiver.Get(), GameNames::kOnHazardSpent).size(), 1U);
        EXPECT_FALSE(Alive(zone));
        // Back to one fixed step per frame, so the next pass starts its level with the usual
        // timing.
        m_Clock.emplace(*m_Time, 0.02F);
    }
}

// The trap stands on the holder and its collider on a child, so the tests watch a collider the
// trap has to find below itself. All is built inactive and woken once the times are set.
class TrapTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Sound = MakeClip("Whirr", 0.3F);
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Saw"));
            holder->SetActive(false);
            Ref<E::GameObject> blade = Durnex::New<E::GameObject>(S("Blade"));
            blade->get_transform()->SetParent(holder->get_transform(), false);
            m_Box = blade->AddComponent<E::BoxCollider2D>();
            m_Holder = holder;
        });
        m_Animator = AddAnimator(m_Holder, {GameNames::kActiveAnimation, GameNames::kInactiveAnimation, GameNames::kReactAnimation});
        Script([&] {
            m_Trap = m_Holder->AddComponent<CycleTrap>();
            // Three different times, so a mix-up of delay, on and off phase would shift a switch
            // to a moment that the checks notice.
            m_Trap->initialDelay = 1.0F;
            m_Trap->onTime = 2.0F;
            m_Trap->offTime = 3.0F;
            m_Trap->activeSound = m_Sound;
            m_Trap->volume = 0.5F;
            m_Holder->SetActive(true);
        });
    }
    bool BoxOn() { return ScriptValue([&] { return m_Box->get_enabled(); }); }
    void Activate(bool on)
    {
        // Goes through the message, as another script would switch the trap. The effect is
        // expected at once, before any frame runs.
        Script([&] { m_Holder->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(on), E::SendMessageOptions::RequireReceiver); });
    }

    Ref<E::GameObject> m_Holder;
    Ref<E::BoxCollider2D> m_Box;
    Ref<SpriteAnimator> m_Animator;
    Ref<CycleTrap> m_Trap;
    Ref<E::AudioClip> m_Sound;
};

TEST_F(TrapTest, ATrapWithDelaysOneTwoThreeIsOnAtOneOffAtThreeAndOnAgainAFrameAfterSix)
{
    EXPECT_FALSE(BoxOn()) << "switched off at set-up";
    Activate(true);
    // (time from activation, collider on)
    // (time from activation, collider on, animation just started or "")
    struct Check
    {
        float at;
        bool on;
        const char* animation;
    };
    // On at 1, off at 1 + 2 = 3, on again after 3 + 3 = 6. Each switch is checked a little before
    // and a little after its time. At 6.0 the trap is still off because the second round starts a
    // frame late, and so at 8.0 it is still on.
    const Check checks[] = {{0.98F, false, ""}, {1.02F, true, GameNames::kActiveAnimation}, {2.98F, true, ""},
                            {3.02F, false, GameNames::kInactiveAnimation}, {6.0F, false, ""},
                            {6.04F, true, GameNames::kActiveAnimation}, {8.0F, true, ""}};
    float elapsed = 0.0F;
    for (const Check& check : checks)
    {
        // The small margin absorbs the rounding of many added 0.02 steps. Without it a sum just
        // short of the target could run one frame too many and shift a check past a switch.
        while (elapsed + 1e-4F < check.at)
        {
            Frame();
            elapsed += 0.02F;
        }
        EXPECT_EQ(BoxOn(), check.on) << "at " << check.at;
        // An empty name means the animation is not checked, because a clip that was started
        // earlier may have ended by then.
        if (*check.animation != '\0')
        {
            EXPECT_EQ(CurrentAnimation(m_Animator), check.animation) << "at " << check.at;
        }
    }
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Sound)), 2) << "a whirr at each switch on";
}

TEST_F(TrapTest, SwitchedOffMidPhaseTheTrapIsOffAtOnceAndReactsLoopingAtTheEndOfTheFrame)
{
    Activate(true);
    // 1.5 s lies in the first on phase, which runs from 1 to 3 s.
    Run(1.5F);
    ASSERT_TRUE(BoxOn());
    Activate(false);
    EXPECT_FALSE(BoxOn());
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kInactiveAnimation);
    // Longer than one off phase and one on phase together (5 s), so a cycle that went on would
    // have had time to switch the collider on again.
    Run(6.0F);
    EXPECT_FALSE(BoxOn()) << "the cycle stopped";
    EXPECT_EQ(CurrentAnimation(m_Animator), "") << "played once";
    Script([&] { m_Holder->SendMessage(S("React"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(CurrentAnimation(m_Animator), "") << "not before the end of the frame";
    // The reaction waits for the end of the frame, so a frame has to pass between the message and
    // the check.
    Frame();
    EXPECT_EQ(CurrentAnimation(m_Animator), GameNames::kReactAnimation);
    EXPECT_TRUE(m_Animator->loop);
}

class GunTest : public EnemyTest
{
protected:
    Ref<Shooter> MakeGun(bool burst, float interval)
    {
        Ref<E::GameObject> holder;
        Script([&] {
            holder = Durnex::New<E::GameObject>(S("Gun"));
            holder->SetActive(false);
            holder->get_transform()->set_position(E::Vector3{0, 5, 0});
            Ref<E::GameObject> muzzle = Durnex::New<E::GameObject>(S(GameNames::kMuzzleChild));
            muzzle->get_transform()->SetParent(holder->get_transform(), false);
            // The muzzle stands half a unit to the right of the gun, so a shot's x tells whether
            // it left the muzzle or the gun's centre.
            muzzle->get_transform()->set_localPosition(E::Vector3{0.5F, 0, 0});
            m_Prefab = ParkedShotPrefab("Shell");
        });
        // The animator is added before the gun and while the holder is inactive, so it is there
        // when the gun wakes.
        AddAnimator(holder, {GameNames::kBurstAnimation});
        Ref<Shooter> gun;
        Script([&] {
            gun = holder->AddComponent<Shooter>();
            gun->projectilePrefab = m_Prefab;
            gun->shootRight = true;
            gun->burstMode = burst;
            gun->burstCount = 3;
            gun->fireInterval = interval;
            gun->startDelay = 0.1F;
            holder->SetActive(true);
            // Sent after the holder is switched on. The start delay counts from about here, which
            // the tests' frame counts rely on.
            holder->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(true), E::SendMessageOptions::RequireReceiver);
        });
        return gun;
    }
    // Every projectile fired so far (the prefab left out).
    std::vector<Ref<BallisticProjectile>> Shots()
    {
        return ShotsCopiedFrom(m_Prefab);
    }
    // Kept so that Shots can tell the fired copies from the prefab itself.
    Ref<E::GameObject> m_Prefab;
};

TEST_F(GunTest, SingleShotsLeaveTheMuzzleFacingTheGunsWayAtEachInterval)
{
    Ref<Shooter> gun = MakeGun(false, 0.5F);
    // Three frames, 0.06 s, fall inside the 0.1 s delay. Three more reach 0.12 s, when the first
    // shot must be out.
    Run(0.06F);
    EXPECT_TRUE(Shots().empty()) << "the start delay";
    Run(0.06F);
    std::vector<Ref<BallisticProjectile>> shots = Shots();
    ASSERT_EQ(shots.size(), 1U);
    EXPECT_TRUE(shots[0]->startFacingRight);
    // The half unit of tolerance covers the way the shell may have flown since it was fired.
    EXPECT_NEAR(WhereIs(shots[0]).x, 0.5F, 0.5F) << "from the muzzle";
    Run(1.0F);
    // One more second at 0.5 s intervals adds two shots to the first.
    EXPECT_EQ(Shots().size(), 3U);
    Script([&] { gun->SetActivated(false); });
    Run(1.0F);
    EXPECT_EQ(Shots().size(), 3U);
}

TEST_F(GunTest, BurstsStartEveryIntervalWhileThePreviousOneStillRuns)
{
    MakeGun(true, 0.2F);
    // Bursts of three shots 0.1 s apart begin every 0.2 s: the last shot of
    // one burst and the first of the next leave in the same frame.
    size_t shots = 0;
    int framesWithTwoShots = 0;
    // 55 frames are 1.1 s. Bursts begin near 0.1, 0.3, 0.5, 0.7 and 0.9 s, so up to five bursts of
    // three fit, 15 shots. The lower bound of 12 leaves room for waits rounded up to whole frames.
    for (int frame = 0; frame < 55; ++frame)
    {
        Frame();
        const size_t now = Shots().size();
        // The first burst fires near 0.1, 0.2 and 0.3 s and the second starts near 0.3 s, so the
        // count can rise by two in one frame. A gun that waited for a burst to end would never do
        // that.
        framesWithTwoShots += now - shots >= 2 ? 1 : 0;
        shots = now;
    }
    EXPECT_GE(framesWithTwoShots, 1) << "a burst fired while the one before it still ran";
    EXPECT_GE(shots, 12U);
    EXPECT_LE(shots, 15U);
}

class DamageSpriteTest : public EnemyTest
{
};

TEST_F(DamageSpriteTest, ThreeSpritesOnEightHitPointsStepEveryTwoAndAStepPastTheLastShowsNothingNew)
{
    Ref<HitPoints> points;
    Ref<DamageSprite> damage;
    Ref<E::SpriteRenderer> renderer;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Crate"));
        holder->SetActive(false);
        renderer = holder->AddComponent<E::SpriteRenderer>();
        points = holder->AddComponent<HitPoints>();
        points->hitPoints = 8;
        points->showHealthBar = false;
        points->flashOnHit = false;
        damage = holder->AddComponent<DamageSprite>();
        damage->sprites = Durnex::Array<Ref<E::Sprite>>::New(3);
        // The array starts at 0 and the test sprites are taken from 1, so SpriteAt(2) is the
        // second entry, sprites[1].
        for (int32_t i = 0; i < 3; ++i)
            (*damage->sprites)[i] = SpriteAt(static_cast<size_t>(i + 1));
        holder->SetActive(true);
    });
    Frame();
    // Set at start from 8 hit points and 3 sprites, hence the frame before this check.
    EXPECT_FLOAT_EQ(damage->stepSize, 2.0F);
    auto hit = [&](int32_t amount) {
        Script([&] { points->get_ownerGameObject()->SendMessage(S(GameNames::kApplyDamage), Durnex::Box<int32_t>(amount), E::SendMessageOptions::RequireReceiver); });
        Frame();
    };
    auto shown = [&] { return ScriptValue([&] { return renderer->get_displayedSprite(); }); };
    hit(1);
    // The renderer was given no sprite, so an empty one here means that 1 point, less than a step
    // of 2, changed nothing.
    EXPECT_FALSE(shown()) << "half a step";
    hit(3);
    EXPECT_EQ(shown().Get(), SpriteAt(2).Get()) << "4 points of damage: the second sprite";
    // A step past the last sprite: 8 hit points, 3 sprites, 8 points taken
    // over several messages ends with the object dead and gone; a larger
    // list position is never read.
    Script([&] { damage->startHitPoints = 20.0F; });
    hit(1);
    EXPECT_EQ(shown().Get(), SpriteAt(2).Get()) << "step 7 of 3 leaves the sprite";
}
} // namespace
} // namespace GameTest::HazardTests

namespace GameTest::HazardTests
{
namespace
{
class UprightColliderTest : public EnemyTest
{
};

TEST_F(UprightColliderTest, ThePlatformWorksOnlyWhileItsSpriteIsUprightOrUpsideDown)
{
    Ref<UprightCollider> upright;
    Ref<E::Transform> graphics;
    Ref<E::GameObject> platform;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Flipper"));
        holder->SetActive(false);
        // The holder gets a box of its own beside the platform child's circle. The checks below
        // make sure the child's collider is the one picked.
        holder->AddComponent<E::BoxCollider2D>();
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
        child->get_transform()->SetParent(holder->get_transform(), false);
        graphics = child->get_transform();
        platform = Durnex::New<E::GameObject>(S("Ledge"));
        platform->get_transform()->SetParent(holder->get_transform(), false);
        upright = holder->AddComponent<UprightCollider>();
    });
    // A collider of another kind than the box, as the level data gives it.
    ::Component* circle = AddComponentByName(*Native<::GameObject>(platform), "CircleCollider2D", nullptr);
    ASSERT_NE(circle, nullptr);
    // Switched on only now, after the circle exists, because the component looks for its platform
    // collider when it wakes or starts.
    Script([&] { upright->get_ownerGameObject()->SetActive(true); });
    Frame();
    ASSERT_TRUE(upright->platformCollider);
    // The cast gives null for anything but a box, so the two pointers differ only if the collider
    // found is not a box.
    EXPECT_NE(Durnex::As<E::BoxCollider2D>(upright->platformCollider).Get(), upright->platformCollider.Get());
    EXPECT_NEAR(WhereIs(upright->platformCollider).y, 0.25F, 1e-5F) << "raised by a quarter unit";
    Script([&] { upright->SetActivated(true); });
    // Turns the graphics child alone, lets one frame pass for the component to notice, then reads
    // the platform's collider. The holder and the platform keep their own rotation.
    auto enabledAt = [&](float degrees) {
        Script([&] { graphics->set_localEulerAngles(E::Vector3{0, 0, degrees}); });
        Frame();
        return ScriptValue([&] { return upright->platformCollider->get_enabled(); });
    };
    EXPECT_TRUE(enabledAt(0.0F));
    EXPECT_FALSE(enabledAt(45.0F));
    EXPECT_TRUE(enabledAt(180.0F));
    // This leaves the collider off, which the next check needs: after the component is
    // deactivated, turning upright must not switch it on again.
    EXPECT_FALSE(enabledAt(90.0F));
    Script([&] { upright->SetActivated(false); });
    EXPECT_FALSE(enabledAt(0.0F)) << "no longer watched";
    // The collider can still be switched on by name while the sprite is not being watched.
    Script([&] { upright->get_ownerGameObject()->SendMessage(S("EnableColliderA"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_TRUE(ScriptValue([&] { return upright->platformCollider->get_enabled(); }));
}
} // namespace
} // namespace GameTest::HazardTests
