/*
 * Checks particle curves and gradients against values that can be worked out by hand, without a
 * scene or a device. A curve gets its state and keys first and then SetScalar, which builds the
 * polynomial form and raises polynomialsReady when the keys allow it. Evaluate and the range
 * functions work with or without that form, so the tests drive both paths and compare them with
 * the plain AnimationCurve. The polynomial types have an order of their own: build, then
 * Integrate, then IntegralAt. The gradient tests do the same for direct evaluation and the key
 * tables.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"

namespace
{
AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// Slopes are in value per unit of time and are set apart for each side of the key. Within a curve,
// the first key's in slope and the last key's out slope shape no segment, so tests pass 0 or
// whatever reads best there.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

TEST(MinMaxCurveTest, DefaultsAreScalarOneOverFlatCurvesOfOneAndZero)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0F);
    EXPECT_EQ(curve.minMaxState, MinMaxCurve::kScalar);
    // The flag is still down on a new curve: it takes a SetScalar call to build the polynomials.
    EXPECT_FALSE(curve.polynomialsReady);
    ASSERT_EQ(curve.maxCurve.KeyCount(), 2);
    EXPECT_EQ(curve.maxCurve.GetKey(1).value, 1.0F);
    EXPECT_EQ(curve.minCurve.GetKey(0).value, 0.0F);
    EXPECT_EQ(curve.maxCurve.m_PostInfinity, AnimationCurve::kClamp);
    // In the scalar state neither the time nor the random value matters.
    EXPECT_EQ(curve.Evaluate(0.3F, 0.9F), 1.0F);
    const Vector2f range = curve.FindMinMax();
    EXPECT_EQ(range.x, 1.0F);
    EXPECT_EQ(range.y, 1.0F);
}

TEST(MinMaxCurveTest, TwoConstantsMixByTheRandomValue)
{
    MinMaxCurve curve;
    curve.minMaxState = MinMaxCurve::kTwoScalars;
    // Only the first key of each curve counts in this state. The bounds are 2 x 1.5 = 3 and 4 x
    // 1.5 = 6, hence 3 + 3r below. The second keys, 9 and -9, would spoil the result if the time
    // of 0.7 were used.
    curve.minCurve = CurveOf({Keyframe(0, 2), Keyframe(1, 9)});
    curve.maxCurve = CurveOf({Keyframe(0, 4), Keyframe(1, -9)});
    curve.SetScalar(1.5F);
    for (float r : {0.0F, 0.25F, 0.5F, 1.0F})
        EXPECT_NEAR(curve.Evaluate(0.7F, r), 3.0F + 3.0F * r, 1e-6F) << r;
}

TEST(MinMaxCurveTest, CurvesSpanningZeroToOneEvaluateAsPolynomialsLikeTheCurve)
{
    // One curve with a single segment and one with two that meet at 0.4, with different slopes on
    // the two sides of the middle key.
    const std::vector<AnimationCurve> curves = {
        CurveOf({Key(0, 0.5F, 0, 2), Key(1, 3, -1, 0)}),
        CurveOf({Key(0, 1, 0, -4), Key(0.4F, -2, 1, 1), Key(1, 5, 3, 0)}),
    };
    for (const AnimationCurve& shape : curves)
    {
        MinMaxCurve curve;
        curve.minMaxState = MinMaxCurve::kCurve;
        curve.maxCurve = shape;
        // Comes after the state and the keys, because the polynomials are built here from what the
        // curve holds at this moment, with the scalar multiplied in.
        curve.SetScalar(2.0F);
        ASSERT_TRUE(curve.polynomialsReady);
        AnimationCurve reference = shape;
        for (int step = 0; step <= 20; ++step)
        {
            // The 21 samples include both ends and, at step 8, the inner key at 0.4 where the
            // second segment takes over.
            const float t = static_cast<float>(step) / 20.0F;
            EXPECT_NEAR(curve.Evaluate(t, 0.3F), reference.ValueAt(t) * 2.0F, 2e-5F) << t;
        }
    }
}

TEST(MinMaxCurveTest, CurvesNotSpanningZeroToOneOrWithFourKeysUseTheCurveItself)
{
    // The first curve starts at 0.2 and so leaves part of the range without a segment. The second
    // spans the range but has three segments, one more than the split form takes.
    const std::vector<AnimationCurve> curves = {
        CurveOf({Key(0.2F, 1, 0, 0), Key(1, 3, 0, 0)}),
        CurveOf({Key(0, 1, 0, 0), Key(0.3F, 2, 0, 0), Key(0.6F, 0, 0, 0), Key(1, 4, 0, 0)}),
    };
    for (const AnimationCurve& shape : curves)
    {
        MinMaxCurve curve;
        curve.minMaxState = MinMaxCurve::kTwoCurves;
        curve.maxCurve = shape;
        // With a lower curve of zero the mix is just r times the upper curve: all of it at r = 1,
        // half of it at r = 0.5.
        curve.minCurve = CurveOf({Keyframe(0, 0), Keyframe(1, 0)});
        curve.SetScalar(1.0F);
        EXPECT_FALSE(curve.polynomialsReady);
        AnimationCurve reference = shape;
        // Before the first key the curve clamps: the polynomial would not.
        EXPECT_NEAR(curve.Evaluate(0.05F, 1.0F), reference.ValueAt(0.05F), 1e-6F);
        EXPECT_NEAR(curve.Evaluate(0.45F, 0.5F), 0.5F * reference.ValueAt(0.45F), 1e-6F);
    }
}

TEST(MinMaxCurveTest, ValueRangeFindsExtremaInsideSegments)
{
    // A bump: rises with slope 4 from 0 and comes back with slope -4 at 1.
    MinMaxCurve curve;
    curve.minMaxState = MinMaxCurve::kCurve;
    // These keys give 4t - 4t², which is 0 at both ends, so looking at the keys alone would find
    // an empty range.
    curve.maxCurve = CurveOf({Key(0, 0, 0, 4), Key(1, 0, -4, 0)});
    // Written directly and not through SetScalar, so polynomialsReady stays false and the range
    // comes from the curve itself.
    curve.scalar = 2.0F;
    const Vector2f range = curve.FindMinMax();
    EXPECT_NEAR(range.x, 0.0F, 1e-6F);
    EXPECT_NEAR(range.y, 2.0F, 1e-5F); // peak 1 at t = 0.5, times 2
    // The map is a scale in x and an offset in y. For 0.5 to 1 that is 2 and -1: 0.5 x 2 - 1 = 0
    // and 1 x 2 - 1 = 1.
    const Vector2f map = RangeToUnitMap(Vector2f(0.5F, 1.0F));
    EXPECT_NEAR(0.5F * map.x + map.y, 0.0F, 1e-6F);
    EXPECT_NEAR(1.0F * map.x + map.y, 1.0F, 1e-6F);
}

// A curve read without keys evaluates to 0 (or the scalar in the constant
// state): its range says so, finite, instead of the empty range's infinities.
TEST(MinMaxCurveTest, KeylessCurvesRangeOverWhatTheyEvaluateTo)
{
    const AnimationCurve none;
    const AnimationCurve flatTwo = CurveOf({Key(0, 2, 0, 0), Key(1, 2, 0, 0)});
    const struct
    {
        const char* what;
        int16_t state;
        AnimationCurve maxCurve, minCurve;
        float scalar;
        // Smallest value first, whichever curve it comes from: with a keyless upper curve over a
        // lower one of 2 the range is 0 to 2.
        Vector2f range;
    } cases[] = {
        {"constant", MinMaxCurve::kScalar, none, none, 2.0F, Vector2f(2, 2)},
        {"constant 0", MinMaxCurve::kScalar, none, none, 0.0F, Vector2f(0, 0)},
        {"curve", MinMaxCurve::kCurve, none, none, 3.0F, Vector2f(0, 0)},
        {"two curves, upper keyless", MinMaxCurve::kTwoCurves, none, flatTwo, 1.0F, Vector2f(0, 2)},
        {"two constants", MinMaxCurve::kTwoScalars, none, none, 4.0F, Vector2f(0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MinMaxCurve curve;
        curve.minMaxState = c.state;
        curve.maxCurve = c.maxCurve;
        curve.minCurve = c.minCurve;
        curve.SetScalar(c.scalar);
        const Vector2f range = curve.FindMinMax();
        EXPECT_EQ(range.x, c.range.x);
        EXPECT_EQ(range.y, c.range.y);
        // The range must also hold for what Evaluate returns at the ends and the middle of both
        // the time and the random value.
        for (float t : {0.0F, 0.5F, 1.0F})
            for (float r : {0.0F, 0.5F, 1.0F})
            {
                const float value = curve.Evaluate(t, r);
                EXPECT_GE(value, range.x) << t << " " << r;
                EXPECT_LE(value, range.y) << t << " " << r;
            }
    }
}

TEST(MinMaxCurveTest, IntegralsOfBothFormsMatchTheCurve)
{
    // A linear ramp 0..2 has the integral t².
    const AnimationCurve ramp = CurveOf({Key(0, 0, 2, 2), Key(1, 2, 2, 2)});
    SplitCubic split;
    // The split form reports through its return value whether the curve fits, while the piecewise
    // form is asked beforehand through FitsCurve.
    ASSERT_TRUE(split.BuildFromCurve(ramp, 1.0F));
    split.Integrate();
    PiecewiseCubic piecewise;
    ASSERT_TRUE(PiecewiseCubic::FitsCurve(ramp));
    piecewise.BuildFromCurve(ramp, 1.0F);
    piecewise.Integrate();
    for (float t : {0.0F, 0.3F, 0.8F, 1.0F})
    {
        EXPECT_NEAR(split.IntegralAt(t), t * t, 1e-5F) << t;
        EXPECT_NEAR(piecewise.IntegralAt(t), t * t, 1e-5F) << t;
    }
    // A curve starting at 0.5 gets a constant lead-in segment.
    PiecewiseCubic late;
    // The lead-in holds the first key's value 3 from 0 to 0.5, which makes two segments, and the
    // integral at 0.75 is 3 x 0.75 = 2.25.
    late.BuildFromCurve(CurveOf({Keyframe(0.5F, 3), Keyframe(1, 3)}), 1.0F);
    EXPECT_EQ(late.count, 2);
    late.Integrate();
    EXPECT_NEAR(late.IntegralAt(0.75F), 2.25F, 1e-5F);
}

TEST(MinMaxCurveTest, IntegralRangesCoverBothBoundsAndTurningPoints)
{
    // Velocity 1 - 2t: the integral t - t² peaks at 0.25 at t = 0.5 and is 0 at 1.
    MinMaxCurve curve;
    curve.minMaxState = MinMaxCurve::kCurve;
    // The integral is 0 at both ends, so a range taken from the end points alone would miss the
    // peak. It lies where the velocity crosses zero.
    curve.maxCurve = CurveOf({Key(0, 1, -2, -2), Key(1, -1, -2, -2)});
    curve.SetScalar(1.0F);
    ASSERT_TRUE(curve.polynomialsReady);
    Vector2f range = curve.IntegralRange();
    EXPECT_NEAR(range.x, 0.0F, 1e-5F);
    EXPECT_NEAR(range.y, 0.25F, 1e-4F);
    // The same through the piecewise form (polynomials not used).
    curve.polynomialsReady = false;
    range = curve.IntegralRange();
    EXPECT_NEAR(range.y, 0.25F, 1e-4F);
    // Constant 2: the double integral t² reaches 1 at t = 1.
    MinMaxCurve constant;
    constant.SetScalar(2.0F);
    const Vector2f twice = constant.DoubleIntegralRange();
    EXPECT_NEAR(twice.x, 0.0F, 1e-6F);
    EXPECT_NEAR(twice.y, 1.0F, 1e-5F);

    float roots[3];
    // Coefficients run from the cubic term down: x³ - 6x² + 11x - 6. The roots come in no promised
    // order, so they are sorted before the checks.
    ASSERT_EQ(SolveCubic(1, -6, 11, -6, roots), 3); // (x - 1)(x - 2)(x - 3)
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1.0F, 1e-4F);
    EXPECT_NEAR(roots[2], 3.0F, 1e-4F);
    // With the two highest coefficients at zero this is 2x - 1 = 0. Only the first entry of roots
    // is filled then, as the count says.
    ASSERT_EQ(SolveCubic(0, 0, 2, -1, roots), 1);
    EXPECT_NEAR(roots[0], 0.5F, 1e-6F);
}

TEST(MinMaxGradientTest, TwoColoursBlendByTheRandomByteWithArithmeticShifts)
{
    MinMaxGradient gradient;
    gradient.minMaxState = MinMaxGradient::kTwoColors;
    gradient.minColor = PackedColorRGBA(200, 10, 0, 255);
    gradient.maxColor = PackedColorRGBA(100, 20, 255, 0);
    // Each channel is min + ((max - min) x byte >> 8), so a random byte of 0 gives the lower
    // colour exactly.
    EXPECT_EQ(gradient.Evaluate(0.5F, 0), gradient.minColor.GetUInt32());
    const PackedColorRGBA top = PackedColorRGBA::FromUInt32(gradient.Evaluate(0.5F, 255));
    // (100 - 200) x 255 = -25500; >> 8 gives -100 (a division would give -99).
    EXPECT_EQ(top.r, 100);
    EXPECT_EQ(top.g, 10 + (10 * 255) / 256);
    // 255 x 255 = 65025, and >> 8 leaves 254: going up, the blend stops one short of the upper
    // colour.
    EXPECT_EQ(top.b, 254);
    // Going down, -65025 >> 8 rounds towards minus infinity to -255, so this channel does reach
    // its 0.
    EXPECT_EQ(top.a, 0);
    EXPECT_NE(top, PackedColorRGBA(255, 255, 255, 255));
}

TEST(MinMaxGradientTest, GradientStatesEvaluateTheKeysAndTheirTables)
{
    MinMaxGradient gradient;
    gradient.minMaxState = MinMaxGradient::kGradient;
    Gradient& keys = gradient.maxGradient;
    keys.m_Keys[0] = PackedColorRGBA(0, 0, 0, 0);
    keys.m_Keys[1] = PackedColorRGBA(255, 128, 64, 255);
    // Key times are 16 bits wide, with 65535 for time 1. Colour and alpha have times of their own:
    // here alpha is done at about half way while the colour runs on to the end.
    keys.m_ColorTimes[1] = 65535;
    keys.m_AlphaTimes[1] = 32768;
    const PackedColorRGBA start = PackedColorRGBA::FromUInt32(gradient.Evaluate(0, 77));
    EXPECT_EQ(start, PackedColorRGBA(0, 0, 0, 0));
    const PackedColorRGBA end = PackedColorRGBA::FromUInt32(gradient.Evaluate(1.0F, 77));
    EXPECT_EQ(end, PackedColorRGBA(255, 128, 64, 255));
    // Alpha is full from its last key on.
    EXPECT_EQ(PackedColorRGBA::FromUInt32(gradient.Evaluate(0.75F, 0)).a, 255);

    GradientKeyTable table, unused;
    gradient.PrepareTables(table, unused);
    // The table merges the colour and alpha times into one list: 0, 32768 and 65535.
    ASSERT_EQ(table.m_Count, 3u);
    // Takes the key times themselves and points between them. The two ways may round differently,
    // hence the tolerance of one step in a channel.
    for (uint32_t time : {0u, 1000u, 16384u, 32768u, 50000u, 65535u})
    {
        const PackedColorRGBA direct = PackedColorRGBA::FromUInt32(EvaluateGradientAt(keys, time));
        const PackedColorRGBA tabled = PackedColorRGBA::FromUInt32(EvaluateGradientKeyTable(table, time));
        EXPECT_NEAR(direct.r, tabled.r, 1) << time;
        EXPECT_NEAR(direct.a, tabled.a, 1) << time;
    }
    // Value-initialised, so its count is 0. Such a table has nothing to blend and gives opaque
    // white.
    GradientKeyTable empty{};
    EXPECT_EQ(EvaluateGradientKeyTable(empty, 10), 0xFFFFFFFFu);
}
} // namespace
