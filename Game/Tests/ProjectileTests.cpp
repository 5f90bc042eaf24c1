// The thrown projectile over the real 2D physics: the fixed arc, the aimed
// throw, ground bounces up to the detonation with its message, effect and
// removal, the fuse, and walls. The guided shots on the game clock: straight
// and steering flight toward a point or the player, the turn limit, the
// lifetime and the hit with its sound and pooled effect.
#include <cmath>
#include <functional>
#include <type_traits>
#include "Game/Core/EffectPool.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/HomingShot.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace GameTest::ProjectileTests
{
namespace
{
// What a test varies about a throw. Designated initialisers name just the fields that matter, and
// Throw copies the values onto the component before it wakes.
struct ShotSetup
{
    float x = 0.0F;
    float y = 0.0F;
    // The default arc follows from this value: a rise of 2 units needs a launch speed of sqrt(2 *
    // 20 * 2), about 8.94.
    float gravity = 20.0F;
    int32_t facing = 1;
    bool aimAtPlayer = false;
    bool useFuse = false;
    float fuseTime = 2.0F;
    bool explodeOnWall = false;
};

// Sets up a level with a one-entry effect pool and throws real projectiles into it. Outcomes are
// read from the shot's fields while it lives, and from the message log and the pool's counter once
// it is gone.
class ProjectileTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        MakePool();
    }

    // The level's pooled blast, started by a frame.
    void MakePool()
    {
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Effects"));
            m_Pool = holder->AddComponent<EffectPool>();
            m_Pool->entries = EffectPool::Entries::New(1);
            Ref<EffectPoolEntry> entry = Durnex::New<EffectPoolEntry>();
            // This name is the link to the shots: Throw writes the same string into
            // detonateEffect.
            entry->name = S("Blast");
            entry->poolSize = 1;
            Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S("BlastPrefab"));
            prefab->AddComponent<MessageRecorder>();
            entry->prefab = prefab;
            (*m_Pool->entries)[0] = entry;
        });
        // The pool has to start before the first detonation asks it for an effect.
        Frame();
    }

    // Returns a shot that is awake but not started. The caller's next frame starts it, and a frame
    // of zero length shows the launch values before gravity changes them.
    Ref<BallisticProjectile> Throw(const ShotSetup& setup)
    {
        Ref<BallisticProjectile> shot;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Shot"));
            holder->SetActive(false);
            // The shot's layer is outside groundMask, so its probes do not find its own box.
            holder->set_layer(kBodyLayer);
            holder->get_transform()->set_position(E::Vector3{setup.x, setup.y, 0});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{0.2F, 0.2F});
            shot = holder->AddComponent<BallisticProjectile>();
            shot->groundMask = E::LayerMask{kSolidMask};
            shot->useGravity = true;
            shot->gravity = setup.gravity;
            // Without snapping, the shot starts at the height the test gives, which the arc and
            // wall distances rely on.
            shot->snapToGround = false;
            shot->set_Facing(setup.facing);
            shot->aimAtPlayer = setup.aimAtPlayer;
            shot->useFuse = setup.useFuse;
            shot->fuseTime = setup.fuseTime;
            shot->explodeOnWall = setup.explodeOnWall;
            shot->detonateEffect = S("Blast");
            // Sits on the shot's own object to hear the explode message; its entries go to a
            // shared list that outlives the object.
            holder->AddComponent<MessageLog>();
            holder->SetActive(true);
        });
        return shot;
    }
    // Reads the log shared by the MessageLog components, so the count covers the shots thrown
    // since the last reset and still works after this shot is destroyed. A test that throws
    // several shots in a loop has to reset the log between them.
    static std::vector<std::string> Messages(const Ref<BallisticProjectile>& shot)
    {
        std::vector<std::string> names;
        for (const MessageLog::Entry& entry : MessageLog::All())
            if (entry.name == GameNames::kExplodeMessage)
                names.push_back(entry.name);
        (void)shot;
        return names;
    }
    // Reads the running counter of the pool's single entry. It is not reset by a detonation, so
    // tests with several shots compare differences.
    int32_t BlastsShown() { return ScriptValue([&] { return (*m_Pool->entries)[0]->counter; }); }

    Ref<LevelSession> m_Session;
    Ref<EffectPool> m_Pool;
};

