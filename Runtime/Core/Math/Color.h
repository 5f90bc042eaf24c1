/*
 * Holds colours as four floats or four bytes and converts between the two forms. Float arithmetic
 * does not clamp, so channels may leave 0..1 until PackColor brings each one into byte range;
 * GetUInt32 then gives the packed word.
 */
#pragma once
#include <cstdint>

// Four float32 channels, red, green, blue, alpha.
struct ColorRGBA
{
    // GetPtr and the index operators count on from r, so the channels must stay adjacent and in
    // this order. Indices run from 0 to 3 and are not checked.
    float r, g, b, a;

    // The default is transparent black, while three given channels make an opaque colour.
    constexpr ColorRGBA() : r(0.0F), g(0.0F), b(0.0F), a(0.0F) {}
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0F) : r(inR), g(inG), b(inB), a(inA) {}

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    ColorRGBA& operator+=(const ColorRGBA& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBA& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA& c) const { return !(*this == c); }
};

inline ColorRGBA operator+(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBA operator-(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
// Channel-wise product (tinting).
inline ColorRGBA operator*(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBA operator*(const ColorRGBA& c, float s) { return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBA operator*(float s, const ColorRGBA& c) { return c * s; }
// Alpha blends too, and t is not clamped: from 0.2 to 0.6, t = 0.5 gives 0.4 and t = 2 gives 1.0.
inline ColorRGBA Lerp(const ColorRGBA& from, const ColorRGBA& to, float t) { return from * (1.0F - t) + to * t; }

// Four bytes r, g, b, a in memory order: the little-endian word 0xAABBGGRR.
struct PackedColorRGBA
{
    uint8_t r, g, b, a;

    constexpr PackedColorRGBA() : r(0), g(0), b(0), a(0) {}
    constexpr PackedColorRGBA(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA = 255) : r(inR), g(inG), b(inB), a(inA) {}

    uint32_t GetUInt32() const
    {
        // Each byte is widened before its shift, as a promoted signed int could overflow at 24
        // bits. Channels 255, 128, 0, 255 give 0xFF0080FF.
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static PackedColorRGBA FromUInt32(uint32_t word)
    {
        return PackedColorRGBA(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
    }

    bool operator==(const PackedColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const PackedColorRGBA& c) const { return !(*this == c); }
};
static_assert(sizeof(PackedColorRGBA) == 4, "a packed colour is one 32-bit word");

// The engine's conversion of float channels to bytes: each channel clamped to
// 0..1 (NaN gives 0), scaled by 255 and rounded to the nearest byte.
inline uint8_t ChannelToByte(float channel)
{
    // Written as a negated test because every comparison with NaN is false; a plain channel <= 0
    // would let NaN through to the cast.
    if (!(channel > 0.0F))
        return 0;
    if (channel >= 1.0F)
        return 255;
    // The cast truncates, so the added half rounds: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(channel * 255.0F + 0.5F);
}
inline PackedColorRGBA PackColor(const ColorRGBA& c)
{
    return PackedColorRGBA(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
}
