#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.Mathf: the float functions of script code. Trigonometry and
// powers go through the C library's double functions; float-to-int
// conversions saturate and give 0 for NaN.
struct Mathf
{
    // Positive infinity; the default values of other script members name it
    // as "Mathf.Infinity" and "-Mathf.Infinity".
    static const float Infinity;

    static float Sine(float v);
    static float Cosine(float v);
    static float Tangent(float v);
    static float ArcSine(float v);
    static float ArcCosine(float v);
    static float ArcTangent2(float y, float x);
    static float Power(float base, float exponent);
    static float LogBase10(float v);
    static float LogInBase(float a, float newBase);
    static float SquareRoot(float v);
    static float AbsFloat(float v);
    static int32_t AbsInt(int32_t v);
    static float MinFloat(float a, float b) { return a < b ? a : b; }
    static float MaxFloat(float a, float b) { return a > b ? a : b; }
    static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
    static float RoundDown(float v);
    static float RoundHalfEven(float v);
    static int32_t RoundHalfEvenToInt(float v);
    static int32_t RoundUpToInt(float v);
    static int32_t RoundDownToInt(float v);
    static float SignOf(float v) { return v >= 0.0F ? 1.0F : -1.0F; }
    static float ClampFloat(float v, float min, float max) { return v < min ? min : (v > max ? max : v); }
    static int32_t ClampInt(int32_t v, int32_t min, int32_t max) { return v < min ? min : (v > max ? max : v); }
    static float ClampToUnitRange(float v) { return v < 0.0F ? 0.0F : (v < 1.0F ? v : 1.0F); }
    static float InterpolateClamped(float a, float b, float t) { return a + (b - a) * ClampToUnitRange(t); }
    static float InverseInterpolate(float from, float to, float value);
    static bool NearlyEqual(float a, float b);
    static float SmoothApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
    static float WrapIntoRange(float t, float length);
};

void RegisterMathfClass(Durnex::Image* image);
} // namespace OrvelEngine
