// The system's set-up, its recorded state, memory callbacks, file callbacks
// and reverb zones.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/AudioKit/Tests/AudioKitTestFixture.h"

namespace
{
int CountSocketDescriptors()
{
    int sockets = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir))
    {
        char path[300], target[300];
        std::snprintf(path, sizeof(path), "/proc/self/fd/%s", entry->d_name);
        ssize_t n = readlink(path, target, sizeof(target) - 1);
        if (n > 0)
        {
            target[n] = 0;
            sockets += std::strncmp(target, "socket:", 7) == 0;
        }
    }
    closedir(dir);
    return sockets;
}

AudioKitSystem* g_CallbackSystem = nullptr;
int g_CallbackType = -1;
int DeviceListChanged(AudioKitSystem* system, int type, void*, void*)
{
    g_CallbackSystem = system;
    g_CallbackType = type;
    return 0;
}
}

TEST(AudioKitSystem, SetUpIsRecordedAndReadBack)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    EXPECT_EQ(AudioKitDebugLevel(3), kAudioKitErrUnsupported);
    ASSERT_EQ(system->SetOutput(kAudioKitOutputNoSound), kAudioKitOk);
    int drivers = 0, driver = -1;
    EXPECT_EQ(system->GetNumDrivers(&drivers), kAudioKitOk);
    EXPECT_EQ(drivers, 1);
    EXPECT_EQ(system->GetDriver(&driver), kAudioKitOk);
    EXPECT_EQ(driver, 0);
    uint32_t caps = 1;
    int rate = 0, speakerMode = 0;
    EXPECT_EQ(system->GetDriverCaps(0, &caps, &rate, &speakerMode), kAudioKitOk);
    EXPECT_EQ(speakerMode, 2);
    EXPECT_EQ(system->SetSpeakerMode(5), kAudioKitOk);
    EXPECT_EQ(system->SetSpeakerMode(12), kAudioKitErrInvalidParam);
    EXPECT_EQ(system->SetDSPBufferSize(512, 4), kAudioKitOk);
    EXPECT_EQ(system->SetDSPBufferSize(3, 4), kAudioKitErrInvalidParam);
    EXPECT_EQ(system->SetCallback(DeviceListChanged), kAudioKitOk);

    int sockets = CountSocketDescriptors();
    int extra = 7;
    ASSERT_EQ(system->Init(100, kAudioKitInitProfiler, &extra), kAudioKitOk);
    EXPECT_EQ(system->SetStreamBufferSize(64000, 8), kAudioKitOk);
    EXPECT_EQ(system->Set3DSettings(1.5f, 1.0f, 2.0f), kAudioKitOk);
    EXPECT_EQ(system->Init(100, 0, nullptr), kAudioKitErrInitialized);
    EXPECT_EQ(system->SetSpeakerMode(2), kAudioKitErrInitialized);

    AudioKitSystemState state = AudioKitGetSystemState(system);
    EXPECT_TRUE(state.initialized);
    EXPECT_EQ(state.output, kAudioKitOutputNoSound);
    EXPECT_EQ(state.speakerMode, 5);
    EXPECT_EQ(state.dspBufferLength, 512u);
    EXPECT_EQ(state.dspBufferCount, 4);
    EXPECT_EQ(state.maxChannels, 100);
    EXPECT_EQ(state.initFlags, kAudioKitInitProfiler);
    EXPECT_EQ(state.extraDriverData, &extra);
    EXPECT_EQ(state.streamBufferSize, 64000u);
    EXPECT_EQ(state.streamBufferUnit, 8u);
    EXPECT_EQ(state.dopplerScale, 1.5f);
    EXPECT_EQ(state.rolloffScale, 2.0f);
    EXPECT_TRUE(state.hasSystemCallback);
    // The profiler flag is recorded only: no socket was opened for it.
    EXPECT_EQ(CountSocketDescriptors(), sockets);

    unsigned int length = 0;
    int count = 0;
    system->GetDSPBufferSize(&length, &count);
    EXPECT_EQ(length, 512u);
    int sampleRate = 0, outputs = 0, inputs = 0;
    EXPECT_EQ(system->GetSoftwareFormat(&sampleRate, &outputs, &inputs), kAudioKitOk);
    EXPECT_EQ(sampleRate, 44100);
    EXPECT_EQ(outputs, 2);

    g_CallbackType = -1;
    EXPECT_EQ(AudioKitRaiseDeviceListChanged(system), kAudioKitOk);
    EXPECT_EQ(g_CallbackType, 0);
    EXPECT_EQ(g_CallbackSystem, system);

    // Close ends everything; a new Init starts again from clock 0.
    EXPECT_EQ(system->Close(), kAudioKitOk);
    EXPECT_FALSE(AudioKitGetSystemState(system).initialized);
    AudioKitChannelGroup* master = nullptr;
    EXPECT_EQ(system->GetMasterChannelGroup(&master), kAudioKitErrUninitialized);
    EXPECT_EQ(system->SetOutput(kAudioKitOutputCapture), kAudioKitOk);
    ASSERT_EQ(system->Init(100, 0, nullptr), kAudioKitOk);
    EXPECT_EQ(system->MixFrames(100, nullptr), kAudioKitOk);
    EXPECT_EQ(AudioKitGetSystemState(system).dspClock, 100u);
    EXPECT_EQ(system->Release(), kAudioKitOk);
}

