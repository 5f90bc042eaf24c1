#pragma once
// What every optional particle module shares: how it sees a particle's age
// and speed, and the loops that evaluate one curve per particle. Private to
// the particle code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRandom.h"

// (start lifetime - remaining lifetime) / start lifetime, unclamped. A
// particle born with no life counts as at the end of it: 0 / 0 would hand
// NaN to every curve and gradient lookup.
inline float NormalizedAge(const ParticleArrays& store, size_t i)
{
    const float start = store.startLifetime[i];
    if (!(start > 0.0F))
        return 1.0F;
    return (start - store.lifetime[i]) / start;
}

// The particle's total speed mapped through (scale, offset) into [0, 1].
inline float MappedSpeed(const ParticleArrays& store, size_t i, const Vector2f& unitMap)
{
    const float speed = Magnitude(store.velocity[i] + store.animatedVelocity[i]);
    return std::clamp(speed * unitMap.x + unitMap.y, 0.0F, 1.0F);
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

// Calls apply(i, value) for every particle of [first, end) with the curve
// evaluated at timeOf(i) the way the curve modules do; the random value is
// the particle's first output for `offset`, drawn only where a path needs it.
template<class TimeOf, class Apply>
void ForEachCurveValue(MinMaxCurve& curve, const ParticleArrays& store, size_t first, size_t end, uint32_t offset, TimeOf&& timeOf,
                       Apply&& apply)
{
    const uint32_t* seeds = store.randomSeed.Data();
    switch (ChooseCurvePath(curve))
    {
        case CurvePath::kScalar:
        {
            const float value = curve.scalar;
            for (size_t i = first; i < end; ++i)
                apply(i, value);
            break;
        }
        case CurvePath::kMaxPolynomial:
        {
            const SplitCubic& high = curve.maxPolynomial;
            for (size_t i = first; i < end; ++i)
                apply(i, high.Evaluate(timeOf(i)));
            break;
        }
        case CurvePath::kPolynomialMix:
        {
            const SplitCubic& low = curve.minPolynomial;
            const SplitCubic& high = curve.maxPolynomial;
            for (size_t i = first; i < end; ++i)
            {
                const float t = timeOf(i);
                const float r = ParticleRandomValue(seeds[i], offset);
                apply(i, (1.0F - r) * low.Evaluate(t) + r * high.Evaluate(t));
            }
            break;
        }
        case CurvePath::kCurves:
        {
            const float scalar = curve.scalar;
            if (curve.minMaxState == MinMaxCurve::kTwoCurves)
            {
                for (size_t i = first; i < end; ++i)
                {
                    const float t = timeOf(i);
                    const float r = ParticleRandomValue(seeds[i], offset);
                    apply(i, r * curve.maxCurve.ValueAt(t) * scalar + (1.0F - r) * curve.minCurve.ValueAt(t) * scalar);
                }
            }
            else
            {
                for (size_t i = first; i < end; ++i)
                    apply(i, curve.maxCurve.ValueAt(timeOf(i)) * scalar);
            }
            break;
        }
    }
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
    switch (ChooseVectorCurvePath(x, y, z))
    {
        case VectorCurvePath::kScalars:
        {
            const Vector3f value(x.scalar, y.scalar, z.scalar);
            for (size_t i = first; i < end; ++i)
                apply(i, value);
            break;
        }
        case VectorCurvePath::kPolynomialMix:
        {
            for (size_t i = first; i < end; ++i)
            {
                const float t = NormalizedAge(store, i);
                float r[3];
                ParticleRandomTriple(seeds[i], offset, r);
                apply(i, Vector3f((1.0F - r[0]) * x.minPolynomial.Evaluate(t) + r[0] * x.maxPolynomial.Evaluate(t),
                                  (1.0F - r[1]) * y.minPolynomial.Evaluate(t) + r[1] * y.maxPolynomial.Evaluate(t),
                                  (1.0F - r[2]) * z.minPolynomial.Evaluate(t) + r[2] * z.maxPolynomial.Evaluate(t)));
            }
            break;
        }
        case VectorCurvePath::kMaxPolynomials:
        {
            for (size_t i = first; i < end; ++i)
            {
                const float t = NormalizedAge(store, i);
                apply(i, Vector3f(x.maxPolynomial.Evaluate(t), y.maxPolynomial.Evaluate(t), z.maxPolynomial.Evaluate(t)));
            }
            break;
        }
        case VectorCurvePath::kCurves:
        {
            MinMaxCurve* axes[3] = {&x, &y, &z};
            for (size_t i = first; i < end; ++i)
            {
                const float t = NormalizedAge(store, i);
                float r[3] = {0, 0, 0};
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
            break;
        }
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
