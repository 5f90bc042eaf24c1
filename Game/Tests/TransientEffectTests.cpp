// The transient scene effects on the game clock: a vanishing object's blink,
// vanish and return over its real 2D collider; the stretch of a spawned copy
// to a moving target; a fading sign with the engine's clip animation; a
// particle effect removed once the engine's particle system has no
// particles left.
#include <cmath>
#include <string>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/Tests/ParticleFrameBench.h"
#include "Game/View/FadingSign.h"
#include "Game/View/ParticleSelfDestroy.h"
#include "Game/View/StretchToTarget.h"
#include "Game/View/VanishingObject.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest::TransientEffectTests
{
namespace
{
using Renderers = Durnex::Array<Ref<E::SpriteRenderer>>;

// Shared ground for the four effects' fixtures. Exception recording is opt-in: a test that expects
// a failing start calls RecordExceptions before it creates the component, since the exception is
// logged during the frame that the creating helper runs.
class TransientEffectTest : public LevelFrameTest
{
protected:
    // Script exceptions the engine's callbacks log.
    void RecordExceptions()
    {
        // The list is static and outlives a test, so entries from an earlier one would spoil the
        // exact counts checked later.
        ScriptComponentTest::LoggedExceptions().clear();
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
    }
    void TearDown() override
    {
        SetScriptExceptionEntryWriter(nullptr);
        LevelFrameTest::TearDown();
    }
    // A script reference stays non-null after the engine destroys the object behind it. Asking for
    // the native object is what tells a destroyed component from a living one.
    static bool Exists(const Ref<E::Component>& component) { return Native(component) != nullptr; }
    static float Alpha(const Ref<E::SpriteRenderer>& renderer)
    {
        return ScriptValue([&] { return renderer->get_color().a; });
    }
};

// ---- Vanishing object ----------------------------------------------------------------------
class VanishingObjectTest : public TransientEffectTest
{
protected:
    // A solid box whose sprites sit on its "Graphics" child and a grandchild.
    Ref<VanishingObject> MakeVanishing(bool respawn, bool withGraphics = true)
    {
        Ref<VanishingObject> vanishing;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Crumbling"));
            // Built inactive so that the component wakes with its collider, child sprites and
            // timings already there. The frame after activation runs its start, which gathers the
            // renderers; a trigger sent before that would find none.
            holder->SetActive(false);
            holder->AddComponent<E::BoxCollider2D>();
            if (withGraphics)
            {
                Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
                graphics->get_transform()->SetParent(holder->get_transform(), false);
                Ref<E::GameObject> detail = Durnex::New<E::GameObject>(S("Detail"));
                detail->get_transform()->SetParent(graphics->get_transform(), false);
                m_First = graphics->AddComponent<E::SpriteRenderer>();
                m_Second = detail->AddComponent<E::SpriteRenderer>();
                // A tint that differs from white in each colour channel, so a test can tell a
                // change of alpha alone from a change of the whole colour.
                m_Second->set_color(E::Color{0.2F, 0.4F, 0.6F, 1.0F});
            }
            vanishing = holder->AddComponent<VanishingObject>();
            vanishing->vanishDelay = 0.5F;
            vanishing->respawn = respawn;
            vanishing->respawnTime = 1.0F;
            holder->SetActive(true);
        });
        Frame();
        return vanishing;
    }
    // Passable means that the collider is disabled while the object lives on. With respawn off the
    // object itself goes, so use Exists there: this call needs a living component.
    static bool Solid(const Ref<VanishingObject>& vanishing)
    {
        return ScriptValue([&] { return vanishing->GetComponent<E::BoxCollider2D>()->get_enabled(); });
    }
    static void Trigger(const Ref<VanishingObject>& vanishing)
    {
        // The method is found by its name at run time, so renaming it on the component still
        // compiles and shows up only when these tests run.
        Script([&] { vanishing->SendMessage(S("Trigger"), E::SendMessageOptions::RequireReceiver); });
    }

    Ref<E::SpriteRenderer> m_First;
    Ref<E::SpriteRenderer> m_Second;
};