TEST(AudioKitSystem, InjectedFailuresAnswerTheirCode)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    AudioKitInjectFailure("SetSpeakerMode", 39);
    AudioKitInjectFailure("CreateSound", 43);
    EXPECT_EQ(system->SetSpeakerMode(5), 39);
    EXPECT_EQ(AudioKitGetSystemState(system).speakerMode, 2);
    system->SetOutput(kAudioKitOutputCapture);
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOk);
    std::vector<uint8_t> wav = OneSecondSine(440, 100);
    AudioKitCreateSoundInfo info = MemoryInfo(wav.size());
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory, &info, &sound), 43);
    AudioKitClearInjectedFailures();
    EXPECT_EQ(system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory, &info, &sound), kAudioKitOk);
    system->Release();

    // A failing close leaves the system running; releasing it still stops everything.
    ASSERT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
    system->SetOutput(kAudioKitOutputNoSound);
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOk);
    AudioKitInjectFailure("Close", kAudioKitErrInternal);
    EXPECT_EQ(system->Close(), kAudioKitErrInternal);
    EXPECT_TRUE(AudioKitGetSystemState(system).initialized);
    EXPECT_EQ(system->Release(), kAudioKitOk);
    AudioKitClearInjectedFailures();
}

TEST(AudioKitSystem, ResultTextsAreTheKitsOwn)
{
    std::set<std::string> texts;
    for (int code = 0; code <= 95; ++code)
    {
        std::string text = AudioKitErrorString(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "Unknown error.") << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 96u);
    EXPECT_STREQ(AudioKitErrorString(96), "Unknown error.");
    EXPECT_STREQ(AudioKitErrorString(-1), "Unknown error.");
    EXPECT_NE(std::string(AudioKitErrorString(kAudioKitErrInvalidHandle)).find("handle"), std::string::npos);
}

namespace
{
std::mutex g_MemoryLock;
std::map<void*, uint32_t> g_Blocks;
std::set<uint32_t> g_Types;
bool g_Misaligned = false;
bool g_TypeMismatch = false;

void* TrackingAlloc(unsigned int size, uint32_t type)
{
    void* p = std::aligned_alloc(16, (size + 15) & ~15u);
    std::lock_guard<std::mutex> guard(g_MemoryLock);
    g_Blocks[p] = type;
    g_Types.insert(type);
    return p;
}

void* TrackingRealloc(void*, unsigned int, uint32_t) { return nullptr; }

void TrackingFree(void* p, uint32_t type)
{
    {
        std::lock_guard<std::mutex> guard(g_MemoryLock);
        auto it = g_Blocks.find(p);
        if (it == g_Blocks.end() || it->second != type)
            g_TypeMismatch = true;
        else
            g_Blocks.erase(it);
    }
    std::free(p);
}
}

TEST(AudioKitSystem, EveryAllocationGoesThroughTheCallbacksWithItsType)
{
    ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, TrackingAlloc, TrackingRealloc, TrackingFree, kAudioKitMemoryAll), kAudioKitOk);
    AudioKitMemoryCounters before = AudioKitGetMemoryCounters();
    {
        CaptureKit kit;
        EXPECT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, 0), kAudioKitErrInitialized);
        AudioKitSound* sample = kit.Load(OneSecondSine());
        AudioKitSound* stream = kit.Load(EncodeOggVorbis(SineWave(300, 20000), 1, 44100), kAudioKitModeOpenMemory | kAudioKitModeCreateStream);
        AudioKitDSP* echo = nullptr;
        kit.system->CreateDSPByType(kAudioKitDSPEcho, &echo);
        AudioKitChannelGroup* group = nullptr;
        kit.system->CreateChannelGroup("g", &group);
        group->AddDSP(echo);
        AudioKitChannel a = kit.Play(sample, true);
        a.SetChannelGroup(group);
        a.SetPaused(false);
        kit.Play(stream);
        kit.Mix(20000);
        AudioKitMemoryCounters during = AudioKitGetMemoryCounters();
        std::lock_guard<std::mutex> guard(g_MemoryLock);
        // Every block the kit holds is one the callbacks handed out.
        EXPECT_EQ(during.allocations - during.frees, before.allocations - before.frees + g_Blocks.size());
        for (auto& [block, type] : g_Blocks)
            g_Misaligned |= (reinterpret_cast<uintptr_t>(block) & 15) != 0;
    }
    EXPECT_FALSE(g_Misaligned);
    EXPECT_FALSE(g_TypeMismatch);
    EXPECT_TRUE(g_Blocks.empty());  // all given back, each with the type it was taken under
    for (uint32_t type : {kAudioKitMemoryNormal, kAudioKitMemoryStreamFile, kAudioKitMemoryStreamDecode,
                          kAudioKitMemorySampleData, kAudioKitMemoryDSPBuffer, kAudioKitMemoryPersistent})
        EXPECT_TRUE(g_Types.count(type)) << type;
    ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, kAudioKitMemoryAll), kAudioKitOk);
}

