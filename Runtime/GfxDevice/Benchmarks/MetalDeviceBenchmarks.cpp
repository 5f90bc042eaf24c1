// A mesh draw on the Metal device with every cache warm against the bare
// recorded draw call it ends in, and committing a constant block against
// copying its bytes. Targets: DrawVBO / recorded draw <= 4,
// CommitBlock / memcpy <= 1.5.
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Draws recorded before the frame's command buffer is replaced (what one
// frame of a busy scene records).
constexpr int kMetalBenchDrawsPerBuffer = 2048;

struct MetalBenchDevice
{
    MTLDevice* metal = new MTLDevice();
    MTLCommandQueue* queue = metal->NewCommandQueue();
    std::unique_ptr<GfxDeviceMetal> device;
    MetalRenderSurface color, depth;
    MetalVBO* vbo = nullptr;
    ChannelAssigns channels;
    int frame = 0;

    MetalBenchDevice()
    {
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMetalDevice(metal);
        FakeShell::Instance().SetMetalCommandQueue(queue);
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0)));
        SetActiveGfxDevice(device.get());
        color.width = depth.width = 64;
        color.height = depth.height = 64;
        color.colorSurface = true;
        MTLTexture* texture = metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 64, 64, false));
        SetMetalSurfaceTexture(color.metalTexture, texture);
        MetalRelease(texture);
        vbo = static_cast<MetalVBO*>(device->CreateVBO());
        std::vector<float> positions(24 * 3, 0.5F);
        VertexBufferData data;
        data.channels[0] = {0, 0, 0, 3};
        data.streams[0].channelMask = 1;
        data.streams[0].stride = 12;
        data.buffer = reinterpret_cast<uint8_t*>(positions.data());
        data.bufferSize = static_cast<int32_t>(positions.size() * sizeof(float));
        data.vertexCount = 24;
        vbo->UpdateVertexData(data);
        std::vector<uint16_t> indices(36);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i % 24);
        IndexBufferData index;
        index.indices = indices.data();
        index.count = 36;
        vbo->UpdateIndexData(index);
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        NextFrame();
    }

    // A new command buffer with its pass open (the previous one committed).
    void NextFrame()
    {
        if (frame > 0)
        {
            device->PresentToScreen();
            MTLCommandBuffer* buffer = TakeMetalCommandBuffer();
            const int finished = frame;
            buffer->AddCompletedHandler([finished](MTLCommandBuffer*) { FinishMetalFrame(finished); });
            buffer->Commit();
            MetalRelease(buffer);
            queue->WaitUntilIdle();
        }
        ++frame;
        StartMetalFrame(&color, &depth, frame);
        device->BeginFrame();
        device->BeforeDrawCall(false);
    }

    ~MetalBenchDevice()
    {
        device->PresentToScreen();
        MetalRelease(TakeMetalCommandBuffer());
        queue->WaitUntilIdle();
        device->DeleteVBO(vbo);
        device.reset();
        SetActiveGfxDevice(nullptr);
        SetMetalSurfaceTexture(color.metalTexture, nullptr);
        FakeShell::Instance().Reset();
        MetalRelease(queue);
        MetalRelease(metal);
    }
};

void BM_MetalDrawVBOWarm(benchmark::State& state)
{
    MetalBenchDevice bench;
    int draws = 0;
    for (auto _ : state)
    {
        bench.vbo->DrawVBO(bench.channels, 0, 36, kPrimitiveTriangles, 0, 24);
        if (++draws == kMetalBenchDrawsPerBuffer)
        {
            state.PauseTiming();
            bench.NextFrame();
            draws = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MetalDrawVBOWarm);

void BM_MetalRecordedDrawBaseline(benchmark::State& state)
{
    MetalBenchDevice bench;
    int draws = 0;
    MTLBuffer* indices = bench.vbo->IndexBuffer();
    bench.device->SetVertexBufferCached(bench.vbo->VertexBuffer(0, 0), 0, 0);
    for (auto _ : state)
    {
        GetMetalFrameState().encoder->DrawIndexedPrimitives(MTLPrimitiveTypeTriangle, 36, MTLIndexTypeUInt16, indices, 0);
        if (++draws == kMetalBenchDrawsPerBuffer)
        {
            state.PauseTiming();
            bench.NextFrame();
            bench.device->SetVertexBufferCached(bench.vbo->VertexBuffer(0, 0), 0, 0);
            draws = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MetalRecordedDrawBaseline);

// A block of a vertex and a fragment stage (the size of a lit pass's constants).
constexpr uint32_t kMetalBenchBlockBytes = 256;

void BM_MetalCommitBlock(benchmark::State& state)
{
    MetalBenchDevice bench;
    MetalConstantBufferRing& ring = bench.device->GetConstantBuffers();
    // Every buffer counts as completed: moving on never makes a new one.
    ring.SetCompletedFrame(1 << 30);
    ring.BeginFrame(bench.frame);
    ring.BeginBlock();
    ring.ReserveStage(kShaderVertex, kMetalBenchBlockBytes / 2);
    ring.ReserveStage(kShaderFragment, kMetalBenchBlockBytes / 2);
    ring.FinishLayout();
    for (auto _ : state)
    {
        ring.CommitBlock();
        benchmark::DoNotOptimize(ring.StageValues(kShaderVertex));
    }
}
BENCHMARK(BM_MetalCommitBlock);

void BM_MetalCommitBlockMemcpyBaseline(benchmark::State& state)
{
    // The ring's memory: four buffers, the next one taken when a block no
    // longer fits.
    std::vector<std::vector<uint8_t>> buffers(MetalConstantBufferRing::kBufferCount,
                                              std::vector<uint8_t>(MetalConstantBufferRing::kBufferBytes));
    size_t current = 0;
    uint32_t offset = 0;
    // Known only at run time, as the ring's block size is.
    uint32_t blockBytes = kMetalBenchBlockBytes;
    benchmark::DoNotOptimize(blockBytes);
    for (auto _ : state)
    {
        const uint8_t* source = buffers[current].data() + offset;
        offset += blockBytes;
        if (offset + blockBytes > MetalConstantBufferRing::kBufferBytes)
        {
            current = (current + 1) % buffers.size();
            offset = 0;
        }
        std::memcpy(buffers[current].data() + offset, source, blockBytes);
        benchmark::DoNotOptimize(buffers[current].data() + offset);
    }
}
BENCHMARK(BM_MetalCommitBlockMemcpyBaseline);
} // namespace