TEST_F(VanishingObjectTest, WithRespawnItBlinksTurnsFaintAndPassableIgnoresTriggersAndComesBack)
{
    Ref<VanishingObject> vanishing = MakeVanishing(true);
    ASSERT_TRUE(static_cast<bool>(vanishing->renderers));
    EXPECT_EQ(vanishing->renderers->Length(), 2);

    Trigger(vanishing);
    EXPECT_TRUE(vanishing->busy);
    EXPECT_FLOAT_EQ(Alpha(m_First), 0.5F) << "the blink starts at once";
    // The times add up from the trigger at 0: checks at 0.12, 0.46 and 0.52 s. The last two
    // bracket the vanish delay of 0.5 s with a small margin on each side, so the test does not
    // hang on which exact frame ends the wait.
    Run(0.12F);
    EXPECT_FLOAT_EQ(Alpha(m_First), 1.0F);
    Run(0.34F);
    EXPECT_TRUE(Solid(vanishing)) << "still there before the delay is over";
    Run(0.06F);
    EXPECT_FALSE(Solid(vanishing));
    EXPECT_NEAR(Alpha(m_First), 0.25F, 1e-5F) << "three quarters fainter";
    EXPECT_NEAR(Alpha(m_Second), 0.25F, 1e-5F);
    Script([&] {
        const E::Color tint = m_Second->get_color();
        EXPECT_FLOAT_EQ(tint.b, 0.6F) << "its own colour kept while faint";
    });

    // Ignored while vanished: the return stays where the first trigger put it.
    Run(0.5F);
    // This trigger comes at 1.02 s. The return is due at 0.5 + 1.0 = 1.5 s, and the checks at 1.46
    // and 1.52 s bracket it. Had the trigger started a new round, the object would still be
    // passable at 1.52 s.
    Trigger(vanishing);
    Run(0.44F);
    EXPECT_FALSE(Solid(vanishing));
    Run(0.06F);
    EXPECT_TRUE(Solid(vanishing));
    EXPECT_FALSE(vanishing->busy);
    // Coming back sets plain white instead of restoring the tint: m_Second began with red 0.2 and
    // blue 0.6 and ends with both at 1. While faint it still had its own colour, so the change
    // belongs to the return.
    Script([&] {
        for (const Ref<E::SpriteRenderer>& renderer : {m_First, m_Second})
        {
            const E::Color tint = renderer->get_color();
            EXPECT_FLOAT_EQ(tint.r, 1.0F);
            EXPECT_FLOAT_EQ(tint.b, 1.0F);
            EXPECT_FLOAT_EQ(tint.a, 1.0F);
            EXPECT_TRUE(renderer->get_enabled());
        }
    });

    // Idle again: a new trigger starts a new round.
    Trigger(vanishing);
    EXPECT_TRUE(vanishing->busy);
    Run(0.56F);
    EXPECT_FALSE(Solid(vanishing));
}

TEST_F(VanishingObjectTest, WithoutRespawnItGoesForGoodAfterTheDelay)
{
    Ref<VanishingObject> vanishing = MakeVanishing(false);
    Trigger(vanishing);
    Run(0.46F);
    EXPECT_TRUE(Exists(vanishing));
    Run(0.06F);
    // The component's engine object is gone, not just its collider switched off.
    EXPECT_FALSE(Exists(vanishing));
}

