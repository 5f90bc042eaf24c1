/*
 * Turns keyed animation curves into cubics that can be evaluated and integrated in closed form,
 * and builds on them a number that is constant, follows a curve or blends two bounds. SetScalar
 * and a stream read rebuild two SplitCubic forms with the scalar multiplied in; Evaluate uses
 * these once polynomialsReady is set and the curves themselves before that. The integral ranges
 * fall back on PiecewiseCubic when the short form could not be built. Integrate and
 * DoubleIntegrate rewrite coefficients in place, so a built form can take one of them, once, and
 * no longer gives plain values afterwards.
 */
#include "Runtime/Particles/MinMaxCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Slack for the end keys in SplitCubic::BuildFromCurve; PiecewiseCubic compares key times with 0
// and 1 exactly.
constexpr float kKeyTimeTolerance = 1e-4F;

AnimationCurve FlatCurve(float value)
{
    // Two keys at 0 and 1 satisfy the span check of SplitCubic::BuildFromCurve.
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, value));
    curve.AddKey(Keyframe(1, value));
    curve.m_PreInfinity = AnimationCurve::kClamp;
    curve.m_PostInfinity = AnimationCurve::kClamp;
    return curve;
}

void ScaleCoefficients(float c[4], float factor)
{
    for (int i = 0; i < 4; ++i)
        c[i] *= factor;
}

// Integral of a segment (a3, a2, a1, a0) over [0, d].
float SegmentIntegral(const float c[4], float d)
{
    // Needs the raw coefficients. After IntegrateCoefficients the divisions by 2, 3 and 4 would be
    // applied twice.
    return d * (c[3] + d * (c[2] / 2 + d * (c[1] / 3 + d * c[0] / 4)));
}

// Leaves out one factor of s: the integral a3 s⁴/4 + a2 s³/3 + a1 s²/2 + a0 s is s times the cubic
// kept here, so a0 stays as it is and SplitCubic::Segment can still evaluate the result.
void IntegrateCoefficients(float c[4])
{
    c[0] /= 4;
    c[1] /= 3;
    c[2] /= 2;
}

// Leaves out a factor of s²: integrating a3 s³ twice gives a3 s⁵/20, kept as a3/20 on s³. The
// reader multiplies by s * s.
void DoubleIntegrateCoefficients(float c[4])
{
    c[0] /= 20;
    c[1] /= 12;
    c[2] /= 6;
    c[3] /= 2;
}
} // namespace

// ---- SplitCubic --------------------------------------------------------------------------
bool SplitCubic::BuildFromCurve(const AnimationCurve& curve, float factor)
{
    // The refusals come before the reset, so a false return leaves the earlier coefficients in
    // place. Callers must go by the result, not by the contents.
    const int keys = curve.KeyCount();
    if (keys > 3)
        return false;
    if (keys >= 2 && (std::fabs(curve.GetKey(0).time) > kKeyTimeTolerance || std::fabs(curve.GetKey(keys - 1).time - 1.0F) > kKeyTimeTolerance))
        return false;
    *this = SplitCubic();
    // A keyless curve is accepted and stays zero everywhere.
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        // A lone key gives a constant whatever its time, which is why the span check starts at two
        // keys.
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * factor;
        return true;
    }
    float* first = segments[0];
    curve.SegmentCoefficients(0, 1, first[0], first[1], first[2], first[3]);
    if (keys == 3)
    {
        // Coefficients count time from their own left key, so the second cubic is evaluated at t -
        // split, not at t.
        float* second = segments[1];
        curve.SegmentCoefficients(1, 2, second[0], second[1], second[2], second[3]);
        split = curve.GetKey(1).time;
    }
    else
    {
        // With two keys the first cubic covers all of [0, 1]; at split = 1 the second contributes
        // nothing to an integral up to t = 1.
        std::copy(first, first + 4, segments[1]);
        split = 1.0F;
    }
    ScaleCoefficients(segments[0], factor);
    ScaleCoefficients(segments[1], factor);
    return true;
}

