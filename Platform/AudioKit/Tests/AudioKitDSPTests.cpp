// DSP units: built-in filters that process their parameters, bypass, and custom units.
#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// Renders one second of a sine through the unit that configure makes and returns the left
// channel's RMS. Each call builds its own kit, so no filter state carries from one measurement to
// the next. The block is interleaved stereo, hence the doubled offset: 8820 frames are skipped and
// the remaining 35280 measured.
double LevelThrough(AudioKitDSP* configure(AudioKitSystem*), double frequency, bool bypass = false)
{
    CaptureKit kit;
    AudioKitDSP* dsp = configure(kit.system);
    dsp->SetBypass(bypass);
    AudioKitChannelGroup* master = nullptr;
    kit.system->GetMasterChannelGroup(&master);
    EXPECT_EQ(master->AddDSP(dsp), kAudioKitOk);
    kit.Play(kit.Load(OneSecondSine(frequency)));
    std::vector<float> out = kit.Mix(44100);
    // Measure after the filter has settled.
    return Rms(out.data() + 2 * 8820, 44100 - 8820, 0);
}

// The unit comes back configured but attached to nothing; the caller adds it to a group of the
// same system.
AudioKitDSP* LowPass500(AudioKitSystem* system)
{
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(system->CreateDSPByType(kAudioKitDSPLowPass, &dsp), kAudioKitOk);
    EXPECT_EQ(dsp->SetParameter(0, 500), kAudioKitOk);
    EXPECT_EQ(dsp->SetParameter(1, 1), kAudioKitOk);
    return dsp;
}

AudioKitDSP* HighPass2000(AudioKitSystem* system)
{
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(system->CreateDSPByType(kAudioKitDSPHighPass, &dsp), kAudioKitOk);
    EXPECT_EQ(dsp->SetParameter(0, 2000), kAudioKitOk);
    return dsp;
}

// Relative to the RMS of a full-scale sine, 1/√2: an unchanged tone gives 0 dB and a level of
// 0.0707 gives -20. Silence gives minus infinity, which passes any upper bound, so the cut checks
// need the pass checks beside them.
double Decibels(double level) { return 20 * std::log10(level / 0.70710678); }

// Clears the first sample of each interleaved frame and leaves the others holding what the kit put
// there.
int ZeroLeft(AudioKitDSP*, float*, float* out, unsigned int length, int, int outChannels)
{
    for (unsigned int i = 0; i < length; ++i)
        out[i * unsigned(outChannels)] = 0;
    return 0;
}

int WritesNothing(AudioKitDSP*, float*, float*, unsigned int, int, int) { return 0; }

// Plain globals without a lock: the test reads them after Mix returns and expects the callback to
// run on the thread that called Mix.
std::thread::id g_ReadThread;
int g_Reads = 0;
int ToneSource(AudioKitDSP* dsp, float*, float* out, unsigned int length, int, int)
{
    g_ReadThread = std::this_thread::get_id();
    ++g_Reads;
    // Fills two channels per frame whatever the channel arguments say, so it suits stereo output
    // only. A constant 0.25 has an RMS of exactly 0.25.
    for (unsigned int i = 0; i < length * 2; ++i)
        out[i] = 0.25f;
    return 0;
}
}

TEST(AudioKitDSP, LowPassCutsHighAndPassesLow)
{
    EXPECT_LT(Decibels(LevelThrough(LowPass500, 5000)), -20.0);
    EXPECT_GT(Decibels(LevelThrough(LowPass500, 100)), -1.0);
    // With the line above, this holds the passed tone between about 0.63 and 0.79 RMS, so a filter
    // that boosts it fails too.
    EXPECT_LT(Decibels(LevelThrough(LowPass500, 100)), 1.0);
    EXPECT_LT(Decibels(LevelThrough(HighPass2000, 100)), -20.0);
    EXPECT_GT(Decibels(LevelThrough(HighPass2000, 10000)), -1.0);
}

TEST(AudioKitDSP, BypassLeavesTheBlockUntouched)
{
    std::vector<float> plain, bypassed;
    for (bool withUnit : {false, true})
    {
        CaptureKit kit;
        if (withUnit)
        {
            AudioKitDSP* dsp = LowPass500(kit.system);
            dsp->SetBypass(true);
            AudioKitChannelGroup* master = nullptr;
            kit.system->GetMasterChannelGroup(&master);
            master->AddDSP(dsp);
        }
        // A 5000 Hz tone is one this filter cuts by more than 20 dB, so a bypass that did not work
        // would show clearly.
        kit.Play(kit.Load(OneSecondSine(5000)));
        (withUnit ? bypassed : plain) = kit.Mix(8192);
    }
    // Compares bits, not values within a tolerance: even a rounding difference from passing
    // through the unit would fail.
    EXPECT_EQ(std::memcmp(plain.data(), bypassed.data(), plain.size() * sizeof(float)), 0);
}

