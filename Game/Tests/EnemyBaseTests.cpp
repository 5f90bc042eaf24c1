// The attack cycle of the enemies on the game clock: an enemy whose target
// test the test answers, switched on by the activation message, its hooks
// noted with the time and the strike index.
#include <functional>
#include "Game/TestSupport/EnemyBench.h"
#include "Game/View/MaterialFlash.h"

namespace GameTest::EnemyBaseTests
{
namespace
{
// Builds a probe enemy, switches it on by message, steps the game clock and compares the notes its
// hooks left with the expected times and strike numbers. MakeProbe creates and sets up the enemy,
// Activate starts or stops its watch, and TimesOf and StrikeIndices filter the shared note list
// down to one probe. Where times matter, a test reads the clock right after Activate and before
// stepping a frame, so they count from the activation.
class EnemyBaseTest : public EnemyTest
{
protected:
    // The setup runs once both components are attached and before the test steps a frame, so the
    // first attack already uses its values. An empty setup is skipped and leaves the component's
    // defaults.
    Ref<AttackProbe> MakeProbe(const std::function<void(AttackProbe&)>& setup = {}, bool inSight = true)
    {
        Ref<AttackProbe> probe;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Enemy"));
            probe = holder->AddComponent<AttackProbe>();
            holder->AddComponent<MessageReceiver>();
            probe->targetInSight = inSight;
            if (setup)
                setup(*probe);
        });
        return probe;
    }
    static void Activate(const Ref<AttackProbe>& probe, bool on)
    {
        Script([&] {
            // RequireReceiver makes an activation that no component handles an error instead of
            // leaving the enemy silently off.
            probe->get_ownerGameObject()->SendMessage(S(GameNames::kSetActivated), Durnex::Box<bool>(on),
                                                      E::SendMessageOptions::RequireReceiver);
        });
    }
    // Times of the probe's hook `name`, measured from `start`.
    static std::vector<float> TimesOf(const Ref<AttackProbe>& probe, const char* name, float start)
    {
        // A start of 0 gives plain clock times, which is enough where a test only looks at how
        // many notes there are.
        std::vector<float> times;
        for (const EnemyNote& note : NotesOf(probe.Get(), name))
            times.push_back(note.time - start);
        return times;
    }
    // The number noted with a strike is its index within its own attack, so two attacks of one
    // strike read 1, 1 and not 1, 2.
    static std::vector<int32_t> StrikeIndices(const Ref<AttackProbe>& probe)
    {
        std::vector<int32_t> indices;
        for (const EnemyNote& note : NotesOf(probe.Get(), "OnStrike"))
            indices.push_back(note.number);
        return indices;
    }
    // The tolerance is one frame of 0.02 s plus a little for rounding, since a timer can only be
    // seen to run out on a frame.
    static void ExpectTimes(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Stops this helper before the loop could index past the shorter list; the calling test
        // goes on after the failure.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 0.021F) << "entry " << i;
    }
};

TEST_F(EnemyBaseTest, WithTheDefaultsOneStrikeComesAtOnceAndTheEnemyIsReadyTwoSecondsLater)
{
    Ref<AttackProbe> probe = MakeProbe();
    Activate(probe, true);
    const float start = static_cast<float>(Now());
    Frame();
    EXPECT_FALSE(probe->ready);
    EXPECT_EQ(probe->state, EnemyAttackState::Striking);
    // The frame and 1.9 s make 1.92 s, just short of the cooldown. The 0.2 s after it reach 2.12
    // s, past the recovery and the first strike of the next attack.
    Run(1.9F);
    EXPECT_FALSE(probe->ready);
    Run(0.2F);
    ExpectTimes(TimesOf(probe, "OnRecover", start), {2.0F});
    ExpectTimes(TimesOf(probe, "OnStrike", start), {0.02F, 2.02F});
    EXPECT_EQ(StrikeIndices(probe), (std::vector<int32_t>{1, 1}));
}

TEST_F(EnemyBaseTest, RepeatedStrikesComeAFifthOfASecondApartWithTheirIndexAndTheRecoveryOverlapsThem)
{
    Ref<AttackProbe> probe = MakeProbe([](AttackProbe& p) {
        p.repeatStrikes = true;
        p.cooldown = 2.0F;
    });
    Activate(probe, true);
    const float start = static_cast<float>(Now());
    Run(1.0F);
    EXPECT_EQ(probe->strikeIndex, 4) << "one past the last strike once the attack ended";
    EXPECT_FALSE(probe->ready);
    Run(0.9F);
    EXPECT_TRUE(TimesOf(probe, "OnRecover", start).empty());
    ExpectTimes(TimesOf(probe, "OnStrike", start), {0.02F, 0.22F, 0.42F});
    EXPECT_EQ(StrikeIndices(probe), (std::vector<int32_t>{1, 2, 3}));
    // This reaches 2.02 s. A cooldown that began only after the last strike at 0.42 s would end
    // near 2.42 s, so the short run tells the two apart.
    Run(0.12F);
    ExpectTimes(TimesOf(probe, "OnRecover", start), {2.02F});
}