namespace
{
// A download that arrives in pieces: reads past what has arrived answer 54.
struct Download
{
    std::vector<uint8_t> bytes;
    std::atomic<size_t> arrived{0};
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> notReady{0};
    std::atomic<int> endOfFile{0};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

struct Handle
{
    Download* download;
    size_t position;
};

void NoteThread(Download* d)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->threads.insert(std::this_thread::get_id());
}

int DownloadOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    auto* d = reinterpret_cast<Download*>(const_cast<char*>(name));
    NoteThread(d);
    if (d->arrived.load() == 0)
    {
        ++d->notReady;
        return kAudioKitErrNotReady;
    }
    ++d->opens;
    *size = static_cast<unsigned int>(d->bytes.size());
    *handle = new Handle{d, 0};
    return kAudioKitOk;
}

int DownloadClose(void* handle, void*)
{
    auto* h = static_cast<Handle*>(handle);
    ++h->download->closes;
    delete h;
    return kAudioKitOk;
}

int DownloadRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* h = static_cast<Handle*>(handle);
    Download* d = h->download;
    NoteThread(d);
    size_t arrived = d->arrived.load();
    if (arrived < h->position + std::min<size_t>(size, d->bytes.size() - h->position))
    {
        ++d->notReady;
        *read = 0;
        return kAudioKitErrNotReady;
    }
    size_t n = std::min<size_t>(arrived - h->position, size);
    std::memcpy(buffer, d->bytes.data() + h->position, n);
    h->position += n;
    *read = static_cast<unsigned int>(n);
    if (n < size)
    {
        ++d->endOfFile;
        return kAudioKitErrFileEndOfData;
    }
    return kAudioKitOk;
}

int DownloadSeek(void* handle, unsigned int position, void*)
{
    auto* h = static_cast<Handle*>(handle);
    if (position > h->download->arrived.load())
        return kAudioKitErrFileCouldNotSeek;
    h->position = position;
    return kAudioKitOk;
}

// A sound read through the download's file callbacks.
AudioKitCreateSoundInfo DownloadInfo()
{
    AudioKitCreateSoundInfo info = MemoryInfo(0);
    info.fileOpen = DownloadOpen;
    info.fileClose = DownloadClose;
    info.fileRead = DownloadRead;
    info.fileSeek = DownloadSeek;
    return info;
}
}

TEST(AudioKitSystem, FileCallbacksRunOnTheKitsThreadsAndRetryUntilDataArrives)
{
    struct Case
    {
        uint32_t how;
        bool ogg;
    };
    for (Case c : {Case{kAudioKitModeCreateStream, false}, Case{kAudioKitModeCreateSample, false}, Case{kAudioKitModeCreateStream, true}})
    {
        SCOPED_TRACE(c.how);
        SCOPED_TRACE(c.ogg);
        uint32_t how = c.how;
        CaptureKit kit;
        Download download;
        download.bytes = c.ogg ? EncodeOggVorbis(SineWave(440, 30000), 1, 44100) : OneSecondSine(440, 30000);
        // Each piece arrives only after the kit was told the data is not ready.
        std::thread feeder([&] {
            for (size_t step = 4096;; step += 4096)
            {
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                int seen = download.notReady.load();
                while (download.notReady.load() == seen && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                download.arrived = std::min(step, download.bytes.size());
                if (step >= download.bytes.size())
                    break;
            }
        });
        AudioKitCreateSoundInfo info = DownloadInfo();
        AudioKitSound* sound = nullptr;
        int result = kit.system->CreateSound(reinterpret_cast<const char*>(&download), how | kAudioKitMode2D, &info, &sound);
        ASSERT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
        unsigned int length = 0;
        sound->GetLength(&length, kAudioKitTimePCM);
        // WAV tells its length in its header; an Ogg Vorbis stream opened while
        // its data is still arriving (4096 of its bytes here) has none yet.
        if (c.ogg)
        {
            ASSERT_GT(download.bytes.size(), 4096u);
        }
        EXPECT_EQ(length, c.ogg ? 0xFFFFFFFFu : 30000u);
        kit.Play(sound);
        std::vector<float> out = kit.Mix(32000);
        feeder.join();
        EXPECT_NEAR(Rms(out.data(), 30000, 0), 0.7071, 0.01);
        EXPECT_EQ(Rms(out.data() + 2 * 30000, 2000, 0), 0.0);
        EXPECT_GT(download.notReady.load(), 0);
        // The Ogg reader asks past the end and is told 22; WAV data ends exactly.
        if (c.ogg)
        {
            EXPECT_GT(download.endOfFile.load(), 0);
        }
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
        std::lock_guard<std::mutex> guard(download.lock);
        EXPECT_FALSE(download.threads.count(std::this_thread::get_id()));
    }
}

// A stream over a download whose first bytes (the header, the bytes that tell
// the type) are still on their way does not hold up the thread that creates
// it: the creation fails as not ready at once, runs no file callback on that
// thread and closes what it opened; once the bytes are in, the same creation
// succeeds. Bytes trickling in slowly are no different from bytes that stay
// away.
TEST(AudioKitSystem, AStreamOverADownloadMissingItsHeaderIsNotReadyAtOnce)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t arrived;
        bool trickles;  // four more bytes every 100 ms while the creation runs
        unsigned int length;  // 0: a module's, whatever its song gives
    };
    const std::vector<float> sine = SineWave(440, 30000);
    const std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(sine, 1, 44100);
    const Case cases[] = {
        {"no byte yet", OneSecondSine(440, 30000), 0, false, 30000},
        {"half a WAV header", OneSecondSine(440, 30000), 20, false, 30000},
        {"a WAV header trickling in", OneSecondSine(440, 30000), 4, true, 30000},
        {"the MP3 tag's first bytes", mp3, 3, false, 30000},
        {"part of the first MP3 frame", mp3, 200, false, 30000},
        {"part of the Ogg Vorbis headers", EncodeOggVorbis(sine, 1, 44100), 100, false, 30000},
        {"a module before its tag", audiokit_test::MakeModModule(), 600, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        Download download;
        download.bytes = c.bytes;
        download.arrived = c.arrived;
        std::atomic<bool> stopFeeding{false};
        std::thread feeder([&] {
            while (c.trickles && !stopFeeding.load() && download.arrived.load() < 64)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                download.arrived += 4;
            }
        });
        AudioKitCreateSoundInfo info = DownloadInfo();
        AudioKitSound* sound = nullptr;
        const auto start = std::chrono::steady_clock::now();
        int result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                             kAudioKitModeCreateStream | kAudioKitMode2D, &info, &sound);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stopFeeding = true;
        feeder.join();
        EXPECT_EQ(result, kAudioKitErrNotReady) << AudioKitErrorString(result);
        EXPECT_EQ(sound, nullptr);
        EXPECT_LT(seconds, 0.5) << "the creating thread waited for the network";
        if (sound)
        {
            sound->Release();
            sound = nullptr;
        }
        EXPECT_EQ(download.opens.load(), download.closes.load());

        download.arrived = download.bytes.size();
        result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                         kAudioKitModeCreateStream | kAudioKitMode2D, &info, &sound);
        ASSERT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
        unsigned int length = 0;
        sound->GetLength(&length, kAudioKitTimePCM);
        if (c.length != 0)
        {
            EXPECT_EQ(length, c.length);
        }
        else
        {
            EXPECT_GT(length, 0u);
        }
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
        std::lock_guard<std::mutex> guard(download.lock);
        EXPECT_FALSE(download.threads.count(std::this_thread::get_id()));
    }
}

