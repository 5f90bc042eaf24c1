// What the capture sink hears: levels, pan, rate, schedules, loops and groups.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// A mono 16-bit WAV of one constant value: every mixed sample shows where it plays.
std::vector<uint8_t> ConstantWav(float value, int frames)
{
    // Stored at 16 bits, so a value comes back to the nearest step, not exactly. Checks on it need
    // a small tolerance.
    return MakeWav(std::vector<float>(size_t(frames), value), 1, kAudioKitSampleRate, 16);
}

// Looks at the left channel alone and answers in frames, not floats: {0, 1, 0.5, 0} gives 1,
// because frame 0 is zero on the left. Silence gives the frame count, one past the last index, so
// it can't be mistaken for a real position.
size_t FirstNonZero(const std::vector<float>& stereo)
{
    for (size_t i = 0; i < stereo.size() / 2; ++i)
        if (stereo[2 * i] != 0.0f)
            return i;
    return stereo.size() / 2;
}

// Also left channel only. The index runs one above the frame it tests because a size_t can't go
// below zero to end a downward loop. Silence gives 0, the same answer as a sound in frame 0 alone,
// so callers need another check where that matters.
size_t LastNonZero(const std::vector<float>& stereo)
{
    for (size_t i = stereo.size() / 2; i > 0; --i)
        if (stereo[2 * (i - 1)] != 0.0f)
            return i - 1;
    return 0;
}
}

TEST(AudioKitMix, FullScaleSineHasItsRmsAndExactLength)
{
    CaptureKit kit;
    AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine()));
    // A tenth of a second more than the sound lasts, so the mix passes its end and the tail can be
    // checked for silence.
    std::vector<float> out = kit.Mix(44100 + 4410);
    // A full-scale sine has an RMS of 1 / sqrt(2), and 0.0071 is one percent of it. The mono sound
    // reaches both sides at full level.
    EXPECT_NEAR(Rms(out.data(), 44100, 0), 0.70710678, 0.0071);
    EXPECT_NEAR(Rms(out.data(), 44100, 1), 0.70710678, 0.0071);
    // Nothing after the sound's last sample, and the channel has ended.
    EXPECT_EQ(Rms(out.data() + 2 * 44100, 4410, 0), 0.0);
    // The last possible index is 44099, so this leaves nine frames of slack for samples at the end
    // that are zero themselves.
    EXPECT_GE(LastNonZero(out), 44090u);
    bool playing = false;
    // An ended channel answers with an invalid handle, not with success and false, so the flag
    // itself says nothing here.
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    bool paused = false;
    EXPECT_EQ(channel.GetPaused(&paused), kAudioKitErrInvalidHandle);
}

// The level on a side is the sine's RMS times the channel volume, both group volumes and that
// side's share of the pan. With 0.5 on each group it is 0.7071 * 0.5 * 0.5, about 0.177. Pan 0
// leaves both sides at full level, with no drop at the centre.
TEST(AudioKitMix, VolumePanAndGroupVolumesScaleTheSignal)
{
    struct Case
    {
        const char* name;
        float channelVolume;
        float pan;
        float outerGroup;
        float innerGroup;
        double left;
        double right;
    };
    const double full = 0.70710678;
    const Case cases[] = {
        {"plain", 1, 0, 1, 1, full, full},
        {"volume 0.5 halves", 0.5f, 0, 1, 1, full / 2, full / 2},
        {"groups multiply down the tree", 1, 0, 0.5f, 0.5f, full / 4, full / 4},
        {"group and channel volume", 0.5f, 0, 1, 0.5f, full / 4, full / 4},
        {"pan -1 silences the right", 1, -1, 1, 1, full, 0},
        {"pan +1 silences the left", 1, 1, 1, 1, 0, full},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CaptureKit kit;
        // The channel sits in inner, inner in outer and outer in the master group, so a volume set
        // on outer reaches the channel only if it is passed down through inner.
        AudioKitChannelGroup *outer = nullptr, *inner = nullptr, *master = nullptr;
        ASSERT_EQ(kit.system->CreateChannelGroup("outer", &outer), kAudioKitOk);
        ASSERT_EQ(kit.system->CreateChannelGroup("inner", &inner), kAudioKitOk);
        ASSERT_EQ(kit.system->GetMasterChannelGroup(&master), kAudioKitOk);
        ASSERT_EQ(master->AddGroup(outer), kAudioKitOk);
        ASSERT_EQ(outer->AddGroup(inner), kAudioKitOk);
        outer->SetVolume(c.outerGroup);
        inner->SetVolume(c.innerGroup);
        // Started paused so that the group, volume and pan are in place before the first frame is
        // mixed. A frame played at the default level would shift the RMS.
        AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine()), true);
        ASSERT_EQ(channel.SetChannelGroup(inner), kAudioKitOk);
        ASSERT_EQ(channel.SetVolume(c.channelVolume), kAudioKitOk);
        ASSERT_EQ(channel.SetPan(c.pan), kAudioKitOk);
        ASSERT_EQ(channel.SetPaused(false), kAudioKitOk);
        std::vector<float> out = kit.Mix(44100);
        // The tolerance is a fixed amount, not a share of the expected level, so it also works for
        // the silent side of the pan rows, where the expected level is 0.
        EXPECT_NEAR(Rms(out.data(), 44100, 0), c.left, 0.01 * full);
        EXPECT_NEAR(Rms(out.data(), 44100, 1), c.right, 0.01 * full);
    }
}

