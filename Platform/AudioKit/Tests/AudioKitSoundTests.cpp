// Opening sounds: formats, real lengths, sources and bad input.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <unistd.h>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// The check is an EXPECT, so a failing GetLength marks the test and the caller goes on with what
// the local holds, 0 if nothing was written. The sound must have loaded: it is dereferenced as it
// is.
unsigned int LengthOf(AudioKitSound* sound, uint32_t unit)
{
    unsigned int length = 0;
    EXPECT_EQ(sound->GetLength(&length, unit), kAudioKitOk);
    return length;
}

// Where the wav starts in a file written by WriteSoundTestsWavInsideAFile.
constexpr unsigned int kSoundTestsWavOffset = 100;

// Creates a file from the mkstemp template in path holding the wav between
// other bytes (kSoundTestsWavOffset before it, 50 after it), as a sound that
// lies inside a larger file.
void WriteSoundTestsWavInsideAFile(char* path, const std::vector<uint8_t>& wav)
{
    // mkstemp writes the name it picked over the six X's, so path must be a writable array;
    // afterwards the caller opens, cuts and removes the file by that same array.
    int fd = mkstemp(path);
    // A failed ASSERT returns from this helper alone, which is why its callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(fd, 0);
    // The filler is no RIFF tag, so a reader that began at byte 0 of the file instead of at the
    // offset would find no wav there.
    std::vector<uint8_t> file(kSoundTestsWavOffset, 0xEE);
    file.insert(file.end(), wav.begin(), wav.end());
    // Bytes behind the wav as well, so the sound's region ends before the file does.
    file.insert(file.end(), 50, 0xEE);
    ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
    close(fd);
}
}

TEST(AudioKitSound, WavLengthsAndFormatsAreTheDecodedOnes)
{
    CaptureKit kit;
    struct Case
    {
        int bits;
        bool isFloat;
        int channels;
        int rate;
        int frames;
        int format;
    };
    const Case cases[] = {
        {16, false, 1, 44100, 44100, kAudioKitFormatPCM16},
        {8, false, 1, 22050, 11025, kAudioKitFormatPCM8},
        {24, false, 2, 48000, 4800, kAudioKitFormatPCM24},
        {32, true, 2, 44100, 1000, kAudioKitFormatPCMFloat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        // The count is of interleaved samples, not frames: the 24-bit stereo case takes 4800 * 2 =
        // 9600 values for its 4800 frames.
        std::vector<float> samples = SineWave(440, c.frames * c.channels, c.rate);
        AudioKitSound* sound = kit.Load(MakeWav(samples, c.channels, c.rate, c.bits, c.isFloat));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(LengthOf(sound, kAudioKitTimePCM), unsigned(c.frames));
        // Milliseconds are rounded down: the float case's 1000 frames at 44100 Hz last 22.67 ms
        // and are expected as 22. The other cases come out even, such as 4800 frames at 48000 Hz
        // as 100.
        EXPECT_EQ(LengthOf(sound, kAudioKitTimeMilliseconds), unsigned(uint64_t(c.frames) * 1000 / c.rate));
        int type = 0, format = 0, channels = 0, bits = 0;
        EXPECT_EQ(sound->GetFormat(&type, &format, &channels, &bits), kAudioKitOk);
        EXPECT_EQ(type, kAudioKitSoundTypeWAV);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, c.bits);
        float frequency = 0;
        EXPECT_EQ(sound->GetDefaults(&frequency, nullptr), kAudioKitOk);
        EXPECT_EQ(frequency, float(c.rate));
        EXPECT_EQ(sound->Release(), kAudioKitOk);
    }
    // The reference case: one second at 44.1 kHz is 1000 ms and 44100 samples.
    AudioKitSound* second = kit.Load(OneSecondSine());
    EXPECT_EQ(LengthOf(second, kAudioKitTimeMilliseconds), 1000u);
    EXPECT_EQ(LengthOf(second, kAudioKitTimePCM), 44100u);
}