namespace
{
// Where the first Ogg page whose granule position `accept` takes ends, as
// its header counts it (past the data when the page is cut off); `none`
// when no page's is taken.
template<class Accept>
size_t AudioKitOggPageEnd(const std::vector<uint8_t>& ogg, Accept accept, size_t none)
{
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | ogg[at + 6 + i];
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            body += ogg[at + 27 + i];
        at += 27 + segments + body;
        if (granule != ~uint64_t(0) && accept(granule))
            return at;
    }
    return none;
}

// Where the first Ogg page whose granule position reaches frames ends (the
// whole data when none does).
size_t OggBytesHoldingFrames(const std::vector<uint8_t>& ogg, uint64_t frames)
{
    const size_t end = AudioKitOggPageEnd(ogg, [frames](uint64_t granule) { return granule >= frames; }, ogg.size());
    return std::min(end, ogg.size());
}
}

// An Ogg Vorbis stream over a download opens once its headers have come,
// without the rest (the reader would look at the end of the data first, and
// either wait for it or take the end of what has come for the end): it is
// read straight through as it arrives and has no length yet. What has come
// plays before the rest does; once the data is all there, seeking works
// again, and looped it goes round to its start.
TEST(AudioKitSystem, AnOggStreamOverADownloadPlaysBeforeTheRestHasCome)
{
    struct Case
    {
        const char* what;
        int seconds;
        bool half;  // half the bytes, else those holding the first 1.5 seconds
    };
    const Case cases[] = {
        {"10 s, its first 1.5 s come", 10, false},
        {"20 s, its first 1.5 s come", 20, false},
        {"20 s, half of it come", 20, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        Download download;
        const int frames = c.seconds * 44100;
        download.bytes = EncodeOggVorbis(SineWave(440, frames), 1, 44100);
        // This download answers a read only once all its bytes have come: 4 KiB
        // past the page let the reader's reads reach beyond it.
        download.arrived = c.half ? download.bytes.size() / 2 : OggBytesHoldingFrames(download.bytes, 66150) + 4096;
        ASSERT_LT(download.arrived.load(), download.bytes.size());
        AudioKitCreateSoundInfo info = DownloadInfo();
        info.decodeBufferSize = 4096;
        AudioKitSound* sound = nullptr;
        const auto start = std::chrono::steady_clock::now();
        int result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                             kAudioKitModeCreateStream | kAudioKitModeLoopNormal | kAudioKitMode2D, &info, &sound);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
        EXPECT_LT(seconds, 0.5) << "the opening waited for the rest";
        unsigned int length = 0;
        EXPECT_EQ(sound->GetLength(&length, kAudioKitTimePCM), kAudioKitOk);
        EXPECT_EQ(length, 0xFFFFFFFFu) << "no length before the end has come";

        AudioKitChannel channel = kit.Play(sound);
        channel.SetMode(kAudioKitModeLoopNormal);
        std::vector<float> out = kit.Mix(32768);
        EXPECT_NEAR(Rms(out.data(), 32768, 0), 0.7071, 0.01) << "what has come plays";

        // The rest comes: a seek into it works, and the end goes round.
        download.arrived = download.bytes.size();
        EXPECT_EQ(channel.SetPosition(static_cast<unsigned int>(frames - 44100), kAudioKitTimePCM), kAudioKitOk);
        out = kit.Mix(44100 + 22050);
        EXPECT_NEAR(Rms(out.data(), 44100, 0), 0.7071, 0.01) << "the last second, sought to";
        EXPECT_NEAR(Rms(out.data() + 2 * 44100, 22050, 0), 0.7071, 0.01) << "looped";
        bool playing = false;
        EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitOk);
        EXPECT_TRUE(playing);
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
    }
}

