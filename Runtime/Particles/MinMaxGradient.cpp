/*
 * Evaluates a colour that is fixed, follows a gradient, or is blended between two colours or two
 * gradients, in integer arithmetic on packed 32-bit values. Normalised time becomes a 16-bit key
 * time, the key segment around it is found, and a fraction from 0 to 256 blends its two ends
 * channel by channel. Gradients can be read directly or through key tables baked by PrepareTables;
 * both routes end in the same channel blend.
 */
#include "Runtime/Particles/MinMaxGradient.h"
#include <algorithm>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

int32_t Channel(uint32_t color, int shift)
{
    // Signed, so that the difference of two channels in BlendChannel can go negative.
    return static_cast<int32_t>((color >> shift) & 0xFFu);
}

// a + ((b - a) x f) >> 8 for one channel: a right shift of a negative
// number rounds toward negative infinity, as the colour arithmetic wants.
uint32_t BlendChannel(uint32_t a, uint32_t b, int shift, int32_t f)
{
    const int32_t from = Channel(a, shift), to = Channel(b, shift);
    // With f = 256 the result is exactly b, which 255 would miss. From 200 to 100 at f = 128:
    // (-100 * 128) >> 8 = -50, giving 150.
    return static_cast<uint32_t>((from + (((to - from) * f) >> 8)) & 0xFF) << shift;
}

// Index i of the segment (i - 1, i) holding t, and t clamped into the key range.
int FindSegment(const uint16_t* times, int count, uint32_t& t)
{
    // Needs at least one key, and callers pass two or more. Times outside the keys take the
    // nearest end key's value.
    t = std::clamp<uint32_t>(t, times[0], times[count - 1]);
    int i = 1;
    while (i < count - 1 && times[i] < t)
        ++i;
    return i;
}

// 0 to 256. Key times a file holds out of order can leave t outside its
// segment: it takes the nearer key instead of a fraction that wraps.
int32_t SegmentFraction(uint32_t t, uint32_t left, uint32_t right)
{
    if (t <= left)
        return 0;
    if (t >= right)
        return 256;
    // Key times are 16-bit, so the product stays below 2^32. The tests above also exclude equal
    // times, which would divide by zero. For t = 32768 between 0 and 65535 the quotient is 32768,
    // and the shift gives 128.
    return static_cast<int32_t>((((t - left) * 65536u) / (right - left)) >> 8);
}

} // namespace

uint32_t BlendPackedColors(uint32_t a, uint32_t b, int32_t k)
{
    return BlendChannel(a, b, 0, k) | BlendChannel(a, b, 8, k) | BlendChannel(a, b, 16, k) | BlendChannel(a, b, 24, k);
}

uint32_t GradientTimeFromNormalized(float t)
{
    // Written as a negation so that NaN gives 0 as well and never reaches the integer conversion.
    if (!(t > 0.0F))
        return 0;
    if (t >= 1.0F)
        return 65535;
    return static_cast<uint32_t>(t * 65535.0F + 0.5F);
}

uint32_t EvaluateGradientAt(const Gradient& gradient, uint32_t time)
{
    // The counts are capped because they index fixed arrays of kMaxKeys entries.
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    uint32_t color = 0x00FFFFFFu;
    if (colorCount >= 2)
    {
        // A copy, because FindSegment clamps it to the colour keys while the alpha keys need the
        // original time.
        uint32_t t = time;
        const int i = FindSegment(gradient.m_ColorTimes, colorCount, t);
        const int32_t f = SegmentFraction(t, gradient.m_ColorTimes[i - 1], gradient.m_ColorTimes[i]);
        const uint32_t from = gradient.m_Keys[i - 1].GetUInt32(), to = gradient.m_Keys[i].GetUInt32();
        // Colour keys use the low 24 bits of m_Keys and alpha keys the top 8 bits of the same
        // entries, each with its own times. Fewer than two keys of a kind leave white or full
        // opacity.
        color = BlendChannel(from, to, 0, f) | BlendChannel(from, to, 8, f) | BlendChannel(from, to, 16, f);
    }
    uint32_t alpha = 0xFF000000u;
    if (alphaCount >= 2)
    {
        uint32_t t = time;
        const int i = FindSegment(gradient.m_AlphaTimes, alphaCount, t);
        const int32_t f = SegmentFraction(t, gradient.m_AlphaTimes[i - 1], gradient.m_AlphaTimes[i]);
        alpha = BlendChannel(gradient.m_Keys[i - 1].GetUInt32(), gradient.m_Keys[i].GetUInt32(), 24, f);
    }
    return color | alpha;
}

uint32_t EvaluateGradientKeyTable(const GradientKeyTable& table, uint32_t time)
{
    if (table.m_Count < 2)
        return kOpaqueWhite;
    const uint32_t t = std::clamp(time, table.m_Times[0], table.m_Times[table.m_Count - 1]);
    uint32_t i = 0;
    // Stops at count - 2 at the latest, so that i + 1 is still a valid key.
    while (i + 2 < table.m_Count && table.m_Times[i + 1] < t)
        ++i;
    // BakeGradient keeps the inverse span of (i, i + 1) at index i + 1.
    const int32_t f = static_cast<int32_t>((static_cast<uint64_t>(table.m_InverseSpans[i + 1]) * (t - table.m_Times[i])) >> 16);
    return BlendPackedColors(table.m_Colors[i], table.m_Colors[i + 1], f);
}

// k runs from 0 for the minimum to 256 for the maximum, and matters just in the two blended
// states.
uint32_t MinMaxGradient::EvaluateAtTime(uint32_t time, int32_t k) const
{
    switch (minMaxState)
    {
        case kGradient:
            return EvaluateGradientAt(maxGradient, time);
        case kTwoColors:
            return BlendPackedColors(minColor.GetUInt32(), maxColor.GetUInt32(), k);
        case kTwoGradients:
            return BlendPackedColors(EvaluateGradientAt(minGradient, time), EvaluateGradientAt(maxGradient, time), k);
        // The plain colour state, and any value not listed above, takes maxColor.
        default:
            return maxColor.GetUInt32();
    }
}

uint32_t MinMaxGradient::Evaluate(float t, int32_t k) const
{
    return EvaluateAtTime(GradientTimeFromNormalized(t), k);
}

void MinMaxGradient::PrepareTables(GradientKeyTable& outMax, GradientKeyTable& outMin) const
{
    BakeGradient(maxGradient, outMax);
    // outMin is left as it was in the other states, so callers must not read it there.
    if (minMaxState == kTwoGradients)
        BakeGradient(minGradient, outMin);
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(MinMaxGradient);