TEST(AudioKitSound, OggLengthIsTheEncodersSampleCount)
{
    CaptureKit kit;
    // Neither count is a multiple of a Vorbis block, whose sizes are powers of two, so a length
    // added up from whole blocks would miss both.
    for (int frames : {44100, 12345})
    {
        std::vector<uint8_t> ogg = EncodeOggVorbis(SineWave(440, frames), 1, 44100);
        ASSERT_GT(ogg.size(), 100u);
        // The length and format must not depend on how the data is held: decoded at creation, kept
        // compressed or streamed.
        for (uint32_t mode : {kAudioKitModeOpenMemory | kAudioKitModeCreateSample,
                              kAudioKitModeOpenMemory | kAudioKitModeCreateCompressedSample,
                              kAudioKitModeOpenMemory | kAudioKitModeCreateStream})
        {
            AudioKitSound* sound = kit.Load(ogg, mode);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(LengthOf(sound, kAudioKitTimePCM), unsigned(frames)) << mode;
            int type = 0, format = 0, channels = 0, bits = 0;
            sound->GetFormat(&type, &format, &channels, &bits);
            EXPECT_EQ(type, kAudioKitSoundTypeOggVorbis);
            // Vorbis data has no sample width of its own; 16-bit PCM is what the kit answers for
            // it, in the compressed and streamed modes too.
            EXPECT_EQ(format, kAudioKitFormatPCM16);
            EXPECT_EQ(channels, 1);
            EXPECT_EQ(bits, 16);
            sound->Release();
        }
    }
}

TEST(AudioKitSound, RawPcmTakesItsFormatFromTheRecord)
{
    CaptureKit kit;
    // Zeros carry no header, so whatever the sound says of itself can come only from the record
    // filled in below.
    std::vector<uint8_t> bytes(4000, 0);
    AudioKitCreateSoundInfo info = MemoryInfo(bytes.size());
    info.channels = 2;
    info.defaultFrequency = 22050;
    info.format = kAudioKitFormatPCM16;
    info.suggestedType = kAudioKitSoundTypeRaw;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(bytes.data()),
                                      kAudioKitModeOpenMemory | kAudioKitModeOpenRaw, &info, &sound), kAudioKitOk);
    // A frame is 2 channels of 2 bytes, so 4000 bytes hold 4000 / 4 = 1000 frames.
    EXPECT_EQ(LengthOf(sound, kAudioKitTimePCM), 1000u);
    int type = 0;
    sound->GetFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, kAudioKitSoundTypeRaw);
}

TEST(AudioKitSound, TypesWithoutDecoderAnswerUnsupportedFormat)
{
    CaptureKit kit;
    // The repeated byte forms no RIFF or OggS tag and no MPEG sync, which starts with 0xFF. The
    // refusal of the MPEG type is thus shown for bytes like these; AudioKitSystemTests.cpp opens
    // encoded MP3 data with success.
    std::vector<uint8_t> bytes(2048, 0x55);
    for (int type : {kAudioKitSoundTypeMPEG, kAudioKitSoundTypeAudioQueue, kAudioKitSoundTypeIT, kAudioKitSoundTypeMOD,
                     kAudioKitSoundTypeS3M, kAudioKitSoundTypeXM, kAudioKitSoundTypeUnknown})
    {
        AudioKitCreateSoundInfo info = MemoryInfo(bytes.size());
        info.suggestedType = type;
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(bytes.data()),
                                          kAudioKitModeOpenMemory | kAudioKitModeCreateStream, &info, &sound), kAudioKitErrFormat)
            << type;
        // A failed creation must leave the caller's pointer null, so that no one releases a sound
        // that was not made.
        EXPECT_EQ(sound, nullptr);
    }
}

