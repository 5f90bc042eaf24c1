#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

namespace
{
const int kGfxClientSceneSize = 64;

// Draws the scene on `device` and reads it back through it: a clear, a
// scissored clear, then two quads of a solid-colour program in immediate
// mode. bind hands the programs to the device's own form.
std::vector<uint8_t> DrawGfxClientScene(GfxDevice& device, const char* programText,
                                        const std::function<void(const GpuShaderPrograms&)>& bind)
{
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(programText, status));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return {};
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    device.SetWorldMatrix(Matrix4x4f());
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0.5F, 1), 1.0F, 0);
    device.SetScissorRect(GfxIntRect{4, 36, 20, 20});
    device.Clear(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();

    // The second quad is half transparent, blended over the clear colour.
    GfxBlendState blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device.CreateBlendState(blendDesc);
    const DeviceBlendState* opaque = device.CreateBlendState(GfxBlendState());
    const float colors[2][4] = {{1, 0, 0, 1}, {1, 1, 0, 0.5F}};
    const float lefts[2] = {-0.9F, 0.1F};
    for (int q = 0; q < 2; ++q)
    {
        std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
        std::memcpy(values.data(), colors[q], 16);
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = program.get();
        programs.params[kShaderVertex] = &status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        bind(programs);
        device.SetBlendState(q == 1 ? blend : opaque, 0.0F);
        device.ImmediateBegin(2);
        const float l = lefts[q], r = lefts[q] + 0.7F;
        device.ImmediateVertex(l, -0.8F, 0);
        device.ImmediateVertex(r, -0.8F, 0);
        device.ImmediateVertex(r, -0.1F, 0);
        device.ImmediateVertex(l, -0.1F, 0);
        device.ImmediateEnd();
    }
    std::vector<uint8_t> pixels(kGfxClientSceneSize * kGfxClientSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.EndFrame();
    device.DestroyGpuProgram(program.release());
    return pixels;
}

std::vector<uint8_t> GfxClientScenePixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * kGfxClientSceneSize + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// The scene straight on a real device, then through a threaded and a
// not-threaded client in front of it: the same bytes. The stand-in
// platform's hooks move the context between the threads.
template <class Device>
void CheckGfxClientScene(Device* device, const char* programText)
{
    auto direct = [&] {
        return DrawGfxClientScene(*device, programText,
                                  [device](const GpuShaderPrograms& p) { device->SetShadersRenderThread(p); });
    };
    // The clients draw first, on the device as it was made, so that no state
    // the direct drawing left behind can stand in for what they send.
    std::vector<std::vector<uint8_t>> throughClients;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        if (threaded)
        {
            ASSERT_NE(client->GetWorker(), nullptr);
            EXPECT_STREQ(client->GetWorker()->GetThread().GetName(), "OrvelGfxDeviceWorker");
        }
        GfxDeviceClient& through = *client;
        throughClients.push_back(DrawGfxClientScene(
            through, programText, [&through](const GpuShaderPrograms& p) { through.SetShadersMainThread(p, nullptr); }));
        EXPECT_EQ(client->DetachRealDevice(), device);
    }
    const std::vector<uint8_t> expected = direct();
    ASSERT_FALSE(expected.empty());
    // The scene is not uniform: the scissored clear and both quads show.
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 45), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 10), (std::vector<uint8_t>{255, 0, 0, 255}));
    const std::vector<uint8_t> blended = GfxClientScenePixel(expected, 45, 10);
    EXPECT_NEAR(blended[0], 128, 2);
    EXPECT_NEAR(blended[1], 128, 2);
    EXPECT_NEAR(blended[2], 64, 2);
    EXPECT_EQ(GfxClientScenePixel(expected, 60, 60), (std::vector<uint8_t>{0, 0, 128, 255}));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
    // The context came back to this thread: the device still draws here.
    EXPECT_EQ(direct(), expected);
}

class GfxDeviceClientES2PixelTest : public GLES20TestSupport::GfxDeviceGLES20Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES20Test::SetUp();
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/ClientProgram");
    }
    void TearDown() override
    {
        SetLoadingShaderName(nullptr);
        GfxDeviceGLES20Test::TearDown();
    }
};

class GfxDeviceClientES3PixelTest : public GLES30TestSupport::GfxDeviceGLES30Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES30Test::SetUp();
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/ClientProgram");
    }
    void TearDown() override
    {
        SetLoadingShaderName(nullptr);
        GfxDeviceGLES30Test::TearDown();
    }
};
} // namespace

TEST_F(GfxDeviceClientES2PixelTest, ClientsReadBackTheDirectDevicesBytes)
{
    ASSERT_EQ(kWidth, kGfxClientSceneSize);
    CheckGfxClientScene(m_Device, GLES20TestSupport::SolidColorProgramES2());
}

TEST_F(GfxDeviceClientES3PixelTest, ClientsReadBackTheDirectDevicesBytes)
{
    ASSERT_EQ(kWidth, kGfxClientSceneSize);
    CheckGfxClientScene(m_Device, GLES30TestSupport::SolidColorProgramES3());
}

