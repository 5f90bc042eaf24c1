// Clips made from downloads: the kit's file callbacks over the download,
// the refusals, and the binding between clip and download.
#include <gtest/gtest.h>
#include <chrono>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/Audio/TestSupport/FakeWWW.h"

using namespace manager_test;

namespace
{
class AudioClipDownload : public AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        StartManager();
    }
};

const char* Name(FakeWWW& download)
{
    return reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
}

struct OpenFile
{
    int result;
    unsigned int size;
    void* handle;
};

OpenFile Open(FakeWWW& download)
{
    OpenFile file{0, 0, nullptr};
    file.result = DownloadFileOpen(Name(download), 0, &file.size, &file.handle, nullptr);
    return file;
}
} // namespace

TEST(AudioDownloadCallbacks, WithoutADownloadEveryCallbackAnswersInvalidParameter)
{
    unsigned int size = 0, got = 0;
    void* handle = nullptr;
    uint8_t buffer[4];
    EXPECT_EQ(DownloadFileOpen(nullptr, 0, &size, &handle, nullptr), 37);
    EXPECT_EQ(DownloadFileRead(nullptr, buffer, 4, &got, nullptr), 37);
    EXPECT_EQ(DownloadFileSeek(nullptr, 0, nullptr), 37);
    EXPECT_EQ(DownloadFileClose(nullptr, nullptr), 37);
}

TEST(AudioDownloadCallbacks, OpenWaitsForTheFirstBytesAndSizesTheFileByProgress)
{
    FakeWWW download("http://example.com/a.wav");
    EXPECT_EQ(Open(download).result, 54) << "not ready before any byte";

    const uint8_t bytes[100] = {};
    struct Case
    {
        float progress;
        bool done;
        unsigned int size;
    };
    // Progress 0 while running means the total is unknown: the file is as
    // large as a file can be told, read on until the download is done. A
    // third is no exact float: the total still comes out whole. Once done the
    // size is the bytes there are.
    const Case cases[] = {{0.25F, false, 400},
                          {1.0F, true, 100},
                          {0.0F, false, 0xFFFFFFFFu},
                          {0.0F, true, 100},
                          {100.0F / 300.0F, false, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.progress << (c.done ? " done" : " running"));
        FakeWWW partial("http://example.com/a.wav");
        partial.Receive(bytes, sizeof(bytes), c.progress);
        partial.done = c.done;
        const int locksBefore = partial.lockCount;
        OpenFile file = Open(partial);
        EXPECT_EQ(file.result, 0);
        EXPECT_EQ(file.size, c.size);
        EXPECT_GT(partial.lockCount, locksBefore) << "read under the download's lock";
        EXPECT_EQ(DownloadFileClose(file.handle, nullptr), 0);
        EXPECT_EQ(partial.references, 1) << "the open file let the download go at its close";
    }
}

TEST(AudioDownloadCallbacks, ReadsAnswerNotReadyShortOrEndByWhatHasArrived)
{
    FakeWWW download("http://example.com/a.wav");
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    download.Receive(bytes.data(), 60, 0.6F);
    OpenFile file = Open(download);
    ASSERT_EQ(file.result, 0);

    uint8_t buffer[64];
    unsigned int got = 0;
    EXPECT_EQ(DownloadFileRead(file.handle, buffer, 40, &got, nullptr), 0);
    EXPECT_EQ(got, 40u);
    // Short while the download runs: what there is, and no end of file.
    EXPECT_EQ(DownloadFileRead(file.handle, buffer, 40, &got, nullptr), 0);
    EXPECT_EQ(got, 20u);
    EXPECT_EQ(buffer[0], 40);
    EXPECT_EQ(DownloadFileRead(file.handle, buffer, 40, &got, nullptr), 54) << "nothing new yet";
    EXPECT_EQ(got, 0u);

    EXPECT_EQ(DownloadFileSeek(file.handle, 61, nullptr), 20) << "beyond the bytes so far";
    EXPECT_EQ(DownloadFileSeek(file.handle, 50, nullptr), 0);
    download.Receive(bytes.data() + 60, 40, 1.0F);
    download.Finish();
    EXPECT_EQ(DownloadFileSeek(file.handle, 101, nullptr), 20) << "beyond the file";
    EXPECT_EQ(DownloadFileRead(file.handle, buffer, 64, &got, nullptr), 22) << "short once done: the end";
    EXPECT_EQ(got, 50u);
    EXPECT_EQ(buffer[0], 50);
    EXPECT_EQ(buffer[49], 99);
    EXPECT_EQ(DownloadFileClose(file.handle, nullptr), 0);
}

