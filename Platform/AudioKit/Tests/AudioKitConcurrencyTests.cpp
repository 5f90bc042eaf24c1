// The real-time mixer renders channels with the kit's lock released: sounds,
// groups and units that another thread releases meanwhile are freed only
// once the mixer is done with them, and every byte comes back.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
int ConcurrencyPassRead(AudioKitDSP*, float*, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * unsigned(channels); ++i)
        out[i] *= 0.5f;
    return kAudioKitOk;
}

// A kit mixing on its own real-time thread (the null output) in blocks of 256.
AudioKitSystem* ConcurrencyRealTimeKit(int channels)
{
    AudioKitSystem* system = nullptr;
    if (AudioKitSystemCreate(&system) != kAudioKitOk)
        return nullptr;
    if (system->SetOutput(kAudioKitOutputNoSound) != kAudioKitOk || system->SetDSPBufferSize(256, 4) != kAudioKitOk ||
        system->Init(channels, 0, nullptr) != kAudioKitOk)
    {
        system->Release();
        return nullptr;
    }
    return system;
}

// The WAV as a looping sample, or null.
AudioKitSound* ConcurrencyLoopingSound(AudioKitSystem* system, const std::vector<uint8_t>& wav)
{
    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    AudioKitSound* sound = nullptr;
    system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory | kAudioKitModeLoopNormal,
                        &info, &sound);
    return sound;
}

uint64_t ConcurrencyClock(AudioKitSystem* system)
{
    unsigned int high = 0, low = 0;
    system->GetDSPClock(&high, &low);
    return (uint64_t(high) << 32) | low;
}
}

TEST(AudioKitConcurrency, ReleasesWhileTheRealTimeMixerRunsAreSafeAndFreeEverything)
{
    const AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    {
        AudioKitSystem* system = ConcurrencyRealTimeKit(32);
        ASSERT_NE(system, nullptr);
        const std::vector<uint8_t> wav = OneSecondSine(440, 4410);
        auto clockNow = [&] { return ConcurrencyClock(system); };
        const uint64_t startClock = clockNow();
        int round = 0;
        // Go on until the mixer has run a good number of blocks alongside.
        while (round < 200 || clockNow() < startClock + 256 * 40)
        {
            ++round;
            AudioKitSound* sound = ConcurrencyLoopingSound(system, wav);
            ASSERT_NE(sound, nullptr);
            AudioKitChannelGroup* group = nullptr;
            ASSERT_EQ(system->CreateChannelGroup("churn", &group), kAudioKitOk);
            AudioKitDSPDescription description{};
            description.read = &ConcurrencyPassRead;
            AudioKitDSP* unit = nullptr;
            ASSERT_EQ(system->CreateDSP(&description, &unit), kAudioKitOk);
            ASSERT_EQ(group->AddDSP(unit), kAudioKitOk);
            AudioKitChannel channel;
            ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kAudioKitOk);
            channel.SetChannelGroup(group);
            channel.SetVolume(0.5f);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (round % 7)));
            // Released in a different order each round, while the mixer may be inside any of them.
            switch (round % 3)
            {
            case 0:
                sound->Release();
                unit->Release();
                group->Release();
                break;
            case 1:
                group->Release();
                sound->Release();
                unit->Release();
                break;
            default:
                unit->Release();
                group->Release();
                sound->Release();
            }
            if (round > 20000)
                break;
        }
        EXPECT_GE(clockNow(), startClock + 256 * 40) << "the mixer ran alongside";
        EXPECT_EQ(system->Release(), kAudioKitOk);
    }
    const AudioKitMemoryCounters after = AudioKitGetMemoryCounters();
    EXPECT_EQ(after.allocations - before.allocations, after.frees - before.frees) << "every block the kit took came back";
}