namespace
{
// A recording null device behind a threaded client; the worker replays on
// its own thread, so the test reads the calls after a synchronous command.
class GfxDeviceClientRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Real = new RecordingGfxDevice();
        m_Client = std::make_unique<GfxDeviceClient>(m_Real, true, 65536);
    }
    void TearDown() override { m_Client.reset(); }
    // Published and replayed up to here.
    void Sync() { m_Client->FinishRendering(); }
    size_t StreamBytes()
    {
        // The writer's position: what a command wrote since the last check.
        CommandStreamBuffer& stream = m_Client->GetCommandStream();
        void* at = stream.ReserveWrite(0, 4);
        return static_cast<size_t>(static_cast<uint8_t*>(at) - stream.Data());
    }

    RecordingGfxDevice* m_Real = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
};
} // namespace

TEST_F(GfxDeviceClientRecordingTest, CallsReplayInOrderOnTheRealDevice)
{
    m_Client->InvalidateState();
    m_Client->SetWorldMatrix(Matrix4x4f());
    m_Client->SetNormalizationAndWinding(2, true);
    m_Client->ImmediateBegin(3);
    m_Client->ImmediateVertex(1, 2, 3);
    m_Client->ImmediateEnd();
    Sync();
    const std::vector<std::string> expected = {"InvalidateState", "SetWorldMatrix", "SetNormalizationAndWinding 2 1",
                                               "ImmediateBegin 3", "ImmediateEnd"};
    EXPECT_EQ(m_Real->m_Calls, expected);
    ASSERT_EQ(m_Real->m_DrawnImmediateVertices.size(), 1u);
    EXPECT_EQ(m_Real->m_DrawnImmediateVertices[0].z, 3.0F);
}

TEST_F(GfxDeviceClientRecordingTest, UnchangedFlipAndNestedOwnershipWriteNothing)
{
    const size_t before = StreamBytes();
    m_Client->SetProjectionFlipped(false);
    EXPECT_EQ(StreamBytes(), before) << "unchanged flip";
    m_Client->SetProjectionFlipped(true);
    EXPECT_EQ(StreamBytes(), before + 8);

    m_Client->AcquireThreadOwnership();
    const size_t held = StreamBytes();
    m_Client->AcquireThreadOwnership();
    m_Client->ReleaseThreadOwnership();
    EXPECT_EQ(StreamBytes(), held) << "nested hold";
    m_Client->ReleaseThreadOwnership();
    EXPECT_EQ(StreamBytes(), held + 4);
}

TEST_F(GfxDeviceClientRecordingTest, FencesWaitForTheWorkerAndRefuseOneNotIssued)
{
    const uint32_t fence = m_Client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 2u);
    m_Client->WaitOnCPUFence(fence);
    EXPECT_EQ(m_Client->GetWorker()->GetReachedFence(), 1u);

    TestSupport::LogCapture log;
    m_Client->WaitOnCPUFence(fence + 1);
    EXPECT_TRUE(log.HasError("CPU fence is invalid or very old!"));
}

TEST_F(GfxDeviceClientRecordingTest, AnUnknownIdIsLoggedWithThePreviousCommand)
{
    m_Client->DisableScissor();
    Sync();
    TestSupport::LogCapture log;
    CommandStreamBuffer& stream = m_Client->GetCommandStream();
    *static_cast<uint32_t*>(stream.ReserveWrite(4, 4)) = 10002;
    m_Client->FinishRendering();
    EXPECT_TRUE(log.HasError("Gfx command not handled: 10002 (Last command: 10077)"));
}

TEST_F(GfxDeviceClientRecordingTest, TheWorkerAnswersTheCapabilityValues)
{
    std::vector<uint8_t> values;
    m_Client->ReadCapabilities(values);
    ASSERT_EQ(values.size(), 288u);
    int shaderLevel = 0;
    std::memcpy(&shaderLevel, values.data(), 4);
    EXPECT_EQ(shaderLevel, GetGraphicsCaps().shaderCapsLevel);
}

TEST(GfxDeviceClientFactory, DirectFlagGivesTheRealDeviceElseAClientInItsMode)
{
    SetGfxDeviceFactory(kGfxRendererGLES20, [](int) -> GfxDevice* { return new RecordingGfxDevice(); });
    struct Case
    {
        int flags;
        bool client;
        int mode;
        const char* text;
    };
    const Case cases[] = {{kGfxCreateDirect, false, 0, nullptr},
                          {kGfxCreateDirect | kGfxCreateThreaded, false, 0, nullptr},
                          {kGfxCreateThreaded, true, 1, "GfxDevice: creating device client; threaded=1\n"},
                          {0, true, 2, "GfxDevice: creating device client; threaded=0\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        SetGfxClientMode(0);
        TestSupport::LogCapture log;
        GfxDevice* device = CreateGfxDeviceClient(kGfxRendererGLES20, c.flags, 65536);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(device) != nullptr, c.client);
        EXPECT_EQ(GetGfxClientMode(), c.mode);
        if (c.text != nullptr)
        {
            EXPECT_TRUE(log.ConsoleContains(c.text));
        }
        delete device;
    }
    SetGfxClientMode(0);
    SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
}

