// The closed-form path: which module settings allow it, the sleep of an
// unseen system and its fast-forward when seen again, what forbids it
// (the emission switch, stretched drawing), its particles against those of
// stepping, and its conservative bounds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleEngineFixture.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;

// Ten keys: nine segments, more than the integrable form holds.
AnimationCurve Wiggle()
{
    // The keys lie at k / 9, from time 0 to 1, and alternate between -1 and 1, starting at -1 for
    // k = 0. Ten keys are needed because the segment count is one less than the key count.
    AnimationCurve curve;
    for (int k = 0; k < 10; ++k)
        curve.AddKey(Keyframe(static_cast<float>(k) / 9.0F, (k % 2) != 0 ? 1.0F : -1.0F));
    return curve;
}

// Both the state and the curve have to be set: the curve counts only while the state selects it.
// The minimum curve is left alone, since the single-curve state does not use it.
void MakeWiggle(MinMaxCurve& curve)
{
    curve.minMaxState = MinMaxCurve::kCurve;
    curve.maxCurve = Wiggle();
}

using ProceduralSupportTest = ParticleEngineFixture;

// The flag is read from a copy that has been written and loaded again, not from the system the row
// changed, because support is worked out when a system is read. Editing a module alone is not what
// this test relies on to refresh the flag.
TEST_F(ProceduralSupportTest, EachDisqualifyingSettingTurnsSupportOffWhenTheSystemIsRead)
{
    struct Row
    {
        const char* name;
        // Applied to a fresh system with default settings, so each row shows the effect of its own
        // change and nothing else.
        std::function<void(ParticleSystem&)> change;
        bool supported;
    };
    // The rows with a true result matter as much as the others: they show that a curve as such, or
    // an enabled velocity, force or rotation module, does not rule the closed form out. Lifetime
    // is narrower: one curve is allowed, but a range between two curves or two constants is not.
    const Row rows[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world-space particles", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = false; }, false},
        {"lifetime from a curve", [](ParticleSystem& s) { SetLine(s.GetInitialModule().startLifetime, 1, 2); }, true},
        {"lifetime between two curves", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.minMaxState = MinMaxCurve::kTwoCurves; },
         false},
        {"lifetime between two constants", [](ParticleSystem& s) { SetTwoScalars(s.GetInitialModule().startLifetime, 1, 2); }, false},
        {"emission by distance", [](ParticleSystem& s) { s.GetEmissionModule().type = EmissionModule::kDistance; }, false},
        {"external forces", [](ParticleSystem& s) { s.GetExternalForcesModule().SetEnabled(true); }, false},
        {"velocity limit", [](ParticleSystem& s) { s.GetClampVelocityModule().SetEnabled(true); }, false},
        {"rotation by speed", [](ParticleSystem& s) { s.GetRotationBySpeedModule().SetEnabled(true); }, false},
        {"collision", [](ParticleSystem& s) { s.GetCollisionModule().SetEnabled(true); }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().SetEnabled(true); }, false},
        {"rotation with an integrable curve",
         [](ParticleSystem& s) {
             // Enabling the module is part of the case, since a disabled one is not looked at. The
             // line from 0 to 3 is a single segment, well within what can be integrated.
             s.GetRotationModule().SetEnabled(true);
             SetLine(s.GetRotationModule().curve, 0, 3);
         },
         true},
        {"rotation with nine segments",
         [](ParticleSystem& s) {
             s.GetRotationModule().SetEnabled(true);
             MakeWiggle(s.GetRotationModule().curve);
         },
         false},
        {"velocity with integrable curves", [](ParticleSystem& s) { s.GetVelocityModule().SetEnabled(true); }, true},
        {"velocity with one curve of nine segments",
         [](ParticleSystem& s) {
             // One axis is enough to lose support; x and y keep their default curves here.
             s.GetVelocityModule().SetEnabled(true);
             MakeWiggle(s.GetVelocityModule().z);
         },
         false},
        {"force with integrable curves", [](ParticleSystem& s) { s.GetForceModule().SetEnabled(true); }, true},
        {"force with one curve of nine segments",
         [](ParticleSystem& s) {
             s.GetForceModule().SetEnabled(true);
             MakeWiggle(s.GetForceModule().y);
         },
         false},
        {"force randomised per frame",
         [](ParticleSystem& s) {
             // The curves stay at their defaults, which the row for integrable force curves
             // accepts, so the per-frame randomness alone decides the result.
             s.GetForceModule().SetEnabled(true);
             s.GetForceModule().randomizePerFrame = true;
         },
         false},
        {"disabled modules are no hindrance",
         [](ParticleSystem& s) {
             // These are the same curves and the same flag that turn support off in the rows
             // above; the modules are left disabled, so the expected result is the opposite.
             MakeWiggle(s.GetRotationModule().curve);
             MakeWiggle(s.GetVelocityModule().x);
             s.GetForceModule().randomizePerFrame = true;
         },
         true},
    };
    for (const Row& row : rows)
    {
        ParticleSystem* system = Create<ParticleSystem>();
        row.change(*system);
        ParticleSystem* loaded = RoundTrip(*system);
        // An assertion rather than an expectation, because the next line dereferences the loaded
        // system. The row's name is in the message, as the loop would otherwise hide which setting
        // failed.
        ASSERT_NE(loaded, nullptr) << row.name;
        EXPECT_EQ(loaded->GetSupportsProcedural(), row.supported) << row.name;
    }
}