// A sound decoded whole from a download that stops arriving part way is not
// made cut short to what came: it fails as not ready, soon (the creator is
// not held for each read's wait), closes what it opened, and is made whole
// once the rest is in.
TEST(AudioKitSystem, ASampleOverADownloadThatStopsPartWayIsNotReadyNotCutShort)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<float> sine = SineWave(440, 30000);
    const Case cases[] = {
        {"WAV", OneSecondSine(440, 30000)},
        {"MP3", audiokit_test::EncodeMp3(sine, 1, 44100)},
        {"Ogg Vorbis", EncodeOggVorbis(sine, 1, 44100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        Download download;
        download.bytes = c.bytes;
        download.arrived = c.bytes.size() / 2;
        AudioKitCreateSoundInfo info = DownloadInfo();
        AudioKitSound* sound = nullptr;
        const auto start = std::chrono::steady_clock::now();
        int result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                             kAudioKitModeCreateSample | kAudioKitMode2D, &info, &sound);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, kAudioKitErrNotReady) << AudioKitErrorString(result);
        EXPECT_LT(seconds, 2.0) << "the creating thread waited for every read";
        if (sound)
        {
            unsigned int cut = 0;
            sound->GetLength(&cut, kAudioKitTimePCM);
            ADD_FAILURE() << "made with " << cut << " frames of 30000";
            sound->Release();
            sound = nullptr;
        }
        EXPECT_EQ(download.opens.load(), download.closes.load());

        download.arrived = download.bytes.size();
        result = kit.system->CreateSound(reinterpret_cast<const char*>(&download),
                                         kAudioKitModeCreateSample | kAudioKitMode2D, &info, &sound);
        ASSERT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
        unsigned int length = 0;
        sound->GetLength(&length, kAudioKitTimePCM);
        EXPECT_EQ(length, 30000u);
        sound->Release();
        EXPECT_EQ(download.opens.load(), download.closes.load());
    }
}

namespace
{
// A file reached by seeks anywhere in it. Reads touching [holeFrom, holeTo)
// answer 54 until filled is raised (the bytes before the hole come first);
// reads touching [damageFrom, damageTo) fail (19).
struct HoledFile
{
    std::vector<uint8_t> bytes;
    size_t holeFrom = 0;
    size_t holeTo = 0;
    std::atomic<bool> filled{false};
    std::atomic<int> notReady{0};
    size_t damageFrom = 0;
    size_t damageTo = 0;
};

struct HoledFileHandle
{
    HoledFile* file;
    size_t position;
};

int HoledFileOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    auto* file = reinterpret_cast<HoledFile*>(const_cast<char*>(name));
    *size = static_cast<unsigned int>(file->bytes.size());
    *handle = new HoledFileHandle{file, 0};
    return kAudioKitOk;
}

int HoledFileClose(void* handle, void*)
{
    delete static_cast<HoledFileHandle*>(handle);
    return kAudioKitOk;
}

int HoledFileRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* h = static_cast<HoledFileHandle*>(handle);
    HoledFile* file = h->file;
    size_t end = std::min(h->position + size, file->bytes.size());
    *read = 0;
    int answer = kAudioKitOk;
    if (!file->filled.load() && h->position < file->holeTo && end > file->holeFrom)
    {
        ++file->notReady;
        if (h->position >= file->holeFrom)
            return kAudioKitErrNotReady;
        end = file->holeFrom;  // what came before the hole
        answer = kAudioKitErrNotReady;
    }
    if (h->position < file->damageTo && end > file->damageFrom)
        return kAudioKitErrFileBad;
    std::memcpy(buffer, file->bytes.data() + h->position, end - h->position);
    *read = static_cast<unsigned int>(end - h->position);
    h->position = end;
    if (answer != kAudioKitOk)
        return answer;
    return *read < size ? kAudioKitErrFileEndOfData : kAudioKitOk;
}

int HoledFileSeek(void* handle, unsigned int position, void*)
{
    auto* h = static_cast<HoledFileHandle*>(handle);
    if (position > h->file->bytes.size())
        return kAudioKitErrFileCouldNotSeek;
    h->position = position;
    return kAudioKitOk;
}

// Where the first Ogg page holding audio ends (its granule position is past 0).
size_t HoledFileFirstAudioPageEnd(const std::vector<uint8_t>& ogg)
{
    return AudioKitOggPageEnd(ogg, [](uint64_t granule) { return granule != 0; }, 0);
}
}

