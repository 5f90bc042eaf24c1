// Effects with a history (filters, echo, chorus, reverb) after a block of samples
// that are not finite numbers, as a script filter may write them.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// The first block a unit reads is overwritten with this value; later blocks pass.
float g_EffectStateFirstBlockValue = 0;
int g_EffectStateReads = 0;

int OverwritesTheFirstBlock(AudioKitDSP*, float*, float* out, unsigned int length, int, int outChannels)
{
    if (g_EffectStateReads++ == 0)
        for (unsigned int i = 0; i < length * unsigned(outChannels); ++i)
            out[i] = g_EffectStateFirstBlockValue;
    return 0;
}

// Played as a channel's source: the bad block first, then a steady tone.
int SourceWithABadFirstBlock(AudioKitDSP*, float*, float* out, unsigned int length, int, int outChannels)
{
    const bool first = g_EffectStateReads++ == 0;
    for (unsigned int i = 0; i < length * unsigned(outChannels); ++i)
        out[i] = first ? g_EffectStateFirstBlockValue : (i % 64 < 32 ? 0.25f : -0.25f);
    return 0;
}

AudioKitDSP* EffectStateCustomUnit(CaptureKit& kit, AudioKitDSPReadCallback read)
{
    AudioKitDSPDescription description{};
    description.read = read;
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(kit.system->CreateDSP(&description, &dsp), kAudioKitOk);
    return dsp;
}

unsigned int EffectStateBlockLength(CaptureKit& kit)
{
    unsigned int length = 0;
    int count = 0;
    EXPECT_EQ(kit.system->GetDSPBufferSize(&length, &count), kAudioKitOk);
    return length;
}

struct EffectStateUnit
{
    const char* name;
    int type;
    struct Setting
    {
        int parameter;  // -1: none
        float value;
    } settings[3];
};

// A sine through a custom unit, then the effect, on the master group. The
// output after the first block.
std::vector<float> MixAfterAFirstBlockOf(const EffectStateUnit& unit, float firstBlock, unsigned int frames)
{
    g_EffectStateFirstBlockValue = firstBlock;
    g_EffectStateReads = 0;
    CaptureKit kit;
    AudioKitChannelGroup* master = nullptr;
    EXPECT_EQ(kit.system->GetMasterChannelGroup(&master), kAudioKitOk);
    EXPECT_EQ(master->AddDSP(EffectStateCustomUnit(kit, OverwritesTheFirstBlock)), kAudioKitOk);
    AudioKitDSP* effect = nullptr;
    EXPECT_EQ(kit.system->CreateDSPByType(unit.type, &effect), kAudioKitOk);
    for (const EffectStateUnit::Setting& setting : unit.settings)
        if (effect != nullptr && setting.parameter >= 0)
        {
            EXPECT_EQ(effect->SetParameter(setting.parameter, setting.value), kAudioKitOk);
        }
    EXPECT_EQ(master->AddDSP(effect), kAudioKitOk);
    kit.Play(kit.Load(OneSecondSine(440, int(frames) + kAudioKitSampleRate)));
    kit.Mix(EffectStateBlockLength(kit));
    return kit.Mix(frames);
}

// A unit played as a channel that sends to an active reverb zone around the
// listener. The output after the first block.
std::vector<float> ZoneMixAfterAFirstBlockOf(float firstBlock, unsigned int frames)
{
    g_EffectStateFirstBlockValue = firstBlock;
    g_EffectStateReads = 0;
    CaptureKit kit;
    AudioKitReverb* zone = nullptr;
    EXPECT_EQ(kit.system->CreateReverb(&zone), kAudioKitOk);
    AudioKitVector at{0, 0, 0};
    EXPECT_EQ(zone->Set3DAttributes(&at, 10, 20), kAudioKitOk);
    AudioKitReverbProperties properties{};
    properties.environment = -1;
    properties.decayTime = 0.1f;
    properties.decayHFRatio = 0.8f;
    properties.diffusion = 0;
    properties.density = 100;
    EXPECT_EQ(zone->SetProperties(&properties), kAudioKitOk);
    EXPECT_EQ(zone->SetActive(true), kAudioKitOk);
    AudioKitChannel channel;
    EXPECT_EQ(kit.system->PlayDSP(-1, EffectStateCustomUnit(kit, SourceWithABadFirstBlock), true, &channel), kAudioKitOk);
    AudioKitChannelReverb send{0, 0, 0, 0};
    EXPECT_EQ(channel.SetReverbProperties(&send), kAudioKitOk);
    EXPECT_EQ(channel.SetPaused(false), kAudioKitOk);
    kit.Mix(EffectStateBlockLength(kit));
    return kit.Mix(frames);
}