// At two source frames for each output frame, 44100 frames last 22050, so the last one heard is
// 22049. A constant sound has no zero crossings that could hide where it ends.
TEST(AudioKitMix, DoubleFrequencyHalvesTheDuration)
{
    CaptureKit kit;
    AudioKitChannel channel = kit.Play(kit.Load(ConstantWav(0.5f, 44100)), true);
    ASSERT_EQ(channel.SetFrequency(2 * 44100.0f), kAudioKitOk);
    channel.SetPaused(false);
    std::vector<float> out = kit.Mix(44100);
    EXPECT_NEAR(double(LastNonZero(out)), 22049.0, 1.0);
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
}

// Delays are times on the DSP clock, given as the high and low halves of a 64-bit frame count. The
// clock of a new kit starts at 0, so clock values and indices into this mix are the same. The
// start is inclusive and the end exclusive: 66150 is the first frame heard and 99999 the last.
TEST(AudioKitMix, StartAndEndDelaysAreSampleExact)
{
    CaptureKit kit;
    // Three seconds are 132300 frames. Begun at 66150 they would run well past 100000, so it is
    // the end delay and not the end of the sound that stops the channel.
    AudioKitChannel channel = kit.Play(kit.Load(ConstantWav(0.5f, 44100 * 3)), true);
    ASSERT_EQ(channel.SetDelay(kAudioKitDelayStart, 0, 66150), kAudioKitOk);
    ASSERT_EQ(channel.SetDelay(kAudioKitDelayEnd, 0, 100000), kAudioKitOk);
    // The high half starts as 1 so that reading 0 back proves it was written.
    unsigned int high = 1, low = 0;
    EXPECT_EQ(channel.GetDelay(kAudioKitDelayStart, &high, &low), kAudioKitOk);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 66150u);
    channel.SetPaused(false);
    std::vector<float> out = kit.Mix(120000);
    EXPECT_EQ(FirstNonZero(out), 66150u);
    EXPECT_EQ(LastNonZero(out), 99999u);
    EXPECT_NEAR(out[2 * 66150], 0.5f, 1e-4);
    // The end delay stopped the channel: its handle is gone.
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    unsigned int clockHigh = 0, clockLow = 0;
    kit.system->GetDSPClock(&clockHigh, &clockLow);
    // The clock counts mixed frames, whether or not a channel was sounding: it stands at 120000
    // although the sound stopped at 100000.
    EXPECT_EQ((uint64_t(clockHigh) << 32) | clockLow, 120000u);
}

