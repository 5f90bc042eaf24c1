// A guarding enemy struck by the damage message as the player's strike
// sends it: the side table that blocks or lets a strike land, the open
// guard and forced damage, and a player that registers only after the enemy
// has started.
#include "Game/Core/LevelSession.h"
#include "Game/Player/PlayerController.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/GuardedHitPoints.h"

namespace GameTest::GuardedHitPointsTests
{
namespace
{
// The count sits in a function-local static, so every test in the process shares it. SetUp puts it
// back to zero, which lets a test compare it with an absolute number.
int& KilledCount()
{
    static int s_Count = 0;
    return s_Count;
}
void OnKilled() { ++KilledCount(); }

class GuardedHitPointsTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before a level is started on a bench that was not set up.
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("Level1");
        m_Block = MakeClip("Block", 0.2F);
        KilledCount() = 0;
        Script([&] { GuardedHitPoints::add_Killed(Durnex::Delegate<void()>::Create<&OnKilled>()); });
    }

    // The player's object; its controller stays disabled (no body to run).
    Ref<PlayerController> MakePlayer(float x, bool facingRight, bool registerNow)
    {
        Ref<PlayerController> controller;
        Script([&] {
            Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
            hero->get_transform()->set_position(E::Vector3{x, 0.5F, 0});
            controller = hero->AddComponent<PlayerController>();
            controller->set_enabled(false);
            controller->facingRight = facingRight;
            // Registration comes last, once position and facing are set. With registerNow false
            // the hero stands in the level without the session knowing him.
            if (registerNow)
                m_Session->RegisterPlayer(hero->get_transform());
        });
        return controller;
    }

    Ref<GuardedHitPoints> MakeEnemy(int32_t facing, bool guarding = true, float x = 0.0F)
    {
        Ref<GuardedHitPoints> guarded;
        Script([&] {
            Ref<E::GameObject> enemy = Durnex::New<E::GameObject>(S("Guard"));
            // Built inactive so that no component wakes before all fields are set. Guard state and
            // the player reference are taken at start, so values written later would miss it.
            enemy->SetActive(false);
            enemy->get_transform()->set_position(E::Vector3{x, 0.5F, 0});
            enemy->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1, 1});
            enemy->AddComponent<FacingBody2D>()->facing = facing;
            guarded = enemy->AddComponent<GuardedHitPoints>();
            guarded->hitPoints = 100;
            guarded->guarding = guarding;
            guarded->flashOnHit = false;
            guarded->showHealthBar = false;
            guarded->destroyOnDeath = false;
            guarded->blockSound = m_Block;
            enemy->SetActive(true);
        });
        // One frame lets the enemy's start run. Callers read guardDown and playerController
        // straight after this.
        Frame();
        return guarded;
    }

    static void Strike(const Ref<GuardedHitPoints>& target, int32_t amount)
    {
        Script([&] {
            // The amount travels boxed, as a message argument must, and RequireReceiver makes a
            // strike that finds no handler show up instead of passing as a block.
            target->SendMessage(S(GameNames::kApplyDamage), Durnex::Box<int32_t>(amount),
                                E::SendMessageOptions::RequireReceiver);
        });
    }
    // A running total over the whole test and over all enemies, since they share one clip. Compare
    // differences when several enemies are struck.
    int32_t BlockPlays() const { return FakeAudioSources::Get().PlaysOf(IdOf(m_Block)); }

    Ref<LevelSession> m_Session;
    Ref<E::AudioClip> m_Block;
};

TEST_F(GuardedHitPointsTest, TheSideTableDecidesWhatIsBlocked)
{
    struct Case
    {
        const char* name;
        float playerX;
        bool playerFacingRight;
        int32_t enemyFacing;
        bool blocked;
    };
    // A strike lands in just two rows: the player faces the enemy and the enemy has its back to
    // him. In the second row the player at x = 2 looks left and the enemy, facing -1, looks left
    // too, so 100 - 10 leaves 90. Standing at the same x counts as blocked whatever the facings.
    const Case cases[] = {
        {"right of it, facing it, enemy faces the player", 2, false, 1, true},
        {"right of it, facing it, enemy turned away", 2, false, -1, false},
        {"right of it, turned away, enemy faces the player", 2, true, 1, true},
        {"right of it, turned away, enemy turned away", 2, true, -1, true},
        {"left of it, facing it, enemy faces the player", -2, true, -1, true},
        {"left of it, facing it, enemy turned away", -2, true, 1, false},
        {"left of it, turned away", -2, false, 1, true},
        {"same x", 0, true, 1, true},
        {"same x, other facings", 0, false, -1, true},
    };
    float base = 0.0F;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has its own stretch of the level and its own player.
        base += 10.0F;
        Run(0.5F);
        // The player is registered before the enemy is made, so the enemy finds this case's player
        // at its start and not the one from the case before.
        MakePlayer(base + c.playerX, c.playerFacingRight, true);
        Ref<GuardedHitPoints> enemy = MakeEnemy(c.enemyFacing, true, base);
        EXPECT_FALSE(enemy->guardDown);
        const int32_t blocksBefore = BlockPlays();
        Strike(enemy, 10);
        EXPECT_EQ(enemy->hitPoints, c.blocked ? 100 : 90);
        EXPECT_EQ(BlockPlays() - blocksBefore, c.blocked ? 1 : 0);
    }
}

