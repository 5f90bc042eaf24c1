#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/DelayedCallManager.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

// Queuing 10,000 delayed calls at spread-out times and running them all in
// one run, against a std::multimap from time to callback doing the same
// (queue, then take every due entry off the front, look its object up and
// call it). Both are
// timed alternately in each iteration on the thread's clock; the counter
// "ratio" is manager time / multimap time. The module's main prints the
// other ratios; this one is a counter because that main is shared.

namespace
{
constexpr int kCallCount = 10000;

struct Clock : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return 1; }
    double now = 0;
};

int g_Calls = 0;
void CountCall(Object*, void* userData)
{
    g_Calls += userData != nullptr ? 1 : 0;
}

struct Callback
{
    DelayedCallback function;
    InstanceID object;
    void* userData;
};

struct Setup
{
    Setup()
    {
        RuntimeInitialize();
        // The class registry may already be built by the module's main:
        // the owners are of a class it has, the manager is made directly.
        if (FindClassRecord(EditorExtension::kClassID) == nullptr)
            EditorExtension::RegisterClass();
        for (int i = 0; i < 64; ++i)
            owners.push_back(
                CreateObjectOfClass(EditorExtension::kClassID, 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
        manager = static_cast<DelayedCallManager*>(ProduceObject<DelayedCallManager>(kMemManager, kCreateObjectDefault));
        std::mt19937 random(99);
        std::uniform_real_distribution<float> pick(0.0f, 10.0f);
        for (int i = 0; i < kCallCount; ++i)
            delays.push_back(pick(random));
        SetTimeSource(&clock);
    }

    Clock clock;
    DelayedCallManager* manager = nullptr;
    std::vector<InstanceID> owners;
    std::vector<float> delays;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_DelayedCalls_QueueAndRun10k(benchmark::State& state)
{
    Setup& setup = TheSetup();
    int marker = 0;
    const auto measured = [&] {
        setup.clock.now += 100.0;
        for (int i = 0; i < kCallCount; ++i)
            setup.manager->ScheduleDelayedCall(&CountCall, setup.owners[i & 63], &marker, nullptr, 3,
                                               setup.delays[i], 0.0f);
        setup.clock.now += 20.0;
        setup.manager->Update(RunAfterUpdate);
    };
    const auto baseline = [&] {
        std::multimap<float, Callback> queue;
        const float start = static_cast<float>(setup.clock.now);
        for (int i = 0; i < kCallCount; ++i)
            queue.insert({start + setup.delays[i], Callback{&CountCall, setup.owners[i & 63], &marker}});
        const float now = start + 20.0f;
        while (!queue.empty() && queue.begin()->first <= now)
        {
            const Callback call = queue.begin()->second;
            queue.erase(queue.begin());
            if (Object* object = FindLiveObject(call.object))
                call.function(object, call.userData);
        }
    };
    g_Calls = 0;
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::ThreadSeconds, measured, baseline);
    if (g_Calls != 2 * kCallCount * static_cast<int>(state.iterations()) || !setup.manager->GetQueue().empty())
        state.SkipWithError("not every call ran");
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "manager_us", "multimap_us");
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(BM_DelayedCalls_QueueAndRun10k)->UseManualTime();
} // namespace
