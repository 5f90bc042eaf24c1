// The hero's damage handler on the game clock: hit signals from enemies,
// hazards and explosions become one damage step each invulnerability, with
// the hurt sound, the pooled effect and the red blinking of the hero's
// sprites; the upgrade's longer invulnerability; the level's end.
#include "Game/Player/PlayerDamage.h"
#include "Game/TestSupport/EnemyBench.h"

namespace GameTest::PlayerDamageTests
{
namespace
{
// Fixture for the damage handler on the enemy bench. A test makes the hero, raises hit signals by
// hand and then runs frames, so no enemy or hazard has to touch him.
class PlayerDamageTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Hurt = MakeClip("Ouch", 0.2F);
    }

    // The hero with a sprite on his "Graphics" child and the damage handler.
    void MakeHero()
    {
        // Placed at x = 2, away from the origin, so that the position check on the hurt effect
        // proves it came from the hero.
        Ref<RaycastMover2D> mover = MakeBody({.x = 2, .y = 0.5F});
        Script([&] {
            Ref<E::GameObject> hero = mover->get_ownerGameObject();
            // Kept inactive until the hurt clip is set and the sprite child exists, so the handler
            // starts with both in place.
            hero->SetActive(false);
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(hero->get_transform(), false);
            m_Sprite = graphics->AddComponent<E::SpriteRenderer>();
            m_Damage = hero->AddComponent<PlayerDamage>();
            m_Damage->hurtClip = m_Hurt;
            hero->SetActive(true);
        });
        Frame();
    }
    static void RaiseAll(std::initializer_list<int> which)
    {
        // The signals go out inside one Script call with no frame between them: 0 is an enemy's
        // hit, 1 a hazard's, and any other number an explosion's.
        Script([&] {
            for (int kind : which)
            {
                if (kind == 0)
                    EnemyBase::RaisePlayerHit();
                else if (kind == 1)
                    HazardZone::PlayerHit.Raise();
                else
                    Explosion::PlayerCaught.Raise();
            }
        });
    }
    bool SpriteShown() { return ScriptValue([&] { return m_Sprite->get_enabled(); }); }
    // Frames of `seconds`: how often the sprite went from shown to hidden.
    int CountBlinks(float seconds)
    {
        int blinks = 0;
        bool shown = SpriteShown();
        // A frame here is 0.02 s. The added 0.5 rounds to the nearest count, so 0.96 s gives 48
        // frames even if the division lands just below.
        const int frames = static_cast<int>(seconds / 0.02F + 0.5F);
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            const bool now = SpriteShown();
            // Counts changes from shown to hidden, so a sprite that stays hidden for several
            // frames is one blink.
            blinks += shown && !now ? 1 : 0;
            shown = now;
        }
        return blinks;
    }
    void ExpectBlinking(bool upgrade, int blinks, float invulnerable)
    {
        // Stored before MakeHero, since the handler takes the upgrade over when it starts, as the
        // next check confirms.
        PlayerPrefs::SetInt(GameNames::kInvulnerabilityUpgradeKey, upgrade ? 1 : 0);
        MakeHero();
        EXPECT_EQ(m_Damage->longInvulnerability, upgrade);
        RaiseAll({1});
        EXPECT_FALSE(m_Damage->canBeHit);
        // The wait is bracketed: 0.04 s before its end the hero cannot be hit yet, and 0.06 s
        // later he can. For one second that is 0.96 s and 1.02 s.
        EXPECT_EQ(CountBlinks(invulnerable - 0.04F), blinks) << "every blink within the invulnerability";
        EXPECT_FALSE(m_Damage->canBeHit);
        Run(0.06F);
        EXPECT_TRUE(m_Damage->canBeHit);
        EXPECT_TRUE(SpriteShown());
        // The red tint lowers the green channel, so a green of 1 shows that it is gone.
        Script([&] { EXPECT_EQ(m_Sprite->get_color().g, 1.0F) << "back to white"; });
    }
    int32_t HurtPlays() { return FakeAudioSources::Get().PlaysOf(IdOf(m_Hurt)); }

    Ref<E::AudioClip> m_Hurt;
    Ref<E::SpriteRenderer> m_Sprite;
    Ref<PlayerDamage> m_Damage;
};

