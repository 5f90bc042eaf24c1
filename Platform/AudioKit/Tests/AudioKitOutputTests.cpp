// The real-time outputs (SDL2 device, null) and the WAV file sink.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
std::atomic<int> g_RolloffCalls{0};
std::atomic<int> g_ReadCalls{0};
std::mutex g_ThreadLock;
std::set<std::thread::id> g_CallbackThreads;

void NoteCallbackThread()
{
    std::lock_guard<std::mutex> guard(g_ThreadLock);
    g_CallbackThreads.insert(std::this_thread::get_id());
}

float CountingRolloff(AudioKitChannel, float)
{
    NoteCallbackThread();
    ++g_RolloffCalls;
    return 1.0f;
}

int CountingRead(AudioKitDSP*, float*, float*, unsigned int, int, int)
{
    NoteCallbackThread();
    ++g_ReadCalls;
    return 0;
}

bool WaitForClock(AudioKitSystem* system, uint64_t ticks, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (AudioKitGetSystemState(system).dspClock >= ticks && g_RolloffCalls.load() > 0 && g_ReadCalls.load() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// One mixer thread, not the caller's, runs every rolloff callback and DSP read.
void ExpectOneMixerThread(int output, const char* driver)
{
    if (driver)
        setenv("SDL_AUDIODRIVER", driver, 1);
    g_RolloffCalls = 0;
    g_ReadCalls = 0;
    {
        std::lock_guard<std::mutex> guard(g_ThreadLock);
        g_CallbackThreads.clear();
    }
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    ASSERT_EQ(system->SetOutput(output), kAudioKitOk);
    int drivers = 0;
    EXPECT_EQ(system->GetNumDrivers(&drivers), kAudioKitOk);
    EXPECT_GE(drivers, 1);
    ASSERT_EQ(system->Init(100, 0, nullptr), kAudioKitOk);
    AudioKitSystemState state = AudioKitGetSystemState(system);
    EXPECT_EQ(state.output, output == kAudioKitOutputNoSound ? kAudioKitOutputNoSound : kAudioKitOutputDevice);
    system->Set3DRolloffCallback(CountingRolloff);
    AudioKitDSPDescription description{};
    description.read = CountingRead;
    AudioKitDSP* dsp = nullptr;
    system->CreateDSP(&description, &dsp);
    AudioKitChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    master->AddDSP(dsp);
    std::vector<uint8_t> wav = OneSecondSine();
    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                  kAudioKitModeOpenMemory | kAudioKitMode3D | kAudioKitMode3DCustomRolloff | kAudioKitModeLoopNormal, &info, &sound),
              kAudioKitOk);
    AudioKitChannel channel;
    ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kAudioKitOk);
    EXPECT_TRUE(WaitForClock(system, 4 * 1024, 5000));
    // Manual mixing belongs to the capture and file sinks only.
    EXPECT_EQ(system->MixFrames(64, nullptr), kAudioKitErrBadCommand);
    EXPECT_EQ(system->Update(), kAudioKitOk);
    state = AudioKitGetSystemState(system);
    EXPECT_EQ(state.mixerThreadChanges, 0u);
    EXPECT_NE(state.mixerThread, std::this_thread::get_id());
    {
        std::lock_guard<std::mutex> guard(g_ThreadLock);
        EXPECT_EQ(g_CallbackThreads.size(), 1u);
        EXPECT_EQ(g_CallbackThreads.count(state.mixerThread), 1u);
    }
    EXPECT_EQ(system->Release(), kAudioKitOk);
}
}

TEST(AudioKitOutput, SdlDeviceMixesOnItsCallbackThread)
{
    ExpectOneMixerThread(kAudioKitOutputDevice, "dummy");
}

TEST(AudioKitOutput, AutoDetectOpensTheDevice)
{
    ExpectOneMixerThread(kAudioKitOutputAutoDetect, "dummy");
}

TEST(AudioKitOutput, NullOutputRunsInRealTime)
{
    ExpectOneMixerThread(kAudioKitOutputNoSound, nullptr);
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    system->SetOutput(kAudioKitOutputNoSound);
    ASSERT_EQ(system->Init(10, 0, nullptr), kAudioKitOk);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double mixed = double(AudioKitGetSystemState(system).dspClock) / kAudioKitSampleRate;
    // The clock follows the wall clock (within a few buffers), never ahead of it;
    // the lower bound leaves room for a loaded machine.
    EXPECT_GT(mixed, 0.03);
    EXPECT_LT(mixed, seconds + 0.1);
    system->Release();
}