// The shared bed for the tests that run frames. Rendering state, the clock and the frame step are
// driven by hand, so a test can let the clock and the simulated time drift apart on purpose.
class ProceduralTest : public ParticleSceneTest
{
protected:
    // Some tests install a physics object through a global pointer. It is taken out before the
    // base class tears the scene down, so the next test starts without gravity.
    void TearDown() override
    {
        IPhysics::Set(nullptr);
        ParticleSceneTest::TearDown();
    }

    // A looping system in local space drawn by a registered renderer.
    ParticleSystem& Fountain(const char* name, float length = 3.0F)
    {
        // At ten particles a second living two seconds, the count settles at 20. The speed of 1
        // makes a particle's z equal to its age, which lets tests compare ages by comparing
        // positions.
        SystemSpec spec;
        spec.rate = 10.0F;
        spec.lifetime = 2.0F;
        spec.speed = 1.0F;
        spec.length = length;
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem(name, spec);
        return system;
    }

    // Frames of `delta` over `seconds`, the clock moving along.
    void Run(float seconds, float delta = 0.1F)
    {
        // Rounded rather than truncated: 0.1 has no exact float form, and a quotient a hair under
        // 30 would otherwise lose a whole frame.
        const int frames = static_cast<int>(std::lround(seconds / delta));
        for (int f = 0; f < frames; ++f)
        {
            // The clock moves before the frame runs. A sleeping system gets no updates and learns
            // how long it was away from this clock, so frames run without it would not count as
            // time asleep.
            m_Clock.SetTime(m_Clock.GetFrameTime() + delta);
            RunFrame(delta);
        }
    }

    // Sorting removes any difference in storage order between two systems. In ascending order the
    // youngest particle of a fountain comes first and the farthest one is at the back.
    static std::vector<float> SortedZ(ParticleSystem& system)
    {
        std::vector<float> z;
        for (const Vector3f& p : system.GetParticles().position)
            z.push_back(p.z);
        std::sort(z.begin(), z.end());
        return z;
    }
};

