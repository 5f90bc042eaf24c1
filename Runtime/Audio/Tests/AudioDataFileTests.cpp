// The audio objects as the player gets them: the manager among the global
// managers and two clips beside it in a data file written by the serialized
// file writer, loaded through the PersistentManager and played in the kit's
// capture sink.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"

namespace
{
constexpr int32_t kWavClip = 200;
constexpr int32_t kOggClip = 201;

// The classes this data file holds: the manager and its clips.
void RegisterManagerAndClipClasses()
{
    AudioManager::RegisterClassCallbacks();
    AudioClip::RegisterClassCallbacks();
}

// A streamed clip loaded with the manager, its data in the streamed resource file.
struct AudioDataFileStreamedClip
{
    std::vector<uint8_t> whole; // the resource file: padding, then the clip's wav
    std::string sidePath;       // where the resource file is
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
};

class AudioDataFile : public GlobalManagersFileFixture
{
protected:
    AudioDataFile() : GlobalManagersFileFixture("audio-data-file") {}
    void SetUp() override
    {
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        StartWithManager(kAudioManagerSlot, &RegisterManagerAndClipClasses);
    }
    void TearDown() override
    {
        GlobalManagersFileFixture::TearDown();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    }
    // Writes the wav into the streamed resource file after some padding and
    // loads the global managers with a clip of the name streamed from there.
    void LoadStreamedClip(const char* name, const std::vector<uint8_t>& wav, AudioDataFileStreamedClip& loaded);
};
} // namespace

TEST_F(AudioDataFile, ClipsLoadedWithTheManagerPlayTheirSineAtItsLevelAndLength)
{
    AudioManagerValues values;
    values.volume = 0.8F;
    values.dspBufferSize = 512;
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 22050, 0.5));
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(330, 33075, 0.5));
    LoadGlobalManagers(AudioManager::kClassID, AudioManagerBytes(values), [&](SerializedFileWriter& writer) {
        writer.AddObject(kWavClip, AudioClip::kClassID, ClipBody("beep", kAudioKitSoundTypeWAV, false, AudioClip::kDecompressOnLoad, wav));
        writer.AddObject(kOggClip, AudioClip::kClassID, ClipBody("hum", 0, false, AudioClip::kCompressedInMemory, ogg));
    });

    AudioManager* manager = GetAudioManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsPersistent());
    EXPECT_EQ(manager->GetVolume(), 0.8F);
    ASSERT_NE(manager->GetKitSystem(), nullptr);
    EXPECT_EQ(AudioKitGetSystemState(manager->GetKitSystem()).dspBufferLength, 512u);
    ASSERT_NE(manager->GetFXIgnoreVolumeGroup(), nullptr);

    struct Case
    {
        int32_t pathId;
        const char* name;
        uint32_t frames;
        int type;
    };
    for (const Case c : {Case{kWavClip, "beep", 22050, kAudioKitSoundTypeWAV}, Case{kOggClip, "hum", 33075, kAudioKitSoundTypeOggVorbis}})
    {
        SCOPED_TRACE(c.name);
        auto* clip = dynamic_cast<AudioClip*>(ObjectFromInstanceId(IdInFile(c.pathId)));
        ASSERT_NE(clip, nullptr);
        EXPECT_STREQ(clip->GetName(), c.name);
        EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
        EXPECT_EQ(clip->GetType(), c.type);
        EXPECT_EQ(clip->GetLengthSamples(), c.frames);
        EXPECT_NEAR(clip->GetLength(), c.frames / 44100.0, 0.001);

        // Straight through the ignore-volume group: the sine's own level.
        AudioKitChannel channel = clip->CreateChannel();
        ASSERT_FALSE(channel.IsNull());
        channel.SetChannelGroup(manager->GetFXIgnoreVolumeGroup());
        channel.SetPaused(false);
        std::vector<float> out((c.frames + 4410) * 2);
        ASSERT_EQ(manager->GetKitSystem()->MixFrames(c.frames + 4410, out.data()), kAudioKitOk);
        EXPECT_NEAR(audio_test::SideRms(out.data(), c.frames, 0), 0.5 * M_SQRT1_2, 0.01);
        EXPECT_NEAR(audio_test::SideRms(out.data(), c.frames, 1), 0.5 * M_SQRT1_2, 0.01);
        EXPECT_EQ(audio_test::SideRms(out.data() + 2 * (c.frames + 1), 4409, 0), 0.0) << "nothing after its length";
    }

    // A new speaker mode restarts the kit: the decoded clip, whose bytes went
    // into its sample, is read again from the data file; the other loads
    // from the bytes it kept.
    manager->SetDefaultSpeakerMode(7);
    manager->AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(AudioKitGetSystemState(manager->GetKitSystem()).speakerMode, 7);
    ASSERT_NE(manager->GetFXIgnoreVolumeGroup(), nullptr);
    for (int32_t pathId : {kWavClip, kOggClip})
    {
        auto* clip = dynamic_cast<AudioClip*>(ObjectFromInstanceId(IdInFile(pathId)));
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->GetSound(), nullptr) << pathId;
        AudioKitChannel channel = clip->CreateChannel();
        ASSERT_FALSE(channel.IsNull());
        channel.SetPaused(false);
        std::vector<float> out(4410 * 2);
        ASSERT_EQ(manager->GetKitSystem()->MixFrames(4410, out.data()), kAudioKitOk);
        EXPECT_NEAR(audio_test::SideRms(out.data(), 4410, 0), 0.5 * M_SQRT1_2, 0.01) << "the sine again";
        channel.Stop();
    }
}

