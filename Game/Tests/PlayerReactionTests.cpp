// The hero's reactions to the level's objects on the game clock: a real
// pair of teleporters moving it (standing still and deaf to input until the
// arrival), the intro pan's control switch, a marked area's random clip and
// the voice line a real guarded enemy's death can bring.
#include "Game/Core/InputMapper.h"
#include "Game/Player/PlayerController.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/TapTeleporter.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest::PlayerReactionTests
{
namespace
{
using Clips = Durnex::Array<Ref<E::AudioClip>>;

// The fixture puts a real PlayerController and RaycastMover2D on one object in a started level.
// Input goes in through the InputMapper instance's flags, events are raised directly or sent as
// messages, and results are read back from the mover's velocity, the controller's fields and the
// play counts of the fake audio sources.
class PlayerReactionTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the level is used.
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        MakeWideBounds();
        // One unit thick and centred at -0.5, so its top is y = 0 and a hero at 0.5 rests on it.
        // It spans x from -100 to 100, which keeps ground under the arrival at x = 40.
        MakeBox("Ground", 0, -0.5F, 200, 1, kSolidLayer);
        m_Mover = MakeBody({.x = 0.0F, .y = 0.5F});
        Script([&] {
            Ref<E::GameObject> hero = m_Mover->get_ownerGameObject();
            // With the object inactive, the controller does not wake inside AddComponent but
            // together with the whole object at the second SetActive.
            hero->SetActive(false);
            m_Controller = hero->AddComponent<PlayerController>();
            hero->SetActive(true);
            m_Session->RegisterPlayer(hero->get_transform());
            m_Input = InputMapper::get_instance();
        });
        // Lets the new components start and the body settle on the ground before a test changes
        // anything.
        for (int i = 0; i < 5; ++i)
            Frame();
    }

    // Builds the script array inside Script, as it is an object of the script heap. A list of one
    // nullptr gives an array of length 1 with an empty entry, and an empty list gives an array of
    // length 0; the tests use both as edge cases.
    static Ref<Clips> ClipArray(std::initializer_list<Ref<E::AudioClip>> clips)
    {
        Ref<Clips> array;
        Script([&] {
            array = Clips::New(static_cast<int32_t>(clips.size()));
            int32_t i = 0;
            for (const Ref<E::AudioClip>& clip : clips)
                (*array)[i++] = clip;
        });
        return array;
    }
    int32_t Plays(const Ref<E::AudioClip>& clip) const { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }
    float VelocityX() const
    {
        return ScriptValue([&] { return m_Mover->get_Velocity().x; });
    }

    // A teleporter whose partner (same id) sends the hero to `arrival`.
    Ref<TapTeleporter> MakeTeleporter(const char* name, float x, E::Vector3 arrival)
    {
        Ref<TapTeleporter> teleporter;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            holder->get_transform()->set_position(E::Vector3{x, 0, 0});
            teleporter = holder->AddComponent<TapTeleporter>();
            // A fixed id makes two teleporters from this helper partners of each other. A third
            // one in the same scene would share the id as well.
            teleporter->teleporterId = 1;
            teleporter->prompt = holder->AddComponent<E::SpriteRenderer>();
            Ref<E::GameObject> point = Durnex::New<E::GameObject>(S("Arrival"));
            point->get_transform()->set_position(arrival);
            teleporter->arrivalPoint = point->get_transform();
        });
        return teleporter;
    }

    // A guarded enemy without its guard up that the next strike kills.
    Ref<GuardedHitPoints> MakeGuard()
    {
        Ref<GuardedHitPoints> guarded;
        Script([&] {
            Ref<E::GameObject> enemy = Durnex::New<E::GameObject>(S("Guard"));
            // Kept inactive so that the hit points and switches below are in place when the
            // component wakes.
            enemy->SetActive(false);
            enemy->get_transform()->set_position(E::Vector3{4, 0.5F, 0});
            enemy->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1, 1});
            enemy->AddComponent<FacingBody2D>();
            guarded = enemy->AddComponent<GuardedHitPoints>();
            guarded->hitPoints = 1;
            guarded->flashOnHit = false;
            guarded->showHealthBar = false;
            // The dead guard stays in the scene, so a later Kill puts a fresh one on the same spot
            // beside it.
            guarded->destroyOnDeath = false;
            enemy->SetActive(true);
        });
        Frame();
        return guarded;
    }
    // Spends one frame in MakeGuard to start the enemy, then strikes for 5 against 1 hit point. No
    // frame follows the strike, so a test can compare lastVoiceTime with Now() straight
    // afterwards.
    void Kill()
    {
        Ref<GuardedHitPoints> guard = MakeGuard();
        Script([&] {
            guard->SendMessage(S(GameNames::kApplyDamage), Durnex::Box<int32_t>(5), E::SendMessageOptions::RequireReceiver);
        });
    }

    Ref<LevelSession> m_Session;
    Ref<RaycastMover2D> m_Mover;
    Ref<PlayerController> m_Controller;
    Ref<InputMapper> m_Input;
};

