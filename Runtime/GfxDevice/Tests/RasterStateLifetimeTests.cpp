// Raster states asked for held, on the real ES devices: a new description
// each frame leaves the device with a bounded number of objects; the ones
// held (and the ones kept for the device's life) stay, keep their address
// for their description and still set their offset; a held one outlives
// its device until the holder lets go. Through the device client (threaded,
// with its render worker, and not) the same holds for the client's records
// and the real objects behind them, and a list recorded with one value
// plays it after many frames of others.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
class RasterStateLifetimeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_Scope.Device() != nullptr)
            m_Scope.Stop(nullptr);
    }
    // The device sets the state; answers GL's (factor, units).
    void SetAndRead(const DeviceRasterState* state, float out[2])
    {
        m_Scope.Device()->SetRasterState(state);
        GetGL().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &out[0]);
        GetGL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &out[1]);
    }
    static GfxRasterState Offset(float factor, float units)
    {
        GfxRasterState description;
        description.cullMode = kCullOff;
        description.slopeScaledDepthBias = factor;
        description.depthBias = units;
        return description;
    }
    static size_t LiveRasterStates() { return GetCurrentDeviceStateGLES()->rasterStates.Count(); }
    // GL's (factor, units) as the worker left them: read with the context
    // taken back from it.
    static void ReadThroughClient(GfxDeviceClient& client, float out[2])
    {
        client.AcquireThreadOwnership();
        GetGL().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &out[0]);
        GetGL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &out[1]);
        client.ReleaseThreadOwnership();
    }

    GLESDeviceScope m_Scope;
};

TEST_F(RasterStateLifetimeTest, ANewDescriptionEachFrameStaysBoundedAndHeldStatesStay)
{
    for (int level : {2, 3})
    {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(8, level));
        GfxDeviceGLES20& device = *m_Scope.Device();
        const GfxRasterState heldDescription = Offset(1.5F, -3.0F);
        const GfxRasterState keptDescription = Offset(2.5F, 4.0F);
        const HeldRasterState held(device.CreateHeldRasterState(heldDescription));
        const DeviceRasterState* kept = device.CreateRasterState(keptDescription);
        // Bytes decide: a NaN slope finds its object again.
        const GfxRasterState notANumber = Offset(std::numeric_limits<float>::quiet_NaN(), 0.0F);
        const HeldRasterState nan(device.CreateHeldRasterState(notANumber));
        EXPECT_EQ(device.CreateHeldRasterState(notANumber), nan.Get());

        const size_t bound = RasterStatePool::kUnheldKept + 4;
        const int frames = static_cast<int>(bound) * 4;
        size_t most = 0;
        int wrong = 0;
        for (int frame = 0; frame < frames; ++frame)
        {
            device.BeginFrame();
            {
                const HeldRasterState passing(device.CreateHeldRasterState(Offset(0.25F * frame, frame + 10.0F)));
                float offset[2] = {};
                SetAndRead(passing, offset);
                if (offset[0] != 0.25F * frame || offset[1] != frame + 10.0F)
                    ++wrong;
                // Asked again in the frame: the same object.
                if (device.CreateHeldRasterState(Offset(0.25F * frame, frame + 10.0F)) != passing.Get())
                    ++wrong;
            }
            device.EndFrame();
            most = std::max(most, LiveRasterStates());
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LE(most, bound);

        EXPECT_EQ(device.CreateHeldRasterState(heldDescription), held.Get());
        EXPECT_EQ(device.CreateRasterState(keptDescription), kept);
        // Asked for without a hold, a held state is kept for the device's life.
        EXPECT_EQ(device.CreateRasterState(heldDescription), held.Get());
        float offset[2] = {};
        SetAndRead(held, offset);
        EXPECT_EQ(offset[0], 1.5F);
        EXPECT_EQ(offset[1], -3.0F);
        SetAndRead(kept, offset);
        EXPECT_EQ(offset[0], 2.5F);
        EXPECT_EQ(offset[1], 4.0F);
        m_Scope.Stop(nullptr);
    }
}