TEST_F(GuardedHitPointsTest, AnOpenGuardOrForcedDamageLetsEveryStrikeLand)
{
    MakePlayer(2, true, true); // turned away: blocked while guarding
    // Strikes in order: blocked (100), landed through the open guard (90), blocked again (90),
    // forced (-5). The two blocked ones account for the two block sounds expected below.
    Ref<GuardedHitPoints> enemy = MakeEnemy(1);
    Strike(enemy, 10);
    EXPECT_EQ(enemy->hitPoints, 100);
    Script([&] { enemy->SendMessage(S("OpenGuard"), E::SendMessageOptions::RequireReceiver); });
    Strike(enemy, 10);
    EXPECT_EQ(enemy->hitPoints, 90);
    Script([&] { enemy->CloseGuard(); });
    // Half a second outlasts the 0.2 s block clip, so the first block's sound is over before the
    // next block should be heard.
    Run(0.5F);
    Strike(enemy, 10);
    EXPECT_EQ(enemy->hitPoints, 90);
    Script([&] { enemy->forceDamage = true; });
    // 95 on 90 points goes below zero and is not clamped. The player is still turned away and the
    // guard closed, so forceDamage alone lets it through.
    Strike(enemy, 95);
    EXPECT_EQ(enemy->hitPoints, -5);
    EXPECT_EQ(KilledCount(), 1) << "raised after the death";
    EXPECT_EQ(BlockPlays(), 2);

    Ref<GuardedHitPoints> open = MakeEnemy(1, false);
    EXPECT_TRUE(open->guardDown) << "not guarding starts with the guard open";
    Strike(open, 10);
    EXPECT_EQ(open->hitPoints, 90);
}

TEST_F(GuardedHitPointsTest, ForcedDamageIsSwitchedByNameFromTheEnemysScripts)
{
    MakePlayer(2, true, true); // turned away: blocked while guarding
    Ref<GuardedHitPoints> enemy = MakeEnemy(1);
    const auto setForce = [&](bool on) {
        Script([&] {
            // The setter is reached by its method name with a boxed bool, so renaming it would
            // break the scripts that send it.
            enemy->SendMessage(S("set_ForceDamage"), Durnex::Box<bool>(on), E::SendMessageOptions::RequireReceiver);
        });
    };
    setForce(true);
    EXPECT_TRUE(enemy->forceDamage);
    Strike(enemy, 10);
    EXPECT_EQ(enemy->hitPoints, 90);
    setForce(false);
    EXPECT_FALSE(enemy->forceDamage);
    Strike(enemy, 10);
    EXPECT_EQ(enemy->hitPoints, 90) << "blocked again";
    EXPECT_EQ(BlockPlays(), 1);
}

TEST_F(GuardedHitPointsTest, APlayerRegisteredAfterTheEnemyStartedIsLookedUpAtTheStrike)
{
    Ref<GuardedHitPoints> enemy = MakeEnemy(1);
    EXPECT_FALSE(enemy->playerController) << "no player yet at its start";
    Ref<PlayerController> player = MakePlayer(2, true, true);
    // This one strike must both find the player and judge his facing: an enemy that treated a
    // missing player as unguarded would drop to 90.
    Strike(enemy, 10);
    EXPECT_EQ(enemy->playerController.Get(), player.Get());
    EXPECT_EQ(enemy->hitPoints, 100) << "a player turned away is blocked";
    EXPECT_EQ(BlockPlays(), 1);

    // Cached at start when the player is already there.
    Ref<GuardedHitPoints> second = MakeEnemy(-1);
    EXPECT_EQ(second->playerController.Get(), player.Get());
}
} // namespace
} // namespace GameTest::GuardedHitPointsTests