TEST_F(ProjectileTest, TheDefaultArcRisesTwoUnitsAtSpeedTwoInTheFacing)
{
    for (const int32_t facing : {1, -1})
    {
        SCOPED_TRACE(facing);
        // Clears away the previous pass's shot, so that the second facing starts in an empty
        // scene.
        DestroyScene(false);
        // Low, where positions are fine enough to measure the velocity from.
        Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 3, .facing = facing});
        const float startY = 3.0F;
        float apex = startY;
        // Started in a frame without time: the launch velocity as set.
        m_Clock->Frame(0.0F);
        EXPECT_FLOAT_EQ(shot->velocity.x, 2.0F * static_cast<float>(facing));
        EXPECT_NEAR(shot->velocity.y * shot->velocity.y / (2.0F * 20.0F), 2.0F, 1e-4F) << "the apex of the launch speed";
        // 250 frames of 0.002 s cover 0.5 s. The top is reached after 8.94 / 20, about 0.45 s, so
        // the loop passes it, and the small step keeps the integration error within the 0.02
        // allowed below.
        for (int i = 0; i < 250; ++i)
        {
            m_Clock->Frame(0.002F);
            apex = std::max(apex, ScriptValue([&] { return shot->get_transform()->get_position().y; }));
        }
        EXPECT_NEAR(apex - startY, 2.0F, 0.02F) << "flown in fine steps";
    }
}

TEST_F(ProjectileTest, AnAimedThrowLandsOnThePlayerAfterItsFlightTime)
{
    // The player must be registered before the shot starts, because the aim is taken from its
    // position at launch.
    Script([&] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->get_transform()->set_position(E::Vector3{4, 52, 0});
        m_Session->RegisterPlayer(hero->get_transform());
    });
    // Thrown from (0, 0) at (4, 2), lifted clear of the empty ground probe.
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 50, .gravity = 10.0F, .aimAtPlayer = true});
    // Started in a frame without time: the launch velocity is the aim.
    m_Clock->Frame(0.0F);
    Script([&] {
        const E::Vector3 aim = shot->AimVelocity();
        // The offset is (4, 2) and gravity is 10. A flight time of 1 s gives x = 4 / 1 = 4, and y
        // = 2 / 1 + 10 * 1 / 2 = 7, the extra 5 making up for the fall on the way.
        EXPECT_NEAR(aim.x, 4.0F, 1e-5F);
        EXPECT_NEAR(aim.y, 7.0F, 1e-5F);
        EXPECT_NEAR(aim.z, 0.0F, 1e-5F);
    });
    EXPECT_NEAR(shot->velocity.x, 4.0F, 1e-5F);
    EXPECT_NEAR(shot->velocity.y, 7.0F, 1e-5F);
}

TEST_F(ProjectileTest, TheThirdGroundContactDetonatesItWithTheMessageAndThePooledEffect)
{
    MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 0.5F});
    int contacts = 0;
    // Native turns null once the engine object is destroyed, which ends the loop. The limit of 400
    // frames stops the test from hanging if no detonation comes.
    for (int i = 0; i < 400 && Native(shot) != nullptr; ++i)
    {
        Frame();
        if (Native(shot) == nullptr)
            break;
        // Copied while the shot still exists. The third contact destroys it within its frame, so
        // the last value that can be read is 2.
        contacts = shot->bounces;
        if (contacts < 3)
        {
            EXPECT_TRUE(Messages(shot).empty());
        }
    }
    EXPECT_EQ(contacts, 2) << "the frame after the second contact was its last: the third detonated it";
    EXPECT_EQ(Messages(shot).size(), 1U);
    EXPECT_EQ(BlastsShown(), 1);
    EXPECT_EQ(Native(shot), nullptr);
}

TEST_F(ProjectileTest, AFuseIgnoresGroundContactsUntilItBurnsDown)
{
    MakeBox("Ground", 0, -0.5F, 60, 1, kSolidLayer);
    Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 0.5F, .useFuse = true, .fuseTime = 4.0F});
    Run(3.9F);
    ASSERT_NE(Native(shot), nullptr);
    // More than three contacts would have ended a shot without a fuse, so this shows that the fuse
    // replaces the count and does not merely come first.
    EXPECT_GT(shot->bounces, 3);
    EXPECT_TRUE(Messages(shot).empty());
    // Takes the clock from 3.9 s to 4.1 s, past the 4 s fuse.
    Run(0.2F);
    EXPECT_EQ(Native(shot), nullptr);
    EXPECT_EQ(Messages(shot).size(), 1U);
}

