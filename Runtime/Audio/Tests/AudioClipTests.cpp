// Clips made from bytes: their kit mode, what they keep, their real length,
// stream instances, the resource-file region and the extension table.
#include <gtest/gtest.h>
#include <fstream>
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

using namespace manager_test;

namespace
{
class AudioClipFixture : public AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        StartManager();
    }
};

uint32_t SoundMode(AudioKitSound* sound)
{
    uint32_t mode = 0;
    EXPECT_EQ(sound->GetMode(&mode), kAudioKitOk);
    return mode;
}

// Bytes no container magic claims: the suggested type decides.
std::vector<uint8_t> MpegLikeBytes()
{
    std::vector<uint8_t> bytes(4096, 0);
    bytes[0] = 0xFF;
    bytes[1] = 0xFB;
    return bytes;
}

bool Finished(AudioKitChannel channel)
{
    bool playing = false;
    return channel.IsPlaying(&playing) != kAudioKitOk || !playing;
}
} // namespace

TEST(AudioClipClass, IsClassEightyThree)
{
    EXPECT_EQ(AudioClip::kClassID, 83);
}

TEST_F(AudioClipFixture, KitModeByLoadTypeAndCodecAndWhatTheClipKeeps)
{
    const std::vector<float> sine = audio_test::Sine(440, 22050, 0.5);
    const std::vector<uint8_t> wav = audio_test::MonoWav(sine);
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(sine);

    // An in-memory WAV decoded on load, 2D: the kit keeps its copy, the clip none.
    AudioClip& decoded = NewClip();
    ASSERT_TRUE(decoded.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    EXPECT_EQ(decoded.KitMode(), 0x0400884Au);
    EXPECT_TRUE(decoded.GetAudioData().Empty()) << "bytes freed once the sample exists";
    EXPECT_EQ(decoded.GetStreamInstanceCount(), 0u);
    EXPECT_EQ(decoded.GetFrequency(), 44100);
    EXPECT_EQ(decoded.GetChannels(), 1);
    EXPECT_EQ(decoded.GetBits(), 16);
    EXPECT_FALSE(decoded.Is3D());
    EXPECT_NE(SoundMode(decoded.GetSound()) & kAudioKitModeLoopOff, 0u) << "loop is switched per channel";

    // Compressed MPEG in 3D: a compressed sample with accurate time (the bytes hold no frame that decodes).
    AudioClip& mpeg = NewClip();
    TestSupport::LogCapture quiet;
    const std::vector<uint8_t> frames = MpegLikeBytes();
    EXPECT_FALSE(mpeg.InitFromMemory(frames.data(), frames.size(), true, false, AudioClip::kCompressedInMemory, kAudioKitSoundTypeMPEG, 0));
    EXPECT_EQ(mpeg.KitMode(), 0x0400CA52u);
    EXPECT_EQ(mpeg.GetStreamInstanceCount(), 0u);
    EXPECT_EQ(mpeg.GetLoadState(), AudioClip::kNotLoaded);
    EXPECT_EQ(m_Manager->GetLastErrorCode(), kAudioKitErrFormat);

    // Ogg kept compressed is streamed from memory and keeps its bytes.
    AudioClip& vorbis = NewClip();
    ASSERT_TRUE(vorbis.InitFromMemory(ogg.data(), ogg.size(), false, false, AudioClip::kCompressedInMemory, kAudioKitSoundTypeOggVorbis, 0));
    EXPECT_EQ(vorbis.KitMode(), 0x04008000u | 0x40 | 0x2 | 0x08 | 0x880);
    EXPECT_EQ(vorbis.GetAudioData().Size(), ogg.size());
    EXPECT_EQ(vorbis.GetStreamInstanceCount(), 1u);
    EXPECT_EQ(vorbis.GetType(), kAudioKitSoundTypeOggVorbis);
    EXPECT_EQ(vorbis.GetLoadState(), AudioClip::kLoaded);
}

// Layout version 4: name, format, type, the two flags padded, load type,
// the bytes padded.
TEST_F(AudioClipFixture, SerializedFormIsVersionFourWithItsBytes)
{
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 4410, 0.5));
    AudioClip& clip = NewClip();
    clip.SetName("hum");
    ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), true, true, AudioClip::kCompressedInMemory, 0, 0));
    const TypeTree tree = BuildObjectTree(clip, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "AudioClip");
    EXPECT_EQ(tree.m_Version, 4);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() +
                         ((child.m_MetaFlag & kAlignBytesFlag) != 0 ? "+align" : ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Format:int", "m_Type:int", "m_3D:bool",
                                                 "m_UseHardware:bool+align", "m_Stream:int", "m_AudioData:vector+align"}));

    std::vector<uint8_t> expected;
    AppendInt32(expected, 3);
    AppendText(expected, "hum");
    expected.push_back(0);
    for (int32_t word : {clip.GetFormat(), static_cast<int>(kAudioKitSoundTypeOggVorbis)})
        AppendInt32(expected, word);
    for (uint8_t flag : {1, 1, 0, 0})
        expected.push_back(flag);
    AppendInt32(expected, AudioClip::kCompressedInMemory);
    AppendInt32(expected, static_cast<int32_t>(ogg.size()));
    expected.insert(expected.end(), ogg.begin(), ogg.end());
    while (expected.size() % 4 != 0)
        expected.push_back(0);
    EXPECT_EQ(WriteObjectBytes(clip, 0), expected);
    AudioClip& copy = NewClip();
    ExpectObjectRoundTrip(clip, copy);
    EXPECT_EQ(copy.GetAudioData().Size(), ogg.size());
    EXPECT_EQ(copy.GetLoadType(), AudioClip::kCompressedInMemory);
}

