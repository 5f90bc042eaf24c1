// The hero as a level holds it, on the game clock at 60 frames per second
// over the real 2D physics: the controller's run, turns, jumps, drops and
// zones, the attachments, death and the end of a level; the animation driver's choice of
// idle, run and fall, its one-shots and the strike that opens the hit window.
#include <cmath>
#include <functional>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Player/BouncePad.h"
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/Player/PlayerController.h"
#include "Game/Player/SurfaceTrigger.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Runtime/Graphics/Sprite.h"

namespace GameTest::PlayerControlTests
{
namespace
{
using Frames = Durnex::Array<Ref<E::Sprite>>;
using Events = Durnex::Array<Ref<SpriteFrameEvent>>;

// The fixture's clock runs at this step, and the death test also uses it to work out how far short
// of its height a stepped hop peaks.
constexpr float kFrame = 1.0F / 60.0F;

// Fixture for a hero on a wide floor. SetUp builds the level, floor and sound clips, but no hero:
// a test calls MakeHero first, since the readers and Press below work on the objects it stores.
// Game objects are touched inside Script or ScriptValue, and Frame moves the game on between those
// calls.
class PlayerControlTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would go on with a half-built bench.
        if (HasFatalFailure())
            return;
        m_Clock.emplace(*m_Time, kFrame);
        m_Sprites = MakeFrameSprites(4);
        m_Session = StartLevel("Level1");
        MakeWideBounds();
        // The box is centred at y = -0.5 and is 1 high, so its top lies at y = 0 and a hero made
        // at the default y = 0.5 rests on it.
        MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
        m_Jump = MakeClip("Jump", 0.2F);
        m_AirJump = MakeClip("AirJump", 0.2F);
        m_Land = MakeClip("Land", 0.2F);
        m_Step = MakeClip("Step", 0.1F);
        m_Strike = MakeClip("Strike", 0.1F);
    }
    void TearDown() override
    {
        // The scene goes first because its animations still refer to the sprites freed on the next
        // line. The base teardown comes last, after everything built on top of it.
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        LevelFrameTest::TearDown();
    }

    // Builds a clip at 12 frames per second, so frameCount / 12 is its length: 3 frames last 0.25
    // s, or 15 game frames. The pictures come from the sprites of SetUp, which makes 4, so
    // frameCount must not exceed 4. With an eventMessage the clip also carries one event.
    Ref<SpriteFrameAnimation> MakeAnimation(const char* name, int32_t frameCount, const char* eventMessage = nullptr)
    {
        Ref<SpriteFrameAnimation> animation;
        Script([&] {
            animation = Durnex::New<SpriteFrameAnimation>();
            animation->name = S(name);
            animation->frameRate = 12;
            animation->frames = Frames::New(frameCount);
            for (int32_t i = 0; i < frameCount; ++i)
                (*animation->frames)[i] = Twin<E::Sprite>(m_Sprites[static_cast<size_t>(i)]);
            animation->events = Events::New(eventMessage != nullptr ? 1 : 0);
            if (eventMessage != nullptr)
            {
                Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
                // Index 1 is the second picture, reached 1/12 s or about 5 game frames after the
                // start. A clip with an event therefore needs at least 2 frames.
                event->frame = 1;
                event->message = S(eventMessage);
                (*animation->events)[0] = event;
            }
        });
        return animation;
    }

