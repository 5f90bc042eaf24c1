/*
 * Implements the float maths that scripts call, mostly by widening to double, using the C library
 * and narrowing the result once at the end. The three rounding-to-int functions finish in
 * SaturatingToInt, and the half-even pair shares RoundToEven. The functions hold no state of their
 * own; SmoothApproach keeps its progress in the velocity variable that the caller passes back on
 * each step.
 */
#include "ScriptAPI/Mathf.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ValueTypeSupport.h"

namespace OrvelEngine
{
// Needs a definition with storage, because registration takes its address for the static field.
const float Mathf::Infinity = INFINITY;

namespace
{
// Ties to even, in double: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
double RoundToEven(float v)
{
    // Every float is exact in double, and adding 0.5 below then stays exact where it matters: in
    // float, 0.49999997 + 0.5 would round up to 1 and floor to the wrong integer.
    const double value = v;
    double integer;
    // Both parts carry the sign of the value, so -2.5 splits into -2 and -0.5.
    const double fraction = std::modf(value, &integer);
    if (value >= 0.0 && fraction != 0.5)
        return std::floor(value + 0.5);
    if (value < 0.0 && fraction != -0.5)
        return std::ceil(value - 0.5);
    // Just the ties reach this point, along with NaN. An odd integer part moves away from zero:
    // 3.5 has 3 and gives 4, -3.5 has -3 and gives -4. NaN fails the comparisons above and comes
    // out as NaN.
    if (std::fmod(integer, 2.0) != 0.0)
        return value >= 0.0 ? integer + 1.0 : integer - 1.0;
    return integer;
}
} // namespace

float Mathf::Sine(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
float Mathf::Cosine(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
float Mathf::Tangent(float v) { return static_cast<float>(std::tan(static_cast<double>(v))); }
// Input outside -1 to 1 gives NaN, as it does for ArcCosine.
float Mathf::ArcSine(float v) { return static_cast<float>(std::asin(static_cast<double>(v))); }
float Mathf::ArcCosine(float v) { return static_cast<float>(std::acos(static_cast<double>(v))); }
float Mathf::ArcTangent2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
float Mathf::Power(float base, float exponent) { return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent))); }
float Mathf::LogBase10(float v) { return static_cast<float>(std::log10(static_cast<double>(v))); }

// The class library's Math.Log(a, newBase).
float Mathf::LogInBase(float a, float newBase)
{
    const double value = a;
    const double base = newBase;
    // NaN arguments are passed through before the base is judged, the value ahead of the base.
    if (std::isnan(value))
        return a;
    if (std::isnan(base))
        return newBase;
    // The logarithm of 1 is 0, so the division below would give an infinity for most values.
    if (base == 1.0)
        return NAN;
    // With base 0 or infinity the divisor is infinite and the quotient would be a misleading 0. A
    // value of 1 is let through and gives zero.
    if (value != 1.0 && (base == 0.0 || std::isinf(base)))
        return NAN;
    return static_cast<float>(std::log(value) / std::log(base));
}

float Mathf::SquareRoot(float v) { return std::sqrt(v); }
float Mathf::AbsFloat(float v) { return std::fabs(v); }
// Negates as unsigned, since negating INT32_MIN as signed overflows. That one value comes back
// unchanged, still negative.
int32_t Mathf::AbsInt(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }
float Mathf::RoundDown(float v) { return std::floor(v); }
float Mathf::RoundHalfEven(float v) { return static_cast<float>(RoundToEven(v)); }
int32_t Mathf::RoundHalfEvenToInt(float v) { return SaturatingToInt(RoundToEven(v)); }
int32_t Mathf::RoundUpToInt(float v) { return SaturatingToInt(std::ceil(v)); }
// Floors before converting, so -1.5 gives -2, where a plain cast would give -1.
int32_t Mathf::RoundDownToInt(float v) { return SaturatingToInt(std::floor(v)); }

float Mathf::InverseInterpolate(float from, float to, float value)
{
    if (from < to)
    {
        if (value < from)
            return 0.0F;
        if (value > to)
            return 1.0F;
        // From 10 to 20, the value 15 gives 0.5. The divisor cannot be 0, because from < to holds
        // here.
        return (value - from) / (to - from);
    }
    if (from > to)
    {
        if (value < to)
            return 1.0F;
        if (value > from)
            return 0.0F;
        // A descending range is measured from its low end and flipped: from 20 to 10, the value 17
        // gives 1 - 7/10 = 0.3.
        return 1.0F - (value - to) / (from - to);
    }
    // Reached when the ends are equal or one is NaN, which avoids dividing by zero.
    return 0.0F;
}