TEST_F(GfxDeviceClientRecordingTest, InvalidateStateResetsTheFogMirrorAndFogCommandsKeepIt)
{
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 0.25F;
    m_Client->SetFog(fog);
    EXPECT_EQ(m_Client->GetFogParams().mode, 2);
    m_Client->InvalidateState();
    EXPECT_EQ(m_Client->GetFogParams().mode, -1);
    m_Client->SetFog(fog);
    Sync();
    // The real device saw the fog the client was given.
    EXPECT_EQ(m_Real->GetFogParams().density, 0.25F);
    m_Client->DisableFog();
    EXPECT_EQ(m_Client->GetFogParams().mode, 0);
}

TEST_F(GfxDeviceClientRecordingTest, EqualStateRequestsShareOneRecordAndOneCommand)
{
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    const size_t before = StreamBytes();
    const DeviceBlendState* first = m_Client->CreateBlendState(desc);
    const size_t afterFirst = StreamBytes();
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(m_Client->CreateBlendState(desc), first);
    EXPECT_EQ(StreamBytes(), afterFirst) << "the second request writes nothing";
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_NE(m_Client->CreateBlendState(desc), first);
    Sync();
    // The worker made the real object behind the record.
    const ClientBlendState* record = static_cast<const ClientBlendState*>(first);
    ASSERT_NE(record->real, nullptr);
    EXPECT_EQ(record->real->sourceState.srcBlend, kBlendSrcAlpha);
}

TEST_F(GfxDeviceClientRecordingTest, TwoPresentsWithoutAFrameAskForOneSignal)
{
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->PresentFrame(nullptr);
    m_Client->PresentToScreen();
    m_Client->BeginFrame();
    Sync();
    EXPECT_EQ(m_Client->GetWorker()->GetPresentSignals(), 1);
    int presents = 0;
    for (const std::string& call : m_Real->m_Calls)
        presents += call == "PresentToScreen" ? 1 : 0;
    EXPECT_EQ(presents, 2);
    // The pending present was waited for: the next frame needs no signal.
    m_Client->EndFrame();
    m_Client->BeginFrame();
    Sync();
    EXPECT_EQ(m_Client->GetWorker()->GetPresentSignals(), 1);
}