TEST(AudioKitDSP, EveryBuiltInTypeProcessesItsParameters)
{
    struct Case
    {
        int type;
        int parameter;
        float value;
    };
    const Case cases[] = {{kAudioKitDSPEcho, 0, 100},    {kAudioKitDSPDistortion, 0, 0.9f},
                          {kAudioKitDSPChorus, 4, 20},   {kAudioKitDSPReverb, 1, 0},
                          {kAudioKitDSPLowPass, 0, 300}, {kAudioKitDSPHighPass, 0, 3000}};
    // The reference without a unit: half a second of tone, then silence to the end of the block.
    std::vector<float> dry;
    {
        CaptureKit kit;
        kit.Play(kit.Load(OneSecondSine(440, 22050)));
        dry = kit.Mix(44100);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CaptureKit kit;
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(kit.system->CreateDSPByType(c.type, &dsp), kAudioKitOk);
        ASSERT_EQ(dsp->SetParameter(c.parameter, c.value), kAudioKitOk);
        float value = 0;
        EXPECT_EQ(dsp->GetParameter(c.parameter, &value), kAudioKitOk);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(dsp->SetParameter(40, 0), kAudioKitErrInvalidParam);
        AudioKitChannelGroup* master = nullptr;
        kit.system->GetMasterChannelGroup(&master);
        master->AddDSP(dsp);
        kit.Play(kit.Load(OneSecondSine(440, 22050)));
        std::vector<float> wet = kit.Mix(44100);
        EXPECT_NE(std::memcmp(dry.data(), wet.data(), dry.size() * sizeof(float)), 0);
        // Echo, chorus and reverb tails ring on after the dry sound ended.
        if (c.type == kAudioKitDSPEcho || c.type == kAudioKitDSPReverb)
        {
            // Starts 50 frames after the tone's 22050 and covers 4000 frames, where the dry mix is
            // silent.
            EXPECT_GT(Rms(wet.data() + 2 * 22100, 4000, 0), 0.01);
        }
    }
    CaptureKit kit;
    AudioKitDSP* none = nullptr;
    EXPECT_EQ(kit.system->CreateDSPByType(99, &none), kAudioKitErrUnsupported);
}

TEST(AudioKitDSP, CustomUnitsGetTheInputAlreadyInTheOutput)
{
    struct Case
    {
        const char* name;
        AudioKitDSPReadCallback read;
        bool bypass;
        double left;
    };
    const double full = 0.70710678;
    // The second row shows that the output buffer arrives holding the input. The third would lose
    // its left channel if a bypassed unit were still called.
    const Case cases[] = {{"zeroing the left shows", ZeroLeft, false, 0.0},
                          {"writing nothing passes the block", WritesNothing, false, full},
                          {"bypassed", ZeroLeft, true, full}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CaptureKit kit;
        AudioKitDSPDescription description{};
        description.read = c.read;
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(kit.system->CreateDSP(&description, &dsp), kAudioKitOk);
        dsp->SetBypass(c.bypass);
        AudioKitChannelGroup* group = nullptr;
        kit.system->CreateChannelGroup("filtered", &group);
        group->AddDSP(dsp);
        // Started paused so that the channel is in the group before it can sound; frames mixed
        // earlier would miss the unit.
        AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine()), true);
        channel.SetChannelGroup(group);
        channel.SetPaused(false);
        std::vector<float> out = kit.Mix(44100);
        EXPECT_NEAR(Rms(out.data(), 44100, 0), c.left, 0.01);
        EXPECT_NEAR(Rms(out.data(), 44100, 1), full, 0.01);
    }
}

TEST(AudioKitDSP, UnitPlayedAsAChannelAndRemovedFromItsChain)
{
    CaptureKit kit;
    AudioKitDSPDescription description{};
    description.read = ToneSource;
    int owner = 0;
    description.userData = &owner;
    AudioKitDSP* dsp = nullptr;
    ASSERT_EQ(kit.system->CreateDSP(&description, &dsp), kAudioKitOk);
    void* data = nullptr;
    dsp->GetUserData(&data);
    EXPECT_EQ(data, &owner);
    AudioKitChannelGroup* master = nullptr;
    kit.system->GetMasterChannelGroup(&master);
    master->AddDSP(dsp);
    AudioKitChannel channel;
    // Cleared just before the play so that the count below covers this mix alone.
    g_Reads = 0;
    ASSERT_EQ(kit.system->PlayDSP(-1, dsp, true, &channel), kAudioKitOk);
    channel.SetPaused(false);
    std::vector<float> out = kit.Mix(4096);
    EXPECT_NEAR(Rms(out.data(), 4096, 0), 0.25, 1e-6);  // played once, not also as a filter of the master
    EXPECT_EQ(g_ReadThread, std::this_thread::get_id());  // the capture's mixer is its caller
    // One read per block of 1024 frames: 4096 / 1024 = 4. Running in the master's chain as well
    // would add further reads.
    EXPECT_EQ(g_Reads, 4);
    // Releasing the unit ends its channel.
    dsp->Release();
    bool playing = false;
    // The channel is a handle held by value, so it can still be asked once the unit is gone; the
    // error code is the answer checked, not the flag.
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
}