// Relative tolerance, with a floor of eight times the smallest normal float.
bool Mathf::NearlyEqual(float a, float b)
{
    // The floor matters near zero: for 0 and 0 the relative part is 0, and the strict comparison
    // would fail without it.
    const float relative = 1e-6F * MaxFloat(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < MaxFloat(relative, 9.403955e-38F);
}

float Mathf::SmoothApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = smoothTime < 1e-4F ? 1e-4F : smoothTime;
    const float omega = 2.0F / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) for a critically damped spring. For x = 1 the divisor is 2.715, against
    // e = 2.718.
    const float k = 1.0F / (1.0F + x + 0.48F * x * x + 0.235F * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance treated as remaining, and with it the speed. An infinite maxSpeed leaves
    // it unlimited.
    const float change = ClampFloat(current - target, -maxChange, maxChange);
    const float temp = (velocity + omega * change) * deltaTime;
    const float newVelocity = (velocity - omega * temp) * k;
    // From 0 to 10 at rest, with smoothTime 1, no speed limit and deltaTime 0.5: k is about 0.368,
    // change and temp are both -10, and the output is 10 - 20k, about 2.63.
    float output = (current - change) + (change + temp) * k;
    // True when the step passed the target: rising and now above it, or not rising and now at or
    // below it. The result then snaps to the target.
    if ((target - current > 0.0F) == (output > target))
    {
        output = target;
        // A paused frame (no time) at rest on the target would divide 0 by 0,
        // and the NaN velocity would spread into every later step's value.
        velocity = deltaTime != 0.0F ? (output - target) / deltaTime : 0.0F;
    }
    else
        velocity = newVelocity;
    return output;
}

float Mathf::WrapIntoRange(float t, float length)
{
    // Floor makes negative input wrap upwards: -1 with length 3 gives 2, where fmod would give -1.
    // A length of 0 gives NaN.
    return t - std::floor(t / length) * length;
}

void RegisterMathfClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The inline functions from the header are registered here as well, so renaming one there
    // breaks this list.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Mathf")
        .StaticField("Infinity", &Mathf::Infinity)
        .Method<&Mathf::Sine>("Sine")
        .Method<&Mathf::Cosine>("Cosine")
        .Method<&Mathf::Tangent>("Tangent")
        .Method<&Mathf::ArcSine>("ArcSine")
        .Method<&Mathf::ArcCosine>("ArcCosine")
        .Method<&Mathf::ArcTangent2>("ArcTangent2")
        .Method<&Mathf::Power>("Power")
        .Method<&Mathf::LogBase10>("LogBase10")
        .Method<&Mathf::LogInBase>("LogInBase")
        .Method<&Mathf::SquareRoot>("SquareRoot")
        .Method<&Mathf::AbsFloat>("AbsFloat")
        .Method<&Mathf::AbsInt>("AbsInt")
        .Method<&Mathf::MinFloat>("MinFloat")
        .Method<&Mathf::MaxFloat>("MaxFloat")
        .Method<&Mathf::MinInt>("MinInt")
        .Method<&Mathf::MaxInt>("MaxInt")
        .Method<&Mathf::RoundDown>("RoundDown")
        .Method<&Mathf::RoundHalfEven>("RoundHalfEven")
        .Method<&Mathf::RoundHalfEvenToInt>("RoundHalfEvenToInt")
        .Method<&Mathf::RoundUpToInt>("RoundUpToInt")
        .Method<&Mathf::RoundDownToInt>("RoundDownToInt")
        .Method<&Mathf::SignOf>("SignOf")
        .Method<&Mathf::ClampFloat>("ClampFloat")
        .Method<&Mathf::ClampInt>("ClampInt")
        .Method<&Mathf::ClampToUnitRange>("ClampToUnitRange")
        .Method<&Mathf::InterpolateClamped>("InterpolateClamped")
        .Method<&Mathf::InverseInterpolate>("InverseInterpolate")
        .Method<&Mathf::NearlyEqual>("NearlyEqual")
        .Method<&Mathf::SmoothApproach>("SmoothApproach")
        .Method<&Mathf::WrapIntoRange>("WrapIntoRange")
        .Build();
}
} // namespace OrvelEngine