TEST_F(ProjectileTest, AWallTurnsItToTheWallBounceSpeedOrDetonatesIt)
{
    for (const bool explode : {false, true})
    {
        SCOPED_TRACE(explode);
        DestroyScene(false);
        // The message log outlives the scene, so entries of the previous pass would be counted
        // again without this.
        MessageLog::Reset();
        // The pool went with the destroyed scene, and m_Pool would still point at the old one.
        MakePool();
        // The wall's right face is at x = -1. The shot is 0.2 wide, so it touches with its centre
        // at -0.9.
        MakeBox("Wall", -1.5F, 50, 1, 10, kSolidLayer);
        Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 50, .facing = -1, .explodeOnWall = explode});
        shot->wallBounceSpeed = 1.25F;
        Frame();
        // Set after the first frame because the start writes its own launch speed. At -6 the shot
        // covers 0.12 a frame and reaches the wall in about eight, well within the 30 allowed. The
        // speed also differs from the bounce speed, so keeping or mirroring it would be noticed.
        shot->velocity.x = -6.0F;
        for (int i = 0; i < 30 && Native(shot) != nullptr && shot->facing == -1; ++i)
            Frame();
        if (explode)
        {
            // One more frame lets a requested destruction complete before the native object is
            // checked.
            Frame();
            EXPECT_EQ(Native(shot), nullptr);
            EXPECT_EQ(Messages(shot).size(), 1U);
        }
        else
        {
            // Must be an ASSERT: the next lines read fields of the shot.
            ASSERT_NE(Native(shot), nullptr);
            EXPECT_EQ(shot->facing, 1);
            EXPECT_FLOAT_EQ(shot->velocity.x, 1.25F);
        }
    }
}

TEST_F(ProjectileTest, AWallAndABurntOutFuseInTheSameFrameDetonateItOnce)
{
    MakeBox("Wall", -1.5F, 50, 1, 10, kSolidLayer);
    // Its front edge a hair from the wall, the fuse all but out: both end it in its first step.
    Ref<BallisticProjectile> shot =
        Throw({.x = -0.895F, .y = 50, .facing = -1, .useFuse = true, .fuseTime = 0.001F, .explodeOnWall = true});
    Frame();
    Frame();
    EXPECT_EQ(Native(shot), nullptr);
    EXPECT_EQ(Messages(shot).size(), 1U) << "one explosion, not one per cause";
    EXPECT_EQ(BlastsShown(), 1);
}

TEST_F(ProjectileTest, ADeflectTurnsOnlyADeflectableProjectileAndSendsItTowardNegativeX)
{
    struct Case
    {
        bool deflectable;
        int32_t facing;
        float speed;
        int32_t facingAfter;
        float speedAfter;
    };
    // The new speed is the negated product of speed and facing, both read
    // after the turn: either way it ends up moving toward -x.
    const Case cases[] = {{false, 1, 2.0F, 1, 2.0F}, {true, 1, 2.0F, -1, -2.0F}, {true, -1, -2.0F, 1, -2.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.deflectable << " " << c.facing);
        DestroyScene(false);
        Ref<BallisticProjectile> shot = Throw({.x = 0, .y = 50, .facing = c.facing});
        m_Clock->Frame(0.0F);
        // Written after the zero frame, since the start would overwrite the speed.
        shot->deflectable = c.deflectable;
        shot->velocity.x = c.speed;
        Script([&] { shot->SendMessage(S("Deflect"), E::SendMessageOptions::RequireReceiver); });
        EXPECT_EQ(shot->facing, c.facingAfter);
        EXPECT_FLOAT_EQ(shot->velocity.x, c.speedAfter);
    }
}

// A guided shot on an object with a "Graphics" child, set up as its spawner
// does before it wakes.
struct GuidedSetup
{
    E::Vector3 at{};
    // Read for a SeekingShot alone. A HomingShot takes its goal from the player registered with
    // the session.
    E::Vector3 target{};
    bool steer = false;
    bool rotateGraphics = false;
    float speed = 5.0F;
    float lifetime = 10.0F;
};