// Written for the platforms 18 and 20 a clip is its name, its length in PCM
// samples, the 3D flag and its bytes; 20 aligns after the flag. Every other
// platform code writes the usual form.
TEST_F(AudioClipFixture, PlatformCodesEighteenAndTwentyWriteLengthFlagAndBytes)
{
    // Ogg kept compressed streams from memory, so the clip keeps its bytes.
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 4410, 0.5));
    AudioClip& clip = NewClip();
    clip.SetName("hum");
    ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), true, false, AudioClip::kCompressedInMemory, 0, 0));
    ASSERT_EQ(clip.GetLengthSamples(), 4410u);
    ASSERT_EQ(clip.GetAudioData().Size(), ogg.size());
    auto writeFor = [&](int32_t platform) {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
            transfer.SetPlatform(platform);
            clip.WriteObjectData(transfer);
        });
    };
    const uint8_t count[4] = {uint8_t(ogg.size()), uint8_t(ogg.size() >> 8), uint8_t(ogg.size() >> 16), 0};
    auto withBytes = [&](std::vector<uint8_t> head) {
        head.insert(head.end(), count, count + 4);
        head.insert(head.end(), ogg.begin(), ogg.end());
        head.resize((head.size() + 3) / 4 * 4, 0);
        return head;
    };
    // Name "hum", 4410 samples (0x113A), 3D; 20 pads the flag to 4 bytes.
    const std::vector<uint8_t> eighteen = withBytes({3, 0, 0, 0, 'h', 'u', 'm', 0, 0x3A, 0x11, 0, 0, 1});
    const std::vector<uint8_t> twenty = withBytes({3, 0, 0, 0, 'h', 'u', 'm', 0, 0x3A, 0x11, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(writeFor(18), eighteen);
    EXPECT_EQ(writeFor(20), twenty);

    // The player's own code is the default, and it and every other code write the usual form.
    BlockMemoryCacheWriter sink;
    EXPECT_EQ(BinaryWriteTransfer(0, sink).GetPlatform(), PlayerPlatformCode());
    const std::vector<uint8_t> usual = WriteObjectBytes(clip, 0);
    ASSERT_EQ(usual.size(), (4u * 7 + ogg.size() + 3) / 4 * 4);
    for (int32_t platform : {PlayerPlatformCode(), 0, 17, 19, 21, -2})
        EXPECT_EQ(writeFor(platform), usual) << platform;
    // Reading is unchanged: the usual form reads back.
    AudioClip& copy = NewClip();
    ExpectObjectRoundTrip(clip, copy);
    EXPECT_EQ(copy.GetAudioData().Size(), ogg.size());
}

// The length is the decoder's: the samples the encoder took, in seconds.
TEST_F(AudioClipFixture, LengthIsTheDecodedLength)
{
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 66150, 0.5));
    for (int32_t loadType : {AudioClip::kDecompressOnLoad, AudioClip::kCompressedInMemory, AudioClip::kStreamed})
    {
        AudioClip& clip = NewClip();
        ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), true, false, loadType, 0, 0));
        EXPECT_EQ(clip.GetLengthSamples(), 66150u) << loadType;
        EXPECT_FLOAT_EQ(clip.GetLength(), 1.5F) << loadType;
        EXPECT_EQ(clip.GetType(), kAudioKitSoundTypeOggVorbis) << "read back from the kit";
    }
}