// Settings far faster than the real-time mixer's blocks: the command queue
// grows while a block is being mixed and reuses the segments the mixer hands
// back; every change arrives, in order, and the memory comes back at Close.
TEST(AudioKitConcurrency, SettingsFasterThanTheRealTimeMixerArriveInOrder)
{
    const AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    {
        AudioKitSystem* system = ConcurrencyRealTimeKit(16);
        ASSERT_NE(system, nullptr);
        AudioKitSound* sound = ConcurrencyLoopingSound(system, OneSecondSine(440, 4410));
        ASSERT_NE(sound, nullptr);
        AudioKitChannelGroup* group = nullptr;
        ASSERT_EQ(system->CreateChannelGroup("settings", &group), kAudioKitOk);
        std::vector<AudioKitChannel> channels(16);
        for (AudioKitChannel& channel : channels)
            ASSERT_EQ(system->PlaySound(-1, sound, false, &channel), kAudioKitOk);
        auto clockNow = [&] { return ConcurrencyClock(system); };
        const uint64_t startClock = clockNow();
        float lastVolume[16] = {};
        float lastGroupVolume = 1;
        int results = 0;
        // Go on until the mixer has run a good number of blocks alongside.
        for (int i = 0; i < 40000 || clockNow() < startClock + 256 * 40; ++i)
        {
            lastVolume[i % 16] = float(i % 1000) / 1000.0f;
            results |= channels[size_t(i % 16)].SetVolume(lastVolume[i % 16]);
            if (i % 64 == 0)
                results |= group->SetVolume(lastGroupVolume = float(i % 100) / 100.0f);
            if (i > 50000000)
                break;
        }
        EXPECT_GE(clockNow(), startClock + 256 * 40) << "the mixer ran alongside";
        EXPECT_EQ(results, 0);
        // The last change of each channel holds on the mixer's side; the group answers its last.
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(AudioKitGetChannelState(channels[size_t(c)]).volume, lastVolume[c]) << "channel " << c;
        float groupVolume = 0;
        ASSERT_EQ(group->GetVolume(&groupVolume), kAudioKitOk);
        EXPECT_EQ(groupVolume, lastGroupVolume);
        sound->Release();
        group->Release();
        ASSERT_EQ(system->Release(), kAudioKitOk);
    }
    const AudioKitMemoryCounters after = AudioKitGetMemoryCounters();
    EXPECT_EQ(after.allocations - before.allocations, after.frees - before.frees) << "every block the kit took came back";
}

// The mixer held inside a block, in the rolloff callback it makes for one
// channel: main-thread calls on the other channels never wait for it. What
// they change shows in the mix once it is let go.
namespace
{
struct ConcurrencyLatch
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    bool entered = false;
};
ConcurrencyLatch g_ConcurrencyLatch;

float ConcurrencyLatchedRolloff(AudioKitChannel, float)
{
    std::unique_lock<std::mutex> guard(g_ConcurrencyLatch.lock);
    g_ConcurrencyLatch.entered = true;
    g_ConcurrencyLatch.changed.notify_all();
    g_ConcurrencyLatch.changed.wait(guard, [] { return g_ConcurrencyLatch.open; });
    return 0.0f;  // the held channel itself stays silent
}

// A capture kit's block mixed on its own thread and held in the latch until
// Release.
class ConcurrencyHeldBlock
{
public:
    explicit ConcurrencyHeldBlock(AudioKitSystem* system) : m_Block(2 * 1024)
    {
        {
            std::lock_guard<std::mutex> guard(g_ConcurrencyLatch.lock);
            g_ConcurrencyLatch.open = false;
            g_ConcurrencyLatch.entered = false;
        }
        m_Mixer = std::thread([this, system] { system->MixFrames(1024, m_Block.data()); });
        std::unique_lock<std::mutex> guard(g_ConcurrencyLatch.lock);
        g_ConcurrencyLatch.changed.wait(guard, [] { return g_ConcurrencyLatch.entered; });
    }
    ~ConcurrencyHeldBlock() { Release(); }
    // Lets the block finish; true when it was still held until now.
    bool Release()
    {
        bool stillHeld = false;
        {
            std::lock_guard<std::mutex> guard(g_ConcurrencyLatch.lock);
            stillHeld = !g_ConcurrencyLatch.open;
            g_ConcurrencyLatch.open = true;
            g_ConcurrencyLatch.changed.notify_all();
        }
        if (m_Mixer.joinable())
            m_Mixer.join();
        return stillHeld;
    }

private:
    std::vector<float> m_Block;
    std::thread m_Mixer;
};