// Two identical fountains start together and one of them is put to sleep, so the other serves as
// the reference for what the fast-forward has to produce.
TEST_F(ProceduralTest, AnUnseenLoopingSystemSleepsAndShowsWhatThreeSecondsWouldHaveMadeWhenSeenAgain)
{
    ParticleSystem& sleeper = Fountain("Sleeper");
    ParticleSystem& awake = Fountain("Awake");
    sleeper.Play();
    awake.Play();
    Run(1.0F);
    ParticleSystemRenderer& renderer = *sleeper.GetRenderer();
    // Both checks are preconditions of sleeping. Without them a system that stayed awake would
    // fail further down with a less telling message.
    ASSERT_NE(renderer.GetSceneHandle(), -1) << "the renderer is in the scene";
    ASSERT_TRUE(sleeper.CanSimulateProcedurally());

    // The system goes to sleep inside this call, with no frame in between: its particles are
    // dropped and it leaves the update list, yet it still counts as playing.
    renderer.BecameInvisible();
    EXPECT_TRUE(sleeper.IsSuspended());
    EXPECT_EQ(sleeper.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(sleeper)) << "an unseen closed-form system is out of the list";
    EXPECT_TRUE(sleeper.IsPlaying());
    const float timeAtSleep = sleeper.GetPlayState().systemTime;
    Run(3.0F);
    // Compared exactly, because the time must not have been touched at all; a tolerance could hide
    // a small update.
    EXPECT_EQ(sleeper.GetPlayState().systemTime, timeAtSleep) << "no update while asleep";
    EXPECT_EQ(sleeper.GetParticleCount(), 0u);

    // The fast-forward happens inside this call too. The checks that follow run before any new
    // frame, so the particles they see come from the closed form and not from ordinary updates.
    renderer.BecameVisible();
    EXPECT_FALSE(sleeper.IsSuspended());
    EXPECT_TRUE(sleeper.IsPlaying());
    EXPECT_TRUE(IsListed(sleeper));
    EXPECT_FALSE(sleeper.GetPlayState().proceduralBatches.Empty()) << "the fast-forward ran in closed form";
    // Four seconds into a cycle of three: one second into the second cycle.
    EXPECT_NEAR(sleeper.GetPlayState().systemTime, awake.GetPlayState().systemTime, 0.03F);
    EXPECT_NEAR(sleeper.GetPlayState().systemTime, 1.0F, 0.03F);
    const std::vector<float> slept = SortedZ(sleeper), stayed = SortedZ(awake);
    // The counts may differ by one at the moment a particle is born or dies. This has to hold
    // before the pairwise comparison, where one more particle at the old end is simply left out.
    ASSERT_NEAR(static_cast<float>(slept.size()), static_cast<float>(stayed.size()), 1.0F);
    EXPECT_NEAR(static_cast<float>(slept.size()), 20.0F, 1.0F) << "ten a second for a life of two";
    // Particle by particle from the youngest: the same ages, give or take a step
    // (one at the very end of its life may be in one and gone from the other).
    for (size_t i = 0; i < std::min(slept.size(), stayed.size()); ++i)
        EXPECT_NEAR(slept[i], stayed[i], 0.03F) << "particle " << i << " of " << slept.size() << " and " << stayed.size();

    // The cycle then runs on in step with the one that never slept.
    Run(1.0F);
    EXPECT_NEAR(sleeper.GetPlayState().systemTime, awake.GetPlayState().systemTime, 0.03F);
    EXPECT_NEAR(static_cast<float>(sleeper.GetParticleCount()), static_cast<float>(awake.GetParticleCount()), 1.0F);
}

TEST_F(ProceduralTest, PlayOnASleepingSystemPutsItBackToSleepAtOnce)
{
    ParticleSystem& system = Fountain("Dozing");
    system.Play();
    Run(0.5F);
    system.GetRenderer()->BecameInvisible();
    ASSERT_TRUE(system.IsSuspended());
    // The clock jumps to 7 without a frame, so the suspend time expected below cannot be the one
    // left by the first sleep, half a second into the run.
    m_Clock.SetTime(7.0);
    // Play restarts the system, which by itself would list it for updates again. Its renderer is
    // still unseen, so it has to end up suspended and unlisted within the same call.
    system.Play();
    EXPECT_TRUE(system.IsSuspended());
    EXPECT_FALSE(IsListed(system));
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_EQ(system.GetPlayState().suspendTime, 7.0) << "asleep again from now";
    EXPECT_EQ(system.GetPlayState().systemTime, 0.0F) << "the restart happened";
}

