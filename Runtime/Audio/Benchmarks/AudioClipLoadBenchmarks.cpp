// Loading a 10 s Ogg Vorbis clip into a decoded sample, against a bare
// vorbisfile loop that decodes the same bytes into one float buffer. The
// ratio is the clip's time over the loop's, both on this thread's CPU clock.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// A read cursor over bytes held elsewhere: the vector is borrowed and must outlive the decode. The
// position stays between 0 and the vector's size, which ReadMemory relies on when it subtracts.
struct MemoryFile
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

// Follows the fread contract that vorbisfile expects, so it returns whole items rather than bytes.
// At the end of the data it copies nothing and returns 0, which vorbisfile takes as end of file.
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    auto* file = static_cast<MemoryFile*>(source);
    // Clamps the request to what is left: with 100 bytes remaining, a request for 1 x 4096 copies
    // 100.
    const size_t n = std::min(size * count, file->bytes->size() - file->position);
    std::memcpy(out, file->bytes->data() + file->position, n);
    file->position += n;
    return size != 0 ? n / size : 0;
}

// Follows fseek: 0 on success, -1 on failure with the position unchanged. Landing exactly on the
// end is allowed, since vorbisfile seeks there to learn the stream's size.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(file->position) : static_cast<int64_t>(file->bytes->size());
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(file->bytes->size()))
        return -1;
    file->position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->position);
}

// The whole stream decoded into one buffer of floats.
size_t DecodeWithVorbisfile(const std::vector<uint8_t>& bytes, std::vector<float>& samples)
{
    MemoryFile file{&bytes, 0};
    OggVorbis_File vorbis;
    // The close callback is null because the bytes belong to the caller, so ov_clear frees only
    // the decoder's state.
    const ov_callbacks callbacks{&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        return 0;
    const vorbis_info* info = ov_info(&vorbis, -1);
    const int channels = info->channels;
    // The total counts frames per channel, so it is multiplied by the channel count for
    // interleaved storage. Sizing once up front keeps reallocation out of the decode loop.
    samples.resize(static_cast<size_t>(ov_pcm_total(&vorbis, -1)) * static_cast<size_t>(channels));
    size_t frames = 0;
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        // Returns frames per channel, up to 4096 and often fewer, in planar buffers that
        // vorbisfile owns, hence the copy below. Zero means the end and a negative value an error;
        // both end the loop, so an error shows up as a short frame count.
        const long got = ov_read_float(&vorbis, &pcm, 4096, &section);
        if (got <= 0)
            break;
        for (long i = 0; i < got && frames < samples.size() / channels; ++i, ++frames)
            for (int c = 0; c < channels; ++c)
                samples[frames * channels + c] = pcm[c][i];
    }
    ov_clear(&vorbis);
    return frames;
}

struct Setup
{
    Setup()
    {
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        if (FindClassRecord(AudioManager::kClassID) == nullptr)
        {
            // The derived-class table that manager lookups check is built with the registrations.
            AudioManager::RegisterClassCallbacks();
            AudioClip::RegisterClassCallbacks();
            CallAllClassRegistrations();
        }
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        manager = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kAudioManagerSlot, manager);
        manager->AwakeAfterLoad(kAwakeFromCode);
        // Encoded once here, so the encoder's cost stays out of both timings.
        ogg = audio_test::MonoOgg(audio_test::Sine(440, 10 * audio_test::kRate, 0.5));
    }

    AudioManager* manager = nullptr;
    std::vector<uint8_t> ogg;
};

// Built on the first call and then shared, so the engine is started once per process.
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_AudioClip_LoadTenSecondOggAsSample(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (GetAudioManager() == nullptr || setup.manager->GetKitSystem() == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    auto* clip = static_cast<AudioClip*>(CreateObjectOfClass(AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    uint32_t loaded = 0;
    size_t decoded = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            clip->InitFromMemory(setup.ogg.data(), setup.ogg.size(), false, false, AudioClip::kDecompressOnLoad, 0, 0);
            loaded = clip->GetLengthSamples();
            // Released inside the timed part, after the length is read, to match the baseline,
            // whose vector is also freed on every pass.
            clip->ReleaseSounds();
        },
        [&] {
            // Each decode fills storage of its own, as each loaded sample does.
            std::vector<float> samples;
            decoded = DecodeWithVorbisfile(setup.ogg, samples);
            benchmark::DoNotOptimize(samples.data());
        });
    // Guards against timing a failed load: a stream that does not open gives 0 decoded frames and
    // is reported as an error. Only the last pass's counts are compared.
    if (loaded != decoded || loaded != 10u * audio_test::kRate)
        state.SkipWithError("the two decodes disagree on the length");
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e3, "clip_ms", "vorbisfile_ms");
    DeleteObject(clip);
}
BENCHMARK(BM_AudioClip_LoadTenSecondOggAsSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
