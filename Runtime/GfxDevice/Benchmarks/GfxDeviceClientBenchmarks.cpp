// The threaded device client.
// 1. Main-thread cost of 10^6 SetWorldMatrix calls through a threaded client
//    in front of the ES 2.0 device against as many direct calls on that
//    device. Target: <= 1.5x.
// 2. A 16 MiB texture payload through the chunked form of the command stream
//    (writer and reader threads) against a memcpy of 16 MiB. Target: >= 30%
//    of the memcpy bandwidth.
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
const int kClientBenchCalls = 1000000;
const size_t kClientBenchPayload = 16u << 20;

Matrix4x4f ClientBenchMatrix(int i)
{
    Matrix4x4f m;
    m.m_Data[12] = static_cast<float>(i & 7);
    return m;
}

void BM_SetWorldMatrixDirect(benchmark::State& state)
{
    GLES20BenchmarkDevice bench;
    if (!bench.Open(state))
        return;
    for (auto _ : state)
        for (int i = 0; i < kClientBenchCalls; ++i)
            bench.device->SetWorldMatrix(ClientBenchMatrix(i));
}
BENCHMARK(BM_SetWorldMatrixDirect)->Unit(benchmark::kMillisecond);

void BM_SetWorldMatrixThreadedClient(benchmark::State& state)
{
    GLES20BenchmarkDevice bench;
    if (!bench.Open(state))
        return;
    bench.InstallContextHooks();
    auto client = std::make_unique<GfxDeviceClient>(bench.device, true, 0);
    for (auto _ : state)
        for (int i = 0; i < kClientBenchCalls; ++i)
            client->SetWorldMatrix(ClientBenchMatrix(i));
    client->FinishRendering();
    client->DetachRealDevice();
    client.reset();
    GLES20BenchmarkDevice::RemoveContextHooks();
}
BENCHMARK(BM_SetWorldMatrixThreadedClient)->Unit(benchmark::kMillisecond);

void BM_PayloadMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(kClientBenchPayload, 3), destination(kClientBenchPayload);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kClientBenchPayload));
}
BENCHMARK(BM_PayloadMemcpy)->Unit(benchmark::kMillisecond);

void BM_PayloadChunkedStream(benchmark::State& state)
{
    CommandStreamBuffer stream;
    stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing, CommandStreamBuffer::kDefaultRingSize);
    std::vector<uint8_t> source(kClientBenchPayload, 3);
    std::vector<uint8_t> received;
    bool quit = false;
    std::thread reader([&] {
        GfxCommandReader in(stream, false);
        for (;;)
        {
            const uint32_t id = in.ReadCommand();
            if (id == kGfxCmd_Quit)
                break;
            if (id != kGfxCmd_UploadTexture2D)
                continue;
            const uint8_t* bytes = in.ReadPayload(kClientBenchPayload, received);
            benchmark::DoNotOptimize(bytes);
            in.Release();
        }
        quit = true;
    });
    GfxCommandWriter writer(stream, false);
    for (auto _ : state)
    {
        writer.WriteCommand(kGfxCmd_UploadTexture2D);
        writer.WritePayload(source.data(), source.size());
        // Over many iterations the writer runs at the reader's pace: the
        // ring holds half a payload.
    }
    writer.WriteCommand(kGfxCmd_Quit);
    writer.Submit();
    reader.join();
    benchmark::DoNotOptimize(quit);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kClientBenchPayload));
}
BENCHMARK(BM_PayloadChunkedStream)->Unit(benchmark::kMillisecond);
} // namespace
