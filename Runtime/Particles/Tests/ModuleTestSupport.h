#pragma once
// Curves, gradients and particle values that the module tests set up by hand.
#include <cmath>
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRenderData.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace particle_test
{
// A straight line from `from` at t = 0 to `to` at t = 1, clamped outside.
inline AnimationCurve Line(float from, float to)
{
    AnimationCurve curve;
    Keyframe start(0, from), end(1, to);
    start.inSlope = start.outSlope = end.inSlope = end.outSlope = to - from;
    curve.AddKey(start);
    curve.AddKey(end);
    curve.m_PreInfinity = curve.m_PostInfinity = AnimationCurve::kClamp;
    return curve;
}

// State 1 over a straight line, polynomials built.
inline void SetLine(MinMaxCurve& curve, float from, float to)
{
    curve.minMaxState = MinMaxCurve::kCurve;
    curve.maxCurve = Line(from, to);
    curve.SetScalar(1.0F);
}

// State 3 between two constants, polynomials built: (1 - r) low + r high.
inline void SetTwoScalars(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = MinMaxCurve::kTwoScalars;
    curve.minCurve = Line(low, low);
    curve.maxCurve = Line(high, high);
    curve.SetScalar(1.0F);
}

inline void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = MinMaxCurve::kScalar;
    curve.SetScalar(value);
}

// A rotation of `degrees` about z.
inline Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 3.14159265F / 360.0F;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// The per-draw values of every particle of a system, as the renderer asks for them.
struct DrawnValues
{
    explicit DrawnValues(ParticleSystem& system) : data(system.GetParticleCount())
    {
        data.Allocate();
        system.ComputeRenderData(system.GetParticles(), data, 0, system.GetParticleCount());
    }
    ParticleRenderData data;
};

// Sets particle i's age as a fraction of its start lifetime.
inline void SetNormalizedAge(ParticleArrays& store, size_t i, float age)
{
    store.lifetime[i] = store.startLifetime[i] * (1.0F - age);
}
} // namespace particle_test