TEST_F(ProceduralTest, AClockSetBackWhileAsleepResumesWhereTheCycleWasWithoutADelay)
{
    ParticleSystem& system = Fountain("Rewound");
    system.Play();
    Run(1.0F);
    // Only the clock jumps here; no frame runs, so the system itself is still one second into its
    // cycle when it falls asleep.
    m_Clock.SetTime(50.0);
    system.GetRenderer()->BecameInvisible();
    ASSERT_TRUE(system.IsSuspended());
    const float timeAtSleep = system.GetPlayState().systemTime;
    // The time away is now 0 - 50 = -50 seconds. Taken as it stands, it could turn into a long
    // delay or move the cycle; it has to count as no time at all.
    m_Clock.SetTime(0.0);
    system.GetRenderer()->BecameVisible();
    EXPECT_EQ(system.GetPlayState().remainingStartDelay, 0.0F) << "no start delay out of a negative time away";
    EXPECT_NEAR(system.GetPlayState().systemTime, timeAtSleep, 0.03F);
    // One second at ten a second gives 10 particles, none of them older than the life of two
    // seconds. They were dropped on falling asleep, so this also shows that they were rebuilt.
    EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 10.0F, 1.0F) << "the second it had run";
    Run(0.5F);
    EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 15.0F, 1.0F) << "it goes on emitting";
}

TEST_F(ProceduralTest, AFrameOfNoSensibleTimeIsSkippedAndTheSystemRunsOn)
{
    // The two values need different handling: a negative time fails a plain comparison with zero,
    // while every ordered comparison with NaN is false.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0F})
    {
        SCOPED_TRACE(bad);
        ParticleSystem& system = Fountain("Odd frame");
        system.Play();
        Run(0.5F);
        const float time = system.GetPlayState().systemTime;
        // Called directly and not through Run, which would divide by the bad value and move the
        // clock by it.
        RunFrame(bad);
        EXPECT_EQ(system.GetPlayState().systemTime, time);
        // This catches NaN as well as a negative sum, since NaN >= 0 is false. Once in the
        // accumulator, NaN would stay there through every later addition.
        EXPECT_GE(system.GetPlayState().accumulatedStepTime, 0.0F) << "the bad time was not taken in";
        Run(0.5F);
        EXPECT_NEAR(system.GetPlayState().systemTime, time + 0.5F, 0.03F);
        EXPECT_NEAR(static_cast<float>(system.GetParticleCount()), 10.0F, 1.0F);
        // The next pass makes another fountain in the same scene, so this one is stopped and
        // emptied first.
        system.Stop();
        system.Clear(true);
    }
}

TEST_F(ProceduralTest, TheEmissionSwitchForcesSteppingAndNoSleepUntilTheNextRestart)
{
    ParticleSystem& system = Fountain("Switched");
    system.Play();
    Run(1.0F);
    // The closed-form bounds: lifetime x speed along z, grown by 0.71 x size.
    EXPECT_NEAR(system.GetPlayState().boundsMax.z, 2.0F + 0.71F, 1e-5F);

    // The system is already emitting, so the value does not change; the call itself is what rules
    // the closed form out.
    system.SetEmissionEnabled(true);
    EXPECT_TRUE(system.IsProceduralInvalidated());
    EXPECT_FALSE(system.CanSimulateProcedurally());
    Run(0.1F);
    const std::vector<float> z = SortedZ(system);
    // The last element is read next, which an empty vector does not have.
    ASSERT_FALSE(z.empty());
    EXPECT_NEAR(system.GetPlayState().boundsMax.z, z.back() + 0.71F, 1e-5F) << "stepping bounds: the particles themselves";
    system.GetRenderer()->BecameInvisible();
    EXPECT_FALSE(system.IsSuspended());
    EXPECT_TRUE(IsListed(system));
    const float time = system.GetPlayState().systemTime;
    Run(0.2F);
    EXPECT_NEAR(system.GetPlayState().systemTime, time + 0.2F, 1e-4F) << "still updated while unseen";

    // A restart allows the closed form again.
    system.GetRenderer()->BecameVisible();
    // The order matters: the renderer is made visible first, so that Play is not met by an unseen
    // renderer and put to sleep before the flag can be checked.
    system.Stop();
    system.Play();
    EXPECT_FALSE(system.IsProceduralInvalidated());
    Run(0.1F);
    system.GetRenderer()->BecameInvisible();
    EXPECT_TRUE(system.IsSuspended());
}

