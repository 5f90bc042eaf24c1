// The easing curves of the kit's animations. Each takes the time into the
// run t, the start value b, the change c and the run length d, and runs from
// b at t = 0 to b + c at t = d (the exponential curves come close without
// reaching their ends exactly). The InOut curves switch halves where
// t / (d / 2) reaches 1; every OutIn curve is the family's Out curve over the
// first half of the run and its In curve over the second.
#include <cmath>
#include "TouchUI/Animation/AnimationMath.h"
#include "TouchUI/Animation/KitoAnimation.h"

namespace
{
constexpr float kHalfPi = 1.5707964F;
constexpr float kPi = 3.1415927F;
// With this default BackIn dips to about b - 0.1 * c near t = 0.42 * d, and BackOut passes its end
// by as much.
constexpr float kBackOvershoot = 1.70158F;
constexpr float kBackInOutFactor = 1.525F;

// Fits two whole curves into one run: each half doubles the time and gets half the change. With b
// = 0, c = 10, d = 2, a t of 0.5 calls Out(1, 0, 5, 2) and a t of 1.5 calls In(1, 5, 5, 2). Only
// curves with exactly these four parameters can be passed.
template<float (*Out)(float, float, float, float), float (*In)(float, float, float, float)>
float OutThenIn(float t, float b, float c, float d)
{
    if (t < d / 2.0F)
        return Out(t * 2.0F, b, c / 2.0F, d);
    return In(t * 2.0F - d, b + c / 2.0F, c / 2.0F, d);
}

// The elastic phase: an amplitude below the change is raised to it.
void ElasticShape(float c, float p, float& a, float& s)
{
    // The raised amplitude takes the sign of c, so a falling run needs no branch of its own. In
    // the other branch a is at least |c|, which keeps c / a within asin's range. Either way a *
    // sin(s * 2 pi / p) equals c, which is what makes the elastic curves meet their ends.
    if (a < std::fabs(c))
    {
        a = c;
        s = p / 4.0F;
    }
    else
        s = p / AnimationMath::kTwoPi * std::asin(c / a);
}
} // namespace

// Time is not clamped: b = 10, c = 20, d = 2 gives 40 at t = 3. The run length must not be 0,
// since the curves divide by it.
float KitoAnimation::Linear(float t, float b, float c, float d)
{
    return c * t / d + b;
}

// The bracket stays negative until t / d passes overshoot / (overshoot + 1), so the value first
// backs away from the target; an overshoot of 0 leaves a plain cubic.
float KitoAnimation::BackIn(float t, float b, float c, float d, float overshoot)
{
    t /= d;
    return c * t * t * ((overshoot + 1.0F) * t - overshoot) + b;
}
float KitoAnimation::BackIn(float t, float b, float c, float d)
{
    return BackIn(t, b, c, d, kBackOvershoot);
}
float KitoAnimation::BackOut(float t, float b, float c, float d, float overshoot)
{
    // Time now runs from -1 to 0, which turns BackIn's shape round: the factor of c goes from 0 to
    // 1 and passes above 1 on the way.
    t = t / d - 1.0F;
    return c * (t * t * ((overshoot + 1.0F) * t + overshoot) + 1.0F) + b;
}
float KitoAnimation::BackOut(float t, float b, float c, float d)
{
    return BackOut(t, b, c, d, kBackOvershoot);
}
float KitoAnimation::BackInOut(float t, float b, float c, float d, float overshoot)
{
    const float s = overshoot * kBackInOutFactor;
    t /= d / 2.0F;
    if (t < 1.0F)
        return c / 2.0F * (t * t * ((s + 1.0F) * t - s)) + b;
    t -= 2.0F;
    return c / 2.0F * (t * t * ((s + 1.0F) * t + s) + 2.0F) + b;
}
float KitoAnimation::BackInOut(float t, float b, float c, float d)
{
    return BackInOut(t, b, c, d, kBackOvershoot);
}
// Splits the run itself because OutThenIn cannot pass an overshoot on. Each half overshoots in
// proportion to c / 2.
float KitoAnimation::BackOutIn(float t, float b, float c, float d, float overshoot)
{
    if (t < d / 2.0F)
        return BackOut(t * 2.0F, b, c / 2.0F, d, overshoot);
    return BackIn(t * 2.0F - d, b + c / 2.0F, c / 2.0F, d, overshoot);
}
float KitoAnimation::BackOutIn(float t, float b, float c, float d)
{
    return BackOutIn(t, b, c, d, kBackOvershoot);
}