// The split needs no stored integral here, because IntegralAt evaluates the first segment again at
// its full length.
void SplitCubic::Integrate()
{
    IntegrateCoefficients(segments[0]);
    IntegrateCoefficients(segments[1]);
}

void SplitCubic::DoubleIntegrate()
{
    const float* c = segments[0];
    // Taken from the raw coefficients, so it has to precede the in-place division below. Calling
    // this after Integrate would give wrong results.
    firstIntegralAtSplit = SegmentIntegral(c, split);
    DoubleIntegrateCoefficients(segments[0]);
    DoubleIntegrateCoefficients(segments[1]);
}

// Adds the part before the split to the part after it. With split = 0.4 and t = 0.7 the first
// cubic is integrated over 0.4 and the second over 0.3; for t below the split the second length is
// 0.
float SplitCubic::IntegralAt(float t) const
{
    const float first = std::min(t, split);
    const float second = std::max(t - split, 0.0F);
    return first * Segment(segments[0], first) + second * Segment(segments[1], second);
}

float SplitCubic::DoubleIntegralAt(float t) const
{
    const float first = std::min(t, split);
    const float second = std::max(t - split, 0.0F);
    // Past the split the single integral reached there keeps adding linearly, hence the middle
    // term. For a constant 2 split at 0.5, t = 1 gives 0.25 + 1 * 0.5 + 0.25 = 1, which is 2 * t²
    // / 2.
    return first * first * Segment(segments[0], first) + firstIntegralAtSplit * second + second * second * Segment(segments[1], second);
}

// ---- PiecewiseCubic ----------------------------------------------------------------------
bool PiecewiseCubic::FitsCurve(const AnimationCurve& curve)
{
    const int keys = curve.KeyCount();
    if (keys == 0)
        return true;
    // Flat stretches before a first key that is not at 0 and after a last key that is not at 1
    // take a segment each. Eight keys from 0.1 to 0.9 need 7 + 1 + 1 = 9 and do not fit; nine keys
    // from 0 to 1 need 8 and do.
    const int segmentsNeeded = (keys - 1) + (curve.GetKey(0).time != 0 ? 1 : 0) + (curve.GetKey(keys - 1).time != 1 ? 1 : 0);
    return segmentsNeeded < kMaxSegments + 1;
}

void PiecewiseCubic::BuildFromCurve(const AnimationCurve& curve, float factor)
{
    *this = PiecewiseCubic();
    // One zero segment to start with: it is the whole result for a keyless curve and receives the
    // constant for a single key.
    count = 1;
    endTime[0] = 1.01F;
    const int keys = curve.KeyCount();
    if (keys == 0)
        return;
    if (keys == 1)
    {
        segments[0][3] = curve.GetKey(0).value * factor;
        return;
    }
    count = 0;
    auto add = [&](float a3, float a2, float a1, float a0, float end) {
        // Segments past the eighth are dropped and the last one kept runs on to the end, so
        // FitsCurve has to hold for the form to follow the curve.
        if (count >= kMaxSegments)
            return;
        float* c = segments[count];
        c[0] = a3 * factor;
        c[1] = a2 * factor;
        c[2] = a1 * factor;
        c[3] = a0 * factor;
        endTime[count++] = end;
    };
    // Holds the first key's value from 0 up to that key.
    if (curve.GetKey(0).time != 0)
        add(0, 0, 0, curve.GetKey(0).value, curve.GetKey(0).time);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float a3, a2, a1, a0;
        curve.SegmentCoefficients(i, i + 1, a3, a2, a1, a0);
        add(a3, a2, a1, a0, curve.GetKey(i + 1).time);
    }
    if (curve.GetKey(keys - 1).time != 1)
        add(0, 0, 0, curve.GetKey(keys - 1).value, 1.0F);
    // The lookups test t < endTime, so an end of exactly 1 would send t = 1 past the last segment.
    endTime[count - 1] = 1.01F;
}