TEST(AudioKitOutput, WithoutADeviceAutoDetectFallsBackToNoSound)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    int drivers = -1;
    EXPECT_EQ(system->GetNumDrivers(&drivers), kAudioKitOk);
    EXPECT_EQ(drivers, 0);
    system->SetOutput(kAudioKitOutputDevice);
    EXPECT_EQ(system->Init(10, 0, nullptr), kAudioKitErrOutputInit);
    system->SetOutput(kAudioKitOutputAutoDetect);
    ASSERT_EQ(system->Init(10, 0, nullptr), kAudioKitOk);
    EXPECT_EQ(AudioKitGetSystemState(system).output, kAudioKitOutputNoSound);
    system->Release();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(AudioKitOutput, WavFileSinkHoldsTheMix)
{
    // Unique per process: builds may run this test side by side.
    std::string path = testing::TempDir() + "audiokit-sink-" + std::to_string(getpid()) + ".wav";
    {
        AudioKitSystem* system = nullptr;
        ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
        system->SetOutput(kAudioKitOutputWavFile);
        EXPECT_EQ(system->Init(10, 0, nullptr), kAudioKitErrInvalidParam);  // no file named
        ASSERT_EQ(system->SetOutputFile(path.c_str()), kAudioKitOk);
        ASSERT_EQ(system->Init(10, 0, nullptr), kAudioKitOk);
        std::vector<uint8_t> wav = OneSecondSine();
        AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
        AudioKitSound* sound = nullptr;
        system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory, &info, &sound);
        AudioKitChannel channel;
        system->PlaySound(-1, sound, false, &channel);
        channel.SetPan(-1);
        ASSERT_EQ(system->MixFrames(30000, nullptr), kAudioKitOk);
        system->Release();
    }
    // Read it back through the kit: 30000 stereo float frames, the sine on the left.
    CaptureKit kit;
    AudioKitSound* written = nullptr;
    ASSERT_EQ(kit.system->CreateSound(path.c_str(), kAudioKitModeCreateSample, nullptr, &written), kAudioKitOk);
    unsigned int length = 0;
    written->GetLength(&length, kAudioKitTimePCM);
    EXPECT_EQ(length, 30000u);
    int format = 0, channels = 0;
    written->GetFormat(nullptr, &format, &channels, nullptr);
    EXPECT_EQ(format, kAudioKitFormatPCMFloat);
    EXPECT_EQ(channels, 2);
    kit.Play(written);
    std::vector<float> out = kit.Mix(30000);
    EXPECT_NEAR(Rms(out.data(), 30000, 0), 0.7071, 0.01);
    EXPECT_EQ(Rms(out.data(), 30000, 1), 0.0);
    std::remove(path.c_str());
}

namespace
{
// Caps the size of every file this process writes, as a full disk would,
// for one scope: writes past the cap fail (EFBIG) instead of raising SIGXFSZ.
class WavSinkFileSizeCap
{
public:
    explicit WavSinkFileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_SavedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_Saved;
        capped.rlim_cur = bytes;
        m_Capped = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~WavSinkFileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_SavedSignal);
    }
    bool Capped() const { return m_Capped; }

private:
    rlimit m_Saved{};
    void (*m_SavedSignal)(int) = SIG_DFL;
    bool m_Capped = false;
};

AudioKitSystem* WavSinkOn(const std::string& path)
{
    AudioKitSystem* system = nullptr;
    EXPECT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    EXPECT_EQ(system->SetOutput(kAudioKitOutputWavFile), kAudioKitOk);
    EXPECT_EQ(system->SetOutputFile(path.c_str()), kAudioKitOk);
    return system;
}
} // namespace

