#pragma once
// What every optional particle module shares: how it sees a particle's age
// and speed, and the loops that evaluate one curve per particle. Private to
// the particle code.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRandom.h"

// `condition ? a : b` as a bit mask: a float ?: keeps loops from being
// vectorised under the default floating-point rules, a mask does not.
inline float SelectFloat(bool condition, float a, float b)
{
    const uint32_t mask = 0u - static_cast<uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// (start lifetime - remaining lifetime) / start lifetime, unclamped. A
// particle born with no life counts as at the end of it: 0 / 0 would hand
// NaN to every curve and gradient lookup (the quotient is still computed,
// then dropped: it traps nothing).
inline float NormalizedAgeOf(float startLifetime, float lifetime)
{
    const float age = (startLifetime - lifetime) / startLifetime;
    return SelectFloat(startLifetime > 0.0F, age, 1.0F);
}

inline float NormalizedAge(const ParticleArrays& store, size_t i)
{
    return NormalizedAgeOf(store.startLifetime[i], store.lifetime[i]);
}

// The normalised ages of particles [first, first + n).
inline void NormalizedAgeBlock(const ParticleArrays& store, size_t first, float* __restrict out, size_t n)
{
    const float* __restrict start = store.startLifetime.Data() + first;
    const float* __restrict life = store.lifetime.Data() + first;
    for (size_t k = 0; k < n; ++k)
        out[k] = NormalizedAgeOf(start[k], life[k]);
}

// The particle's total speed mapped through (scale, offset) into [0, 1]; a
// map that is not a number (a range with a NaN or infinite end) gives 0.
inline float MappedSpeed(const ParticleArrays& store, size_t i, const Vector2f& unitMap)
{
    const float speed = Magnitude(store.velocity[i] + store.animatedVelocity[i]);
    const float mapped = speed * unitMap.x + unitMap.y;
    return std::isnan(mapped) ? 0.0F : std::clamp(mapped, 0.0F, 1.0F);
}

// The four ways a curve module evaluates its curve, chosen once per call.
enum class CurvePath
{
    kScalar,        // state 0: the scalar, no random drawn
    kMaxPolynomial, // polynomials ready, state 1: no random drawn
    kPolynomialMix, // polynomials ready, states 2 and 3: the two polynomials mixed by r
    kCurves,        // no polynomials: maxCurve(t) x scalar, mixed with minCurve only in state 2
};

inline CurvePath ChooseCurvePath(const MinMaxCurve& curve)
{
    if (curve.minMaxState == MinMaxCurve::kScalar)
        return CurvePath::kScalar;
    if (curve.polynomialsReady)
        return curve.minMaxState == MinMaxCurve::kCurve ? CurvePath::kMaxPolynomial : CurvePath::kPolynomialMix;
    return CurvePath::kCurves;
}

// The polynomial paths work through the particles in blocks: times, random
// values and curve values first as plain arrays (loops the compiler turns
// into vector code), then the module applies them particle by particle.
constexpr size_t kCurveBlock = 64;

// out[k] = the quick form at t[k], both segments computed and one kept.
inline void EvaluateSplitCubicBlock(const SplitCubic& cubic, const float* __restrict t, float* __restrict out, size_t n)
{
    const float a3 = cubic.segments[0][0], a2 = cubic.segments[0][1], a1 = cubic.segments[0][2], a0 = cubic.segments[0][3];
    const float b3 = cubic.segments[1][0], b2 = cubic.segments[1][1], b1 = cubic.segments[1][2], b0 = cubic.segments[1][3];
    const float split = cubic.split;
    for (size_t k = 0; k < n; ++k)
    {
        const float x = t[k];
        const float s = x - split;
        const float first = a0 + x * (a1 + x * (a2 + x * a3));
        const float second = b0 + s * (b1 + s * (b2 + s * b3));
        out[k] = SelectFloat(x > split, second, first);
    }
}

inline void RandomValueBlock(const uint32_t* __restrict seeds, uint32_t offset, float* __restrict out, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = ParticleRandomValue(seeds[k], offset);
}

// The first three outputs of each particle's sequence.
inline void RandomTripleBlock(const uint32_t* __restrict seeds, uint32_t offset, float* __restrict r0, float* __restrict r1,
                              float* __restrict r2, size_t n)
{
    for (size_t k = 0; k < n; ++k)
    {
        // The seeded state with its words from x directly (the same values
        // as seeding word by word, without the chain of multiplies).
        const uint32_t x = seeds[k] + offset;
        ParticleRandomGenerator generator;
        generator.x = x;
        generator.y = x * 1812433253u + 1u;
        generator.z = x * 88293849u + 1812433254u;
        generator.w = x * 1790253981u + 1900727103u;
        r0[k] = generator.NextFloat();
        r1[k] = generator.NextFloat();
        r2[k] = generator.NextFloat();
    }
}

// values[k] = (1 - r) low + r values[k]: the random mix of the two bounds.
inline void MixBlock(const float* __restrict low, const float* __restrict r, float* __restrict values, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        values[k] = (1.0F - r[k]) * low[k] + r[k] * values[k];
}

// Calls applyBlock(start, values, n) for consecutive blocks of the particles
// of [first, end), values[k] being the curve at timeOf(start + k) evaluated
// the way the curve modules do; the random value is the particle's first
// output for `offset`, drawn only where a path needs it.
template<class TimeOf, class ApplyBlock>
void ForEachCurveBlock(MinMaxCurve& curve, const ParticleArrays& store, size_t first, size_t end, uint32_t offset, TimeOf&& timeOf,
                       ApplyBlock&& applyBlock)
{
    const uint32_t* seeds = store.randomSeed.Data();
    const CurvePath path = ChooseCurvePath(curve);
    float times[kCurveBlock], values[kCurveBlock], low[kCurveBlock], randoms[kCurveBlock];
    for (size_t block = first; block < end; block += kCurveBlock)
    {
        const size_t n = std::min(kCurveBlock, end - block);
        if (path == CurvePath::kScalar)
        {
            std::fill(values, values + n, curve.scalar);
            applyBlock(block, values, n);
            continue;
        }
        timeOf(block, times, n);
        if (path == CurvePath::kCurves)
        {
            const float scalar = curve.scalar;
            for (size_t k = 0; k < n; ++k)
            {
                const float high = curve.maxCurve.ValueAt(times[k]) * scalar;
                if (curve.minMaxState == MinMaxCurve::kTwoCurves)
                {
                    const float r = ParticleRandomValue(seeds[block + k], offset);
                    values[k] = r * high + (1.0F - r) * curve.minCurve.ValueAt(times[k]) * scalar;
                }
                else
                {
                    values[k] = high;
                }
            }
            applyBlock(block, values, n);
            continue;
        }
        EvaluateSplitCubicBlock(curve.maxPolynomial, times, values, n);
        if (path == CurvePath::kPolynomialMix)
        {
            EvaluateSplitCubicBlock(curve.minPolynomial, times, low, n);
            RandomValueBlock(seeds + block, offset, randoms, n);
            MixBlock(low, randoms, values, n);
        }
        applyBlock(block, values, n);
    }
}

// Time fillers for the block loops: the particles' normalised ages, or their
// speeds mapped through a range.
struct AgeTimes
{
    const ParticleArrays& store;
    void operator()(size_t first, float* out, size_t n) const { NormalizedAgeBlock(store, first, out, n); }
};

struct MappedSpeedTimes
{
    const ParticleArrays& store;
    Vector2f unitMap;
    void operator()(size_t first, float* out, size_t n) const
    {
        for (size_t k = 0; k < n; ++k)
            out[k] = MappedSpeed(store, first + k, unitMap);
    }
};

// Calls apply(i, value) for every particle of [first, end); see ForEachCurveBlock.
template<class TimeOf, class Apply>
void ForEachCurveValue(MinMaxCurve& curve, const ParticleArrays& store, size_t first, size_t end, uint32_t offset, TimeOf&& timeOf,
                       Apply&& apply)
{
    ForEachCurveBlock(curve, store, first, end, offset, timeOf, [&](size_t start, const float* values, size_t n) {
        for (size_t k = 0; k < n; ++k)
            apply(start + k, values[k]);
    });
}

// The three curves of a vector module together pick one of four loops:
// all constant; all polynomial and all random; all polynomial otherwise
// (each axis through its max polynomial); or the curves themselves.
enum class VectorCurvePath
{
    kScalars,
    kPolynomialMix,
    kMaxPolynomials,
    kCurves,
};

inline VectorCurvePath ChooseVectorCurvePath(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    bool allScalar = true, allPolynomial = true, allRandom = true;
    for (const MinMaxCurve* axis : axes)
    {
        allScalar = allScalar && axis->minMaxState == MinMaxCurve::kScalar;
        allPolynomial = allPolynomial && axis->polynomialsReady;
        allRandom = allRandom && (axis->minMaxState == MinMaxCurve::kTwoCurves || axis->minMaxState == MinMaxCurve::kTwoScalars);
    }
    if (allScalar)
        return VectorCurvePath::kScalars;
    if (allPolynomial)
        return allRandom ? VectorCurvePath::kPolynomialMix : VectorCurvePath::kMaxPolynomials;
    return VectorCurvePath::kCurves;
}

// Calls apply(i, vector) for every particle of [first, end) with the three
// curves at the particle's normalised age, through the loop the curves pick;
// r1, r2, r3 are the particle's first three outputs for `offset`.
template<class Apply>
void ForEachVectorCurveValue(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, const ParticleArrays& store, size_t first, size_t end,
                             uint32_t offset, Apply&& apply)
{
    const uint32_t* seeds = store.randomSeed.Data();
    const VectorCurvePath path = ChooseVectorCurvePath(x, y, z);
    if (path == VectorCurvePath::kScalars)
    {
        const Vector3f value(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            apply(i, value);
        return;
    }
    if (path == VectorCurvePath::kCurves)
    {
        MinMaxCurve* axes[3] = {&x, &y, &z};
        for (size_t i = first; i < end; ++i)
        {
            const float t = NormalizedAge(store, i);
            float r[3];
            ParticleRandomTriple(seeds[i], offset, r);
            float value[3];
            for (int a = 0; a < 3; ++a)
            {
                MinMaxCurve& axis = *axes[a];
                const float high = axis.maxCurve.ValueAt(t) * axis.scalar;
                value[a] = axis.minMaxState == MinMaxCurve::kTwoCurves ? r[a] * high + (1.0F - r[a]) * axis.minCurve.ValueAt(t) * axis.scalar
                                                                      : high;
            }
            apply(i, Vector3f(value[0], value[1], value[2]));
        }
        return;
    }
    float times[kCurveBlock], vx[kCurveBlock], vy[kCurveBlock], vz[kCurveBlock];
    float low[kCurveBlock], r0[kCurveBlock], r1[kCurveBlock], r2[kCurveBlock];
    for (size_t block = first; block < end; block += kCurveBlock)
    {
        const size_t n = std::min(kCurveBlock, end - block);
        NormalizedAgeBlock(store, block, times, n);
        EvaluateSplitCubicBlock(x.maxPolynomial, times, vx, n);
        EvaluateSplitCubicBlock(y.maxPolynomial, times, vy, n);
        EvaluateSplitCubicBlock(z.maxPolynomial, times, vz, n);
        if (path == VectorCurvePath::kPolynomialMix)
        {
            RandomTripleBlock(seeds + block, offset, r0, r1, r2, n);
            EvaluateSplitCubicBlock(x.minPolynomial, times, low, n);
            MixBlock(low, r0, vx, n);
            EvaluateSplitCubicBlock(y.minPolynomial, times, low, n);
            MixBlock(low, r1, vy, n);
            EvaluateSplitCubicBlock(z.minPolynomial, times, low, n);
            MixBlock(low, r2, vz, n);
        }
        for (size_t k = 0; k < n; ++k)
            apply(block + k, Vector3f(vx[k], vy[k], vz[k]));
    }
}

// A curve's two bounds in integrated form, for the closed-form displacement
// and spin of particles rebuilt from their age: the quick two-segment form
// when the caller says the polynomials may serve, else the piecewise form
// built from the curves with the scalar.
struct IntegratedCurve
{
    bool usesSplit = true;
    SplitCubic lowSplit, highSplit;
    SplitCubic lowSplitDouble, highSplitDouble;
    PiecewiseCubic lowPiece, highPiece;
    PiecewiseCubic lowPieceDouble, highPieceDouble;

    void Build(const MinMaxCurve& curve, bool useSplit, bool withDouble)
    {
        usesSplit = useSplit;
        if (useSplit)
        {
            lowSplit = curve.minPolynomial;
            highSplit = curve.maxPolynomial;
            lowSplit.Integrate();
            highSplit.Integrate();
            if (withDouble)
            {
                lowSplitDouble = curve.minPolynomial;
                highSplitDouble = curve.maxPolynomial;
                lowSplitDouble.DoubleIntegrate();
                highSplitDouble.DoubleIntegrate();
            }
            return;
        }
        curve.BuildPiecewiseCubics(curve.scalar, lowPiece, highPiece);
        if (withDouble)
        {
            lowPieceDouble = lowPiece;
            highPieceDouble = highPiece;
            lowPieceDouble.DoubleIntegrate();
            highPieceDouble.DoubleIntegrate();
        }
        lowPiece.Integrate();
        highPiece.Integrate();
    }
    // The integral from 0 to t of the bounds mixed by r.
    float Integral(float t, float r) const
    {
        const float low = usesSplit ? lowSplit.IntegralAt(t) : lowPiece.IntegralAt(t);
        const float high = usesSplit ? highSplit.IntegralAt(t) : highPiece.IntegralAt(t);
        return (1.0F - r) * low + r * high;
    }
    float DoubleIntegral(float t, float r) const
    {
        const float low = usesSplit ? lowSplitDouble.DoubleIntegralAt(t) : lowPieceDouble.DoubleIntegralAt(t);
        const float high = usesSplit ? highSplitDouble.DoubleIntegralAt(t) : highPieceDouble.DoubleIntegralAt(t);
        return (1.0F - r) * low + r * high;
    }
};