TEST(AudioKitMix, LoopWrapsSampleContinuously)
{
    CaptureKit kit;
    const int frames = 1000;
    // Neighbouring ramp values differ by 0.0018, about 59 steps of 16 bits, so a frame dropped or
    // repeated at the wrap changes the values compared.
    std::vector<float> ramp(frames);
    for (int i = 0; i < frames; ++i)
        ramp[size_t(i)] = -0.9f + 1.8f * i / frames;
    AudioKitSound* sound = kit.Load(MakeWav(ramp, 1, kAudioKitSampleRate, 16));
    AudioKitChannel channel = kit.Play(sound, true);
    // The sound was loaded without a loop mode; setting it on the channel is enough to make this
    // play loop.
    ASSERT_EQ(channel.SetMode(kAudioKitModeLoopNormal), kAudioKitOk);
    channel.SetPaused(false);
    std::vector<float> out = kit.Mix(3500);
    // The first pass is the reference for the later ones: frame 2345 must equal frame 345 exactly.
    // A blend across the seam or a gap of one frame would fail.
    for (int i = 0; i < 3500; ++i)
        ASSERT_EQ(out[2 * size_t(i)], out[2 * size_t(i % frames)]) << i;
    unsigned int position = 0;
    EXPECT_EQ(channel.GetPosition(&position, kAudioKitTimePCM), kAudioKitOk);
    // 3500 frames are three whole passes and 500 frames of the fourth. The position is counted
    // within the sound, not from the start of play.
    EXPECT_EQ(position, 500u);
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitOk);
    EXPECT_TRUE(playing);
}