TEST_F(PlayerReactionTest, ATeleportStartStopsTheHeroAndInputIsIgnoredUntilTheArrival)
{
    // Its own arrival point is x = 0 while the partner's is x = 40, so the final position tells
    // which of the two moved the hero.
    Ref<TapTeleporter> from = MakeTeleporter("From", 3, E::Vector3{0, 0, 0});
    MakeTeleporter("To", 40, E::Vector3{40, 0.5F, 0});
    Frame();
    // The flag stays set for the rest of the test and acts as a key held down across the whole
    // teleport.
    Script([&] { m_Input->rightFlag = true; });
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_GT(VelocityX(), 1.0F) << "running before the teleport";

    const float startX = PositionOf(m_Mover).x;
    // As a tap does it: the tapped teleporter is busy, its partner moves the hero.
    Script([&] {
        from->busy = true;
        from->Activate();
    });
    EXPECT_FALSE(m_Controller->controlEnabled);
    Script([&] {
        const E::Vector2 velocity = m_Mover->get_Velocity();
        EXPECT_EQ(velocity.x, 0.0F);
        EXPECT_EQ(velocity.y, 0.0F);
    });
    // The run key is still held through the move: the hero does not run.
    Run(0.2F);
    EXPECT_EQ(VelocityX(), 0.0F);
    EXPECT_FALSE(m_Controller->controlEnabled);
    EXPECT_FLOAT_EQ(PositionOf(m_Mover).x, startX) << "still where the move started";

    // The arrival falls between 0.2 s and 0.3 s after the activation. The hero may already run for
    // a few frames by then, hence the tolerance of 0.3 around x = 40.
    Run(0.1F);
    EXPECT_TRUE(m_Controller->controlEnabled) << "the arrival gives the controls back";
    EXPECT_NEAR(PositionOf(m_Mover).x, 40.0F, 0.3F);
    Frame();
    EXPECT_GT(VelocityX(), 0.0F) << "and the held key runs again";
}

TEST_F(PlayerReactionTest, TheIntroPanTakesTheControlsAndGivesThemBack)
{
    // The event is raised without a camera pan in the scene; the controller's own subscription is
    // what is tested.
    Script([&] { IntroCameraPan::ControlEnabled.Raise(false); });
    EXPECT_FALSE(m_Controller->controlEnabled);
    Script([&] { m_Input->rightFlag = true; });
    Run(0.1F);
    EXPECT_EQ(VelocityX(), 0.0F);
    Script([&] { IntroCameraPan::ControlEnabled.Raise(true); });
    Frame();
    EXPECT_GT(VelocityX(), 0.0F);

    // A disabled controller hears nothing more.
    Script([&] {
        m_Controller->set_enabled(false);
        // The last value heard was true. If the disabled controller still listened, this false
        // would show in controlEnabled.
        IntroCameraPan::ControlEnabled.Raise(false);
    });
    EXPECT_TRUE(m_Controller->controlEnabled);
}

