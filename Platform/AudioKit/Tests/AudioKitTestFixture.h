#pragma once
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/AudioKitTestSignals.h"

// A kit on the capture sink, mixed by hand.
struct CaptureKit
{
    AudioKitSystem* system = nullptr;

    explicit CaptureKit(int output = kAudioKitOutputCapture, int maxChannels = 100)
    {
        EXPECT_EQ(AudioKitSystemCreate(&system), kAudioKitOk);
        EXPECT_EQ(system->SetOutput(output), kAudioKitOk);
        EXPECT_EQ(system->Init(maxChannels, 0, nullptr), kAudioKitOk);
    }
    ~CaptureKit()
    {
        if (system)
            system->Release();
    }

    AudioKitSound* Load(const std::vector<uint8_t>& bytes, uint32_t mode = kAudioKitModeOpenMemory | kAudioKitModeCreateSample)
    {
        AudioKitCreateSoundInfo info = MemoryInfo(bytes.size());
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(system->CreateSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound), kAudioKitOk);
        return sound;
    }

    AudioKitChannel Play(AudioKitSound* sound, bool paused = false)
    {
        AudioKitChannel channel;
        EXPECT_EQ(system->PlaySound(-1, sound, paused, &channel), kAudioKitOk);
        return channel;
    }

    std::vector<float> Mix(unsigned int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(system->MixFrames(frames, out.data()), kAudioKitOk);
        return out;
    }

    // Plays a sound for a few blocks, expects only finite samples, then
    // releases it: what a damaged file that still opened must do.
    void PlayBrieflyAndRelease(AudioKitSound* sound, unsigned int frames = 8192)
    {
        AudioKitChannel channel = Play(sound);
        std::vector<float> out = Mix(frames);
        size_t bad = 0;
        for (float v : out)
            bad += std::isfinite(v) ? 0 : 1;
        EXPECT_EQ(bad, 0u) << "samples that are not finite";
        channel.Stop();
        sound->Release();
    }
};

// One second of a full-scale 440 Hz mono sine as 16-bit WAV.
inline std::vector<uint8_t> OneSecondSine(double frequency = 440.0, int frames = kAudioKitSampleRate)
{
    return MakeWav(SineWave(frequency, frames), 1, kAudioKitSampleRate, 16);
}