    // The hero at (x, y) with every component a level gives it; its sprite
    // and animator sit on the "Graphics" child as the hero prefab has them.
    void MakeHero(float x = 0.0F, float y = 0.5F, const std::function<void(PlayerController&)>& more = {})
    {
        // Stored before the hero exists, so a level left over from another test cannot reach him.
        // Level 0 goes with the single entry put into the upgrades below.
        PrefsStore::SetInt(GameNames::kWeaponUpgradeLevelKey, 0, false);
        // The names are what the tests compare with Current(). Strike is the one clip with an
        // event, and its message is what opens the hit window.
        std::vector<Ref<SpriteFrameAnimation>> animations = {
            MakeAnimation("Idle", 2),  MakeAnimation("Sprint", 3), MakeAnimation("Fall", 2),
            MakeAnimation("Jump", 2),  MakeAnimation("AirJump", 2), MakeAnimation("Strike", 4, GameNames::kOnStrikeFrame),
            MakeAnimation("Shoot", 3), MakeAnimation("Death", 3)};
        m_Mover = MakeBody({.x = x, .y = y});
        Script([&] {
            Ref<E::GameObject> hero = m_Mover->get_ownerGameObject();
            // The hero stays inactive while he is put together, so his components wake with their
            // clips, animations and neighbours already in place. Adding them to an active object
            // would start them with empty fields.
            hero->SetActive(false);
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(hero->get_transform(), false);
            Ref<SpriteAnimator> animator = hero->AddComponent<SpriteAnimator>();
            animator->spriteRenderer = graphics->AddComponent<E::SpriteRenderer>();
            animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(animations.size()));
            for (size_t i = 0; i < animations.size(); ++i)
                (*animator->animations)[static_cast<int32_t>(i)] = animations[i];
            m_Animator = animator;
            Ref<WeaponUpgrades> upgrades = hero->AddComponent<WeaponUpgrades>();
            upgrades->levels = Durnex::Array<Ref<WeaponLevelEntry>>::New(1);
            (*upgrades->levels)[0] = Durnex::New<WeaponLevelEntry>();
            m_Attack = hero->AddComponent<PlayerAttack>();
            m_Driver = hero->AddComponent<PlayerAnimationDriver>();
            m_Controller = hero->AddComponent<PlayerController>();
            m_Controller->jumpClip = m_Jump;
            m_Controller->doubleJumpClip = m_AirJump;
            m_Controller->landClip = m_Land;
            m_Controller->footstepClip = m_Step;
            m_Controller->strikeClips = Durnex::Array<Ref<E::AudioClip>>::New(3);
            for (int32_t i = 0; i < 3; ++i)
                (*m_Controller->strikeClips)[i] = m_Strike;
            // Runs while the hero is still inactive, so a test can set controller fields that are
            // read when he starts, as the attachments test does with its prefabs.
            if (more)
                more(*m_Controller);
            hero->SetActive(true);
            // Fetched anew for every hero, because a test may destroy the scene and build a second
            // one; a reference kept from the first would be stale.
            m_Input = InputMapper::get_instance();
        });
        // Settle on the ground.
        for (int i = 0; i < 5; ++i)
            Frame();
    }

    float VelocityX() const
    {
        return ScriptValue([&] { return m_Mover->get_Velocity().x; });
    }
    bool OnGround() const
    {
        return ScriptValue([&] { return m_Mover->get_State()->get_IsOnGround(); });
    }
    // Gives an empty string when the animator has no current name, which the bounce test accepts
    // once the short jump clip has run out.
    std::string Current() const
    {
        return ScriptValue([&] { return Durnex::StringToUtf8(m_Animator->CurrentName().Get()); });
    }
    // The count is a running total for the clip, so a test with earlier plays compares against a
    // number taken beforehand, as the drop-through check does.
    int32_t Plays(const Ref<E::AudioClip>& clip) const { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }
    // A touch-button press seen by the next frame only.
    void Press(bool InputMapper::*flag)
    {
        // One frame has already run when this returns, so the effect of the press can be checked
        // at once. Clearing the flag afterwards keeps a following Frame() from seeing a second
        // press.
        Script([&] { (*m_Input).*flag = true; });
        Frame();
        Script([&] { (*m_Input).*flag = false; });
    }

    // Raw engine objects shared by all the animations. The fixture owns them and frees them in
    // TearDown.
    std::vector<::Object*> m_Sprites;
    Ref<LevelSession> m_Session;
    // This and the references down to m_Input are filled by MakeHero and replaced if it is called
    // again.
    Ref<RaycastMover2D> m_Mover;
    Ref<SpriteAnimator> m_Animator;
    Ref<PlayerAttack> m_Attack;
    Ref<PlayerAnimationDriver> m_Driver;
    Ref<PlayerController> m_Controller;
    Ref<InputMapper> m_Input;
    Ref<E::AudioClip> m_Jump;
    Ref<E::AudioClip> m_AirJump;
    Ref<E::AudioClip> m_Land;
    Ref<E::AudioClip> m_Step;
    Ref<E::AudioClip> m_Strike;
};