TEST_F(RasterStateLifetimeTest, AHeldStateOutlivesItsDevice)
{
    ASSERT_NO_FATAL_FAILURE(m_Scope.Start(8, 2));
    const GfxRasterState description = Offset(0.5F, 2.0F);
    HeldRasterState held(m_Scope.Device()->CreateHeldRasterState(description));
    HeldRasterState copy = held;
    m_Scope.Stop(nullptr);
    ASSERT_NE(held.Get(), nullptr);
    EXPECT_EQ(held->sourceState, description);
    held = HeldRasterState();
    // The last holder frees it (the leak check sees the rest).
    EXPECT_EQ(copy->sourceState, description);
}
TEST_F(RasterStateLifetimeTest, ThroughTheClientANewDescriptionEachFrameStaysBoundedAndAListKeepsItsState)
{
    ASSERT_NO_FATAL_FAILURE(m_Scope.Start(8, 2));
    m_Scope.InstallContextHooks();
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "threaded" : "not threaded");
        auto client = std::make_unique<GfxDeviceClient>(m_Scope.Device(), threaded, 0);
        SetActiveGfxDevice(client.get());
        const GfxRasterState heldDescription = Offset(1.5F, -3.0F);
        const GfxRasterState keptDescription = Offset(2.5F, 4.0F);
        const GfxRasterState listedDescription = Offset(0.75F, 7.0F);
        const HeldRasterState held(client->CreateHeldRasterState(heldDescription));
        const DeviceRasterState* kept = client->CreateRasterState(keptDescription);
        const GfxRasterState notANumber = Offset(std::numeric_limits<float>::quiet_NaN(), 0.0F);
        const HeldRasterState nan(client->CreateHeldRasterState(notANumber));
        EXPECT_EQ(client->CreateHeldRasterState(notANumber), nan.Get());

        // A list recorded with a value of an animated offset: only the list
        // holds that value's state.
        GfxDisplayList* list = nullptr;
        client->BeginFrame();
        ASSERT_TRUE(client->BeginRecording());
        client->SetRasterState(client->CreateHeldRasterState(listedDescription));
        ASSERT_TRUE(client->EndRecording(&list));
        ASSERT_NE(list, nullptr);
        client->EndFrame();

        const size_t bound = RasterStatePool::kUnheldKept + 4;
        const int frames = static_cast<int>(bound) * 4;
        size_t most = 0;
        int wrong = 0;
        for (int frame = 0; frame < frames; ++frame)
        {
            client->BeginFrame();
            {
                const GfxRasterState description = Offset(0.25F * frame, frame + 10.0F);
                const HeldRasterState passing(client->CreateHeldRasterState(description));
                client->SetRasterState(passing);
                if (client->CreateHeldRasterState(description) != passing.Get())
                    ++wrong;
            }
            client->EndFrame();
            most = std::max(most, client->RasterStateRecordCount());
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LE(most, bound) << "the client's records";
        client->FinishRendering();
        client->AcquireThreadOwnership();
        EXPECT_LE(LiveRasterStates(), bound) << "the real device's objects";
        client->ReleaseThreadOwnership();

        EXPECT_EQ(client->CreateHeldRasterState(heldDescription), held.Get());
        EXPECT_EQ(client->CreateRasterState(keptDescription), kept);
        client->BeginFrame();
        float offset[2] = {};
        list->Call();
        ReadThroughClient(*client, offset);
        EXPECT_EQ(offset[0], 0.75F) << "the list plays its own state";
        EXPECT_EQ(offset[1], 7.0F);
        for (const DeviceRasterState* state : {static_cast<const DeviceRasterState*>(held), kept})
        {
            client->SetRasterState(state);
            ReadThroughClient(*client, offset);
            EXPECT_EQ(offset[0], state->sourceState.slopeScaledDepthBias);
            EXPECT_EQ(offset[1], state->sourceState.depthBias);
        }
        client->EndFrame();
        list->Release();
        // The list's last reference goes on the worker: its state goes at a
        // later frame's end like any other.
        client->FinishRendering();
        for (int frame = 0; frame <= RasterStatePool::kUnheldKept + 1; ++frame)
        {
            client->BeginFrame();
            client->SetRasterState(client->CreateHeldRasterState(Offset(-1.0F, frame + 0.5F)));
            client->EndFrame();
        }
        EXPECT_NE(client->CreateHeldRasterState(heldDescription), nullptr);
        EXPECT_EQ(client->DetachRealDevice(), m_Scope.Device());
        client.reset();
        SetActiveGfxDevice(m_Scope.Device());
    }
    m_Scope.RemoveContextHooks();
}
} // namespace