// A file that cannot even take its header (every write to /dev/full fails)
// is an output that could not be started, as a file that does not open.
TEST(AudioKitOutput, AWavFileThatRefusesItsHeaderFailsInit)
{
    AudioKitSystem* system = WavSinkOn("/dev/full");
    EXPECT_EQ(system->Init(10, 0, nullptr), kAudioKitErrOutputInit);
    EXPECT_EQ(system->MixFrames(1024, nullptr), kAudioKitErrUninitialized);
    EXPECT_EQ(system->Release(), kAudioKitOk);
}

// The disk fills up during the mix: MixFrames and the close say so, and the
// header claims only the frames the file holds, so it still reads back whole.
TEST(AudioKitOutput, AWavFileThatFillsUpReportsItAndClaimsOnlyWhatItHolds)
{
    const std::string path = testing::TempDir() + "audiokit-full-" + std::to_string(getpid()) + ".wav";
    constexpr unsigned kFramesThatFit = 5000;
    {
        // One float past the last whole frame: a cut frame is not claimed.
        WavSinkFileSizeCap cap(44 + kFramesThatFit * 8 + 4);
        ASSERT_TRUE(cap.Capped());
        AudioKitSystem* system = WavSinkOn(path);
        ASSERT_EQ(system->Init(10, 0, nullptr), kAudioKitOk);
        EXPECT_EQ(system->MixFrames(2048, nullptr), kAudioKitOk) << "still room";
        std::vector<float> out(30000 * 2, 1.0f);
        EXPECT_EQ(system->MixFrames(30000, out.data()), kAudioKitErrOutputDriver);
        EXPECT_EQ(out[0], 0.0f) << "the caller still gets the mix";
        EXPECT_EQ(system->MixFrames(1024, nullptr), kAudioKitErrOutputDriver) << "the file stays short";
        EXPECT_EQ(system->Close(), kAudioKitErrOutputDriver);
        EXPECT_EQ(system->Release(), kAudioKitOk) << "the failure was said once, at the close";
    }
    CaptureKit kit;
    AudioKitSound* written = nullptr;
    ASSERT_EQ(kit.system->CreateSound(path.c_str(), kAudioKitModeCreateSample, nullptr, &written), kAudioKitOk);
    unsigned int length = 0;
    written->GetLength(&length, kAudioKitTimePCM);
    EXPECT_EQ(length, kFramesThatFit);
    std::remove(path.c_str());
}

namespace
{
std::atomic<int> g_DeviceChanges{0};

// What the engine's audio manager does on a device change: follow the default device.
int FollowDefaultDevice(AudioKitSystem* system, int type, void*, void*)
{
    if (type != 0)
        return kAudioKitOk;
    ++g_DeviceChanges;
    int drivers = 0;
    system->GetNumDrivers(&drivers);
    return drivers > 0 ? system->SetDriver(0) : kAudioKitOk;
}
}

// SDL announces the devices present when its audio starts as arrivals; they
// are no change of the device, so the device opened at Init stays open
// through every update (frames) and closes once, at Release.
TEST(AudioKitOutput, TheDeviceOpensOnceAndStaysOpenThroughUpdates)
{
    const std::string diskFile = testing::TempDir() + "audiokit-disk-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (const char* driver : {"dummy", "disk"})
    {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        g_DeviceChanges = 0;
        AudioKitSystem* system = nullptr;
        ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
        ASSERT_EQ(system->SetOutput(kAudioKitOutputAutoDetect), kAudioKitOk);
        ASSERT_EQ(system->SetCallback(&FollowDefaultDevice), kAudioKitOk);
        ASSERT_EQ(system->Init(100, 0, nullptr), kAudioKitOk);
        ASSERT_EQ(AudioKitGetSystemState(system).output, kAudioKitOutputDevice);
        for (int frame = 0; frame < 20; ++frame)
        {
            EXPECT_EQ(system->Update(), kAudioKitOk);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        AudioKitSystemState state = AudioKitGetSystemState(system);
        EXPECT_EQ(g_DeviceChanges.load(), 0) << "no device came or went";
        EXPECT_EQ(state.outputOpens, 1u);
        EXPECT_EQ(state.outputCloses, 0u);
        EXPECT_EQ(system->Close(), kAudioKitOk);
        EXPECT_EQ(AudioKitGetSystemState(system).outputCloses, 1u);
        EXPECT_EQ(system->Release(), kAudioKitOk);
    }
    std::remove(diskFile.c_str());
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
