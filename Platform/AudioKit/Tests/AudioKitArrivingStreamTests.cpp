// Streams over downloads still arriving, read through the caller's file
// callbacks the way the engine hands a download to the kit.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
// A download as the engine's file callbacks give it: its size is the total
// when known, else 0xFFFFFFFF; a read short of the bytes asked answers 0 with
// what has come while the download runs (54 when nothing has), 22 once it is
// done; a seek reaches only the bytes that have come.
struct ArrivingStreamDownload
{
    std::vector<uint8_t> bytes;
    bool sizeKnown = true;
    std::atomic<size_t> arrived{0};
    std::atomic<bool> done{false};
    std::atomic<int> refused{0};  // reads answered short of the bytes asked, before the end
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

    // The rest comes and the download is done.
    void Complete()
    {
        arrived = bytes.size();
        done = true;
    }
};

struct ArrivingStreamHandle
{
    ArrivingStreamDownload* download;
    size_t position;
};

int ArrivingStreamOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    auto* d = reinterpret_cast<ArrivingStreamDownload*>(const_cast<char*>(name));
    ++d->opens;
    *size = d->sizeKnown ? static_cast<unsigned int>(d->bytes.size()) : 0xFFFFFFFFu;
    *handle = new ArrivingStreamHandle{d, 0};
    return kAudioKitOk;
}

int ArrivingStreamClose(void* handle, void*)
{
    auto* h = static_cast<ArrivingStreamHandle*>(handle);
    ++h->download->closes;
    delete h;
    return kAudioKitOk;
}

int ArrivingStreamRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* h = static_cast<ArrivingStreamHandle*>(handle);
    ArrivingStreamDownload* d = h->download;
    const bool done = d->done.load();
    const size_t arrived = d->arrived.load();
    const size_t n = std::min<size_t>(arrived > h->position ? arrived - h->position : 0, size);
    std::memcpy(buffer, d->bytes.data() + h->position, n);
    h->position += n;
    *read = static_cast<unsigned int>(n);
    if (n == size)
        return kAudioKitOk;
    if (done)
        return kAudioKitErrFileEndOfData;
    ++d->refused;
    return n == 0 ? kAudioKitErrNotReady : kAudioKitOk;
}

int ArrivingStreamSeek(void* handle, unsigned int position, void*)
{
    auto* h = static_cast<ArrivingStreamHandle*>(handle);
    if (position > h->download->arrived.load())
        return kAudioKitErrFileCouldNotSeek;
    h->position = position;
    return kAudioKitOk;
}

AudioKitSound* ArrivingStreamCreate(CaptureKit& kit, ArrivingStreamDownload& download, int type)
{
    AudioKitCreateSoundInfo info = MemoryInfo(0);
    info.suggestedType = type;
    info.fileOpen = ArrivingStreamOpen;
    info.fileClose = ArrivingStreamClose;
    info.fileRead = ArrivingStreamRead;
    info.fileSeek = ArrivingStreamSeek;
    AudioKitSound* sound = nullptr;
    const int result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                               kAudioKitModeCreateStream | kAudioKitMode2D, &info, &sound);
    EXPECT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
    return sound;
}

constexpr int kArrivingStreamFrames = 2 * 44100;

// Two seconds of noise (a tone would pack a second into one Ogg page).
std::vector<uint8_t> ArrivingStreamBytes(int type)
{
    std::mt19937 random(896);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(kArrivingStreamFrames);
    for (float& s : samples)
        s = noise(random);
    if (type == kAudioKitSoundTypeMPEG)
        return audiokit_test::EncodeMp3(samples, 1, 44100);
    if (type == kAudioKitSoundTypeOggVorbis)
        return EncodeOggVorbis(samples, 1, 44100);
    return MakeWav(samples, 1, 44100, 16);
}