// A stream that meets a byte read that fails ends on that damage (19): it is
// not taken for the end of the data, which a looping stream goes on from. One
// whose opening once found its bytes not come yet (a hole just past the
// headers, since filled) is no different: neither the damage nor the real
// end of the data it reaches later is taken for bytes still on their way,
// which the stream would wait for and read again for ever.
TEST(AudioKitSystem, AStreamEndsOnLaterDamageOrItsEndNotAsNotReady)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(10 * 44100);
    for (float& s : samples)
        s = noise(random);
    const std::vector<uint8_t> ogg = EncodeOggVorbis(samples, 1, 44100);
    const std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(samples, 1, 44100);
    const size_t oggAudio = HoledFileFirstAudioPageEnd(ogg);
    ASSERT_GT(oggAudio, 0u);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& bytes;
        bool loop;
        size_t holeFrom;  // 0: none
        bool damaged;
        int endsWith;
    };
    const Case cases[] = {
        {"Ogg Vorbis, damaged", ogg, true, 0, true, kAudioKitErrFileBad},
        {"MP3, damaged", mp3, true, 0, true, kAudioKitErrFileBad},
        {"Ogg Vorbis once not ready, damaged", ogg, true, oggAudio + 500, true, kAudioKitErrFileBad},
        {"Ogg Vorbis once not ready, to its end", ogg, false, oggAudio + 500, false, kAudioKitErrFileEndOfData},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HoledFile file;
        file.bytes = c.bytes;
        file.holeFrom = c.holeFrom;
        file.holeTo = c.holeFrom == 0 ? 0 : c.holeFrom + 1000;
        file.damageFrom = c.damaged ? c.bytes.size() / 4 : 0;
        file.damageTo = c.damaged ? file.damageFrom + 4096 : 0;
        CaptureKit kit;
        AudioKitCreateSoundInfo info = MemoryInfo(0);
        info.fileOpen = HoledFileOpen;
        info.fileClose = HoledFileClose;
        info.fileRead = HoledFileRead;
        info.fileSeek = HoledFileSeek;
        info.decodeBufferSize = 1u << 18;  // the ring holds the whole sound: no mixing needed
        AudioKitSound* sound = nullptr;
        const uint32_t loop = c.loop ? kAudioKitModeLoopNormal : kAudioKitModeLoopOff;
        int result = kit.system->CreateSound(reinterpret_cast<const char*>(&file),
                                             kAudioKitModeCreateStream | loop | kAudioKitMode2D, &info, &sound);
        file.filled = true;
        ASSERT_EQ(result, kAudioKitOk) << AudioKitErrorString(result);
        EXPECT_EQ(file.notReady.load() > 0, c.holeFrom != 0);
        AudioKitChannel channel = kit.Play(sound);
        channel.SetMode(loop);
        AudioKitStreamState state;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < deadline && !state.ended;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state = AudioKitGetStreamState(sound);
        }
        EXPECT_TRUE(state.stream);
        EXPECT_TRUE(state.ended);
        EXPECT_EQ(state.lastRead, c.endsWith) << AudioKitErrorString(state.lastRead);
        sound->Release();
    }
}

namespace
{
// What the system callback heard of streams that met damaged data.
struct SystemTestsDamageReports
{
    int count = 0;
    void* sound = nullptr;
    intptr_t code = -1;
};
SystemTestsDamageReports g_SystemTestsDamage;

int NoteSystemTestsDamage(AudioKitSystem*, int type, void* data1, void* data2)
{
    if (type == kAudioKitSystemCallbackStreamDataDamaged)
    {
        ++g_SystemTestsDamage.count;
        g_SystemTestsDamage.sound = data1;
        g_SystemTestsDamage.code = reinterpret_cast<intptr_t>(data2);
    }
    return kAudioKitOk;
}

// Waits until the stream has ended for good (at most five seconds).
AudioKitStreamState SystemTestsStreamEnd(AudioKitSound* sound)
{
    AudioKitStreamState state;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < deadline && !state.ended;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state = AudioKitGetStreamState(sound);
    }
    return state;
}

// Twelve seconds of seeded noise as Ogg Vorbis, whole and with bytes changed
// inside the body of the page after the one reaching a fifth of the frames:
// far from the end a stream looks at as it opens.
struct SystemTestsDamagedNoise
{
    std::vector<float> samples;
    std::vector<uint8_t> ogg;
    std::vector<uint8_t> changedOgg;
};

void MakeSystemTestsDamagedNoise(uint32_t seed, SystemTestsDamagedNoise& made)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    const uint64_t frames = 12 * 44100;
    made.samples.resize(frames);
    for (float& s : made.samples)
        s = noise(random);
    made.ogg = EncodeOggVorbis(made.samples, 1, 44100);
    const size_t pageStart = AudioKitOggPageEnd(made.ogg, [&](uint64_t granule) { return granule >= frames / 5; }, 0);
    ASSERT_GT(pageStart, 0u);
    ASSERT_LT(pageStart + 1000, made.ogg.size() / 2);
    made.changedOgg = made.ogg;
    for (size_t at = pageStart + 300; at < pageStart + 1000; at += 50)
        made.changedOgg[at] ^= 0x5A;
}
} // namespace

