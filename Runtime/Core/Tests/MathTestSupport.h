/*
 * Gives tests reproducible inputs, expected results and comparisons that explain their own
 * failure. A seeded source supplies values, a scalar fused multiply-add product supplies the
 * expected matrix, and the comparison helpers return gtest assertion results naming the mismatch.
 * Comparison is either bit for bit, for results that must round identically, or within an absolute
 * tolerance. Kernel sets are listed at run time, so a parameterized test can cover those the CPU
 * supports.
 */
#pragma once
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/VectorKernelSet.h"

// Shared by the math, kernel and geometry tests.
namespace MathTest
{
inline uint32_t Bits(float f)
{
    // Copying the bytes reads the representation without the undefined behaviour of a pointer
    // cast.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

inline float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Deterministic values in [-range, range].
class RandomSource
{
public:
    // Equal seeds replay equal draws. The engine advances with every call, so an added or removed
    // draw changes all values after it.
    explicit RandomSource(uint32_t seed) : m_Engine(seed) {}
    float Next(float range = 2.0F) { return std::uniform_real_distribution<float>(-range, range)(m_Engine); }
    Vector3f NextVector(float range = 2.0F) { return Vector3f(Next(range), Next(range), Next(range)); }
    Matrix4x4f NextMatrix(float range = 2.0F)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Next(range);
        return m;
    }
    Quaternionf NextRotation()
    {
        // Four draws in [-1, 1] are scaled to unit length, as a rotation needs.
        Quaternionf q(Next(1.0F), Next(1.0F), Next(1.0F), Next(1.0F));
        return Normalize(q);
    }
    uint8_t NextByte() { return uint8_t(m_Engine() & 0xFF); }

private:
    std::mt19937 m_Engine;
};

// The matrix product exactly as the kernels must evaluate it.
inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    // Starts with the rounded k = 0 product, then adds k = 1, 2, 3 with one rounding each. Another
    // order or a separate multiply and add can change the last bit.
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j)
            out.Get(r, j) = std::fma(a.Get(r, 3), b.Get(3, j),
                                     std::fma(a.Get(r, 2), b.Get(2, j), std::fma(a.Get(r, 1), b.Get(1, j), a.Get(r, 0) * b.Get(0, j))));
    return out;
}

inline ::testing::AssertionResult SameBits(const float* expected, const float* actual, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Stricter than ==: 0.0 and -0.0 differ, while a NaN matches the same NaN pattern.
        if (Bits(expected[i]) != Bits(actual[i]))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected[i] << " got " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameBits(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    return SameBits(expected.m_Data, actual.m_Data, 16);
}

inline ::testing::AssertionResult Near(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5F)
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated <= makes a NaN difference fail; a plain > would let it pass.
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ") got (" << actual.x << ", " << actual.y << ", "
                                                 << actual.z << ")";
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-5F)
{
    for (int i = 0; i < 16; ++i)
    {
        // Equal infinities fail too, since their difference is NaN.
        if (!(std::fabs(expected.m_Data[i] - actual.m_Data[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected.m_Data[i] << " got "
                                                 << actual.m_Data[i];
    }
    return ::testing::AssertionSuccess();
}

// Every kernel set this machine can run, and the one the public entries use.
struct KernelVariant
{
    std::string name;
    // Points at a global kernel table, so copies share it and nothing frees it.
    const VectorKernelSet* set;
};

inline std::vector<KernelVariant> AvailableKernelVariants()
{
    std::vector<KernelVariant> variants;
    variants.push_back({"Portable", &kPortableVectorKernels});
#if ORVEL_VECTOR_KERNELS_FMA_VARIANT
    // Being compiled in is not enough: the CPU must also support these instructions.
    if (CpuSupportsFmaKernels())
        variants.push_back({"Fma", &kFmaVectorKernels});
#endif
    return variants;
}

// gtest finds this by argument-dependent lookup and prints the name instead of raw bytes.
inline void PrintTo(const KernelVariant& variant, std::ostream* os)
{
    *os << variant.name;
}

struct KernelVariantName
{
    // Becomes part of the test name, so variant names must be unique and alphanumeric or
    // underscore.
    std::string operator()(const ::testing::TestParamInfo<KernelVariant>& info) const { return info.param.name; }
};

inline const float kInf = std::numeric_limits<float>::infinity();

// The corners of the cube [-1, 1]^3: the near face (z = -1) counter-clockwise
// from (-1, -1), then the far face (z = 1) in the same order.
inline const Vector3f kCubeRing[8] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};
} // namespace MathTest
