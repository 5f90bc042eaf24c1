/*
 * Checks that calls made on a GfxDeviceClient act as they would on the device behind it. The pixel
 * tests draw a scene straight on an ES device and through a threaded and a not-threaded client,
 * then compare the bytes read back. Other tests put recording devices behind the client or a bare
 * worker and compare the calls, threads and data that arrive. A threaded client sends its calls
 * through a command ring to a worker thread, so a test must call FinishRendering, or a call that
 * waits, before it reads the real device.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <memory>
#include <vector>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/TestSupport/FakePropertySheet.h"
#include "Runtime/GfxDevice/TestSupport/RecordingClientVBO.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

namespace
{
// Both sides of the square scene in pixels. A clip-space coordinate c lands at (c + 1) * 32, which
// is how the sample points further down were placed. The fixtures' surface must be this wide, or
// the pixel offsets computed from it would miss.
const int kGfxClientSceneSize = 64;

// Draws the scene on `device` and reads it back through it: a clear, a
// scissored clear, then two quads of a solid-colour program in immediate
// mode. bind hands the programs to the device's own form.
std::vector<uint8_t> DrawGfxClientScene(GfxDevice& device, const char* programText,
                                        const std::function<void(const GpuShaderPrograms&)>& bind)
{
    // programs.params points into this object below, so it has to live as long as the program is
    // in use.
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(programText, status));
    EXPECT_NE(program, nullptr);
    // gtest's ASSERT macros only work in functions that return void, so a failed creation is
    // reported by the EXPECT and then by an empty result, which the callers test for.
    if (program == nullptr)
        return {};
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    // With three identity matrices the vertex positions below are clip-space positions already, so
    // the expected pixels can be worked out by hand.
    device.SetWorldMatrix(Matrix4x4f());
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0.5F, 1), 1.0F, 0);
    // Covers x 4..23 and y 36..55, above the quads, so the pixel sampled at (10, 45) shows this
    // clear alone. The scissor has to be off again before the quads, which lie outside it.
    device.SetScissorRect(GfxIntRect{4, 36, 20, 20});
    device.Clear(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();

    // The second quad is half transparent, blended over the clear colour.
    GfxBlendState blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    // State objects come from the device that draws, so a client returns its own record here and
    // the real device its own object. Neither may be passed to the other.
    const DeviceBlendState* blend = device.CreateBlendState(blendDesc);
    const DeviceBlendState* opaque = device.CreateBlendState(GfxBlendState());
    const float colors[2][4] = {{1, 0, 0, 1}, {1, 1, 0, 0.5F}};
    const float lefts[2] = {-0.9F, 0.1F};
    for (int q = 0; q < 2; ++q)
    {
        // The extra 16 bytes keep the copy of four floats inside the vector even when the program
        // reports fewer value bytes than one colour needs.
        std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
        std::memcpy(values.data(), colors[q], 16);
        // Holds only pointers: to the program, to the layout in status and to this pass's values.
        // The values vector ends with the loop body, so each quad fills and binds its own set
        // before it draws.
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = program.get();
        programs.params[kShaderVertex] = &status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        bind(programs);
        device.SetBlendState(q == 1 ? blend : opaque, 0.0F);
        device.ImmediateBegin(2);
        // The first quad spans x -0.9..-0.2, which is pixels 3.2 to 25.6, and the second 0.1..0.8,
        // which is 35.2 to 57.6. Both span y -0.8..-0.1, pixels 6.4 to 28.8.
        const float l = lefts[q], r = lefts[q] + 0.7F;
        device.ImmediateVertex(l, -0.8F, 0);
        device.ImmediateVertex(r, -0.8F, 0);
        device.ImmediateVertex(r, -0.1F, 0);
        device.ImmediateVertex(l, -0.1F, 0);
        device.ImmediateEnd();
    }
    std::vector<uint8_t> pixels(kGfxClientSceneSize * kGfxClientSceneSize * 4);
    // Read inside the frame, before EndFrame. Through a threaded client this call has to wait for
    // the worker, because the pixels are used as soon as it returns.
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.EndFrame();
    // The device destroys the program, so the unique_ptr gives it up first. Passing get() instead
    // would have it deleted a second time on return.
    device.DestroyGpuProgram(program.release());
    return pixels;
}

std::vector<uint8_t> GfxClientScenePixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    // Rows are stored one after another from the bottom, four bytes a pixel: (10, 45) starts at
    // byte (45 * 64 + 10) * 4 = 11560. No range check, so x and y must lie inside the scene.
    const size_t at = (static_cast<size_t>(y) * kGfxClientSceneSize + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// The scene straight on a real device, then through a threaded and a
// not-threaded client in front of it: the same bytes. The stand-in
// platform's hooks move the context between the threads.
template <class Device>
void CheckGfxClientScene(Device* device, const char* programText)
{
    // Binds through the render-thread entry of the device, since no client stands between. It is
    // called twice: for the reference bytes and again at the end.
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
        // The client is made around a device that the fixture keeps, so each pass has to take the
        // device out again with DetachRealDevice before the client is destroyed.
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        if (threaded)
        {
            ASSERT_NE(client->GetWorker(), nullptr);
            EXPECT_STREQ(client->GetWorker()->GetThread().GetName(), "OrvelGfxDeviceWorker");
        }
        GfxDeviceClient& through = *client;
        // The scene draws on the client and binds through the client's main-thread entry, the
        // counterpart of the render-thread entry used in the direct drawing. The result is kept
        // and compared only after the reference has been drawn.
        throughClients.push_back(DrawGfxClientScene(
            through, programText, [&through](const GpuShaderPrograms& p) { through.SetShadersMainThread(p, nullptr); }));
        // Hands the device back in one piece, so that destroying the client leaves it alive for
        // the next pass and for the direct drawing.
        EXPECT_EQ(client->DetachRealDevice(), device);
    }
    const std::vector<uint8_t> expected = direct();
    ASSERT_FALSE(expected.empty());
    // The scene is not uniform: the scissored clear and both quads show.
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 45), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 10), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Half of yellow (1, 1, 0) over half of the clear colour (0, 0, 0.5) is (0.5, 0.5, 0.25), or
    // about 128, 128, 64 in bytes. The margin of 2 allows for rounding in the blend.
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

// Runs the pixel tests on an ES 2.0 device with program binaries turned off and a shader name set
// for the programs they create.
class GfxDeviceClientES2PixelTest : public GLES20TestSupport::GfxDeviceGLES20Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES20Test::SetUp();
        // Set after the base set-up, so a value written there cannot replace it. With it off, the
        // programs are built from their text.
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/ClientProgram");
    }
    void TearDown() override
    {
        // The name is global state. It is cleared before the base class tears the device down, so
        // it does not carry over into a later test.
        SetLoadingShaderName(nullptr);
        GfxDeviceGLES20Test::TearDown();
    }
};

// The ES 3.0 twin of the fixture above, with the same two settings and the same order in set-up
// and tear-down.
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
    // The scene's viewport and its read-back assume a surface of this size. Another width stops
    // the test here instead of failing on unrelated pixels.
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
        // The client owns the device from here on. The raw pointer is kept to look at what
        // arrived, and nothing here deletes it.
        m_Real = new RecordingGfxDevice();
        // The last argument is the size of the command ring in bytes. The upload tests count on
        // 65536, whose half, 32768, is where inline data ends and chunks begin.
        m_Client = std::make_unique<GfxDeviceClient>(m_Real, true, 65536);
    }
    // Destroying the client ends the worker and takes the device along, so m_Real must not be used
    // after this.
    void TearDown() override { m_Client.reset(); }
    // Published and replayed up to here.
    void Sync() { m_Client->FinishRendering(); }
    // An offset from the start of the ring and not a running total. Differences are meaningful
    // only between two reads with no wrap between them, which holds for the few small commands
    // these tests write.
    size_t StreamBytes()
    {
        // The writer's position: what a command wrote since the last check.
        CommandStreamBuffer& stream = m_Client->GetCommandStream();
        // Reserving zero bytes at an alignment of 4 returns the next write position without taking
        // any space, so measuring does not change what it measures.
        void* at = stream.ReserveWrite(0, 4);
        return static_cast<size_t>(static_cast<uint8_t*>(at) - stream.Data());
    }

    // Written by the worker while it replays. Read its calls and state only after Sync, or the two
    // threads would touch the same containers at once.
    RecordingGfxDevice* m_Real = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
};
} // namespace

TEST_F(GfxDeviceClientRecordingTest, CallsReplayInOrderOnTheRealDevice)
{
    // The order in which the calls are made is the order expected below. The single vertex has no
    // entry of its own in the call list and is looked for among the drawn vertices instead.
    m_Client->InvalidateState();
    m_Client->SetWorldMatrix(Matrix4x4f());
    m_Client->SetNormalizationAndWinding(2, true);
    m_Client->ImmediateBegin(3);
    m_Client->ImmediateVertex(1, 2, 3);
    m_Client->ImmediateEnd();
    Sync();
    const std::vector<std::string> expected = {"InvalidateState", "SetWorldMatrix", "SetNormalizationAndWinding 2 1",
                                               "ImmediateBegin 3", "ImmediateEnd"};
    // The bool comes out as 1 and the other arguments in call order, so a swapped or missing
    // argument shows in the string as well as a missing call.
    EXPECT_EQ(m_Real->m_Calls, expected);
    ASSERT_EQ(m_Real->m_DrawnImmediateVertices.size(), 1u);
    EXPECT_EQ(m_Real->m_DrawnImmediateVertices[0].z, 3.0F);
}

TEST_F(GfxDeviceClientRecordingTest, UnchangedFlipAndNestedOwnershipWriteNothing)
{
    // A client starts out not flipped, so asking for false is no change and must leave the write
    // position where it was.
    const size_t before = StreamBytes();
    m_Client->SetProjectionFlipped(false);
    EXPECT_EQ(StreamBytes(), before) << "unchanged flip";
    m_Client->SetProjectionFlipped(true);
    // A change costs 8 bytes: 4 for the command id and 4 for its value.
    EXPECT_EQ(StreamBytes(), before + 8);

    // Ownership is counted. Only the outermost acquire and release write to the stream, so the
    // position is taken after the first acquire and must not move during the inner pair.
    m_Client->AcquireThreadOwnership();
    const size_t held = StreamBytes();
    m_Client->AcquireThreadOwnership();
    m_Client->ReleaseThreadOwnership();
    EXPECT_EQ(StreamBytes(), held) << "nested hold";
    m_Client->ReleaseThreadOwnership();
    // The last release writes a bare command id of 4 bytes, which lets the worker have the device
    // again.
    EXPECT_EQ(StreamBytes(), held + 4);
}

TEST_F(GfxDeviceClientRecordingTest, EndFrameOutsideAFrameWritesNothing)
{
    // The client keeps track of whether a frame is open. EndFrame writes its 4-byte command only
    // when one is, so the calls before BeginFrame and after the first EndFrame leave the position
    // unchanged.
    const size_t before = StreamBytes();
    m_Client->EndFrame();
    EXPECT_EQ(StreamBytes(), before) << "no frame begun";
    m_Client->BeginFrame();
    const size_t inside = StreamBytes();
    m_Client->EndFrame();
    EXPECT_EQ(StreamBytes(), inside + 4);
    m_Client->EndFrame();
    EXPECT_EQ(StreamBytes(), inside + 4) << "the frame already ended";
}

namespace
{
// A device whose context is lost until it recovers; it notes the frame calls
// around the recovery.
template<int Renderer>
class GfxClientLosingDevice : public RendererDevice<Renderer>
{
public:
    // The context counts as lost from the start. The base class depends on the template parameter,
    // so its members are found only through this->.
    GfxClientLosingDevice() { this->m_ValidState = false; }
    void BeginFrame() override
    {
        // Noted before the base call, as in EndFrame, so the list shows the order in which the
        // calls arrived.
        this->m_Calls.push_back("BeginFrame");
        RendererDevice<Renderer>::BeginFrame();
    }
    void EndFrame() override
    {
        this->m_Calls.push_back("EndFrame");
        RendererDevice<Renderer>::EndFrame();
    }
    bool RecoverFromInvalidState() override
    {
        // Marks the state valid and reports success, so a second recovery finds nothing to do.
        this->m_Calls.push_back("Recover");
        this->m_ValidState = true;
        return true;
    }
};

// Counts how often the render textures are released. It is a global because the callback that
// raises it captures nothing.
int g_GfxClientRecoveryRenderTextureReleases = 0;
} // namespace

TEST(GfxDeviceClientRecovery, ALostContextMarksTheClientsBuffersLostAndRestartsTheFrame)
{
    struct Case
    {
        // One row for each renderer: how to make its device, and whether the client's buffers are
        // expected to count as lost once the context has recovered.
        const char* name;
        RecordingGfxDevice* (*make)();
        bool buffersLost;
    };
    // The lambdas capture nothing and so convert to the plain function pointer in Case. On ES 2.0
    // the vertex and index buffers are expected to be lost with the context, on ES 3.0 they are
    // expected to stay.
    const Case cases[] = {
        {"ES 2.0", []() -> RecordingGfxDevice* { return new GfxClientLosingDevice<kGfxRendererGLES20>(); }, true},
        {"ES 3.0", []() -> RecordingGfxDevice* { return new GfxClientLosingDevice<kGfxRendererGLES30>(); }, false}};
    GraphicsResourceReloaders reloaders;
    reloaders.releaseRenderTextures = []() { ++g_GfxClientRecoveryRenderTextureReleases; };
    // Installed for the whole process, so it is replaced by an empty set after the loop.
    SetGraphicsResourceReloaders(reloaders);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_GfxClientRecoveryRenderTextureReleases = 0;
        RecordingGfxDevice* real = c.make();
        GfxDeviceClient client(real, true, 65536);
        // Made before the recovery, because the check is whether an existing buffer gets marked as
        // lost.
        VBO* vbo = client.CreateVBO();
        client.BeginFrame();
        client.FinishRendering();
        // Clearing follows FinishRendering, when the worker has nothing left to run. That drops
        // the first BeginFrame from the list and avoids writing to it from two threads.
        real->m_Calls.clear();

        // The client is inside a frame here. It closes that frame on the real device, recovers,
        // and opens a new one, so the caller can go on as if the frame had not been broken.
        EXPECT_TRUE(client.RecoverFromInvalidState());
        client.FinishRendering();
        const std::vector<std::string> expected = {"EndFrame", "Recover", "BeginFrame"};
        EXPECT_EQ(real->m_Calls, expected);
        EXPECT_TRUE(client.IsInsideFrame());
        EXPECT_EQ(vbo->IsVertexBufferLost(), c.buffersLost);
        EXPECT_EQ(vbo->IsIndexBufferLost(), c.buffersLost);
        EXPECT_EQ(g_GfxClientRecoveryRenderTextureReleases, 1);

        // A valid device has nothing to recover.
        real->m_Calls.clear();
        // The device is valid now, so this returns true without closing the frame, calling the
        // device or releasing the render textures again. The counter staying at 1 shows the last
        // part.
        EXPECT_TRUE(client.RecoverFromInvalidState());
        client.FinishRendering();
        EXPECT_TRUE(real->m_Calls.empty());
        EXPECT_EQ(g_GfxClientRecoveryRenderTextureReleases, 1);
        client.EndFrame();
        client.DeleteVBO(vbo);
    }
    // Puts empty callbacks back, so no later test runs the counting lambda.
    SetGraphicsResourceReloaders(GraphicsResourceReloaders());
}

TEST_F(GfxDeviceClientRecordingTest, FencesWaitForTheWorkerAndRefuseOneNotIssued)
{
    // Fences are numbered from 1. The first call returns 1 and the counter moves on to 2, the
    // number the next fence will get.
    const uint32_t fence = m_Client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 2u);
    // Returns once the worker has reached the fence, which is why the worker's counter can be read
    // right after it without another wait.
    m_Client->WaitOnCPUFence(fence);
    EXPECT_EQ(m_Client->GetWorker()->GetReachedFence(), 1u);

    TestSupport::LogCapture log;
    // Fence 2 has not been issued, so no command in the stream would ever reach it. The client has
    // to log the error and return, since waiting would hang the test.
    m_Client->WaitOnCPUFence(fence + 1);
    EXPECT_TRUE(log.HasError("CPU fence is invalid or very old!"));
}

TEST_F(GfxDeviceClientRecordingTest, AnUnknownIdIsLoggedWithThePreviousCommand)
{
    // Gives the worker a handled command before the unknown one, because the message names the id
    // that ran before.
    m_Client->DisableScissor();
    Sync();
    TestSupport::LogCapture log;
    // The unknown id is written into the stream by hand as 4 bytes with no data behind it.
    // FinishRendering must still return afterwards, so the worker has to step over those 4 bytes
    // and go on with the next command.
    CommandStreamBuffer& stream = m_Client->GetCommandStream();
    *static_cast<uint32_t*>(stream.ReserveWrite(4, 4)) = 10002;
    m_Client->FinishRendering();
    EXPECT_TRUE(log.HasError("Gfx command not handled: 10002 (Last command: 10077)"));
}

TEST_F(GfxDeviceClientRecordingTest, TheWorkerAnswersTheCapabilityValues)
{
    std::vector<uint8_t> values;
    // Waits for the worker's answer, so the vector is complete on return. The record is 288 bytes
    // long and its first 4 bytes are the shader level.
    m_Client->ReadCapabilities(values);
    ASSERT_EQ(values.size(), 288u);
    int shaderLevel = 0;
    std::memcpy(&shaderLevel, values.data(), 4);
    EXPECT_EQ(shaderLevel, GetGraphicsCaps().shaderCapsLevel);
}

TEST(GfxDeviceClientFactory, DirectFlagGivesTheRealDeviceElseAClientInItsMode)
{
    // The factory makes a recording device in place of a real one for this renderer. It is global
    // and removed again at the end of the test.
    SetGfxDeviceFactory(kGfxRendererGLES20, [](int) -> GfxDevice* { return new RecordingGfxDevice(); });
    struct Case
    {
        int flags;
        bool client;
        int mode;
        const char* text;
    };
    // The direct flag wins over the threaded one, as the second row shows. Without it a client is
    // made and the mode becomes 1 for threaded or 2 for not threaded. A direct device leaves the
    // mode at 0 and the text unchecked.
    const Case cases[] = {{kGfxCreateDirect, false, 0, nullptr},
                          {kGfxCreateDirect | kGfxCreateThreaded, false, 0, nullptr},
                          {kGfxCreateThreaded, true, 1, "GfxDevice: creating device client; threaded=1\n"},
                          {0, true, 2, "GfxDevice: creating device client; threaded=0\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Reset before each case, so a mode of 0 afterwards means this call left it alone and not
        // that an earlier case set it.
        SetGfxClientMode(0);
        TestSupport::LogCapture log;
        GfxDevice* device = CreateGfxDeviceClient(kGfxRendererGLES20, c.flags, 65536);
        ASSERT_NE(device, nullptr);
        // The cast tells a client from the bare recording device, as both come back as a GfxDevice
        // pointer.
        EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(device) != nullptr, c.client);
        EXPECT_EQ(GetGfxClientMode(), c.mode);
        if (c.text != nullptr)
        {
            EXPECT_TRUE(log.ConsoleContains(c.text));
        }
        // Deletes the bare device or the client, and the client takes the device it wraps along
        // with it.
        delete device;
    }
    SetGfxClientMode(0);
    SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
}

TEST_F(GfxDeviceClientRecordingTest, InvalidateStateResetsTheFogMirrorAndFogCommandsKeepIt)
{
    // Mode and density are set to values that differ from a fresh record, so both the mirror and
    // the real device can be seen to have taken them.
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 0.25F;
    m_Client->SetFog(fog);
    EXPECT_EQ(m_Client->GetFogParams().mode, 2);
    // Mode -1 equals no fog a caller can ask for. The next SetFog therefore counts as a change and
    // is sent, even with the same values as before.
    m_Client->InvalidateState();
    EXPECT_EQ(m_Client->GetFogParams().mode, -1);
    m_Client->SetFog(fog);
    Sync();
    // The real device saw the fog the client was given.
    EXPECT_EQ(m_Real->GetFogParams().density, 0.25F);
    // Switching the fog off updates the client's own record to mode 0 at once, without waiting for
    // the worker.
    m_Client->DisableFog();
    EXPECT_EQ(m_Client->GetFogParams().mode, 0);
}

namespace
{
std::vector<float> GfxClientMatrixFloats(const Matrix4x4f& m)
{
    // Copies the 16 entries into a vector, so gtest compares them by value and prints them all
    // when two matrices differ.
    return std::vector<float>(m.GetPtr(), m.GetPtr() + 16);
}

Matrix4x4f GfxClientTestMatrix(float seed)
{
    // Sixteen different entries, so a transposed or partly copied matrix cannot pass for the right
    // one. Seed 1 gives 1.0, 1.25 and so on up to 4.75.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = seed + float(i) * 0.25F;
    return m;
}

// A threaded and a not-threaded client over the real device: what the
// client answers for its mirrors, compared with what the device holds.
template <class Device>
void CheckGfxClientMirrors(Device* device)
{
    // A default-made matrix serves as the identity that the mirrors must return to after a reset.
    const std::vector<float> identity = GfxClientMatrixFloats(Matrix4x4f());
    // The name tables exist once shaders are loaded; the lookup makes them.
    int viewProjection = -1;
    // Finds the index of the view-projection entry, which is then used to read the same slot from
    // the client's block and from the device's.
    ASSERT_TRUE(FindBuiltinMatrixParam("orvel_MatrixVP", &viewProjection));
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        const Matrix4x4f world = GfxClientTestMatrix(1.0F);
        const Matrix4x4f view = GfxClientTestMatrix(2.0F);
        const Matrix4x4f projection = GfxClientTestMatrix(3.0F);

        // A new view resets the world matrix on the device: the client says
        // so too, and its block takes the view-projection as the device's.
        client->SetProjectionMatrix(projection);
        // The world matrix is set before the view on purpose: the later SetViewMatrix must wipe it
        // out, which the identity checks below look for.
        client->SetWorldMatrix(world);
        client->SetViewMatrix(view);
        // The device is read directly from this thread below, so the worker has to have run
        // everything sent so far.
        client->FinishRendering();
        EXPECT_EQ(GfxClientMatrixFloats(client->GetBuiltinParamValues().GetMatrix(viewProjection)),
                  GfxClientMatrixFloats(projection * view));
        EXPECT_EQ(GfxClientMatrixFloats(client->GetBuiltinParamValues().GetMatrix(viewProjection)),
                  GfxClientMatrixFloats(device->GetBuiltinParamValues().GetMatrix(viewProjection)));
        EXPECT_EQ(GfxClientMatrixFloats(client->GetWorldMatrix()), identity);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetWorldMatrix()), GfxClientMatrixFloats(device->GetWorldMatrix()));
        Matrix4x4f clientWorldView, deviceWorldView;
        // Both sides work out the product themselves. With the world reset to identity, it has to
        // agree between the client's mirrors and the matrices the device holds.
        client->GetWorldViewMatrix(clientWorldView);
        device->GetWorldViewMatrix(deviceWorldView);
        EXPECT_EQ(GfxClientMatrixFloats(clientWorldView), GfxClientMatrixFloats(deviceWorldView));

        // After a state reset the mirrors are identity and the fog record
        // matches no fog, whatever was set before.
        client->SetWorldMatrix(world);
        // Gives the mirrors something other than identity to lose, since the earlier view change
        // has already reset the world matrix.
        client->SetProjectionMatrix(projection);
        // No FinishRendering follows, because the checks after it read only the client's own
        // mirrors, which are reset during the call.
        client->InvalidateState();
        client->GetWorldViewMatrix(clientWorldView);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetWorldMatrix()), identity);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetViewMatrix()), identity);
        EXPECT_EQ(GfxClientMatrixFloats(clientWorldView), identity);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetProjectionMatrix()), identity);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetDeviceProjectionMatrix()), identity);
        EXPECT_EQ(GfxClientMatrixFloats(client->GetBuiltinParamValues().GetMatrix(viewProjection)), identity);
        const GfxFogParams& fog = client->GetFogParams();
        // Each field holds -1, a value no ordinary fog has, so the first fog set after a reset
        // always differs from the record and gets sent.
        EXPECT_EQ(fog.mode, -1);
        EXPECT_EQ(fog.color.r, -1.0F);
        EXPECT_EQ(fog.color.a, -1.0F);
        EXPECT_EQ(fog.start, -1.0F);
        EXPECT_EQ(fog.end, -1.0F);
        EXPECT_EQ(fog.density, -1.0F);

        // The same matrices set again reach the device, and both sides agree.
        client->SetViewMatrix(view);
        // The world matrix comes after the view this time, because a new view would reset it. The
        // matrices equal those sent before the reset, so they arrive only if the reset made the
        // client forget them.
        client->SetWorldMatrix(world);
        client->SetProjectionMatrix(projection);
        client->FinishRendering();
        EXPECT_EQ(GfxClientMatrixFloats(device->GetWorldMatrix()), GfxClientMatrixFloats(world));
        EXPECT_EQ(GfxClientMatrixFloats(client->GetWorldMatrix()), GfxClientMatrixFloats(world));
        client->GetWorldViewMatrix(clientWorldView);
        device->GetWorldViewMatrix(deviceWorldView);
        EXPECT_EQ(GfxClientMatrixFloats(clientWorldView), GfxClientMatrixFloats(deviceWorldView));
        EXPECT_EQ(GfxClientMatrixFloats(client->GetDeviceProjectionMatrix()),
                  GfxClientMatrixFloats(device->GetDeviceProjectionMatrix()));

        // Shaders read the built-in scale from the client's block: it holds
        // what the device holds.
        client->SetInverseScale(0.5F);
        client->FinishRendering();
        // The inverse scale sits in the w component of the built-in scale vector. The client
        // writes it to its own block when called, and the device writes it to its block when the
        // command runs.
        EXPECT_EQ(client->GetBuiltinParamValues().GetScale().w, 0.5F);
        EXPECT_EQ(client->GetBuiltinParamValues().GetScale().w, device->GetBuiltinParamValues().GetScale().w);
        EXPECT_EQ(client->DetachRealDevice(), device);
    }
}
} // namespace

TEST_F(GfxDeviceClientES2PixelTest, MirrorsFollowTheDeviceAndStartOverAtTheStateReset)
{
    CheckGfxClientMirrors(m_Device);
}

TEST_F(GfxDeviceClientES3PixelTest, MirrorsFollowTheDeviceAndStartOverAtTheStateReset)
{
    CheckGfxClientMirrors(m_Device);
}

// The client's block takes the projection sign and the flipped projection
// entries as a device of the base behaviour does.
TEST_F(GfxDeviceClientRecordingTest, AFlipReachesTheClientsBuiltinsAsTheDevices)
{
    // The entry of the built-in matrix table that a flip has to change.
    const int projection = kShaderMatProj;
    const Matrix4x4f entries = GfxClientTestMatrix(1.0F);
    // GetMatrix returns a reference, so both blocks are filled here directly, past any command.
    // Client and device start from the same entries and differ later only if they treat the flip
    // differently.
    m_Client->GetBuiltinParamValues().GetMatrix(projection) = entries;
    m_Real->GetBuiltinParamValues().GetMatrix(projection) = entries;
    // A client starts not flipped, so true is a change and so is the false after it. The second
    // pass also shows that flipping back restores the first entries exactly.
    for (bool flipped : {true, false})
    {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        m_Client->SetProjectionFlipped(flipped);
        Sync();
        const BuiltinShaderParams& mirrored = m_Client->GetBuiltinParamValues();
        const BuiltinShaderParams& held = m_Real->GetBuiltinParamValues();
        EXPECT_EQ(mirrored.GetVector(kShaderVecProjectionParams).x, flipped ? -1.0F : 1.0F);
        EXPECT_EQ(mirrored.GetVector(kShaderVecProjectionParams).x, held.GetVector(kShaderVecProjectionParams).x);
        // The flip negates entry (1, 1) and sets the sign in the projection parameters. With seed
        // 1 the entry is 1 + 5 * 0.25 = 2.25, so it reads -2.25 while flipped.
        EXPECT_EQ(mirrored.GetMatrix(projection).Get(1, 1), flipped ? -entries.Get(1, 1) : entries.Get(1, 1));
        EXPECT_EQ(GfxClientMatrixFloats(mirrored.GetMatrix(projection)), GfxClientMatrixFloats(held.GetMatrix(projection)));
    }
}

TEST_F(GfxDeviceClientRecordingTest, EqualStateRequestsShareOneRecordAndOneCommand)
{
    GfxBlendState desc;
    desc.srcBlend = kBlendSrcAlpha;
    const size_t before = StreamBytes();
    // Makes a record in the client and writes the command that has the worker make the real
    // object. The returned pointer is the client's record.
    const DeviceBlendState* first = m_Client->CreateBlendState(desc);
    const size_t afterFirst = StreamBytes();
    EXPECT_GT(afterFirst, before);
    // An equal description finds the record made before, so the pointer is the same and the stream
    // does not grow. Callers may therefore compare state pointers to compare states.
    EXPECT_EQ(m_Client->CreateBlendState(desc), first);
    EXPECT_EQ(StreamBytes(), afterFirst) << "the second request writes nothing";
    // One changed field is enough to make it another state with a record of its own.
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_NE(m_Client->CreateBlendState(desc), first);
    Sync();
    // The worker made the real object behind the record.
    const ClientBlendState* record = static_cast<const ClientBlendState*>(first);
    // The real pointer is filled in by the worker, so it can be read only after Sync. The
    // description kept in the real object shows that the record's fields travelled with the
    // command.
    ASSERT_NE(record->real, nullptr);
    EXPECT_EQ(record->real->sourceState.srcBlend, kBlendSrcAlpha);
}

TEST_F(GfxDeviceClientRecordingTest, TwoPresentsWithoutAFrameAskForOneSignal)
{
    // Two presents follow with no frame between them. The next BeginFrame has to wait for the
    // pending one, and one signal from the worker must be enough for that wait.
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->PresentFrame(nullptr);
    m_Client->PresentToScreen();
    m_Client->BeginFrame();
    Sync();
    // Signals and presents are counted apart: both presents reach the real device, but only one of
    // them carries a request for a signal.
    EXPECT_EQ(m_Client->GetWorker()->GetPresentSignals(), 1);
    int presents = 0;
    for (const std::string& call : m_Real->m_Calls)
        presents += call == "PresentToScreen" ? 1 : 0;
    EXPECT_EQ(presents, 2);
    // The pending present was waited for: the next frame needs no signal.
    m_Client->EndFrame();
    // No present came before this frame, so BeginFrame has nothing to wait for and the signal
    // count stays at 1.
    m_Client->BeginFrame();
    Sync();
    EXPECT_EQ(m_Client->GetWorker()->GetPresentSignals(), 1);
}

namespace
{
// Half the side of the back buffer. The corner grabbed below is 16 x 16, so it covers a quarter of
// the texture and leaves the rest as it was cleared.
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
    // The colour surface gets a texture of its own, while the depth surface is made with an empty
    // texture id.
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, kTexDim2D, 2, 0);
    EXPECT_NE(color, nullptr);
    EXPECT_NE(depth, nullptr);
    // The viewport is set after the targets, here and at the switch back, because the texture is
    // smaller than the back buffer.
    device.SetRenderTargets(1, &color, depth, 0, 0);
    device.SetViewport(GfxIntRect{0, 0, size, size});
    device.Clear(7, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    // This patch lies wholly inside the area the grab overwrites later. If the grab did nothing,
    // pixel (2, 2) of the texture would still be green, which tells a lost grab from a good one.
    device.SetScissorRect(GfxIntRect{0, 0, 8, 8});
    device.Clear(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();
    // The caller chooses how to name the back buffer: the direct device gets its real surfaces, a
    // client gets nulls.
    device.SetRenderTargetsWithFlags(1, &backColor, backDepth, 0, 0, 0);
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.Clear(7, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    // Covers x and y 40..63, so the 16 x 16 area grabbed from (40, 40) is yellow throughout.
    device.SetScissorRect(GfxIntRect{40, 40, 24, 24});
    device.Clear(1, ColorRGBA(1, 1, 0, 1), 1.0F, 0);
    device.DisableScissor();
    // The grab copies the current target's (40, 40) corner into the texture.
    device.GrabIntoRenderTexture(color, nullptr, 40, 40, 16, 16);
    // Two images one after the other: 64 * 64 pixels of back buffer and then 32 * 32 of texture,
    // (4096 + 1024) * 4 = 20480 bytes in all. The texture starts at byte 16384.
    std::vector<uint8_t> pixels(size_t(kGfxClientSceneSize * kGfxClientSceneSize + size * size) * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    // The texture has to be the current target again, because CaptureScreenshot reads from
    // whatever is bound.
    device.SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, pixels.data() + kGfxClientSceneSize * kGfxClientSceneSize * 4));
    // Comes after the last read-back, since the contents of a discarded surface can no longer be
    // counted on.
    device.DiscardContents(depth);
    // The back buffer is bound again before the two surfaces are destroyed, so neither is a
    // current target when it goes.
    device.SetRenderTargets(1, &backColor, backDepth, 0, 0);
    device.EndFrame();
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    // DestroyRenderSurface takes the handle by reference and sets it to null, on a client as well
    // as on a device.
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    return pixels;
}

std::vector<uint8_t> GfxClientTargetPixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    // Skips the back-buffer image and then counts in rows of 32: (20, 2) is pixel 4096 + 84, at
    // byte 16720.
    const size_t at = (size_t(kGfxClientSceneSize * kGfxClientSceneSize) + size_t(y) * kGfxClientTargetSize + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}
} // namespace

// Surfaces, targets, the grab and the discard through both clients: the
// bytes of the direct device. The clients name the back buffer by null
// records.
namespace
{
template <class Device>
void CheckGfxClientTargetScene(Device* device)
{
    // The reference is drawn before the clients here, and the device is given its own back-buffer
    // surfaces. The clients get nulls for the same two surfaces.
    const std::vector<uint8_t> expected =
        DrawGfxClientTargetScene(*device, device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    std::vector<std::vector<uint8_t>> throughClients;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        throughClients.push_back(DrawGfxClientTargetScene(*client, nullptr, nullptr));
        EXPECT_EQ(client->DetachRealDevice(), device);
    }
    // (10, 10) lies outside the yellow corner and shows the blue clear, and (50, 50) lies inside
    // it. A reference without these differences would let the comparison below pass on a blank
    // picture.
    EXPECT_EQ(GfxClientScenePixel(expected, 10, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(GfxClientScenePixel(expected, 50, 50), (std::vector<uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(expected, 2, 2), (std::vector<uint8_t>{255, 255, 0, 255})) << "grabbed";
    // The next two points lie beyond the 16 x 16 grab, one to the right and one above, so they
    // must keep the red of the first clear.
    EXPECT_EQ(GfxClientTargetPixel(expected, 20, 2), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(expected, 2, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}
} // namespace

TEST_F(GfxDeviceClientES2PixelTest, RenderTargetsThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientTargetScene(m_Device);
}

TEST_F(GfxDeviceClientES3PixelTest, RenderTargetsThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientTargetScene(m_Device);
}

namespace
{
template <class Device>
void CheckGfxClientMismatchedTargets(Device* device)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        const TextureID colorTexture = client->CreateTextureID();
        const TextureID depthTexture = client->CreateTextureID();
        // 512 against 256 for the depth surface below, so the pair cannot match. Both are valid
        // surfaces on their own.
        RenderSurfaceHandle color = client->CreateRenderColorSurface(colorTexture, 512, 512, 1, 1, 2, 0, 0);
        RenderSurfaceHandle depth = client->CreateRenderDepthSurface(depthTexture, 256, 256, 1, 2, 2, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        {
            // The capture ends with this block, so the error found here is not counted again by
            // the second capture.
            TestSupport::LogCapture log;
            client->SetRenderTargets(1, &color, depth, 0, 0);
            EXPECT_TRUE(log.HasError("Dimensions of color surface does not match dimensions of depth surface"));
        }
        // The error is a report and not a refusal: the client still takes the pair as its active
        // targets, and answers with the handles it was given.
        EXPECT_EQ(client->GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(client->GetActiveRenderDepthSurface(), depth);
        // The client's own back-buffer pair must not raise the message. Binding it also means that
        // the mismatched surfaces are no longer active when they are destroyed.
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
    // The mismatched pair left nothing behind: a later render texture on the
    // same context still receives what is drawn into it.
    const std::vector<uint8_t> after =
        DrawGfxClientTargetScene(*device, device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface());
    // The points and colours of the target scene. They come out right only if the texture made now
    // is really drawn into, and not mixed up with what the mismatched pair used on this context.
    EXPECT_EQ(GfxClientTargetPixel(after, 20, 2), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(after, 2, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(after, 2, 2), (std::vector<uint8_t>{255, 255, 0, 255})) << "grabbed";
}
} // namespace

TEST_F(GfxDeviceClientES2PixelTest, TargetsOfDifferentSizesAreSetAfterTheError)
{
    CheckGfxClientMismatchedTargets(m_Device);
}

TEST_F(GfxDeviceClientES3PixelTest, TargetsOfDifferentSizesAreSetAfterTheError)
{
    CheckGfxClientMismatchedTargets(m_Device);
}

// Answered on the client from the targets it was given, not from the render
// thread's, which lag behind.
TEST(GfxDeviceClientTargets, TheDefaultFormatsComeFromTheClientsColourTarget)
{
    // A copy by value, taken before the reference below changes the global record.
    const GraphicsCapabilities saved = GetGraphicsCaps();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const int back = GetRenderSurfaceFormatGLES20(nullptr);
    // Marks the row that uses the client's back buffer in place of a new surface. A negative
    // number cannot collide with a format from the table.
    const int kBackBuffer = -1;
    caps.supportsRenderTextureFormat[back] = true;
    caps.supportsRenderTextureFormat[4] = true;
    caps.supportsRenderTextureFormat[5] = false;
    struct Case
    {
        const char* name;
        int format;
        bool halfFloat;
        int expected;
        int expectedHDR;
    };
    // A supported colour format is the default itself, an unsupported one falls back to 0, and
    // format 1 and the back buffer both give the back buffer's format. The HDR default is 2 when
    // half floats are supported and the target qualifies, otherwise it equals the plain default.
    const Case cases[] = {{"16-bit target", 4, false, 4, 4},
                          {"16-bit target, half floats", 4, true, 4, 2},
                          {"unsupported format", 5, false, 0, 0},
                          {"depth stand-in", 1, false, back, back},
                          {"back buffer", kBackBuffer, true, back, 2}};
    GfxDeviceClient client(new RendererDevice<kGfxRendererGLES20>(), true, 65536);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Support for format 2 is what turns the HDR answer. Rows one and two differ in nothing
        // else: the same target of format 4 gives 4 without it and 2 with it.
        caps.supportsRenderTextureFormat[2] = c.halfFloat;
        RenderSurfaceHandle backColor = client.GetBackBufferColorSurface();
        RenderSurfaceHandle color = c.format == kBackBuffer
                                        ? backColor
                                        : client.CreateRenderColorSurface(TextureID(), 8, 8, 1, 0, kTexDim2D, c.format, 0);
        client.SetRenderTargets(1, &color, client.GetBackBufferDepthSurface(), 0, 0);
        // No FinishRendering comes between setting the targets and asking, so the answer can only
        // come from what the client keeps itself.
        EXPECT_EQ(client.GetDefaultRenderTextureFormat(), c.expected);
        EXPECT_EQ(client.GetDefaultHDRRenderTextureFormat(), c.expectedHDR);
        // The back-buffer handle belongs to the client and is not destroyed here. A surface made
        // for the row is replaced as the target first and destroyed after that.
        if (color != backColor)
        {
            client.SetRenderTargets(1, &backColor, client.GetBackBufferDepthSurface(), 0, 0);
            client.DestroyRenderSurface(color);
        }
    }
    // Lets the worker finish the surfaces while the changed capabilities are still in place, and
    // only then puts the saved ones back.
    client.FinishRendering();
    GetGraphicsCaps() = saved;
}

TEST(GfxDeviceClientCombiners, DeletingLeavesTheHandleNullInBothModes)
{
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        GfxDeviceClient client(new RecordingGfxDevice(), threaded, 65536);
        TextureCombinersHandle combiners = client.CreateTextureCombiners(1, nullptr, nullptr, false, false);
        ASSERT_TRUE(combiners.IsValid());
        // Takes the handle by reference and empties it before returning, although a threaded
        // client may delete the real object later.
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
    // MakeStream runs inside the argument list, so the ring exists before the worker is given it.
    // The writer is made after the worker, and the thread starts last, when every member is ready.
    GfxWorkerTestBench() : worker(device, MakeStream(stream)), writer(stream, false) { worker.Start(); }
    static CommandStreamBuffer& MakeStream(CommandStreamBuffer& ring)
    {
        // Creates the memory of the ring in threaded mode and passes the same object back, which
        // lets the initialiser above use it as an argument.
        ring.CreateOwned(CommandStreamBuffer::kModeThreadedRing, 65536);
        return ring;
    }
    // After the shutdown command was written and published.
    void Finish()
    {
        // The reply tells that the shutdown command was run, and Join then waits for the thread
        // itself. Only after both may a test read the device or let the bench go.
        worker.WaitForReply();
        worker.Join();
        // Clears the global pointer to the backend device, which would otherwise outlast the
        // device held in this bench.
        SetBackendGfxDevice(nullptr);
    }

    // The order of these members matters. They are made from top to bottom, and the worker needs
    // the device and the stream, and the writer the stream. They are destroyed the other way
    // round.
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
    // All three commands are written before the one Submit, so the command behind the shutdown is
    // already in the ring when the worker gets there. Only its decision to stop can keep that
    // command from running.
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(1);
    writer.WriteCommand(kGfxCmd_Quit);
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(2);
    writer.Submit();
    bench.Finish();
    // The value tells the two apart: 1 was written before the shutdown and 2 after it.
    EXPECT_EQ(device.m_Calls, (std::vector<std::string>{"ImmediateBegin 1"}));
}

namespace
{
// The consumer of a client without worker: a reader thread that answers the
// capability read-back with a known record.
std::unique_ptr<std::thread> g_ClientConsumerThread;
// What the reader thread sends back. It is filled before the client is made and left alone while
// the thread runs. Both globals exist because the consumer is installed as a plain function.
std::vector<uint8_t> g_ClientConsumerAnswer;

void GfxClientTestConsumer(CommandStreamBuffer& stream)
{
    // Returns at once and leaves the reading to a new thread, because the client writes its
    // question only after the consumer was started. The stream is captured by reference and must
    // outlive that thread.
    g_ClientConsumerThread = std::make_unique<std::thread>([&stream] {
        GfxCommandReader reader(stream, false);
        // Reads exactly one command and then ends, so the thread can be joined as soon as the
        // client exists. Later commands stay in the ring unread.
        if (reader.ReadCommand() == kGfxCmd_ReadCapabilities)
            reader.AnswerReadBack(g_ClientConsumerAnswer.data(), g_ClientConsumerAnswer.size());
    });
}
} // namespace

TEST(GfxDeviceClientFactory, WithoutWorkerTheCapabilitiesComeFromTheStreamsConsumer)
{
    // Creating the client overwrites the global capabilities with the consumer's answer, so the
    // old ones are kept to put back.
    const GraphicsCapabilities saved = GetGraphicsCaps();
    // Zeros apart from the level at the front. The size has to be that of the full record, because
    // the client reads the whole of it.
    g_ClientConsumerAnswer.assign(GfxCommandStream::kCapabilityBytes, 0);
    const int32_t level = 37;
    std::memcpy(g_ClientConsumerAnswer.data(), &level, 4);
    SetGfxClientStreamConsumer(&GfxClientTestConsumer);
    SetGfxClientMode(0);
    TestSupport::LogCapture log;
    // The consumer has to be installed before this line. The capabilities are read through the
    // stream during creation, and the call returns only after the answer has come.
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererGLES20, kGfxCreateThreaded | kGfxCreateNoWorker, 65536);
    ASSERT_NE(g_ClientConsumerThread, nullptr);
    // The thread has read its single command by now, so joining does not wait long, and resetting
    // the pointer leaves the global empty for another test.
    g_ClientConsumerThread->join();
    g_ClientConsumerThread.reset();
    auto* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->HasRealDevice());
    EXPECT_EQ(client->GetWorker(), nullptr);
    // The mode is that of a threaded client even without a worker, since the calls still go into a
    // stream that something else reads.
    EXPECT_EQ(GetGfxClientMode(), 1);
    EXPECT_TRUE(log.ConsoleContains("GfxDevice: creating device client; threaded=1\n"));
    EXPECT_EQ(GetGraphicsCaps().shaderCapsLevel, 37) << "read through the read-back";
    // With no real device to ask, the client answers the queries below from fixed values of its
    // own, and none of them may log the missing device as an error.
    EXPECT_EQ(client->GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(client->UsesOpenGLTextureCoords());
    EXPECT_EQ(client->GetIntegerSetting(), 1);
    // No context to lose: valid, and nothing to recover.
    EXPECT_TRUE(client->IsValidState());
    EXPECT_TRUE(client->RecoverFromInvalidState());
    EXPECT_FALSE(log.HasError("GfxDevice: the device client has no real device for this call"));
    delete device;
    SetGfxClientStreamConsumer(nullptr);
    SetGfxClientMode(0);
    GetGraphicsCaps() = saved;
}

// Without a render worker nobody signals presents or fences: the waits
// that need one are passed over, and the commands still go to the stream.
TEST(GfxDeviceClientFactory, WithoutWorkerFramesAndFencesDoNotWait)
{
    // This constructor takes only the ring size and makes neither a device nor a worker. Nobody
    // reads the ring here, so everything written has to fit into its 65536 bytes.
    GfxDeviceClient client(65536);
    ASSERT_EQ(client.GetWorker(), nullptr);
    CommandStreamBuffer& stream = client.GetCommandStream();
    // Measures the write position as the recording fixture does, by reserving nothing. It reads an
    // offset in the ring and not a total.
    auto writtenBytes = [&stream] {
        void* at = stream.ReserveWrite(0, 4);
        return static_cast<size_t>(static_cast<uint8_t*>(at) - stream.Data());
    };
    client.BeginFrame();
    client.EndFrame();
    client.PresentFrame(nullptr);
    const size_t beforeFrame = writtenBytes();
    // After a present, a client with a worker would wait here for the signal. Without one the wait
    // would have no end, so reaching the next line is the main check.
    client.BeginFrame();
    EXPECT_GT(writtenBytes(), beforeFrame) << "the frame's command";
    const uint32_t fence = client.InsertCPUFence();
    // Fences are still counted and written, only the wait for them is left out: the call below has
    // to return although no thread will reach fence 1.
    EXPECT_EQ(fence, 1u);
    client.WaitOnCPUFence(fence);
    client.EndFrame();
    EXPECT_EQ(client.GetNextCPUFence(), 2u);
}

// An upload carries its bytes: inline up to half the ring, chunked above.
TEST_F(GfxDeviceClientRecordingTest, UploadsReachTheRealDeviceWithTheirBytes)
{
    // The sizes sit around the limits of the 65536-byte ring: 32768 is the last inline size, 32769
    // the first that goes in chunks, and 100000 is more than the ring can hold at once.
    for (int bytes : {16, 32768, 32769, 100000})
    {
        SCOPED_TRACE(bytes);
        std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
        // Neighbouring bytes differ and the pattern repeats only after 256, so a chunk that is
        // lost, doubled or shifted by a few bytes changes the comparison. The first bytes are 1,
        // 14 and 27.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13 + 1);
        // Width and height stay at 4 x 4 for every size. The byte count alone decides how much
        // data travels.
        m_Client->UploadTexture2D(m_Client->CreateTextureID(), 2, pixels.data(), bytes, 4, 4, TextureFormat::RGBA32, 1,
                                  0, 0, 0, 0);
        Sync();
        ASSERT_FALSE(m_Real->m_UploadedBytes.empty());
        EXPECT_EQ(m_Real->m_UploadedBytes.back(), bytes);
        EXPECT_EQ(m_Real->m_LastUpload, pixels);
    }
}

// An index record with a count but no indices carries the count and no index
// bytes: the commands after it arrive whole and in order.
TEST_F(GfxDeviceClientRecordingTest, IndexDataWithACountButNoIndicesKeepsTheStreamInStep)
{
    // The buffer the client gives out is used like any other, and its updates go through the same
    // stream as the immediate calls between them.
    VBO* vbo = m_Client->CreateVBO();
    const std::vector<uint16_t> indices = {4, 5, 6};
    std::vector<std::string> expected;
    // 20000 indices are more than half the ring: they go in chunks.
    for (int count : {0, 3, 5, 8, 20000})
    {
        // The indices pointer keeps its null default, so only the count and the topology mask
        // describe the data.
        IndexBufferData data;
        data.count = count;
        data.topologyMask = 1;
        vbo->UpdateIndexData(data);
        // A marker behind each update that carries its own number: 1, 4, 6, 9 and 20001. If the
        // worker skipped too many or too few bytes for an update, the marker would not be read as
        // written.
        m_Client->ImmediateBegin(count + 1);
        m_Client->ImmediateEnd();
        expected.push_back("ImmediateBegin " + std::to_string(count + 1));
        expected.push_back("ImmediateEnd");
    }
    // A last update with real indices shows that the buffer still takes data after the empty ones.
    IndexBufferData data;
    data.indices = indices.data();
    data.count = 3;
    vbo->UpdateIndexData(data);
    Sync();
    EXPECT_EQ(m_Real->m_Calls, expected);
    ASSERT_EQ(m_Real->m_LiveVBOs.size(), 1u);
    const auto& uploads = m_Real->m_LiveVBOs[0]->m_IndexUploads;
    // Five updates without indices and one with them. The counts arrive unchanged although no
    // bytes came along.
    ASSERT_EQ(uploads.size(), 6u);
    EXPECT_EQ(uploads[2].descriptor.count, 5);
    EXPECT_EQ(uploads[4].descriptor.count, 20000);
    EXPECT_EQ(uploads.back().indices, indices);
    m_Client->DeleteVBO(vbo);
    Sync();
}

// Index data with a count but no indices reaches the real buffer as no indices, on either path, and
// the threaded client sends no bytes for them (a count near the largest would have been gigabytes).
TEST(ThreadedVBOIndexData, ACountWithoutIndicesReachesTheRealBufferAsNoIndicesOnEitherPath)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        RecordingClientWithVBO made(threaded);
        GfxDeviceClient& client = made.client;
        VBO* vbo = made.vbo;
        RecordingVBO* realVBO = made.realVBO;
        ASSERT_NE(realVBO, nullptr);
        const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
        // Three sizes: one that equals the real data, one beyond half the ring, and the largest
        // count, whose indices at 2 bytes each would come to 4294967294 bytes.
        for (int32_t count : {6, 20000, std::numeric_limits<int32_t>::max()})
        {
            // Real indices are sent first in every pass. The empty upload that follows must then
            // replace them, and cannot pass because nothing had been stored before.
            IndexBufferData data;
            data.indices = indices.data();
            data.count = 6;
            data.topologyMask = 1;
            vbo->UpdateIndexData(data);
            client.FinishRendering();
            ASSERT_EQ(realVBO->m_IndexUploads.back().indices, indices) << count;

            CommandStreamBuffer& stream = client.GetCommandStream();
            // Taken while the worker is idle and just before the update, so the distance to the
            // position afterwards is what this one update wrote.
            const auto* before = static_cast<uint8_t*>(stream.ReserveWrite(0, 4));
            data.indices = nullptr;
            // Only the pointer and the count change. The topology mask from above has to arrive
            // again together with the null pointer.
            data.count = count;
            vbo->UpdateIndexData(data);
            // A client that is not threaded calls the real buffer directly, so the position in the
            // stream says nothing there.
            if (threaded)
            {
                const auto* after = static_cast<uint8_t*>(stream.ReserveWrite(0, 4));
                // The limit leaves room for a command id and the fields of the record, but not for
                // the indices of the two larger counts.
                EXPECT_LT(static_cast<size_t>(after - before), 64u) << count;
            }
            client.FinishRendering();
            const RecordingVBO::IndexUpload& upload = realVBO->m_IndexUploads.back();
            ASSERT_EQ(upload.descriptor.indices, nullptr) << count;
            EXPECT_EQ(upload.descriptor.count, count);
            EXPECT_EQ(upload.descriptor.topologyMask, 1u);
            EXPECT_TRUE(upload.indices.empty()) << count;
        }
        // Two uploads in each of three passes. One more or less would mean that an update was
        // split, dropped or sent twice.
        EXPECT_EQ(realVBO->m_IndexUploads.size(), 6u);
        client.DeleteVBO(vbo);
        client.FinishRendering();
    }
}

// The worker's calls carry the real surfaces of the client's records, and the
// real back buffer for a null record; creating a surface while a list
// records keeps the list from being kept.
TEST(GfxDeviceClientSurfaces, CommandsCarryTheRealSurfacesAndNullMeansTheBackBuffer)
{
    auto* real = new RecordingGfxDevice();
    // The real device gets back-buffer surfaces of its own before the client is made around it, so
    // a null record later has something definite to stand for.
    RenderSurfaceHandle realBackColor = real->CreateRenderColorSurface(TextureID(), 64, 64, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle realBackDepth = real->CreateRenderDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, 2, 0);
    real->SetBackBufferColorSurface(realBackColor);
    real->SetBackBufferDepthSurface(realBackDepth);
    auto client = std::make_unique<GfxDeviceClient>(real, true, 65536);
    EXPECT_NE(client->GetBackBufferColorSurface(), realBackColor) << "the client's own back-buffer record";
    EXPECT_TRUE(client->GetBackBufferColorSurface()->backBuffer);
    // The handle is the client's record and its size can be read at once. The real surface is made
    // by the worker when it runs the command.
    RenderSurfaceHandle color = client->CreateRenderColorSurface(TextureID(5), 16, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = client->CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, 2, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->width, 16);
    EXPECT_EQ(color->height, 8);
    // GfxClientRealSurface looks into the record, which the worker fills. Before this wait the
    // real surface might not be there yet.
    client->FinishRendering();
    RenderSurfaceHandle realColor = GfxClientRealSurface(color);
    RenderSurfaceHandle realDepth = GfxClientRealSurface(depth);
    ASSERT_NE(realColor, nullptr) << "made by the worker into the record";
    EXPECT_NE(realColor, color);
    // The texture id went through the command unchanged.
    EXPECT_EQ(realColor->texture, TextureID(5));

    client->SetRenderTargets(1, &color, depth, 0, 0);
    client->FinishRendering();
    // The two sides hold different handles for the same target. The device must see its own
    // surface, because it knows nothing of the client's records.
    EXPECT_EQ(real->GetActiveRenderColorSurface(0), realColor);
    EXPECT_EQ(real->GetActiveRenderDepthSurface(), realDepth);
    EXPECT_EQ(client->GetActiveRenderColorSurface(0), color) << "answered by the client";

    // A null record reaches the device as its real back buffer, while the client goes on answering
    // with the null it was given.
    RenderSurfaceHandle none = nullptr;
    client->SetRenderTargetsWithFlags(1, &none, nullptr, 0, 0, 0);
    client->FinishRendering();
    EXPECT_EQ(real->GetActiveRenderColorSurface(0), realBackColor);
    EXPECT_EQ(real->GetActiveRenderDepthSurface(), realBackDepth);
    EXPECT_EQ(client->GetActiveRenderColorSurface(0), nullptr);

    client->DiscardContents(depth);
    // Four different numbers for the rectangle. The height checked below is the last of them, so a
    // shifted argument would show there.
    client->GrabIntoRenderTexture(color, nullptr, 1, 2, 3, 4);
    client->FinishRendering();
    EXPECT_EQ(real->m_DiscardedSurfaces, std::vector<RenderSurfaceHandle>{realDepth});
    ASSERT_EQ(real->m_Grabs.size(), 1u);
    EXPECT_EQ(real->m_Grabs[0].color, realColor);
    EXPECT_EQ(real->m_Grabs[0].rect.height, 4);

    // A recorded list plays on the active device.
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(client.get());
    // From here on commands are recorded in a list. The worker's side effect of filling a record
    // makes this list unfit for a second play.
    ASSERT_TRUE(client->BeginRecording());
    RenderSurfaceHandle recorded = client->CreateRenderColorSurface(TextureID(), 4, 4, 1, 0, kTexDim2D, 0, 0);
    GfxDisplayList* list = nullptr;
    // False and a null list mean that nothing is kept to play again. What was recorded still runs
    // once, as the real surface checked below shows.
    EXPECT_FALSE(client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    // Put back as soon as the list has run, because the active device is global.
    SetActiveGfxDevice(previous);
    client->FinishRendering();
    EXPECT_NE(GfxClientRealSurface(recorded), nullptr) << "made once all the same";

    // Goes over the addresses of the handles, so that the null written by DestroyRenderSurface
    // lands in the variables themselves.
    for (RenderSurfaceHandle* surface : {&color, &depth, &recorded})
    {
        client->DestroyRenderSurface(*surface);
        EXPECT_EQ(*surface, nullptr);
    }
    // Destroying the back-buffer record does nothing, and unlike the other surfaces the handle is
    // not cleared either.
    RenderSurfaceHandle back = client->GetBackBufferColorSurface();
    client->DestroyRenderSurface(back);
    EXPECT_EQ(back, client->GetBackBufferColorSurface()) << "the back-buffer record stays";
    // Ownership comes back to the test with the detached device, which is why it is deleted at the
    // end here and not by the client.
    GfxThreadableDevice* detached = client->DetachRealDevice();
    // The device must not keep pointing at its back-buffer surfaces when they are destroyed, so
    // both pointers are cleared first.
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
    // Both stages share one text, and the VERTEX and FRAGMENT conditions choose which part is
    // compiled. The fragment colour is the texel alone, so the picture shows the uploaded bytes
    // directly.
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

const char* GfxClientTexturedProgramES3()
{
    // The same program in the ES 3.00 language. There the version directive must be the first
    // thing in the shader, so it stands right behind the tag with no line break between.
    return "!!GLES3#version 300 es\n"
           "#ifdef VERTEX\n"
           "in vec4 _glesVertex;\n"
           "in vec4 _glesMultiTexCoord0;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "out mediump vec2 v_uv;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_uv = _glesMultiTexCoord0.xy; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _MainTex;\n"
           "in mediump vec2 v_uv;\n"
           "out lowp vec4 fragColor;\n"
           "void main() { fragColor = texture(_MainTex, v_uv); }\n"
           "#endif\n";
}

// A 4 x 4 texture of distinct texels, uploaded, named, set to point
// sampling and bound, drawn over the whole target.
std::vector<uint8_t> DrawGfxClientTextureScene(GfxDevice& device, const char* programText,
                                               const std::function<void(const GpuShaderPrograms&)>& bind)
{
    // Also the home of the parameter layout that the bound programs point at, as in the colour
    // scene.
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(programText, status));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return {};
    // Built row by row, y outermost, with four bytes a texel. The vector's size is passed as the
    // byte count: 4 * 4 * 4 = 64.
    std::vector<uint8_t> texels;
    // Red counts the columns and green the rows, so each of the 16 texels has its own colour. The
    // blue term goes down to 255 - 120 - 60 = 75 and stays inside a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.insert(texels.end(), {uint8_t(x * 80), uint8_t(y * 80), uint8_t(255 - x * 40 - y * 20), 255});
    const TextureID texture = device.CreateTextureID();
    device.UploadTexture2D(texture, kTexDim2D, texels.data(), int(texels.size()), 4, 4, TextureFormat::RGBA32, 1, 0, 0,
                           0, 0);
    device.SetTextureName(texture, "ClientSprite");
    // GL's own default filter expects mip levels, and a texture with one level reads as black with
    // it. The point filter set here needs only the level that was uploaded.
    device.SetTextureParams(texture, kTexDim2D, kGfxClientFilterPoint, 1, 1, false, false);
    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    device.SetWorldMatrix(Matrix4x4f());
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    // The program has no colour to set, so the values stay zero. The vector still has to be as
    // large as the layout says.
    std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = program.get();
    programs.params[kShaderVertex] = &status.GetParameters();
    programs.values[kShaderVertex] = values.data();
    bind(programs);
    // The texture is bound after the programs, to the fragment stage, where the program's only
    // sampler reads it.
    device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
    device.ImmediateBegin(2);
    // Corners in texture space. The same numbers times two minus one give the clip-space corners,
    // so the texture fills the viewport exactly once.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        // The texture coordinate has to come before its vertex, because ImmediateVertex stores the
        // vertex with the coordinate set last.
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

// A scene that binds its programs through the given form.
using GfxClientSceneDraw = std::vector<uint8_t> (*)(GfxDevice&, const char*,
                                                    const std::function<void(const GpuShaderPrograms&)>&);

// The scene through a threaded and a not-threaded client in front of the
// device (in that order), then straight on the device: three read-backs.
template <class Device>
std::vector<std::vector<uint8_t>> DrawGfxClientSceneThreeWays(Device* device, const char* programText,
                                                              GfxClientSceneDraw draw)
{
    // Index 0 is the threaded client, 1 the not-threaded one and 2 the device itself. The callers
    // rely on this order.
    std::vector<std::vector<uint8_t>> pixels;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(device, threaded, 0);
        GfxDeviceClient& through = *client;
        pixels.push_back(
            draw(through, programText, [&through](const GpuShaderPrograms& p) { through.SetShadersMainThread(p, nullptr); }));
        EXPECT_EQ(client->DetachRealDevice(), device);
    }
    // Drawn last, after both clients have given the device back. State left by it can therefore
    // not help a client whose commands lack something.
    pixels.push_back(draw(*device, programText, [device](const GpuShaderPrograms& p) { device->SetShadersRenderThread(p); }));
    return pixels;
}

// Binding, sampling and naming a texture through both clients: the direct
// device's bytes, point-sampled (one texel covers 16 x 16 pixels whole).
template <class Device>
void CheckGfxClientTextureScene(Device* device, const char* programText)
{
    // The third entry serves as the reference for the other two.
    const std::vector<std::vector<uint8_t>> throughClients =
        DrawGfxClientSceneThreeWays(device, programText, &DrawGfxClientTextureScene);
    const std::vector<uint8_t>& expected = throughClients[2];
    ASSERT_FALSE(expected.empty());
    // Pixels 0..15 of a row belong to the first texel, so (1, 1) and (14, 14) are equal under
    // point sampling, and 17 is the first texel's neighbour. With smoothing, the first pair would
    // differ.
    EXPECT_EQ(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 14, 14)) << "point sampled";
    EXPECT_NE(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 17, 1));
    EXPECT_NE(GfxClientScenePixel(expected, 1, 1), GfxClientScenePixel(expected, 1, 17));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}

TEST_F(GfxDeviceClientES2PixelTest, TexturesThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientTextureScene(m_Device, GfxClientTexturedProgramES2());
}

TEST_F(GfxDeviceClientES3PixelTest, TexturesThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientTextureScene(m_Device, GfxClientTexturedProgramES3());
}

namespace
{
// Records what the texture and material calls reached.
class GfxClientTextureRecordingDevice : public RecordingGfxDevice
{
public:
    // Writes each argument into the string in call order, with bools as 0 or 1, so one comparison
    // covers them all.
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          bool sRGB) override
    {
        m_Calls.push_back("SetTextureParams " + std::to_string(texture.m_ID) + " " + std::to_string(dimension) + " " +
                          std::to_string(filter) + " " + std::to_string(wrap) + " " + std::to_string(anisoLevel) +
                          " " + std::to_string(hasMipMaps ? 1 : 0) + " " + std::to_string(sRGB ? 1 : 0));
    }
    // Appends the name to a string and so needs a pointer that is not null, even when the caller
    // of the client passed null.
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
    // Stands in the list as "SetTexture 2 1 2 9 2 0.500000": stage, the two numbers, texture id,
    // dimension and the float, which std::to_string writes with six decimals.
    client.SetTexture(kShaderFragment, 1, 2, TextureID(9), kTexDim2D, 0.5F);
    client.SetTextureParams(TextureID(9), kTexDimCube, kGfxClientFilterPoint, 1, 4, true, true);
    client.SetTextureName(TextureID(9), "Named");
    client.SetTextureName(TextureID(9), "");
    // An empty and a null name look the same on the other side: both arrive as ''.
    client.SetTextureName(TextureID(9), nullptr);
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    client.SetTextureTransform(3, kTexDim2D, 2, false, matrix);
    // Two entries share one array of values. The first starts at offset 0 and the second at 1, so
    // the offsets have to arrive together with the floats they point to.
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
    // Material properties are not in the call list, so the device's own copy is read. The client
    // keeps a copy too and answers from it.
    const DevicePropertyBlock& reached = real->GetMaterialProperties();
    ASSERT_EQ(reached.entries.size(), 2u);
    EXPECT_EQ(reached.entries[1].nameIndex, 8);
    EXPECT_EQ(reached.entries[1].valueOffset, 1);
    EXPECT_EQ(reached.values, block.values);
    EXPECT_EQ(client.GetMaterialProperties().values, block.values) << "kept by the client too";
    // An empty block travels as its two counts.
    client.SetMaterialProperties(DevicePropertyBlock());
    client.FinishRendering();
    // The empty block must replace the earlier one on the device, and not be passed over because
    // it has nothing in it.
    EXPECT_TRUE(real->GetMaterialProperties().entries.empty());
    EXPECT_TRUE(real->GetMaterialProperties().values.empty());
}

// A requester that asks for 100 bytes a block gets 100 in its first block,
// the capability values in blocks of 100 until one falls short, and the
// stream stays in step for the command after it.
TEST(GfxDeviceWorkerReadBack, ACapabilityReadOfHundredByteBlocksAnswersHundredEach)
{
    // No client is involved here. The test plays the requester itself and writes the bytes the
    // worker expects.
    GfxWorkerTestBench bench;
    RecordingGfxDevice& device = bench.device;
    CommandStreamBuffer& stream = bench.stream;
    GfxCommandWriter& writer = bench.writer;
    writer.WriteCommand(kGfxCmd_ReadCapabilities);
    // Follows the command as its argument: the block size the requester wants the answer in.
    writer.WriteValue<int32_t>(100);
    std::vector<int32_t> counts;
    std::vector<uint8_t> bytes;
    for (;;)
    {
        // 4 bytes for the count and 100 for the data, taken from the ring itself. The worker
        // writes its answer into memory that this thread reserved.
        auto* block = static_cast<int32_t*>(stream.ReserveWrite(104, 4));
        ASSERT_NE(block, nullptr);
        // The ring is plain memory, so atomic_ref gives the count word the ordering both threads
        // need. It starts at -1, which no answer uses, and has to be stored before SubmitWrites
        // hands the block over.
        std::atomic_ref<int32_t> length(*block);
        length.store(-1, std::memory_order_relaxed);
        stream.SubmitWrites();
        int32_t count;
        // Acquire makes the data bytes visible once the count is, if the worker stores the count
        // last. Yielding lets the worker run when both threads share a core.
        while ((count = length.load(std::memory_order_acquire)) == -1)
            std::this_thread::yield();
        counts.push_back(count);
        const auto* data = reinterpret_cast<const uint8_t*>(block + 1);
        // The clamp keeps the copy inside the 100 bytes of the block even if the count is wrong,
        // so a bad answer fails the checks below and does not read past it.
        bytes.insert(bytes.end(), data, data + std::clamp(count, 0, 100));
        // A block that is not full is the last one. The worker knows the same rule, so both sides
        // stop at the same place in the stream.
        if (count < 100)
            break;
    }
    // Read correctly only if the worker consumed all the blocks of the transfer and no more.
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(4);
    writer.WriteCommand(kGfxCmd_Quit);
    writer.Submit();
    bench.Finish();
    // 288 bytes in blocks of 100 make 100, 100 and 88.
    EXPECT_EQ(counts, (std::vector<int32_t>{100, 100, 88}));
    ASSERT_EQ(bytes.size(), 288u);
    // The record begins at the shader level, so the first block can be compared with the global
    // capabilities from that field on.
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
    // Mode 0 and the unlisted mode 6 ask for neither. The cases run on one unit one after another,
    // so each also has to clear what the mode before it set.
    const ModeCase cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false},
                              {4, false, true},  {5, false, true}, {6, false, false}};
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The queries below follow with no wait, since the client updates its masks during this
        // call.
        client.SetTextureTransform(2, kTexDim2D, c.mode, true, nullptr);
        EXPECT_EQ(client.IsPositionRequiredForTexGen(2), c.position);
        EXPECT_EQ(client.IsNormalRequiredForTexGen(2), c.normal);
        EXPECT_EQ(client.IsPositionRequiredForTexGenAnyUnit(), c.position);
        EXPECT_EQ(client.IsNormalRequiredForTexGenAnyUnit(), c.normal);
        // The neighbouring unit must stay untouched, which a mask shifted by one would get wrong.
        EXPECT_FALSE(client.IsPositionRequiredForTexGen(1));
    }
    // Two units with different needs, position on 0 and normals on 3, to show that each bit is
    // kept for its own unit.
    client.SetTextureTransform(0, kTexDim2D, 2, true, nullptr);
    client.SetTextureTransform(3, kTexDim2D, 1, true, nullptr);
    EXPECT_TRUE(client.IsPositionRequiredForTexGen(0));
    EXPECT_TRUE(client.IsNormalRequiredForTexGen(3));
    // Mode 0 takes unit 0 out of the masks and must leave the bit of unit 3 alone.
    client.SetTextureTransform(0, kTexDim2D, 0, true, nullptr);
    EXPECT_TRUE(client.IsNormalRequiredForTexGenAnyUnit()) << "unit 3 alone";

    // A one-stage combiner: units 1 and up are cleared.
    TextureStageRecord stage;
    TextureCombinersHandle combiners = client.CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    // One stage uses unit 0 only, so the bits from unit 1 up go, and with them the normals of unit
    // 3. Unit 0 was already cleared above, so no unit is left.
    client.SetTextureCombiners(combiners, nullptr);
    EXPECT_FALSE(client.IsPositionRequiredForTexGenAnyUnit());
    EXPECT_FALSE(client.IsNormalRequiredForTexGenAnyUnit());
    client.DeleteTextureCombiners(combiners);

    // Bound vertex programs generate their own coordinates.
    client.SetTextureTransform(1, kTexDim2D, 3, true, nullptr);
    // One flag for each of six stages, with the vertex stage set. Unit 1 has mode 3 from the line
    // above, yet both position queries now answer false.
    const uint8_t vertexStage[6] = {0, 1, 0, 0, 0, 0};
    client.SetStageFlags(vertexStage);
    EXPECT_FALSE(client.IsPositionRequiredForTexGen(1));
    EXPECT_FALSE(client.IsPositionRequiredForTexGenAnyUnit());
    // The stage flags only hide the masks and do not clear them: without a vertex program unit 1
    // answers true again, although its mode was not set a second time.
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
    // Vertex v lies at (v, 1, 0) with the normal (0, 1, 0), so the x of a vertex in the result
    // tells which one it was.
    for (int v = 0; v < 16; ++v)
        std::copy_n(std::vector<float>{float(v), 1, 0, 0, 1, 0}.begin(), 6, floats.begin() + v * 6);
    VertexBufferData mesh;
    // Position at byte 0 and normal at byte 12, three floats each, which gives the stride of 24.
    // The stream's channel mask 3 names the same two channels.
    mesh.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    mesh.channels[kShaderChannelNormal] = {0, 12, 0, 3};
    mesh.streams[0].channelMask = 3;
    mesh.streams[0].stride = 24;
    mesh.buffer = reinterpret_cast<uint8_t*>(floats.data());
    mesh.bufferSize = int32_t(floats.size() * sizeof(float));
    mesh.vertexCount = 16;
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(10.0F, 0.0F, 0.0F));
    // Moves everything by 10 in x. The batch has to apply this matrix to the vertices it builds,
    // because they are drawn in world space.
    client.SetWorldMatrix(world);
    std::vector<uint16_t> quads = {4, 5, 6, 7, 8, 9, 10, 11};
    client.BeginDynamicBatching(ChannelAssigns(), 3, 100, 8, kPrimitiveQuads);
    // Uses 8 vertices from number 4 on, with indices 4..11 that count from the start of the mesh.
    // The batch has to shift them down so that they start at 0.
    client.DynamicBatchMesh(mesh, 4, 8, quads.data(), 0, 8);
    // Overwrites the geometry right after the call that took it and before the batch is drawn. If
    // the worker still read the caller's memory, the positions below would come from -1 and the
    // indices from 0.
    std::fill(floats.begin(), floats.end(), -1.0F);
    std::fill(quads.begin(), quads.end(), uint16_t(0));
    client.EndDynamicBatching(0);
    // Ending the batch sets the world matrix to identity, since the vertices already contain it.
    // The client reports this without waiting for the worker.
    EXPECT_FLOAT_EQ(client.GetWorldMatrix().m_Data[12], 0.0F) << "the batch draws in world space";
    client.FinishRendering();
    NullDynamicVBO& chunk = real->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 12u);
    // Each quad a, b, c, d becomes the triangles a, b, c and a, c, d, so 8 quad indices give 12.
    // Index 4 of the mesh is now 0.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(chunk.GetChunkIndices(), expected, sizeof(expected)), 0);
    float first[6];
    std::memcpy(first, chunk.GetChunkVertices(), sizeof(first));
    // The first vertex is number 4 of the mesh: 4 + 10 = 14. Entry 4 is the y of its normal, which
    // a translation leaves at 1.
    EXPECT_FLOAT_EQ(first[0], 14.0F);
    EXPECT_FLOAT_EQ(first[4], 1.0F);

    // Sprites of both forms: positioned by their matrix, indices rebased.
    struct SpriteVertex
    {
        // 24 bytes: three floats of position, four bytes of colour and two floats of texture
        // coordinate. This must equal the layout the batch builds, because its vertices are copied
        // back into the same struct.
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };
    SpriteVertex sprite[4] = {{0, 0, 0, {255, 0, 0, 255}, 0, 0}, {1, 0, 0, {0}, 1, 0}, {1, 1, 0, {0}, 1, 1}, {0, 1, 0, {0}, 0, 1}};
    const uint16_t spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    Matrix4x4f up;
    up.MakeTranslation(Vector3f(0.0F, 5.0F, 0.0F));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Position, colour and first texture coordinate, the channels of SpriteVertex. The sprite
    // without colours in its vertices has to produce the same layout.
    client.BeginDynamicBatching(ChannelAssigns(), mask, 12, 18, kPrimitiveTriangles);
    // Two sprites with the same data. Only the shifted indices can tell them apart in the chunk,
    // the second starting at vertex 4.
    client.DynamicBatchSprite(up, reinterpret_cast<uint8_t*>(sprite), 4, sizeof(SpriteVertex), spriteIndices, 6);
    client.DynamicBatchSprite(up, reinterpret_cast<uint8_t*>(sprite), 4, sizeof(SpriteVertex), spriteIndices, 6);
    // The other form has five floats a vertex, position and texture coordinate, with no colour
    // between them. One colour for the whole sprite comes as the last argument.
    const float tinted[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    client.DynamicBatchSprite(up, reinterpret_cast<const uint8_t*>(tinted), 4, spriteIndices, 6, 0xFF00FF00u);
    client.EndDynamicBatching(0);
    client.AddBatchingStats(7, 9, 3);
    client.FinishRendering();
    ASSERT_EQ(chunk.GetChunkIndexCount(), 18u);
    // Six indices a sprite: the second sprite starts at entry 6 with vertex 4, the third at entry
    // 12 with vertex 8.
    EXPECT_EQ(chunk.GetChunkIndices()[6], 4);
    EXPECT_EQ(chunk.GetChunkIndices()[12], 8);
    SpriteVertex out;
    // Vertex 2 of the first sprite has y 1 and is moved up by 5, so it reads 6. Vertex 10, read
    // below, is the same corner of the third sprite.
    std::memcpy(&out, chunk.GetChunkVertices() + 2 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F);
    EXPECT_FLOAT_EQ(out.u, 1.0F);
    std::memcpy(&out, chunk.GetChunkVertices() + 10 * sizeof(SpriteVertex), sizeof(out));
    EXPECT_FLOAT_EQ(out.y, 6.0F) << "the tinted sprite";
    const GfxDeviceStats& stats = real->GetStats();
    EXPECT_EQ(stats.batches, 3);
    // One mesh, three sprites and the 3 calls given to AddBatchingStats, which the device counts
    // as a batch of its own beside the two real ones.
    EXPECT_EQ(stats.batchedDrawCalls, 1 + 3 + 3);

    // A static batch into a client buffer, drawn with its matrix.
    VBO* vbo = client.CreateVBO();
    // An odd number of indices on purpose. It decides how many indices have to be repeated when
    // the next strip is joined on.
    const uint16_t strip1[5] = {0, 1, 2, 3, 4};
    const uint16_t strip2[4] = {5, 6, 7, 8};
    client.BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangleStrip);
    client.StaticBatchMesh(0, 5, strip1, 0, 5);
    client.StaticBatchMesh(5, 4, strip2, 0, 4);
    client.EndStaticBatching(*vbo, world, 0);
    // Unlike a dynamic batch, a static one leaves its vertices as they are and is drawn with the
    // matrix passed to the end call, so the client reports x 10 again.
    EXPECT_FLOAT_EQ(client.GetWorldMatrix().m_Data[12], 10.0F);
    client.FinishRendering();
    // The client's buffer has a slot that the worker fills with the real buffer. The wait before
    // makes sure that it is filled and that the draw has run.
    auto* realVBO = static_cast<NullVBO*>(static_cast<ThreadedVBO*>(vbo)->GetRealBufferSlot()->load());
    ASSERT_NE(realVBO, nullptr);
    // The joint repeats 4 and 5 to make triangles without area. After five indices the 4 is
    // repeated once more, so that the second strip starts at entry 8, an even place, and keeps its
    // winding.
    EXPECT_EQ(realVBO->GetLastDrawnIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(real->GetWorldMatrix().m_Data[12], 10.0F);
    client.DeleteVBO(vbo);
    client.FinishRendering();
}

// Counts past the open batch's chunk are refused by the client as the device refuses them, before any
// geometry is copied for the worker: a count larger than the data it names is never read through.
TEST(GfxDeviceClientBatching, CountsPastTheChunkAreRefusedBeforeTheGeometryIsCopied)
{
    auto* real = new RecordingGfxDevice();
    GfxDeviceClient client(real, true, 65536);
    std::vector<float> positions(8 * 3, 0.5F);
    VertexBufferData mesh;
    mesh.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    mesh.streams[0].channelMask = 1;
    mesh.streams[0].stride = 12;
    mesh.buffer = reinterpret_cast<uint8_t*>(positions.data());
    mesh.bufferSize = int32_t(positions.size() * sizeof(float));
    mesh.vertexCount = 8;
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const float sprite[4][3] = {};
    TestSupport::LogCapture log;
    // Room for 8 vertices and 12 indices. The two oversized calls are refused against these
    // limits, and the good mesh after them still fits.
    client.BeginDynamicBatching(ChannelAssigns(), 1, 8, 12, kPrimitiveTriangles);
    // Read as a signed number this count is -1, so a signed comparison with the limit would let it
    // through. It names far more indices than the 6 in the array.
    client.DynamicBatchMesh(mesh, 0, 4, indices, 0, 0xFFFFFFFFu);
    // Twice 0x80000000 is 0 in 32 bits, so a size in bytes worked out that way would look small.
    // The count itself has to be checked before any size is made from it.
    client.DynamicBatchSprite(Matrix4x4f(), reinterpret_cast<const uint8_t*>(sprite), 4, 12, indices, 0x80000000u);
    client.DynamicBatchMesh(mesh, 0, 4, indices, 0, 6);
    client.EndDynamicBatching(0);
    client.BeginStaticBatching(ChannelAssigns(), kPrimitiveTriangles);
    // A static batch has no chunk size to compare with, so the limit here is the maximum index
    // count, and the message differs.
    client.StaticBatchMesh(0, 4, indices, 0, 0x80000000u);
    VBO* vbo = client.CreateVBO();
    // Ends a batch whose only mesh was refused. It must still end in order, and adds no draw call
    // to the statistics checked below.
    client.EndStaticBatching(*vbo, Matrix4x4f(), 0);
    client.FinishRendering();
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic batch exceeds its chunk; mesh not batched"), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("Dynamic batch exceeds its chunk; sprite not batched"), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("Static batch exceeds the maximum index count"), 1u);
    NullDynamicVBO& chunk = real->GetNullDynamicVBO();
    // Only the 6 indices of the accepted mesh reached the chunk. Each refusal was reported once
    // and did not close the open batch.
    ASSERT_EQ(chunk.GetChunkIndexCount(), 6u);
    EXPECT_EQ(std::vector<uint16_t>(chunk.GetChunkIndices(), chunk.GetChunkIndices() + 6),
              std::vector<uint16_t>(indices, indices + 6));
    EXPECT_EQ(real->GetStats().batchedDrawCalls, 1);
    client.DeleteVBO(vbo);
}

namespace
{
// A recording device that notes calls with the thread each ran on, and
// counts every hand-over of its context.
class GfxClientThreadNotingDevice : public RecordingGfxDevice
{
public:
    // Adds one entry to each list, so m_Threads[i] is the thread of m_Calls[i]. Calls that a
    // subclass does not pass through here appear in neither list by this route.
    void Note(std::string call)
    {
        m_Calls.push_back(std::move(call));
        m_Threads.push_back(std::this_thread::get_id());
    }
    // Only counts and does not go on to the base class. Comparing the count before and after a
    // test shows whether the context was asked for.
    void AcquireThreadOwnership() override { ++m_Acquires; }

    // Not protected by a lock, like the call list. The test reads it after the worker has
    // finished, while the counter below is atomic and may be read at other times.
    std::vector<std::thread::id> m_Threads;
    std::atomic<int> m_Acquires{0};
};

// Notes the calls a threaded client now streams.
class GfxClientStreamedCallsDevice : public GfxClientThreadNotingDevice
{
public:
    void StoreIntegerSetting(int value) override { Note("StoreIntegerSetting " + std::to_string(value)); }
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreateStatus& status) override
    {
        Note(std::string("CreateGpuProgram ") + source);
        // Leaves a trace in the caller's status object from the render thread, to show that this
        // object and not a copy of it was filled.
        status.GetErrors().push_back("made on the render thread");
        // The address of a member stands for a program. It is only compared, and must not be used
        // as a program or deleted.
        return reinterpret_cast<GpuProgram*>(&m_ProgramSentinel);
    }
    void DestroySubProgram(void* subProgram) override
    {
        // Tells whether the pointer came through the stream unchanged, without writing an address
        // into the expected text.
        Note(subProgram == &m_ProgramSentinel ? "DestroySubProgram sentinel" : "DestroySubProgram other");
    }
    void RegisterConstantBuffer(int name, int size, void*) override
    {
        Note("RegisterConstantBuffer " + std::to_string(name) + " " + std::to_string(size));
    }
    void SyncQueryPair(int& first, int& second) override
    {
        Note("SyncQueryPair");
        // The references have to lead to the caller's own variables, so the two numbers differ to
        // show a swapped pair.
        first = 7;
        second = 9;
    }
    void SendDataRegion(const void* data, int size) override
    {
        // The size is noted as it arrives. With null data the copy is left out, and the text ends
        // after the blank.
        std::string bytes;
        if (data != nullptr)
            bytes.assign(static_cast<const char*>(data), size_t(size));
        Note("SendDataRegion " + std::to_string(size) + " " + bytes);
    }
    void ForwardedHook(int kind, const void* data) override
    {
        // Reads the data as a text with an ending zero, which is what the test passes.
        Note("ForwardedHook " + std::to_string(kind) + " " + static_cast<const char*>(data));
    }
    void RunPluginRenderCallbacks(int eventID) override { Note("RunPluginRenderCallbacks " + std::to_string(eventID)); }
    void ResetFrameStats() override { Note("ResetFrameStats"); }

    int m_ProgramSentinel = 0;
};
} // namespace

TEST(GfxDeviceClientStreamedCalls, RunOnTheRenderThreadWithoutHandingTheContextOver)
{
    auto* real = new GfxClientStreamedCallsDevice();
    GfxDeviceClient client(real, true, 65536);
    client.FinishRendering();
    // Starting the client may ask for the context itself, so the count is taken after the first
    // wait and compared with later.
    const int acquiresAtStart = real->m_Acquires.load();
    const std::thread::id callingThread = std::this_thread::get_id();

    client.StoreIntegerSetting(5);
    EXPECT_EQ(client.GetIntegerSetting(), 5) << "answered by the client";
    GpuProgramCreateStatus status;
    // Has to wait for the render thread, because it returns a pointer and fills the caller's
    // status. The stream carries the text and the answer comes back through the status.
    GpuProgram* program = client.CreateGpuProgram("text", status);
    EXPECT_EQ(program, reinterpret_cast<GpuProgram*>(&real->m_ProgramSentinel));
    ASSERT_EQ(status.GetErrors().size(), 1u) << "the caller's status is filled before the call returns";
    client.DestroySubProgram(&real->m_ProgramSentinel);
    client.RegisterConstantBuffer(12, 64, nullptr);
    int first = 0, second = 0;
    // The two numbers are answered by the real device, so this call waits as well, and they can be
    // checked at once.
    client.SyncQueryPair(first, second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 9);
    client.SendDataRegion("abc", 3);
    // Null data with a size of 4 arrives as size 0, so the device is not told of bytes that do not
    // exist.
    client.SendDataRegion(nullptr, 4);
    client.ForwardedHook(3, "hook data");
    client.RunPluginRenderCallbacks(42);
    client.ResetFrameStats();
    // These calls and the reset after them are sent too, but the device here does not note them.
    // They count only in the check that the context stays where it is.
    client.BeforePluginRendering();
    client.AfterPluginRendering();
    client.ResetDeviceObjects();
    client.FinishRendering();

    const std::vector<std::string> expected = {
        "StoreIntegerSetting 5", "CreateGpuProgram text", "DestroySubProgram sentinel",
        "RegisterConstantBuffer 12 64", "SyncQueryPair", "SendDataRegion 3 abc", "SendDataRegion 0 ",
        "ForwardedHook 3 hook data", "RunPluginRenderCallbacks 42", "ResetFrameStats"};
    EXPECT_EQ(real->m_Calls, expected);
    // Compares each noted thread with the one that runs the test, since one call on the wrong
    // thread would be lost in the list of names.
    for (std::thread::id thread : real->m_Threads)
        EXPECT_NE(thread, callingThread) << "ran on the calling thread";
    EXPECT_EQ(real->m_Acquires.load(), acquiresAtStart) << "the context was handed over";
}

TEST(GfxDeviceClientStreamedCalls, TheTargetSizeIsTheActiveColourRecords)
{
    GfxDeviceClient client(new RecordingGfxDevice(), true, 65536);
    const TextureID texture = client.CreateTextureID();
    RenderSurfaceHandle color = client.CreateRenderColorSurface(texture, 96, 48, 1, 1, 2, 0, 0);
    ASSERT_NE(color, nullptr);
    // The two queries below follow with no wait, so the client must read the size from the colour
    // record it was given. The real target may not even be set yet.
    client.SetRenderTargets(1, &color, nullptr, 0, 0);
    EXPECT_EQ(client.GetCurrentTargetWidth(), 96);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 48);
    RenderSurfaceHandle back = client.GetBackBufferColorSurface();
    client.SetRenderTargets(1, &back, client.GetBackBufferDepthSurface(), 0, 0);
    EXPECT_EQ(client.GetCurrentTargetWidth(), back->width);
    // The back buffer has taken the place of this surface by now, so it is no longer the active
    // target.
    client.DestroyRenderSurface(color);
}

TEST(GfxDeviceClientStreamedCalls, StatisticsHookBringsTheRenderThreadsCounters)
{
    auto* real = new RecordingGfxDevice();
    GfxDeviceClient client(real, true, 65536);
    client.FinishRendering();
    // Asks the worker to publish the counters. Finishing afterwards leaves a published set that is
    // older than the draw call added below.
    client.StatsHook();
    client.FinishRendering();
    // The worker published the device's counters; the next hook copies them.
    client.AcquireThreadOwnership();
    // The counters belong to the render thread. Holding the ownership keeps the worker off the
    // device while this thread changes them.
    real->GetStats().AddDrawCall(10, 30);
    client.ReleaseThreadOwnership();
    // The numbers arrive one hook late: this one has the new counters published, and the one after
    // the wait copies them to the client.
    client.StatsHook();
    client.FinishRendering();
    client.StatsHook();
    EXPECT_EQ(client.GetStats().drawCalls, 1);
    EXPECT_EQ(client.GetStats().triangles, 10);
}

namespace
{
// Two quads in one dynamic batch (each moved by its own world matrix) in
// red, two more in one static batch of a buffer in green, drawn and read
// back on the device.
std::vector<uint8_t> DrawGfxClientBatchScene(GfxDevice& device, const char* programText,
                                             const std::function<void(const GpuShaderPrograms&)>& bind)
{
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(programText, status));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return {};
    // Binds the solid-colour program with the given colour. The vector comes from the caller,
    // because the bound programs only point at its bytes and this function returns before the
    // draw.
    auto useColor = [&](const float color[4], std::vector<uint8_t>& values) {
        values.assign(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
        std::memcpy(values.data(), color, 16);
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = program.get();
        programs.params[kShaderVertex] = &status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        bind(programs);
    };
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    // A 0.3-wide quad at the origin's lower left, and two more for the
    // static batch in the upper half.
    std::vector<float> quad = {-0.9F, -0.9F, 0, -0.6F, -0.9F, 0, -0.6F, -0.6F, 0, -0.9F, -0.6F, 0};
    // The layout used by both meshes: three floats of position and nothing else, 12 bytes a
    // vertex.
    VertexBufferData mesh;
    mesh.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    mesh.streams[0].channelMask = 1;
    mesh.streams[0].stride = 12;
    mesh.buffer = reinterpret_cast<uint8_t*>(quad.data());
    mesh.bufferSize = int32_t(quad.size() * sizeof(float));
    mesh.vertexCount = 4;
    std::vector<float> upper = {-0.9F, 0.2F, 0, -0.5F, 0.2F, 0, -0.5F, 0.6F, 0, -0.9F, 0.6F, 0,
                                0.3F,  0.2F, 0, 0.7F,  0.2F, 0, 0.7F,  0.6F, 0, 0.3F,  0.6F, 0};
    // Starts as a copy, so channels and stride stay the same. Only the memory, its size and the
    // vertex count are changed.
    VertexBufferData upperMesh = mesh;
    upperMesh.buffer = reinterpret_cast<uint8_t*>(upper.data());
    upperMesh.bufferSize = int32_t(upper.size() * sizeof(float));
    upperMesh.vertexCount = 8;
    VBO* vbo = device.CreateVBO();
    // The static batch draws from this buffer, so it has to be filled first. It gets no indices of
    // its own, as the batch supplies them.
    vbo->UpdateVertexData(upperMesh);

    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    // One vector for each colour, both alive until the scene ends. Binding green does not
    // overwrite the bytes that the red binding points at.
    std::vector<uint8_t> redValues, greenValues;
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    useColor(red, redValues);
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    // Room for 8 vertices, the four corners of two quads. The programs are bound before the batch
    // opens and hold for its single draw.
    device.BeginDynamicBatching(assigns, 1, 8, 12, kPrimitiveQuads);
    Matrix4x4f moved;
    device.SetWorldMatrix(Matrix4x4f());
    device.DynamicBatchMesh(mesh, 0, 4, quadIndices, 0, 4);
    moved.MakeTranslation(Vector3f(1.2F, 0.0F, 0.0F));
    // Set while the batch is open. Each mesh takes the world matrix that is current when it is
    // added, so the first quad stays and this one moves right by 1.2.
    device.SetWorldMatrix(moved);
    device.DynamicBatchMesh(mesh, 0, 4, quadIndices, 0, 4);
    device.EndDynamicBatching(0);

    useColor(green, greenValues);
    const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
    // Counts from the start of the buffer, so the second quad uses 4..7, in step with the first
    // vertex 4 passed for it below.
    const uint16_t second[6] = {4, 5, 6, 4, 6, 7};
    device.BeginStaticBatching(assigns, kPrimitiveTriangles);
    device.StaticBatchMesh(0, 4, first, 0, 6);
    device.StaticBatchMesh(4, 4, second, 0, 6);
    // The matrix is given here and not taken from the current state, which the dynamic batch left
    // changed.
    device.EndStaticBatching(*vbo, Matrix4x4f(), 0);

    std::vector<uint8_t> pixels(kGfxClientSceneSize * kGfxClientSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.EndFrame();
    device.DeleteVBO(vbo);
    device.DestroyGpuProgram(program.release());
    return pixels;
}

template <class Device>
void CheckGfxClientBatchScene(Device* device, const char* programText)
{
    // Entry 2 is the direct drawing, and the two client results come before it.
    const std::vector<std::vector<uint8_t>> throughClients =
        DrawGfxClientSceneThreeWays(device, programText, &DrawGfxClientBatchScene);
    const std::vector<uint8_t>& expected = throughClients[2];
    ASSERT_FALSE(expected.empty());
    // Quads at x 3..12 and 41..51 of 64 (lower), static ones above.
    EXPECT_EQ(GfxClientScenePixel(expected, 7, 7), (std::vector<uint8_t>{255, 0, 0, 255})) << "first batched quad";
    EXPECT_EQ(GfxClientScenePixel(expected, 45, 7), (std::vector<uint8_t>{255, 0, 0, 255})) << "moved batched quad";
    // Lies between the two red quads. If the matrices were applied wrongly or the indices mixed, a
    // triangle between the quads would colour it.
    EXPECT_EQ(GfxClientScenePixel(expected, 26, 7), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(GfxClientScenePixel(expected, 8, 44), (std::vector<uint8_t>{0, 255, 0, 255})) << "static batch, first";
    EXPECT_EQ(GfxClientScenePixel(expected, 48, 44), (std::vector<uint8_t>{0, 255, 0, 255})) << "static batch, second";
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}
} // namespace

TEST_F(GfxDeviceClientES2PixelTest, BatchesThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientBatchScene(m_Device, GLES20TestSupport::SolidColorProgramES2());
}

TEST_F(GfxDeviceClientES3PixelTest, BatchesThroughClientsReadBackTheDirectDevicesBytes)
{
    CheckGfxClientBatchScene(m_Device, GLES30TestSupport::SolidColorProgramES3());
}

namespace
{
// One vertex of the source data: 24 bytes, as the stride given to the skinning says.
struct GfxClientSkinVertex
{
    float position[3];
    float normal[3];
};

// Four weights and the four bones they belong to, in the form used for four bones per vertex.
// Unused places have weight 0.
struct GfxClientSkinInfluence
{
    float weights[4];
    int32_t indices[4];
};

// A quad skinned on the GPU by a bone that moves it right by 0.5, then
// drawn from the skinned buffer in white and read back.
std::vector<uint8_t> DrawGfxClientSkinScene(GfxDevice& device, const char* programText,
                                            const std::function<void(const GpuShaderPrograms&)>& bind)
{
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(programText, status));
    EXPECT_NE(program, nullptr);
    if (program == nullptr)
        return {};
    VBO* vbo = device.CreateVBO();
    // Describes 4 vertices but names no memory. The skinning writes the vertices before the draw
    // reads them, so only the layout is needed here.
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    data.streams[0].channelMask = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal);
    data.streams[0].stride = 24;
    data.vertexCount = 4;
    vbo->UpdateVertexData(data);
    // Indices are not touched by the skinning and have to be given as for any other buffer.
    const std::vector<uint16_t> triangles = {0, 1, 2, 0, 2, 3};
    IndexBufferData indices;
    indices.indices = triangles.data();
    indices.count = 6;
    vbo->UpdateIndexData(indices);

    GPUSkinningInfo* info = device.CreateGPUSkinningInfo();
    EXPECT_NE(info, nullptr);
    if (info == nullptr)
        return {};
    // Count, channels and stride must describe the destination buffer above: mask 3 is position
    // and normal, and 24 bytes is their stride.
    info->SetVertexCount(4);
    info->SetChannelMask(3);
    info->SetStride(24);
    // Set through the device that made both. On a client this is the client's buffer, and the
    // worker has to find the real one behind it.
    info->SetDestVBO(vbo);
    info->SetBonesPerVertex(4);
    // Read back from the object straight away, so a client has to keep these values itself and
    // return its own buffer and not the real one.
    EXPECT_EQ(info->GetStride(), 24);
    EXPECT_EQ(info->GetDestVBO(), vbo);
    // Eight matrices, of which only the first differs from the identity. Each vertex gives its
    // full weight to bone 0, so the whole quad moves by 0.5.
    std::vector<Matrix4x4f> bones(8);
    bones[0].MakeTranslation(Vector3f(0.5F, 0, 0));
    const std::vector<GfxClientSkinVertex> quad = {
        {{-0.2F, -0.2F, 0}, {0, 0, 1}}, {{0.2F, -0.2F, 0}, {0, 0, 1}}, {{0.2F, 0.2F, 0}, {0, 0, 1}}, {{-0.2F, 0.2F, 0}, {0, 0, 1}}};
    const std::vector<GfxClientSkinInfluence> influences(4, GfxClientSkinInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});

    device.SetViewport(GfxIntRect{0, 0, kGfxClientSceneSize, kGfxClientSceneSize});
    device.BeginFrame();
    // The source data and the bone matrices have to be in place before SkinOnGPU uses them, and
    // the draw comes after all three.
    device.UpdateSkinSourceData(info, quad.data(), influences.data(), true);
    device.UpdateSkinBonePoses(info, int(bones.size()), bones.data());
    device.SkinOnGPU(info, true);
    device.SetViewMatrix(Matrix4x4f());
    device.SetProjectionMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0F);
    std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(values.data(), white, 16);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = program.get();
    programs.params[kShaderVertex] = &status.GetParameters();
    programs.values[kShaderVertex] = values.data();
    // The program for the draw is bound after the skinning, so whatever the skinning had bound
    // does not stay in use.
    bind(programs);
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Six indices and four vertices from the start of the buffer, which by now holds the skinned
    // positions.
    vbo->DrawVBO(assigns, 0, 6, kPrimitiveTriangles, 0, 4);
    std::vector<uint8_t> pixels(kGfxClientSceneSize * kGfxClientSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kGfxClientSceneSize, kGfxClientSceneSize, pixels.data()));
    device.EndFrame();
    // The skinning object refers to the buffer as its destination, so it goes first.
    device.DeleteGPUSkinningInfo(info);
    device.DeleteVBO(vbo);
    device.DestroyGpuProgram(program.release());
    return pixels;
}
} // namespace

// Skinning by transform feedback through both clients: the worker skins into
// the real buffer behind the client's, and the draw from it reads back the
// direct device's bytes.
TEST_F(GfxDeviceClientES3PixelTest, GpuSkinningThroughClientsReadBackTheDirectDevicesBytes)
{
    ASSERT_TRUE(GetGraphicsCaps().gpuSkinning);
    const std::vector<std::vector<uint8_t>> throughClients =
        DrawGfxClientSceneThreeWays(m_Device, GLES30TestSupport::SolidColorProgramES3(), &DrawGfxClientSkinScene);
    const std::vector<uint8_t>& expected = throughClients[2];
    ASSERT_FALSE(expected.empty());
    // The quad spans x 0.3..0.7 after the bone: pixels 41..54 of 64.
    EXPECT_EQ(GfxClientScenePixel(expected, 48, 32), (std::vector<uint8_t>{255, 255, 255, 255})) << "moved by the bone";
    // Without the bone the quad would span -0.2..0.2, pixels 25.6 to 38.4, and cover this point.
    // Black here shows that the bone was applied and not only that something was drawn.
    EXPECT_EQ(GfxClientScenePixel(expected, 32, 32), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(throughClients[0], expected) << "threaded";
    EXPECT_EQ(throughClients[1], expected) << "not threaded";
}

// A device made after another on a new context (the display handed in
// before it, as the shell does) finds no framebuffer of the old context:
// its render textures and back buffer receive what is drawn.
TEST_F(GfxDeviceClientES2PixelTest, ANewDeviceOnANewContextDrawsIntoItsTargets)
{
    // Leaves render textures and framebuffers behind in the first context, which is the state the
    // new device must not rely on.
    const std::vector<uint8_t> first =
        DrawGfxClientTargetScene(*m_Device, m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    // The fixture's own functions are called in the middle of the test. They replace m_Device, so
    // no pointer or handle from before may be used after this. gtest tears down the second device
    // as usual.
    TearDown();
    SetUp();
    ASSERT_NE(m_Device, nullptr);
    const std::vector<uint8_t> second =
        DrawGfxClientTargetScene(*m_Device, m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    EXPECT_EQ(GfxClientScenePixel(second, 10, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(GfxClientTargetPixel(second, 20, 2), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(GfxClientTargetPixel(second, 2, 2), (std::vector<uint8_t>{255, 255, 0, 255})) << "grabbed";
    // The two runs are compared as a whole, in addition to the points above, which tell what is
    // wrong when they differ.
    EXPECT_EQ(second, first);
}

// Waiting calls made while a list records go through the ring at once, on
// the render thread, and keep the list from being kept.
TEST(GfxDeviceClientStreamedCalls, WaitingCallsWhileRecordingRunAtOnceAndTheListIsNotKept)
{
    auto* real = new GfxClientStreamedCallsDevice();
    GfxDeviceClient client(real, true, 65536);
    // The list plays on the active device.
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&client);
    client.FinishRendering();
    const int acquiresAtStart = real->m_Acquires.load();
    EXPECT_TRUE(client.BeginRecording());
    // This call returns nothing to the caller, so it can go into the list and wait there.
    client.StoreIntegerSetting(3);
    uint8_t pixels[4] = {};
    // One pixel of four bytes. It needs an answer and so cannot wait for the list, but the device
    // notes no call for it.
    client.CaptureScreenshot(0, 0, 1, 1, pixels);
    int first = 0, second = 0;
    // Has to give its answer while the list is still open. The render thread is idle again when it
    // returns, so the call list can be read at once.
    client.SyncQueryPair(first, second);
    EXPECT_EQ(first, 7) << "answered before the recording ends";
    EXPECT_EQ(real->m_Calls, (std::vector<std::string>{"SyncQueryPair"})) << "the recorded call waits for the list";
    client.FinishRendering();
    GfxDisplayList* list = nullptr;
    // A call that waited for an answer could not be played again with the same meaning, so no list
    // is returned. The setting recorded before runs now, behind the call that was made later.
    EXPECT_FALSE(client.EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    client.FinishRendering();
    EXPECT_EQ(real->m_Calls, (std::vector<std::string>{"SyncQueryPair", "StoreIntegerSetting 3"}));
    EXPECT_EQ(real->m_Acquires.load(), acquiresAtStart) << "the context was handed over";
    SetActiveGfxDevice(previous);
}

namespace
{
// Records the compute and stream-output calls with the handles and bytes
// they carry, and the thread each ran on. Programs are 77, 78...; constant
// buffers 100 and up; a buffer read answers "ok".
class GfxClientComputeDevice : public GfxClientThreadNotingDevice
{
public:
    // Turns the bytes into text that can be compared. The size is given, so the data needs no
    // ending zero, and null is written out as a word.
    static std::string Bytes(const void* data, size_t size)
    {
        return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string("null");
    }
    void WriteBufferData(int id, const void* data, int size) override
    {
        Note("WriteBufferData " + std::to_string(id) + " " + Bytes(data, size_t(size)));
    }
    void ReadBufferData(int id, void* destination, int size) override
    {
        Note("ReadBufferData " + std::to_string(id) + " " + std::to_string(size));
        // Writes at most the two letters and no ending zero. The caller's array has to supply that
        // zero.
        std::memcpy(destination, "ok", std::min(size, 2));
    }
    void CopyBufferCounter(int source, int destination, int offset) override
    {
        Note("CopyBufferCounter " + std::to_string(source) + " " + std::to_string(destination) + " " +
             std::to_string(offset));
    }
    void BindOutputTexture(int index, TextureID texture) override
    {
        Note("BindOutputTexture " + std::to_string(index) + " " + std::to_string(texture.m_ID));
    }
    void BindOutputBuffer(int index, int id) override
    {
        Note("BindOutputBuffer " + std::to_string(index) + " " + std::to_string(id));
    }
    void ClearOutputBindings() override { Note("ClearOutputBindings"); }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        Note("CreateComputeProgram " + Bytes(code, size));
        // Each program gets the next number, starting at 77, so the tests can name the real handle
        // in the expected text.
        return m_NextProgram++;
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        Note("DestroyComputeProgram " + std::to_string(program));
        // Clears the handle on the device's side. The client has to clear the caller's handle as
        // well.
        program = 0;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferHandle* handles) override
    {
        std::string call = "CreateComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
        {
            // Checked on the thread that runs the call: the entries must be 0 before the device
            // fills them, and not hold leftover values.
            EXPECT_EQ(handles[i], 0) << "the handles are zeroed first";
            handles[i] = 100 + i;
            call += " " + std::to_string(sizes[i]);
        }
        Note(call);
    }
    void DestroyComputeConstantBuffers(int count, const ComputeBufferHandle* handles) override
    {
        std::string call = "DestroyComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
            call += " " + std::to_string(handles[i]);
        Note(call);
    }
    void CreateBuffer(int id, int count, int stride, uint32_t flags) override
    {
        Note("CreateBuffer " + std::to_string(id) + " " + std::to_string(count) + " " + std::to_string(stride) + " " +
             std::to_string(flags));
    }
    void DestroyBuffer(int id) override { Note("DestroyBuffer " + std::to_string(id)); }
    void UpdateComputeConstantBuffers(int count, const ComputeBufferHandle* buffers, uint32_t dirtyMask,
                                      const void* data, size_t dataSize, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindPoints) override
    {
        // The mask first, then a group for each buffer with handle, size, offset and bind point,
        // and the data at the end. Wrongly paired arrays would mix the groups.
        std::string call = "UpdateComputeConstantBuffers " + std::to_string(dirtyMask);
        for (int i = 0; i < count; ++i)
            call += " (" + std::to_string(buffers[i]) + " " + std::to_string(sizes[i]) + " " +
                    std::to_string(offsets[i]) + " " + std::to_string(bindPoints[i]) + ")";
        Note(call + " " + Bytes(data, dataSize));
    }
    void UpdateComputeResources(const ComputeResourceBindings& b) override
    {
        // One letter for each kind, with the bind point behind the @. Only as many entries as the
        // count says are read, and the rest of the arrays is ignored.
        std::string call = "UpdateComputeResources";
        for (int i = 0; i < b.textureCount; ++i)
            call += " t" + std::to_string(b.textures[i]) + "@" + std::to_string(b.textureBindPoints[i]);
        for (int i = 0; i < b.samplerCount; ++i)
            call += " s" + std::to_string(b.samplers[i]);
        for (int i = 0; i < b.inputCount; ++i)
            call += " i" + std::to_string(b.inputBuffers[i]) + "@" + std::to_string(b.inputBindPoints[i]);
        for (int i = 0; i < b.outputCount; ++i)
            call += " o" + std::to_string(b.outputBuffers[i]) + "/" + std::to_string(b.outputSecondValues[i]) + "@" +
                    std::to_string(b.outputBindPoints[i]);
        Note(call);
    }
    void DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) override
    {
        Note("DispatchComputeProgram " + std::to_string(program) + " " + std::to_string(x) + " " +
             std::to_string(y) + " " + std::to_string(z));
    }
    void DrawWithoutGeometry(int primitiveType, int vertexCount, int instanceCount) override
    {
        Note("DrawWithoutGeometry " + std::to_string(primitiveType) + " " + std::to_string(vertexCount) + " " +
             std::to_string(instanceCount));
    }
    void DrawWithoutGeometryIndirect(int primitiveType, int bufferId, int offset) override
    {
        Note("DrawWithoutGeometryIndirect " + std::to_string(primitiveType) + " " + std::to_string(bufferId) + " " +
             std::to_string(offset));
    }
    void SetStereoTarget(int eye) override { Note("SetStereoTarget " + std::to_string(eye)); }
    int SetDisplayTarget(int displayIndex) override
    {
        Note("SetDisplayTarget " + std::to_string(displayIndex));
        // Gives the caller an answer, so a threaded client has to wait for this call.
        return 0;
    }

    ComputeProgramHandle m_NextProgram = 77;
};
} // namespace

// Every compute and stream-output call reaches the real device with the
// real device's own handles: on the render thread through a threaded
// client, without the context changing hands, and on the calling thread
// through a client that is not threaded.
TEST(GfxDeviceClientCompute, CallsReachTheRealDeviceWithItsOwnHandles)
{
    for (const bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto* real = new GfxClientComputeDevice();
        GfxDeviceClient client(real, threaded, 65536);
        client.FinishRendering();
        const int acquiresAtStart = real->m_Acquires.load();

        const uint8_t code[] = {'k', 'e', 'r', 'n'};
        // Returns a handle that may be used in other calls at once, although the device may not
        // have made the program yet when the client is threaded.
        ComputeProgramHandle program = client.CreateComputeProgram(code, sizeof(code));
        EXPECT_NE(program, 0);
        const uint32_t sizes[3] = {16, 64, 32};
        ComputeBufferHandle buffers[3] = {};
        client.CreateComputeConstantBuffers(3, sizes, buffers);
        for (ComputeBufferHandle buffer : buffers)
            EXPECT_NE(buffer, 0);
        const uint32_t offsets[2] = {0, 16};
        const int bindPoints[2] = {4, 5};
        // Uses the first two of the three buffers. In the expected text their handles are 100 and
        // 101, the device's own numbers.
        client.UpdateComputeConstantBuffers(2, buffers, 3, "data", 4, sizes, offsets, bindPoints);
        // With a count of 0 there is nothing to update, so this call must not reach the device in
        // either mode. Its text "none" would show up in the list if it did.
        client.UpdateComputeConstantBuffers(0, buffers, 3, "none", 4, sizes, offsets, bindPoints);
        ComputeResourceBindings bindings;
        bindings.textureCount = 1;
        // Different numbers in all the fields, so a value that lands in the wrong array can be
        // seen: the result reads t41@2 s7 s8 i51@1 o61/62@3.
        bindings.textures[0] = 41;
        bindings.textureBindPoints[0] = 2;
        bindings.samplerCount = 2;
        bindings.samplers[0] = 7;
        bindings.samplers[1] = 8;
        bindings.inputCount = 1;
        bindings.inputBuffers[0] = 51;
        bindings.inputBindPoints[0] = 1;
        bindings.outputCount = 1;
        bindings.outputBuffers[0] = 61;
        bindings.outputSecondValues[0] = 62;
        bindings.outputBindPoints[0] = 3;
        client.UpdateComputeResources(bindings);
        client.DispatchComputeProgram(program, 8, 4, 1);
        // Program 0 stands for no program, so this dispatch is dropped by the client.
        client.DispatchComputeProgram(0, 1, 1, 1);
        client.CreateBuffer(9, 100, 16, 2);
        client.WriteBufferData(9, "bytes", 5);
        // Three zeros, of which the device overwrites two. The last one ends the text for the
        // comparison.
        char answer[3] = {};
        client.ReadBufferData(9, answer, 2);
        EXPECT_STREQ(answer, "ok") << "answered before the call returns";
        client.CopyBufferCounter(9, 10, 12);
        client.BindOutputTexture(1, TextureID(33));
        client.BindOutputBuffer(2, 9);
        client.ClearOutputBindings();
        client.DrawWithoutGeometry(kPrimitiveTriangles, 3, 2);
        client.DrawWithoutGeometryIndirect(kPrimitiveTriangles, 9, 8);
        client.SetStereoTarget(1);
        EXPECT_EQ(client.SetDisplayTarget(2), 0);
        client.DestroyBuffer(9);
        // Handled differently in the two modes, which is why the expected list gets one more entry
        // below when the client is not threaded.
        client.DestroyBuffer(0);
        client.DestroyComputeConstantBuffers(3, buffers);
        for (ComputeBufferHandle buffer : buffers)
            EXPECT_EQ(buffer, 0) << "the caller's entries are cleared";
        client.DestroyComputeProgram(program);
        EXPECT_EQ(program, 0);
        // The handle was cleared by the call before, so the second one has nothing to destroy and
        // leaves no entry.
        client.DestroyComputeProgram(program);
        client.FinishRendering();

        // In the order of the calls above, without those that were dropped: the update with count
        // 0, the dispatch of program 0 and the second destruction of the program.
        std::vector<std::string> expected = {
            "CreateComputeProgram kern",
            "CreateComputeConstantBuffers 16 64 32",
            "UpdateComputeConstantBuffers 3 (100 16 0 4) (101 64 16 5) data",
            "UpdateComputeResources t41@2 s7 s8 i51@1 o61/62@3",
            "DispatchComputeProgram 77 8 4 1",
            "CreateBuffer 9 100 16 2",
            "WriteBufferData 9 bytes",
            "ReadBufferData 9 2",
            "CopyBufferCounter 9 10 12",
            "BindOutputTexture 1 33",
            "BindOutputBuffer 2 9",
            "ClearOutputBindings",
            "DrawWithoutGeometry " + std::to_string(kPrimitiveTriangles) + " 3 2",
            "DrawWithoutGeometryIndirect " + std::to_string(kPrimitiveTriangles) + " 9 8",
            "SetStereoTarget 1",
            "SetDisplayTarget 2",
            "DestroyBuffer 9",
            "DestroyComputeConstantBuffers 100 101 102",
            "DestroyComputeProgram 77"};
        // Buffer 0 is never written into the stream; called directly, the
        // device is asked as it was.
        if (!threaded)
            expected.insert(expected.end() - 2, "DestroyBuffer 0");
        EXPECT_EQ(real->m_Calls, expected);
        // Exactly one side is right in each mode: away from this thread with a worker, and on this
        // thread without one.
        for (std::thread::id thread : real->m_Threads)
            EXPECT_EQ(thread == std::this_thread::get_id(), !threaded);
        EXPECT_EQ(real->m_Acquires.load(), acquiresAtStart) << "the context changed hands";
    }
}

// A list that writes a buffer or makes a program is not kept, yet what it
// recorded runs once.
TEST(GfxDeviceClientCompute, AListThatWritesABufferIsNotKept)
{
    auto* real = new GfxClientComputeDevice();
    GfxDeviceClient client(real, true, 65536);
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&client);
    ComputeProgramHandle made = 0;
    // The recorded call is kept as a function, so both cases run through the same steps. The
    // lambdas refer to local variables and are used only inside this test.
    const struct
    {
        const char* what;
        std::function<void()> record;
        std::string call;
    } cases[] = {
        {"buffer write", [&] { client.WriteBufferData(4, "abc", 3); }, "WriteBufferData 4 abc"},
        {"program", [&] { made = client.CreateComputeProgram(reinterpret_cast<const uint8_t*>("xy"), 2); },
         "CreateComputeProgram xy"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The worker is idle here, because the pass before ended with FinishRendering and the
        // first one has sent nothing to note.
        real->m_Calls.clear();
        ASSERT_TRUE(client.BeginRecording());
        c.record();
        // An ordinary call behind the special one. It shows that the rest of the list runs too,
        // once and in order.
        client.SetStereoTarget(0);
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(&list));
        EXPECT_EQ(list, nullptr);
        client.FinishRendering();
        EXPECT_EQ(real->m_Calls, (std::vector<std::string>{c.call, "SetStereoTarget 0"}));
    }
    // The handle was given out while a list was being recorded and has to work afterwards. It
    // leads to 77, the first program the device made.
    client.DestroyComputeProgram(made);
    client.FinishRendering();
    EXPECT_EQ(real->m_Calls.back(), "DestroyComputeProgram 77");
    SetActiveGfxDevice(previous);
}

// The render thread frees a record when it runs the destroying command: a
// list kept with that command would free it again at its next play.
TEST(GfxDeviceClientCompute, AListThatDestroysARecordIsNotKept)
{
    auto* real = new GfxClientComputeDevice();
    GfxDeviceClient client(real, true, 65536);
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&client);
    // The objects are made outside any list and finished by the worker, so the lists below contain
    // only their destruction.
    ComputeProgramHandle program = client.CreateComputeProgram(reinterpret_cast<const uint8_t*>("p"), 1);
    const uint32_t sizes[2] = {16, 32};
    ComputeBufferHandle buffers[2] = {};
    client.CreateComputeConstantBuffers(2, sizes, buffers);
    TextureCombinersHandle combiners = client.CreateTextureCombiners(1, nullptr, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    client.FinishRendering();
    // One row for each kind of record that the worker frees when it runs the command.
    const struct
    {
        const char* what;
        std::function<void()> record;
    } cases[] = {
        {"program", [&] { client.DestroyComputeProgram(program); }},
        {"constant buffers", [&] { client.DestroyComputeConstantBuffers(2, buffers); }},
        {"combiners", [&] { client.DeleteTextureCombiners(combiners); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(client.BeginRecording());
        c.record();
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(&list));
        EXPECT_EQ(list, nullptr);
        // Reached only when the check above has failed. It gives the list back, so one failure
        // does not bring others with it.
        if (list != nullptr)
            list->Release();
        // Runs the destruction once. The program and combiner handles are already empty on this
        // side by then, as the checks after the loop confirm.
        client.FinishRendering();
    }
    EXPECT_EQ(program, 0);
    EXPECT_FALSE(combiners.IsValid());
    SetActiveGfxDevice(previous);
}

// The display makes the back buffer again at another size (a resize, a
// rotation): a threaded client's back-buffer records take the size at the
// next frame, and a frame's target is the new size.
TEST_F(GfxDeviceClientES2PixelTest, TheBackBufferSizeFollowsTheDisplayAtTheNextFrame)
{
    RenderSurfaceHandle back = m_Device->GetBackBufferColorSurface();
    ASSERT_NE(back, nullptr);
    // A copy of the record and not the pointer, because the record itself changes with the new
    // size. It is needed again at the end.
    const RenderSurfaceBase before = *back;
    auto client = std::make_unique<GfxDeviceClient>(m_Device, true, 0);
    client->BeginFrame();
    EXPECT_EQ(client->GetCurrentTargetWidth(), before.width);
    client->EndFrame();
    // The worker must not be using the surface records while this thread changes the back buffer
    // below.
    client->FinishRendering();

    RenderSurfaceBase resized = before;
    resized.width = 40;
    resized.height = 24;
    // Only the colour record is passed. The real device's record takes the new size in place, so
    // the pointer from above stays valid.
    SetBackBufferSurfacesGLES20(&resized, nullptr);
    ASSERT_EQ(back->width, 40) << "the real device's record took the size";
    client->BeginFrame();
    // The client takes over the size when the frame begins, so 40 can be read with no wait. During
    // the frame before, it still reported the old width.
    EXPECT_EQ(client->GetCurrentTargetWidth(), 40);
    EXPECT_EQ(client->GetCurrentTargetHeight(), 24);
    EXPECT_EQ(client->GetBackBufferColorSurface()->width, 40);
    // The depth record follows the same size, although no depth surface was passed to the resize.
    EXPECT_EQ(client->GetBackBufferDepthSurface()->height, 24);
    client->EndFrame();
    client->FinishRendering();
    EXPECT_EQ(client->DetachRealDevice(), m_Device);
    // The surface's size is kept outside the device, so the first values are put back before the
    // fixture tears everything down.
    RenderSurfaceBase restored = before;
    SetBackBufferSurfacesGLES20(&restored, nullptr);
}

namespace
{
// Notes where combiners are made, deleted and bound, and what they were
// made from; refuses the colour combiner 0xBAD and a second stage when
// asked to.
class GfxClientCombinerDevice : public GfxClientThreadNotingDevice
{
public:
    TextureCombinersHandle CreateTextureCombiners(int count, const void* texEnvs, const Teolin::PropertySheet* props,
                                                  bool hasVertexColor, bool usesLighting) override
    {
        m_MadeOn = std::this_thread::get_id();
        m_Stages = texEnvs;
        // Copies the first stage while the call runs, because the array is only certain to exist
        // for that long.
        if (texEnvs != nullptr)
            std::memcpy(&m_FirstStage, texEnvs, sizeof(m_FirstStage));
        // Packs the three conditions into one number: 1 for vertex colour, 2 for lighting and 4
        // for a property sheet.
        m_Flags = (hasVertexColor ? 1 : 0) | (usesLighting ? 2 : 0) | (props != nullptr ? 4 : 0);
        // An empty handle is the device's way to refuse. The call has been noted by then, so a
        // test can still see where it ran.
        if (m_RefuseAll)
            return TextureCombinersHandle();
        return RecordingGfxDevice::CreateTextureCombiners(count, texEnvs, props, hasVertexColor, usesLighting);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override
    {
        m_DeletedOn = std::this_thread::get_id();
        RecordingGfxDevice::DeleteTextureCombiners(combiners);
    }
    // Counts instead of binding. This is the entry for the render thread, so the count stays at 0
    // for a client that is not threaded.
    void ApplyPassTexturesThreadable(TextureCombinersHandle, const uint8_t*, const Vector4f*) override { ++m_Binds; }
    // Const and without side effects, so a client can ask it on the calling thread before it sends
    // anything.
    bool IsCombinerSupported(uint32_t combiner) const override { return combiner != 0xBADu; }

    // Default-made ids stand for no thread, so a test can tell a call that never ran from one that
    // ran on another thread.
    std::thread::id m_MadeOn, m_DeletedOn;
    const void* m_Stages = nullptr;
    TextureStageRecord m_FirstStage;
    int m_Flags = 0;
    bool m_RefuseAll = false;
    // Atomic because the render thread raises it and the test reads it. The plain members above
    // are read only after the worker has finished.
    std::atomic<int> m_Binds{0};
};
} // namespace

// Threaded, combiners are made and deleted on the render thread from the
// client's copy of the stages, without the context changing hands.
TEST(GfxDeviceClientCombiners, AreMadeAndDeletedOnTheRenderThreadFromTheRecordsCopy)
{
    auto* real = new GfxClientCombinerDevice();
    GfxDeviceClient client(real, true, 65536);
    client.FinishRendering();
    const int acquires = real->m_Acquires.load();
    TextureStageRecord stages[2];
    stages[0].texture = 17;
    stages[1].texture = 18;
    // Two stages and the vertex colour flag. The client has to copy the stages during this call,
    // before the array is changed below.
    TextureCombinersHandle combiners = client.CreateTextureCombiners(2, stages, nullptr, true, false);
    ASSERT_TRUE(combiners.IsValid());
    stages[0].texture = 99; // the caller's array may change or go
    client.FinishRendering();
    EXPECT_NE(real->m_MadeOn, std::this_thread::get_id());
    // Both checks are needed: the pointer must lead to other memory, and that memory must hold the
    // 17 from before the change and not the 99.
    EXPECT_NE(real->m_Stages, static_cast<const void*>(stages)) << "made from the caller's array";
    EXPECT_EQ(real->m_FirstStage.texture, 17);
    EXPECT_EQ(real->m_Flags, 1) << "vertex colour, no lighting, no property sheet";
    client.DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());
    client.FinishRendering();
    // The first check shows that the deletion ran at all, and the next that it did not run on the
    // calling thread.
    EXPECT_NE(real->m_DeletedOn, std::thread::id());
    EXPECT_NE(real->m_DeletedOn, std::this_thread::get_id());
    EXPECT_EQ(real->m_Acquires.load(), acquires) << "the context changed hands";
}

// What the real device cannot do is refused on the calling thread, in both
// modes; combiners the render thread's device refused bind nothing.
TEST(GfxDeviceClientCombiners, RefusalsAreAnsweredAtOnceAndRefusedCombinersBindNothing)
{
    FakePropertySheet::Install();
    FakePropertySheet sheet;
    const FastPropertyName volume("_ClientVolumeTex");
    sheet.SetTexture(volume, TextureID(5), kTexDim3D);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    // A copy of the record that caps refers to. The whole record is written back at the end of the
    // test.
    const GraphicsCapabilities saved = caps;
    caps.has3DTextures = false;
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto* real = new GfxClientCombinerDevice();
        GfxDeviceClient client(real, threaded, 65536);
        // One stage more than there are texture units. The limit is read from the capabilities, so
        // the case holds whatever their number is.
        std::vector<TextureStageRecord> many(size_t(caps.maxTexUnits) + 1);
        EXPECT_FALSE(client.CreateTextureCombiners(int(many.size()), many.data(), nullptr, false, false).IsValid())
            << "more stages than texture units";
        // A single stage with the combiner the device says it does not support. The answer has to
        // come at once in both modes.
        TextureStageRecord unsupported;
        unsupported.colorCombiner = 0xBADu;
        EXPECT_FALSE(client.CreateTextureCombiners(1, &unsupported, nullptr, false, false).IsValid());
        TextureStageRecord threeD;
        // The stage names its texture by property index, and only the sheet tells that it is
        // three-dimensional. Without the sheet, as in the last case below, there is nothing to
        // refuse.
        threeD.texture = volume.index;
        EXPECT_FALSE(client.CreateTextureCombiners(1, &threeD, sheet.AsSheet(), false, false).IsValid())
            << "a 3D texture without 3D textures";
        caps.has3DTextures = true;
        // The same stage and sheet as in the refused call. Only the capability changed, so it
        // alone made the difference.
        TextureCombinersHandle allowed = client.CreateTextureCombiners(1, &threeD, sheet.AsSheet(), false, false);
        EXPECT_TRUE(allowed.IsValid());
        caps.has3DTextures = false;
        // Works although the capability is off again: the check belongs to the creation, and
        // binding does not repeat it.
        client.SetTextureCombiners(allowed, sheet.AsSheet());
        client.FinishRendering();
        EXPECT_EQ(real->m_Binds.load(), threaded ? 1 : 0) << "bound on the render thread";
        client.DeleteTextureCombiners(allowed);

        // Threaded, a refusal of the render thread's device comes too late
        // to answer null: the record stays and binds nothing.
        real->m_RefuseAll = true;
        // The client finds nothing wrong with this stage, so the command is sent and the device
        // refuses it. Not threaded, that refusal comes back as an empty handle.
        TextureCombinersHandle refused = client.CreateTextureCombiners(1, &threeD, nullptr, false, false);
        EXPECT_EQ(refused.IsValid(), threaded);
        // Binding must not reach the device, neither with the record of refused combiners nor with
        // an empty handle, so the count stays where it was.
        client.SetTextureCombiners(refused, nullptr);
        client.FinishRendering();
        EXPECT_EQ(real->m_Binds.load(), threaded ? 1 : 0);
        client.DeleteTextureCombiners(refused);
        client.FinishRendering();
    }
    caps = saved;
}

namespace
{
// Destroys a sub-program as the shader runtime's deleter does: its program
// goes back to the active device, which is the client.
class GfxClientReentrantDevice : public RecordingGfxDevice
{
public:
    void DestroySubProgram(void* subProgram) override
    {
        // Goes through the active device, which is the client, while the worker is in the middle
        // of a command. This is the call back into the client that the test is about.
        GetActiveGfxDevice()->DestroyGpuProgram(static_cast<GpuProgram*>(subProgram));
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        // Notes the thread and the pointer but deletes nothing, since the pointer does not lead to
        // a real program.
        m_DestroyedOn = std::this_thread::get_id();
        m_Destroyed = program;
    }
    std::thread::id m_DestroyedOn;
    GpuProgram* m_Destroyed = nullptr;
};
} // namespace

// A call the render thread makes on the client while it plays a command
// reaches the real device on that thread instead of waiting for itself.
TEST(GfxDeviceClientStreamedCalls, TheRenderThreadsOwnCallsGoStraightToTheRealDevice)
{
    auto* real = new GfxClientReentrantDevice();
    GfxDeviceClient client(real, true, 65536);
    GfxDevice* previous = GetActiveGfxDevice();
    // The device calls the active device from inside its own function, so the client has to be set
    // before the command is sent.
    SetActiveGfxDevice(&client);
    // Only the address of this variable is used, as a pointer that can be recognised. It has to
    // stay alive until the worker has finished.
    int program = 0;
    client.DestroySubProgram(&program);
    // If the inner call were put into the ring to wait for an answer, the worker would wait for
    // itself and this line would not return.
    client.FinishRendering();
    EXPECT_EQ(real->m_Destroyed, reinterpret_cast<GpuProgram*>(&program));
    EXPECT_NE(real->m_DestroyedOn, std::this_thread::get_id());
    SetActiveGfxDevice(previous);
}
