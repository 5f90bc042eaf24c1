/*
 * Measures what a caller pays for channel setters and how fast a whole MP3 is decoded.
 * SetterSeconds builds a system with the given output, starts the channels, times the calls and
 * releases the system; its benchmark runs it twice per iteration, once for each output, and
 * compares the totals. The decode benchmark encodes its input once and times only the creation of
 * the sound.
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/TestSupport/AudioKitEncodedSounds.h"

// Main-thread cost of channel setters while the kit's own real-time mixer
// thread (the null output) mixes 100 looping channels, against the same
// setters on the same channels with nothing mixing (the capture sink, never
// mixed). The counter "ratio" is the first time / the second, in wall time;
// "cpu_ratio" the same in the main thread's own CPU time, which a loaded
// machine's scheduling leaves out.
//
// MP3 decoding: 10 s of 44.1 kHz stereo at 128 kbit/s decoded whole; the
// counter "realtime_factor" is seconds of audio per second of decoding.

namespace
{
constexpr int kSetterChannels = 100;
constexpr int kSetterCalls = 100000;

// One channel of 16-bit samples, 2 bytes per frame. One second of 220 Hz holds 220 whole periods,
// so it loops without a jump.
std::vector<uint8_t> SetterSineWav(int frames)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + uint32_t(frames) * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(kAudioKitSampleRate, 4), put(kAudioKitSampleRate * 2, 4), put(2, 2), put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(uint32_t(frames) * 2, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220.0 * i / kAudioKitSampleRate))), 2);
    return out;
}

// Counts only the calling thread, so the mixer thread's work stays out, and so does time spent
// waiting. Both ends of a measurement must be taken on the same thread.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds for kSetterCalls setters spread over 100 playing channels (and the
// main thread's CPU seconds for them in cpuSeconds).
double SetterSeconds(int output, double* cpuSeconds)
{
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    system->SetOutput(output);
    system->Init(kSetterChannels, 0, nullptr);
    std::vector<uint8_t> wav = SetterSineWav(kAudioKitSampleRate);
    AudioKitCreateSoundInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(wav.size());
    AudioKitSound* sound = nullptr;
    // Looping keeps the channels playing however long the calls take; a sound that ended would
    // change what is measured.
    system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioKitModeOpenMemory | kAudioKitModeLoopNormal | kAudioKitMode3D,
                        &info, &sound);
    std::vector<AudioKitChannel> channels(kSetterChannels);
    for (AudioKitChannel& channel : channels)
        system->PlaySound(-1, sound, false, &channel);
    auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (int i = 0; i < kSetterCalls; ++i)
    {
        // Since 100 is a multiple of 4, a channel meets the same case on each of its 1000 turns:
        // channel 1 gets only positions, channel 2 only frequencies.
        AudioKitChannel& channel = channels[size_t(i % kSetterChannels)];
        switch (i % 4)
        {
        case 0:
            channel.SetVolume(0.5f + 0.5f * float(i & 1));
            break;
        case 1:
        {
            AudioKitVector position{float(i % 7), 0, 2}, velocity{0, 0, 0};
            channel.Set3DAttributes(&position, &velocity);
            break;
        }
        case 2:
            channel.SetFrequency(44100.0f + float(i % 100));
            break;
        default:
        {
            bool playing = false;
            channel.IsPlaying(&playing);
            benchmark::DoNotOptimize(playing);
        }
        }
    }
    // The clock stops before Release, so tearing down the system is not counted. Wall time is
    // returned, while CPU time is added to the caller's running total.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *cpuSeconds += ThreadCpuSeconds() - cpuStart;
    system->Release();
    return seconds;
}

void BM_AudioKit_SettersWhileTheMixerRuns(benchmark::State& state)
{
    double mixing = 0, idle = 0, mixingCpu = 0, idleCpu = 0;
    for (auto _ : state)
    {
        // Both outputs are measured in turn within one iteration, so a slow phase of the machine
        // tends to reach both sums.
        mixing += SetterSeconds(kAudioKitOutputNoSound, &mixingCpu);
        idle += SetterSeconds(kAudioKitOutputCapture, &idleCpu);
    }
    state.counters["ratio"] = mixing / idle;
    state.counters["cpu_ratio"] = mixingCpu / idleCpu;
    // Twenty iterations make 2,000,000 calls, so 0.4 s in total is 200 ns per call.
    state.counters["ns_per_call_mixing"] = mixing * 1e9 / (double(state.iterations()) * kSetterCalls);
}
// The time reported per iteration also covers building and releasing both systems; the counters do
// not.
BENCHMARK(BM_AudioKit_SettersWhileTheMixerRuns)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AudioKit_Mp3DecodeRealtimeFactor(benchmark::State& state)
{
    const int frames = 10 * kAudioKitSampleRate;
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[size_t(i) * 2] = 0.4f * float(std::sin(2 * M_PI * 440.0 * i / kAudioKitSampleRate));
        samples[size_t(i) * 2 + 1] = 0.3f * float(std::sin(2 * M_PI * 660.0 * i / kAudioKitSampleRate));
    }
    const std::vector<uint8_t> mp3 = audiokit_test::EncodeMp3(samples, 2, kAudioKitSampleRate);
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    system->SetOutput(kAudioKitOutputCapture);
    system->Init(4, 0, nullptr);
    double seconds = 0;
    for (auto _ : state)
    {
        AudioKitCreateSoundInfo info;
        std::memset(&info, 0, sizeof(info));
        info.size = sizeof(info);
        info.length = static_cast<uint32_t>(mp3.size());
        AudioKitSound* sound = nullptr;
        auto start = std::chrono::steady_clock::now();
        // With CreateSample the decoding happens inside this call, which is all the clock covers.
        system->CreateSound(reinterpret_cast<const char*>(mp3.data()), kAudioKitModeOpenMemory | kAudioKitModeCreateSample, &info,
                            &sound);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Released after the clock has been read, so decoded samples do not pile up and freeing
        // them costs no measured time.
        if (sound)
            sound->Release();
    }
    // The 10.0 is the length of the input in seconds, fixed by frames above.
    state.counters["realtime_factor"] = double(state.iterations()) * 10.0 / seconds;
    system->Release();
}
BENCHMARK(BM_AudioKit_Mp3DecodeRealtimeFactor)->Unit(benchmark::kMillisecond)->Iterations(10);
}