namespace
{
const int kGfxClientTargetSize = 32;

// A render texture filled by two clears, the back buffer by a third, part of
// the back buffer grabbed into the texture, both read back. backColor and
// backDepth name the back buffer in the device's own form.
std::vector<uint8_t> DrawGfxClientTargetScene(GfxDevice& device, RenderSurfaceHandle backColor,
                                              RenderSurfaceHandle backDepth)
{
    const int size = kGfxClientTargetSize;
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, kTexDim2D, 2, 0);
    EXPECT_NE(color, nullptr);
    EXPECT_NE(depth, nullptr);
    device.SetRenderTargets(1, &color, depth, 0, 0);
    device.SetViewport(GfxIntRect{0, 0, size, size});
    device.Clear(7, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    device.SetScissorRect(GfxIntRect{0, 0, 8, 8});
    device.Clear(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();
    device.SetRenderTargetsWithFlags(1, &backColor, backDepth, 0, 0, 0);
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.Clear(7, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    device.SetScissorRect(GfxIntRect{40, 40, 24, 24});
    device.Clear(1, ColorRGBA(1, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();
    // The grab copies the current target's (40, 40) corner into the texture.
    device.GrabIntoRenderTexture(color, nullptr, 40, 40, 16, 16);
    std::vector<uint8_t> pixels(size_t(kGfxClientSceneSize * kGfxClientSceneSize + size * size) * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, pixels.data() + kGfxClientSceneSize * kGfxClientSceneSize * 4));
    device.DiscardContents(depth);
    device.SetRenderTargets(1, &backColor, backDepth, 0, 0);
    device.EndFrame();
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    return pixels;
}

std::vector<uint8_t> GfxClientTargetPixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    const size_t at = (size_t(kGfxClientSceneSize * kGfxClientSceneSize) + size_t(y) * kGfxClientTargetSize + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}
} // namespace

// Surfaces, targets, the grab and the discard through both clients: the
// bytes of the direct device. The clients name the back buffer by null
// records.
TEST_F(GfxDeviceClientES2PixelTest, RenderTargetsThroughClientsReadBackTheDirectDevicesBytes)
{
    const std::vector<uint8_t> expected =
        DrawGfxClientTargetScene(*m_Device, m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    std::vector<std::vector<uint8_t>> throughClients;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(m_Device, threaded, 0);
        throughClients.push_back(DrawGfxClientTargetScene(*client, nullptr, nullptr));
        EXPECT_EQ(client->DetachRealDevice(), m_Device);
    }
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(GfxClientScenePixel(expected, 50, 50), (std::vector<uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(expected, 2, 2), (std::vector<uint8_t>{255, 255, 0, 255})) << "grabbed";
    EXPECT_EQ(GfxClientTargetPixel(expected, 20, 2), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(expected, 2, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}

TEST_F(GfxDeviceClientES2PixelTest, TargetsOfDifferentSizesAreSetAfterTheError)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(m_Device, threaded, 0);
        const TextureID colorTexture = client->CreateTextureID();
        const TextureID depthTexture = client->CreateTextureID();
        RenderSurfaceHandle color = client->CreateRenderColorSurface(colorTexture, 512, 512, 1, 1, 2, 0, 0);
        RenderSurfaceHandle depth = client->CreateRenderDepthSurface(depthTexture, 256, 256, 1, 2, 2, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        {
            TestSupport::LogCapture log;
            client->SetRenderTargets(1, &color, depth, 0, 0);
            EXPECT_TRUE(log.HasError("Dimensions of color surface does not match dimensions of depth surface"));
        }
        EXPECT_EQ(client->GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(client->GetActiveRenderDepthSurface(), depth);
        RenderSurfaceHandle backColor = client->GetBackBufferColorSurface();
        {
            TestSupport::LogCapture log;
            client->SetRenderTargets(1, &backColor, client->GetBackBufferDepthSurface(), 0, 0);
            EXPECT_EQ(log.CountContaining("Dimensions of color surface"), 0u);
        }
        client->DestroyRenderSurface(color);
        client->DestroyRenderSurface(depth);
        client->DetachRealDevice();
    }
}

TEST(GfxDeviceClientCombiners, DeletingLeavesTheHandleNullInBothModes)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        GfxDeviceClient client(new RecordingGfxDevice(), threaded, 65536);
        TextureCombinersHandle combiners = client.CreateTextureCombiners(1, nullptr, nullptr, false, false);
        ASSERT_TRUE(combiners.IsValid());
        client.DeleteTextureCombiners(combiners);
        EXPECT_FALSE(combiners.IsValid());
        // A second call with the emptied handle does nothing.
        client.DeleteTextureCombiners(combiners);
        EXPECT_FALSE(combiners.IsValid());
    }
}

namespace
{
// A render worker over a recording device, fed by the test's own writer.
struct GfxWorkerTestBench
{
    GfxWorkerTestBench() : worker(device, MakeStream(stream)), writer(stream, false) { worker.Start(); }
    static CommandStreamBuffer& MakeStream(CommandStreamBuffer& ring)
    {
        ring.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 65536);
        return ring;
    }
    // After the shutdown command was written and published.
    void Finish()
    {
        worker.WaitForReply();
        worker.Join();
        SetBackendGfxDevice(nullptr);
    }

    RecordingGfxDevice device;
    CommandStreamBuffer stream;
    GfxDeviceWorker worker;
    GfxCommandWriter writer;
};
} // namespace

TEST(GfxDeviceWorkerShutdown, NothingRunsAfterTheShutdownCommand)
{
    GfxWorkerTestBench bench;
    RecordingGfxDevice& device = bench.device;
    GfxCommandWriter& writer = bench.writer;
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(1);
    writer.WriteCommand(kGfxCmd_Quit);
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(2);
    writer.Submit();
    bench.Finish();
    EXPECT_EQ(device.m_Calls, (std::vector<std::string>{"ImmediateBegin 1"}));
}

namespace
{
// The consumer of a client without worker: a reader thread that answers the
// capability read-back with a known record.
std::unique_ptr<std::thread> g_ClientConsumerThread;
std::vector<uint8_t> g_ClientConsumerAnswer;

void GfxClientTestConsumer(CommandStreamBuffer& stream)
{
    g_ClientConsumerThread = std::make_unique<std::thread>([&stream] {
        GfxCommandReader reader(stream, false);
        if (reader.ReadCommand() == kGfxCmd_ReadCapabilities)
            reader.AnswerReadBack(g_ClientConsumerAnswer.data(), g_ClientConsumerAnswer.size());
    });
}
} // namespace

TEST(GfxDeviceClientFactory, WithoutWorkerTheCapabilitiesComeFromTheStreamsConsumer)
{
    const GraphicsCapabilities saved = GetGraphicsCaps();
    g_ClientConsumerAnswer.assign(GfxCommandStream::kCapabilityBytes, 0);
    const int32_t level = 37;
    std::memcpy(g_ClientConsumerAnswer.data(), &level, 4);
    SetGfxClientStreamConsumer(&GfxClientTestConsumer);
    SetGfxClientMode(0);
    TestSupport::LogCapture log;
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererGLES20, kGfxCreateThreaded | kGfxCreateNoWorker, 65536);
    ASSERT_NE(g_ClientConsumerThread, nullptr);
    g_ClientConsumerThread->join();
    g_ClientConsumerThread.reset();
    auto* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->HasRealDevice());
    EXPECT_EQ(client->GetWorker(), nullptr);
    EXPECT_EQ(GetGfxClientMode(), 1);
    EXPECT_TRUE(log.ConsoleContains("GfxDevice: creating device client; threaded=1\n"));
    EXPECT_EQ(GetGraphicsCaps().shaderCapsLevel, 37) << "read through the read-back";
    EXPECT_EQ(client->GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(client->UsesOpenGLTextureCoords());
    EXPECT_EQ(client->GetIntegerSetting(), 1);
    delete device;
    SetGfxClientStreamConsumer(nullptr);
    SetGfxClientMode(0);
    GetGraphicsCaps() = saved;
}

// An upload carries its bytes: inline up to half the ring, chunked above.
TEST_F(GfxDeviceClientRecordingTest, UploadsReachTheRealDeviceWithTheirBytes)
{
    for (int bytes : {16, 32768, 32769, 100000})
    {
        SCOPED_TRACE(bytes);
        std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13 + 1);
        m_Client->UploadTexture2D(m_Client->CreateTextureID(), 2, pixels.data(), bytes, 4, 4, TextureFormat::RGBA32, 1,
                                  0, 0, 0, 0);
        Sync();
        ASSERT_FALSE(m_Real->m_UploadedBytes.empty());
        EXPECT_EQ(m_Real->m_UploadedBytes.back(), bytes);
        EXPECT_EQ(m_Real->m_LastUpload, pixels);
    }
}

// The worker's calls carry the real surfaces of the client's records, and the
// real back buffer for a null record; creating a surface while a list
// records keeps the list from being kept.
TEST(GfxDeviceClientSurfaces, CommandsCarryTheRealSurfacesAndNullMeansTheBackBuffer)
{
    auto* real = new RecordingGfxDevice();
    RenderSurfaceHandle realBackColor = real->CreateRenderColorSurface(TextureID(), 64, 64, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle realBackDepth = real->CreateRenderDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, 2, 0);
    real->SetBackBufferColorSurface(realBackColor);
    real->SetBackBufferDepthSurface(realBackDepth);
    auto client = std::make_unique<GfxDeviceClient>(real, true, 65536);
    EXPECT_NE(client->GetBackBufferColorSurface(), realBackColor) << "the client's own back-buffer record";
    EXPECT_TRUE(client->GetBackBufferColorSurface()->backBuffer);
    RenderSurfaceHandle color = client->CreateRenderColorSurface(TextureID(5), 16, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = client->CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, 2, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->width, 16);
    EXPECT_EQ(color->height, 8);
    client->FinishRendering();
    RenderSurfaceHandle realColor = GfxClientRealSurface(color);
    RenderSurfaceHandle realDepth = GfxClientRealSurface(depth);
    ASSERT_NE(realColor, nullptr) << "made by the worker into the record";
    EXPECT_NE(realColor, color);
    EXPECT_EQ(realColor->texture, TextureID(5));

    client->SetRenderTargets(1, &color, depth, 0, 0);
    client->FinishRendering();
    EXPECT_EQ(real->GetActiveRenderColorSurface(0), realColor);
    EXPECT_EQ(real->GetActiveRenderDepthSurface(), realDepth);
    EXPECT_EQ(client->GetActiveRenderColorSurface(0), color) << "answered by the client";

    RenderSurfaceHandle none = nullptr;
    client->SetRenderTargetsWithFlags(1, &none, nullptr, 0, 0, 0);
    client->FinishRendering();
    EXPECT_EQ(real->GetActiveRenderColorSurface(0), realBackColor);
    EXPECT_EQ(real->GetActiveRenderDepthSurface(), realBackDepth);
    EXPECT_EQ(client->GetActiveRenderColorSurface(0), nullptr);

    client->DiscardContents(depth);
    client->GrabIntoRenderTexture(color, nullptr, 1, 2, 3, 4);
    client->FinishRendering();
    EXPECT_EQ(real->m_DiscardedSurfaces, std::vector<RenderSurfaceHandle>{realDepth});
    ASSERT_EQ(real->m_Grabs.size(), 1u);
    EXPECT_EQ(real->m_Grabs[0].color, realColor);
    EXPECT_EQ(real->m_Grabs[0].rect.height, 4);

    // A recorded list plays on the active device.
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(client.get());
    ASSERT_TRUE(client->BeginRecording());
    RenderSurfaceHandle recorded = client->CreateRenderColorSurface(TextureID(), 4, 4, 1, 0, kTexDim2D, 0, 0);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    SetActiveGfxDevice(previous);
    client->FinishRendering();
    EXPECT_NE(GfxClientRealSurface(recorded), nullptr) << "made once all the same";

    for (RenderSurfaceHandle* surface : {&color, &depth, &recorded})
    {
        client->DestroyRenderSurface(*surface);
        EXPECT_EQ(*surface, nullptr);
    }
    RenderSurfaceHandle back = client->GetBackBufferColorSurface();
    client->DestroyRenderSurface(back);
    EXPECT_EQ(back, client->GetBackBufferColorSurface()) << "the back-buffer record stays";
    GfxThreadableDevice* detached = client->DetachRealDevice();
    detached->SetBackBufferColorSurface(nullptr);
    detached->SetBackBufferDepthSurface(nullptr);
    detached->DestroyRenderSurface(realBackColor);
    detached->DestroyRenderSurface(realBackDepth);
    delete detached;
}

namespace
{
// The devices' filter modes: point, bilinear.
const int kGfxClientFilterPoint = 0;

const char* GfxClientTexturedProgramES2()
{
    return "!!GLES"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "attribute vec4 _glesMultiTexCoord0;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "varying mediump vec2 v_uv;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_uv = _glesMultiTexCoord0.xy; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _MainTex;\n"
           "varying mediump vec2 v_uv;\n"
           "void main() { gl_FragColor = texture2D(_MainTex, v_uv); }\n"
           "#endif\n";
}

// A 4 x 4 texture of distinct texels, uploaded, named, set to point
// sampling and bound, drawn over the whole target.
std::vector<uint8_t> DrawGfxClientTextureScene(GfxDevice& device,
                                               const std::function<void(const GpuShaderPrograms&)>& bind)
{
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(GfxClientTexturedProgramES2(), status));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return {};
    std::vector<uint8_t> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.insert(texels.end(), {uint8_t(x * 80), uint8_t(y * 80), uint8_t(255 - x * 40 - y * 20), 255});
    const TextureID texture = device.CreateTextureID();
    device.UploadTexture2D(texture, kTexDim2D, texels.data(), int(texels.size()), 4, 4, TextureFormat::RGBA32, 1, 0, 0,
                           0, 0);
    device.SetTextureName(texture, "ClientSprite");
    device.SetTextureParams(texture, kTexDim2D, kGfxClientFilterPoint, 1, 1, false, false);
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    device.SetWorldMatrix(Matrix4x4f());
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = program.get();
    programs.params[kShaderVertex] = &status.GetParameters();
    programs.values[kShaderVertex] = values.data();
    bind(programs);
    device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
    device.ImmediateBegin(2);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0);
        device.ImmediateVertex(c[0] * 2 - 1, c[1] * 2 - 1, 0);
    }
    device.ImmediateEnd();
    std::vector<uint8_t> pixels(kGfxClientSceneSize * kGfxClientSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.EndFrame();
    device.DeleteTexture(texture);
    device.DestroyGpuProgram(program.release());
    return pixels;
}
} // namespace

