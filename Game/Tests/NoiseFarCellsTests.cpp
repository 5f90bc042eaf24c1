// The simplex noise far from the origin and at points that are no number:
// scripts may sample it anywhere, so cells beyond the int range must hash
// like near ones and a point with no cell must give the quiet middle value.
#include <cmath>
#include <cstdint>
#include <limits>
#include <gtest/gtest.h>
#include "Game/View/SimplexNoise.h"

namespace GameTest::NoiseFarCellsTests
{
namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NoiseFarCells, APointFarOutRepeatsTheNearOneWhoseCellsMatchModulo256)
{
    // Shifts by a multiple of 256 on every axis give the same cells modulo
    // 256 and the same offsets inside the cell.
    struct Case
    {
        double shift;
        const char* why;
    };
    const Case cases[] = {
        {256.0 * 2929688.0, "three cells in the int range whose sum is not"},
        {256.0 * 8000000.0, "cells beyond the int range"},
        {-256.0 * 8000000.0, "cells below the int range"},
    };
    for (const Case& c : cases)
    {
        const float near = SimplexNoise::Noise(0.3, 0.1, 0.7);
        const float far = SimplexNoise::Noise(c.shift + 0.3, c.shift + 0.1, c.shift + 0.7);
        EXPECT_NEAR(far, near, 1e-3F) << c.why;
    }
}

TEST(NoiseFarCells, APointWithNoCellGivesTheMiddleValue)
{
    struct Case
    {
        double x, y, z;
    };
    const Case cases[] = {{kNaN, 0.0, 0.0}, {0.0, kNaN, 0.0}, {0.0, 0.0, kInf}, {-kInf, 0.0, 0.0},
                          {1e308, 1e308, 1e308}, {kInf, -kInf, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(SimplexNoise::Noise(c.x, c.y, c.z), 0.5F) << c.x << ' ' << c.y << ' ' << c.z;
}

TEST(NoiseFarCells, TheFloorStopsAtTheIntEnds)
{
    struct Case
    {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {3e9, std::numeric_limits<int32_t>::max()},
        {-3e9, std::numeric_limits<int32_t>::min()},
        {-2147483648.5, std::numeric_limits<int32_t>::min()},
        {2147483646.5, 2147483646},
        {kNaN, 0},
        {kInf, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimplexNoise::FastFloor(c.in), c.out) << c.in;
}
} // namespace
} // namespace GameTest::NoiseFarCellsTests
