// 3D placement: the rolloff callback, cone, spread and doppler.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <limits>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
std::atomic<float> g_LastDistance{-1};
std::atomic<float> g_Gain{1};
std::atomic<int> g_Calls{0};
std::atomic<bool> g_SawUserData{false};
int g_Marker = 0;

float RecordingRolloff(AudioKitChannel channel, float distance)
{
    g_LastDistance = distance;
    ++g_Calls;
    void* data = nullptr;
    // The callback may ask the kit about its channel (the engine maps it back to a source).
    if (channel.GetUserData(&data) == kAudioKitOk && data == &g_Marker)
        g_SawUserData = true;
    return g_Gain.load();
}

struct Scene
{
    CaptureKit kit;
    AudioKitChannel channel;

    explicit Scene(uint32_t mode, AudioKitVector position, std::vector<uint8_t> wav = OneSecondSine())
    {
        AudioKitSound* sound = kit.Load(wav, kAudioKitModeOpenMemory | kAudioKitModeCreateSample | mode);
        channel = kit.Play(sound, true);
        channel.Set3DAttributes(&position, nullptr);
        channel.SetUserData(&g_Marker);
    }

    std::vector<float> Run(unsigned int frames = 44100)
    {
        channel.SetPaused(false);
        return kit.Mix(frames);
    }
};
}

TEST(AudioKit3D, RolloffCallbackGetsTheDistanceAndItsGainApplies)
{
    g_Calls = 0;
    g_Gain = 0.25f;
    g_SawUserData = false;
    Scene scene(kAudioKitMode3D | kAudioKitMode3DCustomRolloff, {0, 0, 4});
    ASSERT_EQ(scene.kit.system->Set3DRolloffCallback(RecordingRolloff), kAudioKitOk);
    std::vector<float> out = scene.Run();
    EXPECT_GT(g_Calls.load(), 0);
    EXPECT_FLOAT_EQ(g_LastDistance.load(), 4.0f);
    EXPECT_TRUE(g_SawUserData.load());
    // Straight ahead: centred, a quarter of the full-scale RMS on both sides.
    EXPECT_NEAR(Rms(out.data(), 44100, 0), 0.25 * 0.70710678, 0.0025);
    EXPECT_NEAR(Rms(out.data(), 44100, 1), 0.25 * 0.70710678, 0.0025);
}

TEST(AudioKit3D, RolloffCallbackOnlyForCustomRolloffChannels)
{
    g_Calls = 0;
    g_Gain = 0.0f;
    Scene scene(kAudioKitMode3D, {0, 0, 0.5f});
    scene.kit.system->Set3DRolloffCallback(RecordingRolloff);
    std::vector<float> out = scene.Run(4410);
    EXPECT_EQ(g_Calls.load(), 0);
    // Inside the minimum distance the built-in rolloff leaves the level.
    EXPECT_NEAR(Rms(out.data(), 4410, 0), 0.70710678, 0.01);
}

TEST(AudioKit3D, BuiltInRolloffConeSpreadAndPan)
{
    const double full = 0.70710678;
    {
        SCOPED_TRACE("inverse distance: min 1 at distance 4 gives a quarter");
        Scene scene(kAudioKitMode3D, {0, 0, 4});
        std::vector<float> out = scene.Run(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), full / 4, 0.01 * full);
    }
    {
        SCOPED_TRACE("a source to the right is heard on the right only");
        Scene scene(kAudioKitMode3D, {1, 0, 0});
        std::vector<float> out = scene.Run(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 1), full, 0.01 * full);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), 0.0, 1e-6);
    }
    {
        SCOPED_TRACE("spread 180 centres it");
        Scene scene(kAudioKitMode3D, {1, 0, 0});
        scene.channel.Set3DSpread(180);
        std::vector<float> out = scene.Run(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), Rms(out.data(), 4410, 1), 1e-4);
    }
    {
        SCOPED_TRACE("pan level 0 makes it 2D again");
        Scene scene(kAudioKitMode3D, {10, 0, 0});
        scene.channel.Set3DPanLevel(0);
        std::vector<float> out = scene.Run(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), full, 0.01 * full);
        EXPECT_NEAR(Rms(out.data(), 4410, 1), full, 0.01 * full);
    }
    {
        SCOPED_TRACE("a cone facing away plays at its outside volume");
        Scene scene(kAudioKitMode3D, {0, 0, 1});
        AudioKitVector away{0, 0, 1};
        ASSERT_EQ(scene.channel.Set3DConeSettings(90, 180, 0.5f), kAudioKitOk);
        ASSERT_EQ(scene.channel.Set3DConeOrientation(&away), kAudioKitOk);
        std::vector<float> out = scene.Run(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), full / 2, 0.01 * full);
    }
}