// Adds the two guided shots to the projectile fixture. Fire builds and starts one, MakePlayer
// gives homing shots something to follow, and the small readers return position and angles while
// the shot exists.
class GuidedShotTest : public ProjectileTest
{
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Launch = MakeClip("Launch", 0.1F);
        m_HitSound = MakeClip("HitSound", 0.1F);
    }

    // Works for both shot types, since they share the field names set here. The optional callback
    // runs after the common values and before activation, so it can override them or set fields
    // that one type alone has.
    template<class Shot>
    Ref<Shot> Fire(const GuidedSetup& setup, const std::function<void(Shot&)>& more = {})
    {
        Ref<Shot> shot;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Shot"));
            holder->SetActive(false);
            holder->get_transform()->set_position(setup.at);
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            // The false keeps the child's local placement, so it sits at the shot's origin and
            // follows its rotation.
            graphics->get_transform()->SetParent(holder->get_transform(), false);
            shot = holder->AddComponent<Shot>();
            shot->steer = setup.steer;
            shot->rotateGraphics = setup.rotateGraphics;
            shot->straightSpeed = setup.speed;
            // Both speeds get the same value, so a test's distances hold whether the shot steers
            // or not.
            shot->steerSpeed = setup.speed;
            shot->lifetime = setup.lifetime;
            shot->launchSound = m_Launch;
            shot->hitSound = m_HitSound;
            shot->soundVolume = 0.4F;
            // Decided at compile time, so a shot type without a target field still compiles.
            if constexpr (std::is_same_v<Shot, SeekingShot>)
                shot->target = setup.target;
            if (more)
                more(*shot);
            holder->SetActive(true);
        });
        // Started in a frame without time.
        m_Clock->Frame(0.0F);
        return shot;
    }
    // Registered as its transform, or as its game object.
    Ref<E::Transform> MakePlayer(E::Vector3 at, bool asGameObject = false)
    {
        Ref<E::Transform> hero;
        Script([&] {
            hero = Durnex::New<E::GameObject>(S("Hero"))->get_transform();
            hero->set_position(at);
            if (asGameObject)
                m_Session->RegisterPlayer(hero->get_ownerGameObject());
            else
                m_Session->RegisterPlayer(hero);
        });
        return hero;
    }
    static E::Vector3 Position(const Ref<E::Component>& shot)
    {
        return ScriptValue([&] { return shot->get_transform()->get_position(); });
    }
    static float BodyDegrees(const Ref<E::Component>& shot)
    {
        return ScriptValue([&] { return shot->get_transform()->get_eulerDegrees().z; });
    }
    static float GraphicsDegrees(const Ref<E::Component>& shot)
    {
        // Reads the child's world angle, which includes the body's rotation. An upright sprite on
        // a turned body therefore means that the child was turned back.
        return ScriptValue([&] { return shot->get_transform()->Find(S(GameNames::kGraphicsChild))->get_eulerDegrees().z; });
    }
    // Degrees folded into -180..180.
    static float Folded(float degrees) { return std::remainder(degrees, 360.0F); }
    int32_t Plays(const Ref<E::AudioClip>& clip) { return FakeAudioSources::Get().PlaysOf(IdOf(clip)); }

    Ref<E::AudioClip> m_Launch;
    Ref<E::AudioClip> m_HitSound;
};

void ExpectAt(E::Vector3 actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3F);
    EXPECT_NEAR(actual.y, y, 1e-3F);
}

TEST_F(GuidedShotTest, AStraightSeekingShotKeepsItsStartDirectionPastTheTarget)
{
    for (const bool rotateGraphics : {false, true})
    {
        SCOPED_TRACE(rotateGraphics);
        // The play counts carry over between passes, and the launch is expected exactly once in
        // each.
        FakeAudioSources::Get().Clear();
        Ref<SeekingShot> shot = Fire<SeekingShot>({.target = E::Vector3{3, 4, 0}, .rotateGraphics = rotateGraphics});
        // The target (3, 4) is 5 units away, which gives the direction (0.6, 0.8) and an angle of
        // about 53.13 degrees.
        EXPECT_NEAR(shot->direction.x, 0.6F, 1e-5F);
        EXPECT_NEAR(shot->direction.y, 0.8F, 1e-5F);
        EXPECT_EQ(Plays(m_Launch), 1);
        EXPECT_NEAR(FakeAudioSources::Get().VolumeOfLatest(IdOf(m_Launch)), 0.4F, 1e-5F);
        EXPECT_NEAR(Folded(BodyDegrees(shot)), 0.0F, 1e-3F) << "only a steering shot turns its body";
        EXPECT_NEAR(Folded(GraphicsDegrees(shot)), rotateGraphics ? 53.1301F : 0.0F, 1e-2F);
        Run(1.0F);
        ExpectAt(Position(shot), 3, 4);
        // At speed 5 the first second ends on the target itself. The next one must carry the shot
        // just as far beyond it, to (6, 8), with no stop or turn.
        Run(1.0F);
        ExpectAt(Position(shot), 6, 8);
        DestroyScene(false);
    }
}

