// MPEG audio: MP3s encoded at test time decode to the encoder's sample count
// and level, from memory, files and the caller's file callbacks.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <unistd.h>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// A failed GetLength is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The test then carries on with the length read so far, which
// starts at 0.
unsigned int MpegLengthOf(AudioKitSound* sound, uint32_t unit = kAudioKitTimePCM)
{
    unsigned int length = 0;
    EXPECT_EQ(sound->GetLength(&length, unit), kAudioKitOk);
    return length;
}

// The loop runs over the left side's length and indexes the right side unchecked, so `right` must
// be at least as long as `left`. {1, 2} and {3, 4} become {1, 3, 2, 4}.
std::vector<float> MpegInterleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out;
    for (size_t i = 0; i < left.size(); ++i)
        out.insert(out.end(), {left[i], right[i]});
    return out;
}

// Plays a sound from its start on the capture sink and returns the mix.
std::vector<float> MpegCaptureOf(CaptureKit& kit, AudioKitSound* sound, unsigned int frames)
{
    AudioKitChannel channel = kit.Play(sound);
    std::vector<float> out = kit.Mix(frames);
    // Stopping here keeps this sound out of the next capture on the same kit. A sound that ended
    // within the mix has already lost its channel, so Stop's answer is not looked at.
    channel.Stop();
    return out;
}

// The longest run of near-silent frames (both sides) from frame `from` on.
size_t MpegLongestQuietRun(const std::vector<float>& stereo, size_t from, size_t to, float below = 0.01f)
{
    // The range is half open: `to` itself is not read, and `stereo` must hold at least 2 * to
    // floats. An empty range gives 0.
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to; ++i)
    {
        bool quiet = std::fabs(stereo[2 * i]) < below && std::fabs(stereo[2 * i + 1]) < below;
        // One loud frame on either side resets the count, so separate zero crossings of a wave do
        // not add up to one long run.
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The caller's file callbacks over bytes in memory, as a download hands them.
struct MpegCallbackFile
{
    // The callbacks are plain static functions with no object behind them, so the data reaches
    // them through this pointer. It must be set before a sound is created and stay valid for as
    // long as that sound may read.
    static std::vector<uint8_t>* bytes;
    // Counts calls of Open, so that a test can tell whether the kit opened the file more than
    // once. It is atomic so the count holds whichever thread opens.
    static std::atomic<int> opens;
    struct Handle
    {
        size_t position = 0;
    };
    // The name is ignored and the size comes from `bytes`. Each open allocates its own Handle with
    // its own position, starting at 0, which Close must be given back to free.
    static int Open(const char*, int, unsigned int* size, void** handle, void** userData)
    {
        ++opens;
        *size = static_cast<unsigned int>(bytes->size());
        *handle = new Handle;
        *userData = nullptr;
        return kAudioKitOk;
    }
    static int Close(void* handle, void*)
    {
        delete static_cast<Handle*>(handle);
        return kAudioKitOk;
    }
    static int Read(void* handle, void* buffer, unsigned int size, unsigned int* got, void*)
    {
        auto* h = static_cast<Handle*>(handle);
        // The inner min keeps the subtraction from wrapping around below zero. With 100 bytes and
        // position 90, a request for 64 copies 10; at position 100 it copies none.
        size_t n = std::min<size_t>(size, bytes->size() - std::min(h->position, bytes->size()));
        std::memcpy(buffer, bytes->data() + h->position, n);
        h->position += n;
        *got = static_cast<unsigned int>(n);
        // A short read still hands over its bytes and their count along with the end-of-data code.
        // A read that stops exactly at the last byte answers Ok, and the one after it reports the
        // end with 0 bytes.
        return n < size ? kAudioKitErrFileEndOfData : kAudioKitOk;
    }
    static int Seek(void* handle, unsigned int position, void*)
    {
        // The position just past the last byte is allowed, and the next read there gets 0 bytes. A
        // refused seek leaves the old position in place.
        if (position > bytes->size())
            return kAudioKitErrFileCouldNotSeek;
        static_cast<Handle*>(handle)->position = position;
        return kAudioKitOk;
    }
};
std::vector<uint8_t>* MpegCallbackFile::bytes = nullptr;
std::atomic<int> MpegCallbackFile::opens{0};
}

