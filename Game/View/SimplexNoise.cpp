#include "Game/View/SimplexNoise.h"
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr int32_t kGrad3[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                   {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

// A fixed permutation of 0..255: a Fisher-Yates shuffle driven by a fixed
// linear congruential sequence, worked out by the compiler.
constexpr std::array<int32_t, 256> MakePermutation()
{
    std::array<int32_t, 256> p{};
    for (int32_t i = 0; i < 256; ++i)
        p[static_cast<size_t>(i)] = i;
    uint32_t state = 0x2545F491U;
    for (int32_t i = 255; i > 0; --i)
    {
        state = state * 1664525U + 1013904223U;
        const int32_t j = static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(i + 1));
        const int32_t swapped = p[static_cast<size_t>(i)];
        p[static_cast<size_t>(i)] = p[static_cast<size_t>(j)];
        p[static_cast<size_t>(j)] = swapped;
    }
    return p;
}

constexpr std::array<int32_t, 512> MakeDoubled()
{
    constexpr std::array<int32_t, 256> p = MakePermutation();
    std::array<int32_t, 512> perm{};
    for (int32_t i = 0; i < 512; ++i)
        perm[static_cast<size_t>(i)] = p[static_cast<size_t>(i & 255)];
    return perm;
}

constexpr std::array<int32_t, 512> kPerm = MakeDoubled();

constexpr double kSkew = 1.0 / 3.0;
constexpr double kUnskew = 1.0 / 6.0;

inline double DotOf(const int32_t* g, double x, double y, double z)
{
    return g[0] * x + g[1] * y + g[2] * z;
}

inline double Corner(int32_t gradient, double x, double y, double z)
{
    double t = 0.6 - x * x - y * y - z * z;
    if (t < 0.0)
        return 0.0;
    t *= t;
    return t * t * DotOf(kGrad3[gradient], x, y, z);
}

// The cell coordinate modulo 256, as the two's-complement `& 255` of an
// int cell would give it, for any whole double (exact up to 2^53; beyond
// that every double is a multiple of 256).
int32_t CellHash(double cell)
{
    double r = std::fmod(cell, 256.0);
    if (r < 0.0)
        r += 256.0;
    return static_cast<int32_t>(r);
}
} // namespace

const int32_t* SimplexNoise::Permutation()
{
    return kPerm.data();
}

int32_t SimplexNoise::FastFloor(double x)
{
    // Scripts may pass any double: beyond the int range the floor stops at
    // its ends, and no number has none (0), instead of an undefined cast.
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    if (std::isnan(x))
        return 0;
    if (x < kLowest)
        return std::numeric_limits<int32_t>::min();
    if (x >= kHighest)
        return std::numeric_limits<int32_t>::max();
    const int32_t truncated = static_cast<int32_t>(x);
    return x < truncated ? truncated - 1 : truncated;
}

double SimplexNoise::Dot(Durnex::Ref<Durnex::Array<int32_t>> g, double x, double y, double z)
{
    return (*g)[0] * x + (*g)[1] * y + (*g)[2] * z;
}

float SimplexNoise::Noise(double x, double y, double z)
{
    // The cell of the skewed grid and the first corner's offsets. The cell
    // is kept as a whole double: far from the origin an int cell (and the
    // sum of three) would overflow.
    const double s = (x + y + z) * kSkew;
    const double i = std::floor(x + s);
    const double j = std::floor(y + s);
    const double k = std::floor(z + s);
    const double t = (i + j + k) * kUnskew;
    // A point of no number or too far out for a cell has none: the middle
    // value, which a shake turns into no offset.
    if (!std::isfinite(t))
        return 0.5F;
    const double x0 = x - (i - t);
    const double y0 = y - (j - t);
    const double z0 = z - (k - t);

    // The second and third corners follow the order of the offsets.
    int32_t i1, j1, k1, i2, j2, k2;
    if (x0 >= y0)
    {
        if (y0 >= z0)
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        else if (x0 >= z0)
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        else
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
    else
    {
        if (y0 < z0)
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        else if (x0 < z0)
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        else
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
    const double x1 = x0 - i1 + kUnskew, y1 = y0 - j1 + kUnskew, z1 = z0 - k1 + kUnskew;
    const double x2 = x0 - i2 + 2.0 * kUnskew, y2 = y0 - j2 + 2.0 * kUnskew, z2 = z0 - k2 + 2.0 * kUnskew;
    const double x3 = x0 - 1.0 + 3.0 * kUnskew, y3 = y0 - 1.0 + 3.0 * kUnskew, z3 = z0 - 1.0 + 3.0 * kUnskew;

    const int32_t ii = CellHash(i);
    const int32_t jj = CellHash(j);
    const int32_t kk = CellHash(k);
    const int32_t* perm = kPerm.data();
    const int32_t g0 = perm[ii + perm[jj + perm[kk]]] % 12;
    const int32_t g1 = perm[ii + i1 + perm[jj + j1 + perm[kk + k1]]] % 12;
    const int32_t g2 = perm[ii + i2 + perm[jj + j2 + perm[kk + k2]]] % 12;
    const int32_t g3 = perm[ii + 1 + perm[jj + 1 + perm[kk + 1]]] % 12;

    const double sum = Corner(g0, x0, y0, z0) + Corner(g1, x1, y1, z1) + Corner(g2, x2, y2, z2) + Corner(g3, x3, y3, z3);
    return static_cast<float>((32.0 * sum + 1.0) * 0.5);
}