// A stream that meets damaged data says so once, at Update, through the
// system callback, however often it is played again: damage the decoder
// steps over (bytes of an Ogg page changed, found long after the stream
// opened) with 0, the stream going on to the end of its data; a byte read
// that fails with the code the stream ended on. Whole data is not reported.
TEST(AudioKitSystem, AStreamThatMeetsDamagedDataIsReportedOnce)
{
    SystemTestsDamagedNoise made;
    ASSERT_NO_FATAL_FAILURE(MakeSystemTestsDamagedNoise(23, made));
    const std::vector<uint8_t>& ogg = made.ogg;
    const std::vector<uint8_t>& changedOgg = made.changedOgg;
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& bytes;
        bool failingReads;  // over file callbacks whose reads of a part of the bytes fail
        int endsWith;
        intptr_t reported;  // -1: not reported
    };
    const Case cases[] = {
        {"Ogg Vorbis whole", ogg, false, kAudioKitErrFileEndOfData, -1},
        {"Ogg Vorbis with a page changed", changedOgg, false, kAudioKitErrFileEndOfData, kAudioKitOk},
        {"Ogg Vorbis over reads that fail", ogg, true, kAudioKitErrFileBad, kAudioKitErrFileBad},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        ASSERT_EQ(kit.system->SetCallback(&NoteSystemTestsDamage), kAudioKitOk);
        g_SystemTestsDamage = SystemTestsDamageReports();
        HoledFile file;
        file.bytes = c.bytes;
        file.damageFrom = c.bytes.size() / 4;
        file.damageTo = file.damageFrom + 4096;
        AudioKitCreateSoundInfo info = MemoryInfo(c.bytes.size());
        info.decodeBufferSize = 1u << 19;  // the ring holds a whole play: no mixing needed
        uint32_t mode = kAudioKitModeCreateStream | kAudioKitModeLoopOff | kAudioKitMode2D;
        const char* name = reinterpret_cast<const char*>(&file);
        if (c.failingReads)
        {
            info.fileOpen = HoledFileOpen;
            info.fileClose = HoledFileClose;
            info.fileRead = HoledFileRead;
            info.fileSeek = HoledFileSeek;
        }
        else
        {
            mode |= kAudioKitModeOpenMemory;
            name = reinterpret_cast<const char*>(c.bytes.data());
        }
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(name, mode, &info, &sound), kAudioKitOk);
        for (int play = 0; play < 2; ++play)
        {
            SCOPED_TRACE(play);
            kit.Play(sound);
            const AudioKitStreamState state = SystemTestsStreamEnd(sound);
            EXPECT_TRUE(state.ended);
            EXPECT_EQ(state.lastRead, c.endsWith) << AudioKitErrorString(state.lastRead);
            if (play == 0)
            {
                EXPECT_EQ(g_SystemTestsDamage.count, 0) << "reported at Update, on its caller's thread";
            }
            EXPECT_EQ(kit.system->Update(), kAudioKitOk);
            EXPECT_EQ(kit.system->Update(), kAudioKitOk);
            EXPECT_EQ(g_SystemTestsDamage.count, c.reported < 0 ? 0 : 1) << "once per stream";
            if (c.reported >= 0)
            {
                EXPECT_EQ(g_SystemTestsDamage.sound, static_cast<void*>(sound));
                EXPECT_EQ(g_SystemTestsDamage.code, c.reported);
            }
        }
        sound->Release();
    }
}

// A sound decoded whole at creation from damaged data is made from what
// decodes, and its creator can ask that it met damage: damage the decoder
// steps over (bytes of an Ogg page changed) with kAudioKitOk; a byte read that
// fails part way with the code the decoding ended on, the sound holding what
// came before. Whole data, and a stream (which says so as it plays), answer no.
TEST(AudioKitSystem, ASoundDecodedWholeFromDamagedDataSaysSo)
{
    SystemTestsDamagedNoise made;
    ASSERT_NO_FATAL_FAILURE(MakeSystemTestsDamagedNoise(29, made));
    const uint64_t frames = made.samples.size();
    const std::vector<float>& samples = made.samples;
    const std::vector<uint8_t>& ogg = made.ogg;
    const std::vector<uint8_t>& changedOgg = made.changedOgg;
    // MPEG frames blanked a third of the way in, past the library's search
    // for the next frame: the decoder gives up there.
    std::vector<uint8_t> changedMp3 = audiokit_test::EncodeMp3(samples, 1, 44100);
    std::fill(changedMp3.begin() + changedMp3.size() / 3, changedMp3.begin() + changedMp3.size() / 3 + 4000, 0);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& bytes;
        bool failingReads;  // over file callbacks whose reads of a part of the bytes fail
        bool stream;
        bool damaged;
        int endedOn;
    };
    const Case cases[] = {
        {"Ogg Vorbis whole", ogg, false, false, false, kAudioKitOk},
        {"MP3 with frames changed", changedMp3, false, false, true, kAudioKitErrFileBad},
        {"Ogg Vorbis with a page changed", changedOgg, false, false, true, kAudioKitOk},
        {"Ogg Vorbis over reads that fail", ogg, true, false, true, kAudioKitErrFileBad},
        {"a stream with a page changed", changedOgg, false, true, false, kAudioKitOk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        HoledFile file;
        file.bytes = c.bytes;
        file.damageFrom = c.bytes.size() / 4;
        file.damageTo = file.damageFrom + 4096;
        AudioKitCreateSoundInfo info = MemoryInfo(c.bytes.size());
        uint32_t mode = kAudioKitModeLoopOff | kAudioKitMode2D | (c.stream ? kAudioKitModeCreateStream : 0u);
        const char* name = reinterpret_cast<const char*>(&file);
        if (c.failingReads)
        {
            info.fileOpen = HoledFileOpen;
            info.fileClose = HoledFileClose;
            info.fileRead = HoledFileRead;
            info.fileSeek = HoledFileSeek;
        }
        else
        {
            mode |= kAudioKitModeOpenMemory;
            name = reinterpret_cast<const char*>(c.bytes.data());
        }
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(kit.system->CreateSound(name, mode, &info, &sound), kAudioKitOk);
        bool damaged = !c.damaged;
        int endedOn = -1;
        EXPECT_EQ(sound->GetDataDamaged(&damaged, &endedOn), kAudioKitOk);
        EXPECT_EQ(damaged, c.damaged);
        EXPECT_EQ(endedOn, c.endedOn) << AudioKitErrorString(endedOn);
        EXPECT_EQ(sound->GetDataDamaged(&damaged, nullptr), kAudioKitOk) << "the code is optional";
        EXPECT_EQ(sound->GetDataDamaged(nullptr, &endedOn), kAudioKitErrInvalidParam);
        unsigned int length = 0;
        EXPECT_EQ(sound->GetLength(&length, kAudioKitTimePCM), kAudioKitOk);
        if (c.failingReads || &c.bytes == &changedMp3)
        {
            EXPECT_GT(length, 0u) << "what came before the failing read";
            EXPECT_LT(length, frames / 2);
        }
        else
        {
            EXPECT_GT(length, frames / 2) << "what follows the changed page decodes";
        }
        sound->Release();
    }
}