TEST_F(PlayerControlTest, RunSpeedClosesHalfTheGapOnGroundAndAQuarterInTheAir)
{
    MakeHero();
    ASSERT_TRUE(OnGround());
    EXPECT_TRUE(m_Controller->facingRight);
    EXPECT_EQ(Plays(m_Land), 1) << "the first touch-down of the level";
    Script([&] { m_Input->rightFlag = true; });
    // The target is 6 and half the gap closes each frame: 0 + 6/2 = 3, 3 + 3/2 = 4.5, 4.5 + 1.5/2
    // = 5.25, 5.25 + 0.75/2 = 5.625.
    const float groundSpeeds[] = {3.0F, 4.5F, 5.25F, 5.625F};
    for (float expected : groundSpeeds)
    {
        Frame();
        EXPECT_NEAR(VelocityX(), expected, 1e-4F);
    }
    EXPECT_TRUE(m_Session->get_PlayerStarted()) << "running marks the start of play";

    // High above the ground: a quarter of the gap each frame.
    DestroyScene();
    // The scene took the floor with it, and none is built this time, so the hero is still falling
    // after the settling frames of MakeHero.
    m_Session = StartLevel("Level1");
    MakeWideBounds();
    MakeHero(0.0F, 40.0F);
    ASSERT_FALSE(OnGround());
    Script([&] { m_Input->leftFlag = true; });
    Frame();
    // With target -6 the first frame gives -6/4 = -1.5, and the second adds a quarter of the
    // remaining -4.5, that is -1.125, for -2.625.
    EXPECT_NEAR(VelocityX(), -1.5F, 1e-4F);
    Frame();
    EXPECT_NEAR(VelocityX(), -2.625F, 1e-4F);
    EXPECT_FALSE(m_Controller->facingRight) << "no attack cooldown: the hero turns at once";
}