TEST_F(VanishingObjectTest, WithoutItsGraphicsChildItsStartFailsWithANullReferenceYetItStillVanishes)
{
    RecordExceptions();
    Ref<VanishingObject> vanishing = MakeVanishing(true, false);
    ASSERT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1U);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, IdOf(vanishing));
    EXPECT_FALSE(static_cast<bool>(vanishing->renderers));
    // Nothing to blink: the collider still goes and comes back.
    Trigger(vanishing);
    // The timing matches the normal round, with checks at 0.52 and 1.52 s. The renderers array is
    // still null here, so the blink has to cope with that; the final count of one shows that the
    // trigger added no second exception.
    Run(0.52F);
    EXPECT_FALSE(Solid(vanishing));
    Run(1.0F);
    EXPECT_TRUE(Solid(vanishing));
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1U);
}

// ---- Stretch to target ---------------------------------------------------------------------
class StretchToTargetTest : public TransientEffectTest
{
protected:
    void SetUp() override
    {
        TransientEffectTest::SetUp();
        if (HasFatalFailure())
            return;
        Script([&] {
            m_Prefab = Durnex::New<E::GameObject>(S("Beam"));
            // Each axis has its own scale, so stretching the wrong one, or resetting the other
            // two, is visible. The prefab is parked far from the spawn point so that a copy left
            // where the prefab stands cannot pass for a placed one.
            m_Prefab->get_transform()->set_localScale(E::Vector3{0.5F, 1.0F, 2.0F});
            m_Prefab->get_transform()->set_position(E::Vector3{-40, -40, 0});
            m_Level = Durnex::New<E::GameObject>(S("Level"))->get_transform();
            // The parent is lifted by 1 so that local and world heights differ. At the spawn point
            // the copy has world y 10 but local y 9; a length taken from the local value would
            // come out as 5 instead of 6.
            m_Level->set_position(E::Vector3{0, 1, 0});
            m_SpawnPoint = Durnex::New<E::GameObject>(S("Top"))->get_transform();
            m_SpawnPoint->set_position(E::Vector3{2, 10, 0});
            m_Target = Durnex::New<E::GameObject>(S("Lift"))->get_transform();
            m_Target->set_position(E::Vector3{2, 4, 0});
        });
    }
    Ref<StretchToTarget> MakeStretch(bool withSpawnPoint = true)
    {
        Ref<StretchToTarget> stretch;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Stretcher"));
            holder->SetActive(false);
            holder->get_transform()->SetParent(m_Level, false);
            stretch = holder->AddComponent<StretchToTarget>();
            stretch->prefab = m_Prefab;
            stretch->spawnPoint = withSpawnPoint ? m_SpawnPoint : nullptr;
            stretch->target = m_Target;
            holder->SetActive(true);
        });
        // This frame runs the start, which makes the copy. Without it spawnedObject would still be
        // null and ScaleOf could not be used.
        Frame();
        return stretch;
    }
    static E::Vector3 ScaleOf(const Ref<StretchToTarget>& stretch)
    {
        return ScriptValue([&] { return stretch->spawnedObject->get_transform()->get_localScale(); });
    }
    void SetStretching(const Ref<StretchToTarget>& stretch, bool on)
    {
        // The message takes its argument as an object, so the bool has to be boxed for the
        // receiver to get it.
        Script([&] { stretch->SendMessage(S("SetStretching"), Durnex::Box<bool>(on), E::SendMessageOptions::RequireReceiver); });
    }

    Ref<E::GameObject> m_Prefab;
    Ref<E::Transform> m_Level;
    Ref<E::Transform> m_SpawnPoint;
    Ref<E::Transform> m_Target;
};

