/*
 * Defines the float colour value type that scripts and engine exchange, with its constants and
 * channel-wise arithmetic. The work sits in static op_ functions that can be registered for
 * scripts by name, and the C++ operators at the end forward to them so both sides compute the same
 * result. Hashing and conversion to Vector4 use the channels in r, g, b, a order.
 */
#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector4.h"

// Declared at global scope because the typedef below names ::ColorRGBA; an incomplete type is
// enough for that.
struct ColorRGBA;

namespace OrvelEngine
{
// OrvelEngine.Color: r, g, b, a as float32, laid out like the engine's
// ColorRGBA; arithmetic never clamps.
struct Color
{
    // Passed to and from the engine as its ColorRGBA.
    typedef ::ColorRGBA NativeValueType;

    float r, g, b, a;

    // An ordinary method rather than a C++ constructor, so the struct stays an aggregate and
    // Color{r, g, b, a} keeps working.
    void ctor(float inR, float inG, float inB, float inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }
    // Leaving out alpha gives an opaque colour.
    void ctor(float inR, float inG, float inB) { ctor(inR, inG, inB, 1.0F); }

    static Color InterpolateClamped(Color from, Color to, float t);
    static Color get_pureRed() { return Color{1.0F, 0.0F, 0.0F, 1.0F}; }
    static Color get_pureGreen() { return Color{0.0F, 1.0F, 0.0F, 1.0F}; }
    static Color get_pureBlue() { return Color{0.0F, 0.0F, 1.0F, 1.0F}; }
    static Color get_white() { return Color{1.0F, 1.0F, 1.0F, 1.0F}; }
    static Color get_opaqueBlack() { return Color{0.0F, 0.0F, 0.0F, 1.0F}; }
    static Color get_midGray() { return Color{0.5F, 0.5F, 0.5F, 1.0F}; }
    static Color get_pureCyan() { return Color{0.0F, 1.0F, 1.0F, 1.0F}; }
    static Color get_pureMagenta() { return Color{1.0F, 0.0F, 1.0F, 1.0F}; }
    static Color get_brightYellow() { return Color{1.0F, 0.92156863F, 0.015686275F, 1.0F}; }

    // Alpha is added like the other channels: white plus opaque black has alpha 2.
    static Color op_Addition(Color x, Color y) { return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    static Color op_Subtraction(Color x, Color y) { return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    static Color op_Multiply(Color x, Color y) { return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Has its own C++ name, but is registered for scripts as a second op_Multiply.
    static Color op_MultiplyScalar(Color c, float s) { return Color{c.r * s, c.g * s, c.b * s, c.a * s}; }
    // There is no zero check: dividing by 0 gives infinities, or NaN for a channel that is 0.
    static Color op_Division(Color c, float s) { return Color{c.r / s, c.g / s, c.b / s, c.a / s}; }
    static Vector4 ToVector4(Color c) { return Vector4{c.r, c.g, c.b, c.a}; }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return Vector4::HashOf(r, g, b, a); }
    Ref<System::String> ToString() const;
};

inline Color operator+(Color x, Color y) { return Color::op_Addition(x, y); }
inline Color operator-(Color x, Color y) { return Color::op_Subtraction(x, y); }
inline Color operator*(Color x, Color y) { return Color::op_Multiply(x, y); }
inline Color operator*(Color c, float s) { return Color::op_MultiplyScalar(c, s); }
inline Color operator/(Color c, float s) { return Color::op_Division(c, s); }

void RegisterColorClass(Durnex::Image* image);
} // namespace OrvelEngine