namespace
{
constexpr int32_t kDataFileStreamedClip = 202;
constexpr size_t kAudioDataFileResourcePadding = 100;

// A streamed clip's body whose data lies in the streamed resource file.
std::vector<uint8_t> DataFileStreamedClipBody(const char* name, uint32_t size, uint32_t offset)
{
    std::vector<uint8_t> body = ClipBody(name, kAudioKitSoundTypeWAV, false, AudioClip::kStreamed, {});
    body.resize(body.size() - 4); // the byte count of data kept in the file itself
    for (uint32_t word : {size, offset})
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&word);
        body.insert(body.end(), raw, raw + 4);
    }
    return body;
}

void WriteAudioDataFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void AudioDataFile::LoadStreamedClip(const char* name, const std::vector<uint8_t>& wav,
                                     AudioDataFileStreamedClip& loaded)
{
    loaded.whole.assign(kAudioDataFileResourcePadding, 'x');
    loaded.whole.insert(loaded.whole.end(), wav.begin(), wav.end());
    loaded.sidePath = m_Folder.File(std::string(kGlobalManagersPath) + ".resS");
    WriteAudioDataFileBytes(loaded.sidePath, loaded.whole);
    LoadGlobalManagers(AudioManager::kClassID, AudioManagerBytes(AudioManagerValues()), [&](SerializedFileWriter& out) {
        out.AddObject(kDataFileStreamedClip, AudioClip::kClassID,
                      DataFileStreamedClipBody(name, static_cast<uint32_t>(wav.size()), kAudioDataFileResourcePadding));
    });
    loaded.manager = GetAudioManager();
    ASSERT_NE(loaded.manager, nullptr);
    ASSERT_NE(loaded.manager->GetKitSystem(), nullptr);
    loaded.clip = dynamic_cast<AudioClip*>(ObjectFromInstanceId(IdInFile(kDataFileStreamedClip)));
    ASSERT_NE(loaded.clip, nullptr);
    ASSERT_EQ(loaded.clip->GetResourcePath(), loaded.sidePath);
}
} // namespace