TEST_F(AudioClipFixture, EachConcurrentPlayOfAStreamedClipHasItsOwnInstance)
{
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 4410, 0.5));
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), false, false, AudioClip::kStreamed, 0, 0));
    ASSERT_EQ(clip.GetStreamInstanceCount(), 1u);

    AudioKitChannel first = clip.CreateChannel();
    AudioKitChannel second = clip.CreateChannel();
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    EXPECT_FALSE(first == second);
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    AudioKitSound* firstSound = nullptr;
    AudioKitSound* secondSound = nullptr;
    first.GetCurrentSound(&firstSound);
    second.GetCurrentSound(&secondSound);
    EXPECT_NE(firstSound, secondSound) << "one decoder each";

    // The first plays to its end; a third play takes its idle instance.
    first.SetPaused(false);
    for (int i = 0; i < 200 && !Finished(first); ++i)
        Mix(1024);
    ASSERT_TRUE(Finished(first));
    AudioKitChannel third = clip.CreateChannel();
    ASSERT_FALSE(third.IsNull());
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    AudioKitSound* thirdSound = nullptr;
    third.GetCurrentSound(&thirdSound);
    EXPECT_EQ(thirdSound, firstSound);
}

// While more important plays hold every kit channel a streamed clip's play
// is refused: it must not leave a decoder (each with a thread) behind per
// refusal, and it plays again once a channel is free.
TEST_F(AudioClipFixture, RefusedPlaysOfAStreamedClipLeaveNoDecoderBehind)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    AudioClip& loud = NewClip();
    ASSERT_TRUE(loud.InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0));
    // Priority 0 plays are never taken over: they fill the kit until it refuses.
    std::vector<AudioKitChannel> important;
    for (AudioKitChannel channel = loud.CreateChannel(); !channel.IsNull() && important.size() < 1000;
         channel = loud.CreateChannel())
    {
        channel.SetPriority(0);
        important.push_back(channel);
    }
    ASSERT_FALSE(important.empty());
    ASSERT_LT(important.size(), 1000u);

    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(300, 4410, 0.5));
    AudioClip& streamed = NewClip();
    ASSERT_TRUE(streamed.InitFromMemory(ogg.data(), ogg.size(), false, false, AudioClip::kStreamed, 0, 0));
    ASSERT_EQ(streamed.GetStreamInstanceCount(), 1u);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(streamed.CreateChannel().IsNull()) << i;
    }
    EXPECT_EQ(streamed.GetStreamInstanceCount(), 1u) << "one decoder kept per refused play";

    important.back().Stop();
    EXPECT_FALSE(streamed.CreateChannel().IsNull());
    EXPECT_EQ(streamed.GetStreamInstanceCount(), 1u);
}

