#include <benchmark/benchmark.h>
#include <chrono>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

namespace
{
const int kEmptyJobs = 10000;
const int kTimedJobs = 64;
const auto kTimedJobLength = std::chrono::microseconds(100);

void* EmptyJob(void* data)
{
    benchmark::DoNotOptimize(data);
    return data;
}

// Busy for 100 us: sleeping would measure the scheduler's wake-ups, not its throughput.
void* TimedJob(void* data)
{
    const auto end = std::chrono::steady_clock::now() + kTimedJobLength;
    while (std::chrono::steady_clock::now() < end)
    {
    }
    return data;
}

JobScheduler& Scheduler()
{
    static JobScheduler* scheduler =
        new JobScheduler(JobWorkerCountForProcessors(GetCpuCount()), JobScheduler::kDefaultGroupCount, -1);
    return *scheduler;
}

void RunAsJobs(JobFunction function, int count)
{
    JobScheduler& scheduler = Scheduler();
    const int group = scheduler.ReserveGroup(count);
    for (int i = 0; i < count; ++i)
        scheduler.QueueJob(group, function, nullptr, nullptr);
    scheduler.CompleteGroup(group);
}

void RunDirectly(JobFunction function, int count)
{
    // Called through a pointer the compiler cannot see through, like a job.
    JobFunction volatile call = function;
    for (int i = 0; i < count; ++i)
        call(nullptr);
}

// Times the scheduled and the direct form alternately in every iteration; the
// benchmark's own time is the scheduled one.
template<class Scheduled, class Direct>
void CompareWithBaseline(benchmark::State& state, Scheduled scheduled, Direct direct)
{
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &TestSupport::WallSeconds, scheduled, direct);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["workers"] = Scheduler().GetWorkerCount();
    state.counters["direct_us"] = times.baseline / iterations * 1e6;
    state.counters["scheduled_us"] = times.measured / iterations * 1e6;
    state.counters["scheduled/direct"] = TestSupport::Ratio(times.measured, times.baseline);
}

// Per-job overhead: 10k empty jobs against 10k direct calls.
void BM_EmptyJobsVsDirectCalls(benchmark::State& state)
{
    CompareWithBaseline(
        state, [] { RunAsJobs(EmptyJob, kEmptyJobs); }, [] { RunDirectly(EmptyJob, kEmptyJobs); });
    state.counters["ns_per_job"] = state.counters["scheduled_us"] * 1000.0 / kEmptyJobs;
}
BENCHMARK(BM_EmptyJobsVsDirectCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Throughput: 64 jobs of 100 us against running them one after another.
void BM_TimedJobsVsSerial(benchmark::State& state)
{
    CompareWithBaseline(
        state, [] { RunAsJobs(TimedJob, kTimedJobs); }, [] { RunDirectly(TimedJob, kTimedJobs); });
    const double scheduled = state.counters["scheduled_us"];
    state.counters["speedup"] = scheduled > 0 ? state.counters["direct_us"] / scheduled : 0;
}
BENCHMARK(BM_TimedJobsVsSerial)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