TEST(AudioDownloadCallbacks, CreationRecordAndModeOfADownloadSound)
{
    FakeWWW download("http://example.com/a.wav");
    const AudioKitCreateSoundInfo info = AudioDownloadCreateInfo(&download, kAudioKitSoundTypeWAV, 2, 22050, 1);
    EXPECT_EQ(sizeof(info), 216u);
    EXPECT_EQ(info.size, 216);
    EXPECT_EQ(info.decodeBufferSize, 16384u);
    EXPECT_EQ(info.suggestedType, kAudioKitSoundTypeWAV);
    EXPECT_EQ(info.format, 2);
    EXPECT_EQ(info.defaultFrequency, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.userData, static_cast<AudioDownload*>(&download));
    EXPECT_EQ(info.fileOpen, &DownloadFileOpen);
    EXPECT_EQ(info.fileClose, &DownloadFileClose);
    EXPECT_EQ(info.fileRead, &DownloadFileRead);
    EXPECT_EQ(info.fileSeek, &DownloadFileSeek);
    // MPEG as well: its decoder plays a download of unknown size still arriving.
    EXPECT_EQ(AudioDownloadCreateInfo(&download, kAudioKitSoundTypeMPEG, 0, 0, 0).fileOpen, &DownloadFileOpen);

    struct Case
    {
        bool is3D;
        int type;
        bool stream;
        bool compressed;
        uint32_t mode;
    };
    const Case cases[] = {{true, 20, true, false, 0x40 | 0x10 | 0x2 | 0x04000000 | 0x02000000 | 0x80},
                          {false, 13, false, false, 0x40 | 0x08 | 0x2 | 0x04000000 | 0x8000 | 0x100 | 0x4000},
                          {false, 13, false, true, 0x40 | 0x08 | 0x2 | 0x04000000 | 0x8000 | 0x200 | 0x4000},
                          {true, 16, false, true, 0x40 | 0x10 | 0x2 | 0x04000000 | 0x02000000 | 0x1000 | 0x200}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioDownloadKitMode(c.is3D, c.type, c.stream, c.compressed), c.mode) << c.type;
}

// The three refusals, tied to the clip; the URL is shown without its
// credentials and query.
TEST_F(AudioClipDownload, RefusesUnknownTypesStreamedTrackersAndOgg)
{
    struct Case
    {
        const char* url;
        bool streaming;
        int type;
        const char* error;
    };
    const Case cases[] = {
        {"https://user:secret@example.com/music/track?sig=abc#part", false, 0,
         "Unable to determine the audio type from the URL (https://example.com/music/track) . Please specify the type."},
        {"http://example.com/song.XM", true, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://example.com/a.bin", true, kAudioKitSoundTypeIT,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://example.com/loop.OGG", false, 0, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeWWW download(c.url);
        AudioClip& clip = NewClip();
        TestSupport::LogCapture log;
        EXPECT_FALSE(clip.InitFromDownload(&download, c.streaming, false, c.type));
        const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.error);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_EQ(entries[0].instanceId, clip.GetInstanceID());
        EXPECT_EQ(download.references, 1) << "a refused download is not kept";
        EXPECT_EQ(download.audioClip, nullptr);
    }
}

TEST(AudioDownloadUrls, LoggedWithoutUserInfoQueryOrFragment)
{
    EXPECT_EQ(AudioUrlForLog("https://a:b@host:8080/x/y.wav?k=v"), "https://host:8080/x/y.wav");
    EXPECT_EQ(AudioUrlForLog("http://host/p@q/file"), "http://host/p@q/file");
    EXPECT_EQ(AudioUrlForLog("file:///tmp/a.wav#frag"), "file:///tmp/a.wav");
    EXPECT_EQ(AudioUrlForLog("host/a%s.wav"), "host/a%s.wav");
}

