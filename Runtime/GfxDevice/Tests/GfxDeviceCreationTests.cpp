/*
 * Checks how start-up settings become a live graphics device, how the process-wide device pointers
 * behave, and how texture ids and native texture names are handed out. The fixture installs
 * factories that build recording devices; a test then runs start-up and reads back the globals it
 * left. Active device, creation flags, capabilities, stored arguments and selected API level all
 * outlive a test. Devices are therefore deleted by hand and the active pointer cleared or replaced
 * before its next use. The texture id tests need no fixture and work on a recording device
 * directly.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

namespace
{
// Reports the renderer it was instantiated with, so GetRenderer tells a test which factory ran.
template<int Renderer>
class FakeRealDevice : public RecordingGfxDevice
{
public:
    FakeRealDevice() { m_Renderer = Renderer; }
};

// Holds the flag from the latest factory call, or -1 while no factory has run in this process.
int s_LastFactoryFlag = -1;
// Each instantiation is a plain function, so its address can be registered as a factory. The
// device comes from new and belongs to whoever holds the active pointer.
template<int Renderer>
GfxDevice* MakeFakeDevice(int flag)
{
    s_LastFactoryFlag = flag;
    return new FakeRealDevice<Renderer>();
}

class GfxDeviceCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDeviceFactory(kGfxRendererGLES20, MakeFakeDevice<kGfxRendererGLES20>);
        SetGfxDeviceFactory(kGfxRendererGLES30, MakeFakeDevice<kGfxRendererGLES30>);
        // A copy by value, because the tests edit the global capabilities and start-up writes
        // canRunHighEndPath into them.
        m_Caps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // Deletes the device a test left active; deleting null is harmless. A test that deletes
        // its last device itself must clear the pointer, or this would delete it twice.
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES30, nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // The defaults describe an interactive machine with four processors and 1024 MB, so a test
    // names only the values it varies.
    static GfxDeviceStartupInfo Info(int apiLevel, int processors = 4, bool batchmode = false, int memory = 1024)
    {
        GfxDeviceStartupInfo info;
        info.apiLevel = apiLevel;
        info.processorCount = processors;
        info.batchModeOrAutomated = batchmode;
        info.physicalMemoryMB = memory;
        return info;
    }
    // Must run before start-up, which derives canRunHighEndPath from these values.
    static void GiveHighEndCaps()
    {
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.shaderCapsLevel = 30;
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[GraphicsCapabilities::kRTFormatDepth] = true;
        caps.hasStencilInDepthTexture = true;
        caps.hasTwoSidedStencil = true;
    }
    GraphicsCapabilities m_Caps;
};
} // namespace

TEST_F(GfxDeviceCreationTest, ApiLevelPicksTheRenderer)
{
    struct Case
    {
        int level;
        bool created;
        int renderer;
    };
    // Level 4 maps to renderer 16, but the fixture installs factories for the two ES renderers
    // only, so start-up fails there and leaves no active device.
    const Case cases[] = {{2, true, 8}, {3, true, 11}, {4, false, 0}, {5, false, 0}, {0, false, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(InitializeGfxDeviceWith(Info(c.level)), c.created) << "level " << c.level;
        GfxDevice* device = GetActiveGfxDevice();
        ASSERT_EQ(device != nullptr, c.created) << "level " << c.level;
        if (device != nullptr)
        {
            EXPECT_EQ(device->GetRenderer(), c.renderer);
        }
        EXPECT_EQ(GfxDeviceExists(), c.created);
        // Without this, the device of level 3 would still be active in the round for level 4,
        // which expects none.
        delete device;
        SetActiveGfxDevice(nullptr);
    }
    EXPECT_EQ(RendererForApiLevel(4), 16);
    EXPECT_EQ(RendererForApiLevel(7), 4);
}

TEST_F(GfxDeviceCreationTest, ThreadedFlagStillCreatesTheDeviceDirectly)
{
    ASSERT_TRUE(InitializeGfxDeviceWith(Info(2, 8)));
    // Eight processors set the threaded bit, yet the direct bit is set beside it. The factory sees
    // the threaded bit alone, the client mode stays 0, and the backend is the active device
    // itself.
    EXPECT_EQ(GetGfxDeviceCreationFlags(), kGfxCreateThreaded | kGfxCreateDirect);
    EXPECT_EQ(s_LastFactoryFlag, kGfxCreateThreaded);
    EXPECT_EQ(GetGfxClientMode(), 0);
    EXPECT_EQ(GetBackendGfxDevice(), GetActiveGfxDevice());
    delete GetActiveGfxDevice();

    // Either condition alone drops the threaded bit: one processor, or batch mode in spite of
    // eight processors.
    const GfxDeviceStartupInfo unthreaded[] = {Info(2, 1), Info(2, 8, true)};
    for (const GfxDeviceStartupInfo& info : unthreaded)
    {
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        EXPECT_EQ(GetGfxDeviceCreationFlags(), kGfxCreateDirect);
        EXPECT_EQ(s_LastFactoryFlag, 0);
        delete GetActiveGfxDevice();
    }
    // The pointer still names the device deleted in the last round, and TearDown would delete it
    // again.
    SetActiveGfxDevice(nullptr);
}

TEST_F(GfxDeviceCreationTest, HighEndPathNeedsCapsAndMemory)
{
    GiveHighEndCaps();
    // Pairs of megabytes and expected result: 449 is just too little, 450 is enough, and 0 does
    // not count as too little.
    const int memory[][2] = {{449, 0}, {450, 1}, {0, 1}};
    for (const auto& m : memory)
    {
        ASSERT_TRUE(InitializeGfxDeviceWith(Info(2, 2, false, m[0])));
        EXPECT_EQ(GetGraphicsCaps().canRunHighEndPath, m[1] != 0) << m[0] << " MB";
        delete GetActiveGfxDevice();
    }
    // Memory is ample here, so the one missing capability decides the result.
    GetGraphicsCaps().hasTwoSidedStencil = false;
    ASSERT_TRUE(InitializeGfxDeviceWith(Info(2, 2, false, 1024)));
    EXPECT_FALSE(GetGraphicsCaps().canRunHighEndPath);
    delete GetActiveGfxDevice();
    // Render-target stencil does not stand in for stencil in depth textures.
    GetGraphicsCaps().hasTwoSidedStencil = true;
    GetGraphicsCaps().hasStencilInDepthTexture = false;
    GetGraphicsCaps().hasRenderTargetStencil = true;
    ASSERT_TRUE(InitializeGfxDeviceWith(Info(2, 2, false, 1024)));
    EXPECT_FALSE(GetGraphicsCaps().canRunHighEndPath);
}

TEST_F(GfxDeviceCreationTest, BackendDeviceAndRenderThread)
{
    // Lives on the stack, so the active pointer must be cleared before the test ends; TearDown
    // calls delete on whatever it finds there.
    RecordingGfxDevice active;
    SetActiveGfxDevice(&active);
    EXPECT_EQ(GetBackendGfxDevice(), &active);
    DestroyBackendGfxDevice(); // no backend: nothing happens
    EXPECT_EQ(GetActiveGfxDevice(), &active);

    // Set on another thread and read on this one: the backend pointer is shared by the process,
    // not kept per thread. The join makes the worker's write visible before the read.
    std::thread worker([] { SetBackendGfxDevice(new RecordingGfxDevice()); });
    worker.join();
    EXPECT_NE(GetBackendGfxDevice(), &active);
    EXPECT_FALSE(IsRenderThread());
    DestroyBackendGfxDevice();
    // With the backend gone, the getter falls back to the active device.
    EXPECT_EQ(GetBackendGfxDevice(), &active);
    MarkCurrentThreadAsRenderThread();
    EXPECT_TRUE(IsRenderThread());
    SetActiveGfxDevice(nullptr);
}

TEST_F(GfxDeviceCreationTest, CommandLineOptionsClearTheThreadedFlag)
{
    // The argument arrays are static, so they stay valid for reads that happen after this test.
    static const char* batch[] = {"player", "-batchmode"};
    StoreProcessArguments(2, batch);
    GfxDeviceStartupInfo info = ReadGfxDeviceStartupInfo();
    EXPECT_TRUE(info.batchModeOrAutomated);
    static const char* automated[] = {"player", "-automated"};
    StoreProcessArguments(2, automated);
    EXPECT_TRUE(ReadGfxDeviceStartupInfo().batchModeOrAutomated);
    static const char* plain[] = {"player"};
    StoreProcessArguments(1, plain);
    EXPECT_FALSE(ReadGfxDeviceStartupInfo().batchModeOrAutomated);
    SetSelectedRenderingAPI(3);
    EXPECT_EQ(ReadGfxDeviceStartupInfo().apiLevel, 3);

    // Start-up as the shell runs it: the platform's processors and command line.
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetActiveGfxDevice()->GetRenderer(), kGfxRendererGLES30);
    // Computed from the machine at hand: with one processor only the direct bit is expected, with
    // more the threaded bit joins it.
    EXPECT_EQ(GetGfxDeviceCreationFlags(), (GetCpuCount() > 1 ? kGfxCreateThreaded : 0) | kGfxCreateDirect);
    delete GetActiveGfxDevice();
    StoreProcessArguments(2, automated);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDeviceCreationFlags(), kGfxCreateDirect);
    EXPECT_EQ(GetGfxClientMode(), 0);
    delete GetActiveGfxDevice();
    SetActiveGfxDevice(nullptr);
    // TearDown does not touch the stored arguments or the selected level, so the test leaves a
    // plain command line and level 2 behind.
    StoreProcessArguments(1, plain);
    SetSelectedRenderingAPI(2);
}

// The counter is the process's: only a fresh process sees its first id.
TEST(TextureIdsIsolatedTest, TheFirstIdOfAProcessIsOne)
{
    RecordingGfxDevice device;
    EXPECT_EQ(device.CreateTextureID().m_ID, 1u);
}

// The first id is freed before the threads start. A set of 4000 distinct values shows that no id
// was given out twice, and the absence of the first id shows that freeing does not recycle it.
TEST(TextureIds, AreNeverZeroDistinctAcrossThreadsAndNeverReused)
{
    RecordingGfxDevice device;
    TextureID first = device.CreateTextureID();
    EXPECT_NE(first.m_ID, 0u) << "zero is no texture";
    device.FreeTextureID(first);

    const int kPerThread = 2000;
    std::vector<uint32_t> ids[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&device, &ids, t] {
            // Each thread appends to its own vector, so the id counter is what the two threads
            // contend for.
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID().m_ID);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint32_t> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kPerThread));
    EXPECT_EQ(all.count(first.m_ID), 0u);
    EXPECT_EQ(device.CreateBufferID() >= 1, true);
}

TEST(TextureIdMap, UnknownIsZeroAndTheLastRegistrationWins)
{
    RecordingGfxDevice device;
    TextureID id = device.CreateTextureID();
    // Zero means no native name, both before any registration and after DeleteTexture.
    EXPECT_EQ(device.GetNativeTextureName(id), 0u);
    device.RegisterNativeTexture(id, 0x100000007ull);
    device.RegisterNativeTexture(id, 0x200000009ull);
    EXPECT_EQ(device.GetNativeTextureName(id), 9u); // the low 32 bits of the second value
    device.DeleteTexture(id);
    EXPECT_EQ(device.GetNativeTextureName(id), 0u);
    // Many entries and erasures keep every other entry intact.
    std::vector<TextureID> ids;
    for (int i = 0; i < 500; ++i)
    {
        ids.push_back(device.CreateTextureID());
        device.RegisterNativeTexture(ids.back(), 1000 + i);
    }
    // Erases the even positions only: entry 4 must then read 0, while entry 3 still reads 1003.
    for (int i = 0; i < 500; i += 2)
        device.DeleteTexture(ids[i]);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(device.GetNativeTextureName(ids[i]), i % 2 == 0 ? 0u : static_cast<uint32_t>(1000 + i));
}
