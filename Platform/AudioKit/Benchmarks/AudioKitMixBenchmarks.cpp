/*
 * Times one MixFrames call that renders all channels, then a plain loop that adds up as many
 * buffers of the same length. The system, sounds and buffers are built once, before the first
 * iteration. Each iteration starts every sound afresh, since a mix uses up its whole length, and
 * only the two timed sections feed the counters.
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

// 100 channels of 44.1 kHz stereo PCM, 3D with the rolloff callback, mixed
// for 10 s into the capture sink, against summing 100 float buffers of that
// length. Both are timed in each iteration; the counter "ratio" is mixer time
// / summing time and "realtime_factor" is seconds of audio per second of mixing.

namespace
{
constexpr int kChannels = 100;
constexpr int kFrames = 10 * kAudioKitSampleRate;

// Full gain at distance 0, a half at 1, a quarter at 3.
float Rolloff(AudioKitChannel, float distance)
{
    return 1.0f / (1.0f + distance);
}

std::vector<uint8_t> StereoWav(int frames, double frequency)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36, then 4 bytes per stereo frame.
    put(36 + uint32_t(frames) * 4, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(2, 2), put(kAudioKitSampleRate, 4), put(kAudioKitSampleRate * 4, 4), put(4, 2), put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(uint32_t(frames) * 4, 4);
    for (int i = 0; i < frames; ++i)
    {
        int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * i / kAudioKitSampleRate));
        put(static_cast<uint16_t>(v), 2);
        put(static_cast<uint16_t>(v), 2);
    }
    return out;
}

void BM_AudioKit_Mix100Channels10Seconds(benchmark::State& state)
{
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    system->SetOutput(kAudioKitOutputCapture);
    system->Init(kChannels, 0, nullptr);
    system->Set3DRolloffCallback(Rolloff);
    std::vector<AudioKitSound*> sounds;
    for (int i = 0; i < kChannels; ++i)
    {
        // Every channel plays its own 10 s of stereo PCM.
        std::vector<uint8_t> wav = StereoWav(kFrames, 110.0 + 7 * i);
        AudioKitCreateSoundInfo info;
        std::memset(&info, 0, sizeof(info));
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(wav.size());
        AudioKitSound* sound = nullptr;
        system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                            kAudioKitModeOpenMemory | kAudioKitMode3D | kAudioKitMode3DCustomRolloff, &info, &sound);
        sounds.push_back(sound);
    }
    // Each source is a buffer of its own, so the sum reads about 3.5 MB per channel, some 350 MB
    // in all, and not one cached block.
    std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(size_t(kFrames) * 2, 0.25f));
    std::vector<float> sum(size_t(kFrames) * 2);
    std::vector<float> out(size_t(kFrames) * 2);
    double mixSeconds = 0, sumSeconds = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kChannels; ++i)
        {
            AudioKitChannel channel;
            // Started paused so that the position is in place before the channel can be mixed.
            // Channels stand on a 10 by 10 grid: number 37 gets x = 2 and z = 3.
            system->PlaySound(-1, sounds[size_t(i)], true, &channel);
            AudioKitVector position{float(i % 10) - 5, 0, float(i / 10)};
            channel.Set3DAttributes(&position, nullptr);
            channel.SetPaused(false);
        }
        auto start = std::chrono::steady_clock::now();
        system->MixFrames(kFrames, out.data());
        auto middle = std::chrono::steady_clock::now();
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const std::vector<float>& buffer : buffers)
            for (size_t s = 0; s < sum.size(); ++s)
                sum[s] += buffer[s];
        auto end = std::chrono::steady_clock::now();
        // Nothing reads the results, so without these the compiler could drop the summing loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(sum.data());
        mixSeconds += std::chrono::duration<double>(middle - start).count();
        sumSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = mixSeconds / sumSeconds;
    // The 10.0 is the length of kFrames in seconds and has to change with it. Ten iterations with
    // 2 s of mixing in total give 50.
    state.counters["realtime_factor"] = double(state.iterations()) * 10.0 / mixSeconds;
    system->Release();
}
BENCHMARK(BM_AudioKit_Mix100Channels10Seconds)->Unit(benchmark::kMillisecond)->Iterations(10);
}
