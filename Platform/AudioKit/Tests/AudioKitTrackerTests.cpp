// Tracker modules: one-note modules written here open as their type, last as
// long as their song and play on when their channel loops.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
struct TrackerCase
{
    const char* name;
    std::vector<uint8_t> (*make)();
    int type;
};

const TrackerCase kTrackerCases[] = {
    {"MOD", &audiokit_test::MakeModModule, kAudioKitSoundTypeMOD},
    {"S3M", &audiokit_test::MakeS3mModule, kAudioKitSoundTypeS3M},
    {"XM", &audiokit_test::MakeXmModule, kAudioKitSoundTypeXM},
    {"IT", &audiokit_test::MakeItModule, kAudioKitSoundTypeIT},
};

const unsigned kTrackerSongFrames = unsigned(std::lround(audiokit_test::kTrackerModuleSeconds * kAudioKitSampleRate));

// Both sides' RMS over [from, from + frames).
double TrackerLevel(const std::vector<float>& stereo, size_t from, size_t frames)
{
    return Rms(stereo.data() + 2 * from, frames, 0) + Rms(stereo.data() + 2 * from, frames, 1);
}
}

TEST(AudioKitTracker, EachModuleOpensAsItsTypeWithTheSongsDuration)
{
    CaptureKit kit;
    for (const TrackerCase& c : kTrackerCases)
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateCompressedSample,
                             kAudioKitModeCreateStream | kAudioKitModeAccurateTime})
            for (int suggested : {int(kAudioKitSoundTypeUnknown), c.type})
            {
                SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(how) + " suggested " + std::to_string(suggested));
                std::vector<uint8_t> module = c.make();
                AudioKitCreateSoundInfo info = MemoryInfo(module.size());
                info.suggestedType = suggested;
                AudioKitSound* sound = nullptr;
                ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(module.data()), kAudioKitModeOpenMemory | how,
                                                  &info, &sound),
                          kAudioKitOk);
                int type = 0, format = 0, channels = 0, bits = 0;
                sound->GetFormat(&type, &format, &channels, &bits);
                EXPECT_EQ(type, c.type);
                EXPECT_EQ(channels, 2);
                unsigned int frames = 0, ms = 0;
                sound->GetLength(&frames, kAudioKitTimePCM);
                sound->GetLength(&ms, kAudioKitTimeMilliseconds);
                EXPECT_NEAR(double(frames), double(kTrackerSongFrames), 0.002 * kAudioKitSampleRate);
                EXPECT_NEAR(double(ms), audiokit_test::kTrackerModuleSeconds * 1000.0, 2.0);
                sound->Release();
            }
}

TEST(AudioKitTracker, AudibleForTheSongAndOnPastItWhenLooping)
{
    CaptureKit kit;
    const size_t song = kTrackerSongFrames;
    const size_t tail = 22050;
    for (const TrackerCase& c : kTrackerCases)
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream})
        {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(how));
            AudioKitSound* sound = kit.Load(c.make(), kAudioKitModeOpenMemory | how);
            ASSERT_NE(sound, nullptr);
            // Once: sound in every tenth of the song, silence after it.
            AudioKitChannel once = kit.Play(sound);
            std::vector<float> out = kit.Mix(unsigned(song + tail));
            for (size_t at = 0; at + 4410 <= song - 441; at += 4410)
                EXPECT_GT(TrackerLevel(out, at, 4410), 0.02) << "at " << at;
            EXPECT_LT(TrackerLevel(out, song + 2205, tail - 2205), 1e-4);
            bool playing = false;
            EXPECT_EQ(once.IsPlaying(&playing), kAudioKitErrInvalidHandle);  // ended

            // Looped: still sounding a whole song length later.
            AudioKitChannel looped = kit.Play(sound, true);
            ASSERT_EQ(looped.SetMode(kAudioKitModeLoopNormal), kAudioKitOk);
            looped.SetPaused(false);
            out = kit.Mix(unsigned(2 * song + tail));
            for (size_t at = song + 4410; at + 4410 <= 2 * song + tail; at += 4410)
                EXPECT_GT(TrackerLevel(out, at, 4410), 0.02) << "looped, at " << at;
            EXPECT_EQ(looped.IsPlaying(&playing), kAudioKitOk);
            EXPECT_TRUE(playing);
            looped.Stop();
            sound->Release();
        }
}