// The type comes from the extension of the URL's path: a query or fragment
// after it, dots and slashes in them included, does not hide it or stand in
// for it.
TEST_F(AudioClipDownload, TheTypeComesFromThePathNotTheQueryOrFragment)
{
    struct Case
    {
        const char* url;
        int type;
    };
    const Case cases[] = {
        {"http://example.com/sounds/song.mp3?x", kAudioKitSoundTypeMPEG},
        {"https://example.com/a/beep.WAV?sig=ab.cd&v=1.2", kAudioKitSoundTypeWAV},
        {"https://example.com/a/beep.wav#t=1.5", kAudioKitSoundTypeWAV},
        {"https://example.com/get.mp3?path=/x/y.bin", kAudioKitSoundTypeMPEG},
        {"https://example.com/media/track?file=a.wav", kAudioKitSoundTypeUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeWWW download(c.url);
        AudioClip& clip = NewClip();
        TestSupport::LogCapture log;
        EXPECT_EQ(clip.InitFromDownload(&download, false, false, 0), c.type != kAudioKitSoundTypeUnknown);
        EXPECT_EQ(clip.GetType(), c.type);
        EXPECT_EQ(log.Entries().size(), c.type == kAudioKitSoundTypeUnknown ? 1u : 0u);
        // The clip goes before the download it may hold.
        m_Clips.clear();
        DeleteObject(&clip);
    }
}

// A whole download waits for its end, then plays; the clip holds a
// reference and the download names the clip until the clip goes.
TEST_F(AudioClipDownload, AWholeDownloadLoadsOnceDoneAndPlays)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 22050, 0.5));
    FakeWWW download("http://example.com/sounds/beep.wav");
    download.Receive(wav.data(), wav.size() / 2, 0.5F);
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromDownload(&download, false, false, 0));
    EXPECT_EQ(clip.GetType(), kAudioKitSoundTypeWAV);
    EXPECT_EQ(download.references, 2);
    EXPECT_EQ(download.audioClip, &clip);
    EXPECT_EQ(clip.GetSound(), nullptr) << "not finished: nothing yet";
    EXPECT_FALSE(clip.EnsureSound());
    EXPECT_EQ(clip.GetLoadState(), AudioClip::kNotLoaded);

    download.Receive(wav.data() + wav.size() / 2, wav.size() - wav.size() / 2, 1.0F);
    download.Finish();
    ASSERT_TRUE(clip.EnsureSound());
    EXPECT_EQ(clip.GetLengthSamples(), 22050u);
    AudioKitChannel channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    // Without a source a 3D channel has no distance gain: heard flat here.
    channel.SetMode(kAudioKitMode2D);
    channel.SetPaused(false);
    const std::vector<float> out = Mix(22050);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 22050, 0), 0.5 * M_SQRT1_2, 0.005);

    m_Clips.clear();
    DeleteObject(&clip);
    EXPECT_EQ(download.references, 1);
    EXPECT_EQ(download.audioClip, nullptr);
}

// A streamed download plays while it arrives, through the kit's stream thread.
TEST_F(AudioClipDownload, AStreamedDownloadPlaysWhileItArrives)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    FakeWWW download("http://example.com/stream.wav");
    const size_t firstPart = wav.size() / 4;
    download.Receive(wav.data(), firstPart, 0.25F);
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromDownload(&download, true, false, 0));
    AudioKitChannel channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.SetMode(kAudioKitMode2D);
    download.Receive(wav.data() + firstPart, wav.size() - firstPart, 1.0F);
    download.Finish();
    channel.SetPaused(false);
    std::vector<float> out;
    for (int i = 0; i < 40; ++i)
    {
        const std::vector<float> part = Mix(1024);
        out.insert(out.end(), part.begin(), part.end());
    }
    // The start of a stream may come late while the decoder fills; past that the sine plays.
    EXPECT_NEAR(audio_test::SideRms(out.data() + 2 * 8192, 16384, 0), 0.5 * M_SQRT1_2, 0.02);
    // The clip goes before the download it reads.
    m_Clips.clear();
    DeleteObject(&clip);
}

// A download's progress is the float ratio of the bytes so far to the total:
// the file size told the kit must not fall a byte short of the total, or the
// WAV data chunk seems to reach past the file and the stream is refused.
TEST_F(AudioClipDownload, AStreamedWavDownloadOpensWhateverFractionHasArrived)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 3001, 0.5));
    for (const size_t parts : {3, 7, 9})
    {
        SCOPED_TRACE(parts);
        FakeWWW download("http://example.com/stream.wav");
        const size_t first = wav.size() / parts;
        download.Receive(wav.data(), first, static_cast<float>(first) / static_cast<float>(wav.size()));
        AudioClip& clip = NewClip();
        ASSERT_TRUE(clip.InitFromDownload(&download, true, false, 0));
        EXPECT_NE(clip.GetSound(), nullptr);
        EXPECT_EQ(clip.GetLengthSamples(), 3001u);
        m_Clips.clear();
        DeleteObject(&clip);
    }
}

