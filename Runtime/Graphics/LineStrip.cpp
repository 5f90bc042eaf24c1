/*
 * Turns a line of world-space points into a triangle strip that faces the camera. BuildLineStrip
 * moves each point to camera space, finds a sideways direction there and offsets the point both
 * ways by half the interpolated width. Colours come from BlendEnds in floats or, when a gradient
 * is given, from SampleColorGradient32 in packed fixed-point arithmetic. The caller provides the
 * output array, as nothing here allocates it.
 */
#include "Runtime/Graphics/LineStrip.h"
#include <cmath>

namespace
{
// Keeps two of the four channels, each with 8 empty bits above it to take the product with an
// 8-bit weight.
constexpr uint32_t kPairMask = 0x00FF00FFu;
// t x this is the 16.16 position over a five-entry table: entry 4 is only approached.
constexpr float kGradientSpan = 262143.0F;

struct ColorEnds
{
    float start[4];
    float end[4];
};

ColorEnds ToFloats(PackedColorRGBA start, PackedColorRGBA end)
{
    const uint8_t a[4] = {start.r, start.g, start.b, start.a};
    const uint8_t b[4] = {end.r, end.g, end.b, end.a};
    ColorEnds ends;
    for (int c = 0; c < 4; ++c)
    {
        ends.start[c] = a[c] / 255.0F;
        ends.end[c] = b[c] / 255.0F;
    }
    return ends;
}

// ChannelToByte without branches, for the finite blends of byte colours.
inline uint8_t BranchlessChannelToByte(float channel)
{
    channel = channel > 0.0F ? channel : 0.0F;
    channel = channel < 1.0F ? channel : 1.0F;
    // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(channel * 255.0F + 0.5F);
}

PackedColorRGBA BlendEnds(const ColorEnds& ends, float t)
{
    const float s = 1.0F - t;
    return PackedColorRGBA(BranchlessChannelToByte(s * ends.start[0] + t * ends.end[0]),
                           BranchlessChannelToByte(s * ends.start[1] + t * ends.end[1]),
                           BranchlessChannelToByte(s * ends.start[2] + t * ends.end[2]),
                           BranchlessChannelToByte(s * ends.start[3] + t * ends.end[3]));
}
} // namespace

uint32_t SampleColorGradient32(const uint32_t* table, uint32_t position)
{
    const uint32_t index = position >> 16;
    const uint32_t f = (position >> 8) & 0xFFu;
    const uint32_t c0 = table[index];
    // The next entry is read even when f is 0, so index + 1 must lie in the table. At t = 1 the
    // position is 262143, or 0x3FFFF: index 3 and f 255, which makes entry 4 the last one read.
    const uint32_t c1 = table[index + 1];
    // Two channels at a time; the wrap-around of the differences cancels out.
    const uint32_t low = ((c0 & kPairMask) + ((((c1 & kPairMask) - (c0 & kPairMask)) * f) >> 8)) & kPairMask;
    // These channels are shifted down before the product, so it lands in place and needs no shift
    // after: going from 0 to 255 with f 128 gives 0x7F80, and the mask leaves 0x7F00, a channel
    // value of 127.
    const uint32_t high = ((c0 & 0xFF00FF00u) + f * (((c1 >> 8) & kPairMask) - ((c0 >> 8) & kPairMask))) & 0xFF00FF00u;
    return low | high;
}

void BuildLineStrip(const LineStripInput& input, const Vector3f* points, size_t count)
{
    // This also keeps last, which t is divided by, from being 0.
    if (count < 2)
        return;
    const Matrix4x4f& view = input.viewMatrix;
    LineStripVertex* out = input.output;
    // The colour ends as floats once, not per point.
    const ColorEnds ends = ToFloats(input.startColor, input.endColor);
    MinMaxBox box;
    const float last = static_cast<float>(count - 1);
    // The view's three used rows, kept in locals for the loop.
    const float m00 = view.Get(0, 0), m01 = view.Get(0, 1), m02 = view.Get(0, 2), m03 = view.Get(0, 3);
    const float m10 = view.Get(1, 0), m11 = view.Get(1, 1), m12 = view.Get(1, 2), m13 = view.Get(1, 3);
    const float m20 = view.Get(2, 0), m21 = view.Get(2, 1), m22 = view.Get(2, 2), m23 = view.Get(2, 3);
    const auto toCamera = [&](const Vector3f& p) {
        return Vector3f(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13, m20 * p.x + m21 * p.y + m22 * p.z + m23);
    };
    Vector3f next = toCamera(points[0]);
    Vector3f direction(0, 0, 0);
    for (size_t i = 0; i < count; ++i)
    {
        // Each point is transformed once: the look-ahead of one turn is the current point of the
        // next.
        const Vector3f current = next;
        if (i + 1 < count)
        {
            next = toCamera(points[i + 1]);
            direction = current - next;
        }
        // The last point keeps the direction of the one before it.
        float sideX = current.y * direction.z - current.z * direction.y;
        float sideY = current.z * direction.x - current.x * direction.z;
        const float lengthSquared = sideX * sideX + sideY * sideY;
        if (!std::isfinite(lengthSquared))
        {
            // Points far out (1e20 and more) overflow the float products, and
            // normalising an infinity gives NaN: the side is worked out wider.
            const double x = double(current.y) * direction.z - double(current.z) * direction.y;
            const double y = double(current.z) * direction.x - double(current.x) * direction.z;
            const double length = std::sqrt(x * x + y * y);
            const bool usable = std::isfinite(length) && length > 0.0;
            sideX = usable ? static_cast<float>(x / length) : 0.0F;
            sideY = usable ? static_cast<float>(y / length) : 0.0F;
        }
        else if (lengthSquared != 0.0F)
        {
            // Duplicate points or a segment aimed at the camera give a zero side, which skips this
            // division and puts both vertices on the point.
            const float inverse = 1.0F / std::sqrt(lengthSquared);
            sideX *= inverse;
            sideY *= inverse;
        }
        const float t = static_cast<float>(i) / last;
        const float halfWidth = ((1.0F - t) * input.startWidth + t * input.endWidth) * 0.5F;
        PackedColorRGBA color;
        if (input.gradient != nullptr)
            color = PackedColorRGBA::FromUInt32(SampleColorGradient32(input.gradient, static_cast<uint32_t>(t * kGradientSpan)));
        else
            color = BlendEnds(ends, t);
        const float offsetX = halfWidth * sideX;
        const float offsetY = halfWidth * sideY;
        out[2 * i] = LineStripVertex{Vector3f(current.x - offsetX, current.y - offsetY, current.z), color, t, 1.0F};
        out[2 * i + 1] = LineStripVertex{Vector3f(current.x + offsetX, current.y + offsetY, current.z), color, t, 0.0F};
        // The bounds take the world-space point itself; the strip's width is not part of them.
        const Vector3f& p = points[i];
        box.m_Min = Vector3f(p.x < box.m_Min.x ? p.x : box.m_Min.x, p.y < box.m_Min.y ? p.y : box.m_Min.y, p.z < box.m_Min.z ? p.z : box.m_Min.z);
        box.m_Max = Vector3f(p.x > box.m_Max.x ? p.x : box.m_Max.x, p.y > box.m_Max.y ? p.y : box.m_Max.y, p.z > box.m_Max.z ? p.z : box.m_Max.z);
    }
    if (input.bounds != nullptr)
        *input.bounds = MinMaxBox::Merge(*input.bounds, box);
}