// Switched while asleep, a system can no longer be fast-forwarded in closed
// form when seen again: it carries on stepping instead of staying out of
// the list with no particles for good.
TEST_F(ProceduralTest, ASystemSwitchedWhileAsleepStepsOnWhenSeenAgain)
{
    ParticleSystem& system = Fountain("Woken");
    system.Play();
    Run(0.5F);
    system.GetRenderer()->BecameInvisible();
    ASSERT_TRUE(system.IsSuspended());
    // The switch comes after the system fell asleep, so the closed form it was relying on to catch
    // up is gone by the time it is seen.
    system.SetEmissionEnabled(true);
    Run(1.0F);
    system.GetRenderer()->BecameVisible();
    EXPECT_FALSE(system.IsSuspended());
    EXPECT_TRUE(IsListed(system));
    // Read after waking. The test does not say where in its cycle the system resumes, only that
    // half a second of frames then moves it on by half a second.
    const float time = system.GetPlayState().systemTime;
    Run(0.5F);
    EXPECT_NEAR(system.GetPlayState().systemTime, time + 0.5F, 1e-4F);
    EXPECT_GT(system.GetParticleCount(), 0u);
}

TEST_F(ProceduralTest, AStretchedSystemNeverSimulatesInClosedForm)
{
    ParticleSystem& system = Fountain("Streaks");
    system.GetRenderer()->SetRenderMode(kParticleRenderStretched);
    system.Play();
    Run(0.5F);
    // Two questions are kept apart: the first looks at the module settings alone, the second also
    // takes the renderer's mode into account.
    EXPECT_TRUE(system.GetSupportsProcedural()) << "the modules would allow it";
    EXPECT_FALSE(system.CanSimulateProcedurally());
    system.GetRenderer()->BecameInvisible();
    EXPECT_FALSE(system.IsSuspended());
    EXPECT_TRUE(IsListed(system));
    system.Simulate(true, 1.0F);
    // Empty batches are the sign of stepping; the closed-form path leaves batches behind, as the
    // sleeping test checks after waking.
    EXPECT_TRUE(system.GetPlayState().proceduralBatches.Empty()) << "the fast-forward stepped";
    EXPECT_GT(system.GetParticleCount(), 0u);
}

TEST_F(ProceduralTest, ASystemWithoutASceneRendererDoesNotSleep)
{
    SystemSpec spec;
    spec.rate = 10.0F;
    ParticleSystem& system = MakeSystem("Unrendered", spec);
    system.Play();
    Run(0.2F);
    // Called directly, since there is no renderer here to report that it has become invisible.
    system.TrySuspend();
    EXPECT_FALSE(system.IsSuspended());
    EXPECT_TRUE(IsListed(system));
}