TEST(AudioKitMpeg, LengthIsTheEncodersSampleCountInEveryMode)
{
    CaptureKit kit;
    struct Case
    {
        const char* name;
        int channels;
        int rate;
        int frames;
    };
    // Both cases last one second, frames being equal to rate, which is why the length in
    // milliseconds below is 1000 for either.
    const Case cases[] = {{"1 s 440 Hz mono 44.1 kHz", 1, 44100, 44100}, {"stereo 22.05 kHz", 2, 22050, 22050}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> mono = SineWave(440, c.frames, c.rate, 0.5);
        std::vector<float> samples = c.channels == 1 ? mono : MpegInterleave(mono, SineWave(660, c.frames, c.rate, 0.5));
        std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(samples, c.channels, c.rate);
        // Stops early if the encoder produced next to nothing, before the loading checks could
        // fail for that reason.
        ASSERT_GT(mp3.size(), 1000u);
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateCompressedSample, kAudioKitModeCreateStream,
                             kAudioKitModeCreateStream | kAudioKitModeAccurateTime})
        {
            AudioKitSound* sound = kit.Load(mp3, kAudioKitModeOpenMemory | how);
            ASSERT_NE(sound, nullptr) << how;
            // MP3 holds whole frames of 1152 samples at 44.1 kHz, or 576 at 22.05 kHz. 44100
            // samples need at least 39 frames, which is 44928 samples, so an exact match requires
            // the encoder's padding to be left out of the length, in streams without accurate time
            // as well.
            EXPECT_EQ(MpegLengthOf(sound), unsigned(c.frames)) << how;
            EXPECT_EQ(MpegLengthOf(sound, kAudioKitTimeMilliseconds), 1000u) << how;
            int type = 0, format = 0, channels = 0, bits = 0;
            sound->GetFormat(&type, &format, &channels, &bits);
            EXPECT_EQ(type, kAudioKitSoundTypeMPEG);
            EXPECT_EQ(channels, c.channels);
            EXPECT_EQ(bits, 16);
            float frequency = 0;
            sound->GetDefaults(&frequency, nullptr);
            EXPECT_EQ(frequency, float(c.rate));  // the file's own rate: the mixer resamples
            sound->Release();
        }
    }
}

TEST(AudioKitMpeg, CapturedLevelMatchesTheSource)
{
    CaptureKit kit;
    struct Case
    {
        const char* name;
        int channels;
        int rate;
    };
    for (const Case& c : {Case{"mono 44.1 kHz", 1, 44100}, Case{"stereo 22.05 kHz", 2, 22050}})
    {
        SCOPED_TRACE(c.name);
        std::vector<float> left = SineWave(440, c.rate, c.rate, 0.5);
        // The right side gets its own pitch and half the level, so swapped or merged sides would
        // show up in the per-side comparison.
        std::vector<float> samples = c.channels == 1 ? left : MpegInterleave(left, SineWave(330, c.rate, c.rate, 0.25));
        // The source: the same signal as 16-bit WAV, played the same way.
        AudioKitSound* wav = kit.Load(MakeWav(samples, c.channels, c.rate, 16));
        AudioKitSound* mp3 = kit.Load(audiokit_test::EncodeMp3(samples, c.channels, c.rate));
        ASSERT_NE(wav, nullptr);
        ASSERT_NE(mp3, nullptr);
        std::vector<float> expected = MpegCaptureOf(kit, wav, 44100);
        std::vector<float> got = MpegCaptureOf(kit, mp3, 44100);
        for (int side : {0, 1})
        {
            // Taking the ratio to the WAV played on the same kit cancels whatever the mixer does
            // to both. The quieter side's level is about 0.25 * 0.7071 = 0.177, so the 0.1 floor
            // passes real signal and keeps the division away from zero.
            double want = Rms(expected.data(), 44100, side);
            ASSERT_GT(want, 0.1);
            EXPECT_NEAR(Rms(got.data(), 44100, side) / want, 1.0, 0.01) << "side " << side;
        }
    }
}