// A streamed clip keeps its stream over its region of the streamed resource
// file and plays it again from the start. The file may be cut short, or
// replaced by a shorter one, once the clip has been read: the next play is
// refused with one error and is silent, however often it is asked for, and
// plays again once the file holds the region again.
TEST_F(AudioDataFile, AStreamedClipWhoseResourceFileIsCutShortAfterItsReadIsSilentWithOneError)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 22050, 0.5));
    AudioDataFileStreamedClip loaded;
    ASSERT_NO_FATAL_FAILURE(LoadStreamedClip("river", wav, loaded));
    const std::vector<uint8_t>& whole = loaded.whole;
    const std::string& sidePath = loaded.sidePath;
    AudioManager* manager = loaded.manager;
    AudioClip* clip = loaded.clip;
    ASSERT_EQ(clip->GetStreamInstanceCount(), 1u);

    // The level of the first tenth of a second a play of the clip mixes (less
    // than the stream decodes ahead); -1 when the play is refused.
    const auto playedLevel = [&] {
        AudioKitChannel channel = clip->CreateChannel();
        if (channel.IsNull())
            return -1.0;
        channel.SetChannelGroup(manager->GetFXIgnoreVolumeGroup());
        channel.SetPaused(false);
        std::vector<float> out(4410 * 2);
        EXPECT_EQ(manager->GetKitSystem()->MixFrames(4410, out.data()), kAudioKitOk);
        channel.Stop();
        return audio_test::SideRms(out.data(), 4410, 0);
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> cutShort(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const Case cases[] = {{"cut short", cutShort},
                          {"replaced by a shorter one of other bytes", std::vector<uint8_t>(whole.size() - 8, 'x')}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteAudioDataFileBytes(sidePath, whole);
        EXPECT_NEAR(playedLevel(), 0.5 * M_SQRT1_2, 0.01) << "the whole sine";
        TestSupport::LogCapture log;
        WriteAudioDataFileBytes(sidePath, c.file);
        for (int play = 0; play < 3; ++play)
        {
            EXPECT_EQ(playedLevel(), -1.0) << play;
        }
        EXPECT_EQ(clip->GetStreamInstanceCount(), 0u) << "no stream is kept over the file";
        std::vector<float> out(4410 * 2, 1.0F);
        ASSERT_EQ(manager->GetKitSystem()->MixFrames(4410, out.data()), kAudioKitOk);
        EXPECT_EQ(audio_test::SideRms(out.data(), 4410, 0), 0.0) << "silence";
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("lies outside its resource file"), std::string::npos) << log.Errors()[0];

        WriteAudioDataFileBytes(sidePath, whole);
        EXPECT_NEAR(playedLevel(), 0.5 * M_SQRT1_2, 0.01) << "the file holds the region again";
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

// A streamed clip's resource file cut short while the clip plays: what the
// stream decoded before, and what the file still holds, plays out; then the
// play ends in silence. One error names the clip and its file, raised at the
// audio's frame step: not one per read, and not again at the later plays,
// which are refused while the file stays so. Restored, the file plays again.
TEST_F(AudioDataFile, AStreamedClipWhoseResourceFileIsCutShortWhileItPlaysEndsWithOneError)
{
    const int frames = 4 * audio_test::kRate;
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, frames, 0.5));
    AudioDataFileStreamedClip loaded;
    ASSERT_NO_FATAL_FAILURE(LoadStreamedClip("brook", wav, loaded));
    const std::vector<uint8_t>& whole = loaded.whole;
    const std::string& sidePath = loaded.sidePath;
    AudioManager* manager = loaded.manager;
    AudioClip* clip = loaded.clip;

    const auto mix = [&](int count) {
        std::vector<float> out(static_cast<size_t>(count) * 2);
        for (int done = 0; done < count; done += 1024)
        {
            const int step = std::min(1024, count - done);
            EXPECT_EQ(manager->GetKitSystem()->MixFrames(static_cast<unsigned int>(step), out.data() + 2 * done), kAudioKitOk);
        }
        return out;
    };
    const auto level = [](const std::vector<float>& out, double from, double to) {
        const int first = static_cast<int>(from * audio_test::kRate);
        return audio_test::SideRms(out.data() + 2 * first, static_cast<int>(to * audio_test::kRate) - first, 0);
    };
    const double kSine = 0.5 * M_SQRT1_2;
    const int playedBeforeCut = audio_test::kRate / 4;
    struct Case
    {
        const char* what;
        size_t keptBytes;  // of the resource file
        double playsUntil; // seconds of the play the sine surely reaches
        double silentFrom;
    };
    // Two seconds of 16-bit mono data stay; emptied, the frames decoded ahead
    // when the file was cut (at most two decode chunks) still play.
    const Case cases[] = {{"cut inside the data yet to be read", kAudioDataFileResourcePadding + 44 + 2 * 2 * audio_test::kRate,
                           1.95, 2.05},
                          {"emptied", 0, 0.3, 1.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file is whole here (as loaded, or restored below, before any
        // stream opened it again): rewriting it would race the stream's reads.
        AudioKitChannel channel = clip->CreateChannel();
        ASSERT_FALSE(channel.IsNull());
        channel.SetChannelGroup(manager->GetFXIgnoreVolumeGroup());
        channel.SetPaused(false);
        std::vector<float> out = mix(playedBeforeCut);
        TestSupport::LogCapture log;
        // Cut in place at once: the stream thread reads on meanwhile.
        std::filesystem::resize_file(sidePath, c.keptBytes);
        const std::vector<float> rest = mix(frames + 8192 - playedBeforeCut);
        out.insert(out.end(), rest.begin(), rest.end());
        manager->Update();
        manager->Update();

        EXPECT_NEAR(level(out, 0.0, c.playsUntil), kSine, 0.01) << "what was there plays";
        EXPECT_EQ(level(out, c.silentFrom, (frames + 8192.0) / audio_test::kRate), 0.0) << "then silence";
        bool playing = false;
        EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle) << "the play ended";
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("'brook'"), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("the file was cut short while the clip played"), std::string::npos)
            << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(sidePath), std::string::npos) << log.Errors()[0];
        for (int play = 0; play < 3; ++play)
        {
            EXPECT_TRUE(clip->CreateChannel().IsNull()) << play;
        }
        manager->Update();
        EXPECT_EQ(log.Errors().size(), 1u) << "said once while the file stays so";

        WriteAudioDataFileBytes(sidePath, whole);
        AudioKitChannel again = clip->CreateChannel();
        ASSERT_FALSE(again.IsNull());
        again.SetChannelGroup(manager->GetFXIgnoreVolumeGroup());
        again.SetPaused(false);
        EXPECT_NEAR(level(mix(audio_test::kRate), 0.0, 1.0), kSine, 0.01) << "the restored file plays";
        again.Stop();
        manager->Update();
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

namespace
{
// An Ogg page of encoded bytes: where it starts and ends, and the granule
// position (the frame count) at its end.
struct AudioDataFileOggPage
{
    size_t start = 0;
    size_t end = 0;
    uint64_t granule = 0;
};

std::vector<AudioDataFileOggPage> AudioDataFileOggPages(const std::vector<uint8_t>& ogg)
{
    std::vector<AudioDataFileOggPage> pages;
    for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;)
    {
        AudioDataFileOggPage page;
        page.start = at;
        for (int i = 7; i >= 0; --i)
            page.granule = (page.granule << 8) | ogg[at + 6 + static_cast<size_t>(i)];
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            body += ogg[at + 27 + i];
        page.end = at + 27 + segments + body;
        pages.push_back(page);
        at = page.end;
    }
    return pages;
}


// Where a streamed Ogg Vorbis clip's data is damaged: in which of its pages
// (counted from the last), and whether the audio after it plays on.
struct AudioDataFileDamagedOggCase
{
    const char* what;
    size_t pageFromEnd;
    bool playsOn;
};

void PrintTo(const AudioDataFileDamagedOggCase& c, std::ostream* out)
{
    *out << c.what;
}

class AudioDataFileDamagedOgg : public AudioDataFile, public ::testing::WithParamInterface<AudioDataFileDamagedOggCase>
{
};
// Plays the clip from its start and mixes `frames` frames of it into `out`
// (stereo), the audio's frame step after every 1,024, as the player would.
void PlayAndMixDamagedClip(AudioManager& manager, AudioClip& clip, int frames, AudioKitChannel& channel,
                           std::vector<float>& out)
{
    channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.SetChannelGroup(manager.GetFXIgnoreVolumeGroup());
    channel.SetPaused(false);
    out.assign(static_cast<size_t>(frames) * 2, 0.0F);
    for (int done = 0; done < frames; done += 1024)
    {
        const int step = std::min(1024, frames - done);
        ASSERT_EQ(manager.GetKitSystem()->MixFrames(static_cast<unsigned int>(step), out.data() + 2 * done), kAudioKitOk);
        manager.Update();
    }
}
} // namespace