TEST(AudioKit3D, DopplerRaisesThePitchOfAnApproachingSource)
{
    // Moving towards the listener at half the speed of sound doubles the rate.
    Scene scene(kAudioKitMode3D, {0, 0, 1}, MakeWav(std::vector<float>(44100, 0.5f), 1, kAudioKitSampleRate, 16));
    AudioKitVector position{0, 0, 1}, velocity{0, 0, -170};
    scene.channel.Set3DAttributes(&position, &velocity);
    std::vector<float> out = scene.Run(44100);
    size_t last = 0;
    for (size_t i = 0; i < 44100; ++i)
        if (out[2 * i] != 0.0f)
            last = i;
    EXPECT_NEAR(double(last), 22050.0, 2.0);
}

TEST(AudioKit3D, NonFiniteListenerOrSettingsAreRefusedAndLeaveTheMixAudible)
{
    // An infinite value in the doppler sum gives a rate of NaN, and a channel
    // whose position turned NaN would stay silent for good.
    const float inf = std::numeric_limits<float>::infinity();
    const AudioKitVector zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    struct Case
    {
        const char* what;
        bool listener;  // else the system's 3D settings
        AudioKitVector position, velocity;
        float dopplerScale, distanceFactor;
    };
    const Case cases[] = {
        {"listener at infinity", true, {inf, 0, 0}, zero, 1, 1},
        {"listener moving infinitely fast", true, zero, {inf, 0, 0}, 1, 1},
        {"infinite doppler scale", false, zero, zero, inf, 1},
        {"infinite distance factor", false, zero, zero, 1, inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene(kAudioKitMode3D | kAudioKitModeLoopNormal, {0, 0, 0.5f});
        int result = c.listener ? scene.kit.system->Set3DListenerAttributes(0, &c.position, &c.velocity, &forward, &up)
                              : scene.kit.system->Set3DSettings(c.dopplerScale, c.distanceFactor, 1);
        EXPECT_EQ(result, kAudioKitErrInvalidParam);
        scene.Run(4410);
        // Back to sound values: the loop plays on at full level.
        ASSERT_EQ(scene.kit.system->Set3DListenerAttributes(0, &zero, &zero, &forward, &up), kAudioKitOk);
        ASSERT_EQ(scene.kit.system->Set3DSettings(1, 1, 1), kAudioKitOk);
        std::vector<float> out = scene.kit.Mix(4410);
        EXPECT_NEAR(Rms(out.data(), 4410, 0), 0.70710678, 0.01);
    }
}

TEST(AudioKit3D, PlacesAndSpeedsNearTheFloatRangeKeepTheRateDefined)
{
    // Finite values whose sums pass the float range made the doppler ratio
    // infinity over infinity (or the direction infinity times zero): a rate
    // of NaN, read as a frame index, and a channel position of NaN for good.
    const float big = std::numeric_limits<float>::max();
    const AudioKitVector zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    struct Case
    {
        const char* what;
        AudioKitVector source, sourceVelocity, listener, listenerVelocity;
        float dopplerScale, distanceFactor;
    };
    const Case cases[] = {
        {"source and listener far out on either side", {3e38f, 0, 0}, zero, {-3e38f, 0, 0}, zero, 1, 1},
        {"a doppler scale near the float range", {0, 0, 2}, {0, 0, 10}, zero, {0, 0, 10}, big, 1},
        {"speeds along the line past the float range", {1, 1, 0}, {big, big, 0}, zero, {big, big, 0}, 1, 1},
        {"a distance factor near the float range", {0, 0, 2}, zero, zero, zero, 1, big},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene(kAudioKitMode3D | kAudioKitModeLoopNormal, c.source);
        ASSERT_EQ(scene.channel.Set3DAttributes(&c.source, &c.sourceVelocity), kAudioKitOk);
        ASSERT_EQ(scene.kit.system->Set3DListenerAttributes(0, &c.listener, &c.listenerVelocity, &forward, &up), kAudioKitOk);
        ASSERT_EQ(scene.kit.system->Set3DSettings(c.dopplerScale, c.distanceFactor, 1), kAudioKitOk);
        std::vector<float> out = scene.Run(4410);
        size_t notFinite = 0;
        for (float v : out)
            notFinite += std::isfinite(v) ? 0 : 1;
        EXPECT_EQ(notFinite, 0u);
        // Equal speeds on both sides, or none: no shift, one frame per frame.
        unsigned int position = 0;
        EXPECT_EQ(scene.channel.GetPosition(&position, kAudioKitTimePCM), kAudioKitOk);
        EXPECT_EQ(position, 4410u);
    }
}

TEST(AudioKit3D, AFastApproachingStreamDoesNotStallTheMix)
{
    // The top rate raised by doppler asks a block for more frames than the
    // stream's ring holds; the mix plays what there is instead of waiting
    // for frames the full ring cannot take.
    CaptureKit kit;
    AudioKitSound* stream = kit.Load(MakeWav(SineWave(440, 400000), 1, kAudioKitSampleRate, 16),
                                     kAudioKitModeOpenMemory | kAudioKitModeCreateStream | kAudioKitMode3D);
    ASSERT_NE(stream, nullptr);
    AudioKitChannel channel = kit.Play(stream, true);
    ASSERT_EQ(channel.SetFrequency(std::numeric_limits<float>::max()), kAudioKitOk);
    const AudioKitVector position{0, 0, 10}, velocity{0, 0, -300};
    ASSERT_EQ(channel.Set3DAttributes(&position, &velocity), kAudioKitOk);
    ASSERT_EQ(channel.Set3DDopplerLevel(5.0f), kAudioKitOk);
    ASSERT_EQ(channel.SetPaused(false), kAudioKitOk);

    const auto start = std::chrono::steady_clock::now();
    std::vector<float> out = kit.Mix(1024);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << "one block of the mix waited on the stream";
    EXPECT_GT(Rms(out.data(), 1024, 0), 0.0) << "the frames there were did not play";
    channel.Stop();
    stream->Release();
}

// At the top rate raised by doppler a block reads many times more of a stream
// than its ring holds (160 source frames to each frame mixed): the ring
// frees what the block has read as it goes, so the whole block plays, not
// only its first ring's worth.
TEST(AudioKit3D, AFastApproachingStreamFillsItsWholeBlock)
{
    for (const unsigned int block : {1024u, 16384u})
    {
        SCOPED_TRACE(block);
        AudioKitSystem* system = nullptr;
        ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
        ASSERT_EQ(system->SetOutput(kAudioKitOutputCapture), kAudioKitOk);
        ASSERT_EQ(system->SetDSPBufferSize(block, 4), kAudioKitOk);
        ASSERT_EQ(system->Init(16, 0, nullptr), kAudioKitOk);
        const unsigned int frames = 2 * block;
        const std::vector<uint8_t> wav = MakeWav(std::vector<float>(size_t(frames) * 160 + 44100, 0.5f), 1, kAudioKitSampleRate, 16);
        AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
        AudioKitSound* stream = nullptr;
        ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                      kAudioKitModeOpenMemory | kAudioKitModeCreateStream | kAudioKitMode3D, &info, &stream),
                  kAudioKitOk);
        AudioKitChannel channel;
        ASSERT_EQ(system->PlaySound(-1, stream, true, &channel), kAudioKitOk);
        ASSERT_EQ(channel.SetFrequency(std::numeric_limits<float>::max()), kAudioKitOk);
        const AudioKitVector position{0, 0, 1}, velocity{0, 0, -3000};
        ASSERT_EQ(channel.Set3DAttributes(&position, &velocity), kAudioKitOk);
        ASSERT_EQ(channel.Set3DDopplerLevel(5.0f), kAudioKitOk);
        ASSERT_EQ(channel.SetPaused(false), kAudioKitOk);

        std::vector<float> out(size_t(frames) * 2);
        ASSERT_EQ(system->MixFrames(frames, out.data()), kAudioKitOk);
        size_t silent = 0;
        for (unsigned int i = 0; i < frames; ++i)
            silent += std::fabs(out[2 * i]) < 0.01f ? 1 : 0;
        EXPECT_EQ(silent, 0u) << "frames of the blocks left silent";
        unsigned int played = 0;
        EXPECT_EQ(channel.GetPosition(&played, kAudioKitTimePCM), kAudioKitOk);
        EXPECT_EQ(played, frames * 160u);
        channel.Stop();
        stream->Release();
        system->Release();
    }
}
