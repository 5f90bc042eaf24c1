// Each case times its baseline in the same run and reports "ratio" =
// candidate time / baseline time.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <vector>
#include "Platform/ScriptRuntime/Benchmarks/NativeBehaviour.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Does the same single increment as the native mover, so the difference in time comes from the way
// the call is made.
class ScriptMover : public System::Object
{
public:
    int64_t updates;
    void Update() { ++updates; }
};

class SmallObject : public System::Object
{
public:
    int32_t a;
    int32_t b;
    float c;
    float d;
};

// The fields are added in declaration order with all their C++ types known to the runtime. A field
// out of order would be dropped when the class is finished.
void RegisterBenchImage(Durnex::Image* image)
{
    Durnex::ClassBuilder<ScriptMover>(image, "", "ScriptMover").Field("updates", &ScriptMover::updates).Method<&ScriptMover::Update>("Update").Build();
    Durnex::ClassBuilder<SmallObject>(image, "", "SmallObject")
        .Field("a", &SmallObject::a)
        .Field("b", &SmallObject::b)
        .Field("c", &SmallObject::c)
        .Field("d", &SmallObject::d)
        .Build();
}

void EnsureRuntime()
{
    // The initializer of a local static runs once, so both benchmarks and all their repetitions
    // share one started runtime and one registered image.
    static bool started = [] {
        Durnex::Start("Benchmark Domain");
        Durnex::DeclareImage("Bench.dll", RegisterBenchImage);
        return Durnex::OpenImage("Bench.dll") != nullptr;
    }();
    if (!started)
        std::abort();
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both times are totals in seconds over all iterations. The ratio needs no scaling, while the
// per-item values divide by items times iterations: 1024 * 500 calls in 20 iterations make
// 10240000.
void Report(benchmark::State& state, double candidate, double baseline, int64_t itemsPerIteration)
{
    state.counters["ratio"] = candidate / baseline;
    state.counters["baseline_ns_per_item"] = baseline * 1e9 / static_cast<double>(itemsPerIteration * state.iterations());
    state.counters["ns_per_item"] = candidate * 1e9 / static_cast<double>(itemsPerIteration * state.iterations());
}

// A frame's worth of Update calls over a list of behaviours: virtual calls
// through the engine's base class against invokes of the cached method.
void BM_InvokeCachedUpdate(benchmark::State& state)
{
    EnsureRuntime();
    constexpr int kBehaviours = 1024;
    constexpr int kRounds = 500;
    std::vector<NativeBehaviour*> natives;
    std::vector<System::Object*> scripts;
    std::vector<Durnex::GCHandle> handles; // the vector's memory is not scanned
    for (int i = 0; i < kBehaviours; ++i)
    {
        natives.push_back(NewNativeMover());
        scripts.push_back(Durnex::New<ScriptMover>().Get());
        handles.push_back(Durnex::NewHandle(scripts.back()));
    }
    const Durnex::Method* update = Durnex::FindMethod(Durnex::ClassOf<ScriptMover>(), "Update", 0, 0); // cached once
    double baseline = 0;
    double candidate = 0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            for (NativeBehaviour* native : natives)
                native->Update();
            // Makes the compiler assume that memory is read here, so it cannot merge the
            // increments of several rounds into one.
            benchmark::ClobberMemory();
        }
        baseline += Seconds(start);

        start = Clock::now();
        for (int round = 0; round < kRounds; ++round)
        {
            for (System::Object* script : scripts)
            {
                System::Object* exception = nullptr;
                Durnex::Invoke(update, script, nullptr, &exception);
            }
            benchmark::ClobberMemory();
        }
        const double elapsed = Seconds(start);
        candidate += elapsed;
        // Only the script loop counts as the benchmark's own time. The native loop shows up
        // through the counters.
        state.SetIterationTime(elapsed);
    }
    // Every object was updated 500 times per iteration on both sides, so the sums must match; if
    // they differ, the ratio compares unequal work.
    int64_t nativeUpdates = 0;
    int64_t scriptUpdates = 0;
    for (int i = 0; i < kBehaviours; ++i)
    {
        nativeUpdates += natives[static_cast<size_t>(i)]->Updates();
        // Read before the handle is freed, since the handle is what keeps the script object alive.
        scriptUpdates += static_cast<ScriptMover*>(scripts[static_cast<size_t>(i)])->updates;
        delete natives[static_cast<size_t>(i)];
        Durnex::FreeHandle(handles[static_cast<size_t>(i)]);
    }
    if (nativeUpdates != scriptUpdates)
        state.SkipWithError("the two loops made different numbers of calls");
    Report(state, candidate, baseline, int64_t(kBehaviours) * kRounds);
}
// Manual time is needed for the SetIterationTime calls to count. The iteration count is fixed, so
// each of the 7 repetitions does the same amount of work.
BENCHMARK(BM_InvokeCachedUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_AllocateSmallObjects(benchmark::State& state)
{
    EnsureRuntime();
    constexpr int kObjects = 1000000;
    // Sized before the clock starts, so the vector's own allocation is in neither measurement.
    std::vector<void*> blocks(kObjects);
    double baseline = 0;
    double candidate = 0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kObjects; ++i)
        {
            // Asks for the C++ size of the script object, so both sides allocate blocks for the
            // same type.
            blocks[static_cast<size_t>(i)] = std::malloc(sizeof(SmallObject));
            benchmark::DoNotOptimize(blocks[static_cast<size_t>(i)]);
        }
        // The frees belong to the baseline's time. The script side drops its objects and leaves
        // them to the collector, whose work counts only when it happens inside the timed loop.
        for (void* block : blocks)
            std::free(block);
        baseline += Seconds(start);

        start = Clock::now();
        for (int i = 0; i < kObjects; ++i)
        {
            SmallObject* object = Durnex::New<SmallObject>().Get();
            benchmark::DoNotOptimize(object);
        }
        const double elapsed = Seconds(start);
        candidate += elapsed;
        state.SetIterationTime(elapsed);
    }
    Report(state, candidate, baseline, kObjects);
}
// Fewer iterations than the call benchmark, since each one already makes a million allocations on
// both sides.
BENCHMARK(BM_AllocateSmallObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