// Two systems alike but for the way they fast-forward: rebuilt from the
// emission batches in closed form, or stepped (a stretched renderer).
TEST_F(ProceduralTest, TheClosedFormRebuildsTheParticlesThatSteppingMakes)
{
    // Static because the global pointer outlives the test body: it is cleared in TearDown, which
    // runs after the function's locals are gone.
    static GravityOnlyPhysics physics;
    physics.gravity = Vector3f(0, -9.81F, 0);
    IPhysics::Set(&physics);
    ParticleSystem* systems[2];
    // Both passes must make the same calls in the same order. Only the name and, for the second
    // system, the render mode differ, so any difference in the particles comes from the way they
    // were simulated.
    for (int s = 0; s < 2; ++s)
    {
        SystemSpec spec;
        spec.rate = 40.0F;
        spec.lifetime = 3.0F;
        spec.speed = 2.0F;
        spec.bursts = {{0.1F, 5}};
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem(s == 0 ? "Closed" : "Stepped", spec);
        system.GetInitialModule().gravityModifier = 0.1F;
        SetTwoScalars(system.GetInitialModule().startSpeed, 1.0F, 3.0F);
        system.GetShapeModule().SetEnabled(true);
        system.GetShapeModule().type = ShapeModule::kCone;
        system.GetShapeModule().radius = 0.5F;
        // Velocity random on every axis (the mixed loop), force over the
        // curves' upper polynomials (no random).
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.SetEnabled(true);
        SetTwoScalars(velocity.x, 0.0F, 1.0F);
        SetTwoScalars(velocity.y, -0.5F, 0.5F);
        // A range of no width: z stays a constant 0.25 but keeps the same two-constant state as x
        // and y, so all three axes are of the random kind.
        SetTwoScalars(velocity.z, 0.25F, 0.25F);
        ForceModule& force = system.GetForceModule();
        force.SetEnabled(true);
        SetConstant(force.x, 0.0F);
        SetLine(force.y, 1.0F, 0.0F);
        SetLine(force.z, -0.5F, 0.0F);
        system.GetRotationModule().SetEnabled(true);
        SetLine(system.GetRotationModule().curve, 2.0F, 0.0F);
        if (s == 1)
            system.GetRenderer()->SetRenderMode(kParticleRenderStretched);
        systems[s] = &system;
    }
    for (ParticleSystem* system : systems)
        system->Simulate(true, 1.5F);
    ParticleSystem& closed = *systems[0];
    ParticleSystem& stepped = *systems[1];
    // Without these two checks the comparison could pass with both systems having taken the same
    // path.
    ASSERT_FALSE(closed.GetPlayState().proceduralBatches.Empty());
    ASSERT_TRUE(stepped.GetPlayState().proceduralBatches.Empty());
    ASSERT_EQ(closed.GetParticleCount(), stepped.GetParticleCount());
    // At 40 a second, 1.5 seconds make about 60 particles and the burst adds more. None has died
    // yet, since the life is 3 seconds.
    ASSERT_GT(closed.GetParticleCount(), 50u);
    EXPECT_EQ(closed.GetPlayState().systemTime, stepped.GetPlayState().systemTime);
    const ParticleArrays& a = closed.GetParticles();
    const ParticleArrays& b = stepped.GetParticles();
    for (size_t i = 0; i < a.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        // The particles are paired by index, which makes sense only if both systems hold them in
        // the same order. A mismatch therefore stops the test at once.
        ASSERT_EQ(a.randomSeed[i], b.randomSeed[i]) << "the same draws in the same order";
        EXPECT_NEAR(a.lifetime[i], b.lifetime[i], 1e-4F);
        // Stepping sums each step's change before it moves: a few hundredths apart.
        EXPECT_LT(Magnitude(a.position[i] - b.position[i]), 0.05F);
        // The two velocity parts are added first: the total has to agree, not the way each path
        // divides it.
        EXPECT_LT(Magnitude((a.velocity[i] + a.animatedVelocity[i]) - (b.velocity[i] + b.animatedVelocity[i])), 0.03F);
        EXPECT_NEAR(a.rotation[i], b.rotation[i], 0.03F);
    }
}