constexpr double kConcurrencyAmplitude = 0.2;

// A capture kit with a looping 440 Hz sine and one channel of it whose rolloff
// callback holds the mixer in the latch (silent itself).
struct ConcurrencyLatchedKit
{
    CaptureKit kit;
    AudioKitSound* sound = nullptr;
    AudioKitChannel held;
    ConcurrencyLatchedKit()
    {
        const std::vector<uint8_t> wav = MakeWav(
            SineWave(440, kAudioKitSampleRate, kAudioKitSampleRate, kConcurrencyAmplitude), 1, kAudioKitSampleRate, 16);
        sound = kit.Load(wav, kAudioKitModeOpenMemory | kAudioKitModeCreateSample | kAudioKitModeLoopNormal);
        EXPECT_EQ(kit.system->Set3DRolloffCallback(ConcurrencyLatchedRolloff), kAudioKitOk);
        held = kit.Play(sound);
        EXPECT_EQ(held.SetMode(kAudioKitMode3D | kAudioKitMode3DCustomRolloff), kAudioKitOk);
    }
};

// Runs calls on their own thread while the block is held, so that a call
// that waits fails the test instead of hanging it; true when they returned
// with the block still held (it is released either way).
bool ConcurrencyCallsReturnWhileHeld(ConcurrencyHeldBlock& held, const std::function<void()>& calls)
{
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread caller([&] {
        calls();
        std::lock_guard<std::mutex> guard(doneLock);
        done = true;
        doneChanged.notify_all();
    });
    bool returned = false;
    {
        std::unique_lock<std::mutex> guard(doneLock);
        returned = doneChanged.wait_for(guard, std::chrono::seconds(20), [&] { return done; });
    }
    const bool stillHeld = held.Release();
    caller.join();
    return returned && stillHeld;
}
}