TEST(AudioKitMix, StreamLoopsAndASecondPlayTakesTheStream)
{
    CaptureKit kit;
    std::vector<float> ramp(3000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -0.9f + 1.8f * float(i) / 3000.0f;
    AudioKitSound* stream = kit.Load(MakeWav(ramp, 1, kAudioKitSampleRate, 16), kAudioKitModeOpenMemory | kAudioKitModeCreateStream);
    AudioKitSound* sample = kit.Load(MakeWav(ramp, 1, kAudioKitSampleRate, 16));
    AudioKitChannel streamed = kit.Play(stream, true);
    streamed.SetMode(kAudioKitModeLoopNormal);
    streamed.SetPaused(false);
    AudioKitChannel reference = kit.Play(sample, true);
    reference.SetMode(kAudioKitModeLoopNormal);
    // Panned hard to opposite sides, the mono sounds don't mix: each left float comes from the
    // stream and each right float from the sample. The pans must be set before the mix, or both
    // sounds would be on both sides.
    reference.SetPan(1);
    streamed.SetPan(-1);
    reference.SetPaused(false);
    // 7000 frames take the 3000-frame stream round its end twice, so the comparison covers its
    // rewinding as well as its decoding.
    std::vector<float> out = kit.Mix(7000);
    for (size_t i = 0; i < 7000; ++i)
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;  // the stream plays what the sample plays

    // A stream feeds one channel at a time. Playing it again ends the channel that had it, and the
    // old handle turns invalid.
    AudioKitChannel second = kit.Play(stream);
    bool playing = false;
    EXPECT_EQ(streamed.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    EXPECT_EQ(second.IsPlaying(&playing), kAudioKitOk);
}

TEST(AudioKitMix, TwoCaptureRunsGiveIdenticalBytes)
{
    // Each run builds its own kit, sounds and effect, so equal output also means that nothing
    // carries over from one kit to the next.
    auto run = [] {
        CaptureKit kit;
        AudioKitSound* sine = kit.Load(OneSecondSine(330));
        AudioKitSound* ogg = kit.Load(EncodeOggVorbis(SineWave(220, 30000), 1, 44100),
                                      kAudioKitModeOpenMemory | kAudioKitModeCreateStream | kAudioKitMode3D);
        AudioKitDSP* echo = nullptr;
        kit.system->CreateDSPByType(kAudioKitDSPEcho, &echo);
        AudioKitChannelGroup* master = nullptr;
        kit.system->GetMasterChannelGroup(&master);
        master->AddDSP(echo);
        AudioKitChannel a = kit.Play(sine, true);
        // Off the output rate on purpose: about 1.13 source frames for each output frame, so the
        // result depends on interpolation and on how the fractional position adds up.
        a.SetFrequency(50000);
        a.SetPan(0.3f);
        a.SetPaused(false);
        AudioKitChannel b = kit.Play(ogg, true);
        AudioKitVector position{3, 0, 2};
        b.Set3DAttributes(&position, nullptr);
        b.SetPaused(false);
        return kit.Mix(50000);
    };
    std::vector<float> first = run();
    std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    // Compares bits rather than values, so even a zero of the other sign counts as a difference.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // Two silent runs would be identical too; this makes sure there was something to compare.
    EXPECT_GT(Rms(first.data(), 50000, 0), 0.1);
}

TEST(AudioKitMix, PriorityStealingTakesTheLeastImportantChannel)
{
    CaptureKit kit;
    AudioKitSound* sound = kit.Load(OneSecondSine());
    std::vector<AudioKitChannel> channels;
    // A hundred plays take up the channels there are, so the next one has to steal or fail.
    for (int i = 0; i < 100; ++i)
        channels.push_back(kit.Play(sound));
    // A larger number means less important, so this makes channel 37 the one to give up.
    ASSERT_EQ(channels[37].SetPriority(200), kAudioKitOk);
    AudioKitChannel extra;
    ASSERT_EQ(kit.system->PlaySound(-1, sound, false, &extra), kAudioKitOk);
    bool playing = false;
    EXPECT_EQ(channels[37].IsPlaying(&playing), kAudioKitErrInvalidHandle);
    for (int i = 0; i < 100; ++i)
    {
        if (i != 37)
        {
            EXPECT_EQ(channels[size_t(i)].IsPlaying(&playing), kAudioKitOk) << i;
        }
    }
    EXPECT_EQ(extra.IsPlaying(&playing), kAudioKitOk);

    // When every channel matters more than the new sound, the play fails.
    for (int i = 0; i < 100; ++i)
        if (i != 37)
            channels[size_t(i)].SetPriority(0);
    // The stolen place now belongs to this channel, so it needs the top priority as well;
    // otherwise the next play could take it. Index 37 was left out above because its handle is
    // already dead.
    extra.SetPriority(0);
    AudioKitChannel refused;
    EXPECT_EQ(kit.system->PlaySound(-1, sound, false, &refused), kAudioKitErrChannelAlloc);
}

TEST(AudioKitMix, ChannelStateAnswersAndUserData)
{
    CaptureKit kit;
    AudioKitSound* sound = kit.Load(OneSecondSine());
    AudioKitChannel channel = kit.Play(sound, true);
    bool paused = false;
    EXPECT_EQ(channel.GetPaused(&paused), kAudioKitOk);
    EXPECT_TRUE(paused);
    int marker = 0;
    channel.SetUserData(&marker);
    void* data = nullptr;
    channel.GetUserData(&data);
    EXPECT_EQ(data, &marker);
    AudioKitSound* current = nullptr;
    channel.GetCurrentSound(&current);
    EXPECT_EQ(current, sound);
    // Works on a paused channel and shows at once, without a mix between: 22050 frames at 44100 Hz
    // read back as 500 ms.
    EXPECT_EQ(channel.SetPosition(22050, kAudioKitTimePCM), kAudioKitOk);
    unsigned int ms = 0;
    channel.GetPosition(&ms, kAudioKitTimeMilliseconds);
    EXPECT_EQ(ms, 500u);
    // The sound has 44100 frames, so a position of 50000 lies past its end and is refused.
    EXPECT_EQ(channel.SetPosition(50000, kAudioKitTimePCM), kAudioKitErrInvalidPosition);
    EXPECT_EQ(channel.SetPan(2), kAudioKitErrInvalidParam);
    EXPECT_EQ(channel.Stop(), kAudioKitOk);
    EXPECT_EQ(channel.Stop(), kAudioKitErrInvalidHandle);
    // A released sound's channels end with it.
    AudioKitChannel other = kit.Play(sound);
    // The sound pointer must not be used after this. The channel playing it becomes invalid
    // without waiting for a mix.
    sound->Release();
    EXPECT_EQ(other.GetPaused(&paused), kAudioKitErrInvalidHandle);
    // A channel that was never played answers like one that has ended, so calling it is harmless.
    AudioKitChannel none;
    EXPECT_EQ(none.Stop(), kAudioKitErrInvalidHandle);
}

TEST(AudioKitMix, StreamsStartAtTheirInitialSeekPosition)
{
    CaptureKit kit;
    std::vector<float> ramp(3000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -0.9f + 1.8f * float(i) / 3000.0f;
    std::vector<uint8_t> wav = MakeWav(ramp, 1, kAudioKitSampleRate, 16);
    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    // Counted in frames here: the stream must match a sample that was moved to PCM position 1000.
    info.initialSeekPosition = 1000;
    AudioKitSound* stream = nullptr;
    ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory | kAudioKitModeCreateStream, &info, &stream),
              kAudioKitOk);
    AudioKitSound* sample = kit.Load(wav);
    AudioKitChannel a = kit.Play(stream, true);
    AudioKitChannel b = kit.Play(sample, true);
    b.SetPosition(1000, kAudioKitTimePCM);
    // Hard left and hard right again, so each frame holds the stream and the sample side by side.
    a.SetPan(-1);
    b.SetPan(1);
    a.SetPaused(false);
    b.SetPaused(false);
    std::vector<float> out = kit.Mix(2500);
    for (size_t i = 0; i < 2500; ++i)
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
    // Frame 1000 of the ramp is about -0.3. Without this check, two silent sounds would pass the
    // comparison above.
    EXPECT_NE(out[0], 0.0f);
    EXPECT_EQ(out[2 * 2000], 0.0f);  // both ended after 2000 frames
}

// Sounds that sum past full scale saturate at it, with their sign: the mix
// never wraps round to the other side, and a sum under full scale passes as
// it is.
TEST(AudioKitMix, SumsPastFullScaleSaturate)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        float expected;
    };
    // The limit applies to the finished sum, not to each addition. In the last row 0.9 + 0.9 - 0.9
    // is 0.9; clamped after each sound it would go from 1.0 to 0.1.
    const Case cases[] = {
        {"under full scale", {0.25f, 0.5f}, 0.75f},
        {"just past it", {0.5f, 0.5f, 0.25f}, 1.0f},
        {"far past it", {0.9f, 0.9f, 0.9f, 0.9f}, 1.0f},
        {"far past it below", {-0.9f, -0.9f, -0.9f}, -1.0f},
        {"opposite signs cancelling", {0.9f, 0.9f, -0.9f}, 0.9f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CaptureKit kit;
        // Each sound is twice as long as the mix, so none ends within it and the sum stays
        // constant.
        for (float value : c.values)
            kit.Play(kit.Load(ConstantWav(value, 4096)));
        std::vector<float> out = kit.Mix(2048);
        // As the sum is constant, the lowest and the highest sample must both be the expected
        // value. One wrapped or missing frame moves one of them.
        float lowest = out[0], highest = out[0];
        for (float v : out)
            lowest = std::min(lowest, v), highest = std::max(highest, v);
        // The 16-bit WAV holds each value to 1/32768.
        EXPECT_NEAR(lowest, c.expected, 0.0005f);
        EXPECT_NEAR(highest, c.expected, 0.0005f);
        EXPECT_LE(highest, 1.0f);
        EXPECT_GE(lowest, -1.0f);
    }
}

