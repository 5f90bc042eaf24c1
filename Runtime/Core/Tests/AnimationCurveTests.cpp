/*
 * Checks how keyframe curves of floats, vectors and rotations are evaluated: between keys, past
 * the ends under the wrap modes, and at infinite or huge times. Evaluation remembers the last
 * segment in a cache, so many cases depend on the order of their queries. Tests that edit m_Curve
 * directly after an evaluation must call ResetEvalCache before they expect the new values. ValueAt
 * and ValueAtClamped keep separate caches, which some tests inspect directly.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/KeyframeCurves.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Slope 1 on both sides of the segment makes its cubic a straight line, so between the keys the
// value equals the time.
AnimationCurve LinearCurve()
{
    AnimationCurve curve;
    Keyframe a(0, 0), b(1, 1);
    a.outSlope = a.inSlope = 1;
    b.outSlope = b.inSlope = 1;
    curve.AddKey(a);
    curve.AddKey(b);
    return curve;
}

TEST(AnimationCurveTest, EmptyAndOneKeyCurves)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.ValueAt(3), 0.0F);
    float first, last;
    curve.GetRange(first, last);
    // An empty curve gives an inverted range, first above last, so no time lies inside it.
    EXPECT_EQ(first, kInfinity);
    EXPECT_EQ(last, -kInfinity);
    curve.AddKey(Keyframe(2, 7));
    for (float t : {-5.0F, 2.0F, 9.0F})
        EXPECT_EQ(curve.ValueAt(t), 7.0F) << t;
}

TEST(AnimationCurveTest, LinearKeysGiveHalfAtHalfAndInfiniteSlopeSteps)
{
    AnimationCurve curve = LinearCurve();
    EXPECT_NEAR(curve.ValueAt(0.5F), 0.5F, 1e-6F);
    EXPECT_NEAR(curve.ValueAt(0.25F), 0.25F, 1e-6F);

    AnimationCurve stepped = LinearCurve();
    // An infinite slope turns the segment into a step: 0.99 still gives the left key's 0, and the
    // right key's value starts exactly at its own time.
    stepped.m_Curve[0].outSlope = kInfinity;
    stepped.ResetEvalCache();
    for (float t : {0.0F, 0.3F, 0.99F})
        EXPECT_EQ(stepped.ValueAt(t), 0.0F) << t;
    EXPECT_EQ(stepped.ValueAt(1.0F), 1.0F);
}

TEST(AnimationCurveTest, WrapModesAfterTheLastKey)
{
    struct Case
    {
        int32_t scriptMode;
        // The time inside the keys that must give the same value as 1.25. Repeat goes back one
        // length to 0.25, ping-pong mirrors to 2 - 1.25 = 0.75, and clamp stays at 1.
        float sameAs;
    };
    // 2 repeat, 4 ping-pong, anything else clamp.
    const Case cases[] = {{2, 0.25F}, {4, 0.75F}, {0, 1.0F}, {1, 1.0F}, {8, 1.0F}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        Keyframe a(0, 0), b(1, 1);
        // With these slopes the three candidate times give clearly different values, about 0.105,
        // 0.577 and 1, so a wrong mode cannot pass by chance.
        a.outSlope = 0.3F;
        b.inSlope = 2.0F;
        curve.AddKey(a);
        curve.AddKey(b);
        curve.SetPostWrapMode(c.scriptMode);
        const float expected = curve.ValueAt(c.sameAs);
        // Without the reset, the second query could be answered from what the first one cached
        // instead of being wrapped afresh.
        curve.ResetEvalCache();
        EXPECT_NEAR(curve.ValueAt(1.25F), expected, 1e-5F) << c.scriptMode;
    }
}

TEST(AnimationCurveTest, SegmentCoefficientsGiveTheSegmentValuesInTheTimeSinceItsLeftKey)
{
    AnimationCurve curve;
    Keyframe a(0.5F, 2), b(1.5F, -1), c(3, 4);
    a.outSlope = 3;
    b.inSlope = -2;
    b.outSlope = kInfinity;
    curve.AddKey(a);
    curve.AddKey(b);
    curve.AddKey(c);
    float a3, a2, a1, a0;
    curve.SegmentCoefficients(0, 1, a3, a2, a1, a0);
    EXPECT_EQ(a0, 2.0F);
    EXPECT_EQ(a1, 3.0F);
    for (float t : {0.5F, 0.8F, 1.2F, 1.49F})
    {
        // The polynomial counts time from the left key, not from zero, so a0 is that key's value
        // and a1 its outgoing slope.
        const float s = t - 0.5F;
        // This segment has length 1, falls by 3 and has end slopes 3 and -2, which gives 7s³ -
        // 13s² + 3s + 2. At s = 1 that is -1, the right key's value.
        EXPECT_NEAR(a0 + s * (a1 + s * (a2 + s * a3)), curve.ValueAt(t), 1e-5F) << t;
    }
    // The end of the segment reaches the right key.
    EXPECT_NEAR(a0 + a1 + a2 + a3, -1.0F, 1e-5F);
    // An infinite slope holds the left key.
    curve.SegmentCoefficients(1, 2, a3, a2, a1, a0);
    EXPECT_EQ(a0, -1.0F);
    EXPECT_EQ(a1, 0.0F);
    EXPECT_EQ(a2, 0.0F);
    EXPECT_EQ(a3, 0.0F);
}

TEST(AnimationCurveTest, ScriptWrapModeNumbers)
{
    EXPECT_EQ(CurveWrapModeFromScript(2), AnimationCurve::kRepeat);
    EXPECT_EQ(CurveWrapModeFromScript(4), AnimationCurve::kPingPong);
    EXPECT_EQ(CurveWrapModeFromScript(1), AnimationCurve::kClamp);
    EXPECT_EQ(CurveWrapModeFromScript(8), AnimationCurve::kClamp);
}

TEST(AnimationCurveTest, AddKeyAtAnExistingTimeGivesMinusOneAndChangesNothing)
{
    AnimationCurve curve = LinearCurve();
    // AddKey returns the index where the key landed, keeping the keys sorted by time: 0.5 goes
    // between 0 and 1, and -1 goes to the front.
    EXPECT_EQ(curve.AddKey(Keyframe(0.5F, 9)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(0.5F, 3)), -1);
    ASSERT_EQ(curve.KeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).value, 9.0F);
    EXPECT_EQ(curve.AddKey(Keyframe(-1, 0)), 0);
}

TEST(AnimationCurveTest, TheCacheAnswersInsideItsSegmentAndIsResetByChanges)
{
    AnimationCurve curve = LinearCurve();
    curve.ValueAt(0.5F);
    // One evaluation caches the whole segment around the time, here from 0 to 1, not just the one
    // answer.
    EXPECT_EQ(curve.m_Cache.start, 0.0F);
    EXPECT_EQ(curve.m_Cache.end, 1.0F);
    // A key changed behind the curve's back is not seen until the cache resets.
    curve.m_Curve[1].value = 3;
    EXPECT_NEAR(curve.ValueAt(0.5F), 0.5F, 1e-6F);
    curve.ResetEvalCache();
    // A start of infinity marks the cache as empty, since no finite time can lie after it.
    EXPECT_EQ(curve.m_Cache.start, kInfinity);
    // With the right key now at 3 and both slopes still 1, the middle of the segment is 1.5.
    EXPECT_GT(curve.ValueAt(0.5F), 1.0F);
    // AddKey and ScaleTime reset it themselves.
    curve.AddKey(Keyframe(2, 5));
    EXPECT_EQ(curve.m_Cache.start, kInfinity);
    curve.ValueAt(0.5F);
    curve.ScaleTime(2);
    EXPECT_EQ(curve.m_Cache.start, kInfinity);
    // Scaling by 2 moves the last key from time 2 to 4.
    EXPECT_EQ(curve.GetKey(2).time, 4.0F);
}

// A cubic's coefficients divide by powers of the key distance, here 0.00001, so a tiny distance
// can make them huge. The result must stay finite and below 1 in size.
TEST(AnimationCurveTest, NearlyCoincidentKeysDoNotBlowUp)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 0));
    curve.AddKey(Keyframe(0.00001F, 1));
    const float value = curve.ValueAt(0.000005F);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_LT(std::fabs(value), 1.0F);
}

TEST(AnimationCurveTest, ClampedEvaluationHoldsTheEndsInItsOwnCache)
{
    AnimationCurve curve = LinearCurve();
    // Repeat is set to show that the clamped evaluation ignores the wrap mode: time 5 still gives
    // the last key's value.
    curve.SetPostWrapMode(2);
    EXPECT_EQ(curve.ValueAtClamped(5), 1.0F);
    EXPECT_EQ(curve.ValueAtClamped(-5), 0.0F);
    // The last query lay before the first key, so the clamp cache now covers the times up to that
    // key at 0.
    EXPECT_EQ(curve.m_ClampCache.end, 0.0F);
    EXPECT_NEAR(curve.ValueAtClamped(0.5F), 0.5F, 1e-6F);
    // ValueAt's own cache is still empty, so mixing both kinds of evaluation on a curve cannot
    // confuse them.
    EXPECT_EQ(curve.m_Cache.start, kInfinity);
}

// Clamped ends hold the end values at infinite times too, and such a query
// leaves a cache that still answers later finite times correctly.
TEST(AnimationCurveTest, ClampedEndsAtInfiniteTimesHoldTheEndValues)
{
    struct Evaluation
    {
        const char* name;
        float (*evaluate)(AnimationCurve&, float);
    };
    const Evaluation evaluations[] = {
        {"ValueAt", [](AnimationCurve& c, float t) { return c.ValueAt(t); }},
        {"ValueAtClamped", [](AnimationCurve& c, float t) { return c.ValueAtClamped(t); }},
    };
    for (const Evaluation& evaluation : evaluations)
    {
        AnimationCurve curve;
        curve.AddKey(Keyframe(0, 2));
        curve.AddKey(Keyframe(1, 3));
        const struct
        {
            float time;
            float expected;
        } queries[] = {{-kInfinity, 2}, {-5, 2}, {-0.5F, 2}, {kInfinity, 3}, {7, 3}, {-kInfinity, 2}, {-1e30F, 2}};
        // One curve answers the whole list in order, because the finite times after an infinite
        // one show whether it left infinities or NaN in the cache.
        for (const auto& query : queries)
            EXPECT_EQ(evaluation.evaluate(curve, query.time), query.expected)
                << evaluation.name << " at " << query.time;
    }
}

TEST(AnimationCurveTest, WrapTimeByMode)
{
    AnimationCurve curve = LinearCurve();
    curve.m_PostInfinity = AnimationCurve::kPingPong;
    curve.m_PreInfinity = AnimationCurve::kRepeat;
    // Each expected 0.75 tells the modes apart: 1.25 would give 0.25 under repeat, and -0.25 would
    // give 0.25 under ping-pong.
    EXPECT_NEAR(curve.WrapTime(1.25F), 0.75F, 1e-6F);
    EXPECT_NEAR(curve.WrapTime(-0.25F), 0.75F, 1e-6F);
    EXPECT_EQ(curve.WrapTime(0.5F), 0.5F);
}

// Builds a curve from time 0 to 1 that is straight in x, y and z, except that steppedComponent
// holds its left value. The keys go straight into m_Curve without AddKey, so they must be pushed
// in time order.
template<class Curve, class T>
Curve TwoKeyCurve(const T& from, const T& to, int steppedComponent)
{
    Curve curve;
    MultiKeyframe<T> a, b;
    a.time = 0;
    b.time = 1;
    a.value = from;
    b.value = to;
    // Linear slopes: value = from + (to - from) t.
    for (int i = 0; i < 3; ++i)
        a.outSlope[i] = b.inSlope[i] = to[i] - from[i];
    a.outSlope[steppedComponent] = kInfinity;
    curve.m_Curve.PushBack(a);
    curve.m_Curve.PushBack(b);
    return curve;
}

TEST(KeyframeCurvesTest, VectorCurveStepsOneComponentRotationCurveStepsAll)
{
    AnimationCurveVec3 vector = TwoKeyCurve<AnimationCurveVec3>(Vector3f(0, 0, 0), Vector3f(2, 4, 6), 1);
    const Vector3f v = vector.ValueAtClamped(0.5F);
    EXPECT_NEAR(v.x, 1.0F, 1e-5F);
    EXPECT_EQ(v.y, 0.0F);
    EXPECT_NEAR(v.z, 3.0F, 1e-5F);

    // The same infinite slope in y alone now holds the whole left key, so x and z stay 0 instead
    // of reaching 1 and 3 halfway.
    AnimationCurveQuat rotation = TwoKeyCurve<AnimationCurveQuat>(Quaternionf(0, 0, 0, 1), Quaternionf(2, 4, 6, 1), 1);
    const Quaternionf q = rotation.ValueAtClamped(0.5F);
    EXPECT_EQ(q.x, 0.0F);
    EXPECT_EQ(q.z, 0.0F);
    EXPECT_EQ(q.w, 1.0F);
}

TEST(KeyframeCurvesTest, ClampedEndsAndRange)
{
    // Only x is stepped, so the z values checked below come from a component with finite slopes.
    AnimationCurveVec3 curve = TwoKeyCurve<AnimationCurveVec3>(Vector3f(1, 1, 1), Vector3f(3, 3, 3), 0);
    EXPECT_EQ(curve.ValueAtClamped(-4).z, 1.0F);
    EXPECT_EQ(curve.ValueAtClamped(9).z, 3.0F);
    // Infinite times hold the ends and do not spoil the cache for later times.
    for (float t : {-kInfinity, -4.0F, kInfinity, 9.0F})
        EXPECT_EQ(curve.ValueAtClamped(t).z, t < 0 ? 1.0F : 3.0F) << t;
    AnimationCurveQuat rotation = TwoKeyCurve<AnimationCurveQuat>(Quaternionf(0, 0, 0, 1), Quaternionf(2, 4, 6, 1), 1);
    for (float t : {-kInfinity, -4.0F, kInfinity, 9.0F})
        EXPECT_EQ(rotation.ValueAtClamped(t).y, t < 0 ? 0.0F : 4.0F) << t;
    float first, last;
    curve.GetRange(first, last);
    EXPECT_EQ(first, 0.0F);
    EXPECT_EQ(last, 1.0F);
    curve.ResetEvalCache();
    EXPECT_EQ(curve.m_ClampCache.start, kInfinity);
    AnimationCurveVec3 empty;
    // This is the stored number, which differs from the script's: 2 means clamp here, while script
    // mode 2 means repeat.
    EXPECT_EQ(empty.m_PreInfinity, 2) << "clamp, as a float curve starts";
    EXPECT_EQ(empty.m_PostInfinity, 2);
    empty.GetRange(first, last);
    EXPECT_EQ(first, kInfinity);
    EXPECT_EQ(last, -kInfinity);
}

// A repeating curve far from its keys: the float time no longer resolves a
// segment, yet every value is one the curve takes inside its key range, and
// the cache still answers ordinary times afterwards.
TEST(AnimationCurveTest, RepeatFarFromTheKeysStaysInsideTheCurvesValues)
{
    const struct
    {
        const char* name;
        float times[4];
        float time;
    } cases[] = {
        {"huge", {0, 0.1F, 0.2F, 0.3F}, 1e30F},
        {"huge before", {0, 0.1F, 0.2F, 0.3F}, -1e30F},
        {"largest", {0, 0.1F, 0.2F, 0.3F}, 3e38F},
        {"largest before", {0, 0.1F, 0.2F, 0.3F}, -3e38F},
        {"keys far out", {1e6F, 1e6F + 0.125F, 1e6F + 0.5F, 1e6F + 1}, 1e12F},
        // Rounding puts the wrapped time just before the first key.
        {"hours", {0, 0.3F, 0.7F, 1.1F}, 62955.1992F},
        {"hours before", {0, 0.3F, 0.7F, 1.1F}, -94153.4062F},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        for (int k = 0; k < 4; ++k)
        {
            // The values are -1.5, -0.5, 2.5 and 7.5, and the uneven slopes can carry the curve
            // beyond them between keys. The allowed bounds are therefore sampled from the curve,
            // not taken from the keys.
            Keyframe key(c.times[k], float(k * k) - 1.5F);
            key.inSlope = 0.7F * float(k) - 1;
            key.outSlope = 1.3F - float(k);
            curve.AddKey(key);
        }
        curve.SetPreWrapMode(2);
        curve.SetPostWrapMode(2);
        // Copied before any evaluation, so this curve's ValueAt cache never sees the far time and
        // can serve as the reference.
        AnimationCurve fresh = curve;
        float lowest = kInfinity, highest = -kInfinity;
        for (int i = 0; i <= 1000; ++i)
        {
            const float value = fresh.ValueAtClamped(c.times[0] + (c.times[3] - c.times[0]) * float(i) / 1000);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        const float value = curve.ValueAt(c.time);
        // The margin covers extremes that fall between two of the 1001 samples, as well as
        // rounding.
        EXPECT_GE(value, lowest - 1e-3F) << c.name;
        EXPECT_LE(value, highest + 1e-3F) << c.name;
        // Two and a half lengths past the first key, plus a little: with keys from 0 to 0.3 this
        // is 0.76, which wraps to 0.16.
        const float ordinary = c.times[0] + 2.5F * (c.times[3] - c.times[0]) + 0.01F;
        // Equality is exact because both curves should do the same arithmetic; a difference would
        // mean the far query left something wrong in the cache.
        EXPECT_EQ(curve.ValueAt(ordinary), fresh.ValueAt(ordinary)) << c.name;
    }
}
} // namespace
