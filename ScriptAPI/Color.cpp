/*
 * Holds the blending, comparison and text form of the float colour, and registers the type with
 * the script runtime. Equality and formatting treat all four channels alike, alpha included.
 */
#include "ScriptAPI/Color.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
Color Color::InterpolateClamped(Color from, Color to, float t)
{
    // A NaN t fails both comparisons and becomes 1, which gives the end colour.
    t = t < 0.0F ? 0.0F : (t < 1.0F ? t : 1.0F);
    // With r going from 0.2 to 0.6, t = 0.5 gives 0.4, and t = 1.5 is cut to 1 and gives 0.6.
    return Color{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

bool Color::Equals(Ref<System::Object> other) const
{
    const Color* c = UnboxedIfExactly<Color>(other);
    // Reads four floats in a row starting at r, so r, g, b and a must stay adjacent and in the
    // same order.
    return c != nullptr && Vector4::FloatsEqual(&r, &c->r, 4);
}

Ref<System::String> Color::ToString() const
{
    // The named references keep the boxes held while the raw pointers from Get() are in use.
    Ref<System::Object> br = BoxFloat(r), bg = BoxFloat(g), bb = BoxFloat(b), ba = BoxFloat(a);
    return Durnex::FormatComposite("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {br.Get(), bg.Get(), bb.Get(), ba.Get()});
}

void RegisterColorClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The constructor casts pick one overload each; both multiplications share the script name
    // op_Multiply and differ by their second parameter.
    ClassBuilder<Color>(image, "OrvelEngine", "Color")
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Constructor<static_cast<void (Color::*)(float, float, float, float)>(&Color::ctor)>()
        .Constructor<static_cast<void (Color::*)(float, float, float)>(&Color::ctor)>()
        .Method<&Color::InterpolateClamped>("InterpolateClamped")
        .Method<&Color::get_pureRed>("get_pureRed")
        .Method<&Color::get_pureGreen>("get_pureGreen")
        .Method<&Color::get_pureBlue>("get_pureBlue")
        .Method<&Color::get_white>("get_white")
        .Method<&Color::get_opaqueBlack>("get_opaqueBlack")
        .Method<&Color::get_midGray>("get_midGray")
        .Method<&Color::get_pureCyan>("get_pureCyan")
        .Method<&Color::get_pureMagenta>("get_pureMagenta")
        .Method<&Color::get_brightYellow>("get_brightYellow")
        .Method<&Color::op_Addition>("op_Addition")
        .Method<&Color::op_Subtraction>("op_Subtraction")
        .Method<&Color::op_Multiply>("op_Multiply")
        .Method<&Color::op_MultiplyScalar>("op_Multiply")
        .Method<&Color::op_Division>("op_Division")
        .Method<&Color::ToVector4>("ToVector4")
        .Method<&Color::Equals>("Equals")
        .Method<&Color::GetHashCode>("GetHashCode")
        .Method<&Color::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