// A streamed Ogg Vorbis clip whose data is damaged further on (bytes of a
// page changed after it was written) plays what decodes: a damaged page inside
// the data is stepped over and the audio after it plays on; a damaged last
// page ends the play there. Either way one error names the clip and its file,
// however many buffers and frame steps meet the damage.
TEST_P(AudioDataFileDamagedOgg, PlaysWhatDecodesWithOneError)
{
    const AudioDataFileDamagedOggCase& c = GetParam();
    const int frames = 10 * audio_test::kRate;
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, frames, 0.5));
    const std::vector<AudioDataFileOggPage> pages = AudioDataFileOggPages(ogg);
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pages.back().end, ogg.size());
    ASSERT_GE(pages.size(), 5u) << "two header pages and three of audio at least";
    ASSERT_EQ(pages.back().granule, static_cast<uint64_t>(frames));
    const size_t page = pages.size() - 1 - c.pageFromEnd;
    const AudioDataFileOggPage& damaged = pages[page];
    const double damagedFrom = static_cast<double>(pages[page - 1].granule) / audio_test::kRate;
    const double lostSeconds = static_cast<double>(damaged.granule - pages[page - 1].granule) / audio_test::kRate;
    std::vector<uint8_t> bytes = ogg;
    for (size_t at = damaged.start + (damaged.end - damaged.start) / 2; at < damaged.end; at += 97)
        bytes[at] ^= 0x5A;

    // The clip's stream opens, and may meet the damage, as the clip loads.
    TestSupport::LogCapture log;
    AudioDataFileStreamedClip loaded;
    ASSERT_NO_FATAL_FAILURE(LoadStreamedClip("creek", bytes, loaded));
    AudioManager* manager = loaded.manager;
    const int mixed = frames + audio_test::kRate;
    AudioKitChannel channel;
    std::vector<float> out;
    ASSERT_NO_FATAL_FAILURE(PlayAndMixDamagedClip(*manager, *loaded.clip, mixed, channel, out));
    const auto level = [&out](double from, double to) {
        const int first = static_cast<int>(from * audio_test::kRate);
        return audio_test::SideRms(out.data() + 2 * first, static_cast<int>(to * audio_test::kRate) - first, 0);
    };
    const double kSine = 0.5 * M_SQRT1_2;
    EXPECT_NEAR(level(0.0, damagedFrom - 0.05), kSine, 0.01) << "what comes before the damage plays";
    const double playedSeconds = c.playsOn ? 10.0 - lostSeconds : damagedFrom;
    if (c.playsOn)
    {
        EXPECT_NEAR(level(damagedFrom + 0.1, playedSeconds - 0.05), kSine, 0.01) << "what comes after it plays on";
    }
    EXPECT_EQ(level(playedSeconds + 0.05, mixed / double(audio_test::kRate)), 0.0) << "then the play ends";
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle) << "the play ended";

    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string error = log.Errors()[0];
    EXPECT_NE(error.find("'creek'"), std::string::npos) << error;
    EXPECT_NE(error.find(loaded.sidePath), std::string::npos) << error;
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Pages, AudioDataFileDamagedOgg,
                         ::testing::Values(AudioDataFileDamagedOggCase{"APageInsideTheData", 1, true},
                                           AudioDataFileDamagedOggCase{"TheLastPage", 0, false}),
                         [](const ::testing::TestParamInfo<AudioDataFileDamagedOggCase>& info) { return info.param.what; });

