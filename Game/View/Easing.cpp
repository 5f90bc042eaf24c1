/*
 * Computes easing curves from sine and power formulas. The functions that take a kind choose a
 * formula, and PowerOf turns the remaining kinds into exponents or raises the error. Ease and
 * EaseInOutSplit are built on top of those.
 */
#include "Game/View/Easing.h"
#include <cmath>
#include <numbers>
#include "Platform/ScriptRuntime/ScriptException.h"

namespace
{
// Cubic 4 and quartic 5 have no enumerator; they lie in the range that PowerOf accepts.
enum EaseKind : int32_t
{
    kStep = 0,
    kLinear = 1,
    kSine = 2,
    kQuadratic = 3,
    kQuintic = 6,
};

float Step(double t)
{
    // The jump belongs to the upper half: 0.5 itself gives 1.
    return t < 0.5 ? 0.0F : 1.0F;
}

// The exponent of a power kind: quadratic 2 up to quintic 5.
int32_t PowerOf(int32_t kind)
{
    if (kind < kQuadratic || kind > kQuintic)
        Durnex::ThrowException(nullptr, "System", "NotImplementedException", "No easing curve of kind %d", kind);
    // Kind 3 gives 2, kind 4 gives 3 and kind 6 gives 5.
    return kind - 1;
}
} // namespace

float Easing::EaseInSine(double t)
{
    // The rising quarter of the wave from -1 to 0, lifted by 1: t = 0 gives 0 and t = 1 gives 1.
    return static_cast<float>(std::sin(t * std::numbers::pi / 2.0 - std::numbers::pi / 2.0) + 1.0);
}

float Easing::EaseOutSine(double t)
{
    return static_cast<float>(std::sin(t * std::numbers::pi / 2.0));
}

float Easing::EaseInOutSine(double t)
{
    return static_cast<float>((std::sin(t * std::numbers::pi - std::numbers::pi / 2.0) + 1.0) * 0.5);
}

float Easing::EaseInPower(int32_t n, double t)
{
    return static_cast<float>(std::pow(t, n));
}

float Easing::EaseOutPower(int32_t n, double t)
{
    // An even power loses the sign of t - 1, so the formula flips it. At t = 0.5, n = 2 gives 1 -
    // 0.25 = 0.75 and n = 3 gives 1 - 0.125 = 0.875.
    const double sign = n % 2 != 0 ? 1.0 : -1.0;
    return static_cast<float>(sign * (sign + std::pow(t - 1.0, n)));
}

float Easing::EaseInOutPower(int32_t n, double t)
{
    const double u = 2.0 * t;
    if (u < 1.0)
        return static_cast<float>(std::pow(u, n) * 0.5);
    const double sign = n % 2 != 0 ? 1.0 : -1.0;
    // For n = 2 and t = 0.75, u is 1.5 and the result is -0.5 * (-2 + 0.25) = 0.875, mirroring the
    // 0.125 at t = 0.25.
    return static_cast<float>(sign * 0.5 * (2.0 * sign + std::pow(u - 2.0, n)));
}

float Easing::EaseIn(int32_t kind, double t)
{
    switch (kind)
    {
    case kStep: return Step(t);
    case kLinear: return static_cast<float>(t);
    case kSine: return EaseInSine(t);
    default: return EaseInPower(PowerOf(kind), t);
    }
}

float Easing::EaseOut(int32_t kind, double t)
{
    switch (kind)
    {
    case kStep: return Step(t);
    case kLinear: return static_cast<float>(t);
    case kSine: return EaseOutSine(t);
    default: return EaseOutPower(PowerOf(kind), t);
    }
}

float Easing::EaseInOut(int32_t kind, double t)
{
    switch (kind)
    {
    case kStep: return Step(t);
    case kLinear: return static_cast<float>(t);
    case kSine: return EaseInOutSine(t);
    default: return EaseInOutPower(PowerOf(kind), t);
    }
}

float Easing::EaseInOutSplit(int32_t kindIn, int32_t kindOut, double t)
{
    // Both curves get the full t, not a rescaled half. Apart from step, they meet at 0.5.
    return t < 0.5 ? EaseInOut(kindIn, t) : EaseInOut(kindOut, t);
}

float Easing::Ease(int32_t kind, double t, double amount)
{
    // An amount of 0 leaves t as it is and never looks at the kind, so even an unknown one raises
    // nothing.
    const double eased = amount > 0.0 ? EaseIn(kind, t) : amount < 0.0 ? EaseOut(kind, t) : t;
    // For kind 3, t = 0.5 and amount 0.5, the curve's 0.25 is blended to 0.375. An amount beyond 1
    // in size overshoots the curve.
    return static_cast<float>((eased - t) * std::abs(amount) + t);
}