TEST_F(PlayerDamageTest, TwoSignalsInOneFrameCostOnePointAndTheNextCountsOnlyAfterTheInvulnerability)
{
    MakeHero();
    EventRecorder events;
    // Both signals arrive before a frame passes. The first costs a point, 3 to 2, and starts the
    // invulnerability that swallows the second.
    RaiseAll({0, 1});
    EXPECT_EQ(m_Session->hitPoints, 2);
    EXPECT_EQ(events.Names(), (std::vector<std::string>{"Damaged"}));
    EXPECT_EQ(HurtPlays(), 1);
    EXPECT_EQ(EffectShown(GameNames::kHeroHurtEffect).first, 1);
    EXPECT_NEAR(EffectShown(GameNames::kHeroHurtEffect).second.x, 2.0F, 1e-5F) << "at the hero";
    Run(0.96F);
    RaiseAll({2});
    EXPECT_EQ(m_Session->hitPoints, 2) << "still invulnerable";
    Run(0.06F);
    RaiseAll({2});
    EXPECT_EQ(m_Session->hitPoints, 1);
}

TEST_F(PlayerDamageTest, WithoutTheUpgradeTheHeroBlinksFiveTimesAndCanBeHitAgainAfterOneSecond)
{
    ExpectBlinking(false, 5, 1.0F);
}

TEST_F(PlayerDamageTest, WithTheUpgradeTheHeroBlinksSevenTimesAndCanBeHitAgainAfterOneAndThreeQuarterSeconds)
{
    ExpectBlinking(true, 7, 1.75F);
}

TEST_F(PlayerDamageTest, TheKillingHitSoundsAndShowsTheEffectButDoesNotBlink)
{
    MakeHero();
    m_Session->hitPoints = 1;
    RaiseAll({0});
    EXPECT_EQ(m_Session->hitPoints, 0);
    EXPECT_EQ(HurtPlays(), 1);
    EXPECT_EQ(EffectShown(GameNames::kHeroHurtEffect).first, 1);
    // These 50 frames serve twice: they show that no blink happens, and they let the one-second
    // wait run out for the check below.
    EXPECT_EQ(CountBlinks(1.0F), 0);
    EXPECT_TRUE(m_Damage->canBeHit) << "taken with hit points left, the wait still runs out";
}

TEST_F(PlayerDamageTest, AHitTheShieldAbsorbsStillRunsTheWholeStep)
{
    MakeHero();
    m_Session->hasShield = true;
    EventRecorder events;
    RaiseAll({2});
    EXPECT_EQ(m_Session->hitPoints, 3);
    // The shield takes the point, so the one event is the block and not the damage, while sound,
    // blinking and invulnerability run as for a real hit.
    EXPECT_EQ(events.Names(), (std::vector<std::string>{"ShieldBlocked"}));
    EXPECT_EQ(HurtPlays(), 1);
    EXPECT_EQ(CountBlinks(0.96F), 5);
}

TEST_F(PlayerDamageTest, AfterTheLevelIsCompletedHitsChangeNothing)
{
    MakeHero();
    Script([&] { m_Session->CompleteLevel(); });
    // All three sources are tried, since each has its own signal that could still reach the
    // handler.
    RaiseAll({0, 1, 2});
    EXPECT_EQ(m_Session->hitPoints, 3);
    EXPECT_EQ(HurtPlays(), 0);
    EXPECT_EQ(EffectShown(GameNames::kHeroHurtEffect).first, 0);
    EXPECT_EQ(CountBlinks(0.5F), 0);
}

TEST_F(PlayerDamageTest, ADisabledHandlerHearsNoSignals)
{
    MakeHero();
    // Switched off after it has started, so this covers a handler that was already listening and
    // must stop.
    Script([&] { m_Damage->set_enabled(false); });
    RaiseAll({0, 1, 2});
    EXPECT_EQ(m_Session->hitPoints, 3);
}
} // namespace
} // namespace GameTest::PlayerDamageTests
