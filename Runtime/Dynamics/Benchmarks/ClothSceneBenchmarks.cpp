#include <benchmark/benchmark.h>
#include "Runtime/Dynamics/TestSupport/ClothSceneSet.h"

// Eight cloth scenes of a 24 x 24 sheet each, ten frames: stepped one after
// another (the baseline) against the cloth hook's jobs on k workers; the same
// scenes and steps on both sides. Target: jobs wall time <= 1.5 / min(k, 8)
// of the serial time.

namespace
{
class ClothBenchSink final : public PhysicsKitErrorSink
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertionViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

constexpr int kClothBenchFrames = 10;

void BM_ClothScenesSerial(benchmark::State& state)
{
    ClothBenchSink sink;
    PhysicsKitSDK* sdk = CreatePhysicsKitSDK(&sink);
    InitPhysicsKitCooking(&sink);
    {
        ClothSceneSet set(*sdk, 8, 24);
        for (auto _ : state)
        {
            for (int frame = 0; frame < kClothBenchFrames; ++frame)
                set.StepSerially(1.0F / 60.0F);
        }
    }
    ClosePhysicsKitCooking();
    ReleasePhysicsKitSDK(sdk);
}
BENCHMARK(BM_ClothScenesSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClothScenesOnWorkers(benchmark::State& state)
{
    ClothBenchSink sink;
    PhysicsKitSDK* sdk = CreatePhysicsKitSDK(&sink);
    InitPhysicsKitCooking(&sink);
    {
        ClothSceneSet set(*sdk, 8, 24);
        JobScheduler scheduler(static_cast<int>(state.range(0)), JobScheduler::kDefaultGroupCount, -1);
        for (auto _ : state)
        {
            for (int frame = 0; frame < kClothBenchFrames; ++frame)
                set.StepAsJobs(scheduler, 1.0F / 60.0F);
        }
    }
    ClosePhysicsKitCooking();
    ReleasePhysicsKitSDK(sdk);
}
BENCHMARK(BM_ClothScenesOnWorkers)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
