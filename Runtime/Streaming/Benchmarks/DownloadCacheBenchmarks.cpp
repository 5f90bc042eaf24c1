#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/DownloadCache.h"

// ReserveSpace evicting the 100 least recently used entries (real folders of
// one small file, deleted from disk) from an index of 10,000 records against
// the same eviction from an index of 1,000. Eviction walks the index from
// its oldest record and stops once the space is free, so its cost follows
// the evictions, not the index size. "ratio" is the 10,000 index's time
// over the 1,000 index's. Target: at most 2.

namespace
{
constexpr int kEvictions = 100;

std::string ScratchFolder()
{
    std::string pattern = "/var/tmp/orvel-reserve-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

// An index of `records` entries of 1 byte each, full to its limit: the
// oldest `kEvictions` are folders on disk, the rest stand for folders the
// walk never reaches.
void FillCache(DownloadCache& cache, const std::string& folder, int records)
{
    for (int i = 0; i < records; ++i)
    {
        const std::string entry = folder + "/entry" + std::to_string(i);
        if (i < kEvictions)
        {
            if (!CreateDirectoryRecursive(entry) || !WriteBufferToNewFile("x", 1, entry + "/data.bin"))
                std::abort();
        }
        cache.AddEntry(entry, 1);
    }
    cache.SetMaximumBytes(cache.GetBytesUsed());
}

double TimeEviction(int records, const std::string& folder)
{
    DownloadCache cache;
    FillCache(cache, folder, records);
    const double start = TestSupport::ThreadSeconds();
    const bool reserved = cache.ReserveSpace(kEvictions);
    const double seconds = TestSupport::ThreadSeconds() - start;
    if (!reserved || cache.IndexSnapshot().size() != static_cast<size_t>(records - kEvictions))
        std::abort();
    return seconds;
}

void BM_ReserveSpaceLargeVsSmallIndex(benchmark::State& state)
{
    RuntimeInitialize();
    const std::string folder = ScratchFolder();
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        const double large = TimeEviction(10000, folder);
        const double small = TimeEviction(1000, folder);
        state.SetIterationTime(large);
        times.measured += large;
        times.baseline += small;
    }
    RemoveFileOrTree(folder);
    TestSupport::ReportAgainstBaseline(state, times, kEvictions, 1e9, "evict_from_10000_ns", "evict_from_1000_ns");
}
BENCHMARK(BM_ReserveSpaceLargeVsSmallIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