// A streamed clip whose data lies in the streamed resource file opens the
// file by its UTF-16 path with the clip's region; a region outside the file
// is refused before the kit sees it.
TEST_F(AudioClipFixture, StreamsFromItsRegionOfTheResourceFile)
{
    TestSupport::TempDirectory folder("audio-resource-file");
    const std::string path = folder.File("sounds-\xC3\xBC.resS");
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 8820, 0.5));
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> padding(100, 'x');
        file.write(padding.data(), padding.size());
        file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        file.write(padding.data(), padding.size());
    }

    struct Case
    {
        uint32_t offset;
        uint32_t size;
        bool fits;
        const char* refusal;
    };
    // An empty region would have the kit read the whole rest of the file.
    for (const Case c : {Case{100, static_cast<uint32_t>(wav.size()), true, ""},
                         Case{250, static_cast<uint32_t>(wav.size()), false, "lies outside its resource file"},
                         Case{0xFFFFFF00u, 0x200, false, "lies outside its resource file"},
                         Case{100, 0, false, "is empty; it is not read from its resource file"}})
    {
        SCOPED_TRACE(c.offset);
        // The clip's stream as the file reader hands it over with the resource images.
        std::vector<uint8_t> bytes;
        AppendInt32(bytes, 4);
        AppendText(bytes, "clip");
        for (int32_t word : {0, 0, 0})
            AppendInt32(bytes, word);  // format, type, then 3D and hardware bytes and padding
        AppendInt32(bytes, AudioClip::kStreamed);
        AppendInt32(bytes, static_cast<int32_t>(c.size));
        AppendInt32(bytes, static_cast<int32_t>(c.offset));
        ResourceImage streamed(path, true);
        ResourceImageGroup images;
        images.m_Resources[kStreamedResourceImage] = &streamed;

        AudioClip& clip = NewClip();
        TestSupport::LogCapture log;
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
            transfer.GetReader().SetResourceImageGroup(images);
            clip.ReadObjectData(transfer);
        }));
        EXPECT_EQ(clip.GetResourcePath(), path);
        EXPECT_EQ(clip.GetStreamOffset(), c.offset);
        EXPECT_EQ(clip.GetStreamSize(), c.size);
        EXPECT_TRUE(clip.GetAudioData().Empty());
        const AudioKitCreateSoundInfo info = clip.BuildCreateInfo();
        EXPECT_EQ(info.size, 216);
        EXPECT_EQ(info.length, c.size);
        EXPECT_EQ(info.fileOffset, c.offset);
        EXPECT_EQ(info.userData, &clip);
        EXPECT_EQ(clip.KitMode() & kAudioKitModeCreateStream, kAudioKitModeCreateStream);

        EXPECT_EQ(clip.LoadSound(), c.fits);
        if (c.fits)
        {
            EXPECT_EQ(log.Errors(), std::vector<std::string>{});
            EXPECT_NE(SoundMode(clip.GetSound()) & kAudioKitModeUnicodeName, 0u) << "the path goes as UTF-16";
            EXPECT_EQ(clip.GetLengthSamples(), 8820u);
            AudioKitChannel channel = clip.CreateChannel();
            channel.SetPaused(false);
            const std::vector<float> out = Mix(4410);
            EXPECT_NEAR(audio_test::SideRms(out.data(), 4410, 0), 0.5 * M_SQRT1_2, 0.01);
        }
        else
        {
            EXPECT_EQ(clip.GetSound(), nullptr);
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find(c.refusal), std::string::npos) << log.Errors()[0];
        }
    }
}

