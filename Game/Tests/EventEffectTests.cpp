// The event-driven effect components on the game clock, over the engine's
// own particle systems (stepped after each game frame as the player loop
// steps them) and the sprite animator: the boss attack's bursts, the story's
// emission stop, the notice of particles dying out, the event sprites, the
// signalled animation, the controller-only renderer and the bobbing hint.
#include <cmath>
#include <functional>
#include <type_traits>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameAliases.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Game/Tests/ParticleFrameBench.h"
#include "Game/View/BobbingHint.h"
#include "Game/View/BossAttackSprite.h"
#include "Game/View/ControllerOnlyRenderer.h"
#include "Game/View/EventSprites.h"
#include "Game/View/ParticleBurst.h"
#include "Game/View/ParticleSwitches.h"
#include "Game/View/SignalAnimation.h"
#include "Game/World/Enemies/PatternBoss.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest::EventEffectTests
{
namespace
{
// Checks components that react to static game events or to messages: a test prepares an inactive
// object, attaches the component, activates the object, raises the event and reads the result,
// stepping the clock where time matters. RunWithParticles is used where sparks must live and die,
// while Run and Frame serve the sprite tests. SetUp supplies the level session and three frame
// sprites shared by the animators. The events are static and outlast a scene, so several tests
// also check that a disabled component no longer hears them.
class EventEffectTest : public ParticleFrameTest<LevelObjectTest>
{
protected:
    void SetUp() override
    {
        ParticleFrameTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so it is asked for
        // here before a level is started on a broken fixture.
        if (HasFatalFailure())
            return;
        m_Session = StartLevel("FirstArea_1");
        m_Sprites = MakeFrameSprites(3);
    }
    void TearDown() override
    {
        // The scene goes first because its animations still refer to the sprites, and the base
        // fixture goes last because freeing the sprites still needs the engine.
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        ParticleFrameTest::TearDown();
    }

    // An object (inactive until the caller wakes it) with a particle system
    // of 50 still sparks a second living 0.3 s, stopped until played.
    Ref<E::ParticleSystem> MakeSparks(const char* name, Ref<E::GameObject>& holder)
    {
        // Fifty sparks a second living 0.3 s settle at about 15 alive, and the last is gone 0.3 s
        // after the emission stops. The waits in the particle tests are built on these numbers.
        return MakeStillSparks(name, holder, 5, 0.3F, 50.0F);
    }
    // Tells whether new particles may be made. This is separate from Playing: a system can play on
    // with its emission off, and its live sparks then just run out.
    static bool Emitting(const Ref<E::ParticleSystem>& system)
    {
        return Native<::ParticleSystem>(system)->GetEmissionModule().GetEnabled();
    }
    static bool Playing(const Ref<E::ParticleSystem>& system) { return Native<::ParticleSystem>(system)->IsPlaying(); }
    static int32_t Count(const Ref<E::ParticleSystem>& system)
    {
        return static_cast<int32_t>(Native<::ParticleSystem>(system)->GetParticleCount());
    }

    // A sprite animator with the animations named, of three frames each at 12 a second.
    Ref<SpriteAnimator> AddAnimator(const Ref<E::GameObject>& holder, std::initializer_list<const char*> names)
    {
        // The tests pass a holder that is still inactive, so the animator wakes with its list
        // already filled. The animations share the same three sprites, so tests tell them apart by
        // name; one pass takes 3 / 12 = 0.25 s.
        Ref<SpriteAnimator> animator;
        Script([&] {
            animator = holder->AddComponent<SpriteAnimator>();
            animator->spriteRenderer = holder->AddComponent<E::SpriteRenderer>();
            animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(names.size()));
            int32_t index = 0;
            for (const char* name : names)
            {
                Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
                animation->name = S(name);
                animation->frameRate = 12;
                animation->frames = Durnex::Array<Ref<E::Sprite>>::New(3);
                for (int32_t i = 0; i < 3; ++i)
                    (*animation->frames)[i] = Twin<E::Sprite>(m_Sprites[static_cast<size_t>(i)]);
                // No frame has an event, which is given as an empty array rather than left null.
                animation->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
                (*animator->animations)[index++] = animation;
            }
        });
        return animator;
    }
    // The animation playing now; empty once a single play has ended.
    static std::string Current(const Ref<SpriteAnimator>& animator)
    {
        // The name is read only when there is an animation to ask for it.
        return ScriptValue([&] { return animator->HasAnimation() ? Durnex::StringToUtf8(animator->CurrentName().Get()) : std::string(); });
    }

    Ref<LevelSession> m_Session;
    // Raw engine objects that this fixture owns: made in SetUp and freed by DestroyFrameSprites in
    // TearDown.
    std::vector<::Object*> m_Sprites;
};

// ---- Particles --------------------------------------------------------------------------------
TEST_F(EventEffectTest, TwoAttacksATenthApartStopTheEmissionAtThreeTenthsAndAgainATenthLater)
{
    Ref<E::GameObject> holder;
    Ref<E::ParticleSystem> system = MakeSparks("Dust", holder);
    Script([&] {
        holder->AddComponent<ParticleBurst>();
        holder->SetActive(true);
    });
    Frame();
    EXPECT_FALSE(Emitting(system)) << "emission off from the start";

    // Time zero of this test. This attack's timer ends at 0.3 s, and that of the attack raised at
    // 0.1 s ends at 0.4 s. The timers run side by side; the second neither replaces nor extends
    // the first.
    Script([&] { PatternBoss::AttackFinished.Raise(); });
    EXPECT_TRUE(Emitting(system));
    EXPECT_TRUE(Playing(system));
    RunWithParticles(0.1F);
    EXPECT_GT(Count(system), 0) << "it bursts";
    Script([&] { PatternBoss::AttackFinished.Raise(); });
    RunWithParticles(0.18F);
    EXPECT_TRUE(Emitting(system)) << "0.28 s after the first attack";
    RunWithParticles(0.04F);
    EXPECT_FALSE(Emitting(system)) << "the first timer ran out, the second did not hold it";

    // Something plays it meanwhile: the second timer still stops it.
    Native<::ParticleSystem>(system)->SetEmissionEnabled(true);
    // Emission and playback are on again at 0.32 s, after the first timer has ended, so the stop
    // seen at 0.42 s has to come from the second.
    Script([&] { system->Play(); });
    RunWithParticles(0.04F);
    EXPECT_TRUE(Emitting(system)) << "0.36 s";
    RunWithParticles(0.06F);
    EXPECT_FALSE(Emitting(system)) << "0.42 s: stopped by the second attack's timer";

    // A disabled burst hears no more attacks.
    Script([&] {
        holder->GetComponent<ParticleBurst>()->set_enabled(false);
        PatternBoss::AttackFinished.Raise();
    });
    EXPECT_FALSE(Emitting(system));
    // The wait is longer than a spark's life of 0.3 s, so a count of 0 shows that no new spark was
    // made meanwhile.
    RunWithParticles(0.4F);
    EXPECT_EQ(Count(system), 0) << "stopped: the last sparks died";
}

TEST_F(EventEffectTest, TheEndOfTheStoryPagesTurnsTheEmissionOff)
{
    Ref<E::GameObject> holder;
    Ref<E::ParticleSystem> system = MakeSparks("Snow", holder);
    // Turned on by hand, so that the later change to off is the work of EmissionStopper and not
    // the state the system was built in.
    Native<::ParticleSystem>(system)->SetEmissionEnabled(true);
    Script([&] {
        holder->AddComponent<EmissionStopper>();
        holder->SetActive(true);
        system->Play();
    });
    RunWithParticles(0.1F);
    ASSERT_TRUE(Emitting(system));
    FakeMenuEvents::Get().RaisePageSequenceFinished();
    EXPECT_FALSE(Emitting(system));
    EXPECT_TRUE(Playing(system)) << "only the emission goes off";
    Script([&] { holder->SetActive(false); });
    EXPECT_FALSE(FakeMenuEvents::Get().HasHandlers(MenuEvent::kPageSequenceFinished)) << "unsubscribed when disabled";
}

TEST_F(EventEffectTest, TheParentHearsOnlyAfterParticlesDiedOutAndOnceForEachBurst)
{
    Ref<E::GameObject> parent = ScriptValue([&] { return Durnex::New<E::GameObject>(S("Owner")); });
    Ref<MessageLog> log = ScriptValue([&] { return parent->AddComponent<MessageLog>(); });
    Ref<E::GameObject> holder;
    Ref<E::ParticleSystem> system = MakeSparks("Puff", holder);
    Ref<ParticlesDoneNotifier> notifier;
    Script([&] {
        // Set before the activation, because the notice goes to the parent, which carries the
        // MessageLog.
        holder->get_transform()->SetParent(parent->get_transform(), false);
        notifier = holder->AddComponent<ParticlesDoneNotifier>();
        notifier->messageName = S(GameNames::kOnReachedEnd);
        holder->SetActive(true);
    });
    // Never emitted: nothing to tell.
    RunWithParticles(0.5F);
    // Having no particles is not enough for a notice; the notifier must first have seen some
    // alive.
    EXPECT_TRUE(log->Entries().empty());

    // A burst of 0.1 s; its sparks are gone by 0.4 s.
    Script([&] { system->Play(); });
    RunWithParticles(0.1F);
    // Stop ends the emission but leaves the live sparks to run out. The youngest was made at about
    // 0.1 s and lives to about 0.4 s, so the check at 0.3 s must still find silence and the one at
    // 0.6 s exactly one message.
    Script([&] { system->Stop(); });
    EXPECT_GT(Count(system), 0);
    EXPECT_FALSE(notifier->notified) << "re-armed while particles live";
    RunWithParticles(0.2F);
    EXPECT_TRUE(log->Entries().empty()) << "sparks still alive";
    RunWithParticles(0.3F);
    EXPECT_EQ(Count(system), 0);
    ASSERT_EQ(log->Entries().size(), 1U);
    EXPECT_EQ(log->Entries()[0].name, GameNames::kOnReachedEnd);
    // Another half second without particles would expose a notice repeated from frame to frame.
    RunWithParticles(0.5F);
    EXPECT_EQ(log->Entries().size(), 1U) << "once per dying out";

    // A second burst: told again.
    Script([&] { system->Play(); });
    RunWithParticles(0.1F);
    Script([&] { system->Stop(); });
    RunWithParticles(0.6F);
    EXPECT_EQ(log->Entries().size(), 2U);
}

// ---- Sprites ----------------------------------------------------------------------------------
TEST_F(EventEffectTest, EventSpritesShowAndPlayTheirFirstAnimationOnceOnTheirEvents)
{
    // A row tells how to attach one component and which static event it answers. The add functions
    // spell out Ref<EventSprite> as their return type because each creates a different derived
    // component.
    struct Case
    {
        const char* name;
        std::function<Ref<EventSprite>(const Ref<E::GameObject>&)> add;
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"BossAttack", [](const Ref<E::GameObject>& o) -> Ref<EventSprite> { return o->AddComponent<BossAttackSprite>(); },
         [] { PatternBoss::AttackFinished.Raise(); }},
        {"Heal", [](const Ref<E::GameObject>& o) -> Ref<EventSprite> { return o->AddComponent<HealSprite>(); },
         [] { LevelSession::Healed.Raise(); }},
        {"Refill", [](const Ref<E::GameObject>& o) -> Ref<EventSprite> { return o->AddComponent<RefillSprite>(); },
         [] { LevelSession::ChargesRefilled.Raise(); }},
        {"Death", [](const Ref<E::GameObject>& o) -> Ref<EventSprite> { return o->AddComponent<DeathSprite>(); },
         [] { LevelSession::PlayerDied.Raise(); }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Made inactive, so the animator and its animations are in place before the sprite
        // component wakes.
        Ref<E::GameObject> holder = MakeObject(entry.name, E::Vector3{0, 0, 0}, false);
        Ref<SpriteAnimator> animator = AddAnimator(holder, {"Flash", "Idle"});
        Ref<EventSprite> sprite;
        Script([&] {
            sprite = entry.add(holder);
            holder->SetActive(true);
        });
        Frame();
        Script([&] { EXPECT_FALSE(sprite->spriteRenderer->get_enabled()) << "hidden until its event"; });
        // The renderer is on and the animation chosen as soon as the event has been raised, with
        // no frame stepped before the checks.
        Script([&] { entry.raise(); });
        Script([&] { EXPECT_TRUE(sprite->spriteRenderer->get_enabled()); });
        EXPECT_EQ(Current(animator), "Flash");
        EXPECT_FALSE(animator->loop) << "played once";
        // Three frames at 12 a second: done by 0.3 s on the last frame, and
        // the animation ends instead of wrapping.
        Run(0.4F);
        EXPECT_EQ(Current(animator), "");
        EXPECT_EQ(animator->frameIndex, 2);
        // The method is reached by its name as text, so renaming it would break this call without
        // a compile error.
        Script([&] { sprite->SendMessage(S("Hide"), E::SendMessageOptions::RequireReceiver); });
        Script([&] { EXPECT_FALSE(sprite->spriteRenderer->get_enabled()); });
        // The sprite is hidden at this point, so a handler that was still subscribed would show it
        // again on the next raise.
        Script([&] { holder->SetActive(false); });
        Script([&] { entry.raise(); });
        Script([&] { EXPECT_FALSE(sprite->spriteRenderer->get_enabled()) << "a disabled sprite hears nothing"; });
    }
}

TEST_F(EventEffectTest, SetPlayingTwicePlaysOnceAndOffThenOnPlaysAgain)
{
    Ref<E::GameObject> holder = MakeObject("Lever", E::Vector3{3, 4, 0}, false);
    Ref<SpriteAnimator> animator = AddAnimator(holder, {"Pull", "Rest"});
    Ref<SignalAnimation> signal;
    Script([&] {
        signal = holder->AddComponent<SignalAnimation>();
        holder->SetActive(true);
    });
    Frame();
    auto send = [&](bool on) {
        Script([&] { holder->SendMessage(S("SetPlaying"), Durnex::Box<bool>(on), E::SendMessageOptions::RequireReceiver); });
    };
    send(true);
    EXPECT_EQ(Current(animator), "Pull");
    // A frame of the animation lasts 1 / 12 = 0.083 s, so 0.1 s is enough to leave frame 0.
    // Without that, a restart could not be told from playing on.
    Run(0.1F);
    const int32_t frame = animator->frameIndex;
    EXPECT_GT(frame, 0);
    send(true);
    EXPECT_EQ(animator->frameIndex, frame) << "a repeated on does not restart it";
    send(false);
    EXPECT_TRUE(animator->playing) << "off lets it play on";
    send(false);
    // Only a change from off to on starts the animation over; the off before it prepares that
    // without touching the playback.
    send(true);
    EXPECT_EQ(animator->frameIndex, 0) << "off then on plays it again from the start";
    EXPECT_TRUE(animator->playing);

    // The start position comes back on request.
    Place(holder, E::Vector3{9, 9, 0});
    // The holder was activated at 3, 4, and that is where the component returns it after the move
    // to 9, 9.
    Script([&] { holder->SendMessage(S("ResetPosition"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_FLOAT_EQ(Position(holder).x, 3.0F);
    EXPECT_FLOAT_EQ(Position(holder).y, 4.0F);
}

// ---- Controller hint and bobbing hint ------------------------------------------------------------
TEST_F(EventEffectTest, TheControllerHintShowsOnlyWhileAControllerIsConnected)
{
    Ref<E::GameObject> holder = MakeObject("PadHint", E::Vector3{0, 0, 0}, false);
    Ref<E::SpriteRenderer> renderer;
    Script([&] {
        // The renderer sits on a child, so the component has to look below its own object. The
        // child is attached before the activation so that it can be found then.
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Icon"));
        child->get_transform()->SetParent(holder->get_transform(), false);
        renderer = child->AddComponent<E::SpriteRenderer>();
        holder->AddComponent<ControllerOnlyRenderer>();
        holder->SetActive(true);
    });
    Frame();
    // No event has been raised yet, so hidden is the starting state and not the answer to a
    // disconnect.
    Script([&] { EXPECT_FALSE(renderer->get_enabled()); });
    Script([&] { ControllerWatcher::ConnectionChanged.Raise(true); });
    Script([&] { EXPECT_TRUE(renderer->get_enabled()); });
    Script([&] { ControllerWatcher::ConnectionChanged.Raise(false); });
    Script([&] { EXPECT_FALSE(renderer->get_enabled()); });
}

// Keeps the holder in a member because the hint may remove itself together with its object. A Ref
// to a destroyed object turns false, which is how the tests notice.
class BobbingHintTest : public EventEffectTest
{
protected:
    Ref<BobbingHint> MakeHint()
    {
        m_Holder = MakeObject("Hint", E::Vector3{2, 1, 0}, false);
        Ref<BobbingHint> hint;
        Script([&] {
            m_Holder->AddComponent<E::SpriteRenderer>();
            hint = m_Holder->AddComponent<BobbingHint>();
            m_Holder->SetActive(true);
        });
        // The hint decides when it starts whether to stay, and a removal it asks for then has
        // taken effect after the second frame.
        Frame();
        Frame();
        return hint;
    }
    Ref<E::GameObject> m_Holder;
};

TEST_F(BobbingHintTest, WithoutTheHintUpgradeTheHintRemovesItself)
{
    Ref<BobbingHint> hint = MakeHint();
    EXPECT_FALSE(static_cast<bool>(m_Holder)) << "no stored flag: destroyed at start";
    EXPECT_FALSE(static_cast<bool>(hint));
}

TEST_F(BobbingHintTest, WithTheUpgradeItBobsWhileSignalledAndFadesWhileThePlayerIsInside)
{
    // Stored before MakeHint, because the flag is read when the hint starts.
    PrefsStore::SetInt(GameNames::kHintUpgradeKey, 1, false);
    Ref<BobbingHint> hint = MakeHint();
    ASSERT_TRUE(static_cast<bool>(m_Holder));
    Script([&] { m_Holder->SendMessage(S("SetBobbing"), Durnex::Box<bool>(true), E::SendMessageOptions::RequireReceiver); });
    // Both begin outside the reachable heights of 0.75 to 1.25, so the first frame replaces them.
    float lowest = 10.0F;
    float highest = -10.0F;
    // 120 frames of 0.02 s make 2.4 s, longer than one full swing of 2 * pi / 3 = 2.09 s, so the
    // highest and the lowest point are both passed.
    for (int i = 0; i < 120; ++i)
    {
        Frame();
        const E::Vector3 at = Position(m_Holder);
        EXPECT_FLOAT_EQ(at.x, 2.0F);
        // The height follows from the clock itself and is not summed up step by step, so it does
        // not depend on when the bobbing was switched on.
        EXPECT_NEAR(at.y, 1.0F + std::sin(static_cast<float>(Now()) * 3.0F) * 0.25F, 1e-4F);
        lowest = std::min(lowest, at.y);
        highest = std::max(highest, at.y);
    }
    EXPECT_NEAR(highest, 1.25F, 0.01F);
    EXPECT_NEAR(lowest, 0.75F, 0.01F);
    Script([&] { m_Holder->SendMessage(S("SetBobbing"), Durnex::Box<bool>(false), E::SendMessageOptions::RequireReceiver); });
    // Switching off freezes the height at its last value instead of returning it to 1.
    const float restY = Position(m_Holder).y;
    Run(0.3F);
    EXPECT_FLOAT_EQ(Position(m_Holder).y, restY) << "it stays where it is";

    // The alpha changes inside the event call; no frame is stepped before it is read.
    Script([&] { AreaTrigger::PlayerInside.Raise(true); });
    Script([&] { EXPECT_FLOAT_EQ(hint->spriteRenderer->get_color().a, 0.0F); });
    Script([&] { AreaTrigger::PlayerInside.Raise(false); });
    Script([&] { EXPECT_FLOAT_EQ(hint->spriteRenderer->get_color().a, 1.0F); });
}

// ---- Aliases ----------------------------------------------------------------------------------
int& AliasEvents()
{
    // Static because the delegate is made from a plain function, which cannot capture a counter of
    // the test.
    static int s_Count = 0;
    return s_Count;
}
void OnAliasEvent() { ++AliasEvents(); }

TEST_F(EventEffectTest, TheCarriedItemNamesReachTheKeyAndTheLock)
{
    // Checked at compile time: the aliases must name the very same types, since a look-alike class
    // would have its own events.
    static_assert(std::is_same_v<CarriedItemPickup, KeyPickup>);
    static_assert(std::is_same_v<TouchButtons::Move, TouchMoveButtons>);
    static_assert(std::is_same_v<TouchButtons::Action, TouchActionButtons>);
    // The counter outlives the test, so it is cleared in case the test is repeated in one process.
    AliasEvents() = 0;
    Script([&] {
        // Kept in a variable because the removal below has to name the handler that was added.
        Ref<Durnex::Delegate<void()>> handler = Durnex::Delegate<void()>::Create<&OnAliasEvent>();
        CarriedItemPickup::add_Collected(handler);
        CarriedItemUseTrigger::add_Used(handler);
        // The handler was added through the aliases and the events are raised under their own
        // names. Collected and the first Opened count one each; the Opened after remove_Used is no
        // longer heard, which leaves 2.
        KeyPickup::Collected.Raise();
        KeyLock::Opened.Raise();
        // Compares addresses: both names must lead to one event object, as a copy would keep its
        // own list of handlers.
        EXPECT_EQ(&CarriedItemUseTrigger::Used, &KeyLock::Opened);
        CarriedItemUseTrigger::remove_Used(handler);
        KeyLock::Opened.Raise();
    });
    EXPECT_EQ(AliasEvents(), 2);
}
} // namespace
} // namespace GameTest::EventEffectTests
