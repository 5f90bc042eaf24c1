#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

// The archive CRC over a 64 MiB body (eight directory entries covering it)
// against a memcpy of the same bytes. "speed_vs_memcpy" is memcpy's time
// over the CRC's: the CRC's throughput as a share of memcpy's. Target: at
// least 0.2.

namespace
{
constexpr size_t kBodySize = size_t(64) << 20;
constexpr int kEntries = 8;

void BM_ArchiveCrcVsMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> body(kBodySize);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> copy(kBodySize, 0);
    std::vector<WebArchiveEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({"entry", static_cast<uint32_t>(kBodySize / kEntries * i), static_cast<uint32_t>(kBodySize / kEntries)});

    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            uint32_t crc = 0;
            if (!ComputeWebArchiveCrc(body.data(), body.size(), entries, crc))
                std::abort();
            benchmark::DoNotOptimize(crc);
        },
        [&] {
            std::memcpy(copy.data(), body.data(), body.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e3, "crc_ms", "memcpy_ms");
    state.counters["speed_vs_memcpy"] = times.measured > 0 ? times.baseline / times.measured : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodySize));
}
BENCHMARK(BM_ArchiveCrcVsMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
