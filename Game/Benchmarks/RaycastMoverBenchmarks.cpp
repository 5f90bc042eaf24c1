#include <benchmark/benchmark.h>
#include <vector>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/TestSupport/RaycastCounter.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/Physics2D.h"

// 500 hero bodies running back and forth over real 2D ground for 1,000
// steps each (every step of every body: gravity, the ground's follow, the
// corners, the horizontal and vertical ray fans, the ground messages and
// the bounds) against the same number of bare 2D ray casts of the same
// length in a plain loop: the cost of the body around its casts. "ratio" is
// body time / cast time; "step_allocations" counts the script-heap blocks
// the steps allocated (0: none per step).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

const int kBodies = 500;
const int kSteps = 1000;

struct Bench : GameTest::LevelFrameTest
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        MakeWideBounds();
        GameTest::MakeBox("Ground", 0, -0.5F, 200, 1, GameTest::kSolidLayer);
        for (int i = 0; i < kBodies; ++i)
            bodies.push_back(GameTest::MakeBody({.x = -90.0F + 0.36F * static_cast<float>(i), .y = 0.5F}));
        Frame();
    }
    void End()
    {
        bodies.clear();
        TearDown();
    }
    using GameTest::GameSceneFixture::Script;

    std::vector<Ref<RaycastMover2D>> bodies;
};

void BM_RaycastMoverStepsAgainstBareCasts(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    int64_t stepAllocations = 0;
    double stepSeconds = 0;
    double castSeconds = 0;
    int64_t casts = 0;
    for (auto _ : state)
    {
        const int64_t castsBefore = RaycastCounter::Count();
        const int64_t before = Durnex::Gc::AllocationCount();
        double start = TestSupport::ThreadSeconds();
        Bench::Script([&] {
            for (int step = 0; step < kSteps; ++step)
            {
                const float speed = (step / 100) % 2 == 0 ? 5.0F : -5.0F;
                for (const Ref<RaycastMover2D>& body : bench.bodies)
                {
                    body->velocity.x = speed;
                    body->Step();
                }
            }
        });
        const double stepped = TestSupport::ThreadSeconds() - start;
        stepAllocations += Durnex::Gc::AllocationCount() - before;
        const int64_t made = RaycastCounter::Count() - castsBefore;
        casts += made;

        // The same number of casts, down from just above the ground along the row of bodies.
        start = TestSupport::ThreadSeconds();
        Bench::Script([&] {
            for (int64_t i = 0; i < made; ++i)
            {
                const E::Vector2 origin{-90.0F + 0.01F * static_cast<float>(i % 18000), 0.02F};
                benchmark::DoNotOptimize(
                    E::Physics2D::Raycast(origin, E::Vector2{0.0F, -1.0F}, 0.04F, GameTest::kSolidMask).m_Fraction);
            }
        });
        const double cast = TestSupport::ThreadSeconds() - start;
        state.SetIterationTime(stepped);
        stepSeconds += stepped;
        castSeconds += cast;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["step_ns"] = stepSeconds / (iterations * kBodies * kSteps) * 1e9;
    state.counters["casts_per_step"] = static_cast<double>(casts) / (iterations * kBodies * kSteps);
    state.counters["ratio"] = TestSupport::Ratio(stepSeconds, castSeconds);
    state.counters["step_allocations"] = static_cast<double>(stepAllocations);
    bench.End();
}
BENCHMARK(BM_RaycastMoverStepsAgainstBareCasts)->UseManualTime()->Iterations(1);
} // namespace