TEST_F(AudioClipFixture, PathsGoToTheKitAsUtf16AndStreamedMpegTriesThePlatformDecoderFirst)
{
    TestSupport::TempDirectory folder("audio-paths");
    const std::string path = folder.File("t\xC3\xB6n.wav");
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

    AudioKitCreateSoundInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    AudioKitSound* sound = m_Manager->CreateSound(path.c_str(), &info, kAudioKitModeCreateSample, false, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(SoundMode(sound) & kAudioKitModeUnicodeName, 0u);
    EXPECT_NE(SoundMode(sound) & kAudioKitModeLoopOff, 0u);
    sound->Release();

    // The platform's decoder (24) is asked first; data the kit opens anyway keeps that choice.
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(wav.size());
    info.suggestedType = kAudioKitSoundTypeMPEG;
    sound = m_Manager->CreateSound(reinterpret_cast<const char*>(wav.data()), &info, kAudioKitModeOpenMemory | kAudioKitModeCreateStream, false, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(info.suggestedType, kAudioKitSoundTypeAudioQueue);
    sound->Release();

    // Frames that do not decode: after the platform's refusal (25) MPEG (13) is tried, and refuses too.
    const std::vector<uint8_t> frames = MpegLikeBytes();
    for (bool useHardware : {false, true})
    {
        std::memset(&info, 0, sizeof(info));
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(frames.size());
        info.suggestedType = kAudioKitSoundTypeMPEG;
        EXPECT_EQ(m_Manager->CreateSound(reinterpret_cast<const char*>(frames.data()), &info,
                                         kAudioKitModeOpenMemory | kAudioKitModeCreateStream, useHardware, nullptr),
                  nullptr);
        EXPECT_EQ(info.suggestedType, kAudioKitSoundTypeMPEG) << "set back after the platform decoder's refusal";
        EXPECT_EQ(info.audioQueuePolicy, useHardware ? 0u : 1u);
        EXPECT_EQ(m_Manager->GetLastErrorCode(), kAudioKitErrFormat);
    }
}

// A read clip loads its sound in the after-read step and again when it
// wakes, unless the wake comes from the loading thread (mode bit 2); a
// decoded clip whose bytes went into the sample keeps that sample.
TEST_F(AudioClipFixture, LoadsAfterReadingAndAgainWhenItWakes)
{
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 4410, 0.5));
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    struct Case
    {
        const std::vector<uint8_t>* data;
        int32_t loadType;
        AwakeMode mode;
        bool reloads;
    };
    const Case cases[] = {{&ogg, AudioClip::kCompressedInMemory, kAwakeLoadedFromFile, true},
                          {&ogg, AudioClip::kCompressedInMemory, kAwakeIntegrated, false},
                          {&wav, AudioClip::kDecompressOnLoad, kAwakeLoadedFromFile, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> body;
        AppendInt32(body, 0);  // no name
        for (int32_t word : {0, 0, 0, c.loadType, static_cast<int32_t>(c.data->size())})
            AppendInt32(body, word);
        body.insert(body.end(), c.data->begin(), c.data->end());
        while (body.size() % 4 != 0)
            body.push_back(0);
        AudioClip& clip = NewClip();
        ASSERT_TRUE(ReadBytes(body, 0, [&](BinaryReadTransfer& transfer) { clip.ReadObjectData(transfer); }));
        EXPECT_EQ(clip.GetSound(), nullptr);
        clip.AfterRead();
        ASSERT_NE(clip.GetSound(), nullptr);
        // A reload releases the first sound, and with it its channels.
        AudioKitChannel fromFirstSound = clip.CreateChannel();
        ASSERT_FALSE(fromFirstSound.IsNull());
        clip.AwakeAfterLoad(c.mode);
        ASSERT_NE(clip.GetSound(), nullptr);
        bool paused = false;
        EXPECT_EQ(fromFirstSound.GetPaused(&paused) == kAudioKitErrInvalidHandle, c.reloads) << c.loadType << " " << c.mode;
        EXPECT_EQ(clip.GetLengthSamples(), 4410u);
    }
}

TEST(AudioClipExtensions, TypeFromExtensionAndWhichAreAccepted)
{
    struct Case
    {
        const char* extension;
        int type;
        bool accepted;
    };
    const Case cases[] = {{"MP3", 13, true}, {"mp2", 13, true}, {"ogg", 14, false}, {"OGG", 14, false}, {"wav", 20, true},
                          {"it", 10, true},  {"xm", 21, true},  {"s3m", 17, true},  {"Mod", 12, true},  {"aiff", 0, false},
                          {"", 0, false},    {"mp3 ", 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(AudioTypeFromExtension(c.extension), c.type) << c.extension;
        EXPECT_EQ(AudioClipTypeAccepted(c.extension), c.accepted) << c.extension;
    }
}

// Clip bytes are outside input: a damaged or short WAV or Ogg Vorbis clip,
// kept in any load type, is refused with one error naming the clip and the
// kit's text, and the clip stays without sound. Read from a file, the
// after-read and the wake both try it, and it is said once.
TEST_F(AudioClipFixture, DamagedOrShortClipsAreRefusedWithOneError)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 4410, 0.5));
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, 4410, 0.5));
    const std::vector<uint8_t> truncatedRiff(wav.begin(), wav.begin() + 10);
    const std::vector<uint8_t> shortPcm(wav.begin(), wav.begin() + std::ptrdiff_t(wav.size() / 2));
    std::vector<uint8_t> zeroChannels = wav;
    zeroChannels[22] = zeroChannels[23] = 0;
    const std::vector<uint8_t> truncatedOgg(ogg.begin(), ogg.begin() + 60);
    std::vector<uint8_t> oggMagicOnly(ogg.begin(), ogg.begin() + 4);
    oggMagicOnly.resize(512, 0x5A);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int type;
    };
    const Case cases[] = {{"truncated RIFF", &truncatedRiff, kAudioKitSoundTypeWAV},
                          {"short PCM", &shortPcm, kAudioKitSoundTypeWAV},
                          {"zero channels", &zeroChannels, kAudioKitSoundTypeWAV},
                          {"truncated Ogg", &truncatedOgg, kAudioKitSoundTypeOggVorbis},
                          {"Ogg magic only", &oggMagicOnly, kAudioKitSoundTypeOggVorbis}};
    TestSupport::LogCapture log;
    for (const Case& c : cases)
        for (int32_t loadType : {AudioClip::kDecompressOnLoad, AudioClip::kCompressedInMemory, AudioClip::kStreamed})
        {
            SCOPED_TRACE(std::string(c.name) + " load type " + std::to_string(loadType));
            AudioClip& clip = NewClip();
            clip.SetName(c.name);
            log.Clear();
            EXPECT_FALSE(clip.InitFromMemory(c.bytes->data(), c.bytes->size(), true, false, loadType, c.type, 0));
            EXPECT_EQ(clip.GetSound(), nullptr);
            EXPECT_EQ(clip.GetLoadState(), AudioClip::kNotLoaded);
            EXPECT_TRUE(clip.CreateChannel().IsNull());
            EXPECT_NE(m_Manager->GetLastErrorCode(), kAudioKitOk);
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
            EXPECT_EQ(log.Entries()[0].message,
                      std::string("The audio clip '") + c.name + "' could not be loaded: " + m_Manager->GetLastErrorText());

            std::vector<uint8_t> body;
            AppendInt32(body, 0);  // no name
            for (int32_t word : {0, c.type, 0, loadType, static_cast<int32_t>(c.bytes->size())})
                AppendInt32(body, word);
            body.insert(body.end(), c.bytes->begin(), c.bytes->end());
            while (body.size() % 4 != 0)
                body.push_back(0);
            AudioClip& read = NewClip();
            ASSERT_TRUE(ReadBytes(body, 0, [&](BinaryReadTransfer& transfer) { read.ReadObjectData(transfer); }));
            log.Clear();
            read.AfterRead();
            read.AwakeAfterLoad(kAwakeLoadedFromFile);
            EXPECT_EQ(read.GetSound(), nullptr);
            EXPECT_EQ(log.CountErrorsStartingWith("The audio clip '' could not be loaded: "), 1u);
            EXPECT_EQ(log.Count(), 1u);
        }

    // Good bytes load without a word.
    log.Clear();
    AudioClip& good = NewClip();
    EXPECT_TRUE(good.InitFromMemory(wav.data(), wav.size(), true, false, AudioClip::kDecompressOnLoad, kAudioKitSoundTypeWAV, 0));
    EXPECT_EQ(log.Count(), 0u);
}
