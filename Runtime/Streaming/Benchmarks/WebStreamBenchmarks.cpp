#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Streaming/LzmaBodyDecoder.h"
#include "Runtime/Streaming/TestSupport/LzmaAloneBytes.h"
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/WebArchiveFormat.h"
#include "Runtime/Streaming/WebStream.h"

// The web stream reader against its floor. "speed_vs_decode": a 32 MiB
// compressed body fed in full chunks through the reader to the end, against
// decoding it in one call (target at least 0.8). "speed_vs_fresh_copy": a
// 64 MiB stored archive fed in 16 KiB pieces, against a copy of the bytes
// into freshly taken memory (target at least 0.8). Both are throughput
// shares (wall clock: the reader works on its own thread).

namespace
{
using namespace web_archive_test;

std::vector<uint8_t> BodyOfSize(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 7;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        data[i] = (i / 256) % 4 == 0 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>('a' + i % 23);
    }
    return BodyBytes({{"level", data}});
}

std::vector<uint8_t> ArchiveOf(const std::vector<uint8_t>& body, const std::vector<uint8_t>& stored, bool compressed)
{
    HeaderFields fields;
    fields.signature = compressed ? "OrvelWeb" : "OrvelRaw";
    fields.levels = {{0, static_cast<uint32_t>(body.size())}};
    fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + stored.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return bytes;
}

void ReadThroughWebStream(const std::vector<uint8_t>& archive, size_t piece)
{
    WebStream* stream = WebStream::Create(nullptr, 0, 0);
    stream->AddReference();
    for (size_t at = 0; at < archive.size(); at += piece)
    {
        const size_t count = std::min(piece, archive.size() - at);
        stream->Feed(archive.data() + at, count, at + count == archive.size());
    }
    stream->Complete();
    if (stream->HasFailed() || !stream->IsReady())
        std::abort();
    stream->Release();
}

void BM_WebStreamVsOneShotDecode(benchmark::State& state)
{
    const std::vector<uint8_t> body = BodyOfSize(size_t(32) << 20);
    std::vector<uint8_t> compressed = XzLzmaAlone(body, "-6");
    if (compressed.size() < kWebArchiveLzmaHeaderSize)
        std::abort();
    SetLzmaAloneSize(compressed, body.size());
    const std::vector<uint8_t> archive = ArchiveOf(body, compressed, true);
    std::vector<uint8_t> decoded(body.size());

    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::WallSeconds, [&] { ReadThroughWebStream(archive, archive.size()); },
        [&] {
            LzmaBodyDecoder decoder;
            if (decoder.Setup(compressed.data()) != 0)
                std::abort();
            size_t out = decoded.size();
            size_t in = compressed.size() - kWebArchiveLzmaHeaderSize;
            if (!decoder.Decode(decoded.data(), out, compressed.data() + kWebArchiveLzmaHeaderSize, in, true) ||
                out != body.size())
                std::abort();
            benchmark::DoNotOptimize(decoded.data());
        });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e3, "webstream_ms", "decode_ms");
    state.counters["speed_vs_decode"] = times.measured > 0 ? times.baseline / times.measured : 0;
}
BENCHMARK(BM_WebStreamVsOneShotDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader keeps the stored body in memory it takes as the bytes arrive,
// so the baseline copies into memory fresh from the system too: taken,
// written and given back in every sample.
void BM_WebStreamFeedVsCopyIntoFreshMemory(benchmark::State& state)
{
    const std::vector<uint8_t> body = BodyOfSize(size_t(64) << 20);
    const std::vector<uint8_t> archive = ArchiveOf(body, body, false);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::WallSeconds, [&] { ReadThroughWebStream(archive, 16384); },
        [&] {
            uint8_t* copy = static_cast<uint8_t*>(std::malloc(archive.size()));
            if (copy == nullptr)
                std::abort();
            std::memcpy(copy, archive.data(), archive.size());
            benchmark::DoNotOptimize(copy);
            benchmark::ClobberMemory();
            std::free(copy);
        });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e3, "feed_ms", "fresh_copy_ms");
    state.counters["speed_vs_fresh_copy"] = times.measured > 0 ? times.baseline / times.measured : 0;
}
BENCHMARK(BM_WebStreamFeedVsCopyIntoFreshMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