size_t EffectStateDifferences(const std::vector<float>& a, const std::vector<float>& b)
{
    size_t differences = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differences += std::memcmp(&a[i], &b[i], sizeof(float)) != 0 ? 1 : 0;
    return differences + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The reverb's room is raised from its silent default; its tail is short
// (the shortest decay, no diffusion).
const EffectStateUnit kEffectStateUnits[] = {
    {"low-pass", kAudioKitDSPLowPass, {{0, 2000}, {1, 10}, {-1, 0}}},
    {"high-pass", kAudioKitDSPHighPass, {{0, 300}, {-1, 0}, {-1, 0}}},
    {"echo", kAudioKitDSPEcho, {{0, 50}, {1, 0.9f}, {-1, 0}}},
    {"chorus", kAudioKitDSPChorus, {{-1, 0}, {-1, 0}, {-1, 0}}},
    {"reverb", kAudioKitDSPReverb, {{1, 0}, {3, 0.1f}, {9, 0}}},
};

const float kEffectStateNotFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
}

TEST(AudioKitEffectState, ABlockOfNaNOrInfinityIsSilenceAndTheHistoryGoesOn)
{
    // Without the bad block taken as silence, the history would hold the NaN
    // (an infinity turns into one) and the unit would give NaN, heard as
    // silence, from then on.
    const unsigned int frames = 22050;
    for (const EffectStateUnit& unit : kEffectStateUnits)
    {
        SCOPED_TRACE(unit.name);
        const std::vector<float> silent = MixAfterAFirstBlockOf(unit, 0.0f, frames);
        ASSERT_GT(Rms(silent.data(), frames, 0), 0.05);
        for (float bad : kEffectStateNotFinite)
        {
            SCOPED_TRACE(bad);
            EXPECT_EQ(EffectStateDifferences(MixAfterAFirstBlockOf(unit, bad, frames), silent), 0u);
        }
    }
}

TEST(AudioKitEffectState, TheZoneReverbTakesABlockOfNaNOrInfinityAsSilence)
{
    // The zone reverb adds to the master group: a NaN kept in its lines would
    // silence every source from then on.
    const unsigned int frames = 22050;
    const std::vector<float> silent = ZoneMixAfterAFirstBlockOf(0.0f, frames);
    ASSERT_GT(Rms(silent.data(), frames, 0), 0.1);
    for (float bad : kEffectStateNotFinite)
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(EffectStateDifferences(ZoneMixAfterAFirstBlockOf(bad, frames), silent), 0u);
    }
}

TEST(AudioKitEffectState, ReverbLinesSummingPastTheFloatRangeRingOutInsteadOfStaying)
{
    // Finite samples near the float range sum to an infinity in the reverb's
    // lines; kept there, it would turn to NaN and silence the unit for good.
    // Taken out, the huge tail saturates and then decays as any other.
    const unsigned int frames = 3 * kAudioKitSampleRate;
    const size_t lastHalfSecond = size_t(frames - kAudioKitSampleRate / 2);
    struct Case
    {
        const char* name;
        bool zone;
    };
    for (const Case& c : {Case{"reverb unit", false}, Case{"reverb zone", true}})
    {
        SCOPED_TRACE(c.name);
        auto mix = [&](float first) {
            return c.zone ? ZoneMixAfterAFirstBlockOf(first, frames) : MixAfterAFirstBlockOf(kEffectStateUnits[4], first, frames);
        };
        const std::vector<float> silent = mix(0.0f);
        const std::vector<float> huge = mix(FLT_MAX);
        const double heard = Rms(silent.data() + 2 * lastHalfSecond, kAudioKitSampleRate / 2, 0);
        ASSERT_GT(heard, 0.05);
        EXPECT_NEAR(Rms(huge.data() + 2 * lastHalfSecond, kAudioKitSampleRate / 2, 0), heard, 0.01);
    }
}
