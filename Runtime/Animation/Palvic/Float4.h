#pragma once
#include <cstddef>

namespace palvic
{
// Four lanes x, y, z, w, aligned as the vector unit wants them.
struct alignas(16) float4
{
    static const char* TypeName() { return "float4"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    float x = 0, y = 0, z = 0, w = 0;

    float4() = default;
    constexpr float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    bool operator==(const float4&) const = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A transform: translation t (w 0), rotation quaternion q, scale s (w 1).
struct xform
{
    static const char* TypeName() { return "xform"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 48;

    float4 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};

    bool operator==(const xform&) const = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
} // namespace palvic
