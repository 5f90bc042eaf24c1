#include "Runtime/Core/Math/Gradient.h"
#include <algorithm>

void Gradient::Reset()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? PackedColorRGBA(255, 255, 255, 255) : PackedColorRGBA(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::RepairKeyCounts()
{
    // Counts come from data: never beyond the arrays.
    m_NumColorKeys = std::min<uint8_t>(m_NumColorKeys, kMaxKeys);
    m_NumAlphaKeys = std::min<uint8_t>(m_NumAlphaKeys, kMaxKeys);
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

namespace
{
// 0 to 256: how far t lies between the two times. Key times a file holds
// out of order can leave t outside its segment: it takes the nearer key
// instead of a fraction that wraps.
uint32_t SegmentFraction(uint32_t t, uint32_t left, uint32_t right)
{
    if (t <= left)
        return 0;
    if (t >= right)
        return 256;
    return (((t - left) << 16) / (right - left)) >> 8;
}

// Two channels at a time, each in a 16-bit lane of the word (r with b, then
// g with a). The shifted product rounds down, also for a falling channel, as
// the particles' own colour blends do.
uint32_t BlendPacked(uint32_t from, uint32_t to, uint32_t f)
{
    const uint32_t kLanes = 0x00FF00FFu;
    const uint32_t rb0 = from & kLanes, rb1 = to & kLanes;
    const uint32_t ga0 = (from >> 8) & kLanes, ga1 = (to >> 8) & kLanes;
    const uint32_t rb = (rb0 + (((rb1 - rb0) * f) >> 8)) & kLanes;
    const uint32_t ga = (ga0 + (((ga1 - ga0) * f) >> 8)) & kLanes;
    return rb | (ga << 8);
}

// Key i of `times` whose segment holds t (clamped into the key range), and the fraction.
int FindKeySegment(const uint16_t* times, int count, uint32_t& t, uint32_t& f)
{
    // Not std::clamp: out-of-order times from a file may put the last key first.
    t = std::max<uint32_t>(times[0], std::min<uint32_t>(t, times[count - 1]));
    int i = 0;
    while (i < count - 2 && times[i + 1] < t)
        ++i;
    f = SegmentFraction(t, times[i], times[i + 1]);
    return i;
}

uint32_t EvaluateAt(const Gradient& gradient, uint32_t time)
{
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    uint32_t color = 0xFFFFFFFFu;
    if (colorCount >= 2)
    {
        uint32_t t = time, f = 0;
        const int i = FindKeySegment(gradient.m_ColorTimes, colorCount, t, f);
        color = BlendPacked(gradient.m_Keys[i].GetUInt32(), gradient.m_Keys[i + 1].GetUInt32(), f);
    }
    if (alphaCount >= 2)
    {
        uint32_t t = time, f = 0;
        const int i = FindKeySegment(gradient.m_AlphaTimes, alphaCount, t, f);
        const uint32_t alpha = BlendPacked(gradient.m_Keys[i].GetUInt32(), gradient.m_Keys[i + 1].GetUInt32(), f);
        color = (color & 0x00FFFFFFu) | (alpha & 0xFF000000u);
    }
    return color;
}
} // namespace

void BakeGradient(const Gradient& gradient, BakedGradient& baked)
{
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    uint32_t times[BakedGradient::kMaxKeys];
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = gradient.m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = gradient.m_AlphaTimes[i];
    std::sort(times, times + count);
    count = static_cast<int>(std::unique(times, times + count) - times);

    for (int i = 0; i < count; ++i)
    {
        baked.m_Times[i] = times[i];
        baked.m_Colors[i] = EvaluateAt(gradient, times[i]);
        if (i > 0)
        {
            const uint32_t span = std::max<uint32_t>(times[i] - times[i - 1], 1);
            baked.m_InverseSpans[i] = 16777216u / span + 1;
        }
    }
    baked.m_Count = static_cast<uint32_t>(count);
}