// Binding, sampling and naming a texture through both clients: the direct
// device's bytes, point-sampled (one texel covers 16 x 16 pixels whole).
TEST_F(GfxDeviceClientES2PixelTest, TexturesThroughClientsReadBackTheDirectDevicesBytes)
{
    std::vector<std::vector<uint8_t>> throughClients;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(m_Device, threaded, 0);
        GfxDeviceClient& through = *client;
        throughClients.push_back(DrawGfxClientTextureScene(
            through, [&through](const GpuShaderPrograms& p) { through.SetShadersMainThread(p, nullptr); }));
        EXPECT_EQ(client->DetachRealDevice(), m_Device);
    }
    const std::vector<uint8_t> expected = DrawGfxClientTextureScene(
        *m_Device, [this](const GpuShaderPrograms& p) { m_Device->SetShadersRenderThread(p); });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 14, 14)) << "point sampled";
    EXPECT_NE(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 17, 1));
    EXPECT_NE(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 1, 17));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}

namespace
{
// Records what the texture and material calls reached.
class GfxClientTextureRecordingDevice : public RecordingGfxDevice
{
public:
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          bool sRGB) override
    {
        m_Calls.push_back("SetTextureParams " + std::to_string(texture.m_ID) + " " + std::to_string(dimension) + " " +
                          std::to_string(filter) + " " + std::to_string(wrap) + " " + std::to_string(anisoLevel) +
                          " " + std::to_string(hasMipMaps ? 1 : 0) + " " + std::to_string(sRGB ? 1 : 0));
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        m_Calls.push_back("SetTextureName " + std::to_string(texture.m_ID) + " '" + name + "'");
    }
};
} // namespace