TEST(AudioKitMpeg, DetectedByContentAndBySuggestedType)
{
    CaptureKit kit;
    std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(SineWave(440, 11025, 44100, 0.5), 1, 44100);
    // Junk before the first frame hides the content; the suggested type still opens it.
    std::vector<uint8_t> behindJunk(700, 0x00);
    behindJunk.insert(behindJunk.end(), mp3.begin(), mp3.end());
    // An ID3v2 tag in front names it by content.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10};
    // An ID3v2 header is 10 bytes, and its last four give the size of the body without the header,
    // here 10. Filling up to 20 bytes makes the tag end exactly where the first MPEG frame begins.
    tagged.resize(20, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int suggested;
        int result;
    };
    // Content that is recognised wins over a suggested type of WAV, while junk in front is
    // accepted only with the MPEG suggestion. The same answer is expected for samples and streams.
    const Case cases[] = {
        {"content alone", &mp3, kAudioKitSoundTypeUnknown, kAudioKitOk},
        {"content over a wrong suggestion", &mp3, kAudioKitSoundTypeWAV, kAudioKitOk},
        {"ID3 tag", &tagged, kAudioKitSoundTypeUnknown, kAudioKitOk},
        {"suggested, behind junk", &behindJunk, kAudioKitSoundTypeMPEG, kAudioKitOk},
        {"unnamed, behind junk", &behindJunk, kAudioKitSoundTypeUnknown, kAudioKitErrFormat},
        // No platform audio-queue decoder: the caller's retry as MPEG opens it.
        {"audio queue", &mp3, kAudioKitSoundTypeAudioQueue, kAudioKitErrFormat},
    };
    for (const Case& c : cases)
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream})
        {
            SCOPED_TRACE(c.name);
            AudioKitCreateSoundInfo info = MemoryInfo(c.bytes->size());
            info.suggestedType = c.suggested;
            AudioKitSound* sound = nullptr;
            ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(c.bytes->data()), kAudioKitModeOpenMemory | how,
                                              &info, &sound),
                      c.result);
            // A refused case must leave `sound` null, and there is nothing more to examine. What
            // did open must report MPEG and the full length, whatever was suggested and whatever
            // stood in front.
            if (!sound)
                continue;
            int type = 0;
            sound->GetFormat(&type, nullptr, nullptr, nullptr);
            EXPECT_EQ(type, kAudioKitSoundTypeMPEG);
            EXPECT_EQ(MpegLengthOf(sound), 11025u);
            sound->Release();
        }
}

TEST(AudioKitMpeg, FileAtAnOffset)
{
    CaptureKit kit;
    std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(SineWave(440, 22050, 44100, 0.5), 1, 44100);
    char path[] = "/tmp/audiokit-mpeg-XXXXXX";
    // mkstemp writes the unique name over the X's, so `path` has to be a writable array and not a
    // pointer to a literal.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Filler on both sides of the MP3 shows that the kit respects both bounds: starting at byte 0
    // or reading on into the last 77 bytes would take in data that is not audio.
    std::vector<uint8_t> file(333, 0xEE);
    file.insert(file.end(), mp3.begin(), mp3.end());
    file.insert(file.end(), 77, 0xEE);
    ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
    close(fd);
    for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream | kAudioKitModeAccurateTime})
    {
        // The size given is that of the MP3 alone, not of the whole file, so the sound covers
        // bytes 333 up to 333 + mp3.size().
        AudioKitCreateSoundInfo info = MemoryInfo(mp3.size());
        info.fileOffset = 333;
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(path, how, &info, &sound), kAudioKitOk);
        EXPECT_EQ(MpegLengthOf(sound), 22050u) << how;
        std::vector<float> out = MpegCaptureOf(kit, sound, 22050);
        // A sine's RMS is its peak divided by the square root of 2, so a peak of 0.5 gives about
        // 0.354. The right level shows that the audio itself was decoded, not just its length
        // read.
        EXPECT_NEAR(Rms(out.data(), 22050, 0), 0.5 * 0.7071, 0.01) << how;
        sound->Release();
    }
    std::remove(path);
}

