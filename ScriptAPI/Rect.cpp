/*
 * Gives the rectangle its boxed equality and its text form, and registers it with the script
 * runtime.
 */
#include "ScriptAPI/Rect.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
bool Rect::Equals(Ref<System::Object> other) const
{
    // r is null when the argument does not unbox as a Rect, and Equals then answers false without
    // reading any floats.
    const Rect* r = UnboxedIfExactly<Rect>(other);
    // Reads four floats in a row starting at x, so x, y, width and height must stay adjacent and
    // in the same order.
    return r != nullptr && Vector4::FloatsEqual(&x, &r->x, 4);
}

Ref<System::String> Rect::ToString() const
{
    // The boxes stay in Ref locals because the format call takes raw pointers to them. A rect of
    // 1, 2.5, 3, 4 gives "(x:1.00, y:2.50, width:3.00, height:4.00)".
    Ref<System::Object> bx = BoxFloat(x), by = BoxFloat(y), bw = BoxFloat(width), bh = BoxFloat(height);
    return Durnex::FormatComposite("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", {bx.Get(), by.Get(), bw.Get(), bh.Get()});
}

void RegisterRectClass(Durnex::Image* image)
{
    using namespace Durnex;
    using Contains2 = bool (Rect::*)(Vector2) const;
    using Contains3 = bool (Rect::*)(Vector3) const;
    // Scripts see x and y under the names m_XMin and m_YMin. The casts pick one overload each,
    // since ctor and ContainsPoint both have two and their bare addresses would be ambiguous.
    ClassBuilder<Rect>(image, "OrvelEngine", "Rect")
        .Field("m_XMin", &Rect::x, {.flags = kFieldPrivate})
        .Field("m_YMin", &Rect::y, {.flags = kFieldPrivate})
        .Field("m_Width", &Rect::width, {.flags = kFieldPrivate})
        .Field("m_Height", &Rect::height, {.flags = kFieldPrivate})
        .Constructor<static_cast<void (Rect::*)(float, float, float, float)>(&Rect::ctor)>()
        .Constructor<static_cast<void (Rect::*)(Rect)>(&Rect::ctor)>()
        .Method<&Rect::FromMinMax>("FromMinMax")
        .Method<&Rect::get_x>("get_x")
        .Method<&Rect::set_x>("set_x")
        .Method<&Rect::get_y>("get_y")
        .Method<&Rect::set_y>("set_y")
        .Method<&Rect::get_width>("get_width")
        .Method<&Rect::set_width>("set_width")
        .Method<&Rect::get_height>("get_height")
        .Method<&Rect::set_height>("set_height")
        .Method<&Rect::get_origin>("get_origin")
        .Method<&Rect::get_dimensions>("get_dimensions")
        .Method<&Rect::get_midpoint>("get_midpoint")
        .Method<&Rect::get_minX>("get_minX")
        .Method<&Rect::get_minY>("get_minY")
        .Method<&Rect::get_maxX>("get_maxX")
        .Method<&Rect::get_maxY>("get_maxY")
        .Method<&Rect::set_maxX>("set_maxX")
        .Method<&Rect::set_maxY>("set_maxY")
        .Method<static_cast<Contains2>(&Rect::ContainsPoint)>("ContainsPoint")
        .Method<static_cast<Contains3>(&Rect::ContainsPoint)>("ContainsPoint")
        .Method<&Rect::op_Equality>("op_Equality")
        .Method<&Rect::Equals>("Equals")
        .Method<&Rect::GetHashCode>("GetHashCode")
        .Method<&Rect::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