TEST_F(GuidedShotTest, ASteeringSeekingShotFliesAlongItsTurnedBodyWithTheSpriteUprightUnlessItTurnsToo)
{
    for (const bool rotateGraphics : {false, true})
    {
        SCOPED_TRACE(rotateGraphics);
        Ref<SeekingShot> shot = Fire<SeekingShot>(
            {.at = E::Vector3{1, 1, 0}, .target = E::Vector3{1, 11, 0}, .steer = true, .rotateGraphics = rotateGraphics});
        EXPECT_NEAR(Folded(BodyDegrees(shot)), 90.0F, 1e-3F) << "the whole body turns at start";
        // The target is 10 units straight above, so after one second at speed 5 the shot is
        // halfway there, at (1, 6), and still has a clear heading.
        Run(1.0F);
        ExpectAt(Position(shot), 1, 6);
        EXPECT_NEAR(Folded(BodyDegrees(shot)), 90.0F, 1e-2F);
        // Reset to upright every frame, or turned with the body.
        EXPECT_NEAR(Folded(GraphicsDegrees(shot)), rotateGraphics ? 90.0F : 0.0F, 1e-2F);
        DestroyScene(false);
    }
}

TEST_F(GuidedShotTest, AHomingShotSteersAfterThePlayerAtMostThreeHundredDegreesASecond)
{
    Ref<E::Transform> hero = MakePlayer(E::Vector3{100, 0, 0});
    // With speed 0 the shot stays at the origin, so the wanted heading changes when the player
    // moves and not through its own flight.
    Ref<HomingShot> shot = Fire<HomingShot>({.steer = true, .speed = 0.0F});
    EXPECT_NEAR(Folded(BodyDegrees(shot)), 0.0F, 1e-3F);
    // The player now stands straight above: a quarter turn away.
    Script([&] { hero->set_position(E::Vector3{0, 100, 0}); });
    std::vector<float> angles;
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        angles.push_back(Folded(BodyDegrees(shot)));
    }
    // 0.02 s frames: 6 degrees each (never more), until the heading is reached.
    float previous = 0.0F;
    // A turn of 90 degrees at 300 a second and 0.02 s a frame takes 15 frames of 6 degrees. The
    // first 14 are full steps; the last may be shortened by rounding, so it is left to the check
    // on the final angle.
    for (size_t i = 0; i < 14; ++i)
    {
        EXPECT_LE(angles[i] - previous, 6.0F + 1e-3F) << i;
        EXPECT_GT(angles[i] - previous, 5.9F) << i;
        previous = angles[i];
    }
    EXPECT_NEAR(angles.back(), 90.0F, 1e-2F);
}

TEST_F(GuidedShotTest, AStraightHomingShotAimsWhereThePlayerWasAtItsStart)
{
    Ref<E::Transform> hero = MakePlayer(E::Vector3{0, -8, 0}, true);
    Ref<HomingShot> shot = Fire<HomingShot>({.speed = 4.0F});
    // Moved after the start. The shot must still fly down toward (0, -8) and cover 4 of those
    // units in the second that follows.
    Script([&] { hero->set_position(E::Vector3{50, 50, 0}); });
    Run(1.0F);
    ExpectAt(Position(shot), 0, -4);
}