TEST(AudioKitMpeg, StreamThroughFileCallbacksPlaysToItsEndAndLoopsWithoutAGap)
{
    CaptureKit kit;
    // 440 whole cycles in one second: a gapless loop has no seam at all.
    std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(SineWave(440, 44100, 44100, 0.5), 1, 44100);
    MpegCallbackFile::bytes = &mp3;
    MpegCallbackFile::opens = 0;
    // No size is given here; the kit learns it from the Open callback.
    AudioKitCreateSoundInfo info = MemoryInfo(0);
    info.suggestedType = kAudioKitSoundTypeMPEG;
    info.fileOpen = &MpegCallbackFile::Open;
    info.fileClose = &MpegCallbackFile::Close;
    info.fileRead = &MpegCallbackFile::Read;
    info.fileSeek = &MpegCallbackFile::Seek;
    AudioKitSound* sound = nullptr;
    // Without the open-memory mode the first argument is a name, which goes to the Open callback
    // and is ignored there.
    ASSERT_EQ(kit.system->CreateSound("download", kAudioKitModeCreateStream | kAudioKitModeAccurateTime, &info, &sound),
              kAudioKitOk);
    EXPECT_EQ(MpegCallbackFile::opens.load(), 1);
    EXPECT_EQ(MpegLengthOf(sound), 44100u);

    // Once through: sound for the whole second, then the channel ends.
    AudioKitChannel once = kit.Play(sound);
    // The extra 4410 frames, a tenth of the length, show what follows the end of the sound.
    std::vector<float> out = kit.Mix(44100 + 4410);
    bool playing = false;
    EXPECT_EQ(once.IsPlaying(&playing), kAudioKitErrInvalidHandle);  // ended
    // Measures frames 1000 to 43000, leaving out both ends, so that the start and finish of the
    // sound do not affect the level.
    EXPECT_NEAR(Rms(out.data() + 2 * 1000, 42000, 0), 0.5 * 0.7071, 0.01);
    // Near a zero crossing this sine moves about 0.031 per frame, so it stays below 0.01 for a
    // frame or so at a time. A run of 8 therefore means a dropout and not the wave itself.
    EXPECT_LT(MpegLongestQuietRun(out, 0, 44100), 8u);
    // The run must equal the whole tail, so a single louder frame after the end fails the check.
    EXPECT_EQ(MpegLongestQuietRun(out, 44100, 44100 + 4410), 4410u);

    // Looped: three passes with no silence at the seams.
    AudioKitChannel looped = kit.Play(sound, true);
    ASSERT_EQ(looped.SetMode(kAudioKitModeLoopNormal), kAudioKitOk);
    looped.SetPaused(false);
    out = kit.Mix(3 * 44100);
    EXPECT_EQ(looped.IsPlaying(&playing), kAudioKitOk);
    EXPECT_TRUE(playing);
    EXPECT_LT(MpegLongestQuietRun(out, 0, 3 * 44100), 8u);
    // Each window reaches 2205 frames to either side of a seam and holds 44 whole cycles. A silent
    // gap of one 1152-sample frame would lower the RMS from 0.354 to about 0.304, well outside the
    // tolerance of 0.02.
    for (int seam : {44100, 88200})
        EXPECT_NEAR(Rms(out.data() + 2 * (seam - 2205), 4410, 0), 0.5 * 0.7071, 0.02) << seam;
    looped.Stop();
    sound->Release();
}