// Four parabolas of equal steepness whose neighbours meet at b + c. The first gets there at u =
// 4/11, since 7.5625 * (4/11)^2 = 1. Each later one is centred between its borders and turns back
// at 0.75, 0.9375 or 0.984375 of the change.
float KitoAnimation::BounceOut(float t, float b, float c, float d)
{
    float u = t / d;
    if (u < 0.36363637F)
        return c * (7.5625F * u * u) + b;
    if (u < 0.72727275F)
    {
        u -= 0.54545456F;
        return c * (7.5625F * u * u + 0.75F) + b;
    }
    if (u < 0.90909094F)
    {
        u -= 0.8181818F;
        return c * (7.5625F * u * u + 0.9375F) + b;
    }
    u -= 0.95454544F;
    return c * (7.5625F * u * u + 0.984375F) + b;
}
// BounceOut played backwards and upside down. It is evaluated from 0 so that b is added just once,
// after the mirroring.
float KitoAnimation::BounceIn(float t, float b, float c, float d)
{
    return c - BounceOut(d - t, 0.0F, c, d) + b;
}
float KitoAnimation::BounceInOut(float t, float b, float c, float d)
{
    if (t < d / 2.0F)
        return (c - BounceOut(d - t * 2.0F, 0.0F, c, d)) * 0.5F + b;
    return BounceOut(t * 2.0F - d, 0.0F, c, d) * 0.5F + c * 0.5F + b;
}
float KitoAnimation::BounceOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::BounceOut, &KitoAnimation::BounceIn>(t, b, c, d);
}

// Follows a quarter circle: at t = 0.6 * d the root is 0.8 and the value b + 0.2 * c. A time
// beyond d makes the root's argument negative and the result NaN.
float KitoAnimation::CircularIn(float t, float b, float c, float d)
{
    t /= d;
    return -c * (std::sqrt(1.0F - t * t) - 1.0F) + b;
}
float KitoAnimation::CircularOut(float t, float b, float c, float d)
{
    t = t / d - 1.0F;
    return c * std::sqrt(1.0F - t * t) + b;
}
float KitoAnimation::CircularInOut(float t, float b, float c, float d)
{
    t /= d / 2.0F;
    if (t < 1.0F)
        return -c / 2.0F * (std::sqrt(1.0F - t * t) - 1.0F) + b;
    t -= 2.0F;
    return c / 2.0F * (std::sqrt(1.0F - t * t) + 1.0F) + b;
}
float KitoAnimation::CircularOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::CircularOut, &KitoAnimation::CircularIn>(t, b, c, d);
}

float KitoAnimation::CubicIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t + b;
}
float KitoAnimation::CubicOut(float t, float b, float c, float d)
{
    t = t / d - 1.0F;
    return c * (t * t * t + 1.0F) + b;
}
// A quarter of the run gives b + 0.0625 * c, three quarters b + 0.9375 * c; both formulas give b +
// c / 2 at the switch.
float KitoAnimation::CubicInOut(float t, float b, float c, float d)
{
    t /= d / 2.0F;
    if (t < 1.0F)
        return c / 2.0F * t * t * t + b;
    t -= 2.0F;
    return c / 2.0F * (t * t * t + 2.0F) + b;
}
float KitoAnimation::CubicOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::CubicOut, &KitoAnimation::CubicIn>(t, b, c, d);
}

float KitoAnimation::ElasticIn(float t, float b, float c, float d, float amplitude, float period)
{
    // At t = 0 the formula would leave a small residue of the wave, and with c = 0 and the default
    // amplitude 0 ElasticShape would divide 0 by 0.
    if (t == 0.0F || c == 0.0F)
        return b;
    t /= d;
    if (t == 1.0F)
        return b + c;
    float s;
    ElasticShape(c, period, amplitude, s);
    t -= 1.0F;
    // The power grows the wave from 1/1024 of the amplitude to all of it. t * d turns the fraction
    // back into time, so the period is in the same unit as d.
    return -(amplitude * std::pow(2.0F, 10.0F * t) * std::sin((t * d - s) * AnimationMath::kTwoPi / period)) + b;
}
float KitoAnimation::ElasticIn(float t, float b, float c, float d)
{
    return ElasticIn(t, b, c, d, 0.0F, d * 0.3F);
}
float KitoAnimation::ElasticOut(float t, float b, float c, float d, float amplitude, float period)
{
    if (t == 0.0F || c == 0.0F)
        return b;
    t /= d;
    if (t == 1.0F)
        return b + c;
    float s;
    ElasticShape(c, period, amplitude, s);
    // The wave fades while the target is already added in: at the start it is worth -c and cancels
    // it.
    return amplitude * std::pow(2.0F, -10.0F * t) * std::sin((t * d - s) * AnimationMath::kTwoPi / period) + c + b;
}
float KitoAnimation::ElasticOut(float t, float b, float c, float d)
{
    return ElasticOut(t, b, c, d, 0.0F, d * 0.3F);
}
float KitoAnimation::ElasticInOut(float t, float b, float c, float d, float amplitude, float period)
{
    if (t == 0.0F || c == 0.0F)
        return b;
    t /= d / 2.0F;
    if (t == 2.0F)
        return b + c;
    float s;
    ElasticShape(c, period, amplitude, s);
    t -= 1.0F;
    // t * d covers -d to d, twice the run, so the default period of 0.45 * d lasts 0.225 * d of
    // real time. At t = 0 the wave is -c / amplitude, and both formulas give b + c / 2.
    const float wave = std::sin((t * d - s) * AnimationMath::kTwoPi / period);
    if (t < 0.0F)
        return -0.5F * (amplitude * std::pow(2.0F, 10.0F * t) * wave) + b;
    return amplitude * std::pow(2.0F, -10.0F * t) * wave * 0.5F + c + b;
}
float KitoAnimation::ElasticInOut(float t, float b, float c, float d)
{
    return ElasticInOut(t, b, c, d, 0.0F, d * (0.3F * 1.5F));
}
// The amplitude is measured against half the change: with c = 10 an amplitude of 6 is kept, while
// one of 4 is raised to 5.
float KitoAnimation::ElasticOutIn(float t, float b, float c, float d, float amplitude, float period)
{
    if (t < d / 2.0F)
        return ElasticOut(t * 2.0F, b, c / 2.0F, d, amplitude, period);
    return ElasticIn(t * 2.0F - d, b + c / 2.0F, c / 2.0F, d, amplitude, period);
}
float KitoAnimation::ElasticOutIn(float t, float b, float c, float d)
{
    return ElasticOutIn(t, b, c, d, 0.0F, d * 0.3F);
}