TEST_F(GuidedShotTest, ARunOutLifetimeExpiresSilentlyAndAHitSoundsAndShowsItsEffect)
{
    MakePlayer(E::Vector3{10, 0, 0});
    struct Case
    {
        const char* what;
        bool homing;
        bool hit;
        const char* hitEffect;
        int32_t hitPlays;
        int32_t effects;
    };
    const Case cases[] = {
        {"seeking, expired", false, false, "", 0, 0},     {"seeking, hit", false, true, "", 1, 0},
        {"homing, expired", true, false, "Blast", 0, 0},  {"homing, hit", true, true, "Blast", 1, 1},
        {"homing, hit without effect", true, true, "", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeAudioSources::Get().Clear();
        // The pool lives through the whole loop and its counter keeps rising, so each case looks
        // at the increase.
        const int32_t blastsBefore = BlastsShown();
        Ref<E::DurnexBehaviour> shot;
        if (c.homing)
            shot = Fire<HomingShot>({.at = E::Vector3{0, 2, 0}, .lifetime = 0.09F}, [&](HomingShot& homing) { homing.hitEffect = S(c.hitEffect); });
        else
            shot = Fire<SeekingShot>({.at = E::Vector3{0, 2, 0}, .target = E::Vector3{5, 2, 0}, .lifetime = 0.09F});
        if (c.hit)
        {
            // Sent before any frame with time in it, so the shot is still at its launch point (0,
            // 2), where the effect is expected further down.
            Script([&] { shot->get_ownerGameObject()->SendMessage(S("Hit"), E::SendMessageOptions::RequireReceiver); });
            Frame();
            EXPECT_EQ(Native(shot), nullptr);
        }
        else
        {
            // 0.09 s of life: five frames fly, the sixth finds it below zero.
            for (int i = 0; i < 5; ++i)
                Frame();
            EXPECT_NE(Native(shot), nullptr);
            Frame();
            EXPECT_EQ(Native(shot), nullptr);
        }
        EXPECT_EQ(Plays(m_HitSound), c.hitPlays);
        EXPECT_EQ(BlastsShown() - blastsBefore, c.effects);
        if (c.effects > 0)
        {
            // The pooled object outlives the shot, so its position can be read after the shot is
            // gone.
            const E::Vector3 shown = ScriptValue([&] { return (*m_Pool->entries)[0]->current->get_transform()->get_position(); });
            ExpectAt(shown, 0, 2);
        }
    }
}

// The player destroyed by another script while a steering shot is on its
// way: it flies straight on as it headed, nothing logged, and expires.
TEST_F(GuidedShotTest, ASteeringHomingShotWhosePlayerIsDestroyedFliesStraightOnWithoutErrors)
{
    Ref<E::Transform> hero = MakePlayer(E::Vector3{0, 100, 0});
    Ref<HomingShot> shot = Fire<HomingShot>({.steer = true, .speed = 2.0F, .lifetime = 2.0F});
    Run(0.2F);
    const float heading = Folded(BodyDegrees(shot));
    EXPECT_NEAR(heading, 90.0F, 1e-2F) << "launched toward the player above";
    // Destroy takes effect at the end of a frame, hence the Frame before the position is recorded
    // as the new starting point.
    Script([&] { E::Object::Destroy(hero->get_ownerGameObject()); });
    Frame();
    const E::Vector3 from = Position(shot);
    ScriptComponentTest::LoggedExceptions().clear();
    // Exceptions in engine callbacks are logged rather than passed on to the test, so they are
    // recorded here. The writer is global and is taken out again right after the stretch under
    // test.
    SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
    Run(1.0F);
    SetScriptExceptionEntryWriter(nullptr);
    EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
    EXPECT_NEAR(Folded(BodyDegrees(shot)), heading, 1e-2F) << "no turn";
    ExpectAt(Position(shot), from.x, from.y + 2.0F);
    // With the 0.22 s before it and the second just flown, this adds up to more than the lifetime
    // of 2 s.
    Run(1.0F);
    EXPECT_FALSE(ScriptValue([&] { return static_cast<bool>(shot); })) << "its lifetime still runs out";
}

TEST_F(GuidedShotTest, AHomingShotWithoutARegisteredPlayerFailsWithANullReference)
{
    // The exceptions the engine's callbacks log.
    ScriptComponentTest::LoggedExceptions().clear();
    // Installed before Fire, because the start that raises the exception runs in the zero frame
    // inside Fire.
    SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
    Ref<HomingShot> shot = Fire<HomingShot>({});
    SetScriptExceptionEntryWriter(nullptr);
    EXPECT_EQ(Plays(m_Launch), 0) << "the start ended where it read the player";
    // An ASSERT, since the next line reads the first entry.
    ASSERT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1U);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, IdOf(shot)) << "raised by the shot's start";
    // Without a launch direction it stays where it was spawned.
    Run(0.2F);
    ExpectAt(Position(shot), 0, 0);
}
} // namespace
} // namespace GameTest::ProjectileTests