TEST(AudioKitMpeg, DamagedDataAnswersACode)
{
    CaptureKit kit;
    std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(SineWave(440, 8820, 44100, 0.5), 1, 44100);
    std::vector<uint8_t> truncated(mp3.begin(), mp3.begin() + 300);
    // Four bytes are exactly one MPEG frame header, with none of the audio that should follow it.
    std::vector<uint8_t> headerOnly(mp3.begin(), mp3.begin() + 4);
    std::vector<uint8_t> damaged = mp3;
    // The first 500 bytes stay intact, so the file still starts like a good MP3 and the damage is
    // met further in. XOR with a nonzero value changes every byte it touches.
    for (size_t i = 500; i < damaged.size(); i += 13)
        damaged[i] ^= 0xA5;
    // An MPEG frame starts with a run of set bits, so all-ones data looks like a frame start at
    // any position, yet its bitrate field holds the value the standard forbids.
    std::vector<uint8_t> syncOnly(4096, 0xFF);
    for (const std::vector<uint8_t>* bytes : {&truncated, &headerOnly, &damaged, &syncOnly})
        for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream | kAudioKitModeAccurateTime})
        {
            AudioKitCreateSoundInfo info = MemoryInfo(bytes->size());
            info.suggestedType = kAudioKitSoundTypeMPEG;
            AudioKitSound* sound = nullptr;
            int result = kit.system->CreateSound(reinterpret_cast<const char*>(bytes->data()), kAudioKitModeOpenMemory | how,
                                                 &info, &sound);
            // Either outcome is accepted for damaged input, but a refusal has to use a code that
            // the kit has a text for, and must leave no sound behind.
            EXPECT_STRNE(AudioKitErrorString(result), "Unknown error.");
            if (result != kAudioKitOk)
            {
                EXPECT_EQ(sound, nullptr);
                continue;
            }
            // What decodes plays; its length is what decoded.
            EXPECT_LE(MpegLengthOf(sound), 8820u + 1152u);
            kit.PlayBrieflyAndRelease(sound);
        }
}

