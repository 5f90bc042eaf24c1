#pragma once
// The game benchmarks' comparison of bodies stepping over real 2D ground
// with the very casts they make: an untimed rehearsal records the casts, a
// timed run steps the bodies again from the same start, and the recorded
// casts are then made bare in a plain loop. Counters: "step_ns" per body
// step, "casts_per_step", "ratio" (step time / cast time) and
// "step_allocations" (script-heap blocks the timed steps allocated).
// `Bench` offers Reset() (back to the start), Run() (every step of every
// body) and a static Script(call) running script code.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Game/TestSupport/RaycastCounter.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/PhysicsClasses.h"

namespace GameTest
{
template<class Bench>
void CompareStepsWithBareCasts(benchmark::State& state, Bench& bench, int bodies, int steps, size_t expectedCasts)
{
    int64_t stepAllocations = 0;
    double stepSeconds = 0;
    double castSeconds = 0;
    int64_t casts = 0;
    std::vector<RaycastCounter::Cast> recorded;
    recorded.reserve(expectedCasts);
    for (auto _ : state)
    {
        recorded.clear();
        bench.Reset();
        RaycastCounter::Recording() = &recorded;
        bench.Run();
        RaycastCounter::Recording() = nullptr;

        bench.Reset();
        const int64_t castsBefore = RaycastCounter::Count();
        const int64_t before = Durnex::Gc::AllocationCount();
        double start = TestSupport::ThreadSeconds();
        bench.Run();
        const double stepped = TestSupport::ThreadSeconds() - start;
        stepAllocations += Durnex::Gc::AllocationCount() - before;
        casts += RaycastCounter::Count() - castsBefore;

        // The same casts, bare.
        start = TestSupport::ThreadSeconds();
        Bench::Script([&] {
            for (const RaycastCounter::Cast& cast : recorded)
                benchmark::DoNotOptimize(
                    OrvelEngine::Physics2D::Raycast(OrvelEngine::Vector2{cast.origin[0], cast.origin[1]},
                                                    OrvelEngine::Vector2{cast.direction[0], cast.direction[1]},
                                                    cast.distance, cast.mask)
                        .m_Fraction);
        });
        const double cast = TestSupport::ThreadSeconds() - start;
        state.SetIterationTime(stepped);
        stepSeconds += stepped;
        castSeconds += cast;
    }
    const double bodySteps = static_cast<double>(state.iterations()) * bodies * steps;
    state.counters["step_ns"] = stepSeconds / bodySteps * 1e9;
    state.counters["casts_per_step"] = static_cast<double>(casts) / bodySteps;
    state.counters["ratio"] = TestSupport::Ratio(stepSeconds, castSeconds);
    state.counters["step_allocations"] = static_cast<double>(stepAllocations);
    // The list goes before the engine's memory does.
    std::vector<RaycastCounter::Cast>().swap(recorded);
}
} // namespace GameTest
