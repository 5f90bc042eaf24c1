/*
 * Two timed comparisons, each running a measured routine and a plain baseline through
 * TimeAgainstBaseline on data built before the timing starts. The strip benchmark sets the
 * building of a coloured, tapering line strip against copying a buffer of the same size. The
 * animator benchmark fills two identical particle arrays, so the update and the hand-written loop
 * each change their own. Thread time is measured on both sides, and the results are reported per
 * point or per particle.
 */
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Graphics/LineStrip.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

// The strip builder and the legacy animator against their plain
// counterparts; "ratio" = measured / baseline.
namespace
{
constexpr size_t kStripPoints = 10000;
constexpr size_t kLegacyParticles = 16250;

// A wavy polyline ahead of the camera.
std::vector<Vector3f> StripPoints()
{
    std::vector<Vector3f> points(kStripPoints);
    for (size_t i = 0; i < kStripPoints; ++i)
    {
        // x runs from 0 to 99.99, so z goes from -10 to about -20.
        const float x = static_cast<float>(i) * 0.01F;
        points[i] = Vector3f(x, 0.5F * static_cast<float>((i * 2654435761u) >> 28) / 16.0F, -10.0F - x * 0.1F);
    }
    return points;
}

// BuildLineStrip over 10,000 points against copying the 480,000 vertex bytes it writes.
void BM_BuildLineStripVsMemcpy(benchmark::State& state)
{
    const std::vector<Vector3f> points = StripPoints();
    // Two vertices for each point, 20,000 in all. The size is fixed here because the input takes a
    // raw pointer to this storage, which must not be reallocated while it is in use.
    std::vector<LineStripVertex> vertices(2 * kStripPoints);
    std::vector<LineStripVertex> source(2 * kStripPoints);
    MinMaxBox bounds;
    LineStripInput input;
    input.output = vertices.data();
    input.bounds = &bounds;
    input.startColor = PackedColorRGBA(255, 0, 0, 255);
    input.endColor = PackedColorRGBA(0, 0, 255, 128);
    input.startWidth = 0.5F;
    input.endWidth = 0.1F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            BuildLineStrip(input, points.data(), points.size());
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(vertices.data(), source.data(), vertices.size() * sizeof(LineStripVertex));
            // Makes the copied bytes count as used; nothing else reads them, so the compiler could
            // otherwise drop the copy.
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        });
    TestSupport::ReportAgainstBaseline(state, times, kStripPoints, 1e9, "strip_ns_per_point", "memcpy_ns_per_point");
}
BENCHMARK(BM_BuildLineStripVsMemcpy)->UseManualTime()->Iterations(200);

void FillParticles(LegacyParticleArray& particles)
{
    particles.Resize(kLegacyParticles);
    for (size_t i = 0; i < kLegacyParticles; ++i)
    {
        LegacyParticle& p = particles[i];
        // A grid 100 wide: particle 16,249 lands at (49, 162, 0).
        p.position = Vector3f(static_cast<float>(i % 100), static_cast<float>(i / 100), 0);
        p.velocity = Vector3f(1, 2, 3);
        p.size = 1.0F;
        // Long lives: the set stays whole through the run.
        p.energy = p.startEnergy = 1e6F;
        p.color = PackedColorRGBA(255, 255, 255, 255);
    }
}

// ParticleAnimator::Update over 16,250 particles against a plain loop that ages and moves them.
void BM_ParticleAnimatorUpdateVsPlainLoop(benchmark::State& state)
{
    // Built on the first call and kept for the life of the process; a later call reuses it and
    // sets the same force and damping again.
    static ParticleAnimator* animator = new ParticleAnimator(kMemBaseObject, kCreateObjectDefault);
    animator->GetSettings().force = Vector3f(0, -9.81F, 0);
    animator->GetSettings().damping = 0.9F;
    LegacyParticleArray animated;
    LegacyParticleArray plain;
    FillParticles(animated);
    FillParticles(plain);
    ParticleEmitterInfo info;
    // Both maxima match what FillParticles gives the particles.
    info.maxEmitterParticleSize = 1.0F;
    info.maxEnergy = 1e6F;
    const float dt = 1.0F / 60.0F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            animator->Update(animated, info, dt);
            benchmark::DoNotOptimize(animated.begin());
        },
        [&] {
            for (size_t i = 0; i < plain.size();)
            {
                LegacyParticle& p = plain[i];
                p.energy -= dt;
                if (p.energy <= 0.0F)
                {
                    // The index stays put after a removal, so whatever now sits in slot i is aged
                    // in this same pass, and size() is read afresh each turn.
                    plain.RemoveSwapLast(i);
                    continue;
                }
                // Force and damping are left out here, so the ratio includes what they cost the
                // animator.
                p.position += p.velocity * dt;
                ++i;
            }
            benchmark::DoNotOptimize(plain.begin());
        });
    TestSupport::ReportAgainstBaseline(state, times, kLegacyParticles, 1e9, "animator_ns_per_particle", "plain_ns_per_particle");
}
BENCHMARK(BM_ParticleAnimatorUpdateVsPlainLoop)->UseManualTime()->Iterations(500);
} // namespace