TEST(AudioKitConcurrency, ChannelCallsReturnWhileTheMixerIsHeldInsideABlock)
{
    ConcurrencyLatchedKit latched;
    CaptureKit& kit = latched.kit;
    AudioKitSound* sound = latched.sound;
    constexpr double kAmplitude = kConcurrencyAmplitude;
    AudioKitChannel quietened = kit.Play(sound), stopped = kit.Play(sound), paused = kit.Play(sound);
    const std::vector<float> before = kit.Mix(4410);
    ASSERT_NEAR(Rms(before.data(), 4410, 0), 3 * kAmplitude * M_SQRT1_2, 0.01) << "three channels in phase";

    ConcurrencyHeldBlock block(kit.system);
    AudioKitChannel started;
    bool stoppedPlaying = true, startedPlaying = false;
    unsigned int startedAt = 1;
    int results = 0, playingCount = 0;
    const bool returned = ConcurrencyCallsReturnWhileHeld(block, [&] {
        const AudioKitVector place{0, 0, 0}, speed{0, 0, 0};
        // More changes than one segment of the command queue holds: the
        // queue grows rather than waiting for the held mixer to read it.
        for (int i = 0; i < 3 * 4096 + 100; ++i)
            results |= quietened.SetVolume(i % 2 ? 0.5f : 0.25f);
        results |= quietened.SetVolume(0.0f);
        results |= stopped.Stop();
        results |= paused.SetPaused(true);
        results |= kit.system->PlaySound(-1, sound, false, &started);
        results |= started.Set3DAttributes(&place, &speed);
        // A stopped channel's handle no longer resolves.
        if (stopped.IsPlaying(&stoppedPlaying) == kAudioKitErrInvalidHandle)
            stoppedPlaying = false;
        results |= started.IsPlaying(&startedPlaying);
        results |= started.GetPosition(&startedAt, kAudioKitTimePCM);
        results |= kit.system->GetChannelsPlaying(&playingCount);
    });
    EXPECT_TRUE(returned) << "the channel calls waited for the held mixer";
    EXPECT_EQ(results, 0);
    EXPECT_FALSE(stoppedPlaying);
    EXPECT_TRUE(startedPlaying);
    EXPECT_EQ(startedAt, 0u) << "a new play starts at the beginning";
    EXPECT_EQ(playingCount, 3) << "the held, the quietened and the new channel";
    EXPECT_GE(AudioKitCommandSegments(kit.system), 4u);

    // Let go, the mix shows them all: the new channel alone sounds.
    const std::vector<float> after = kit.Mix(4410);
    EXPECT_NEAR(Rms(after.data(), 4410, 0), kAmplitude * M_SQRT1_2, 0.01);
    EXPECT_NEAR(Rms(after.data(), 4410, 1), kAmplitude * M_SQRT1_2, 0.01);
    EXPECT_TRUE(AudioKitGetChannelState(paused).paused);
    EXPECT_EQ(AudioKitGetChannelState(quietened).volume, 0.0f);
    // What the mixer published of the block answers the position.
    unsigned int position = 0;
    ASSERT_EQ(started.GetPosition(&position, kAudioKitTimePCM), kAudioKitOk);
    EXPECT_EQ(double(position), std::floor(AudioKitGetChannelState(started).samplePosition));
    EXPECT_GE(position, 4410u);

    // A play the mixer ends at the sound's end stops counting and resolving.
    ASSERT_EQ(started.SetMode(kAudioKitModeLoopOff), kAudioKitOk);
    kit.Mix(kAudioKitSampleRate);
    bool playing = true;
    EXPECT_EQ(started.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    ASSERT_EQ(kit.system->GetChannelsPlaying(&playingCount), kAudioKitOk);
    EXPECT_EQ(playingCount, 2);
}

// Group, unit, reverb and system settings, like channel calls, return while
// the mixer is held inside a block; the getters answer what was set at once,
// and the next block mixes with all of it.
TEST(AudioKitConcurrency, GroupUnitReverbAndSystemSettingsReturnWhileTheMixerIsHeldInsideABlock)
{
    ConcurrencyLatchedKit latched;
    CaptureKit& kit = latched.kit;
    AudioKitSound* sound = latched.sound;
    constexpr double kAmplitude = kConcurrencyAmplitude;
    AudioKitChannelGroup *quiet = nullptr, *muted = nullptr, *filtered = nullptr;
    ASSERT_EQ(kit.system->CreateChannelGroup("quiet", &quiet), kAudioKitOk);
    ASSERT_EQ(kit.system->CreateChannelGroup("muted", &muted), kAudioKitOk);
    ASSERT_EQ(kit.system->CreateChannelGroup("filtered", &filtered), kAudioKitOk);
    AudioKitDSP* lowPass = nullptr;
    ASSERT_EQ(kit.system->CreateDSPByType(kAudioKitDSPLowPass, &lowPass), kAudioKitOk);
    ASSERT_EQ(filtered->AddDSP(lowPass), kAudioKitOk);
    ASSERT_EQ(lowPass->SetBypass(true), kAudioKitOk);
    AudioKitReverb* zone = nullptr;
    ASSERT_EQ(kit.system->CreateReverb(&zone), kAudioKitOk);
    kit.Play(sound);  // the master group's own
    for (AudioKitChannelGroup* group : {quiet, muted, filtered})
        ASSERT_EQ(kit.Play(sound).SetChannelGroup(group), kAudioKitOk);
    const std::vector<float> before = kit.Mix(4410);
    ASSERT_NEAR(Rms(before.data(), 4410, 0), 4 * kAmplitude * M_SQRT1_2, 0.02) << "four channels in phase";

    ConcurrencyHeldBlock block(kit.system);
    int results = 0;
    float volume = 1, cutoff = 0;
    bool bypass = true;
    AudioKitReverbProperties properties{};
    AudioKitReverbProperties hall{};
    hall.room = -100;
    hall.decayTime = 3.5f;
    hall.diffusion = 80;
    const AudioKitVector listener{1, 2, 3}, still{0, 0, 0}, forward{1, 0, 0}, up{0, 0, 1}, centre{5, 0, 0};
    const bool returned = ConcurrencyCallsReturnWhileHeld(block, [&] {
        results |= quiet->SetVolume(0.0f);
        results |= muted->SetMute(true);
        results |= lowPass->SetParameter(0, 10.0f);
        results |= lowPass->SetBypass(false);
        results |= zone->SetProperties(&hall);
        results |= zone->Set3DAttributes(&centre, 2, 20);
        results |= zone->SetActive(false);
        results |= kit.system->Set3DListenerAttributes(0, &listener, &still, &forward, &up);
        results |= kit.system->Set3DSettings(0.5f, 2.0f, 3.0f);
        results |= quiet->GetVolume(&volume);
        results |= lowPass->GetParameter(0, &cutoff);
        results |= lowPass->GetBypass(&bypass);
        results |= zone->GetProperties(&properties);
    });
    EXPECT_TRUE(returned) << "the settings waited for the held mixer";
    EXPECT_EQ(results, 0);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(cutoff, 10.0f);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(properties.room, -100);
    EXPECT_EQ(properties.decayTime, 3.5f);

    // Let go: the quiet and muted groups are silent and the filter takes the
    // 440 Hz tone away, so the master group's channel alone is heard.
    const std::vector<float> after = kit.Mix(4410);
    EXPECT_NEAR(Rms(after.data(), 4410, 0), kAmplitude * M_SQRT1_2, 0.01);
    EXPECT_NEAR(Rms(after.data(), 4410, 1), kAmplitude * M_SQRT1_2, 0.01);
    const AudioKitReverbState zoneState = AudioKitGetReverbState(zone);
    EXPECT_FALSE(zoneState.active);
    EXPECT_EQ(zoneState.position.x, 5.0f);
    EXPECT_EQ(zoneState.maxDistance, 20.0f);
    const AudioKitListenerState listenerState = AudioKitGetListenerState(kit.system);
    EXPECT_EQ(listenerState.position.z, 3.0f);
    EXPECT_EQ(listenerState.up.z, 1.0f);
    EXPECT_EQ(AudioKitGetSystemState(kit.system).rolloffScale, 3.0f);
    zone->Release();
    lowPass->Release();
    for (AudioKitChannelGroup* group : {quiet, muted, filtered})
        group->Release();
}

// Held inside a block twice, with more changes than two segments hold each
// time: the second time the queue fills the segments the mixer handed back
// after the first, and every change still arrives in order.
TEST(AudioKitConcurrency, TheQueueReusesTheSegmentsTheMixerHandsBack)
{
    ConcurrencyLatchedKit latched;
    CaptureKit& kit = latched.kit;
    AudioKitSound* sound = latched.sound;
    AudioKitChannel changed = kit.Play(sound);
    kit.Mix(1024);
    size_t segments[2] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        ConcurrencyHeldBlock block(kit.system);
        int results = 0;
        EXPECT_TRUE(ConcurrencyCallsReturnWhileHeld(block, [&] {
            for (int i = 0; i < 2 * 4096 + 10; ++i)
                results |= changed.SetVolume(float(i % 100) / 100.0f + float(pass) / 1000.0f);
        }));
        EXPECT_EQ(results, 0);
        kit.Mix(1024);  // drains what the held block left, handing the segments back
        segments[pass] = AudioKitCommandSegments(kit.system);
        EXPECT_EQ(AudioKitGetChannelState(changed).volume, float((2 * 4096 + 9) % 100) / 100.0f + float(pass) / 1000.0f);
    }
    EXPECT_GE(segments[0], 3u) << "grown while the mixer was held";
    EXPECT_EQ(segments[1], segments[0]) << "the second pass made no new segment";
}
