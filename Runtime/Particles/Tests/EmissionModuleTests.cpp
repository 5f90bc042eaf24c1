/*
 * Checks how many particles the emission module asks for in one step, without a particle system.
 * Each test fills in a module, passes ComputeEmission a time interval and compares the counts it
 * returns. The accumulator keeps the unspent part of a particle between calls, so where a test
 * reuses one, the order of its calls matters.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Particles/Modules/EmissionModule.h"

namespace
{
// The total includes the bursts, while rate is the share that comes from the emission rate alone.
struct Counts
{
    int total = 0;
    int rate = 0;
};

// Velocity and dt matter to distance emission only; time emission takes its duration from t0 and
// t1. A t1 below t0 means that the cycle wrapped within the step.
Counts Emit(EmissionModule& module, EmissionAccumulator& accumulator, float t0, float t1, float length = 5.0F, const Vector3f& velocity = Vector3f(0, 0, 0), float dt = 0)
{
    Counts counts;
    module.ComputeEmission(accumulator, counts.total, counts.rate, velocity, t0, t1, dt, length);
    return counts;
}

// The rate is 0, so the total is the burst's count and nothing else.
EmissionModule BurstAt(float time, uint16_t count)
{
    EmissionModule module;
    module.rate.SetScalar(0);
    module.burstCount = 1;
    module.burstTimes[0] = time;
    module.burstCounts[0] = count;
    return module;
}

// 8 per second over 0.0625 s is half a particle a step, so each second step completes one. Both
// numbers are exact in binary, so no rounding shifts the pattern.
TEST(EmissionModuleTest, FractionalRatesCarryTheirFractionFromStepToStep)
{
    EmissionModule module;
    module.rate.SetScalar(8);
    EmissionAccumulator accumulator;
    std::vector<int> counts;
    float t = 0;
    for (int step = 0; step < 4; ++step)
    {
        counts.push_back(Emit(module, accumulator, t, t + 0.0625F).total);
        t += 0.0625F;
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(accumulator.interval, 2.0F);
}

// With the end left out, a burst at 2.0 skips the step that ends there and fires in the one that
// starts there, so it is neither lost nor doubled.
TEST(EmissionModuleTest, ABurstFiresWhenTheIntervalHoldsItsTimeStartInclusiveEndExclusive)
{
    const struct
    {
        float t0, t1;
        int expected;
    } cases[] = {{1.99F, 2.02F, 12}, {2.0F, 2.03F, 12}, {1.97F, 2.0F, 0}};
    for (const auto& c : cases)
    {
        EmissionModule module = BurstAt(2.0F, 12);
        EmissionAccumulator accumulator;
        const Counts counts = Emit(module, accumulator, c.t0, c.t1);
        EXPECT_EQ(counts.total, c.expected) << c.t0 << ".." << c.t1;
        EXPECT_EQ(counts.rate, 0);
    }
}

TEST(EmissionModuleTest, BurstsAtTheCycleStartAndEndFireWhenTheCycleWraps)
{
    // A looping 5 s cycle: the step that wraps from 4.98 to 0.01 holds time 0.
    EmissionModule start = BurstAt(0.0F, 3);
    EmissionAccumulator accumulator;
    EXPECT_EQ(Emit(start, accumulator, 4.98F, 0.01F).total, 3);
    EXPECT_EQ(Emit(start, accumulator, 0.01F, 0.04F).total, 0);
    EXPECT_EQ(Emit(start, accumulator, 0.0F, 0.03F).total, 3);
    // A burst at exactly the length fires only in the interval that passes it.
    EmissionModule atEnd = BurstAt(5.0F, 4);
    EXPECT_EQ(Emit(atEnd, accumulator, 4.98F, 5.0F).total, 0);
    EXPECT_EQ(Emit(atEnd, accumulator, 4.98F, 0.02F).total, 4);
    // Time 6 is later than 4.98 but beyond the 5 s cycle, so the wrapped interval must stop at the
    // length.
    EmissionModule pastEnd = BurstAt(6.0F, 4);
    EXPECT_EQ(Emit(pastEnd, accumulator, 4.98F, 0.02F).total, 0);
}

TEST(EmissionModuleTest, AStoredBurstCountAboveFourIsClampedAndNeverReadsPastTheSlots)
{
    EmissionModule module;
    module.rate.SetScalar(0);
    module.burstCount = 200;
    for (int i = 0; i < EmissionModule::kMaxBursts; ++i)
    {
        module.burstTimes[i] = 1.0F;
        module.burstCounts[i] = 1;
    }
    EmissionAccumulator accumulator;
    // The stored count is still 200 here: the computation has to limit it by itself, before
    // CheckConsistency corrects the field.
    EXPECT_EQ(Emit(module, accumulator, 0.9F, 1.1F).total, 4);
    module.burstTimes[2] = -3.0F;
    module.CheckConsistency();
    EXPECT_EQ(module.burstCount, 4);
    EXPECT_EQ(module.burstTimes[2], 0.0F);
}

// The rate is the upper curve times the scalar: 10 x 1 over one second gives 10, and the lower
// value of 2 plays no part.
TEST(EmissionModuleTest, RandomRatesEmitByTheUpperCurveAndNegativeRatesEmitNothing)
{
    EmissionModule module;
    module.rate.minMaxState = MinMaxCurve::kTwoScalars;
    module.rate.maxCurve.m_Curve[0].value = 10;
    module.rate.maxCurve.m_Curve[1].value = 10;
    module.rate.minCurve.m_Curve[0].value = 2;
    module.rate.SetScalar(1);
    EmissionAccumulator accumulator;
    EXPECT_EQ(Emit(module, accumulator, 0, 1).total, 10);
    module.rate.minMaxState = MinMaxCurve::kTwoCurves;
    module.rate.SetScalar(1);
    EXPECT_EQ(Emit(module, accumulator, 1, 2).total, 10);
    module.rate.minMaxState = MinMaxCurve::kScalar;
    module.rate.scalar = -4;
    EXPECT_EQ(Emit(module, accumulator, 2, 3).total, 0);
    module.CheckConsistency();
    EXPECT_EQ(module.rate.scalar, 0.0F);
}

TEST(EmissionModuleTest, DistanceEmissionCountsByTheEmitterSpeed)
{
    EmissionModule module;
    module.type = EmissionModule::kDistance;
    module.rate.SetScalar(10);
    EmissionAccumulator accumulator;
    EXPECT_EQ(Emit(module, accumulator, 0, 0.1F, 5, Vector3f(0, 0, 0), 0.1F).total, 0);
    // The velocity (3, 0, 4) has length 5, so 0.1 s covers 0.5 units, and at 10 per unit that
    // makes 5 particles.
    EXPECT_EQ(Emit(module, accumulator, 0, 0.1F, 5, Vector3f(3, 0, 4), 0.1F).total, 5);
    // Bursts belong to time emission only.
    module.burstCount = 1;
    // Inside the interval 0 to 0.1, so time emission would fire it.
    module.burstTimes[0] = 0.05F;
    EXPECT_EQ(Emit(module, accumulator, 0, 0.1F, 5, Vector3f(0, 0, 0), 0.1F).total, 0);
}

// The product is far beyond the range of int, so it must be limited before the conversion. The
// excess is dropped, not carried into the next step.
TEST(EmissionModuleTest, AnEnormousRateGivesABoundedCount)
{
    EmissionModule module;
    module.rate.SetScalar(3.0e38F);
    EmissionAccumulator accumulator;
    const Counts counts = Emit(module, accumulator, 0, 1);
    EXPECT_GT(counts.total, 0);
    EXPECT_EQ(counts.total, counts.rate);
    EXPECT_EQ(accumulator.carry, 0.0F);
}
} // namespace
