/*
 * Makes test input and measures mixed output. Generated samples can go through the WAV writer or
 * the Ogg encoder, and a creation record then gives the kit the length of the bytes. The level
 * function reads interleaved stereo.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

// Signals, files and measurements for the kit's tests.

inline std::vector<float> SineWave(double frequency, int frames, int sampleRate = kAudioKitSampleRate, double amplitude = 1.0)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[size_t(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / sampleRate));
    return out;
}

// Writes the low bytes of value, lowest first, on a host of either byte order: 0x1234 in 2 bytes
// becomes 34 12. Dropping the higher bytes leaves a negative sample in two's complement at 2 or 3
// bytes.
inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A RIFF/WAVE file of interleaved samples in [-1, 1] with bits 8, 16, 24 or 32 (float).
inline std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int sampleRate, int bits, bool isFloat = false)
{
    std::vector<uint8_t> data;
    for (float s : samples)
    {
        // Clamping keeps the scaled values within their width. At 16 bits 0.5 becomes 16384; at 8
        // bits, which WAV stores unsigned, -1, 0 and 1 become 1, 128 and 255.
        double v = std::max(-1.0, std::min(1.0, double(s)));
        if (isFloat)
        {
            uint32_t raw;
            float f = static_cast<float>(v);
            std::memcpy(&raw, &f, 4);
            PutLE(data, raw, 4);
        }
        else if (bits == 8)
            data.push_back(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
        else if (bits == 16)
            PutLE(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 32767.0))), 2);
        else if (bits == 24)
            PutLE(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 8388607.0))), 3);
    }
    std::vector<uint8_t> out;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    PutLE(out, static_cast<uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(out, 16, 4);
    PutLE(out, isFloat ? 3 : 1, 2);
    PutLE(out, static_cast<uint32_t>(channels), 2);
    PutLE(out, static_cast<uint32_t>(sampleRate), 4);
    PutLE(out, static_cast<uint32_t>(sampleRate * channels * bits / 8), 4);
    PutLE(out, static_cast<uint32_t>(channels * bits / 8), 2);
    PutLE(out, static_cast<uint32_t>(bits), 2);
    tag("data");
    PutLE(out, static_cast<uint32_t>(data.size()), 4);
    out.reserve(out.size() + data.size());
    for (uint8_t b : data)
        out.push_back(b);
    return out;
}

// Encodes interleaved samples to Ogg Vorbis; defined in AudioKitTestOgg.cpp.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate);

// Root mean square of one side, 0 or 1. A full-scale sine over whole periods gives about 0.707,
// and no frames give 0.
inline double Rms(const float* stereo, size_t frames, int channel)
{
    double sum = 0;
    for (size_t i = 0; i < frames; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return frames ? std::sqrt(sum / double(frames)) : 0.0;
}

// A zeroed creation record for memory data.
inline AudioKitCreateSoundInfo MemoryInfo(size_t length)
{
    AudioKitCreateSoundInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.length = static_cast<uint32_t>(length);
    return info;
}