TEST_F(PlayerControlTest, SurfaceZonesSetTheTargetAndRestoreWhatEachSavedOnEntry)
{
    MakeHero();
    Ref<SurfaceTrigger> sticky;
    Ref<SurfaceTrigger> slippery;
    Ref<E::BoxCollider2D> stickyBox = MakeBox("StickyZone", 0, 0.5F, 4, 2, kTriggerLayer);
    Ref<E::BoxCollider2D> slipperyBox = MakeBox("SlipperyZone", 0, 0.5F, 4, 2, kTriggerLayer);
    Script([&] {
        stickyBox->set_isTrigger(true);
        slipperyBox->set_isTrigger(true);
        sticky = stickyBox->get_ownerGameObject()->AddComponent<SurfaceTrigger>();
        slippery = slipperyBox->get_ownerGameObject()->AddComponent<SurfaceTrigger>();
        slippery->kind = static_cast<int32_t>(SurfaceKind::Slippery);
    });
    Frame();
    Ref<MoveSettings> own = m_Controller->moveSettings;
    Ref<E::Collider2D> heroBox = ScriptValue([&] { return m_Mover->GetComponent<E::BoxCollider2D>(); });
    // Enter and exit are sent by hand, so the test decides their order whatever the hero's
    // position. RequireReceiver makes a message that no handler takes show up as an error instead
    // of passing silently.
    auto send = [&](const Ref<SurfaceTrigger>& zone, const char* message) {
        Script([&] { zone->SendMessage(S(message), heroBox, E::SendMessageOptions::RequireReceiver); });
    };

    // Sticky: target 2 at the ground rate.
    send(sticky, "OnTriggerEnter2D");
    Script([&] { m_Input->rightFlag = true; });
    // From rest toward 2 at half the gap: 0 + 2/2 = 1, then 1 + 1/2 = 1.5.
    Frame();
    EXPECT_NEAR(VelocityX(), 1.0F, 1e-4F);
    Frame();
    EXPECT_NEAR(VelocityX(), 1.5F, 1e-4F);

    // Slippery on top of it: target 10 approached at 1 per second.
    send(slippery, "OnTriggerEnter2D");
    Frame();
    // The rate here is per second, not per frame: 1/60 of the gap of 8.5 is about 0.142, so the
    // speed becomes about 1.642. A per-frame share like the ground's would jump to 5.75.
    EXPECT_NEAR(VelocityX(), 1.5F + (10.0F - 1.5F) / 60.0F, 1e-4F);

    // Leave A (sticky) first, then B: each exit restores its own saved record.
    send(sticky, "OnTriggerExit2D");
    // The saved records form no stack. Sticky stored the hero's own record and slippery stored
    // sticky's, so leaving in the order of entry first brings back his own and then sticky's.
    EXPECT_EQ(m_Controller->moveSettings.Get(), own.Get()) << "A saved the hero's own record";
    send(slippery, "OnTriggerExit2D");
    EXPECT_EQ(m_Controller->moveSettings.Get(), sticky->zoneSettings.Get()) << "B saved A's settings";
    EXPECT_FLOAT_EQ(m_Controller->moveSettings->EffectiveSpeed(), 2.0F);

    // Objects without a controller are ignored.
    Ref<E::BoxCollider2D> other = MakeBox("Crate", 3, 0.5F, 1, 1, kSolidLayer);
    // The crate's collider has no PlayerController beside it, so the zone must leave the hero's
    // settings as the last exit set them.
    Script([&] { slippery->SendMessage(S("OnTriggerEnter2D"), other, E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(m_Controller->moveSettings.Get(), sticky->zoneSettings.Get());
}

TEST_F(PlayerControlTest, JumpAirJumpAndDropThrough)
{
    MakeHero();
    Press(&InputMapper::jumpFlag);
    EXPECT_GT(ScriptValue([&] { return m_Mover->get_Velocity().y; }), 0.0F);
    EXPECT_EQ(Plays(m_Jump), 1);
    EXPECT_EQ(Current(), "Jump");
    // Six frames, a tenth of a second, carry the hero clear of the floor, so the next press is
    // judged as one in the air.
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_FALSE(OnGround());
    // In the air with the air jump unused: the air jump wins.
    Press(&InputMapper::jumpFlag);
    EXPECT_EQ(Plays(m_AirJump), 1);
    EXPECT_EQ(Plays(m_Jump), 1);
    EXPECT_TRUE(ScriptValue([&] { return m_Mover->airJumpUsed; }));
    EXPECT_EQ(Current(), "AirJump");
    // After the air jump the fall shows again as soon as the hero moves down.
    for (int i = 0; i < 200 && ScriptValue([&] { return m_Mover->get_Velocity().y; }) >= 0.0F; ++i)
        Frame();
    // The loop ends on the frame in which the speed first turns downward. One more frame lets the
    // driver choose its pose from that speed.
    Frame();
    EXPECT_EQ(Current(), "Fall");
    for (int i = 0; i < 300 && !OnGround(); ++i)
        Frame();
    ASSERT_TRUE(OnGround());

    // Jump with the down key on ground: a drop through, no jump.
    const int32_t jumpsBefore = Plays(m_Jump);
    // This goes through the keyboard instead of the touch flags, since the drop depends on the
    // down key being held in the same frame as the jump key.
    SetKey(kKeyDown, true);
    SetKey(kKeySpace, true);
    Frame();
    EndInputFrame();
    SetKey(kKeySpace, false);
    SetKey(kKeyDown, false);
    // The drop sounds the jump clip once although the hero does not rise, so the sound alone
    // cannot tell the two apart; the next two checks do.
    EXPECT_EQ(Plays(m_Jump), jumpsBefore + 1);
    // The floor is on the solid layer and holds the hero up, so the drop shows in the switched-off
    // one-way platforms and not in a fall.
    EXPECT_FALSE(ScriptValue([&] { return m_Mover->get_OneWayEnabled(); })) << "dropping through";
    EXPECT_LE(ScriptValue([&] { return m_Mover->get_Velocity().y; }), 0.0F) << "no jump";
}

TEST_F(PlayerControlTest, NoTurnDuringAnAttackCooldown)
{
    MakeHero();
    // Either cooldown alone must block the turn, so they are tried one after the other: first the
    // strike's, then the shot's with the strike free again.
    Script([&] { m_Attack->canStrike = false; });
    Script([&] { m_Input->leftFlag = true; });
    Frame();
    EXPECT_TRUE(m_Controller->facingRight);
    Script([&] { m_Attack->canStrike = true; m_Attack->canShoot = false; });
    Frame();
    EXPECT_TRUE(m_Controller->facingRight);
    Script([&] { m_Attack->canShoot = true; });
    Frame();
    EXPECT_FALSE(m_Controller->facingRight) << "turns on the first frame both cooldowns are over";
    const E::Vector3 angles = ScriptValue([&] { return m_Controller->graphics->get_localEulerAngles(); });
    // Adding a full turn before the remainder makes -180 and 180 compare equal: (-180 + 360) mod
    // 360 = 180 and (180 + 360) mod 360 = 180.
    EXPECT_NEAR(std::fmod(angles.y + 360.0F, 360.0F), 180.0F, 1e-3F);
}

TEST_F(PlayerControlTest, DeathHidesTheSpriteHopsTwoUnitsAndTakesNoInput)
{
    MakeHero();
    const float startY = PositionOf(m_Mover).y;
    Script([&] { m_Session->hitPoints = 0; m_Session->KillPlayer(); });
    EXPECT_FALSE(ScriptValue([&] { return m_Controller->graphics->get_ownerGameObject()->get_activeSelf(); }));
    EXPECT_FALSE(m_Controller->controlEnabled);
    const float launch = ScriptValue([&] { return m_Mover->get_Velocity().y; });
    // A hop of height h needs v * v = 2 * h * g. Here h = 2, and the factor -1 is there because
    // the stored gravity is negative.
    EXPECT_NEAR(launch * launch, 2.0F * 2.0F * ScriptValue([&] { return m_Mover->get_ActiveParameters()->gravity; }) * -1.0F, 1e-2F);
    float top = startY;
    Script([&] { m_Input->rightFlag = true; });
    // 90 frames are 1.5 s, time for the hop up and the fall back. The right flag stays set
    // throughout, so a controller that still took input would show in the speed.
    for (int i = 0; i < 90; ++i)
    {
        Frame();
        top = std::max(top, PositionOf(m_Mover).y);
        EXPECT_NEAR(VelocityX(), 0.0F, 1e-6F) << "no run after death";
    }
    // Frame by frame the body peaks half a frame's travel short of the height.
    EXPECT_NEAR(top - startY, 2.0F - launch * kFrame * 0.5F, 0.02F);
    EXPECT_TRUE(OnGround()) << "falls back under gravity";
}

TEST_F(PlayerControlTest, IdleAtATenthSprintAboveItAndSprintStartsAgainAfterItEnds)
{
    MakeHero();
    EXPECT_EQ(Current(), "Idle");
    EXPECT_TRUE(m_Animator->loop);
    // With control off, the controller does not steer the speed toward its own target, and the
    // values written to the mover are what the driver sees. The limit is exclusive: 0.1 still
    // idles, 0.11 runs.
    Script([&] { m_Controller->controlEnabled = false; });
    Script([&] { m_Mover->velocity.x = 0.1F; });
    Frame();
    EXPECT_EQ(Current(), "Idle");
    Script([&] { m_Mover->velocity.x = 0.11F; });
    Frame();
    EXPECT_EQ(Current(), "Sprint");
    EXPECT_FALSE(m_Animator->loop);
    // Three frames at 12 per second run 0.25 s; a new run starts right after.
    int endings = 0;
    bool endedLastFrame = false;
    // 40 frames are 0.67 s, enough for two runs of 15 frames to end and a third to begin.
    for (int i = 0; i < 40; ++i)
    {
        // Written again before each frame so that the speed stays above the limit whatever the
        // mover did with it in the last one.
        Script([&] { m_Mover->velocity.x = 0.11F; });
        Frame();
        const bool playing = ScriptValue([&] { return m_Animator->IsPlaying(S("Sprint")); });
        // One frame without the clip is allowed at the end of a run; two in a row would mean the
        // driver was late in starting it again.
        EXPECT_FALSE(!playing && endedLastFrame) << "started again on the first frame after it ended";
        if (!playing)
            ++endings;
        endedLastFrame = !playing;
    }
    EXPECT_GE(endings, 2) << "runs once, not looping";
    EXPECT_EQ(Current(), "Sprint");
}

TEST_F(PlayerControlTest, AStrikeShowsOnceSoundsOnceAndOpensTheHitWindow)
{
    MakeHero();
    Press(&InputMapper::attackFlag);
    EXPECT_EQ(Current(), "Strike");
    EXPECT_TRUE(m_Driver->striking);
    EXPECT_EQ(Plays(m_Strike), 1);
    EXPECT_EQ(m_Controller->strikeCount, 1);
    const int32_t frameBefore = m_Animator->frameIndex;
    // Attack again while the strike shows (before its frame event starts the cooldown).
    Script([&] { m_Driver->StartStrike(); });
    // The direct call to StartStrike must do nothing while striking is set: neither the sound nor
    // the picture index may change.
    EXPECT_EQ(Plays(m_Strike), 1) << "no second strike sound";
    EXPECT_EQ(m_Animator->frameIndex, frameBefore) << "not restarted";
    // The strike's event sits about 5 frames in, so 8 frames pass it while the clip of 4 pictures,
    // 20 frames long, is still showing.
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_FALSE(m_Attack->canStrike) << "the frame event opened the hit window";
    // Together with the 8 above this makes 38 frames, well past the end of the strike, so the
    // driver has had time to clear its flag and go back to the ground choice.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(m_Driver->striking) << "cleared once the animator moved on";
    EXPECT_EQ(Current(), "Idle");
}

TEST_F(PlayerControlTest, DeathPlaysOnceAndNothingReplacesIt)
{
    MakeHero();
    Script([&] { m_Session->hitPoints = 0; m_Session->KillPlayer(); });
    EXPECT_EQ(Current(), "Death");
    // Two seconds, while the clip lasts 0.25 s. A looping death, or an idle chosen afterwards,
    // would leave the animator with an animation.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_FALSE(ScriptValue([&] { return m_Animator->HasAnimation(); })) << "ran once and ended, nothing after";
}

TEST_F(PlayerControlTest, TheAttachmentsAreMadeBThenAThenCAtTheHeroAndRideUnderIt)
{
    Ref<E::GameObject> prefabs[3];
    Script([&] {
        const char* names[] = {"AttachmentA", "AttachmentB", "AttachmentC"};
        for (int i = 0; i < 3; ++i)
        {
            prefabs[i] = Durnex::New<E::GameObject>(S(names[i]));
            // The prefabs get a far-off position and a tilt of 45 degrees on purpose: copies that
            // kept the prefab's own pose would fail the checks on position and rotation below.
            prefabs[i]->get_transform()->set_position(E::Vector3{-20, -20, 0});
            prefabs[i]->get_transform()->set_rotation(E::Quaternion::FromEulerDegrees(E::Vector3{0, 0, 45}));
        }
    });
    MakeHero(3.0F, 0.5F, [&](PlayerController& controller) {
        controller.attachmentA = prefabs[0];
        controller.attachmentB = prefabs[1];
        controller.attachmentC = prefabs[2];
    });
    Script([&] {
        Ref<E::Transform> hero = m_Controller->get_transform();
        // After the "Graphics" child, in the order they were made.
        ASSERT_EQ(hero->get_childCount(), 4);
        const char* expected[] = {"AttachmentB", "AttachmentA", "AttachmentC"};
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<E::Transform> made = hero->GetChild(i + 1);
            // rfind with position 0 tests for a prefix, since a copy's name may carry a suffix
            // after the prefab's name.
            EXPECT_EQ(Durnex::StringToUtf8(made->get_ownerGameObject()->get_name()).rfind(expected[i], 0), 0U) << i;
            EXPECT_FALSE(E::Object::op_Equality(made->get_ownerGameObject(), prefabs[i])) << "copies, not the prefabs";
            const E::Vector3 local = made->get_localPosition();
            EXPECT_NEAR(local.x, 0.0F, 1e-4F) << "made at the hero's position";
            EXPECT_NEAR(local.y, 0.0F, 1e-4F);
            EXPECT_NEAR(made->get_eulerDegrees().z, 0.0F, 1e-3F) << "with no rotation";
        }
        // They ride along.
        hero->set_position(E::Vector3{7, 2, 0});
        EXPECT_NEAR(hero->GetChild(1)->get_position().x, 7.0F, 1e-4F);
    });
}

TEST_F(PlayerControlTest, LevelCompletedRunsRightOrStopsInTheFinalArea)
{
    MakeHero();
    // The hero is turned left first, so that facing right afterwards can only come from the
    // completion signal.
    Script([&] { m_Controller->Flip(); });
    ASSERT_FALSE(m_Controller->facingRight);
    Script([&] { LevelSession::LevelCompleted.Raise(); });
    EXPECT_TRUE(m_Controller->facingRight);
    EXPECT_FALSE(m_Controller->controlEnabled);
    // The full speed is there at once, without the easing of a normal run, and no frame has passed
    // since the signal.
    EXPECT_FLOAT_EQ(VelocityX(), 6.0F);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FLOAT_EQ(VelocityX(), 6.0F) << "nothing slows the run";

    // The handler is called directly this time and reads the area name again, so the run started
    // by the first signal is stopped.
    Script([&] { m_Session->set_AreaName(S(GameNames::kFinalArea)); m_Controller->OnLevelCompleted(); });
    EXPECT_FLOAT_EQ(VelocityX(), 0.0F);
}
TEST_F(PlayerControlTest, AShotShowsItsPoseUntilTheAnimatorMovesOn)
{
    MakeHero();
    Script([&] { m_Session->charges = 1; });
    Press(&InputMapper::rangedFlag);
    EXPECT_EQ(m_Session->get_Charges(), 0);
    EXPECT_TRUE(m_Driver->shooting);
    EXPECT_EQ(Current(), "Shoot");
    // Moving does not replace the pose while it shows.
    Script([&] { m_Mover->velocity.x = 3.0F; m_Controller->controlEnabled = false; });
    Frame();
    EXPECT_EQ(Current(), "Shoot");
    // The pose's 0.25 s end; the next frame's choice is the run.
    for (int i = 0; i < 14 && m_Driver->shooting; ++i)
    {
        // Written before each frame to keep the hero moving. The press, the frame above and these
        // 14 make 16, just over the 15 that the pose lasts.
        Script([&] { m_Mover->velocity.x = 3.0F; });
        Frame();
    }
    EXPECT_FALSE(m_Driver->shooting);
    // The flag clears in one frame and the run is chosen in the next, so one more moving frame is
    // needed before the name changes.
    Script([&] { m_Mover->velocity.x = 3.0F; });
    Frame();
    EXPECT_EQ(Current(), "Sprint");
}

// An animator without the strike and the shot poses: a press warns and the
// per-frame choice goes on rather than waiting for a pose that never shows.
TEST_F(PlayerControlTest, AMissingStrikeOrShotPoseDoesNotFreezeTheChoice)
{
    MakeHero();
    Script([&] {
        m_Session->charges = 1;
        Ref<Durnex::Array<Ref<SpriteFrameAnimation>>> all = m_Animator->animations;
        // The length relies on MakeHero giving exactly one Strike and one Shoot: 8 animations
        // become 6 and every slot is filled.
        auto kept = Durnex::Array<Ref<SpriteFrameAnimation>>::New(all->Length() - 2);
        int32_t next = 0;
        for (int32_t i = 0; i < all->Length(); ++i)
        {
            const std::string name = Durnex::StringToUtf8((*all)[i]->name.Get());
            if (name != "Strike" && name != "Shoot")
                (*kept)[next++] = (*all)[i];
        }
        m_Animator->animations = kept;
    });
    struct Case
    {
        const char* pose;
        bool InputMapper::*flag;
        bool PlayerAnimationDriver::*showing;
    };
    // Pointers to members let one loop drive both poses: the input flag to press, and the driver
    // flag that must not stay set when its pose cannot be shown.
    const Case cases[] = {{"Strike", &InputMapper::attackFlag, &PlayerAnimationDriver::striking},
                          {"Shoot", &InputMapper::rangedFlag, &PlayerAnimationDriver::shooting}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pose);
        // The warnings are counted before the press, so an earlier one with the same text cannot
        // satisfy the check.
        const size_t warningsBefore = m_Log->CountContaining("cannot show '" + std::string(c.pose) + "'");
        Press(c.flag);
        EXPECT_GT(m_Log->CountContaining("cannot show '" + std::string(c.pose) + "'"), warningsBefore);
        EXPECT_FALSE((*m_Driver).*c.showing);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Current(), "Idle") << "the ground choice resumes";
    }
    EXPECT_EQ(m_Session->get_Charges(), 0) << "the shot itself still went";
}