namespace
{
// The head of a fuzzer's find: an Info frame announcing six frames, then
// frames that decode to nothing at all.
std::vector<uint8_t> MpegNothingToDecode()
{
    const char* hex =
    "fff380640000000000000000000000000000000000496e666f0000000f00000006000005b5002a2a2a2a2a2a2a2a2a2a2a2a"
    "2a2a2a2a555555555555555555555555555555555580808080808080808080808080808080aaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaad5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5ffffffffffffffffffffffffffffffff0000003a4c414d45332e313030"
    "016e000000000000000014402402a32e000040000005b5714d4f1d0000000000000000000000000000000000000000000000"
    "0000000000000000fff38064000b082b6e8fa184010c905e98795808022016e5db6db7eeeeeee7a3bbbbbbbb800840431e0f"
    "83efca1ccb87f94ddcbf86380dfa431c06fd218e037f39d3eee9e4c103980c3fddcb83e0f83e0f82008020080260f83e0f87"
    "c1004010040060f83e0fbc000802149707c04f7f807fdff7fdff7fe3759d8670a065c3008cca5328c0c34eb8d298169cb6e9"
    "86e3cfbc3e301038732efcb87ff39d3d21850c00049041830301c04d22e369ffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff477255532120302c3760ce878a010c73c8de"
    "410c0c105c598a19a843fe01a00900afe0fff38244300d48b352bbcda8001b11c6fe5f989902bc05605afc551122248bfc45"
    "08a211e8abff910f87c6928f53fff1f0f8d34844415ff82a220a82a58f1dfff2a220a868b7ffffed5424584a1206a00ef4a2"
    "920140a05028180e0701a52a6ffff5cce0fd5f74d90828ba2003e8670007";
    std::vector<uint8_t> bytes;
    // Two hex digits make one byte, so "ff" gives 255. Checking hex[i] first keeps hex[i + 1] from
    // being read beyond the terminator, and a lone last digit would be dropped.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// The frame count of an encoded file's Info frame, set to `frames`.
bool MpegSetAnnouncedFrames(std::vector<uint8_t>& mp3, uint32_t frames)
{
    // The tag's name, flags and frame count take 4 bytes each, hence the 12 that must fit. The
    // flags are big-endian, so their lowest bit, which says a count is present, sits in byte i +
    // 7. Without such a tag in the first 200 bytes the data stays unchanged and the result is
    // false.
    for (size_t i = 0; i + 12 <= std::min<size_t>(mp3.size(), 200); ++i)
        if ((std::memcmp(&mp3[i], "Info", 4) == 0 || std::memcmp(&mp3[i], "Xing", 4) == 0) && (mp3[i + 7] & 1))
        {
            for (int b = 0; b < 4; ++b)
                mp3[i + 8 + size_t(b)] = static_cast<uint8_t>(frames >> (24 - 8 * b));
            return true;
        }
    return false;
}
}

// A looping stream over data that decodes to no frame ends at once instead
// of seeking back to its start for ever while every mix waits for frames.
TEST(AudioKitMpeg, LoopingStreamOverDataWithoutFramesEnds)
{
    CaptureKit kit;
    std::vector<uint8_t> bytes = MpegNothingToDecode();
    // Guards the hex text above: a digit lost or added in an edit would change the data under
    // test.
    ASSERT_EQ(bytes.size(), 630u);
    AudioKitCreateSoundInfo info = MemoryInfo(bytes.size());
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(bytes.data()),
                                      kAudioKitModeOpenMemory | kAudioKitModeCreateStream, &info, &sound),
              kAudioKitOk);
    AudioKitChannel channel = kit.Play(sound, true);
    ASSERT_EQ(channel.SetMode(kAudioKitModeLoopNormal), kAudioKitOk);
    channel.SetPaused(false);
    // The clock covers just the two mixes, about 0.09 s of sound, so a mix that keeps waiting for
    // frames goes over the one-second limit.
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> out = kit.Mix(2048);
    out = kit.Mix(2048);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    bool playing = false;
    // The handle must be invalid even though the channel was set to loop, as there is nothing to
    // loop over.
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);  // ended
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    sound->Release();
}

// An Info frame may announce far more frames than its data holds; the length
// told is never more than 288 frames per byte, and a sample decodes what is
// really there instead of being refused for the claim.
TEST(AudioKitMpeg, AnnouncedLengthIsBoundByTheData)
{
    CaptureKit kit;
    std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(SineWave(440, 4410, 44100, 0.5), 1, 44100);
    // The claim is 1048576 frames against the 4410 encoded. The bound of 288 per byte would admit
    // it only for a file of 3641 bytes or more.
    ASSERT_TRUE(MpegSetAnnouncedFrames(mp3, 1u << 20));
    for (uint32_t how : std::initializer_list<uint32_t>{kAudioKitModeCreateSample, kAudioKitModeCreateStream})
    {
        AudioKitCreateSoundInfo info = MemoryInfo(mp3.size());
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(mp3.data()), kAudioKitModeOpenMemory | how,
                                          &info, &sound),
                  kAudioKitOk)
            << how;
        const unsigned int length = MpegLengthOf(sound);
        EXPECT_LE(length, 288u * mp3.size()) << how;
        // For a sample the length must come from what was decoded, within one 1152-sample frame of
        // the source. A stream is held just to the upper bound, since its length may still rest on
        // the announced count.
        if (how == kAudioKitModeCreateSample)
        {
            EXPECT_NEAR(double(length), 4410.0, 1152.0);
        }
        kit.PlayBrieflyAndRelease(sound);
    }
}