void PiecewiseCubic::Integrate()
{
    float accumulated = 0;
    float start = 0;
    for (int i = 0; i < count; ++i)
    {
        // Order matters: store the total reached so far, add this segment's integral from its raw
        // coefficients, and only then divide them.
        integralAtStart[i] = accumulated;
        const float length = std::max(endTime[i] - start, 0.0F);
        accumulated += SegmentIntegral(segments[i], length);
        start = endTime[i];
        IntegrateCoefficients(segments[i]);
    }
}

// Works in two passes, because the double integral at a segment's start depends on the single
// integral at the start of the segment before it. Needs raw coefficients, so it replaces Integrate
// and does not follow it.
void PiecewiseCubic::DoubleIntegrate()
{
    // The single integral at each segment start first.
    float single[kMaxSegments] = {};
    float accumulated = 0;
    float start = 0;
    for (int i = 0; i < count; ++i)
    {
        single[i] = accumulated;
        accumulated += SegmentIntegral(segments[i], std::max(endTime[i] - start, 0.0F));
        start = endTime[i];
    }
    float previousDouble = 0;
    float previousStart = 0;
    std::copy(single, single + kMaxSegments, firstIntegralAtStart);
    for (int i = 0; i < count; ++i)
    {
        if (i == 0)
            integralAtStart[0] = 0;
        else
        {
            const float c = std::max(endTime[i - 1] - previousStart, 0.0F);
            const float* p = segments[i - 1]; // already double-integrated: (a3/20, a2/12, a1/6, a0/2)
            // Carries the double integral across segment i - 1 of length c: the value at its
            // start, the single integral there times c, and the segment's own share c² * p(c).
            previousDouble = previousDouble + c * single[i - 1] + c * c * (p[3] + c * (p[2] + c * (p[1] + c * p[0])));
            // The array that holds single integrals after Integrate holds double integrals here;
            // the single ones are in firstIntegralAtStart.
            integralAtStart[i] = previousDouble;
            previousStart = endTime[i - 1];
        }
        // Done after segment i - 1 has been read and before the next round reads this one, which
        // expects it already converted.
        DoubleIntegrateCoefficients(segments[i]);
    }
}

float PiecewiseCubic::IntegralAt(float t) const
{
    float start = 0;
    for (int i = 0; i < count; ++i)
    {
        // The strict test gives a time on a boundary to the later segment, with s = 0 and the
        // stored start value as the result.
        if (t < endTime[i])
        {
            const float s = t - start;
            return integralAtStart[i] + s * SplitCubic::Segment(segments[i], s);
        }
        start = endTime[i];
    }
    return 1.0F;
}

float PiecewiseCubic::DoubleIntegralAt(float t) const
{
    float start = 0;
    for (int i = 0; i < count; ++i)
    {
        if (t < endTime[i])
        {
            const float s = t - start;
            // Same three terms as in SplitCubic::DoubleIntegralAt, with the values at the
            // segment's start read from the tables.
            return integralAtStart[i] + firstIntegralAtStart[i] * s + s * s * SplitCubic::Segment(segments[i], s);
        }
        start = endTime[i];
    }
    return 1.0F;
}

// ---- MinMaxCurve -------------------------------------------------------------------------
MinMaxCurve::MinMaxCurve() : maxCurve(FlatCurve(1.0F)), minCurve(FlatCurve(0.0F))
{
    // Built with the default scalar of 1. polynomialsReady stays false here, so the curve states
    // evaluate the curves until SetScalar or a read sets it.
    maxPolynomial.BuildFromCurve(maxCurve, 1.0F);
    minPolynomial.BuildFromCurve(minCurve, 1.0F);
}