// The mixer's buffers are sized before it runs: blocks with a script-style
// DSP read, an eight-channel sound read sixteen times faster than the output
// (more source frames than one scratch holds, so it renders in spans), and
// main-thread plays and setters between them allocate nothing. The fast
// sound still lands sample for sample.
namespace
{
// The length is in frames and the samples are interleaved, so the loop covers length * channels
// floats. It relies on the input having as many channels as the output.
int MixNoAllocationHalveRead(AudioKitDSP*, float* in, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] * 0.5f;
    return kAudioKitOk;
}
}

TEST(AudioKitMix, BlocksAllocateNothingAndAFastWideSoundRendersInSpans)
{
    CaptureKit kit;
    constexpr int kOutFrames = 4096, kRate = 16;
    // The mix uses 4096 * 16 = 65536 source frames; the 16 extra keep the sound from ending inside
    // it.
    const int sourceFrames = kOutFrames * kRate + 16;
    std::vector<float> wide(size_t(sourceFrames) * 8, 0.0f);
    for (int i = 0; i < sourceFrames; ++i)
    {
        // Only the first two of the eight channels carry a signal, and they come out as left and
        // right. Stored as 32-bit floats, they allow the tight tolerance below.
        wide[size_t(i) * 8] = 0.5f * float(std::sin(i * 0.001));
        wide[size_t(i) * 8 + 1] = 0.5f * float(std::cos(i * 0.0007));
    }
    AudioKitSound* sound = kit.Load(MakeWav(wide, 8, kAudioKitSampleRate, 32, true));
    AudioKitSound* other = kit.Load(OneSecondSine());
    AudioKitDSPDescription description{};
    description.read = &MixNoAllocationHalveRead;
    AudioKitDSP* unit = nullptr;
    ASSERT_EQ(kit.system->CreateDSP(&description, &unit), kAudioKitOk);
    AudioKitChannelGroup* master = nullptr;
    ASSERT_EQ(kit.system->GetMasterChannelGroup(&master), kAudioKitOk);
    ASSERT_EQ(master->AddDSP(unit), kAudioKitOk);
    // Built-in units on a group of their own, fed silence: changing their
    // parameters, which the mixer applies, takes no memory either.
    AudioKitChannelGroup* effects = nullptr;
    ASSERT_EQ(kit.system->CreateChannelGroup("effects", &effects), kAudioKitOk);
    AudioKitDSP *echo = nullptr, *reverb = nullptr;
    ASSERT_EQ(kit.system->CreateDSPByType(kAudioKitDSPEcho, &echo), kAudioKitOk);
    ASSERT_EQ(kit.system->CreateDSPByType(kAudioKitDSPReverb, &reverb), kAudioKitOk);
    ASSERT_EQ(effects->AddDSP(echo), kAudioKitOk);
    ASSERT_EQ(effects->AddDSP(reverb), kAudioKitOk);
    AudioKitChannel fast = kit.Play(sound, true);
    ASSERT_EQ(fast.SetFrequency(float(kRate * kAudioKitSampleRate)), kAudioKitOk);
    // A first mix before the counters are read keeps one-time setup out of the measurement. The
    // fast sound is still paused, so it doesn't advance and output frame 0 remains its source
    // frame 0.
    ASSERT_EQ(kit.system->MixFrames(256, nullptr), kAudioKitOk);

    const AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    ASSERT_EQ(echo->SetParameter(0, 1234.0f), kAudioKitOk);  // the delay
    ASSERT_EQ(reverb->SetParameter(1, -500.0f), kAudioKitOk); // the room
    ASSERT_EQ(fast.SetPaused(false), kAudioKitOk);
    std::vector<float> out(size_t(kOutFrames) * 2);
    ASSERT_EQ(kit.system->MixFrames(kOutFrames, out.data()), kAudioKitOk);
    // These channels are stopped before any block is mixed, so what is measured is the cost of
    // queueing plays, setters and stops. The short mix after the loop gives the mixer its turn at
    // them while still inside the measured span.
    for (int round = 0; round < 50; ++round)
    {
        AudioKitChannel passing = kit.Play(other);
        passing.SetVolume(0.25f);
        passing.SetPan(-0.5f);
        passing.Stop();
    }
    ASSERT_EQ(kit.system->MixFrames(256, nullptr), kAudioKitOk);
    const AudioKitMemoryCounters after = AudioKitGetMemoryCounters();
    // Compares how many allocations were made, not the memory in use, so a block taken and given
    // back in between is noticed too.
    EXPECT_EQ(after.allocations, before.allocations) << "the kit allocated while mixing or queueing";

    // Every output frame j is source frame 16 j, halved by the unit.
    size_t wrong = 0;
    for (int j = 0; j < kOutFrames; ++j)
    {
        // Output frame 100 must be source frame 1600, found at index 12800 of the eight-channel
        // data. An error where two spans meet would shift the frames after it and be counted here.
        wrong += std::fabs(out[2 * size_t(j)] - 0.5f * wide[size_t(j) * kRate * 8]) > 1e-6f;
        wrong += std::fabs(out[2 * size_t(j) + 1] - 0.5f * wide[size_t(j) * kRate * 8 + 1]) > 1e-6f;
    }
    EXPECT_EQ(wrong, 0u);
}