float KitoAnimation::ExponentialIn(float t, float b, float c, float d)
{
    return c * std::pow(2.0F, 10.0F * (t / d - 1.0F)) + b;
}
float KitoAnimation::ExponentialOut(float t, float b, float c, float d)
{
    return c * (1.0F - std::pow(2.0F, -10.0F * t / d)) + b;
}
float KitoAnimation::ExponentialInOut(float t, float b, float c, float d)
{
    const float s = t / (d / 2.0F);
    if (s < 1.0F)
        return c / 2.0F * std::pow(2.0F, 10.0F * (s - 1.0F)) + b;
    return c / 2.0F * (2.0F - std::pow(2.0F, -10.0F * (s - 1.0F))) + b;
}
// Around the middle the value steps by c / 1024, from c / 2048 below b + c / 2 to as much above
// it.
float KitoAnimation::ExponentialOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::ExponentialOut, &KitoAnimation::ExponentialIn>(t, b, c, d);
}

float KitoAnimation::QuadraticIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t + b;
}
float KitoAnimation::QuadraticOut(float t, float b, float c, float d)
{
    t /= d;
    return -c * t * (t - 2.0F) + b;
}
float KitoAnimation::QuadraticInOut(float t, float b, float c, float d)
{
    t /= d / 2.0F;
    if (t < 1.0F)
        return c / 2.0F * t * t + b;
    // Shifted by 1, where the cubic, quartic and quintic curves shift by 2: t * (t - 2) - 1 then
    // goes from -1 to -2 and the value from b + c / 2 to b + c.
    t -= 1.0F;
    return -c / 2.0F * (t * (t - 2.0F) - 1.0F) + b;
}
float KitoAnimation::QuadraticOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::QuadraticOut, &KitoAnimation::QuadraticIn>(t, b, c, d);
}

float KitoAnimation::QuarticIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t + b;
}
// An even power loses the sign of the shifted time and falls from 1 to 0; subtracting 1 and
// negating c turns that into a climb.
float KitoAnimation::QuarticOut(float t, float b, float c, float d)
{
    t = t / d - 1.0F;
    return -c * (t * t * t * t - 1.0F) + b;
}
float KitoAnimation::QuarticInOut(float t, float b, float c, float d)
{
    t /= d / 2.0F;
    if (t < 1.0F)
        return c / 2.0F * t * t * t * t + b;
    t -= 2.0F;
    return -c / 2.0F * (t * t * t * t - 2.0F) + b;
}
float KitoAnimation::QuarticOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::QuarticOut, &KitoAnimation::QuarticIn>(t, b, c, d);
}

float KitoAnimation::QuinticIn(float t, float b, float c, float d)
{
    t /= d;
    return c * t * t * t * t * t + b;
}
float KitoAnimation::QuinticOut(float t, float b, float c, float d)
{
    t = t / d - 1.0F;
    return c * (t * t * t * t * t + 1.0F) + b;
}
float KitoAnimation::QuinticInOut(float t, float b, float c, float d)
{
    t /= d / 2.0F;
    if (t < 1.0F)
        return c / 2.0F * t * t * t * t * t + b;
    t -= 2.0F;
    return c / 2.0F * (t * t * t * t * t + 2.0F) + b;
}
float KitoAnimation::QuinticOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::QuinticOut, &KitoAnimation::QuinticIn>(t, b, c, d);
}

