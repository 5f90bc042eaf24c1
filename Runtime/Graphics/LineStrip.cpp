#include "Runtime/Graphics/LineStrip.h"
#include <cmath>

namespace
{
constexpr uint32_t kPairMask = 0x00FF00FFu;
// t x this is the 16.16 position over a five-entry table: entry 4 is only approached.
constexpr float kGradientSpan = 262143.0F;

PackedColorRGBA BlendEnds(PackedColorRGBA start, PackedColorRGBA end, float t)
{
    const float s = 1.0F - t;
    const ColorRGBA a(start.r / 255.0F, start.g / 255.0F, start.b / 255.0F, start.a / 255.0F);
    const ColorRGBA b(end.r / 255.0F, end.g / 255.0F, end.b / 255.0F, end.a / 255.0F);
    return PackColor(ColorRGBA(s * a.r + t * b.r, s * a.g + t * b.g, s * a.b + t * b.b, s * a.a + t * b.a));
}
} // namespace

uint32_t SampleColorGradient32(const uint32_t* table, uint32_t position)
{
    const uint32_t index = position >> 16;
    const uint32_t f = (position >> 8) & 0xFFu;
    const uint32_t c0 = table[index];
    const uint32_t c1 = table[index + 1];
    // Two channels at a time; the wrap-around of the differences cancels out.
    const uint32_t low = ((c0 & kPairMask) + ((((c1 & kPairMask) - (c0 & kPairMask)) * f) >> 8)) & kPairMask;
    const uint32_t high = ((c0 & 0xFF00FF00u) + f * (((c1 >> 8) & kPairMask) - ((c0 >> 8) & kPairMask))) & 0xFF00FF00u;
    return low | high;
}

void BuildLineStrip(const LineStripInput& input, const Vector3f* points, size_t count)
{
    if (count < 2)
        return;
    const Matrix4x4f& view = input.viewMatrix;
    LineStripVertex* out = input.output;
    const float last = static_cast<float>(count - 1);
    Vector3f next = view.MultiplyPoint3(points[0]);
    Vector3f direction(0, 0, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f current = next;
        if (i + 1 < count)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            direction = current - next;
        }
        // The last point keeps the direction of the one before it.
        float sideX = current.y * direction.z - current.z * direction.y;
        float sideY = current.z * direction.x - current.x * direction.z;
        const float lengthSquared = sideX * sideX + sideY * sideY;
        if (lengthSquared != 0.0F)
        {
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
            color = BlendEnds(input.startColor, input.endColor, t);
        const float offsetX = halfWidth * sideX;
        const float offsetY = halfWidth * sideY;
        out[2 * i] = LineStripVertex{Vector3f(current.x - offsetX, current.y - offsetY, current.z), color, t, 1.0F};
        out[2 * i + 1] = LineStripVertex{Vector3f(current.x + offsetX, current.y + offsetY, current.z), color, t, 0.0F};
        if (input.bounds != nullptr)
            input.bounds->Encapsulate(points[i]);
    }
}