TEST_F(EnemyBaseTest, WhatTheCycleDoesInItsEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void(AttackProbe&)> setup;
        bool inSight;
        bool playerDead;
        std::vector<int32_t> strikesWithin1s;
    };
    // The default strike count is 3 and the default cooldown two seconds, so 1 s holds one whole
    // attack and nothing of a second: four strikes fall near 0.02, 0.22, 0.42 and 0.62 s. A count
    // of 0 does not prevent the first strike.
    const Case cases[] = {
        {"a dead player starts nothing", {}, true, true, {}},
        {"no target in sight", {}, false, false, {}},
        {"strike count 0 makes one strike", [](AttackProbe& p) { p.repeatStrikes = true; p.strikeCount = 0; }, true, false, {1}},
        {"a killed enemy makes no single strike", [](AttackProbe& p) { p.dead = true; }, true, false, {}},
        {"a killed enemy keeps its repeated strikes", [](AttackProbe& p) { p.dead = true; p.repeatStrikes = true; }, true, false, {1, 2, 3}},
        {"four repeated strikes", [](AttackProbe& p) { p.repeatStrikes = true; p.strikeCount = 4; }, true, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetEnemyNotes();
        m_Session->hitPoints = c.playerDead ? 0 : 3;
        Ref<AttackProbe> probe = MakeProbe(c.setup, c.inSight);
        Activate(probe, true);
        Run(1.0F);
        EXPECT_EQ(StrikeIndices(probe), c.strikesWithin1s);
        // Switched off so that this probe does not go on attacking while later cases run in the
        // same scene.
        Activate(probe, false);
    }
}

TEST_F(EnemyBaseTest, WithoutATargetTheEnemyAttacksEveryCooldownPlusItsRecoveryWhileActive)
{
    Ref<AttackProbe> probe = MakeProbe(
        [](AttackProbe& p) {
            p.attackWithoutTarget = true;
            p.cooldown = 1.0F;
            p.useRecoverTime = true;
            p.recoverTime = 0.5F;
        },
        false);
    Activate(probe, true);
    const float start = static_cast<float>(Now());
    // Attacks start about 1.5 s apart, near 0.02, 1.54, 3.06 and 4.58 s. A run of 4.7 s therefore
    // takes in a fourth strike but not its recovery.
    Run(4.7F);
    // Each attack begins at most a frame after the enemy became ready again.
    const std::vector<float> strikes = TimesOf(probe, "OnStrike", start);
    const std::vector<float> readies = TimesOf(probe, "OnReady", start);
    // The loop below reads strikes[i + 1], which these two counts keep in range.
    ASSERT_EQ(strikes.size(), 4U);
    ASSERT_EQ(readies.size(), 3U);
    EXPECT_NEAR(strikes[0], 0.02F, 0.021F);
    for (size_t i = 0; i < readies.size(); ++i)
    {
        EXPECT_NEAR(readies[i] - strikes[i], 1.5F, 0.021F) << "cooldown and recovery of attack " << i;
        EXPECT_NEAR(strikes[i + 1] - readies[i], 0.0F, 0.021F) << "attack " << i + 1;
    }
}

TEST_F(EnemyBaseTest, HoldingInTheWindUpStopsTheStrikeUntilReleased)
{
    Ref<AttackProbe> probe = MakeProbe([](AttackProbe& p) {
        p.useWindUp = true;
        p.windUpTime = 0.5F;
    });
    Activate(probe, true);
    Run(0.2F);
    EXPECT_EQ(probe->state, EnemyAttackState::WindUp);
    Script([&] { probe->Hold(true); });
    // The hold outlasts the 0.3 s left of the wind-up and the two-second cooldown together, so an
    // attack that merely ran on would show up as a strike or a recovery.
    Run(3.0F);
    EXPECT_TRUE(StrikeIndices(probe).empty());
    EXPECT_FALSE(probe->ready) << "held: the attack was stopped where it was";
    EXPECT_TRUE(TimesOf(probe, "OnRecover", 0).empty());
    // Releasing drops the held attack instead of resuming it: the enemy is ready at once, without
    // a cooldown, and a new wind-up of 0.5 s brings the strike within the next 0.6 s.
    Script([&] { probe->Hold(false); });
    EXPECT_TRUE(probe->ready);
    EXPECT_EQ(probe->state, EnemyAttackState::Idle);
    Run(0.6F);
    EXPECT_EQ(StrikeIndices(probe).size(), 1U) << "the watch starts again once released";
}

