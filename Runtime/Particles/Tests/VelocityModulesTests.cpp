// The velocity, force and velocity-limit modules in a playing system: the
// curve velocity of the current age (never accumulated), forces over each
// step, limits with damping, and the turn between world and local space.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using namespace particle_test;
using VelocityModuleTest = ParticleSceneTest;

// One particle emitted at time 0 that lives far longer than any of these tests runs, so index 0
// stays the same particle. By default it starts at rest, and whatever motion shows up comes from
// the modules.
SystemSpec OneParticle(float speed = 0.0F)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.lifetime = 100.0F;
    spec.speed = speed;
    return spec;
}

void SetVector(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, const Vector3f& value)
{
    SetConstant(x, value.x);
    SetConstant(y, value.y);
    SetConstant(z, value.z);
}

// Compares each component on its own, so a failure names the axis that is off; what tells which
// case it came from.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(VelocityModuleTest, AConstantCurveVelocityHoldsEveryStepAndMovesAParticleAtRest)
{
    ParticleSystem& system = MakeSystem("Rising", OneParticle());
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.SetEnabled(true);
    SetVector(velocity.x, velocity.y, velocity.z, Vector3f(0, 1, 0));
    system.Play();
    ParticleArrays& store = system.GetParticles();
    for (int frame = 0; frame < 6; ++frame)
    {
        RunFrame(0.1F);
        ASSERT_EQ(store.GetCount(), 1u);
        // Compared exactly: the curve velocity is set anew in each step. Were it added up, the
        // sixth frame would show 6 in y instead of 1.
        EXPECT_EQ(store.animatedVelocity[0], Vector3f(0, 1, 0)) << "frame " << frame << ": not accumulated";
        EXPECT_EQ(store.velocity[0], Vector3f(0, 0, 0)) << "its own velocity is untouched";
        // lifetime counts down from startLifetime, so the difference is the age. Measuring against
        // the age and not the frame count allows for the first frame, in which a burst particle
        // does not age.
        const float age = store.startLifetime[0] - store.lifetime[0];
        EXPECT_NEAR(store.position[0].y, age, 1e-4F) << "one unit per second";
    }
}

