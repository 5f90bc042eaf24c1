/*
 * Holds the parts of Vector2 that raise exceptions, touch script objects or need more than a line,
 * and the table that exposes the type to scripts. Indexed access maps 0 and 1 to the components,
 * and AngleBetween builds on the unit directions from the header. RegisterVector2Class binds
 * script-visible names to these functions and to the inline ones.
 */
#include "ScriptAPI/Vector2.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        default: Durnex::ThrowIndexOutOfRangeException("Invalid Vector2 index %d", index);
    }
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: Durnex::ThrowIndexOutOfRangeException("Invalid Vector2 index %d", index);
    }
}

// A zero argument normalises to (0, 0), whose dot product 0 gives 90 degrees.
float Vector2::AngleBetween(Vector2 from, Vector2 to)
{
    float d = DotProduct(from.get_unitDirection(), to.get_unitDirection());
    // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
    // returns NaN, so it is clamped first.
    d = d < -1.0F ? -1.0F : (d < 1.0F ? d : 1.0F);
    // Radians to degrees: (1, 0) and (0, 1) give d = 0, acos 1.5708 and about 90. The result lies
    // between 0 and 180 and does not tell the turning direction.
    return std::acos(d) * 57.29578F;
}

bool Vector2::Equals(Ref<System::Object> other) const
{
    // A boxed object of another class, such as a Vector3, comes back as null here and compares
    // unequal.
    const Vector2* v = UnboxedIfExactly<Vector2>(other);
    return v != nullptr && Durnex::SingleEquals(x, v->x) && Durnex::SingleEquals(y, v->y);
}

Ref<System::String> Vector2::ToString() const
{
    // The Refs keep the boxes referenced while the formatter works on the raw pointers taken from
    // them.
    Ref<System::Object> bx = BoxFloat(x), by = BoxFloat(y);
    return Durnex::FormatComposite("({0:F1}, {1:F1})", {bx.Get(), by.Get()});
}

void RegisterVector2Class(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Vector2>(image, "OrvelEngine", "Vector2")
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Constructor<&Vector2::ctor>()
        .Method<&Vector2::get_Item>("get_Item")
        .Method<&Vector2::set_Item>("set_Item")
        .Method<&Vector2::MultiplyComponents>("MultiplyComponents")
        .Method<&Vector2::NormalizeInPlace>("NormalizeInPlace")
        .Method<&Vector2::get_unitDirection>("get_unitDirection")
        .Method<&Vector2::DotProduct>("DotProduct")
        .Method<&Vector2::get_length>("get_length")
        .Method<&Vector2::get_lengthSquared>("get_lengthSquared")
        .Method<&Vector2::LengthSquaredOf>("LengthSquaredOf")
        .Method<&Vector2::AngleBetween>("AngleBetween")
        .Method<&Vector2::get_zeroVector>("get_zeroVector")
        .Method<&Vector2::get_allOnes>("get_allOnes")
        .Method<&Vector2::get_axisX>("get_axisX")
        .Method<&Vector2::get_axisY>("get_axisY")
        .Method<&Vector2::op_Addition>("op_Addition")
        .Method<&Vector2::op_Subtraction>("op_Subtraction")
        .Method<&Vector2::op_UnaryNegation>("op_UnaryNegation")
        .Method<&Vector2::op_Multiply>("op_Multiply")
        .Method<&Vector2::op_Division>("op_Division")
        .Method<&Vector2::op_Equality>("op_Equality")
        .Method<&Vector2::op_Inequality>("op_Inequality")
        .Method<&Vector2::FromVector3>("FromVector3")
        .Method<&Vector2::ToVector3>("ToVector3")
        .Method<&Vector2::Equals>("Equals")
        .Method<&Vector2::GetHashCode>("GetHashCode")
        .Method<&Vector2::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