float MinMaxCurve::Evaluate(float t, float r)
{
    switch (minMaxState)
    {
        case kScalar:
            return scalar;
        case kTwoScalars:
        {
            // The two constants are the first key of each curve times the scalar. With keys 0.5
            // and 1, scalar 2 and r = 0.25 the result is 0.75 * 1 + 0.25 * 2 = 1.25.
            const float low = minCurve.KeyCount() > 0 ? minCurve.GetKey(0).value * scalar : 0.0F;
            const float high = maxCurve.KeyCount() > 0 ? maxCurve.GetKey(0).value * scalar : 0.0F;
            return (1.0F - r) * low + r * high;
        }
        default:
            break;
    }
    // The scalar is already inside these coefficients. In the kCurve state both forms come from
    // maxCurve, so r cancels out.
    if (polynomialsReady)
        return (1.0F - r) * minPolynomial.Evaluate(t) + r * maxPolynomial.Evaluate(t);
    if (minMaxState == kCurve)
        return maxCurve.ValueAt(t) * scalar;
    return r * maxCurve.ValueAt(t) * scalar + (1.0F - r) * minCurve.ValueAt(t) * scalar;
}

// Returns the outcome without storing it; SetScalar and Transfer assign it to polynomialsReady.
// Both forms are attempted even when the first fails.
bool MinMaxCurve::BuildPolynomials(float factor)
{
    const bool maxBuilt = maxPolynomial.BuildFromCurve(maxCurve, factor);
    const bool twoCurves = minMaxState == kTwoCurves || minMaxState == kTwoScalars;
    const bool minBuilt = minPolynomial.BuildFromCurve(twoCurves ? minCurve : maxCurve, factor);
    return maxBuilt && minBuilt;
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    // The coefficients contain the scalar, so writing the field directly would leave Evaluate on
    // the old value while the forms are in use.
    polynomialsReady = BuildPolynomials(scalar);
}

Vector2f MinMaxCurve::FindMinMax() const
{
    Vector2f range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    // A keyless curve evaluates to 0, or to the scalar in the constant state.
    const auto includeCurve = [&](const AnimationCurve& curve) {
        if (curve.KeyCount() > 0)
        {
            FindCurveValueRange(curve, range);
            return;
        }
        // The 1 is multiplied by the scalar below, so the constant state yields the scalar itself.
        const float value = minMaxState == kScalar ? 1.0F : 0.0F;
        range = Vector2f(std::min(range.x, value), std::max(range.y, value));
    };
    includeCurve(maxCurve);
    if (minMaxState == kTwoCurves || minMaxState == kTwoScalars)
        includeCurve(minCurve);
    // A negative scalar swaps the ends: (1, 3) times -2 gives -2 and -6, returned as (-6, -2).
    const float a = range.x * scalar, b = range.y * scalar;
    return Vector2f(std::min(a, b), std::max(a, b));
}

bool MinMaxCurve::FitsPiecewiseCubic() const
{
    const bool twoCurves = minMaxState == kTwoCurves || minMaxState == kTwoScalars;
    // minCurve counts just in the states that read it, so a long unused one does not rule the form
    // out.
    return PiecewiseCubic::FitsCurve(maxCurve) && (!twoCurves || PiecewiseCubic::FitsCurve(minCurve));
}

void MinMaxCurve::BuildPiecewiseCubics(float factor, PiecewiseCubic& outMin, PiecewiseCubic& outMax) const
{
    const bool twoCurves = minMaxState == kTwoCurves || minMaxState == kTwoScalars;
    outMax.BuildFromCurve(maxCurve, factor);
    outMin.BuildFromCurve(twoCurves ? minCurve : maxCurve, factor);
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.AlignTo4();
    // Runs last because it depends on the scalar, both curves and the state read above.
    if constexpr (TransferFunction::kIsReading)
        polynomialsReady = BuildPolynomials(scalar);
}
ORVEL_INSTANTIATE_TRANSFER(MinMaxCurve);