TEST(AudioKitSound, BadInputGivesACodeNotACrash)
{
    CaptureKit kit;
    std::vector<uint8_t> good = OneSecondSine(440, 1000);
    // Ten bytes end inside the 12-byte RIFF header, before its WAVE tag is complete.
    std::vector<uint8_t> truncatedRiff(good.begin(), good.begin() + 10);
    // 36 bytes are the RIFF header (12), the fmt chunk's header (8) and its body (16): the cut
    // falls exactly where the data chunk would begin.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> chunkPastData = good;
    // The size is little-endian in bytes 40 to 43. The 1000 frames take 2000 bytes, so byte 43 is
    // already 0 and the chunk now claims 0xFFFFFF = 16777215 bytes.
    chunkPastData[40] = 0xFF, chunkPastData[41] = 0xFF, chunkPastData[42] = 0xFF;  // data size past the end
    std::vector<uint8_t> formatPastData = good;
    // Bytes 16 to 19 hold the fmt chunk's size, 16 before this and 0xFFF0 = 65520 after it.
    formatPastData[16] = 0xF0, formatPastData[17] = 0xFF;  // fmt chunk size past the end
    std::vector<uint8_t> zeroChannels = good;
    // The channel count is the 16-bit field at byte 22; a reader that divided by the frame size it
    // gives would divide by zero.
    zeroChannels[22] = 0;
    zeroChannels[23] = 0;
    std::vector<uint8_t> ogg = EncodeOggVorbis(SineWave(440, 4410), 1, 44100);
    std::vector<uint8_t> damagedOgg = ogg;
    // Changes bytes 40, 47, 54 and so on to the end. XOR with a value other than 0 is sure to
    // change a byte, whatever the encoder wrote there.
    for (size_t i = 40; i < damagedOgg.size(); i += 7)
        damagedOgg[i] ^= 0x5A;
    // The first Ogg page, with the Vorbis identification header, takes 58 bytes, so 60 leave out
    // the comment and setup headers a decoder needs.
    std::vector<uint8_t> truncatedOgg(ogg.begin(), ogg.begin() + 60);
    struct Case
    {
        const char* name;
        // A pointer rather than a copy, so the loop can tell the damaged Ogg case by its address;
        // the vectors must outlive the table.
        const std::vector<uint8_t>* bytes;
    };
    const Case cases[] = {{"truncated RIFF", &truncatedRiff}, {"no data chunk", &noData},
                          {"data size past the data", &chunkPastData}, {"fmt size past the data", &formatPastData},
                          {"zero channels", &zeroChannels}, {"damaged Ogg", &damagedOgg}, {"truncated Ogg", &truncatedOgg}};
    for (const Case& c : cases)
        for (uint32_t how : {kAudioKitModeCreateSample, kAudioKitModeCreateStream})
        {
            SCOPED_TRACE(c.name);
            AudioKitCreateSoundInfo info = MemoryInfo(c.bytes->size());
            AudioKitSound* sound = nullptr;
            int result = kit.system->CreateSound(reinterpret_cast<const char*>(c.bytes->data()), kAudioKitModeOpenMemory | how, &info, &sound);
            // The damaged Ogg is the one case allowed to open. If it does, mixing it must merely
            // get through; if it is refused, it is held to the checks below like the rest.
            if (c.bytes == &damagedOgg && result == kAudioKitOk)
            {
                // A damaged body behind good headers plays what decodes.
                kit.Play(sound);
                kit.Mix(8192);
                sound->Release();
                continue;
            }
            EXPECT_NE(result, kAudioKitOk);
            EXPECT_EQ(sound, nullptr);
            // The code has to be one the kit has a text for, not just any number other than
            // kAudioKitOk.
            EXPECT_STRNE(AudioKitErrorString(result), "Unknown error.");
        }
}

// A rate the data gives (here a raw record's; a codec header may name any
// rate too) is held to the channel's largest like one SetDefaults is given:
// played at it, a block took more source frames than its scratch holds.
TEST(AudioKitSound, ARateTheDataGivesHoldsToTheRatesAChannelTakes)
{
    CaptureKit kit;
    // 20000 frames of 8 interleaved channels. The ramp repeats every 200 values, which is 25
    // frames, so every channel carries a signal and the mix has something to be checked for.
    std::vector<float> samples(8 * 20000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % 200) / 200.0f - 0.5f;
    AudioKitCreateSoundInfo info = MemoryInfo(samples.size() * sizeof(float));
    info.channels = 8;
    info.defaultFrequency = std::numeric_limits<int32_t>::max();
    info.format = kAudioKitFormatPCMFloat;
    for (uint32_t how : {kAudioKitModeCreateSample, kAudioKitModeCreateStream})
    {
        SCOPED_TRACE(how);
        AudioKitSound* sound = nullptr;
        // The loop keeps the sound going at the largest rate, where one pass over its 20000 frames
        // may be shorter than the mix below.
        ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(samples.data()),
                                          kAudioKitModeOpenMemory | kAudioKitModeOpenRaw | kAudioKitModeLoopNormal | how,
                                          &info, &sound),
                  kAudioKitOk);
        AudioKitChannel channel = kit.Play(sound, true);
        float fastest = 0, frequency = 0, played = 0;
        // Asking for far more than a channel takes makes it settle on its largest rate, which is
        // read back here so that the test needs no constant for it.
        ASSERT_EQ(channel.SetFrequency(1e30f), kAudioKitOk);
        ASSERT_EQ(channel.GetFrequency(&fastest), kAudioKitOk);
        EXPECT_EQ(sound->GetDefaults(&frequency, nullptr), kAudioKitOk);
        EXPECT_EQ(frequency, fastest);
        channel.Stop();
        // Played afresh without SetFrequency, which would limit the rate by itself: this channel's
        // rate comes from the sound's default alone.
        channel = kit.Play(sound);
        EXPECT_EQ(channel.GetFrequency(&played), kAudioKitOk);
        EXPECT_EQ(played, fastest);
        const std::vector<float> out = kit.Mix(4096);
        // Counted first and checked once, so that a bad block gives one failure instead of
        // thousands.
        size_t bad = 0;
        for (float v : out)
            bad += std::isfinite(v) ? 0 : 1;
        EXPECT_EQ(bad, 0u);
        // A silent block would pass the check for finite values, so the sound must also be heard.
        EXPECT_GT(Rms(out.data(), 4096, 0), 0.0);
        channel.Stop();
        sound->Release();
    }
}