TEST(GfxDeviceClientTextures, TextureAndMaterialCommandsReachTheRealDevice)
{
    auto* real = new GfxClientTextureRecordingDevice();
    GfxDeviceClient client(real, true, 65536);
    client.SetTexture(kShaderFragment, 1, 2, TextureID(9), kTexDim2D, 0.5F);
    client.SetTextureParams(TextureID(9), kTexDimCube, kGfxClientFilterPoint, 1, 4, true, true);
    client.SetTextureName(TextureID(9), "Named");
    client.SetTextureName(TextureID(9), "");
    client.SetTextureName(TextureID(9), nullptr);
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    client.SetTextureTransform(3, kTexDim2D, 2, false, matrix);
    DevicePropertyBlock block;
    block.entries.resize(2);
    block.entries[0].nameIndex = 7;
    block.entries[1].nameIndex = 8;
    block.entries[1].valueOffset = 1;
    block.values = {0.25F, 4.0F, -1.0F};
    client.SetMaterialProperties(block);
    client.FinishRendering();
    const std::vector<std::string> expected = {
        "SetTexture 2 1 2 9 2 0.500000", "SetTextureParams 9 4 0 1 4 1 1", "SetTextureName 9 'Named'",
        "SetTextureName 9 ''", "SetTextureName 9 ''", "SetTextureTransform 3 2 2 0"};
    EXPECT_EQ(real->m_Calls, expected);
    const DevicePropertyBlock& reached = real->GetMaterialProperties();
    ASSERT_EQ(reached.entries.size(), 2u);
    EXPECT_EQ(reached.entries[1].nameIndex, 8);
    EXPECT_EQ(reached.entries[1].valueOffset, 1);
    EXPECT_EQ(reached.values, block.values);
    EXPECT_EQ(client.GetMaterialProperties().values, block.values) << "kept by the client too";
    // An empty block travels as its two counts.
    client.SetMaterialProperties(DevicePropertyBlock());
    client.FinishRendering();
    EXPECT_TRUE(real->GetMaterialProperties().entries.empty());
    EXPECT_TRUE(real->GetMaterialProperties().values.empty());
}

