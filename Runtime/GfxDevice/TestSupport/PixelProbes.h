#pragma once
// Probes of a read-back RGBA image (rows from the bottom, 4 bytes a pixel):
// each names a pixel, the red, green and blue it must show within a
// tolerance, and what lies there.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

struct PixelProbe
{
    int x;
    int y;
    int red;
    int green;
    int blue;
    const char* what;
};

inline void ExpectPixelProbes(const std::vector<uint8_t>& pixels, int width, std::initializer_list<PixelProbe> probes,
                              int tolerance = 1)
{
    for (const PixelProbe& probe : probes)
    {
        const size_t at = (static_cast<size_t>(probe.y) * static_cast<size_t>(width) + static_cast<size_t>(probe.x)) * 4;
        ASSERT_LT(at + 2, pixels.size()) << probe.what;
        const int expected[3] = {probe.red, probe.green, probe.blue};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(std::abs(static_cast<int>(pixels[at + channel]) - expected[channel]), tolerance)
                << probe.what << " channel " << channel << ": " << static_cast<int>(pixels[at + channel]) << " vs "
                << expected[channel];
    }
}