// How many of the bytes hold about `frames` frames: the Ogg page reaching
// them ends there; an MP3 holds them in proportion to its length.
size_t ArrivingStreamBytesHolding(int type, const std::vector<uint8_t>& bytes, uint64_t frames)
{
    if (type == kAudioKitSoundTypeWAV)
        return size_t(44 + 2 * frames);
    if (type == kAudioKitSoundTypeMPEG)
        return size_t(bytes.size() * frames / kArrivingStreamFrames);
    for (size_t at = 0; at + 27 <= bytes.size();)
    {
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | bytes[at + 6 + i];
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            body += bytes[at + 27 + i];
        at += 27 + segments + body;
        if (granule != ~uint64_t(0) && granule >= frames && granule != 0)
            return std::min(at, bytes.size());
    }
    return bytes.size();
}

// What a play of the whole download from its start mixes, frames long.
std::vector<float> ArrivingStreamReference(int type, const std::vector<uint8_t>& bytes, bool sizeKnown, unsigned int frames)
{
    CaptureKit kit;
    ArrivingStreamDownload whole;
    whole.bytes = bytes;
    whole.sizeKnown = sizeKnown;
    whole.Complete();
    AudioKitSound* sound = ArrivingStreamCreate(kit, whole, type);
    if (!sound)
        return {};
    kit.Play(sound);
    std::vector<float> out = kit.Mix(frames);
    sound->Release();
    return out;
}

// The samples of a mix that differ from the reference's over [from, to).
size_t ArrivingStreamDiffering(const std::vector<float>& out, const std::vector<float>& reference, size_t from, size_t to)
{
    size_t differing = 0;
    for (size_t i = 2 * from; i < 2 * to && i < out.size() && i < reference.size(); ++i)
        differing += out[i] != reference[i];
    return differing;
}

struct ArrivingStreamCase
{
    const char* what;
    int type;
    bool sizeKnown;
};

const ArrivingStreamCase kArrivingStreamCases[] = {
    {"WAV, its size known", kAudioKitSoundTypeWAV, true},
    {"WAV, its size unknown", kAudioKitSoundTypeWAV, false},
    {"Ogg Vorbis, its size known", kAudioKitSoundTypeOggVorbis, true},
    {"Ogg Vorbis, its size unknown", kAudioKitSoundTypeOggVorbis, false},
    {"MP3, its size known", kAudioKitSoundTypeMPEG, true},
    {"MP3, its size unknown", kAudioKitSoundTypeMPEG, false},
};
} // namespace

// A stream over a slow download plays the frames decoded from what has come
// while the rest is awaited: it does not wait for a whole decode chunk (16384
// frames) to come, which on a slow line takes far longer than the mixer can
// wait. The rest comes in pieces, each after the kit found the bytes not
// there and waited; nothing of it is lost or shifted, and the whole plays as
// the whole download does.
TEST(AudioKitArrivingStream, ASlowDownloadPlaysWhatHasComeAndLosesNothing)
{
    constexpr unsigned int kFirstFrames = 36000;  // past two whole chunks, short of the third
    constexpr unsigned int kMixFrames = kArrivingStreamFrames + 4410;
    for (const ArrivingStreamCase& c : kArrivingStreamCases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = ArrivingStreamBytes(c.type);
        const std::vector<float> reference = ArrivingStreamReference(c.type, bytes, c.sizeKnown, kMixFrames);
        ASSERT_EQ(reference.size(), size_t(2) * kMixFrames);
        ASSERT_GT(Rms(reference.data(), kArrivingStreamFrames, 0), 0.2);
        {
            // The whole download decodes as the same bytes in memory do.
            CaptureKit local;
            AudioKitSound* sound = local.Load(bytes, kAudioKitModeOpenMemory | kAudioKitModeCreateStream | kAudioKitMode2D);
            ASSERT_NE(sound, nullptr);
            local.Play(sound);
            EXPECT_EQ(ArrivingStreamDiffering(local.Mix(kMixFrames), reference, 0, kMixFrames), 0u) << "as from memory";
            sound->Release();
        }

        CaptureKit kit;
        ArrivingStreamDownload download;
        download.bytes = bytes;
        download.sizeKnown = c.sizeKnown;
        download.arrived = ArrivingStreamBytesHolding(c.type, bytes, 40000);
        ASSERT_LT(download.arrived.load(), ArrivingStreamBytesHolding(c.type, bytes, 49152));
        AudioKitSound* sound = ArrivingStreamCreate(kit, download, c.type);
        ASSERT_NE(sound, nullptr);
        AudioKitChannel channel = kit.Play(sound);
        std::vector<float> out = kit.Mix(kFirstFrames);
        EXPECT_EQ(ArrivingStreamDiffering(out, reference, 0, kFirstFrames), 0u) << "what has come plays";

        // The rest comes in 16 pieces, each once the kit has been told the
        // bytes are not there and has waited past a short wait.
        std::thread feeder([&] {
            const size_t from = download.arrived.load();
            for (int piece = 1; piece <= 16; ++piece)
            {
                const int refusedBefore = download.refused.load();
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (download.refused.load() == refusedBefore && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                download.arrived = from + (bytes.size() - from) * size_t(piece) / 16;
            }
            download.Complete();
        });
        const std::vector<float> rest = kit.Mix(kMixFrames - kFirstFrames);
        feeder.join();
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(ArrivingStreamDiffering(out, reference, 0, kMixFrames), 0u) << "the whole, as the whole download plays";
        bool playing = true;
        EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle) << "ended at the end of the data";
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
    }
}