TEST_F(PlayerReactionTest, EnteringAMarkedAreaPlaysOneOfItsClipsAndEmptyOnesPlayNothing)
{
    Ref<E::AudioClip> a = MakeClip("AreaA", 0.3F);
    Ref<E::AudioClip> b = MakeClip("AreaB", 0.3F);
    m_Controller->areaClips = ClipArray({a, b});
    Ref<E::BoxCollider2D> zone = MakeBox("Marked", 0, 0.5F, 4, 2, kTriggerLayer);
    Ref<AreaTrigger> area;
    Script([&] {
        zone->set_isTrigger(true);
        area = zone->get_ownerGameObject()->AddComponent<AreaTrigger>();
    });
    Frame();
    Ref<E::Collider2D> heroBox = ScriptValue([&] { return m_Mover->GetComponent<E::BoxCollider2D>(); });
    auto send = [&](const char* message) {
        // The message carries the hero's collider, as the physics callback would, and
        // RequireReceiver turns a misspelt callback name into an error instead of silence.
        Script([&] { area->SendMessage(S(message), heroBox, E::SendMessageOptions::RequireReceiver); });
    };
    // Entries further apart than the sound effects' repeat window.
    for (int i = 0; i < 20; ++i)
    {
        send("OnTriggerEnter2D");
        send("OnTriggerExit2D");
        Run(0.06F);
    }
    EXPECT_EQ(Plays(a) + Plays(b), 20) << "one clip per entry, none on leaving";
    // With an even pick between two clips, the chance that one of them is missing after 20 entries
    // is 2 / 2^20, about one in half a million.
    EXPECT_GT(Plays(a), 0);
    EXPECT_GT(Plays(b), 0);

    const int32_t before = FakeAudioSources::Get().PlaysOf(IdOf(a)) + FakeAudioSources::Get().PlaysOf(IdOf(b));
    // Three ways to have nothing to play follow: an array holding a null clip, an array of length
    // zero and no array at all. The sum of plays must stay where it was.
    m_Controller->areaClips = ClipArray({nullptr});
    send("OnTriggerEnter2D");
    send("OnTriggerExit2D");
    m_Controller->areaClips = ClipArray({});
    send("OnTriggerEnter2D");
    send("OnTriggerExit2D");
    m_Controller->areaClips = nullptr;
    send("OnTriggerEnter2D");
    EXPECT_EQ(Plays(a) + Plays(b), before);
}

TEST_F(PlayerReactionTest, TwoGuardedKillsWithinFiveSecondsRollOnceAndTheLineComesHalfASecondLater)
{
    Ref<E::AudioClip> line = MakeClip("Line", 0.5F);
    m_Controller->voiceClips = ClipArray({line});
    // At 10 the roll succeeds for certain, so the timing checks below do not depend on chance.
    m_Controller->voiceChance = 10;
    // The interval counts from 0 at the start of the level.
    Run(4.0F);
    Kill();
    EXPECT_EQ(m_Controller->lastVoiceTime, 0.0F) << "within 5 s of the start";
    Run(1.2F);
    Kill();
    EXPECT_NEAR(m_Controller->lastVoiceTime, Now(), 1e-4);
    const float first = m_Controller->lastVoiceTime;
    // Kill adds a frame of its own: 0.46 s here plus 0.02 s in the next Kill is 0.48 s, still
    // short of the half second, and the 0.06 s after it carries the clock past it.
    Run(0.46F);
    EXPECT_EQ(Plays(line), 0) << "not before half a second";
    Kill();
    EXPECT_EQ(m_Controller->lastVoiceTime, first) << "the second kill is inside the interval";
    Run(0.06F);
    EXPECT_EQ(Plays(line), 1) << "0.5 s after the first kill";
    Run(1.0F);
    EXPECT_EQ(Plays(line), 1) << "the second kill rolled nothing";

    // Past the interval a kill rolls again.
    Run(4.0F);
    Kill();
    Run(0.52F);
    EXPECT_EQ(Plays(line), 2);
}

TEST_F(PlayerReactionTest, TheRollPlaysAboutHalfTheLinesAtChanceFiveAndEmptyClipsPlayNothing)
{
    Ref<E::AudioClip> line = MakeClip("Line", 0.5F);
    m_Controller->voiceClips = ClipArray({line});
    // Every kill rolls: no interval holds any back.
    m_Controller->voiceInterval = -1.0F;
    // A fixed seed makes the hundred rolls the same on each run.
    Script([&] { E::Random::set_seed(17); });
    // Kills further apart than the sound effects' repeat window.
    for (int i = 0; i < 100; ++i)
    {
        Script([&] { GuardedHitPoints::Killed.Raise(); });
        Run(0.06F);
    }
    // The line comes half a second after its roll, so the last kills need this time before the
    // plays are counted.
    Run(0.52F);
    // A fair half gives 50 of 100 with a standard deviation of 5, so the limits of 30 and 70 lie
    // four deviations out.
    EXPECT_GT(Plays(line), 30);
    EXPECT_LT(Plays(line), 70);

    const int32_t before = Plays(line);
    // Raised to certainty, so that silence from here on comes from the empty clips and not from a
    // lost roll.
    m_Controller->voiceChance = 10;
    m_Controller->voiceClips = ClipArray({nullptr});
    Script([&] { GuardedHitPoints::Killed.Raise(); });
    Run(0.06F);
    m_Controller->voiceClips = ClipArray({});
    Script([&] { GuardedHitPoints::Killed.Raise(); });
    Run(0.52F);
    EXPECT_EQ(Plays(line), before);
}
} // namespace
} // namespace GameTest::PlayerReactionTests
