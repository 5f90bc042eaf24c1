// Particles spawning particles in other systems: while they live, when they
// collide and when they die, through the frame pipeline the player runs
// (queued by the parent's job, handed over on the main thread) and through
// the immediate updates of Simulate (straight into the target's staging store).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;

struct BirthWindow
{
    float firstAge = -1.0F;
    float lastAge = -1.0F;
    size_t emitted = 0;
};

class SubEmitterTest : public ParticleSceneTest
{
protected:
// Runs frames of `delta` until `seconds` pass, noting the parent particle's
// age whenever the target gained particles in that frame.
    static BirthWindow WatchBirths(ParticleSystem& parent, ParticleSystem& target, float delta, float seconds)
{
    BirthWindow window;
    size_t before = target.GetParticleCount();
    float age = 0.0F;
    for (int frame = 0; static_cast<float>(frame) * delta < seconds; ++frame)
    {
        RunFrame(delta);
        age += delta;
        const size_t now = target.GetParticleCount();
        if (now > before)
        {
            if (window.firstAge < 0.0F)
                window.firstAge = age;
            window.lastAge = age;
        }
        before = now;
    }
    window.emitted = target.GetParticleCount();
    return window;
}

    // A parent of `count` resting particles living `lifetime` seconds, born
    // in its first frame.
    ParticleSystem& MakeParent(int count, float lifetime)
    {
        SystemSpec spec;
        spec.lifetime = lifetime;
        spec.bursts = {{0.0F, count}};
        ParticleSystem& parent = MakeSystem("Parent", spec);
        parent.GetSubModule().SetEnabled(true);
        return parent;
    }
    // A target emitting `rate` per second (and `burst` particles at time 0)
    // of long-lived particles; it never plays by itself.
    ParticleSystem& MakeTarget(float rate, float startDelay, float length, bool looping, int burst = 0)
    {
        SystemSpec spec;
        spec.lifetime = 100.0F;
        spec.rate = rate;
        spec.startDelay = startDelay;
        spec.length = length;
        spec.looping = looping;
        spec.maxParticles = 100000;
        if (burst > 0)
            spec.bursts = {{0.0F, burst}};
        return MakeSystem("Target", spec);
    }
    void Forget(GameObject& gameObject) { m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject)); }
};

TEST_F(SubEmitterTest, TargetsArePackedToTheFrontAndTheOnlyBirthTargetUsesAccumulatorZero)
{
    ParticleSystem& parent = MakeParent(1, 5.0F);
    ParticleSystem& target = MakeTarget(10.0F, 0.0F, 5.0F, true);
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth1 = &target;
    ParticleSystem* found[2] = {};
    EXPECT_EQ(sub.GetBirthSubEmitters(found), 1);
    EXPECT_EQ(found[0], &target);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterBirth), 1);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterDeath), 0);
    EXPECT_EQ(sub.CountSubEmitters(7), 0);

    parent.PreUpdate(0.02F);
    const ParticleSystemPlayState& state = parent.GetPlayState();
    ASSERT_EQ(state.subEmitters[kSubEmitterBirth].size(), 1u);
    EXPECT_EQ(state.subEmitters[kSubEmitterBirth][0].target, &target);
    EXPECT_EQ(parent.GetParticles().GetAccumulatorCount(), 1);
    EXPECT_TRUE(target.GetPlayState().subEmitterOnly);
    EXPECT_TRUE(target.GetPlayState().stopEmitting) << "a target emits only for its parents";
    parent.FinishUpdate();
    EXPECT_TRUE(state.subEmitters[kSubEmitterBirth].empty()) << "records live for one update";

    ParticleSystem* all[6];
    sub.subEmitterDeath = &target;
    EXPECT_EQ(sub.GetAllSubEmitters(all), 2);
    EXPECT_EQ(all[0], &target);
    EXPECT_EQ(all[1], &target);
    EXPECT_EQ(all[2], nullptr);
}

TEST_F(SubEmitterTest, AllReferencesEmptyMakeNoAccumulatorsAndEmitNothing)
{
    ParticleSystem& parent = MakeParent(3, 5.0F);
    parent.Play();
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(0.02F);
    EXPECT_EQ(parent.GetParticles().GetAccumulatorCount(), 0);
    EXPECT_EQ(parent.GetParticleCount(), 3u);
}