TEST_F(StretchToTargetTest, TheCopyIsASiblingAtTheSpawnPointAndStretchesOnlyWhileSwitchedOn)
{
    Ref<StretchToTarget> stretch = MakeStretch();
    ASSERT_TRUE(static_cast<bool>(stretch->spawnedObject));
    Script([&] {
        Ref<E::Transform> copy = stretch->spawnedObject->get_transform();
        EXPECT_FALSE(E::Object::op_Equality(stretch->spawnedObject, m_Prefab)) << "a copy, not the prefab";
        EXPECT_TRUE(E::Object::op_Equality(copy->get_parentTransform(), m_Level)) << "beside the stretcher";
        const E::Vector3 at = copy->get_position();
        EXPECT_FLOAT_EQ(at.x, 2.0F);
        EXPECT_FLOAT_EQ(at.y, 10.0F);
        EXPECT_NEAR(copy->get_eulerDegrees().z, 0.0F, 1e-4F);
    });
    EXPECT_FLOAT_EQ(stretch->spawnPosition.y, 10.0F);
    EXPECT_FLOAT_EQ(ScaleOf(stretch).y, 1.0F) << "no stretch before it is switched on";

    SetStretching(stretch, true);
    // A second switch-on restarts the one stretch rather than adding one.
    SetStretching(stretch, true);
    Frame();
    E::Vector3 scale = ScaleOf(stretch);
    EXPECT_FLOAT_EQ(scale.y, 6.0F) << "10 above the target at 4";
    EXPECT_FLOAT_EQ(scale.x, 0.5F);
    EXPECT_FLOAT_EQ(scale.z, 2.0F);
    Script([&] { m_Target->set_position(E::Vector3{2, 7.5F, 0}); });
    Frame();
    // The y scale is the height of the spawn point above the target: 10 - 4 = 6 before, now 10 -
    // 7.5 = 2.5. It follows the target from frame to frame, not just at the moment of switching
    // on.
    EXPECT_FLOAT_EQ(ScaleOf(stretch).y, 2.5F);

    SetStretching(stretch, false);
    // Moving the target to 0 would give a scale of 10 if anything were still running. This also
    // catches a leftover from the double switch-on, where switching off might stop one stretch and
    // leave another.
    Script([&] { m_Target->set_position(E::Vector3{2, 0, 0}); });
    Run(0.1F);
    EXPECT_FLOAT_EQ(ScaleOf(stretch).y, 2.5F) << "switched off, it keeps its last scale";
}

TEST_F(StretchToTargetTest, WithoutASpawnPointTheStartFailsWithANullReference)
{
    RecordExceptions();
    Ref<StretchToTarget> stretch = MakeStretch(false);
    ASSERT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1U);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, IdOf(stretch));
    // The start failed before a copy was made, so ScaleOf must not be called on this stretcher.
    EXPECT_FALSE(static_cast<bool>(stretch->spawnedObject));
}

// ---- Fading sign ---------------------------------------------------------------------------
class FadingSignTest : public TransientEffectTest
{
protected:
    void SetUp() override
    {
        TransientEffectTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Clip = static_cast<::AnimationClip*>(CreateObjectOfClass(::AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clip->SetName(GameNames::kSignLoopClip);
        m_Clip->m_CachedRangeStart = 0.0F;
        m_Clip->m_CachedRangeStop = 1.0F;
    }
    void TearDown() override
    {
        // The animation in the scene refers to the clip, so the scene goes first. The clip was
        // created by the fixture on its own and belongs to no game object, hence the separate
        // destroy.
        DestroyScene();
        DestroyObjectImmediate(m_Clip);
        TransientEffectTest::TearDown();
    }

    // The sign's two sprites, red and blue; the second's object carries the
    // engine's clip animation with the "SignLoop" clip.
    Ref<FadingSign> MakeSign()
    {
        Ref<E::GameObject> second;
        Script([&] {
            Ref<E::GameObject> first = Durnex::New<E::GameObject>(S("SignBoard"));
            m_First = first->AddComponent<E::SpriteRenderer>();
            m_First->set_color(E::Color{1, 0, 0, 1});
            second = Durnex::New<E::GameObject>(S("SignArrow"));
            m_Second = second->AddComponent<E::SpriteRenderer>();
            m_Second->set_color(E::Color{0, 0, 1, 1});
        });
        std::string error;
        // Added on the native side, outside Script, so that the test holds the engine component
        // itself, can give it the clip and can ask it directly whether the loop plays.
        m_Animation = static_cast<::Animation*>(AddComponentByName(*Native<::GameObject>(second), "Animation", &error));
        EXPECT_NE(m_Animation, nullptr) << error;
        if (m_Animation != nullptr)
        {
            DynamicArray<::AnimationClip*> clips;
            clips.PushBack(m_Clip);
            m_Animation->SetClips(clips);
        }
        Ref<FadingSign> sign;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Sign"));
            holder->SetActive(false);
            sign = holder->AddComponent<FadingSign>();
            sign->firstSprite = m_First;
            sign->secondSprite = m_Second;
            holder->SetActive(true);
        });
        // No frame is run here. The zero alpha and the found animation that the tests check right
        // away must therefore be set as the holder wakes.
        return sign;
    }
    static void Send(const Ref<FadingSign>& sign, const char* message)
    {
        Script([&] { sign->SendMessage(S(message), E::SendMessageOptions::RequireReceiver); });
    }
    bool SignLoopPlaying() { return m_Animation->IsPlaying(GameNames::kSignLoopClip); }