// A streamed MP3 download: the platform decoder (24) refuses it, the retry as
// MPEG streams it through the download callbacks to its end, and looped it
// goes round with no gap (the second holds whole cycles of the sine).
TEST_F(AudioClipDownload, AStreamedMp3DownloadPlaysToItsEndAndLoopsWithoutAGap)
{
    const std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(audio_test::Sine(440, 44100, 0.5), 1, 44100);
    FakeWWW download("http://example.com/sounds/hum.mp3");
    download.Receive(mp3.data(), mp3.size(), 1.0F);
    download.Finish();
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromDownload(&download, true, false, 0));
    EXPECT_EQ(clip.GetType(), kAudioKitSoundTypeMPEG);
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetLengthSamples(), 44100u);

    auto playFor = [&](bool loop, unsigned int frames, AudioKitChannel& channel) {
        channel = clip.CreateChannel();
        EXPECT_FALSE(channel.IsNull());
        channel.SetMode(kAudioKitMode2D | (loop ? kAudioKitModeLoopNormal : kAudioKitModeLoopOff));
        channel.SetPaused(false);
        std::vector<float> out;
        for (unsigned int done = 0; done < frames; done += 1024)
        {
            const std::vector<float> part = Mix(1024);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    // Longest run of near-silent frames on the left in [from, to).
    auto quietRun = [](const std::vector<float>& out, size_t from, size_t to) {
        size_t longest = 0, run = 0;
        for (size_t i = from; i < to; ++i)
        {
            run = std::fabs(out[2 * i]) < 0.01F ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };

    AudioKitChannel once;
    std::vector<float> out = playFor(false, 44100 + 8192, once);
    bool playing = false;
    EXPECT_EQ(once.IsPlaying(&playing), kAudioKitErrInvalidHandle) << "ended with the data";
    EXPECT_NEAR(audio_test::SideRms(out.data() + 2 * 8192, 32768, 0), 0.5 * M_SQRT1_2, 0.01);
    EXPECT_LT(quietRun(out, 8192, 44100), 8u);
    EXPECT_GT(quietRun(out, 0, out.size() / 2), 4096u) << "silence after the end";

    AudioKitChannel looped;
    out = playFor(true, 3 * 44100, looped);
    EXPECT_EQ(looped.IsPlaying(&playing), kAudioKitOk);
    EXPECT_LT(quietRun(out, 8192, 3 * 44100), 8u) << "no gap where the stream goes round";
    looped.Stop();
    m_Clips.clear();
    DeleteObject(&clip);
}

// A streamed download that has no byte yet is not ready: neither making the
// clip nor a play waits for it, nothing is logged, and the first play once
// bytes have come opens the stream.
TEST_F(AudioClipDownload, AStreamedDownloadWithNoBytesYetIsNotReadyUntilTheyCome)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    FakeWWW download("http://example.com/later.wav");
    AudioClip& clip = NewClip();
    TestSupport::LogCapture log;
    auto seconds = [](auto&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool made = false;
    EXPECT_LT(seconds([&] { made = clip.InitFromDownload(&download, true, false, 0); }), 1.0);
    ASSERT_TRUE(made);
    EXPECT_EQ(clip.GetSound(), nullptr);
    bool loaded = true;
    EXPECT_LT(seconds([&] { loaded = clip.EnsureSound(); }), 1.0) << "a play does not wait either";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(clip.GetLoadState(), AudioClip::kNotLoaded);
    EXPECT_TRUE(log.Entries().empty()) << "not ready is no failure";
    EXPECT_EQ(download.references, 2) << "only the clip's own reference";

    download.Receive(wav.data(), wav.size(), 1.0F);
    download.Finish();
    ASSERT_TRUE(clip.EnsureSound());
    AudioKitChannel channel = clip.CreateChannel();
    ASSERT_FALSE(channel.IsNull());
    channel.SetMode(kAudioKitMode2D);
    channel.SetPaused(false);
    std::vector<float> out;
    for (int i = 0; i < 24; ++i)
    {
        const std::vector<float> part = Mix(1024);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_NEAR(audio_test::SideRms(out.data() + 2 * 8192, 8192, 0), 0.5 * M_SQRT1_2, 0.02);
    EXPECT_TRUE(log.Entries().empty());
    channel.Stop();
    m_Clips.clear();
    DeleteObject(&clip);
    EXPECT_EQ(download.references, 1);
}

// A streamed download whose header has not all come yet is not ready either:
// the kit answers so at once, nothing is logged at any play, and once the rest
// has come the stream opens whole.
TEST_F(AudioClipDownload, AStreamedDownloadWithPartOfItsHeaderIsNotReadyWithoutAnError)
{
    const std::vector<uint8_t> wav = audio_test::MonoWav(audio_test::Sine(440, 44100, 0.5));
    FakeWWW download("http://example.com/half-header.wav");
    const size_t headerPart = 20;
    download.Receive(wav.data(), headerPart, static_cast<float>(headerPart) / static_cast<float>(wav.size()));
    AudioClip& clip = NewClip();
    TestSupport::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(clip.InitFromDownload(&download, true, false, 0));
    EXPECT_FALSE(clip.EnsureSound());
    EXPECT_FALSE(clip.EnsureSound());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    EXPECT_EQ(clip.GetSound(), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;

    download.Receive(wav.data() + headerPart, wav.size() - headerPart, 1.0F);
    download.Finish();
    ASSERT_TRUE(clip.EnsureSound());
    EXPECT_EQ(clip.GetLengthSamples(), 44100u);
    EXPECT_TRUE(log.Entries().empty());
    m_Clips.clear();
    DeleteObject(&clip);
}

// A download the kit cannot make a sound of is logged as an error of the
// clip, with the URL (without its credentials) and the kit's reason.
TEST_F(AudioClipDownload, ADownloadTheKitRefusesIsLoggedWithItsUrl)
{
    const std::vector<uint8_t> junk(4096, 0x5A);
    for (const bool streaming : {true, false})
    {
        SCOPED_TRACE(streaming);
        FakeWWW download("http://user:pw@example.com/broken.wav");
        download.Receive(junk.data(), junk.size(), 1.0F);
        download.Finish();
        AudioClip& clip = NewClip();
        TestSupport::LogCapture log;
        ASSERT_TRUE(clip.InitFromDownload(&download, streaming, false, 0));
        EXPECT_EQ(clip.GetSound(), nullptr);
        EXPECT_FALSE(clip.EnsureSound());
        const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u) << "at the clip's making and at the play";
        const std::string expected =
            "The audio clip could not be made from the download (http://example.com/broken.wav): " +
            m_Manager->GetLastErrorText();
        for (const TestSupport::LoggedEntry& entry : entries)
        {
            EXPECT_EQ(entry.message, expected);
            EXPECT_EQ(entry.mode, kLogModeError);
            EXPECT_EQ(entry.instanceId, clip.GetInstanceID());
        }
        EXPECT_NE(m_Manager->GetLastErrorCode(), 0);
        // The clip goes before the download it keeps.
        m_Clips.clear();
        DeleteObject(&clip);
        EXPECT_EQ(download.references, 1);
    }
}

// The manager's stream over a download, through the download file callbacks,
// of Ogg Vorbis data (what a clip made with another type for such bytes
// opens; clips refuse downloads typed Ogg Vorbis): it opens from its start
// while the rest is on its way, without a length, and plays what has come;
// once the download is done it can be sought in, and it ends with its data.
TEST_F(AudioClipDownload, AnOggStreamOverADownloadPlaysWhatHasComeAndSeeksOnceDone)
{
    const int frames = 10 * audio_test::kRate;
    const std::vector<uint8_t> ogg = audio_test::MonoOgg(audio_test::Sine(440, frames, 0.5));
    FakeWWW download("http://example.com/live/stream");
    const size_t firstPart = ogg.size() / 2;
    download.Receive(ogg.data(), firstPart, static_cast<float>(firstPart) / static_cast<float>(ogg.size()));
    TestSupport::LogCapture log;
    AudioKitSound* sound = m_Manager->CreateSoundFromDownload(&download, false, kAudioKitSoundTypeOggVorbis, 0, 0, 0, true, false);
    ASSERT_NE(sound, nullptr) << m_Manager->GetLastErrorText();
    unsigned int length = 0;
    EXPECT_EQ(sound->GetLength(&length, kAudioKitTimePCM), kAudioKitOk);
    EXPECT_EQ(length, 0xFFFFFFFFu) << "not known before the end has come";
    AudioKitChannel channel = m_Manager->PlaySound(sound, true);
    ASSERT_FALSE(channel.IsNull());
    channel.SetPaused(false);
    std::vector<float> out = Mix(32768);
    EXPECT_NEAR(audio_test::SideRms(out.data(), 32768, 0), 0.5 * M_SQRT1_2, 0.01) << "what has come plays";

    download.Receive(ogg.data() + firstPart, ogg.size() - firstPart, 1.0F);
    download.Finish();
    EXPECT_EQ(channel.SetPosition(static_cast<unsigned int>(frames - audio_test::kRate), kAudioKitTimePCM), kAudioKitOk);
    out = Mix(audio_test::kRate + 8192);
    EXPECT_NEAR(audio_test::SideRms(out.data(), audio_test::kRate, 0), 0.5 * M_SQRT1_2, 0.01) << "the last second, sought to";
    EXPECT_EQ(audio_test::SideRms(out.data() + 2 * audio_test::kRate, 8192, 0), 0.0) << "ended with its data";
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    EXPECT_TRUE(log.Entries().empty());
    sound->Release();
    EXPECT_EQ(download.references, 1) << "the stream's file closed";
}

// A download whose total size is not known (its progress stays 0 until it is
// done, as a response that announces no length) streams on as its bytes come:
// what arrives after the stream opened plays too, and the stream ends only
// with the download's end. Through a clip (WAV and MP3) and through the
// manager (Ogg Vorbis, the type a clip refuses).
TEST_F(AudioClipDownload, AStreamedDownloadOfUnknownSizeReadsOnUntilItIsDone)
{
    // Four seconds: the Ogg Vorbis headers lie well within the first half.
    const int frames = 4 * audio_test::kRate;
    const std::vector<float> tone = audio_test::Sine(440, frames, 0.5);
    struct Case
    {
        const char* url;
        std::vector<uint8_t> bytes;
        bool throughClip;
    };
    const Case cases[] = {{"http://example.com/live/tone.wav", audio_test::MonoWav(tone), true},
                          {"http://example.com/live/tone.mp3", audiokit_test::EncodeMp3(tone, 1, audio_test::kRate), true},
                          {"http://example.com/live/tone", audio_test::MonoOgg(tone), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeWWW download(c.url);
        const size_t firstPart = c.bytes.size() / 2;
        download.Receive(c.bytes.data(), firstPart, 0.0F);
        TestSupport::LogCapture log;
        AudioClip* clip = c.throughClip ? &NewClip() : nullptr;
        AudioKitSound* managerSound = nullptr;
        AudioKitChannel channel;
        if (clip != nullptr)
        {
            EXPECT_TRUE(clip->InitFromDownload(&download, true, false, 0));
            channel = clip->CreateChannel();
        }
        else
        {
            managerSound = m_Manager->CreateSoundFromDownload(&download, false, kAudioKitSoundTypeOggVorbis, 0, 0, 0, true, false);
            channel = m_Manager->PlaySound(managerSound, true);
        }
        EXPECT_FALSE(channel.IsNull()) << m_Manager->GetLastErrorText();
        channel.SetMode(kAudioKitMode2D);
        download.Receive(c.bytes.data() + firstPart, c.bytes.size() - firstPart, 0.0F);
        download.Finish();
        channel.SetPaused(false);
        std::vector<float> out;
        for (int done = 0; done < frames + 8192; done += 1024)
        {
            const std::vector<float> part = Mix(1024);
            out.insert(out.end(), part.begin(), part.end());
        }
        // Past the start the whole tone plays, its second half from bytes
        // that came after the stream opened; then it ends.
        EXPECT_NEAR(audio_test::SideRms(out.data() + 2 * 8192, frames - 16384, 0), 0.5 * M_SQRT1_2, 0.02);
        EXPECT_NEAR(audio_test::SideRms(out.data() + 2 * (frames - 16384), 8192, 0), 0.5 * M_SQRT1_2, 0.02)
            << "the last bytes play";
        EXPECT_LT(audio_test::SideRms(out.data() + 2 * (frames + 2048), 4096, 0), 0.01) << "ended with the data";
        bool playing = false;
        EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
        for (const TestSupport::LoggedEntry& entry : log.Entries())
            ADD_FAILURE() << entry.message;
        if (managerSound != nullptr)
            managerSound->Release();
        // The clip goes before the download it reads.
        m_Clips.clear();
        if (clip != nullptr)
            DeleteObject(clip);
        EXPECT_EQ(download.references, 1) << "every stream's file closed";
    }
}