// An MP3 stream over a download still arriving plays from its start at every
// play: the library cannot seek data whose end has not come, so the start is
// gone back to by reading the data again from its first byte. Once the rest
// has come, a looped play goes round to the start, and (the size known) a
// position in the data is sought to.
TEST(AudioKitArrivingStream, AnMp3StillArrivingPlaysFromItsStartAtEveryPlay)
{
    constexpr unsigned int kMixFrames = kArrivingStreamFrames + 4410;
    const std::vector<uint8_t> bytes = ArrivingStreamBytes(kAudioKitSoundTypeMPEG);
    for (bool sizeKnown : {true, false})
    {
        SCOPED_TRACE(sizeKnown ? "its size known" : "its size unknown");
        const std::vector<float> reference = ArrivingStreamReference(kAudioKitSoundTypeMPEG, bytes, sizeKnown, kMixFrames);
        ASSERT_EQ(reference.size(), size_t(2) * kMixFrames);
        CaptureKit kit;
        ArrivingStreamDownload download;
        download.bytes = bytes;
        download.sizeKnown = sizeKnown;
        download.arrived = bytes.size() / 2;
        AudioKitSound* sound = ArrivingStreamCreate(kit, download, kAudioKitSoundTypeMPEG);
        ASSERT_NE(sound, nullptr);
        for (int play = 1; play <= 3; ++play)
        {
            SCOPED_TRACE(play);
            kit.Play(sound);
            const std::vector<float> out = kit.Mix(8192);
            EXPECT_EQ(ArrivingStreamDiffering(out, reference, 0, 8192), 0u) << "from the start";
            EXPECT_FALSE(AudioKitGetStreamState(sound).ended);
        }

        download.Complete();
        AudioKitChannel looped = kit.Play(sound, true);
        ASSERT_EQ(looped.SetMode(kAudioKitModeLoopNormal), kAudioKitOk);
        looped.SetPaused(false);
        std::vector<float> out = kit.Mix(kArrivingStreamFrames + 8192);
        EXPECT_EQ(ArrivingStreamDiffering(out, reference, 0, kArrivingStreamFrames), 0u) << "the whole";
        const std::vector<float> wrapped(out.begin() + 2 * kArrivingStreamFrames, out.end());
        EXPECT_EQ(ArrivingStreamDiffering(wrapped, reference, 0, 8192), 0u) << "round to the start";
        bool playing = false;
        EXPECT_EQ(looped.IsPlaying(&playing), kAudioKitOk);
        EXPECT_TRUE(playing);
        if (sizeKnown)
        {
            ASSERT_EQ(looped.SetPosition(44100, kAudioKitTimePCM), kAudioKitOk);
            out = kit.Mix(8192);
            const double level = Rms(reference.data() + 2 * 44100, 8192, 0);
            EXPECT_NEAR(Rms(out.data(), 8192, 0), level, 0.01 * level) << "sought to";
        }
        looped.Stop();
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
    }
}
