// The easing curves: their ends, their shapes at chosen points computed here
// from the curves' definitions, the table that maps each easing value to its
// curve, and the particulars (split points, inexact exponential ends).
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "TouchUI/Animation/KitoAnimation.h"

namespace EasingCurveTests
{
namespace
{
typedef KitoAnimation K;

struct NamedCurve
{
    EasingKind kind;
    Interpolator curve;
    // False for the exponential family, which stops a small remainder short of an end.
    bool exactEnds;
};

// The rows stand in the order of the easing values, and the first test checks each row's index
// against its value. A new easing therefore needs its row at the matching place.
std::vector<NamedCurve> AllCurves()
{
    // The back and elastic curves can also be called with extra parameters, so the cast picks the
    // form with the four common arguments.
    typedef Interpolator F;
    return {
        {EasingKind::Linear, &K::Linear, true},
        {EasingKind::BackIn, static_cast<F>(&K::BackIn), true},
        {EasingKind::BackOut, static_cast<F>(&K::BackOut), true},
        {EasingKind::BackInOut, static_cast<F>(&K::BackInOut), true},
        {EasingKind::BackOutIn, static_cast<F>(&K::BackOutIn), true},
        {EasingKind::BounceIn, &K::BounceIn, true},
        {EasingKind::BounceOut, &K::BounceOut, true},
        {EasingKind::BounceInOut, &K::BounceInOut, true},
        {EasingKind::BounceOutIn, &K::BounceOutIn, true},
        {EasingKind::CircularIn, &K::CircularIn, true},
        {EasingKind::CircularOut, &K::CircularOut, true},
        {EasingKind::CircularInOut, &K::CircularInOut, true},
        {EasingKind::CircularOutIn, &K::CircularOutIn, true},
        {EasingKind::CubicIn, &K::CubicIn, true},
        {EasingKind::CubicOut, &K::CubicOut, true},
        {EasingKind::CubicInOut, &K::CubicInOut, true},
        {EasingKind::CubicOutIn, &K::CubicOutIn, true},
        {EasingKind::ElasticIn, static_cast<F>(&K::ElasticIn), true},
        {EasingKind::ElasticOut, static_cast<F>(&K::ElasticOut), true},
        {EasingKind::ElasticInOut, static_cast<F>(&K::ElasticInOut), true},
        {EasingKind::ElasticOutIn, static_cast<F>(&K::ElasticOutIn), true},
        {EasingKind::ExponentialIn, &K::ExponentialIn, false},
        {EasingKind::ExponentialOut, &K::ExponentialOut, false},
        {EasingKind::ExponentialInOut, &K::ExponentialInOut, false},
        {EasingKind::ExponentialOutIn, &K::ExponentialOutIn, false},
        {EasingKind::QuadraticIn, &K::QuadraticIn, true},
        {EasingKind::QuadraticOut, &K::QuadraticOut, true},
        {EasingKind::QuadraticInOut, &K::QuadraticInOut, true},
        {EasingKind::QuadraticOutIn, &K::QuadraticOutIn, true},
        {EasingKind::QuarticIn, &K::QuarticIn, true},
        {EasingKind::QuarticOut, &K::QuarticOut, true},
        {EasingKind::QuarticInOut, &K::QuarticInOut, true},
        {EasingKind::QuarticOutIn, &K::QuarticOutIn, true},
        {EasingKind::QuinticIn, &K::QuinticIn, true},
        {EasingKind::QuinticOut, &K::QuinticOut, true},
        {EasingKind::QuinticInOut, &K::QuinticInOut, true},
        {EasingKind::QuinticOutIn, &K::QuinticOutIn, true},
        {EasingKind::SinusoidalIn, &K::SinusoidalIn, true},
        {EasingKind::SinusoidalOut, &K::SinusoidalOut, true},
        {EasingKind::SinusoidalInOut, &K::SinusoidalInOut, true},
        {EasingKind::SinusoidalOutIn, &K::SinusoidalOutIn, true},
        {EasingKind::Spring, &K::Spring, true},
    };
}

TEST(EasingCurveTest, EveryEasingValueSelectsItsOwnCurveAndOthersSelectLinear)
{
    const std::vector<NamedCurve> curves = AllCurves();
    // Ten families of four curves, plus Linear and Spring, make 42.
    ASSERT_EQ(curves.size(), 42U);
    for (size_t i = 0; i < curves.size(); ++i)
    {
        EXPECT_EQ(static_cast<int32_t>(curves[i].kind), static_cast<int32_t>(i));
        EXPECT_EQ(K::GetInterpolator(curves[i].kind), curves[i].curve) << "easing " << i;
    }
    // The last easing value is 41, so 42 is the first one past the table. With -1 and 1000 it
    // shows that values outside the table on either side fall back to Linear.
    EXPECT_EQ(K::GetInterpolator(42), &K::Linear);
    EXPECT_EQ(K::GetInterpolator(-1), &K::Linear);
    EXPECT_EQ(K::GetInterpolator(1000), &K::Linear);
}

TEST(EasingCurveTest, EveryCurveRunsFromItsStartToItsEnd)
{
    // Start 3, change -5, run length 2: the values are b at 0 and b + c at d,
    // save the exponential curves, which only come close.
    for (const NamedCurve& c : AllCurves())
    {
        // The arguments are time, start, change and run length. A falling change and a length
        // other than 1 expose a curve that assumes a rise or forgets to scale its time.
        const float at0 = c.curve(0.0F, 3.0F, -5.0F, 2.0F);
        const float atEnd = c.curve(2.0F, 3.0F, -5.0F, 2.0F);
        if (c.exactEnds)
        {
            EXPECT_NEAR(at0, 3.0F, 1e-5F) << static_cast<int>(c.kind);
            EXPECT_NEAR(atEnd, -2.0F, 1e-5F) << static_cast<int>(c.kind);
        }
        else
        {
            // The remainder is 1/1024 of the change at most, here 5/1024 or about 0.0049, which
            // fits within 0.01 but not within the tolerance above.
            EXPECT_NEAR(at0, 3.0F, 0.01F) << static_cast<int>(c.kind);
            EXPECT_NEAR(atEnd, -2.0F, 0.01F) << static_cast<int>(c.kind);
        }
    }
}

TEST(EasingCurveTest, TheFamiliesHaveTheirShapesAtQuarterHalfAndThreeQuarters)
{
    struct Case
    {
        Interpolator curve;
        float u;
        // Worked out in double from the formula and not by calling another curve, so an error
        // shared by related curves still shows.
        double expected; // for b = 0, c = 1, d = 1
    };
    const double pi = 3.14159265358979;
    // The bounce samples are chosen by arc: 0.2 lies in the first, 0.85 in the third and 0.95 in
    // the last, and the next test takes the second at 0.5. BounceIn at 0.2 is 1 minus BounceOut at
    // 0.8. An OutIn curve at 0.25 is half of its Out curve at 0.5, and at 0.75 it is 0.5 plus half
    // of its In curve at 0.5.
    const Case cases[] = {
        {&K::Linear, 0.25F, 0.25},
        {&K::QuadraticIn, 0.5F, 0.25},
        {&K::QuadraticOut, 0.5F, 0.75},
        {&K::CubicIn, 0.5F, 0.125},
        {&K::CubicOut, 0.5F, 0.875},
        {&K::QuarticIn, 0.5F, 0.0625},
        {&K::QuarticOut, 0.5F, 0.9375},
        {&K::QuinticIn, 0.5F, 0.03125},
        {&K::QuinticOut, 0.5F, 0.96875},
        {&K::CubicInOut, 0.25F, 4 * 0.25 * 0.25 * 0.25},
        {&K::QuarticInOut, 0.75F, 1 - 8 * std::pow(0.25, 4)},
        {&K::QuinticInOut, 0.25F, 16 * std::pow(0.25, 5)},
        {&K::CircularIn, 0.5F, 1 - std::sqrt(0.75)},
        {&K::CircularOut, 0.5F, std::sqrt(0.75)},
        {&K::SinusoidalIn, 0.5F, 1 - std::cos(0.25 * pi)},
        {&K::SinusoidalOut, 0.5F, std::sin(0.25 * pi)},
        {&K::SinusoidalInOut, 0.25F, -0.5 * (std::cos(0.25 * pi) - 1)},
        {static_cast<Interpolator>(&K::BackIn), 0.5F, 0.25 * (2.70158 * 0.5 - 1.70158)},
        {static_cast<Interpolator>(&K::BackOut), 0.5F, 0.25 * (2.70158 * -0.5 + 1.70158) + 1},
        {static_cast<Interpolator>(&K::BackInOut), 0.25F, 0.5 * (0.25 * (3.5949094 * 0.5 - 2.5949094))},
        {&K::ExponentialIn, 0.5F, std::pow(2.0, -5.0)},
        {&K::ExponentialOut, 0.5F, 1 - std::pow(2.0, -5.0)},
        {&K::ExponentialInOut, 0.25F, 0.5 * std::pow(2.0, -5.0)},
        {&K::BounceOut, 0.2F, 7.5625 * 0.04},
        {&K::BounceOut, 0.85F, 7.5625 * std::pow(0.85 - 0.8181818, 2) + 0.9375},
        {&K::BounceOut, 0.95F, 7.5625 * std::pow(0.95 - 0.95454544, 2) + 0.984375},
        {&K::BounceIn, 0.2F, 1 - (7.5625 * std::pow(0.8 - 0.8181818, 2) + 0.9375)},
        // Out over the first half with half the change, In over the second.
        {&K::QuadraticOutIn, 0.25F, 0.5 * 0.75},
        {&K::QuadraticOutIn, 0.75F, 0.5 + 0.5 * 0.25},
        {&K::CubicOutIn, 0.75F, 0.5 + 0.5 * 0.125},
        {&K::SinusoidalOutIn, 0.25F, 0.5 * std::sin(0.25 * pi)},
        {&K::CircularOutIn, 0.75F, 0.5 + 0.5 * (1 - std::sqrt(0.75))},
        {&K::BounceOutIn, 0.1F, 0.5 * 7.5625 * 0.04},
        {&K::ExponentialOutIn, 0.75F, 0.5 + 0.5 * std::pow(2.0, -5.0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve(c.u, 0.0F, 1.0F, 1.0F), c.expected, 1e-5) << "at " << c.u;
}

TEST(EasingCurveTest, LinearAndTheSplitOfInOutCurvesUseTheScaledTime)
{
    // Start 2 plus half of the change of 4 gives 4.
    EXPECT_FLOAT_EQ(K::Linear(0.5F, 2.0F, 4.0F, 1.0F), 4.0F);
    // Run length 4: the first half ends at t = 2, not at t = 1.
    EXPECT_FLOAT_EQ(K::QuadraticInOut(1.5F, 0.0F, 8.0F, 4.0F), 4.0F * 0.75F * 0.75F);
    // At the split the curve has made half of its change, so both halves have to meet at 4.
    EXPECT_FLOAT_EQ(K::QuadraticInOut(2.0F, 0.0F, 8.0F, 4.0F), 4.0F);
    // One unit is left of a second half that is 2 long, so the remaining part is 0.5 and the value
    // is 8 - 4 * 0.25 = 7.
    EXPECT_FLOAT_EQ(K::QuadraticInOut(3.0F, 0.0F, 8.0F, 4.0F), 8.0F - 4.0F * 0.5F * 0.5F);
    EXPECT_FLOAT_EQ(K::BounceOut(0.5F, 0.0F, 1.0F, 1.0F), 7.5625F * (0.5F - 0.54545456F) * (0.5F - 0.54545456F) + 0.75F);
}

TEST(EasingCurveTest, ExponentialCurvesDoNotReachTheirEndsExactly)
{
    // The curve still lacks 2 to the power -10 of its change at the end. The inequality keeps that
    // gap: a version that snapped to 1 would fail here. Callers that need the exact end value have
    // to set it themselves.
    EXPECT_NE(K::ExponentialOut(1.0F, 0.0F, 1.0F, 1.0F), 1.0F);
    EXPECT_NEAR(K::ExponentialOut(1.0F, 0.0F, 1.0F, 1.0F), 1.0F - 1.0F / 1024.0F, 1e-6F);
    EXPECT_NE(K::ExponentialIn(0.0F, 0.0F, 1.0F, 1.0F), 0.0F);
    EXPECT_NEAR(K::ExponentialIn(0.0F, 0.0F, 1.0F, 1.0F), 1.0F / 1024.0F, 1e-7F);
}

TEST(EasingCurveTest, ElasticAndBackCurvesTakeTheirParameters)
{
    // No change: the start value throughout.
    EXPECT_EQ(K::ElasticOut(0.3F, 5.0F, 0.0F, 1.0F), 5.0F);
    // An amplitude above the change shifts the phase by asin(c / a).
    const double p = 0.3, a = 2.0, c = 1.0;
    // asin(0.5) is a twelfth of a full turn, so the shift is 0.3 / 12 = 0.025.
    const double s = p / (2 * 3.14159265358979) * std::asin(c / a);
    // At 0.25 the sine stands at three quarters of its period, which is -1. The result is 1 - 2 *
    // 0.17678, about 0.646.
    const double expected = a * std::pow(2.0, -10 * 0.25) * std::sin((0.25 - s) * 2 * 3.14159265358979 / p) + c;
    EXPECT_NEAR(K::ElasticOut(0.25F, 0.0F, 1.0F, 1.0F, 2.0F, 0.3F), expected, 1e-5);
    // The default amplitude is the change, phase a quarter period.
    const double plain = std::pow(2.0, -2.5) * std::sin((0.25 - 0.075) * 2 * 3.14159265358979 / 0.3) + 1;
    // A quarter of the period 0.3 is 0.075, which puts the sine at -0.5 and the value at about
    // 0.912.
    EXPECT_NEAR(K::ElasticOut(0.25F, 0.0F, 1.0F, 1.0F), plain, 1e-5);
    // A smaller overshoot dips less below the start.
    EXPECT_GT(K::BackIn(0.3F, 0.0F, 1.0F, 1.0F, 0.5F), K::BackIn(0.3F, 0.0F, 1.0F, 1.0F));
    // The spring overshoots its end before settling.
    float highest = 0.0F;
    // Samples the whole run in hundredths, since the test needs only the highest value and not the
    // time at which it occurs.
    for (int i = 0; i <= 100; ++i)
        highest = std::max(highest, K::Spring(i / 100.0F, 0.0F, 1.0F, 1.0F));
    EXPECT_GT(highest, 1.0F);
    // Time past the run counts as its end, so a late frame cannot set the spring swinging again.
    EXPECT_EQ(K::Spring(1.5F, 0.0F, 1.0F, 1.0F), K::Spring(1.0F, 0.0F, 1.0F, 1.0F));
}

TEST(EasingCurveTest, KickIsZeroAtBothEndsAndDecaysBetween)
{
    // The arguments are amplitude and time from 0 to 1. Both ends must be exactly zero, so that a
    // kick added to a value leaves nothing behind.
    EXPECT_EQ(K::Kick(3.0F, 0.0F), 0.0F);
    EXPECT_EQ(K::Kick(3.0F, 1.0F), 0.0F);
    // The decay gives 2 / 32 and the sine is about -0.866, so the kick is about -0.054 here: it
    // swings to both sides of zero.
    EXPECT_NEAR(K::Kick(2.0F, 0.5F), 2.0 * std::pow(2.0, -5.0) * std::sin(0.5 * 6.2831855 / 0.3), 1e-6);
    // With a period of 0.3 the sine has the same size at 0.07 and at 0.82, about 0.995, so the
    // comparison measures the decay alone.
    EXPECT_GT(std::fabs(K::Kick(1.0F, 0.07F)), std::fabs(K::Kick(1.0F, 0.82F)));
}
} // namespace
} // namespace EasingCurveTests