namespace
{
// Grows `range` by the integral at the ends of a segment [start, end) and at
// the roots of its integrand (an integrated segment (c0, c1, c2, c3) came
// from the cubic 4 c0 s³ + 3 c1 s² + 2 c2 s + c3).
template<class IntegralAt>
void IncludeSegmentIntegral(const float c[4], float start, float end, IntegralAt&& integralAt, Vector2f& range)
{
    auto include = [&](float value) {
        range.x = std::min(range.x, value);
        range.y = std::max(range.y, value);
    };
    // The start is left out: it is the end of the segment before, or t = 0, whose integral of 0
    // the callers' range already holds.
    include(integralAt(end));
    float roots[3];
    // An integral turns where its integrand is zero. The factors 4, 3 and 2 undo the division made
    // by IntegrateCoefficients.
    const int count = SolveCubic(4 * c[0], 3 * c[1], 2 * c[2], c[3], roots);
    for (int r = 0; r < count; ++r)
    {
        if (roots[r] >= 0 && start + roots[r] < end)
            include(integralAt(start + roots[r]));
    }
}

void IncludeIntegralRange(const SplitCubic& integrated, Vector2f& range)
{
    auto at = [&](float t) { return integrated.IntegralAt(t); };
    IncludeSegmentIntegral(integrated.segments[0], 0, integrated.split, at, range);
    // With split = 1 this segment is empty: it includes the integral at 1 again and no root passes
    // the end test.
    IncludeSegmentIntegral(integrated.segments[1], integrated.split, 1.0F, at, range);
}

void IncludeIntegralRange(const PiecewiseCubic& integrated, Vector2f& range)
{
    // The last segment ends at 1.01, so times are held to 1 to keep the range within [0, 1].
    auto at = [&](float t) { return integrated.IntegralAt(std::min(t, 1.0F)); };
    float start = 0;
    for (int i = 0; i < integrated.count; ++i)
    {
        IncludeSegmentIntegral(integrated.segments[i], start, std::min(integrated.endTime[i], 1.0F), at, range);
        start = integrated.endTime[i];
    }
}

template<class Form>
void IncludeDoubleIntegralSamples(const Form& form, Vector2f& range)
{
    // Samples instead of solving, since the turning points would need the roots of a quartic. A
    // peak between two samples can be slightly underestimated.
    for (int sample = 1; sample <= 20; ++sample)
    {
        const float value = form.DoubleIntegralAt(static_cast<float>(sample) * 0.05F);
        range.x = std::min(range.x, value);
        range.y = std::max(range.y, value);
    }
}
} // namespace

Vector2f MinMaxCurve::IntegralRange() const
{
    Vector2f range(0, 0);
    if (polynomialsReady)
    {
        // Iterates over copies, because Integrate overwrites the coefficients that Evaluate still
        // needs raw.
        for (SplitCubic form : {minPolynomial, maxPolynomial})
        {
            form.Integrate();
            IncludeIntegralRange(form, range);
        }
        return range;
    }
    PiecewiseCubic low, high;
    // These forms are built from the curves, so the scalar has to be passed in; the quick forms
    // above already contain it.
    BuildPiecewiseCubics(scalar, low, high);
    for (PiecewiseCubic* form : {&low, &high})
    {
        form->Integrate();
        IncludeIntegralRange(*form, range);
    }
    return range;
}

Vector2f MinMaxCurve::DoubleIntegralRange() const
{
    Vector2f range(0, 0);
    if (polynomialsReady)
    {
        for (SplitCubic form : {minPolynomial, maxPolynomial})
        {
            form.DoubleIntegrate();
            IncludeDoubleIntegralSamples(form, range);
        }
        return range;
    }
    PiecewiseCubic low, high;
    BuildPiecewiseCubics(scalar, low, high);
    for (PiecewiseCubic* form : {&low, &high})
    {
        form->DoubleIntegrate();
        IncludeDoubleIntegralSamples(*form, range);
    }
    return range;
}