TEST_F(VelocityModuleTest, AVectorInTheOtherSpaceIsTurnedIntoTheSimulationSpace)
{
    struct Case
    {
        const char* name;
        bool moduleInWorldSpace, simulatesLocally;
        Vector3f expected;
    };
    // The system's Transform is turned 90 degrees about z: its local x is world y.
    const Case cases[] = {
        {"world module, local system: W2L", true, true, Vector3f(0, -1, 0)},
        {"local module, world system: L2W", false, false, Vector3f(0, 1, 0)},
        {"local module, local system", false, true, Vector3f(1, 0, 0)},
        {"world module, world system", true, false, Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SystemSpec spec = OneParticle();
        // A system that moves with its Transform simulates in local space, one that does not in
        // world space.
        spec.moveWithTransform = c.simulatesLocally;
        ParticleSystem& system = MakeSystem(c.name, spec);
        TransformOf(system.GetGameObject()).SetLocalRotation(AboutZ(90));
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.SetEnabled(true);
        velocity.inWorldSpace = c.moduleInWorldSpace;
        SetVector(velocity.x, velocity.y, velocity.z, Vector3f(1, 0, 0));
        ForceModule& force = system.GetForceModule();
        force.SetEnabled(true);
        force.inWorldSpace = c.moduleInWorldSpace;
        // 50 is chosen so that one step of 0.02 s adds a speed of exactly 1. The same expected
        // vector then serves both the curve velocity and the force.
        SetVector(force.x, force.y, force.z, Vector3f(50, 0, 0));
        system.Play();
        // Two frames are needed: the first emits the particle, which has no age yet and so gets no
        // push, and the second applies one full step of force.
        RunFrame(0.02F);
        RunFrame(0.02F);
        ASSERT_EQ(system.GetParticleCount(), 1u);
        ExpectNear(system.GetParticles().animatedVelocity[0], c.expected, 1e-5F, c.name);
        // One step of the force: 50 x 0.02 along the same turned axis.
        ExpectNear(system.GetParticles().velocity[0], c.expected, 1e-5F, c.name);
    }
}

TEST_F(VelocityModuleTest, AForceOfMinusTenAtFiftyStepsASecondLowersTheYVelocityByAFifthEachStep)
{
    ParticleSystem& system = MakeSystem("Falling", OneParticle());
    ForceModule& force = system.GetForceModule();
    force.SetEnabled(true);
    SetVector(force.x, force.y, force.z, Vector3f(0, -10, 0));
    system.Play();
    RunFrame(0.02F);
    ParticleArrays& store = system.GetParticles();
    ASSERT_EQ(store.GetCount(), 1u);
    // The frame that emits a burst particle adds no force, so the count of steps below starts with
    // the next frame.
    EXPECT_EQ(store.velocity[0].y, 0.0F) << "a burst particle has no age to push over";
    for (int step = 1; step <= 5; ++step)
    {
        RunFrame(0.02F);
        // Unlike a curve velocity, a force accumulates: -10 x 0.02 = -0.2 per step, which makes -1
        // after the fifth.
        EXPECT_NEAR(store.velocity[0].y, -0.2F * static_cast<float>(step), 1e-5F) << "step " << step;
    }
}

TEST_F(VelocityModuleTest, AMagnitudeLimitTakesOffTheDampenedShareOfTheExcessSpeed)
{
    struct Case
    {
        float dampen, speed;
    };
    // The new speed is limit x dampen + (1 - dampen) x speed. With dampen 0.5 that is 5 x 0.5 +
    // 0.5 x 8 = 6.5; 1 cuts straight to the limit, and 0 leaves the speed at 8.
    for (const Case& c : {Case{1.0F, 5.0F}, Case{0.5F, 6.5F}, Case{0.0F, 8.0F}})
    {
        ParticleSystem& system = MakeSystem("Limited", OneParticle(8.0F));
        ClampVelocityModule& clamp = system.GetClampVelocityModule();
        clamp.SetEnabled(true);
        clamp.dampen = c.dampen;
        SetConstant(clamp.magnitude, 5.0F);
        system.Play();
        // One frame is enough here: the limit already acts in the frame that emits the particle,
        // whereas a force waits for the next.
        RunFrame(0.02F);
        ASSERT_EQ(system.GetParticleCount(), 1u);
        const ParticleArrays& store = system.GetParticles();
        EXPECT_NEAR(Magnitude(store.velocity[0] + store.animatedVelocity[0]), c.speed, 1e-5F) << "dampen " << c.dampen;
        EXPECT_NEAR(store.velocity[0].x, 0.0F, 1e-6F) << "the direction stays";
    }
}

TEST_F(VelocityModuleTest, SeparateAxesLimitEachComponentOfTheTotalAndChangeOnlyTheVelocity)
{
    struct Case
    {
        float dampen;
        Vector3f total;
    };
    // Each axis follows the damping rule on its absolute value and keeps its sign. With dampen
    // 0.5, x goes from -3 to -(0.5 + 1.5) = -2 and z from 2 to 0.5 + 1 = 1.5, while y is within
    // its limit and stays at 0.5.
    for (const Case& c : {Case{1.0F, Vector3f(-1, 0.5F, 1)}, Case{0.5F, Vector3f(-2, 0.5F, 1.5F)}})
    {
        ParticleSystem& system = MakeSystem("Boxed", OneParticle());
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.SetEnabled(true);
        SetVector(velocity.x, velocity.y, velocity.z, Vector3f(-3, 0.5F, 2));
        ClampVelocityModule& clamp = system.GetClampVelocityModule();
        clamp.SetEnabled(true);
        clamp.separateAxis = true;
        clamp.dampen = c.dampen;
        SetVector(clamp.x, clamp.y, clamp.z, Vector3f(1, 1, 1));
        system.Play();
        RunFrame(0.02F);
        const ParticleArrays& store = system.GetParticles();
        ASSERT_EQ(store.GetCount(), 1u);
        // The limit applies to the total, but the correction goes entirely into the particle's own
        // velocity. With dampen 1 that velocity becomes 2 in x, so that 2 + (-3) gives -1.
        EXPECT_EQ(store.animatedVelocity[0], Vector3f(-3, 0.5F, 2)) << "the curve velocity stays as it is";
        ExpectNear(store.velocity[0] + store.animatedVelocity[0], c.total, 1e-6F, "total");
    }
}

TEST(ClampVelocityStoreTest, ATotalSpeedBelowTheThresholdLeavesOnlyTheNegatedAnimatedVelocity)
{
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(2));
    for (size_t i = 0; i < 2; ++i)
    {
        // Arrays filled by hand need a lifetime and a seed for each particle, as no system emits
        // them here. Equal lifetimes put the particle at age 0.
        store.lifetime[i] = store.startLifetime[i] = 1.0F;
        store.randomSeed[i] = 1;
    }
    // Total 6e-6: below 1e-5 it has no direction to keep.
    store.velocity[0] = Vector3f(3, 0, 6e-6F);
    store.animatedVelocity[0] = Vector3f(-3, 0, 0);
    // Total 2e-5: above it, and within the limit, so nothing changes.
    store.velocity[1] = Vector3f(0, 2e-5F, 0);
    store.animatedVelocity[1] = Vector3f(0, 0, 0);
    ClampVelocityModule clamp;
    SetConstant(clamp.magnitude, 5.0F);
    ParticleSystemSettings settings;
    ParticleSystemPlayState state;
    // Calls the module directly on the store, without a playing system; default settings and state
    // are enough for it.
    clamp.Update(settings, state, store, 0, 2);
    // The total is scaled by 0, leaving minus the animated velocity. The tiny z part must vanish
    // completely, which is why the comparison is exact.
    EXPECT_EQ(store.velocity[0], Vector3f(3, 0, 0));
    EXPECT_EQ(store.velocity[1], Vector3f(0, 2e-5F, 0));
}
// Over runs longer than one block, from a start inside the first: each
// particle gets exactly the total the one-particle rule gives it (over the
// limit, under it, too slow to keep a direction).
TEST(ClampVelocityStoreTest, EveryParticleOfALongRunGetsExactlyTheOneParticleResult)
{
    constexpr size_t kCount = 150, kFirst = 7;
    const float kLimit = 5.0F, kDampen = 0.25F;
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(kCount));
    ParticleRandomGenerator random;
    // A fixed seed gives the same number sequence on each run, so the mix of fast and slow
    // particles checked at the end does not change by chance.
    random.Seed(11);
    auto spread = [&](float scale) { return (random.NextFloat() * 2.0F - 1.0F) * scale; };
    for (size_t i = 0; i < kCount; ++i)
    {
        store.lifetime[i] = store.startLifetime[i] = 1.0F;
        store.randomSeed[i] = static_cast<uint32_t>(i);
        // Every fifth particle is made too slow. Each of its components is at most 1e-6 in either
        // velocity, so the total is at most 2e-6 x sqrt(3), about 3.5e-6, well below the 1e-5
        // threshold.
        const float scale = i % 5 == 0 ? 1e-6F : 6.0F;
        store.velocity[i] = Vector3f(spread(scale), spread(scale), spread(scale));
        store.animatedVelocity[i] = Vector3f(spread(scale), spread(scale), spread(scale));
    }
    // Copies taken before Update, which overwrites velocity in place. The expected results are
    // worked out from these.
    const std::vector<Vector3f> velocities(store.velocity.begin(), store.velocity.end());
    const std::vector<Vector3f> animated(store.animatedVelocity.begin(), store.animatedVelocity.end());
    ClampVelocityModule clamp;
    SetConstant(clamp.magnitude, kLimit);
    clamp.dampen = kDampen;
    ParticleSystemSettings settings;
    ParticleSystemPlayState state;
    // The last argument is an end index, not a count: particles 7 to 149 are limited, and 0 to 6
    // must come out unchanged.
    clamp.Update(settings, state, store, kFirst, kCount);
    size_t limited = 0, slow = 0;
    for (size_t i = 0; i < kCount; ++i)
    {
        Vector3f expected = velocities[i];
        if (i >= kFirst)
        {
            const Vector3f total = velocities[i] + animated[i];
            const float speed = Magnitude(total);
            // For a total speed of 9 the target is 5 x 0.25 + 0.75 x 9 = 8, and the total is then
            // scaled by 8/9. At or below the limit the speed is its own target, so the factor is
            // 1.
            const float target = kLimit >= speed ? speed : kLimit * kDampen + (1.0F - kDampen) * speed;
            const float factor = speed > 1e-5F ? target / speed : 0.0F;
            expected = total * factor - animated[i];
            limited += speed > kLimit ? 1 : 0;
            slow += speed <= 1e-5F ? 1 : 0;
        }
        // Exact equality means the module has to do its arithmetic in an order that rounds just
        // like the rule above. A reordering that is equal on paper can fail here.
        EXPECT_EQ(store.velocity[i], expected) << "particle " << i;
        EXPECT_EQ(store.animatedVelocity[i], animated[i]) << "particle " << i;
    }
    // These counts guard the test itself: if the data missed one of the three branches, the
    // comparison above would pass without having tried it.
    EXPECT_GT(limited, 0u) << "some particles are over the limit";
    EXPECT_GT(slow, 0u) << "some particles are too slow to keep a direction";
    EXPECT_LT(limited + slow, kCount - kFirst) << "some are within it";
}
} // namespace