TEST(AudioKitSound, FileAtAnOffsetAndUtf16Names)
{
    CaptureKit kit;
    std::vector<uint8_t> wav = OneSecondSine(440, 2205);
    char path[] = "/tmp/audiokit-offset-XXXXXX";
    ASSERT_NO_FATAL_FAILURE(WriteSoundTestsWavInsideAFile(path, wav));

    // The record's length and offset bound the region together: of the file's 100 + 4454 + 50 =
    // 4604 bytes, the sound may use the 4454 from byte 100 on.
    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    info.fileOffset = kSoundTestsWavOffset;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(kit.system->CreateSound(path, kAudioKitModeCreateSample, &info, &sound), kAudioKitOk);
    EXPECT_EQ(LengthOf(sound, kAudioKitTimePCM), 2205u);
    sound->Release();

    // The same file streamed through a UTF-16 name.
    std::u16string name(path, path + std::strlen(path));
    AudioKitSound* streamed = nullptr;
    // The name travels as a char pointer, and the mode flag is what says that it points at 16-bit
    // units. Widening each char is right here because the path is plain ASCII.
    ASSERT_EQ(kit.system->CreateSound(reinterpret_cast<const char*>(name.c_str()),
                                      kAudioKitModeCreateStream | kAudioKitModeUnicodeName, &info, &streamed), kAudioKitOk);
    EXPECT_EQ(LengthOf(streamed, kAudioKitTimePCM), 2205u);
    streamed->Release();

    AudioKitSound* missing = nullptr;
    EXPECT_EQ(kit.system->CreateSound("/tmp/audiokit-no-such-file.wav", kAudioKitModeCreateSample, nullptr, &missing),
              kAudioKitErrFileNotFound);
    std::remove(path);
}

TEST(AudioKitSound, MemoryDataIsCopiedUnlessPointedTo)
{
    CaptureKit kit;
    std::vector<uint8_t> wav = OneSecondSine(440, 4410);
    AudioKitSound* sound = kit.Load(wav, kAudioKitModeOpenMemory | kAudioKitModeCreateStream);
    // The caller's bytes may go away at once: the stream reads the kit's copy.
    std::fill(wav.begin(), wav.end(), 0);
    kit.Play(sound);
    std::vector<float> out = kit.Mix(4410);
    // A full-scale sine has an RMS of 1 / sqrt(2) = 0.7071, and 4410 frames hold 44 whole cycles
    // of 440 Hz, so no part cycle shifts it. A stream still reading the zeroed bytes would fall
    // short of it.
    EXPECT_NEAR(Rms(out.data(), 4410, 0), 0.7071, 0.01);
}

TEST(AudioKitSound, ModesKeepTheirCategories)
{
    CaptureKit kit;
    AudioKitSound* sound = kit.Load(OneSecondSine(440, 100), kAudioKitModeOpenMemory | kAudioKitMode3D | kAudioKitModeLoopNormal |
                                                                 kAudioKitMode3DCustomRolloff);
    uint32_t mode = 0;
    ASSERT_EQ(sound->GetMode(&mode), kAudioKitOk);
    EXPECT_TRUE(mode & kAudioKitMode3D);
    EXPECT_TRUE(mode & kAudioKitModeLoopNormal);
    // Setting "loop off" changes the loop only: the sound stays 3D.
    ASSERT_EQ(sound->SetMode(kAudioKitModeLoopOff), kAudioKitOk);
    sound->GetMode(&mode);
    EXPECT_TRUE(mode & kAudioKitMode3D);
    EXPECT_TRUE(mode & kAudioKitModeLoopOff);
    EXPECT_FALSE(mode & kAudioKitModeLoopNormal);
    // The rolloff is a category of its own and must outlive the loop change just as 3D does.
    EXPECT_TRUE(mode & kAudioKitMode3DCustomRolloff);
    // A channel starts with the sound's mode and switches 2D/3D on its own.
    AudioKitChannel channel = kit.Play(sound, true);
    uint32_t channelMode = 0;
    channel.GetMode(&channelMode);
    EXPECT_TRUE(channelMode & kAudioKitMode3D);
    channel.SetMode(kAudioKitMode2D);
    channel.GetMode(&channelMode);
    EXPECT_FALSE(channelMode & kAudioKitMode3D);
    // The channel's switch to 2D must not reach back into the sound, which later plays start from.
    sound->GetMode(&mode);
    EXPECT_TRUE(mode & kAudioKitMode3D);
    // Without 2D or 3D named a sound is 2D.
    AudioKitSound* plain = kit.Load(OneSecondSine(440, 100));
    plain->GetMode(&mode);
    EXPECT_TRUE(mode & kAudioKitMode2D);
    EXPECT_FALSE(mode & kAudioKitMode3D);
}

