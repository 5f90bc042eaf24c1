/*
 * Times two pairs of reads over the same bytes: many 4-byte values through BinaryReadTransfer
 * against plain memcpy, and one long run through FileCacherRead against a single pread. The data
 * for each pair is built once, on first use, and shared by both of its benchmarks. main then
 * passes the registered names on in pairs, so that the ratios can be reported.
 */
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Serialize/CacheStreamReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Small values read inline through the cached reader against memcpy from a
// flat buffer, and a long read through the file cache against one pread of
// the same bytes. Each pair's ratio is printed after the run.

namespace
{
const size_t kMemoryBlock = 102400;
const size_t kSmallDataSize = 1 << 20;
const size_t kLongReadSize = 16 << 20;

// Holds the same bytes twice, once flat for memcpy and once cut into blocks for the cached reader.
// `storage` owns the blocks and `blocks` lists their addresses, which stay valid while `storage`
// grows because only the owning pointers move.
struct SmallData
{
    SmallData() : flat(kSmallDataSize)
    {
        for (size_t i = 0; i < flat.size(); ++i)
            flat[i] = static_cast<uint8_t>(i * 31 + 7);
        // 1048576 bytes in blocks of 102400 make ten full blocks and a last one of 24576, hence
        // the std::min.
        for (size_t start = 0; start < flat.size(); start += kMemoryBlock)
        {
            const size_t length = std::min(kMemoryBlock, flat.size() - start);
            storage.emplace_back(new uint8_t[length]);
            std::memcpy(storage.back().get(), flat.data() + start, length);
            blocks.push_back(storage.back().get());
        }
    }
    std::vector<uint8_t> flat;
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    std::vector<uint8_t*> blocks;
};

SmallData& Small()
{
    // Built at the first call, which both benchmarks make before their timed loop, so the setup is
    // not measured.
    static SmallData data;
    return data;
}

void BM_SmallReads_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& flat = Small().flat;
    for (auto _ : state)
    {
        // Unsigned, so that the sum may wrap without undefined behaviour.
        uint32_t sum = 0;
        const uint8_t* cursor = flat.data();
        const uint8_t* end = cursor + flat.size();
        while (cursor + 4 <= end)
        {
            int32_t value;
            std::memcpy(&value, cursor, 4);
            cursor += 4;
            sum += static_cast<uint32_t>(value);
            // Forces every value to be produced one by one; otherwise the compiler could merge the
            // copies into wide loads and the baseline would no longer be a small read.
            benchmark::DoNotOptimize(value);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(flat.size()));
}
BENCHMARK(BM_SmallReads_Memcpy);

void BM_SmallReads_CachedReader(benchmark::State& state)
{
    SmallData& data = Small();
    // The block source is set up once, outside the timing, while the transfer's construction and
    // the reader's Begin and End are paid in every iteration.
    MemoryCacherReadBlocks source(data.blocks.data(), static_cast<int32_t>(data.flat.size()), kMemoryBlock);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        BinaryReadTransfer transfer;
        transfer.GetReader().Begin(source, 0, data.flat.size());
        // 262144 values, as many as the memcpy loop reads, so the two times compare directly.
        for (size_t i = 0; i < data.flat.size() / 4; ++i)
        {
            int32_t value;
            transfer.Transfer(value);
            sum += static_cast<uint32_t>(value);
            benchmark::DoNotOptimize(value);
        }
        transfer.GetReader().End();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.flat.size()));
}
BENCHMARK(BM_SmallReads_CachedReader);

// A temporary file of 16 MiB and a buffer that both long reads fill. The buffer is sized here so
// that no iteration pays for allocating it.
struct LongFile
{
    LongFile()
    {
        char pattern[] = "/tmp/orvel-serialize-bench-XXXXXX";
        const int fd = mkstemp(pattern);
        // Copied only after mkstemp, which replaces the X characters in the array with the real
        // name.
        path = pattern;
        std::vector<uint8_t> bytes(kLongReadSize);
        // The shifted term makes neighbouring 512-byte stretches differ: byte 0 is 0, byte 512 is
        // 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i ^ (i >> 9));
        if (fd >= 0)
        {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                std::fprintf(stderr, "could not write %s\n", path.c_str());
            close(fd);
        }
        destination.resize(kLongReadSize);
    }
    ~LongFile() { unlink(path.c_str()); }
    std::string path;
    std::vector<uint8_t> destination;
};

LongFile& Long()
{
    static LongFile file;
    return file;
}

// A run starting inside a block, as an object's data does.
const size_t kLongReadStart = 100;
// Leaves 100 bytes unread at either end, 16777016 in all, so the run does not end at the end of
// the file either.
const size_t kLongReadCount = kLongReadSize - 2 * kLongReadStart;

void BM_LongRead_Pread(benchmark::State& state)
{
    LongFile& file = Long();
    const int fd = open(file.path.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        const ssize_t got = pread(fd, file.destination.data(), kLongReadCount, kLongReadStart);
        benchmark::DoNotOptimize(got);
        // Makes the compiler treat the filled buffer as observed, so the read cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLongReadCount));
}
// Wall time, since time spent waiting for the file is not CPU time. This also appends "/real_time"
// to the benchmark's name, which main has to repeat.
BENCHMARK(BM_LongRead_Pread)->UseRealTime();

void BM_LongRead_FileCache(benchmark::State& state)
{
    LongFile& file = Long();
    // The cacher lives across all iterations; only the reader's Begin, Read and End are timed.
    FileCacherRead source(file.path, FileCacherRead::kSerializedFileBlockSize, FileCacherRead::kSerializedFileMaxBlockCount);
    for (auto _ : state)
    {
        CacheStreamReader reader;
        reader.Begin(source, kLongReadStart, kLongReadCount);
        reader.Read(file.destination.data(), kLongReadCount);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLongReadCount));
}
BENCHMARK(BM_LongRead_FileCache)->UseRealTime();

} // namespace

// In each entry the measured benchmark comes before its baseline, and the names must match the
// registered ones exactly.
int main(int argc, char** argv)
{
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"small inline reads, cached reader / memcpy (target <= 3)", "BM_SmallReads_CachedReader", "BM_SmallReads_Memcpy"},
        {"long read, file cache / one pread (target about 1)", "BM_LongRead_FileCache/real_time", "BM_LongRead_Pread/real_time"},
    });
}