TEST_F(ProceduralTest, TheClosedFormBoundsHoldEveryParticleOverAHundredFrames)
{
    static GravityOnlyPhysics physics;
    physics.gravity = Vector3f(0, -9.81F, 0);
    IPhysics::Set(&physics);
    SystemSpec spec;
    spec.rate = 30.0F;
    spec.lifetime = 2.0F;
    // A small size keeps the margin around the bounds small: 0.71 x 0.1 = 0.071. With particles of
    // size 1 the margin of 0.71 could cover up bounds that are too tight.
    spec.size = 0.1F;
    spec.bursts = {{0.5F, 20}};
    spec.withRenderer = true;
    ParticleSystem& system = MakeSystem("Bounded", spec);
    system.GetInitialModule().gravityModifier = 0.2F;
    SetTwoScalars(system.GetInitialModule().startSpeed, 0.5F, 4.0F);
    ShapeModule& shape = system.GetShapeModule();
    shape.SetEnabled(true);
    shape.type = ShapeModule::kCone;
    shape.angle = 40.0F;
    shape.radius = 0.3F;
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.SetEnabled(true);
    SetLine(velocity.x, -1.0F, 2.0F);
    SetTwoScalars(velocity.y, 0.0F, 1.0F);
    SetConstant(velocity.z, 0.0F);
    ForceModule& force = system.GetForceModule();
    force.SetEnabled(true);
    SetTwoScalars(force.x, -1.0F, 1.0F);
    SetLine(force.y, 2.0F, 0.0F);
    SetConstant(force.z, 0.0F);
    // Turned about z, the gravity of 9.81 x 0.2 = 1.96 has parts along both local x (0.98) and
    // local y (1.70), so the bounds must account for it on two axes.
    TransformOf(system.GetGameObject()).SetLocalRotation(AboutZ(30));
    system.Play();
    size_t checked = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        // Uneven frames: 34 of 0.05 and 66 of 0.02 make 3.02 seconds, longer than the life of 2,
        // so the run covers filling up as well as particles dying and being replaced.
        RunFrame(frame % 3 == 0 ? 0.05F : 0.02F);
        // Checked in each frame, because bounds fitted to the particles by stepping would hold
        // them trivially.
        ASSERT_TRUE(system.CanSimulateProcedurally());
        const ParticleSystemPlayState& state = system.GetPlayState();
        for (const Vector3f& p : system.GetParticles().position)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                ASSERT_GE(p[axis], state.boundsMin[axis]) << "frame " << frame << " axis " << axis;
                ASSERT_LE(p[axis], state.boundsMax[axis]) << "frame " << frame << " axis " << axis;
            }
            ++checked;
        }
    }
    // Guards against a loop that passes because there was nothing to check. Once full, the system
    // holds about 60 particles a frame.
    EXPECT_GT(checked, 2000u);
}
} // namespace

namespace
{
using ProceduralMeshBoundsTest = particle_test::ParticleSceneTest;

// The closed-form bounds spread by the shape mesh's box; a mesh destroyed
// while the system is not emitting (nothing samples it, so nothing noticed)
// spreads them no more, as if the system had never had one.
TEST_F(ProceduralMeshBoundsTest, AShapeMeshDestroyedWhileNothingIsEmittedNoLongerSpreadsTheBounds)
{
    Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(4, 4, 0)};
    mesh.SetVertices(corners, 4);
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit));
    particle_test::SystemSpec spec;
    spec.rate = 20.0F;
    spec.withRenderer = true;
    ParticleSystem* systems[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        ParticleSystem& system = MakeSystem(k == 0 ? "OnMesh" : "NoMesh", spec);
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        if (k == 0)
            shape.mesh = PPtr<Mesh>(&mesh);
        // The shape is filled in first, so the system wakes with its mesh already in place.
        system.AwakeAfterLoad(kAwakeFromCode);
        system.Play();
        systems[k] = &system;
    }
    RunFrame(0.1F);
    ParticleSystem& onMesh = *systems[0];
    ParticleSystem& noMesh = *systems[1];
    ASSERT_TRUE(onMesh.CanSimulateProcedurally());
    ASSERT_GT(onMesh.GetParticleCount(), 0u);
    // The mesh is 4 wide along x and the other system has no mesh to spread it, so a difference
    // above 3 shows that the box was counted, with some room to spare.
    EXPECT_GT(onMesh.GetPlayState().boundsMax.x, noMesh.GetPlayState().boundsMax.x + 3.0F) << "the mesh's box";
    // Both are stopped, so they keep their living particles but emit no more, and nothing samples
    // the mesh after it is destroyed.
    onMesh.Stop();
    noMesh.Stop();
    DestroyObjectImmediate(&mesh);
    // The bounds are worked out during a frame, so one has to run after the mesh is gone.
    RunFrame(0.1F);
    // Particles must still be alive, or the bounds compared next could be those of two empty
    // systems.
    ASSERT_GT(onMesh.GetParticleCount(), 0u);
    EXPECT_EQ(onMesh.GetPlayState().boundsMin, noMesh.GetPlayState().boundsMin);
    EXPECT_EQ(onMesh.GetPlayState().boundsMax, noMesh.GetPlayState().boundsMax);
}
} // namespace
