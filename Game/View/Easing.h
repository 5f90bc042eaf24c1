#pragma once
// Easing curves by kind: 0 step, 1 linear, 2 sine, 3 quadratic, 4 cubic,
// 5 quartic, 6 quintic; any other kind raises NotImplementedException.
// A toolbox for the game's code; t is in 0..1, results are float.
#include <cstdint>

struct Easing
{
    static float EaseIn(int32_t kind, double t);
    static float EaseOut(int32_t kind, double t);
    static float EaseInOut(int32_t kind, double t);
    // kindIn's in-out curve for the first half, kindOut's for the second.
    static float EaseInOutSplit(int32_t kindIn, int32_t kindOut, double t);
    // Blends the in (amount > 0) or out (amount < 0) curve into t by |amount|.
    static float Ease(int32_t kind, double t, double amount);

    static float EaseInSine(double t);
    static float EaseOutSine(double t);
    static float EaseInOutSine(double t);
    static float EaseInPower(int32_t n, double t);
    static float EaseOutPower(int32_t n, double t);
    static float EaseInOutPower(int32_t n, double t);
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
};