TEST(AudioKitSystem, ReverbZonesAroundTheListenerAddATail)
{
    auto tail = [](int channelRoom, bool zoneActive) {
        CaptureKit kit;
        AudioKitReverb* zone = nullptr;
        EXPECT_EQ(kit.system->CreateReverb(&zone), kAudioKitOk);
        AudioKitVector at{0, 0, 0};
        EXPECT_EQ(zone->Set3DAttributes(&at, 10, 20), kAudioKitOk);
        AudioKitReverbProperties properties{};
        properties.environment = -1;
        properties.room = 0;
        properties.reverb = 0;
        properties.decayTime = 2;
        properties.decayHFRatio = 0.8f;
        properties.diffusion = 100;
        properties.density = 100;
        properties.flags = 831;
        EXPECT_EQ(zone->SetProperties(&properties), kAudioKitOk);
        AudioKitReverbProperties back{};
        zone->GetProperties(&back);
        EXPECT_EQ(std::memcmp(&back, &properties, sizeof(back)), 0);
        zone->SetActive(zoneActive);
        AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine(440, 4410)), true);
        AudioKitChannelReverb send{0, channelRoom, 0, 0};
        channel.SetReverbProperties(&send);
        channel.SetPaused(false);
        std::vector<float> out = kit.Mix(44100);
        return Rms(out.data() + 2 * 8820, 4410, 0);
    };
    EXPECT_GT(tail(0, true), 0.001);
    EXPECT_EQ(tail(-10000, true), 0.0);
    EXPECT_EQ(tail(0, false), 0.0);
}

TEST(AudioKitSystem, ReverbZonePropertiesThatAreNotFiniteAreRefused)
{
    // A NaN decay would enter the zone reverb's feedback lines and silence the
    // whole mix from then on, whatever properties came after.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float AudioKitReverbProperties::*field;
        float value;
    };
    const Case cases[] = {
        {"decay time NaN", &AudioKitReverbProperties::decayTime, nan},
        {"decay time infinite", &AudioKitReverbProperties::decayTime, inf},
        {"high-frequency ratio NaN", &AudioKitReverbProperties::decayHFRatio, nan},
        {"diffusion NaN", &AudioKitReverbProperties::diffusion, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureKit kit;
        AudioKitReverb* zone = nullptr;
        ASSERT_EQ(kit.system->CreateReverb(&zone), kAudioKitOk);
        AudioKitVector at{0, 0, 0};
        ASSERT_EQ(zone->Set3DAttributes(&at, 10, 20), kAudioKitOk);
        ASSERT_EQ(zone->SetActive(true), kAudioKitOk);
        AudioKitReverbProperties good{};
        good.environment = -1;
        good.decayTime = 2;
        good.decayHFRatio = 0.8f;
        good.diffusion = 100;
        AudioKitReverbProperties bad = good;
        bad.*c.field = c.value;
        EXPECT_EQ(zone->SetProperties(&bad), kAudioKitErrInvalidParam);
        AudioKitChannel channel = kit.Play(kit.Load(OneSecondSine(440, 44100)), true);
        AudioKitChannelReverb send{0, 0, 0, 0};
        channel.SetReverbProperties(&send);
        channel.SetPaused(false);
        kit.Mix(4410);
        ASSERT_EQ(zone->SetProperties(&good), kAudioKitOk);
        std::vector<float> out = kit.Mix(4410);
        EXPECT_GT(Rms(out.data(), 4410, 0), 0.5);
    }
}
