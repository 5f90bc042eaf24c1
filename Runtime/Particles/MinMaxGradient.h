#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

// A gradient prepared for per-particle evaluation: the merged key times with
// their colours and fixed-point inverse spans (BakeGradient).
typedef BakedGradient GradientKeyTable;

// The colour at 16-bit time T; white with alpha 255 for fewer than two entries.
uint32_t EvaluateGradientKeyTable(const GradientKeyTable& table, uint32_t time);
// The integer evaluation of a gradient at 16-bit time T.
uint32_t EvaluateGradientAt(const Gradient& gradient, uint32_t time);
// Normalised time to the 16-bit gradient time (clamped to [0, 1]).
uint32_t GradientTimeFromNormalized(float t);
// Per channel a + ((b - a) x k) / 256, the division an arithmetic shift.
uint32_t BlendPackedColors(uint32_t a, uint32_t b, int32_t k);

// An animatable colour: a constant, a gradient over normalised time, or a
// random pick between two colours or two gradients.
class MinMaxGradient
{
public:
    static const char* TypeName() { return "MinMaxGradient"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 2 * Gradient::kMinStreamedSize + 12;

    enum State : int16_t
    {
        kColor = 0,
        kGradient = 1,
        kTwoColors = 2,
        kTwoGradients = 3,
    };

    // t = normalised time, k = random byte 0..255.
    uint32_t Evaluate(float t, int32_t k) const;
    // By 16-bit gradient time.
    uint32_t EvaluateAtTime(uint32_t time, int32_t k) const;
    // The max gradient's table, and in state 3 the min gradient's.
    void PrepareTables(GradientKeyTable& outMax, GradientKeyTable& outMin) const;

    // "maxGradient", "minGradient", "minColor", "maxColor", "minMaxState", aligned.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Gradient maxGradient;
    Gradient minGradient;
    PackedColorRGBA minColor = PackedColorRGBA(255, 255, 255, 255);
    PackedColorRGBA maxColor = PackedColorRGBA(255, 255, 255, 255);
    int16_t minMaxState = kColor;
};