TEST_F(SubEmitterTest, ABirthTargetEmitsOnlyWithinItsWindowOfTheParentsAge)
{
    // The parent is born at the end of its first frame, so its age lags the
    // frame clock by one frame.
    {
        ParticleSystem& parent = MakeParent(1, 3.0F);
        // One particle per step of 0.02 s.
        ParticleSystem& target = MakeTarget(50.0F, 0.5F, 1.0F, false);
        parent.GetSubModule().subEmitterBirth = &target;
        parent.Play();
        const BirthWindow window = WatchBirths(parent, target, 0.02F, 3.2F);
        EXPECT_GE(window.firstAge - 0.02F, 0.5F - 1e-3F);
        EXPECT_LE(window.firstAge - 0.02F, 0.5F + 0.041F);
        EXPECT_LT(window.lastAge - 0.02F, 1.5F + 0.021F) << "never after the window's end";
        EXPECT_GE(window.lastAge - 0.02F, 1.5F - 0.041F);
        EXPECT_NEAR(static_cast<float>(window.emitted), 50.0F, 1.0F);
    }
    {
        ParticleSystem& parent = MakeParent(1, 2.0F);
        ParticleSystem& target = MakeTarget(50.0F, 0.5F, 1.0F, true);
        parent.GetSubModule().subEmitterBirth = &target;
        parent.Play();
        const BirthWindow window = WatchBirths(parent, target, 0.02F, 3.0F);
        EXPECT_GE(window.lastAge - 0.02F, 2.0F - 0.041F) << "a looping target takes births until the parent dies";
        EXPECT_LE(window.lastAge - 0.02F, 2.0F + 0.021F);
        // The step in which the parent dies emits nothing.
        EXPECT_NEAR(static_cast<float>(window.emitted), 75.0F, 2.0F);
    }
}

// A target's settings written in code are read by its parent's update, which
// may come before the target's own: they are held to the file's ranges there.
TEST_F(SubEmitterTest, ATargetsSettingsWrittenInCodeAreClampedBeforeItsParentReadsThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleSystem& parent = MakeParent(1, 3.0F);
    ParticleSystem& target = MakeTarget(50.0F, 0.0F, 1.0F, false);
    ParticleSystem& twinParent = MakeParent(1, 3.0F);
    ParticleSystem& twin = MakeTarget(50.0F, 0.0F, 1.0F, false);
    target.GetSettings().lengthInSec = nan;
    target.GetSettings().startDelay = nan;
    twin.GetSettings().lengthInSec = 0.1F;
    twin.GetSettings().startDelay = 0.0F;
    parent.GetSubModule().subEmitterBirth = &target;
    twinParent.GetSubModule().subEmitterBirth = &twin;
    parent.Play();
    twinParent.Play();
    for (int frame = 0; frame < 20; ++frame)
        RunFrame(0.02F);
    EXPECT_EQ(target.GetSettings().lengthInSec, 0.1F);
    EXPECT_EQ(target.GetSettings().startDelay, 0.0F);
    EXPECT_GT(twin.GetParticleCount(), 0u);
    EXPECT_EQ(target.GetParticleCount(), twin.GetParticleCount());
}

TEST_F(SubEmitterTest, EachParentCarriesItsFractionsSoThatTenPerSecondComeOutAtTenPerSecond)
{
    ParticleSystem& parent = MakeParent(4, 50.0F);
    ParticleSystem& target = MakeTarget(10.0F, 0.0F, 5.0F, true);
    parent.GetSubModule().subEmitterBirth = &target;
    parent.Play();
    RunFrame(0.03F);
    const size_t atBirth = target.GetParticleCount();
    for (int frame = 0; frame < 100; ++frame)
        RunFrame(0.03F);
    // Three seconds of 0.3 particles per parent and step.
    EXPECT_NEAR(static_cast<float>(target.GetParticleCount() - atBirth), 4.0F * 30.0F, 4.0F);
    EXPECT_TRUE(target.GetPlayState().playing) << "receiving particles makes a target play";
}