    ::AnimationClip* m_Clip = nullptr;
    ::Animation* m_Animation = nullptr;
    Ref<E::SpriteRenderer> m_First;
    Ref<E::SpriteRenderer> m_Second;
};

TEST_F(FadingSignTest, ShowFadesBothInOverHalfASecondAndPlaysTheLoopHideFadesOutAndStopsIt)
{
    Ref<FadingSign> sign = MakeSign();
    ASSERT_NE(m_Animation, nullptr);
    EXPECT_EQ(Native<::Animation>(sign->clipAnimation), m_Animation) << "found on the second sprite's object";
    EXPECT_FLOAT_EQ(Alpha(m_First), 0.0F);
    EXPECT_FLOAT_EQ(Alpha(m_Second), 0.0F);
    EXPECT_FALSE(SignLoopPlaying());

    Send(sign, "Show");
    EXPECT_TRUE(SignLoopPlaying());
    // Twice the frame time a step, the first one at once.
    EXPECT_NEAR(Alpha(m_First), 0.04F, 1e-5F);
    Frame();
    EXPECT_NEAR(Alpha(m_First), 0.08F, 1e-5F);
    // A frame lasts 0.02 s, so a step adds 0.04. Ten frames take 0.08 to 0.48, twelve more reach
    // 0.96, still short of full, and the next two would pass 1 and have to stop exactly there.
    Run(0.2F);
    EXPECT_NEAR(Alpha(m_First), 0.48F, 1e-4F);
    EXPECT_NEAR(Alpha(m_Second), 0.48F, 1e-4F);
    Run(0.24F);
    EXPECT_LT(Alpha(m_First), 1.0F);
    Run(0.04F);
    EXPECT_FLOAT_EQ(Alpha(m_First), 1.0F);
    EXPECT_FLOAT_EQ(Alpha(m_Second), 1.0F);
    Script([&] {
        EXPECT_FLOAT_EQ(m_First->get_color().r, 1.0F) << "each keeps its own colour";
        EXPECT_FLOAT_EQ(m_Second->get_color().b, 1.0F);
    });

    Send(sign, "Hide");
    EXPECT_FALSE(SignLoopPlaying());
    Run(0.5F);
    EXPECT_FLOAT_EQ(Alpha(m_First), 0.0F);
    EXPECT_FLOAT_EQ(Alpha(m_Second), 0.0F);
}