// A requester that asks for 100 bytes a block gets 100 in its first block,
// the capability values in blocks of 100 until one falls short, and the
// stream stays in step for the command after it.
TEST(GfxDeviceWorkerReadBack, ACapabilityReadOfHundredByteBlocksAnswersHundredEach)
{
    GfxWorkerTestBench bench;
    RecordingGfxDevice& device = bench.device;
    CommandStreamBuffer& stream = bench.stream;
    GfxCommandWriter& writer = bench.writer;
    writer.WriteCommand(kGfxCmd_ReadCapabilities);
    writer.WriteValue<int32_t>(100);
    std::vector<int32_t> counts;
    std::vector<uint8_t> bytes;
    for (;;)
    {
        auto* block = static_cast<int32_t*>(stream.ReserveWrite(104, 4));
        ASSERT_NE(block, nullptr);
        std::atomic_ref<int32_t> length(*block);
        length.store(-1, std::memory_order_relaxed);
        stream.SubmitWrites();
        int32_t count;
        while ((count = length.load(std::memory_order_acquire)) == -1)
            std::this_thread::yield();
        counts.push_back(count);
        const auto* data = reinterpret_cast<const uint8_t*>(block + 1);
        bytes.insert(bytes.end(), data, data + std::clamp(count, 0, 100));
        if (count < 100)
            break;
    }
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(4);
    writer.WriteCommand(kGfxCmd_Quit);
    writer.Submit();
    bench.Finish();
    EXPECT_EQ(counts, (std::vector<int32_t>{100, 100, 88}));
    ASSERT_EQ(bytes.size(), 288u);
    EXPECT_EQ(std::memcmp(bytes.data(), &GetGraphicsCaps().shaderCapsLevel, 100), 0);
    EXPECT_EQ(device.m_Calls, (std::vector<std::string>{"ImmediateBegin 4"})) << "in step after the transfer";
}

// The texture-generation queries answer from the client's masks: position
// for modes 2 and 3, normals for 1, 4 and 5, nothing while a vertex program
// is bound; a combiner use of n stages clears the units from n up.
TEST(GfxDeviceClientTexGen, MasksFollowTheGenerationModesOfEachUnit)
{
    GfxDeviceClient client(new RecordingGfxDevice(), true, 65536);
    struct ModeCase
    {
        int mode;
        bool position;
        bool normal;
    };
    const ModeCase cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false},
                              {4, false, true},  {5, false, true}, {6, false, false}};
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        client.SetTextureTransform(2, kTexDim2D, c.mode, true, nullptr);
        EXPECT_EQ(client.IsPositionRequiredForTexGen(2), c.position);
        EXPECT_EQ(client.IsNormalRequiredForTexGen(2), c.normal);
        EXPECT_EQ(client.IsPositionRequiredForTexGenAnyUnit(), c.position);
        EXPECT_EQ(client.IsNormalRequiredForTexGenAnyUnit(), c.normal);
        EXPECT_FALSE(client.IsPositionRequiredForTexGen(1));
    }
    client.SetTextureTransform(0, kTexDim2D, 2, true, nullptr);
    client.SetTextureTransform(3, kTexDim2D, 1, true, nullptr);
    EXPECT_TRUE(client.IsPositionRequiredForTexGen(0));
    EXPECT_TRUE(client.IsNormalRequiredForTexGen(3));
    client.SetTextureTransform(0, kTexDim2D, 0, true, nullptr);
    EXPECT_TRUE(client.IsNormalRequiredForTexGenAnyUnit()) << "unit 3 alone";

    // A one-stage combiner: units 1 and up are cleared.
    TextureStageRecord stage;
    TextureCombinersHandle combiners = client.CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    client.SetTextureCombiners(combiners, nullptr);
    EXPECT_FALSE(client.IsPositionRequiredForTexGenAnyUnit());
    EXPECT_FALSE(client.IsNormalRequiredForTexGenAnyUnit());
    client.DeleteTextureCombiners(combiners);

    // Bound vertex programs generate their own coordinates.
    client.SetTextureTransform(1, kTexDim2D, 3, true, nullptr);
    const uint8_t vertexStage[6] = {0, 1, 0, 0, 0, 0};
    client.SetStageFlags(vertexStage);
    EXPECT_FALSE(client.IsPositionRequiredForTexGen(1));
    EXPECT_FALSE(client.IsPositionRequiredForTexGenAnyUnit());
    const uint8_t noStage[6] = {};
    client.SetStageFlags(noStage);
    EXPECT_TRUE(client.IsPositionRequiredForTexGen(1));
    client.FinishRendering();
}