TEST_F(SubEmitterTest, DeathAndCollisionTargetsGetTheirBurstsPerEventAtTheParticle)
{
    ParticleSystem& parent = MakeParent(3, 0.1F);
    ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 5);
    ParticleSystem& onHit = MakeTarget(0.0F, 0.0F, 5.0F, true, 2);
    TransformOf(onDeath.GetGameObject()).SetLocalPosition(Vector3f(0, 0, 0));
    parent.GetSubModule().subEmitterDeath1 = &onDeath;
    parent.GetSubModule().subEmitterCollision = &onHit;
    parent.Play();
    RunFrame(0.02F);
    ASSERT_EQ(parent.GetParticleCount(), 3u);
    parent.GetParticles().position[0] = Vector3f(4, 5, 6);
    // One particle falls through a floor in its next step.
    CollisionModule& collision = parent.GetCollisionModule();
    collision.SetEnabled(true);
    GameObject& floor = MakePlainObject("Floor", nullptr);
    collision.planes[0] = &TransformOf(floor);
    parent.GetParticles().position[1] = Vector3f(0, 0.1F, 0);
    parent.GetParticles().velocity[1] = Vector3f(0, -10, 0);
    parent.GetParticles().position[2] = Vector3f(0, 3, 0);
    RunFrame(0.02F);
    EXPECT_EQ(onHit.GetParticleCount(), 2u) << "one collision";
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(0.02F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_EQ(onDeath.GetParticleCount(), 15u) << "five per death";
    bool foundAtParticle = false;
    for (size_t i = 0; i < onDeath.GetParticleCount(); ++i)
        foundAtParticle |= Magnitude(onDeath.GetParticles().position[i] - Vector3f(4, 5, 6)) < 1e-3F;
    EXPECT_TRUE(foundAtParticle) << "emitted where the particle died";
}

TEST_F(SubEmitterTest, ASimulatedParentEmitsStraightIntoTheTargetsStagingStore)
{
    ParticleSystem& parent = MakeParent(2, 0.1F);
    ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 3);
    parent.GetSubModule().subEmitterDeath = &onDeath;
    parent.Simulate(false, 0.5F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_EQ(onDeath.GetParticleCount(), 0u) << "held in staging while the parent may update";
    EXPECT_TRUE(onDeath.IsPlaying());
    RunFrame(0.02F);
    EXPECT_EQ(onDeath.GetParticleCount(), 6u) << "merged at the target's next update";
}

TEST_F(SubEmitterTest, ADestroyedTargetDropsOutOfItsKindWithoutAnError)
{
    ParticleSystem& parent = MakeParent(2, 50.0F);
    ParticleSystem& kept = MakeTarget(10.0F, 0.0F, 5.0F, true);
    ParticleSystem& doomed = MakeTarget(10.0F, 0.0F, 5.0F, true);
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth = &doomed;
    sub.subEmitterBirth1 = &kept;
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterBirth), 2);
    parent.Play();
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(0.02F);
    GameObject& doomedObject = doomed.GetGameObject();
    Forget(doomedObject);
    DeleteGameObjectForTest(doomedObject);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterBirth), 1);
    const size_t before = kept.GetParticleCount();
    for (int frame = 0; frame < 20; ++frame)
        RunFrame(0.02F);
    EXPECT_GT(kept.GetParticleCount(), before) << "the live target takes the first record now";
    EXPECT_EQ(parent.GetParticles().GetAccumulatorCount(), 1);
}