// A rate past every cap (set here under the channel's own cap) still mixes
// within the source scratch: a step longer than the scratch holds is cut to
// the longest that fits, so a short looped sound of constant channels plays
// its values, and a stream gives finite samples, with nothing written past
// the scratch and no position moved past what a frame count holds.
TEST(AudioKitMix, ARatePastEveryCapStaysWithinTheSourceScratch)
{
    struct Case
    {
        const char* what;
        uint32_t how;
        float frequency;
    };
    const Case cases[] = {
        {"sample, a billion hertz", kAudioKitModeCreateSample, 1e9f},
        {"sample, the largest float", kAudioKitModeCreateSample, std::numeric_limits<float>::max()},
        {"stream, a billion hertz", kAudioKitModeCreateStream, 1e9f},
        // The channel moves on by the rate it was rendered at, so its
        // position stays a frame count: one that is negative or not a number
        // holds still.
        {"stream, the largest float", kAudioKitModeCreateStream, std::numeric_limits<float>::max()},
        {"stream, not a number", kAudioKitModeCreateStream, std::numeric_limits<float>::quiet_NaN()},
        {"sample, a negative billion hertz", kAudioKitModeCreateSample, -1e9f},
    };
    // At a billion hertz one output frame steps over about 22676 source frames, more than 22 times
    // round this sound, so the loop must cope with steps far longer than the sound.
    constexpr int kWideFrames = 1000;
    std::vector<float> wide(size_t(kWideFrames) * 8, 0.0f);
    for (int i = 0; i < kWideFrames; ++i)
    {
        wide[size_t(i) * 8] = 0.5f;
        wide[size_t(i) * 8 + 1] = 0.25f;
    }
    const std::vector<uint8_t> wav = MakeWav(wide, 8, kAudioKitSampleRate, 32, true);
    // One kit serves the whole table, so each case must stop its channel and release its sound at
    // the end. A channel left looping would add its 0.5 and 0.25 to the next mix.
    CaptureKit kit;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioKitSound* sound = kit.Load(wav, kAudioKitModeOpenMemory | kAudioKitModeLoopNormal | c.how);
        ASSERT_NE(sound, nullptr);
        AudioKitChannel channel = kit.Play(sound, true);
        ASSERT_EQ(AudioKitForceChannelFrequency(channel, c.frequency), kAudioKitOk);
        // Read back to prove that the extreme rate really reached the channel. A NaN is not equal
        // to itself, so that case needs its own test.
        const float held = AudioKitGetChannelState(channel).frequency;
        EXPECT_TRUE(held == c.frequency || (std::isnan(held) && std::isnan(c.frequency))) << held;
        ASSERT_EQ(channel.SetPaused(false), kAudioKitOk);
        const std::vector<float> out = kit.Mix(4096);
        size_t bad = 0, off = 0;
        for (size_t j = 0; j < out.size() / 2; ++j)
        {
            bad += std::isfinite(out[2 * j]) && std::isfinite(out[2 * j + 1]) ? 0 : 1;
            // Exact comparison works because 0.5 and 0.25 are exact floats and the same in each
            // source frame: wherever the shortened step lands, the values read and blended are
            // these.
            off += out[2 * j] != 0.5f || out[2 * j + 1] != 0.25f;
        }
        EXPECT_EQ(bad, 0u);
        // Streams are held only to finite output. Samples must also play the exact values, even at
        // a negative rate, where the channel stays on one frame.
        if (c.how == kAudioKitModeCreateSample)
        {
            EXPECT_EQ(off, 0u) << "frames that are not the sound's values";
        }
        channel.Stop();
        sound->Release();
    }
}
