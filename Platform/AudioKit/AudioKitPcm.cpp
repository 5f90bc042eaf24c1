/*
 * Turns packed little-endian integer or native float samples into floats, the integers divided by
 * their negative full scale to land within -1.0 to 1.0.
 */
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKitDecoder.h"

int AudioKitBytesPerSample(int format)
{
    switch (format)
    {
    case kAudioKitFormatPCM8: return 1;
    case kAudioKitFormatPCM16: return 2;
    case kAudioKitFormatPCM24: return 3;
    case kAudioKitFormatPCM32: return 4;
    case kAudioKitFormatPCMFloat: return 4;
    // Zero means an unknown format, so a caller must check before dividing by it.
    default: return 0;
    }
}

void AudioKitConvertToFloat(const uint8_t* in, int format, uint64_t sampleCount, float* out)
{
    for (uint64_t i = 0; i < sampleCount; ++i)
    {
        switch (format)
        {
        case kAudioKitFormatPCM8:
            // Unsigned around 128: 0 gives -1.0, 128 gives 0, 255 gives 0.9921875.
            out[i] = (static_cast<int>(in[i]) - 128) / 128.0f;
            break;
        case kAudioKitFormatPCM16:
        {
            int16_t v = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
            out[i] = v / 32768.0f;
            break;
        }
        case kAudioKitFormatPCM24:
        {
            const uint8_t* p = in + 3 * i;
            // Built in the top three bytes so the shift back carries the sign down: FF FF FF
            // becomes 0xFFFFFF00, then -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >> 8;
            out[i] = v / 8388608.0f;
            break;
        }
        case kAudioKitFormatPCM32:
        {
            int32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            // Double holds every 32-bit value exactly, so only the cast rounds; 2147483647 becomes
            // 1.0f.
            out[i] = static_cast<float>(v / 2147483648.0);
            break;
        }
        case kAudioKitFormatPCMFloat:
        {
            float v;
            std::memcpy(&v, in + 4 * i, 4);
            out[i] = AudioKitCleanSample(v);
            break;
        }
        default:
            // An unknown format gives silence without reading the input.
            out[i] = 0;
        }
    }
}