TEST_F(SubEmitterTest, AParentParticleWithoutAFiniteVelocityOrPositionHandsOverNoNaN)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f position, velocity;
        size_t emitted;
    };
    const Case cases[] = {
        {Vector3f(1, 2, 3), Vector3f(nan, 0, 0), 4},
        {Vector3f(1, 2, 3), Vector3f(0, inf, 0), 4},
        {Vector3f(1, 2, 3), Vector3f(0, 0, -inf), 4},
        {Vector3f(nan, 2, 3), Vector3f(0, 1, 0), 0},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& parent = MakeParent(1, 5.0F);
        ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 4);
        parent.GetSubModule().subEmitterDeath = &onDeath;
        parent.Play();
        RunFrame(0.02F);
        ASSERT_EQ(parent.GetParticleCount(), 1u);
        // It dies in the next step, before it moves.
        parent.GetParticles().position[0] = c.position;
        parent.GetParticles().velocity[0] = c.velocity;
        parent.GetParticles().lifetime[0] = 0.001F;
        RunFrame(0.02F);
        RunFrame(0.02F);
        EXPECT_EQ(parent.GetParticleCount(), 0u);
        ASSERT_EQ(onDeath.GetParticleCount(), c.emitted);
        for (size_t i = 0; i < onDeath.GetParticleCount(); ++i)
        {
            const Vector3f& position = onDeath.GetParticles().position[i];
            const Vector3f& moving = onDeath.GetParticles().velocity[i];
            EXPECT_TRUE(std::isfinite(moving.x) && std::isfinite(moving.y) && std::isfinite(moving.z));
            EXPECT_LT(Magnitude(position - c.position), 1.0F) << "emitted where the particle died";
        }
        const ParticleSystemPlayState& state = onDeath.GetPlayState();
        if (c.emitted > 0)
        {
            EXPECT_TRUE(std::isfinite(state.boundsMin.x) && std::isfinite(state.boundsMax.x));
        }
    }
}

TEST_F(SubEmitterTest, ASystemThatIsItsOwnBirthTargetIsSimulatedWithoutEndlessNesting)
{
    SystemSpec spec;
    spec.lifetime = 10.0F;
    spec.rate = 2000.0F;
    spec.maxParticles = 200000;
    ParticleSystem& system = MakeSystem("Self", spec);
    system.Play();
    RunFrame(0.02F);
    const size_t alive = system.GetParticleCount();
    ASSERT_GT(alive, 10u);
    // Its live particles now feed the system itself.
    SubModule& sub = system.GetSubModule();
    sub.SetEnabled(true);
    sub.subEmitterBirth = &system;
    system.Simulate(false, 0.02F);
    RunFrame(0.02F);
    const size_t count = system.GetParticleCount();
    EXPECT_LE(count, 200000u);
    EXPECT_GT(count, alive + alive * 20) << "each live particle gave about 40 in the step";
}

TEST_F(SubEmitterTest, ATargetFedBySimulatedParentsNeverHoldsMoreThanItsMaximum)
{
    ParticleSystem& parent = MakeParent(20, 0.01F);
    SystemSpec spec;
    spec.lifetime = 100.0F;
    spec.maxParticles = 50;
    spec.bursts = {{0.0F, 10}};
    ParticleSystem& onDeath = MakeSystem("Target", spec);
    parent.GetSubModule().subEmitterDeath = &onDeath;
    for (int round = 0; round < 4; ++round)
    {
        parent.Simulate(true, 0.1F);
        RunFrame(0.02F);
        EXPECT_EQ(onDeath.GetParticleCount(), 50u) << "round " << round;
    }
}

// A frame job queues what its particles emit into other systems in a buffer
// sized before the job, of at most 1024 requests; the rest of that update's
// emissions are dropped. An immediate update emits each one at once.
TEST_F(SubEmitterTest, AFrameJobHandsOverAtMost1024EmissionsAndDropsTheRestWhileSimulateHandsOverEvery)
{
    const struct
    {
        const char* what;
        bool asFrameJob;
        size_t received;
    } cases[] = {
        {"frame job", true, 1024},
        {"simulate", false, 1500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 1500 particles born in the frame's first step die two steps later.
        ParticleSystem& parent = MakeParent(1500, 0.05F);
        parent.GetInitialModule().maxNumParticles = 2000;
        ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 1);
        parent.GetSubModule().subEmitterDeath = &onDeath;
        if (c.asFrameJob)
        {
            parent.Play();
            RunFrame(0.1F);
        }
        else
        {
            parent.Simulate(true, 0.1F);
            RunFrame(0.02F);
        }
        EXPECT_EQ(parent.GetParticleCount(), 0u);
        EXPECT_EQ(onDeath.GetParticleCount(), c.received);
        for (GameObject* gameObject : {&parent.GetGameObject(), &onDeath.GetGameObject()})
        {
            Forget(*gameObject);
            DeleteGameObjectForTest(*gameObject);
        }
    }
}

