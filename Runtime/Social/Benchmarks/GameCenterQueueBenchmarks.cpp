// Queueing a social answer: QueueGameCenterCallback (the recursive engine
// mutex, a 16-byte entry appended to the double-ended queue) against the same
// entries appended to a std::deque under a std::mutex, alternately in one run.
// Each sample appends kEntriesPerSample entries and empties the queue again,
// on both sides. "ratio" = queue time / baseline time; the target is 2 or less.
#include <benchmark/benchmark.h>
#include <deque>
#include <mutex>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Social/GameCenterCallbacks.h"

namespace
{
constexpr int kEntriesPerSample = 256;

struct BaselineEntry
{
    const char* name;
    int32_t value;
};

void BM_QueueGameCenterCallbackVsLockedDeque(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    std::mutex mutex;
    std::deque<BaselineEntry> baseline;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [] {
            for (int i = 0; i < kEntriesPerSample; ++i)
                QueueGameCenterCallback("ScoreCallbackWrapper", i);
            ClearGameCenterCallbacks();
        },
        [&] {
            for (int i = 0; i < kEntriesPerSample; ++i)
            {
                std::lock_guard<std::mutex> lock(mutex);
                baseline.push_back({"ScoreCallbackWrapper", i});
            }
            std::lock_guard<std::mutex> lock(mutex);
            benchmark::DoNotOptimize(baseline.back());
            baseline.clear();
        });
    TestSupport::ReportAgainstBaseline(state, times, kEntriesPerSample, 1e9, "queue_ns", "deque_ns");
}
BENCHMARK(BM_QueueGameCenterCallbackVsLockedDeque)->UseManualTime();
} // namespace