// Drops to a quadratic or linear equation when the leading coefficients are near zero, which keeps
// the divisions by them bounded. Otherwise finds one real root and divides it out. Roots come
// unsorted, a repeated root can appear more than once, and slots past the returned count are not
// written.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) < 1e-4F)
    {
        if (std::fabs(b) < 1e-5F)
        {
            // A constant has no single root to report, even when it is zero everywhere.
            if (std::fabs(c) <= 1e-5F)
                return 0;
            roots[0] = -d / c;
            return 1;
        }
        const double disc = static_cast<double>(c) * c - 4.0 * b * d;
        if (disc < 0)
            return 0;
        const double root = std::sqrt(disc);
        roots[0] = static_cast<float>((-c + root) / (2.0 * b));
        roots[1] = static_cast<float>((-c - root) / (2.0 * b));
        return 2;
    }
    // Depressed cubic t³ + p t + q with x = t - b / 3a.
    const double A = static_cast<double>(b) / a, B = static_cast<double>(c) / a, C = static_cast<double>(d) / a;
    const double p = B - A * A / 3.0;
    const double q = 2.0 * A * A * A / 27.0 - A * B / 3.0 + C;
    const double shift = -A / 3.0;
    // Positive means one real root, found with cube roots. Otherwise p cannot be positive, so the
    // square root of -p / 3 below is real.
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double x;
    if (disc > 0)
        x = std::cbrt(-q / 2.0 + std::sqrt(disc)) + std::cbrt(-q / 2.0 - std::sqrt(disc)) + shift;
    else if (p == 0)
        x = shift;
    else
    {
        // Three real roots: the trigonometric form gives the first.
        const double r = std::sqrt(-p / 3.0);
        // The clamp keeps rounding from pushing the argument outside acos's domain. For x³ - 6x² +
        // 11x - 6: p = -1, q = 0, shift = 2, and x = 2 * 0.577 * cos(30°) + 2 = 3.
        x = 2.0 * r * std::cos(std::acos(std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0)) / 3.0) + shift;
    }
    roots[0] = static_cast<float>(x);
    // The other two from the quadratic left after dividing out (x - root).
    const double qb = A + x, qc = B + x * qb;
    // In the same example qb = -3 and qc = 2, so qdisc = 1 and the remaining roots are 2 and 1.
    const double qdisc = qb * qb - 4.0 * qc;
    if (qdisc < 0)
        return 1;
    const double root = std::sqrt(qdisc);
    roots[1] = static_cast<float>((-qb + root) / 2.0);
    roots[2] = static_cast<float>((-qb - root) / 2.0);
    return 3;
}

// ---- ranges ------------------------------------------------------------------------------
void FindCurveValueRange(const AnimationCurve& curve, Vector2f& range)
{
    // Grows the range and never resets it, so the caller supplies the start value; a keyless curve
    // leaves it untouched.
    const int keys = curve.KeyCount();
    if (keys == 0)
        return;
    auto include = [&](float value) {
        range.x = std::min(range.x, value);
        range.y = std::max(range.y, value);
    };
    include(curve.GetKey(0).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float a3, a2, a1, a0;
        curve.SegmentCoefficients(i, i + 1, a3, a2, a1, a0);
        const float start = curve.GetKey(i).time, end = curve.GetKey(i + 1).time;
        auto includeRoot = [&](float s) {
            if (s >= 0 && start + s < end)
                include(a0 + s * (a1 + s * (a2 + s * a3)));
        };
        // Inner extremes lie where the derivative 3 a3 s² + 2 a2 s + a1 is zero. For 4s - 4s² on
        // [0, 1] qa is 0 and qb is -8, so s = 0.5 adds the value 1, which neither key shows.
        const float qa = 3 * a3, qb = 2 * a2;
        if (std::fabs(qa) < 1e-5F)
        {
            if (std::fabs(qb) > 1e-5F)
                includeRoot(-a1 / qb);
        }
        else
        {
            const float discriminant = qb * qb - 4 * qa * a1;
            if (discriminant >= 0)
            {
                const float root = std::sqrt(discriminant);
                includeRoot((root - qb) * 0.5F / qa);
                includeRoot((-root - qb) * 0.5F / qa);
            }
        }
        include(curve.GetKey(i + 1).value);
    }
}

Vector2f RangeToUnitMap(const Vector2f& range)
{
    // The ends must differ, as their distance is the divisor. (2, 6) gives scale 0.25 and offset
    // -0.5, taking 2 to 0 and 6 to 1.
    const float scale = 1.0F / (range.y - range.x);
    return Vector2f(scale, -range.x * scale);
}