TEST_F(FadingSignTest, HideDuringARunningShowFadesFromTheCurrentAlpha)
{
    Ref<FadingSign> sign = MakeSign();
    Send(sign, "Show");
    Run(0.2F);
    const float reached = Alpha(m_Second);
    // One step at once plus ten frames: 11 * 0.04 = 0.44.
    EXPECT_NEAR(reached, 0.44F, 1e-4F);
    Send(sign, "Hide");
    // The show's fades are stopped: each step goes down from where it stood.
    EXPECT_NEAR(Alpha(m_Second), reached * (1.0F - 0.04F), 1e-4F);
    Frame();
    EXPECT_NEAR(Alpha(m_Second), reached * (1.0F - 0.08F), 1e-4F);
    Run(0.2F);
    EXPECT_NEAR(Alpha(m_Second), reached * (1.0F - 0.48F), 1e-4F);
    Run(0.3F);
    EXPECT_FLOAT_EQ(Alpha(m_Second), 0.0F);
    EXPECT_FLOAT_EQ(Alpha(m_First), 0.0F);
}

// ---- Particle self-destroy -----------------------------------------------------------------
class ParticleSelfDestroyTest : public ParticleFrameTest<TransientEffectTest>
{
protected:
    void TearDown() override
    {
        // The scene is destroyed before the base class takes down the particle set-up, so no
        // particle system outlives what it runs on.
        DestroyScene();
        ParticleFrameTest::TearDown();
    }

    // A spark effect: 20 particles a second that live half a second and
    // stand still, stopped until played.
    Ref<ParticleSelfDestroy> MakeEffect()
    {
        // MakeStillSparks fills in the holder, and the watcher is added before the holder is
        // activated. No frame follows, so a test can still play the system or change the watcher's
        // interval before its first wait begins.
        Ref<E::GameObject> holder;
        m_System = MakeStillSparks("Sparks", holder, 99, 0.5F, 20.0F);
        Ref<ParticleSelfDestroy> watcher;
        Script([&] {
            watcher = holder->AddComponent<ParticleSelfDestroy>();
            holder->SetActive(true);
        });
        return watcher;
    }
    int32_t Count() { return static_cast<int32_t>(Native<::ParticleSystem>(m_System)->GetParticleCount()); }

    Ref<E::ParticleSystem> m_System;
};

TEST_F(ParticleSelfDestroyTest, ItStaysWhileParticlesLiveAndGoesAtTheFirstCheckWithoutAny)
{
    Ref<ParticleSelfDestroy> watcher = MakeEffect();
    EXPECT_EQ(Native<::ParticleSystem>(watcher->particleSystem), Native<::ParticleSystem>(m_System)) << "its own system";
    Script([&] { m_System->Play(); });
    // At 20 particles a second with half a second of life, about ten are alive at the 1 s check.
    // Emission stops at 1.2 s, so the last ones are gone by 1.7 s.
    RunWithParticles(1.2F);
    EXPECT_TRUE(Exists(watcher)) << "the check at 1 s counted live particles";
    EXPECT_GT(Count(), 0);
    Script([&] { m_System->Stop(); });
    // The last sparks die by 1.7 s; the check at 2 s finds none.
    RunWithParticles(0.7F);
    EXPECT_EQ(Count(), 0);
    // It is now 1.9 s and the system is already empty, yet the watcher stays: it looks at its
    // intervals and not continuously. Another 0.12 s passes the check at 2 s, which removes it.
    EXPECT_TRUE(Exists(watcher));
    RunWithParticles(0.12F);
    EXPECT_FALSE(Exists(watcher));
}

TEST_F(ParticleSelfDestroyTest, ASystemThatNeverEmittedGoesAtTheFirstCheck)
{
    Ref<ParticleSelfDestroy> watcher = MakeEffect();
    // Set after activation but before any frame, which works because the interval is read when the
    // wait begins. The checks at 0.46 and 0.54 s bracket it and show that the watcher waits one
    // full interval first, even with a system that was never played.
    watcher->checkInterval = 0.5F;
    RunWithParticles(0.46F);
    EXPECT_TRUE(Exists(watcher));
    RunWithParticles(0.08F);
    EXPECT_FALSE(Exists(watcher));
}
} // namespace
} // namespace GameTest::TransientEffectTests