TEST(AudioKitSound, DefaultFrequenciesHoldToTheRatesAChannelTakes)
{
    // A play starts at the sound's default rate without passing SetFrequency:
    // an infinite or huge one gave a block more source frames than it can
    // count. Infinities and NaN are refused; a huge rate is the channel's largest.
    const std::vector<uint8_t> wav = OneSecondSine(440, 4410);
    // Looping, because at the largest rate a mix of 4096 frames runs past the end of a 4410-frame
    // sound.
    const uint32_t looping = kAudioKitModeOpenMemory | kAudioKitModeCreateSample | kAudioKitModeLoopNormal;
    for (float refused : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(refused);
        CaptureKit kit;
        AudioKitSound* sound = kit.Load(wav, looping);
        EXPECT_EQ(sound->SetDefaults(refused, 128), kAudioKitErrInvalidParam);
        float frequency = 0;
        EXPECT_EQ(sound->GetDefaults(&frequency, nullptr), kAudioKitOk);
        // The refused value left nothing behind: the default is still the rate the wav was made
        // at.
        EXPECT_EQ(frequency, float(kAudioKitSampleRate));
    }
    // Mixes the sound at a default rate and, when channelRate is above 0, a rate set on the
    // channel too; played receives the rate the channel reports. Each call has a kit of its own,
    // so no earlier sound or mixer state gets into output that is compared byte for byte.
    auto mixAt = [&](float defaultRate, float channelRate, float* played) {
        CaptureKit kit;
        AudioKitSound* sound = kit.Load(wav, looping);
        EXPECT_EQ(sound->SetDefaults(defaultRate, 128), kAudioKitOk);
        AudioKitChannel channel = kit.Play(sound, true);
        if (channelRate > 0)
        {
            EXPECT_EQ(channel.SetFrequency(channelRate), kAudioKitOk);
        }
        EXPECT_EQ(channel.GetFrequency(played), kAudioKitOk);
        channel.SetPaused(false);
        return kit.Mix(4096);
    };
    float fastest = 0;
    // The reference reaches the largest rate through SetFrequency from an ordinary default; the
    // runs below must reach it through the default alone.
    const std::vector<float> reference = mixAt(44100, 1e30f, &fastest);
    // Had the channel stayed at the normal rate, the comparisons below would say nothing about a
    // limit.
    ASSERT_GT(fastest, float(kAudioKitSampleRate));
    for (float huge : {1e30f, std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(huge);
        float played = 0;
        const std::vector<float> out = mixAt(huge, 0, &played);
        EXPECT_EQ(played, fastest);
        // Both mixes are 4096 frames long, so one size serves for both; equal bytes show that the
        // two ways to the largest rate play alike.
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
    }
}

namespace
{
// What the system callback heard of streams whose file was cut short.
struct SoundTestsCutShortReports
{
    int count = 0;
    void* sound = nullptr;
};
// Global because the callback is a plain function with no argument for a test's own data. The test
// resets it before use, and plain fields do as long as the callback runs inside Update, on the
// test's thread.
SoundTestsCutShortReports g_SoundTestsCutShort;

int NoteSoundTestsCutShort(AudioKitSystem*, int type, void* data1, void*)
{
    // Other events come through the same callback and must not be counted.
    if (type == kAudioKitSystemCallbackStreamFileCutShort)
    {
        ++g_SoundTestsCutShort.count;
        g_SoundTestsCutShort.sound = data1;
    }
    return kAudioKitOk;
}
} // namespace

// A stream over a file region whose file is cut short while it plays: the
// bytes the file still holds play exactly as the whole file's do, then the
// stream ends with kAudioKitErrFileBad (no end of data) and Update reports it
// once through the system callback, not again at a later play of the stream.
// The whole file streams exactly as the same bytes from memory.
TEST(AudioKitSound, AStreamWhoseFileIsCutShortWhileItPlaysEndsWithOneReport)
{
    CaptureKit kit;
    ASSERT_EQ(kit.system->SetCallback(&NoteSoundTestsCutShort), kAudioKitOk);
    g_SoundTestsCutShort = SoundTestsCutShortReports();
    const unsigned int frames = 4 * kAudioKitSampleRate;
    const std::vector<uint8_t> wav = OneSecondSine(440, static_cast<int>(frames));
    char path[] = "/tmp/audiokit-cut-short-XXXXXX";
    ASSERT_NO_FATAL_FAILURE(WriteSoundTestsWavInsideAFile(path, wav));

    // The 8192 frames past the sound's end let the mix run into the end of the data and show the
    // silence after it.
    const unsigned int total = frames + 8192;
    AudioKitSound* fromMemory = kit.Load(wav, kAudioKitModeOpenMemory | kAudioKitModeCreateStream);
    ASSERT_NE(fromMemory, nullptr);
    kit.Play(fromMemory);
    const std::vector<float> reference = kit.Mix(total);
    // Released before the file's stream starts, so that the next mix holds one sound only.
    fromMemory->Release();

    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    info.fileOffset = kSoundTestsWavOffset;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(kit.system->CreateSound(path, kAudioKitModeCreateStream, &info, &sound), kAudioKitOk);
    kit.Play(sound);
    EXPECT_EQ(kit.Mix(total), reference) << "the whole file";
    EXPECT_EQ(AudioKitGetStreamState(sound).lastRead, kAudioKitErrFileEndOfData);
    EXPECT_EQ(kit.system->Update(), kAudioKitOk);
    // Reaching the real end of the data is no cut, so even after an Update nothing may have been
    // reported.
    EXPECT_EQ(g_SoundTestsCutShort.count, 0);

    // Cut (in place, at once) to two seconds of data while the stream plays.
    const unsigned int kept = 2 * kAudioKitSampleRate;
    AudioKitChannel channel = kit.Play(sound);
    // A quarter of a second is mixed first, so the file is cut under a stream that is already
    // playing.
    std::vector<float> out = kit.Mix(kAudioKitSampleRate / 4);
    // Keeps the 100 bytes of filler, the 44-byte wav header and 2 bytes for each kept mono frame:
    // 100 + 44 + 2 * 88200 = 176544 bytes at 44.1 kHz. The silence expected below needs a stream
    // that has not yet read beyond two seconds at this point.
    ASSERT_EQ(truncate(path, kSoundTestsWavOffset + 44 + 2 * kept), 0);
    const std::vector<float> rest = kit.Mix(total - kAudioKitSampleRate / 4);
    out.insert(out.end(), rest.begin(), rest.end());
    // The mix has two floats a frame, so the kept frames end at float 2 * kept.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * kept, reference.begin())) << "what the file still holds";
    EXPECT_TRUE(std::all_of(out.begin() + 2 * kept, out.end(), [](float v) { return v == 0.0f; })) << "then silence";
    bool playing = false;
    // The channel ended with its stream, so its handle no longer names a play.
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    const AudioKitStreamState state = AudioKitGetStreamState(sound);
    EXPECT_TRUE(state.ended);
    EXPECT_EQ(state.lastRead, kAudioKitErrFileBad);
    EXPECT_EQ(g_SoundTestsCutShort.count, 0) << "reported at Update, on its caller's thread";
    EXPECT_EQ(kit.system->Update(), kAudioKitOk);
    // The second Update shows that the report is handed over once and not at each call.
    EXPECT_EQ(kit.system->Update(), kAudioKitOk);
    EXPECT_EQ(g_SoundTestsCutShort.count, 1);
    EXPECT_EQ(g_SoundTestsCutShort.sound, static_cast<void*>(sound));

    // The file is still short, so this play meets the cut again; the count must stay at 1.
    kit.Play(sound);
    kit.Mix(total);
    EXPECT_EQ(kit.system->Update(), kAudioKitOk);
    EXPECT_EQ(g_SoundTestsCutShort.count, 1) << "once per stream";
    sound->Release();
    std::remove(path);
}