TEST_F(SubEmitterTest, AQueuedEmissionTooOldForOneFixedStepToLowerItsAgeIsNotCaughtUpWithoutEnd)
{
    // A fast parent (a speed a file may hold) ages the request of its
    // particle's death by about 5000 s in one frame; at a fixed timestep of
    // 0.15 ms one step no longer lowers that age, nor the target particles'
    // 5000 s lifetime.
    m_Clock.SetFixedDeltaTime(1.5e-4F);
    ParticleSystem& parent = MakeParent(1, 0.05F);
    ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 3);
    onDeath.GetInitialModule().startLifetime.SetScalar(5000.0F);
    parent.GetSubModule().subEmitterDeath = &onDeath;
    parent.GetSettings().speed = 5e4F;
    // One cycle: one burst, one death.
    parent.GetSettings().looping = false;
    parent.Play();
    RunFrame(0.1F);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(onDeath.GetParticleCount(), 3u);
    EXPECT_EQ(onDeath.GetParticles().lifetime[0], 5000.0F) << "no fixed step could age it";
}

// A particle that dies as it starts (its lifetime shorter than its age
// within the step) frees its room at once: a target's cap then never stops
// the emissions of an immediate update, which would start the cap's room for
// each of them. One update's emissions start at most 1,024 times the
// target's cap, and the parent warns once. Here the parent is its own birth
// target: each of its two resting particles asks, in each of 10,000 steps,
// for more than the 8 places its cap of 10 leaves, all of which die as they
// start, each death counted by one particle in a second system.
TEST_F(SubEmitterTest, ASimulatedUpdateStartsAtMostItsBoundOfParticlesThatDieAsTheyStart)
{
    ParticleSystem& parent = MakeParent(2, 1000.0F);
    parent.GetInitialModule().maxNumParticles = 10;
    parent.Play();
    RunFrame(0.02F);
    ASSERT_EQ(parent.GetParticleCount(), 2u);
    ParticleSystem& deaths = MakeTarget(0.0F, 0.0F, 5.0F, true, 1);
    deaths.GetInitialModule().maxNumParticles = 1000000;
    parent.SetEmissionEnabled(false);
    parent.GetEmissionModule().rate.SetScalar(1234567.0F);
    parent.GetInitialModule().startLifetime.SetScalar(0.0F);
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth = &parent;
    sub.subEmitterDeath = &deaths;
    TestSupport::LogCapture log;
    parent.Simulate(false, 200.0F);
    RunFrame(0.02F);

    EXPECT_EQ(parent.GetParticleCount(), 2u) << "the resting particles live on";
    EXPECT_LE(deaths.GetParticleCount(), 1024u * 10u);
    EXPECT_GT(deaths.GetParticleCount(), 1000u) << "the parent's births started and died until the bound";
    EXPECT_EQ(log.CountContaining("sub-emitters into a target in one update went past"), 1u);
}

// Each emission into a target brings a particle or two, one emission per
// parent particle: the target's store makes room for them by doubling, not
// by a copy of every particle it holds for each one (a thousand deaths would
// otherwise cost a thousand reallocations of each of its arrays).
TEST_F(SubEmitterTest, ATargetTakingAThousandEmissionsInOneUpdateGrowsItsStoreByDoubling)
{
    const struct
    {
        const char* what;
        bool asFrameJob;
    } cases[] = {
        {"frame job, into the main store", true},
        {"simulate, into the staging store", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem& parent = MakeParent(1000, 0.05F);
        ParticleSystem& onDeath = MakeTarget(0.0F, 0.0F, 5.0F, true, 1);
        parent.GetSubModule().subEmitterDeath = &onDeath;
        const uint64_t before = GetThreadHeapAllocationCount();
        if (c.asFrameJob)
        {
            parent.Play();
            RunFrame(0.1F);
        }
        else
        {
            parent.Simulate(true, 0.1F);
        }
        const uint64_t blocks = GetThreadHeapAllocationCount() - before;
        if (!c.asFrameJob)
            RunFrame(0.02F);
        EXPECT_EQ(parent.GetParticleCount(), 0u);
        EXPECT_EQ(onDeath.GetParticleCount(), 1000u);
        // Ten doublings of about ten arrays, and the parent's own few.
        EXPECT_LT(blocks, 250u);
        for (GameObject* gameObject : {&parent.GetGameObject(), &onDeath.GetGameObject()})
        {
            Forget(*gameObject);
            DeleteGameObjectForTest(*gameObject);
        }
    }
}

} // namespace