float KitoAnimation::SinusoidalIn(float t, float b, float c, float d)
{
    return c - c * std::cos(t / d * kHalfPi) + b;
}
float KitoAnimation::SinusoidalOut(float t, float b, float c, float d)
{
    return c * std::sin(t / d * kHalfPi) + b;
}
// Half a cosine wave spans the whole run, so this InOut curve has no switch of halves.
float KitoAnimation::SinusoidalInOut(float t, float b, float c, float d)
{
    return -c / 2.0F * (std::cos(kPi * t / d) - 1.0F) + b;
}
float KitoAnimation::SinusoidalOutIn(float t, float b, float c, float d)
{
    return OutThenIn<&KitoAnimation::SinusoidalOut, &KitoAnimation::SinusoidalIn>(t, b, c, d);
}

// Swings past the target and settles: halfway through the run k is already about 1.05. At u = 1
// the wave's factor is 0 and k is 1, so the run ends on b + c.
float KitoAnimation::Spring(float t, float b, float c, float d)
{
    float u = t / d;
    // Without the upper clamp pow would get a negative base with a fractional exponent, which is
    // NaN.
    u = u < 0.0F ? 0.0F : (u > 1.0F ? 1.0F : u);
    const float k = (std::sin(u * kPi * (0.2F + 2.5F * u * u * u)) * std::pow(1.0F - u, 2.2F) + u) * (1.0F + 1.2F * (1.0F - u));
    return c * k + b;
}

// Gives a decaying offset around 0 for a fraction t of the run, not a value between two ends; at t
// = 0.075 the sine is 1 and the result about 0.59 * amplitude.
float KitoAnimation::Kick(float amplitude, float t)
{
    // The sine is not at a zero when t = 1, so the end is set by hand to leave no offset behind.
    if (t == 0.0F || t == 1.0F)
        return 0.0F;
    return amplitude * std::exp2(-10.0F * t) * std::sin(t * AnimationMath::kTwoPi / 0.3F);
}

Interpolator KitoAnimation::GetInterpolator(EasingKind easing)
{
    typedef Interpolator F;
    // The easing's number is the index, so entries must keep the order of EasingKind, and a new
    // kind needs its entry at the same place; entries missing at the end would be null pointers.
    // The casts pick the four-parameter overloads of the Back and Elastic curves.
    static const F kCurves[kEasingKindCount] = {
        &KitoAnimation::Linear,
        static_cast<F>(&KitoAnimation::BackIn), static_cast<F>(&KitoAnimation::BackOut),
        static_cast<F>(&KitoAnimation::BackInOut), static_cast<F>(&KitoAnimation::BackOutIn),
        &KitoAnimation::BounceIn, &KitoAnimation::BounceOut, &KitoAnimation::BounceInOut, &KitoAnimation::BounceOutIn,
        &KitoAnimation::CircularIn, &KitoAnimation::CircularOut, &KitoAnimation::CircularInOut, &KitoAnimation::CircularOutIn,
        &KitoAnimation::CubicIn, &KitoAnimation::CubicOut, &KitoAnimation::CubicInOut, &KitoAnimation::CubicOutIn,
        static_cast<F>(&KitoAnimation::ElasticIn), static_cast<F>(&KitoAnimation::ElasticOut),
        static_cast<F>(&KitoAnimation::ElasticInOut), static_cast<F>(&KitoAnimation::ElasticOutIn),
        &KitoAnimation::ExponentialIn, &KitoAnimation::ExponentialOut, &KitoAnimation::ExponentialInOut, &KitoAnimation::ExponentialOutIn,
        &KitoAnimation::QuadraticIn, &KitoAnimation::QuadraticOut, &KitoAnimation::QuadraticInOut, &KitoAnimation::QuadraticOutIn,
        &KitoAnimation::QuarticIn, &KitoAnimation::QuarticOut, &KitoAnimation::QuarticInOut, &KitoAnimation::QuarticOutIn,
        &KitoAnimation::QuinticIn, &KitoAnimation::QuinticOut, &KitoAnimation::QuinticInOut, &KitoAnimation::QuinticOutIn,
        &KitoAnimation::SinusoidalIn, &KitoAnimation::SinusoidalOut, &KitoAnimation::SinusoidalInOut, &KitoAnimation::SinusoidalOutIn,
        &KitoAnimation::Spring,
    };
    const int32_t index = static_cast<int32_t>(easing);
    // A number outside the table falls back to Linear instead of reading past the array.
    if (index < 0 || index >= kEasingKindCount)
        return &KitoAnimation::Linear;
    return kCurves[index];
}