// Batches through a threaded client are built by the worker from copies of
// the geometry: the caller may reuse its memory at once. Their draws leave
// the world matrix the client reports.
TEST(GfxDeviceClientBatching, TheWorkerBatchesCopiesOfTheGeometry)
{
    auto* real = new RecordingGfxDevice();
    GfxDeviceClient client(real, true, 65536);
    // Positions and normals of 16 vertices in one stream.
    std::vector<float> floats(16 * 6);
    for (int v = 0; v < 16; ++v)
        std::copy_n(std::vector<float>{float(v), 1, 0, 0, 1, 0}.begin(), 6, floats.begin() + v * 6);
    VertexBufferData mesh;
    mesh.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    mesh.channels[kShaderChannelNormal] = {0, 12, 0, 3};
    mesh.streams[0].channelMask = 3;
    mesh.streams[0].stride = 24;
    mesh.buffer = reinterpret_cast<uint8_t*>(floats.data());
    mesh.bufferSize = int32_t(floats.size() * sizeof(float));
    mesh.vertexCount = 16;
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(10.0F, 0.0F, 0.0F));
    client.SetWorldMatrix(world);
    std::vector<uint16_t> quads = {4, 5, 6, 7, 8, 9, 10, 11};
    client.BeginDynamicBatching(ChannelAssigns(), 3, 100, 8, kPrimitiveQuads);
    client.DynamicBatchMesh(mesh, 4, 8, quads.data(), 0, 8);
    std::fill(floats.begin(), floats.end(), -1.0F);
    std::fill(quads.begin(), quads.end(), uint16_t(0));
    client.EndDynamicBatching(0);
    EXPECT_FLOAT_EQ(client.GetWorldMatrix().m_Data[12], 0.0F) << "the batch draws in world space";
    client.FinishRendering();
    NullDynamicVBO& chunk = real->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 12u);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
    float first[6];
    std::memcpy(first, chunk.GetChunkVertices(), sizeof(first));
    EXPECT_FLOAT_EQ(first[0], 14.0F);
    EXPECT_FLOAT_EQ(first[4], 1.0F);

    // Sprites of both forms: positioned by their matrix, indices rebased.
    struct SpriteVertex
    {
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };
    SpriteVertex sprite[4] = {{0, 0, 0, {255, 0, 0, 255}, 0, 0}, {1, 0, 0, {0}, 1, 0}, {1, 1, 0, {0}, 1, 1}, {0, 1, 0, {0}, 0, 1}};
    const uint16_t spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    Matrix4x4f up;
    up.MakeTranslation(Vector3f(0.0F, 5.0F, 0.0F));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    client.BeginDynamicBatching(ChannelAssigns(), mask, 12, 18, kPrimitiveTriangles);
    client.DynamicBatchSprite(up, reinterpret_cast<uint8_t*>(sprite), 4, sizeof(SpriteVertex), spriteIndices, 6);
    client.DynamicBatchSprite(up, reinterpret_cast<uint8_t*>(sprite), 4, sizeof(SpriteVertex), spriteIndices, 6);
    const float tinted[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    client.DynamicBatchSprite(up, reinterpret_cast<const uint8_t*>(tinted), 4, spriteIndices, 6, 0xFF00FF00u);
    client.EndDynamicBatching(0);
    client.AddBatchingStats(7, 9, 3);
    client.FinishRendering();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 18u);
    EXPECT_EQ(chunk.GetChunkIndices()[6], 4);
    EXPECT_EQ(chunk.GetChunkIndices()[12], 8);
    SpriteVertex out;
    std::memcpy(&out, chunk.GetChunkVertices() + 2 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F);
    EXPECT_FLOAT_EQ(out.u, 1.0F);
    std::memcpy(&out, chunk.GetChunkVertices() + 10 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F) << "the tinted sprite";
    const GfxDeviceStats& stats = real->GetStats();
    EXPECT_EQ(stats.batches, 3);
    EXPECT_EQ(stats.batchedDrawCalls, 1 + 3 + 3);

    // A static batch into a client buffer, drawn with its matrix.
    VBO* vbo = client.CreateVBO();
    const uint16_t strip1[5] = {0, 1, 2, 3, 4};
    const uint16_t strip2[4] = {5, 6, 7, 8};
    client.BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangleStrip);
    client.StaticBatchMesh(0, 5, strip1, 0, 5);
    client.StaticBatchMesh(5, 4, strip2, 0, 4);
    client.EndStaticBatching(*vbo, world, 0);
    EXPECT_FLOAT_EQ(client.GetWorldMatrix().m_Data[12], 10.0F);
    client.FinishRendering();
    auto* realVBO = static_cast<NullVBO*>(static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load());
    ASSERT_NE(realVBO, nullptr);
    EXPECT_EQ(realVBO->GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(real->GetWorldMatrix().m_Data[12], 10.0F);
    client.DeleteVBO(vbo);
    client.FinishRendering();
}
