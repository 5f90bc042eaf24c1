// The kit's own distance fade and reverb-zone reach at the ends of what their
// setters accept: a minimum of 0, a rolloff scale of 0, endless reaches.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <limits>
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
const float kDistanceLimitInf = std::numeric_limits<float>::infinity();
const AudioKitVector kDistanceLimitForward{0, 0, 1};
const AudioKitVector kDistanceLimitUp{0, 1, 0};

size_t DistanceLimitNotFinite(const std::vector<float>& out)
{
    size_t count = 0;
    for (float v : out)
        count += std::isfinite(v) ? 0 : 1;
    return count;
}

// A looping 3D sine at half volume heard through the kit's own fade (no
// rolloff callback), mixed with the same sine in 2D at a quarter volume.
std::vector<float> DistanceLimitFadedMix(float minDistance, float maxDistance, float rolloffScale, AudioKitVector source,
                                         AudioKitVector listener)
{
    CaptureKit kit;
    AudioKitSound* sound = kit.Load(OneSecondSine(), kAudioKitModeOpenMemory | kAudioKitModeCreateSample | kAudioKitMode3D |
                                                         kAudioKitModeLoopNormal);
    AudioKitChannel channel = kit.Play(sound, true);
    EXPECT_EQ(channel.SetVolume(0.5f), kAudioKitOk);
    EXPECT_EQ(channel.Set3DAttributes(&source, nullptr), kAudioKitOk);
    EXPECT_EQ(channel.Set3DMinMaxDistance(minDistance, maxDistance), kAudioKitOk);
    EXPECT_EQ(kit.system->Set3DSettings(1, 1, rolloffScale), kAudioKitOk);
    EXPECT_EQ(kit.system->Set3DListenerAttributes(0, &listener, nullptr, &kDistanceLimitForward, &kDistanceLimitUp), kAudioKitOk);
    AudioKitChannel companion =
        kit.Play(kit.Load(OneSecondSine(), kAudioKitModeOpenMemory | kAudioKitModeCreateSample | kAudioKitModeLoopNormal), true);
    EXPECT_EQ(companion.SetVolume(0.25f), kAudioKitOk);
    EXPECT_EQ(channel.SetPaused(false), kAudioKitOk);
    EXPECT_EQ(companion.SetPaused(false), kAudioKitOk);
    return kit.Mix(4410);
}

// A short 2D sine sent to one active zone around the origin, heard from
// `listener`; the output after the sine ended is the zone's tail.
double DistanceLimitZoneTail(float minDistance, float maxDistance, AudioKitVector listener)
{
    CaptureKit kit;
    AudioKitReverb* zone = nullptr;
    EXPECT_EQ(kit.system->CreateReverb(&zone), kAudioKitOk);
    const AudioKitVector at{0, 0, 0};
    EXPECT_EQ(zone->Set3DAttributes(&at, minDistance, maxDistance), kAudioKitOk);
    AudioKitReverbProperties properties{};
    properties.environment = -1;
    properties.decayTime = 2;
    properties.decayHFRatio = 0.8f;
    properties.diffusion = 100;
    properties.density = 100;
    properties.flags = 831;
    EXPECT_EQ(zone->SetProperties(&properties), kAudioKitOk);
    EXPECT_EQ(zone->SetActive(true), kAudioKitOk);
    EXPECT_EQ(kit.system->Set3DListenerAttributes(0, &listener, nullptr, &kDistanceLimitForward, &kDistanceLimitUp), kAudioKitOk);
    AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine(440, 4410)), true);
    AudioKitChannelReverb send{0, 0, 0, 0};
    EXPECT_EQ(channel.SetReverbProperties(&send), kAudioKitOk);
    EXPECT_EQ(channel.SetPaused(false), kAudioKitOk);
    std::vector<float> out = kit.Mix(44100);
    EXPECT_EQ(DistanceLimitNotFinite(out), 0u);
    return Rms(out.data() + 2 * 8820, 4410, 0);
}
} // namespace

TEST(AudioKitDistanceLimits, TheFadeOfAcceptedDistancesAndScalesIsANumberInTheMix)
{
    // min / (min + scale * (d - min)) is 0 / 0 with a minimum of 0 and a
    // scale (or product) of 0, and 0 * infinity at an endless distance: a NaN
    // gain that turned the whole mix into NaN, the other channel's part too.
    const double full = 0.70710678;
    struct Case
    {
        const char* what;
        float minDistance, maxDistance, rolloffScale;
        AudioKitVector source, listener;
        double fade;  // the 3D channel's distance gain
    };
    const Case cases[] = {
        {"no minimum and no rolloff: nothing fades", 0, 10, 0, {0, 0, 4}, {0, 0, 0}, 1},
        {"no rolloff at an endless distance: nothing fades", 1, kDistanceLimitInf, 0, {3e38f, 0, 0}, {-3e38f, 0, 0}, 1},
        {"no minimum and a rolloff too small to measure: silent", 0, 10, 1e-30f, {0, 0, 1e-20f}, {0, 0, 0}, 0},
        {"an endless distance and reach with a rolloff: silent", 1, kDistanceLimitInf, 1, {3e38f, 0, 0}, {-3e38f, 0, 0}, 0},
        {"a quarter at four times the minimum", 1, 10, 1, {0, 0, 4}, {0, 0, 0}, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> out = DistanceLimitFadedMix(c.minDistance, c.maxDistance, c.rolloffScale, c.source, c.listener);
        ASSERT_EQ(DistanceLimitNotFinite(out), 0u);
        // Both sines in phase and centred: their levels add.
        EXPECT_NEAR(Rms(out.data(), 4410, 0), (0.5 * c.fade + 0.25) * full, 0.01 * full);
    }
}

TEST(AudioKitDistanceLimits, AZoneOfEndlessReachReverbsWhereverTheListenerIs)
{
    // (max - d) / (max - min) is infinity over infinity for an endless zone:
    // it was passed over as if the listener were outside it.
    const AudioKitVector outsideTheMinimum{0, 0, 50};
    const double endless = DistanceLimitZoneTail(1, kDistanceLimitInf, outsideTheMinimum);
    EXPECT_GT(endless, 0.001);
    EXPECT_DOUBLE_EQ(endless, DistanceLimitZoneTail(1, FLT_MAX, outsideTheMinimum));
    // Beyond a finite reach there is still no tail.
    EXPECT_EQ(DistanceLimitZoneTail(1, 20, outsideTheMinimum), 0.0);
}
