/*
 * Holds the out-of-line part of the four-float vector: checked access by index, exact comparison
 * with a boxed object, the text form, and the registration that exposes the type to scripts.
 * Equals and TextOf work through helpers that the struct declares for its relatives too.
 */
#include "ScriptAPI/Vector4.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
float Vector4::get_Item(int32_t index) const
{
    // The check must come first, because the access below does no checking of its own.
    if (index < 0 || index > 3)
        Durnex::ThrowIndexOutOfRangeException("Invalid Vector4 index %d", index);
    // Treats the four floats as an array starting at x, so index 2 reads z. This depends on the
    // declared order of the fields and on nothing standing between them.
    return (&x)[index];
}

void Vector4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 3)
        Durnex::ThrowIndexOutOfRangeException("Invalid Vector4 index %d", index);
    (&x)[index] = value;
}

bool Vector4::Equals(Ref<System::Object> other) const
{
    // A null result covers an object that is not exactly a boxed Vector4, and makes the comparison
    // false.
    const Vector4* v = UnboxedIfExactly<Vector4>(other);
    // Compares component by component without the tolerance of op_Equality, so two vectors can be
    // == and still fail Equals.
    return v != nullptr && FloatsEqual(&x, &v->x, 4);
}

Ref<System::String> Vector4::TextOf(float x, float y, float z, float w)
{
    // The boxes stay in named references because the call below receives bare pointers to them. F1
    // prints one decimal: 1, 2, 3, 4 come out as (1.0, 2.0, 3.0, 4.0) where the decimal separator
    // is a dot.
    Ref<System::Object> bx = BoxFloat(x), by = BoxFloat(y), bz = BoxFloat(z), bw = BoxFloat(w);
    return Durnex::FormatComposite("({0:F1}, {1:F1}, {2:F1}, {3:F1})", {bx.Get(), by.Get(), bz.Get(), bw.Get()});
}

void RegisterVector4Class(Durnex::Image* image)
{
    using namespace Durnex;
    // The casts pick one ctor overload each, since the bare name is ambiguous. HashOf, TextOf and
    // FloatsEqual are left out and remain C++ helpers.
    ClassBuilder<Vector4>(image, "OrvelEngine", "Vector4")
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Constructor<static_cast<void (Vector4::*)(float, float, float, float)>(&Vector4::ctor)>()
        .Constructor<static_cast<void (Vector4::*)(float, float)>(&Vector4::ctor)>()
        .Method<&Vector4::get_Item>("get_Item")
        .Method<&Vector4::set_Item>("set_Item")
        .Method<&Vector4::DotProduct>("DotProduct")
        .Method<&Vector4::get_length>("get_length")
        .Method<&Vector4::get_lengthSquared>("get_lengthSquared")
        .Method<&Vector4::LengthSquaredOf>("LengthSquaredOf")
        .Method<&Vector4::get_zeroVector>("get_zeroVector")
        .Method<&Vector4::op_Subtraction>("op_Subtraction")
        .Method<&Vector4::op_Division>("op_Division")
        .Method<&Vector4::op_Equality>("op_Equality")
        .Method<&Vector4::ToVector3>("ToVector3")
        .Method<&Vector4::Equals>("Equals")
        .Method<&Vector4::GetHashCode>("GetHashCode")
        .Method<&Vector4::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
