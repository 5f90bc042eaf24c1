// How many steps one update runs when a system's speed makes its frame huge:
// ordinary frames keep their steps of at most 0.03 s, a frame far beyond
// what can be stepped through (a speed a file may hold) is covered in a
// bounded number of longer steps, and so is the catch-up of the particles
// a fast parent queued for its sub-emitter. Every step of a colliding
// system asks the world once, so the stand-in's batches count the steps.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/TestSupport/FakeSegmentRaycast.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;
using ParticleStepBoundTest = ParticleSceneTest;

// The most steps one update may take (and one more for float rounding).
constexpr size_t kStepBoundForTest = 10001;
constexpr float kLongLifetimeForStepBound = 1e5F;

// Every step of the system asks the world: collision on, uncached.
void CollideWithWorldEveryStep(ParticleSystem& system)
{
    CollisionModule& collision = system.GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = CollisionModule::kWorld;
    collision.quality = 0;
}

TEST_F(ParticleStepBoundTest, AHugeSpeedRunsABoundedNumberOfStepsYetCoversTheWholeFrame)
{
    FakeSegmentRaycast world;
    SystemSpec spec;
    spec.lifetime = kLongLifetimeForStepBound;
    spec.bursts = {{0.0F, 1}};
    ParticleSystem& system = MakeSystem("Racing", spec);
    system.Play();
    RunFrame(0.02F);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    // The one particle is all there is: the burst of each new cycle is off.
    system.SetEmissionEnabled(false);
    CollideWithWorldEveryStep(system);

    struct Case
    {
        float speed;
        size_t fewestSteps, mostSteps;
    };
    // Frames of 0.1 s: 4 steps at speed 1, 334 at speed 100 (10 s), and
    // at 3e5 (30000 s) a million steps of 0.03 s are too many for a frame.
    const Case cases[] = {{1.0F, 4, 5}, {100.0F, 334, 335}, {3e5F, 9999, kStepBoundForTest}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        const float lifetimeBefore = system.GetParticles().lifetime[0];
        system.GetSettings().speed = c.speed;
        world.ResetCounts();
        RunFrame(0.1F);
        const size_t steps = world.Batches().size();
        EXPECT_GE(steps, c.fewestSteps);
        EXPECT_LE(steps, c.mostSteps);
        ASSERT_EQ(system.GetParticleCount(), 1u);
        const float frameTime = c.speed * 0.1F;
        // Each step rounds the long lifetime by up to half its float spacing.
        const float rounding = static_cast<float>(steps + 1) * 0.004F;
        EXPECT_NEAR(lifetimeBefore - system.GetParticles().lifetime[0], frameTime, rounding)
            << "the particle aged by the whole frame";
    }
}

TEST_F(ParticleStepBoundTest, StepsLongerThanTheCycleLeaveTheClockInTheCycle)
{
    SystemSpec spec;
    spec.length = 1.0F;
    spec.lifetime = 0.5F;
    spec.bursts = {{0.0F, 1}};
    ParticleSystem& system = MakeSystem("Outrun", spec);
    system.Play();
    RunFrame(0.02F);
    ASSERT_EQ(system.GetParticleCount(), 1u);

    // A frame of 30000 s in steps of 3 s, each passing three cycles of 1 s.
    system.GetSettings().speed = 3e5F;
    RunFrame(0.1F);
    const ParticleSystemPlayState& state = system.GetPlayState();
    EXPECT_GE(state.systemTime, 0.0F);
    EXPECT_LE(state.systemTime, 1.0F);
    EXPECT_NEAR(state.loopCount, 30000, 2) << "every cycle passed is counted";

    // Back at speed 1 the cycle runs as before: one burst a second, each
    // particle gone before the next.
    system.GetSettings().speed = 1.0F;
    size_t most = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        RunFrame(0.1F);
        most = std::max(most, system.GetParticleCount());
        EXPECT_LE(state.systemTime, 1.0F);
    }
    EXPECT_EQ(most, 1u);
}