TEST_F(PlayerControlTest, ABounceKeepsTheJumpPoseUntilTheFallStarts)
{
    MakeHero();
    // The signal is raised without a pad, so the hero gets the pose but no speed and stays on the
    // floor. That isolates the rule that the ground choice must not replace a bounce.
    Script([&] { BouncePad::Launched.Raise(); });
    EXPECT_TRUE(m_Driver->bounced);
    EXPECT_EQ(Current(), "Jump");
    Frame();
    ASSERT_TRUE(OnGround()) << "still on ground in the frame of the bounce";
    EXPECT_EQ(Current(), "Jump") << "the ground rules leave the bounce pose";
    // Now he really rises, so the rest of the test can watch the pose until the fall takes over.
    Script([&] { m_Mover->SetVelocityYForHeight(3.0F); });
    for (int i = 0; i < 200 && ScriptValue([&] { return m_Mover->get_Velocity().y; }) >= 0.0F; ++i)
    {
        Frame();
        if (ScriptValue([&] { return m_Mover->get_Velocity().y; }) >= 0.0F)
        {
            // The jump clip lasts 2/12 s and may run out before the top of the rise, so an empty
            // name is fine; any other pose is not.
            EXPECT_TRUE(Current() == "Jump" || Current().empty()) << Current();
        }
    }
    Frame();
    EXPECT_EQ(Current(), "Fall");
    EXPECT_FALSE(m_Driver->bounced);
}

TEST_F(PlayerControlTest, FootstepsComeAboutEveryThirdOfASecondWhileRunningOnGround)
{
    MakeHero();
    Script([&] { m_Input->rightFlag = true; });
    Run(1.0F);
    // At about a third of a second between steps, one second holds 3, or 4 when the first comes at
    // once, so both counts pass.
    const int32_t steps = Plays(m_Step);
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 4);
    Script([&] { m_Input->rightFlag = false; });
    Run(1.0F);
    // The count was taken as the flag was released, so the frames in which the hero slows down
    // must not add a step either.
    EXPECT_EQ(Plays(m_Step), steps) << "no steps while standing";
}
} // namespace
} // namespace GameTest::PlayerControlTests