namespace
{
constexpr int32_t kDataFileSampleClip = 203;

// An Ogg Vorbis clip decoded whole when it loads: its data whole or damaged in
// one page (counted from the last), and whether the audio after it decodes.
struct AudioDataFileDamagedSampleCase
{
    const char* what;
    bool damaged;
    size_t pageFromEnd;
    bool playsOn;
};

void PrintTo(const AudioDataFileDamagedSampleCase& c, std::ostream* out)
{
    *out << c.what;
}

class AudioDataFileDamagedSample : public AudioDataFile,
                                   public ::testing::WithParamInterface<AudioDataFileDamagedSampleCase>
{
};
} // namespace

// A clip decoded whole on load from damaged Ogg Vorbis data (bytes of a page
// changed after it was written) is made from what decodes and plays it, as a
// stream does, and its load logs one error naming the clip and where its bytes
// lie; whole data logs none. Playing it and the frame steps after add none.
TEST_P(AudioDataFileDamagedSample, IsMadeFromWhatDecodesWithOneError)
{
    const AudioDataFileDamagedSampleCase& c = GetParam();
    const int frames = 10 * audio_test::kRate;
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, frames, 0.5));
    const std::vector<AudioDataFileOggPage> pages = AudioDataFileOggPages(ogg);
    ASSERT_GE(pages.size(), 5u) << "two header pages and three of audio at least";
    ASSERT_EQ(pages.back().end, ogg.size());
    ASSERT_EQ(pages.back().granule, static_cast<uint64_t>(frames));
    std::vector<uint8_t> bytes = ogg;
    double damagedFrom = 10.0;
    double lostSeconds = 0.0;
    if (c.damaged)
    {
        const size_t page = pages.size() - 1 - c.pageFromEnd;
        const AudioDataFileOggPage& damaged = pages[page];
        damagedFrom = static_cast<double>(pages[page - 1].granule) / audio_test::kRate;
        lostSeconds = static_cast<double>(damaged.granule - pages[page - 1].granule) / audio_test::kRate;
        for (size_t at = damaged.start + (damaged.end - damaged.start) / 2; at < damaged.end; at += 97)
            bytes[at] ^= 0x5A;
    }

    TestSupport::LogCapture log;
    LoadGlobalManagers(AudioManager::kClassID, AudioManagerBytes(AudioManagerValues()), [&](SerializedFileWriter& out) {
        out.AddObject(kDataFileSampleClip, AudioClip::kClassID,
                      ClipBody("creek", 0, false, AudioClip::kDecompressOnLoad, bytes));
    });
    AudioManager* manager = GetAudioManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetKitSystem(), nullptr);
    auto* clip = dynamic_cast<AudioClip*>(ObjectFromInstanceId(IdInFile(kDataFileSampleClip)));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
    ASSERT_NE(clip->GetSound(), nullptr);
    uint32_t kitMode = 0;
    ASSERT_EQ(clip->GetSound()->GetMode(&kitMode), kAudioKitOk);
    ASSERT_EQ(kitMode & kAudioKitModeCreateStream, 0u) << "decoded whole, not streamed";
    const std::vector<std::string> loadErrors = log.Errors();

    const int mixed = frames + audio_test::kRate;
    AudioKitChannel channel;
    std::vector<float> out;
    ASSERT_NO_FATAL_FAILURE(PlayAndMixDamagedClip(*manager, *clip, mixed, channel, out));
    const auto level = [&out](double from, double to) {
        const int first = static_cast<int>(from * audio_test::kRate);
        return audio_test::SideRms(out.data() + 2 * first, static_cast<int>(to * audio_test::kRate) - first, 0);
    };
    const double kSine = 0.5 * M_SQRT1_2;
    EXPECT_NEAR(level(0.0, damagedFrom - 0.05), kSine, 0.01) << "what comes before the damage plays";
    const double playedSeconds = c.playsOn ? 10.0 - lostSeconds : damagedFrom;
    if (c.playsOn && c.damaged)
    {
        EXPECT_NEAR(level(damagedFrom + 0.1, playedSeconds - 0.05), kSine, 0.01) << "what comes after it plays on";
    }
    EXPECT_EQ(level(playedSeconds + 0.05, mixed / double(audio_test::kRate)), 0.0) << "then the play ends";

    EXPECT_EQ(log.Errors(), loadErrors) << "nothing more while it plays";
    if (!c.damaged)
    {
        EXPECT_TRUE(loadErrors.empty());
        return;
    }
    ASSERT_EQ(loadErrors.size(), 1u);
    const std::string& error = loadErrors[0];
    EXPECT_NE(error.find("The audio data of 'creek' (its data in memory) is damaged"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AudioDataFileDamagedSample,
    ::testing::Values(AudioDataFileDamagedSampleCase{"WholeData", false, 0, true},
                      AudioDataFileDamagedSampleCase{"APageInsideTheData", true, 1, true},
                      AudioDataFileDamagedSampleCase{"TheLastPage", true, 0, false}),
    [](const ::testing::TestParamInfo<AudioDataFileDamagedSampleCase>& info) { return info.param.what; });
