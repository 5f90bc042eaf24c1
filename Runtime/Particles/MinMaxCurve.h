#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

// A curve of at most three keys on [0, 1] as two cubics: the quick form
// evaluated per particle without any curve cache.
struct SplitCubic
{
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}}; // a3, a2, a1, a0 each
    float split = 1.0F;
    float firstIntegralAtSplit = 0;

    static float Segment(const float c[4], float s) { return c[3] + s * (c[2] + s * (c[1] + s * c[0])); }
    float Evaluate(float t) const { return t > split ? Segment(segments[1], t - split) : Segment(segments[0], t); }
    // False for more than three keys or, with two or three, keys not
    // spanning [0, 1] (within 1e-4).
    bool BuildFromCurve(const AnimationCurve& curve, float factor);
    // Each segment times its time since start is then its integral.
    void Integrate();
    void DoubleIntegrate();
    // The integral from 0 to t of the form this was built from (after Integrate).
    float IntegralAt(float t) const;
    // The double integral from 0 to t (after DoubleIntegrate).
    float DoubleIntegralAt(float t) const;
};

// A curve of up to eight segments ending at 1.01: the integrable form.
struct PiecewiseCubic
{
    static constexpr int kMaxSegments = 8;
    float segments[kMaxSegments][4] = {};
    float integralAtStart[kMaxSegments] = {};
    // After DoubleIntegrate: the single integral at each segment start.
    float firstIntegralAtStart[kMaxSegments] = {};
    float endTime[kMaxSegments] = {};
    int count = 0;

    static bool FitsCurve(const AnimationCurve& curve);
    void BuildFromCurve(const AnimationCurve& curve, float factor);
    void Integrate();
    void DoubleIntegrate();
    // After Integrate: the integral from 0 to t; 1.0 past the last segment.
    float IntegralAt(float t) const;
    // After DoubleIntegrate: the double integral from 0 to t.
    float DoubleIntegralAt(float t) const;
};

// An animatable number: a constant, a curve over normalised time, or a
// random pick between two constants or two curves.
class MinMaxCurve
{
public:
    static const char* TypeName() { return "MinMaxCurve"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4 + 2 * AnimationCurve::kMinStreamedSize + 4;

    enum State : int16_t
    {
        kScalar = 0,
        kCurve = 1,
        kTwoCurves = 2,
        kTwoScalars = 3,
    };

    MinMaxCurve();

    // t = normalised time, r = random value in [0, 1].
    float Evaluate(float t, float r);
    // Rebuilds both quick forms and stores whether both could be built.
    bool BuildPolynomials(float factor);
    // The range of the values over the curves (both in the random states).
    Vector2f FindMinMax() const;
    bool FitsPiecewiseCubic() const;
    void BuildPiecewiseCubics(float factor, PiecewiseCubic& outMin, PiecewiseCubic& outMax) const;
    // The (minimum, maximum) over t in [0, 1] of the integral (and the double
    // integral, sampled at t = 0.05 .. 1) of both bounds of the curve.
    Vector2f IntegralRange() const;
    Vector2f DoubleIntegralRange() const;

    // "scalar", "maxCurve", "minCurve", "minMaxState", aligned; reading
    // rebuilds the quick forms.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetScalar() const { return scalar; }
    // Sets the scalar and rebuilds the quick forms with it.
    void SetScalar(float value);

    SplitCubic maxPolynomial;
    SplitCubic minPolynomial;
    float scalar = 1.0F;
    int16_t minMaxState = kScalar;
    bool polynomialsReady = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// (minimum, maximum) of a curve's values: keys and the extrema inside segments.
void FindCurveValueRange(const AnimationCurve& curve, Vector2f& range);
// The real roots of a x³ + b x² + c x + d = 0 into `roots`; returns how many.
int SolveCubic(float a, float b, float c, float d, float roots[3]);
// Maps [range.x, range.y] onto [0, 1]: (scale, offset).
Vector2f RangeToUnitMap(const Vector2f& range);