TEST_F(ParticleStepBoundTest, ParticlesQueuedByAFastParentCatchUpInABoundedNumberOfSteps)
{
    FakeSegmentRaycast world;
    SystemSpec parentSpec;
    parentSpec.lifetime = 0.05F;
    parentSpec.bursts = {{0.0F, 1}};
    parentSpec.looping = false;
    ParticleSystem& parent = MakeSystem("FastParent", parentSpec);
    parent.GetSubModule().SetEnabled(true);
    SystemSpec targetSpec;
    targetSpec.lifetime = kLongLifetimeForStepBound;
    targetSpec.bursts = {{0.0F, 3}};
    ParticleSystem& onDeath = MakeSystem("OnDeath", targetSpec);
    CollideWithWorldEveryStep(onDeath);
    parent.GetSubModule().subEmitterDeath = &onDeath;
    // The parent's particle dies early in a frame of 30000 s: its queued
    // emission waits almost all of that, a million and a half fixed steps.
    parent.GetSettings().speed = 3e5F;
    parent.Play();
    RunFrame(0.1F);

    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(onDeath.GetParticleCount(), 3u);
    EXPECT_LE(world.Batches().size(), kStepBoundForTest);
    // The catch-up still covers the wait: the new particles aged by nearly
    // the whole frame.
    const float aged = kLongLifetimeForStepBound - onDeath.GetParticles().lifetime[0];
    EXPECT_GT(aged, 29000.0F);
    EXPECT_LE(aged, 30000.0F);
}
// Each emission a fast parent queued catches up in at most 10,000 steps, but
// the particles of one that die within their wait free the target's room for
// the next: a hundred such emissions would take a million steps. The
// catch-ups of one update's emissions into a target share 40,000 steps; past
// them each is caught up in one long step, and the parent warns once. An
// ordinary frame's catch-ups keep their fixed steps, without a warning.
TEST_F(ParticleStepBoundTest, TheCatchUpsOfOneUpdatesEmissionsIntoATargetShareABoundedNumberOfSteps)
{
    struct Case
    {
        const char* what;
        float parentSpeed;
        float parentLifetime;
        float targetLifetime;
        size_t fewestSteps, mostSteps;
        bool warned;
    };
    // 100 deaths. At speed 3e5 each death waits almost 30000 s and its
    // particle lives 29000 s of it. At speed 1 the deaths come in the second
    // step of 0.025 s and wait two more: two fixed steps each, the particle
    // dying in the second before it asks the world.
    const Case cases[] = {
        {"a fast parent", 3e5F, 0.05F, 29000.0F, 39000, 40000 + 2 * 100, true},
        {"an ordinary frame", 1.0F, 0.02F, 0.03F, 100, 100, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSegmentRaycast world;
        SystemSpec parentSpec;
        parentSpec.lifetime = c.parentLifetime;
        parentSpec.bursts = {{0.0F, 100}};
        parentSpec.looping = false;
        ParticleSystem& parent = MakeSystem("QueuingParent", parentSpec);
        parent.GetSubModule().SetEnabled(true);
        SystemSpec targetSpec;
        targetSpec.lifetime = c.targetLifetime;
        targetSpec.bursts = {{0.0F, 1}};
        targetSpec.maxParticles = 1;
        ParticleSystem& onDeath = MakeSystem("DyingWhileQueued", targetSpec);
        CollideWithWorldEveryStep(onDeath);
        parent.GetSubModule().subEmitterDeath = &onDeath;
        parent.GetSettings().speed = c.parentSpeed;
        TestSupport::LogCapture log;
        parent.Play();
        RunFrame(0.1F);

        EXPECT_EQ(parent.GetParticleCount(), 0u);
        EXPECT_EQ(onDeath.GetParticleCount(), 0u) << "every particle died within its wait";
        const size_t steps = world.Batches().size();
        EXPECT_GE(steps, c.fewestSteps);
        EXPECT_LE(steps, c.mostSteps);
        EXPECT_EQ(log.CountContaining("sub-emitters into a target in one update went past"), c.warned ? 1u : 0u);
    }
}

// A fixed timestep that is not a number (a clock fed a damaged setting)
// gives no step at all: the simulated frame leaves the particle as it was,
// and with a good timestep again the system steps as one that never saw it.
TEST_F(ParticleStepBoundTest, AFixedTimestepThatIsNotANumberTakesNoStep)
{
    SystemSpec spec;
    spec.lifetime = kLongLifetimeForStepBound;
    spec.bursts = {{0.0F, 1}};
    ParticleSystem& control = MakeSystem("SteppedControl", spec);
    ParticleSystem& system = MakeSystem("UnnumberedStep", spec);
    for (ParticleSystem* each : {&control, &system})
    {
        each->Simulate(true, 0.1F);
        ASSERT_EQ(each->GetParticleCount(), 1u);
        each->SetEmissionEnabled(false);
    }
    const float lifetimeBefore = system.GetParticles().lifetime[0];
    ASSERT_EQ(control.GetParticles().lifetime[0], lifetimeBefore);

    const float badSteps[] = {std::nanf(""), -std::nanf("")};
    for (float badStep : badSteps)
    {
        m_Clock.SetFixedDeltaTime(badStep);
        system.Simulate(false, 0.1F);
        ASSERT_EQ(system.GetParticleCount(), 1u);
        EXPECT_EQ(system.GetParticles().lifetime[0], lifetimeBefore);
    }

    m_Clock.SetFixedDeltaTime(0.02F);
    for (ParticleSystem* each : {&control, &system})
    {
        each->Simulate(false, 0.1F);
        ASSERT_EQ(each->GetParticleCount(), 1u);
    }
    EXPECT_LT(system.GetParticles().lifetime[0], lifetimeBefore - 0.05F);
    EXPECT_EQ(system.GetParticles().lifetime[0], control.GetParticles().lifetime[0]);
}
} // namespace