TEST_F(EnemyBaseTest, SwitchingOffLetsARunningAttackFinishButStartsNoOther)
{
    Ref<AttackProbe> probe = MakeProbe([](AttackProbe& p) { p.repeatStrikes = true; });
    Activate(probe, true);
    // One frame lets the attack begin; switched off earlier, there would be nothing to finish.
    Frame();
    Activate(probe, false);
    EXPECT_FALSE(probe->active);
    // 5 s cover more than two cooldowns, so another attack would add a second 1, 2, 3 and another
    // OnReady.
    Run(5.0F);
    EXPECT_EQ(StrikeIndices(probe), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(TimesOf(probe, "OnReady", 0).size(), 1U);
    EXPECT_TRUE(probe->ready);
}

TEST_F(EnemyBaseTest, TheHooksTellTheEnemysOwnScriptsOnlyWhenAsked)
{
    Ref<AttackProbe> probe = MakeProbe([](AttackProbe& p) {
        p.sendAttackStart = true;
        p.sendStrike = true;
        p.sendReady = true;
        p.useWindUp = true;
        p.windUpTime = 0.1F;
    });
    Ref<MessageReceiver> receiver = ScriptValue([&] { return probe->GetComponent<MessageReceiver>(); });
    Activate(probe, true);
    // 2.3 s hold one whole attack with its cooldown and the start and strike of the next, which is
    // why the list ends on a second strike.
    Run(2.3F);
    std::vector<std::string> names;
    for (const EnemyNote& note : NotesOf(receiver.Get()))
        names.push_back(note.name);
    EXPECT_EQ(names, (std::vector<std::string>{GameNames::kEnemyAttackStart, GameNames::kEnemyStrike, GameNames::kEnemyReady,
                                               GameNames::kEnemyAttackStart, GameNames::kEnemyStrike}))
        << "wind-up and recovery were not asked for";
}

TEST_F(EnemyBaseTest, TheDeathMessageOfTheHitPointsMarksTheEnemyDead)
{
    Ref<AttackProbe> probe = MakeProbe();
    Script([&] {
        // The message is handled inside this call, so the flag can be read without stepping a
        // frame.
        probe->get_ownerGameObject()->SendMessage(S(GameNames::kOnHitPointsDepleted), E::SendMessageOptions::RequireReceiver);
    });
    EXPECT_TRUE(probe->dead);
}

TEST_F(EnemyBaseTest, TheRangeMarkerIsAFlashOfTheRangesShape)
{
    Ref<AttackProbe> probe = MakeProbe([](AttackProbe& p) {
        p.range = 3.0F;
        p.rangeHeight = 1.0F;
    });
    Script([&] {
        probe->rangeMarker = RangeMarkerShape::Circle;
        probe->ShowRange();
        Ref<OverlayFlash> overlay = E::Object::FindFirstObjectOfType<OverlayFlash>();
        ASSERT_TRUE(overlay);
        EXPECT_FLOAT_EQ(overlay->get_Length(), 3.0F);
        EXPECT_EQ(overlay->target.Get(), probe->get_transform().Get());
        const E::Vector3 scale = overlay->get_transform()->get_localScale();
        // The scale is the circle's diameter, twice the range of 3.
        EXPECT_FLOAT_EQ(scale.x, 6.0F);
        EXPECT_FLOAT_EQ(scale.y, 6.0F);
        EXPECT_FLOAT_EQ(scale.z, 0.0F);

        // The markers are looked up by type, so the circle shown before does not get in the way.
        // The box takes its length from range and its thickness from rangeHeight.
        probe->rangeMarker = RangeMarkerShape::Box;
        probe->ShowRange();
        Ref<AreaFlash> area = E::Object::FindFirstObjectOfType<AreaFlash>();
        ASSERT_TRUE(area);
        EXPECT_FLOAT_EQ(area->get_Length(), 3.0F);
        EXPECT_FLOAT_EQ(area->get_Thickness(), 1.0F);
        EXPECT_EQ(area->target.Get(), probe->get_transform().Get());
    });
}
} // namespace
} // namespace GameTest::EnemyBaseTests