TEST(AudioKitTracker, DamagedModulesAnswerACode)
{
    CaptureKit kit;
    for (const TrackerCase& c : kTrackerCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> good = c.make();
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t cut : {size_t(8), size_t(64), good.size() / 2, good.size() - 5})
            damaged.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(cut));
        std::vector<uint8_t> flipped = good;
        for (size_t i = 16; i < flipped.size(); i += 5)
            flipped[i] ^= 0xC3;
        damaged.push_back(flipped);
        std::vector<uint8_t> hugeCounts = good;
        for (size_t i = 0x20; i < 0x28 && i < hugeCounts.size(); ++i)
            hugeCounts[i] = 0xFF;
        damaged.push_back(hugeCounts);
        for (const std::vector<uint8_t>& bytes : damaged)
            for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream})
            {
                AudioKitCreateSoundInfo info = MemoryInfo(bytes.size());
                info.suggestedType = c.type;
                AudioKitSound* sound = nullptr;
                int result = kit.system->CreateSound(reinterpret_cast<const char*>(bytes.data()), kAudioKitModeOpenMemory | how,
                                                     &info, &sound);
                EXPECT_STRNE(AudioKitErrorString(result), "Unknown error.");
                if (result != kAudioKitOk)
                {
                    EXPECT_EQ(sound, nullptr);
                    continue;
                }
                // A module that still loads plays what it holds.
                kit.PlayBrieflyAndRelease(sound, 4096);
            }
        // A header cut short is no module at all.
        AudioKitCreateSoundInfo info = MemoryInfo(8);
        info.suggestedType = c.type;
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(good.data()), kAudioKitModeOpenMemory, &info, &sound),
                  kAudioKitErrFormat);
    }
}

// A module of under a kilobyte can announce a song of many minutes (the fuzz
// finding: 811 bytes, 17 minutes). Decoded on open (a sample, or a compressed
// one, which the kit decodes too) it is refused at once, as more than its bytes
// can stand for; streamed it renders as it plays and opens with its length.
TEST(AudioKitTracker, LongSongFromFewBytesIsRefusedAsASampleButStreams)
{
    CaptureKit kit;
    std::vector<uint8_t> module = audiokit_test::MakeXmModule();
    module[76] = 255;  // speed: 255 ticks a row, 64 rows at 50 ticks a second
    const double seconds = 64.0 * 255.0 / 50.0;
    ASSERT_LT(module.size(), 1000u);
    ASSERT_LT(seconds * kAudioKitSampleRate, double(uint64_t(1) << 28));  // within the kit's cap on any sample
    struct Case
    {
        uint32_t how;
        int result;
    };
    for (const Case& c : {Case{kAudioKitModeCreateSample, kAudioKitErrMemory}, Case{kAudioKitModeCreateCompressedSample, kAudioKitErrMemory},
                          Case{kAudioKitModeCreateStream, kAudioKitOk}})
        for (int suggested : {int(kAudioKitSoundTypeUnknown), int(kAudioKitSoundTypeXM)})
        {
            SCOPED_TRACE("mode " + std::to_string(c.how) + " suggested " + std::to_string(suggested));
            AudioKitCreateSoundInfo info = MemoryInfo(module.size());
            info.suggestedType = suggested;
            AudioKitSound* sound = nullptr;
            ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(module.data()), kAudioKitModeOpenMemory | c.how,
                                              &info, &sound),
                      c.result);
            if (c.result != kAudioKitOk)
            {
                EXPECT_EQ(sound, nullptr);
                continue;
            }
            unsigned int ms = 0;
            sound->GetLength(&ms, kAudioKitTimeMilliseconds);
            EXPECT_NEAR(double(ms), seconds * 1000.0, 50.0);
            kit.PlayBrieflyAndRelease(sound, 4096);
        }
    // The same song from the one-note module's speed decodes whole.
    AudioKitSound* sound = kit.Load(audiokit_test::MakeXmModule(), kAudioKitModeOpenMemory | kAudioKitModeCreateSample);
    ASSERT_NE(sound, nullptr);
    sound->Release();
}

// A renderer that gives infinities (and NaN) among its samples: each is
// cleared to silence in the decoder, so none reaches the mix, whether the
// module is decoded whole or streamed. (The output saturates, so an infinity
// let through shows as a full-scale level rather than as an infinity.)
TEST(AudioKitTracker, InfiniteRenderedSamplesAreClearedBeforeTheMix)
{
    CaptureKit kit;
    for (const TrackerCase& c : kTrackerCases)
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream})
        {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(how));
            AudioKitInjectFailure("TrackerRender", 1);
            AudioKitSound* sound = kit.Load(c.make(), kAudioKitModeOpenMemory | how);
            ASSERT_NE(sound, nullptr);
            AudioKitChannel channel = kit.Play(sound);
            const std::vector<float> out = kit.Mix(8192);
            size_t infinite = 0, notANumber = 0;
            for (float v : out)
            {
                infinite += std::isinf(v) ? 1 : 0;
                notANumber += std::isnan(v) ? 1 : 0;
            }
            EXPECT_EQ(infinite, 0u);
            EXPECT_EQ(notANumber, 0u);
            EXPECT_EQ(TrackerLevel(out, 0, 8192), 0.0);  // what was cleared is silence
            channel.Stop();
            sound->Release();
            AudioKitClearInjectedFailures();
        }
}
