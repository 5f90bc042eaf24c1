/*
 * Implements the longer Vector3 operations and registers the type for scripts. Most of the work is
 * plain float arithmetic on copies; spherical interpolation and the frame time come from the
 * engine through the two call slots. The short SmoothApproach fills in an unlimited speed and the
 * frame time and passes on to the full one, which relies on ClampLength and DotProduct. That pair
 * carries its state between calls in the caller's velocity argument.
 */
#include "ScriptAPI/Vector3.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace Vector3Calls
{
// The slot is tied to an engine function by its signature text. Vectors marked & in the text are
// passed as pointers, so the C++ type and the text have to agree.
SCRIPT_CALL_SLOT ScriptCall<Vector3(Vector3*, Vector3*, float)> s_Slerp(
    "OrvelEngine.Vector3::INTERNAL_CALL_Slerp(OrvelEngine.Vector3&,OrvelEngine.Vector3&,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<float()> s_DeltaTime("OrvelEngine.Time::get_deltaTime()");
} // namespace Vector3Calls

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: Durnex::ThrowIndexOutOfRangeException("Invalid Vector3 index %d", index);
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: Durnex::ThrowIndexOutOfRangeException("Invalid Vector3 index %d", index);
    }
}

Vector3 Vector3::InterpolateClamped(Vector3 a, Vector3 b, float t)
{
    // Limits t to 0..1, so the result does not run past either end: from (0, 0, 0) to (10, 0, 0),
    // t = 0.25 gives x = 2.5 and t = 1.5 gives 10.
    t = t < 0.0F ? 0.0F : (t < 1.0F ? t : 1.0F);
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::SphericalInterpolate(Vector3 a, Vector3 b, float t)
{
    // a and b are this function's own copies, so the pointers handed to the engine do not reach
    // the caller's vectors. INTERNAL_CALL_Slerp below passes on its caller's references instead.
    return Vector3Calls::s_Slerp(&a, &b, t);
}

Vector3 Vector3::INTERNAL_CALL_Slerp(Vector3& from, Vector3& to, float t)
{
    return Vector3Calls::s_Slerp(&from, &to, t);
}

Vector3 Vector3::ClampLength(Vector3 v, float maxLength)
{
    // Comparing squares avoids a root for vectors already short enough. (3, 4, 0) with a limit of
    // 2 has 25 > 4 and becomes (1.2, 1.6, 0). An infinite limit squares to infinity, which no
    // length exceeds, so v comes back unchanged.
    if (LengthSquaredOf(v) > maxLength * maxLength)
        return UnitDirectionOf(v) * maxLength;
    return v;
}

Vector3 Vector3::SmoothApproach(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime)
{
    // The caller has to keep the velocity variable from one call to the next, since it is both
    // read and written. deltaTime is the engine's current frame time.
    return SmoothApproach(current, target, velocity, smoothTime, INFINITY, Vector3Calls::s_DeltaTime());
}

// A critically damped spring towards the target that never overshoots it.
Vector3 Vector3::SmoothApproach(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // The floor keeps the division below finite: omega is at most about 20000, even for a zero or
    // negative smoothTime.
    smoothTime = smoothTime < 1e-4F ? 1e-4F : smoothTime;
    const float omega = 2.0F / smoothTime;
    const float x = omega * deltaTime;
    const float k = 1.0F / (1.0F + x + 0.48F * x * x + 0.235F * x * x * x);
    // The speed limit works by shortening the distance the spring sees: maxSpeed 5 and smoothTime
    // 0.5 allow a change of at most 2.5. current - change then stands in for the target in the
    // output below.
    const Vector3 change = ClampLength(current - target, maxSpeed * smoothTime);
    const Vector3 temp = (velocity + omega * change) * deltaTime;
    const Vector3 newVelocity = (velocity - omega * temp) * k;
    // On one axis, from 0 to 10 at rest with smoothTime 1 and deltaTime 0.1: omega = 2, change =
    // -10, temp = -2, so output = 10 - 12 * 0.8190, about 0.17, and newVelocity = 4 * 0.8190,
    // about 3.28.
    Vector3 output = (current - change) + (change + temp) * k;
    // Positive when the step from the target to the output points the same way as the step from
    // current to the target, which means the output has passed it. The test uses the real target,
    // not the shortened one.
    if (DotProduct(target - current, output - target) > 0.0F)
    {
        output = target;
        // output was just set to target, so for a positive deltaTime the velocity becomes zero and
        // the next call starts at rest.
        velocity = (output - target) / deltaTime;
    }
    else
        velocity = newVelocity;
    return output;
}

bool Vector3::Equals(Ref<System::Object> other) const
{
    // Accepts only a boxed Vector3, then compares by component, whereas the == operator goes by
    // distance.
    const Vector3* v = UnboxedIfExactly<Vector3>(other);
    return v != nullptr && Durnex::SingleEquals(x, v->x) && Durnex::SingleEquals(y, v->y) && Durnex::SingleEquals(z, v->z);
}

int32_t Vector3::GetHashCode() const
{
    // The different shifts keep permuted vectors apart: (1, 0, 0) gives 0x3F800000, (0, 1, 0)
    // gives 0xFE000000 and (0, 0, 1) gives 0x0FE00000.
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ ShiftRight(FloatHash(z), 2);
}

Ref<System::String> Vector3::ToString() const
{
    Ref<System::Object> bx = BoxFloat(x), by = BoxFloat(y), bz = BoxFloat(z);
    return Durnex::FormatComposite("({0:F1}, {1:F1}, {2:F1})", {bx.Get(), by.Get(), bz.Get()});
}

Ref<System::String> Vector3::ToString(Ref<System::String> format) const
{
    // The caller's format is applied to the components one at a time; the outer pattern then only
    // joins the finished strings, which the Refs hold until it is done.
    Ref<System::String> sx = Durnex::SingleToString(x, format.Get());
    Ref<System::String> sy = Durnex::SingleToString(y, format.Get());
    Ref<System::String> sz = Durnex::SingleToString(z, format.Get());
    return Durnex::FormatComposite("({0}, {1}, {2})", {sx.Get(), sy.Get(), sz.Get()});
}

void RegisterVector3Class(Durnex::Image* image)
{
    using namespace Durnex;
    using Full = Vector3 (*)(Vector3, Vector3, Vector3&, float, float, float);
    using Short = Vector3 (*)(Vector3, Vector3, Vector3&, float);
    using Text = Ref<System::String> (Vector3::*)() const;
    using FormattedText = Ref<System::String> (Vector3::*)(Ref<System::String>) const;
    // Overloaded members need a cast to name the one meant. Both SmoothApproach forms, both
    // ToString forms and the two scalar multiplications share a script name and differ only in
    // their parameters. The op_ names are those .NET compilers look up for operators, so they have
    // to stay as spelled.
    ClassBuilder<Vector3>(image, "OrvelEngine", "Vector3")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Constructor<static_cast<void (Vector3::*)(float, float, float)>(&Vector3::ctor)>()
        .Constructor<static_cast<void (Vector3::*)(float, float)>(&Vector3::ctor)>()
        .Method<&Vector3::get_Item>("get_Item")
        .Method<&Vector3::set_Item>("set_Item")
        .Method<&Vector3::InterpolateClamped>("InterpolateClamped")
        .Method<&Vector3::SphericalInterpolate>("SphericalInterpolate")
        .Method<&Vector3::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp", {.flags = kMethodPrivate})
        .Method<static_cast<Short>(&Vector3::SmoothApproach)>("SmoothApproach")
        .Method<static_cast<Full>(&Vector3::SmoothApproach)>("SmoothApproach")
        .Method<&Vector3::MultiplyComponents>("MultiplyComponents")
        .Method<&Vector3::UnitDirectionOf>("UnitDirectionOf")
        .Method<&Vector3::NormalizeInPlace>("NormalizeInPlace")
        .Method<&Vector3::get_unitDirection>("get_unitDirection")
        .Method<&Vector3::DotProduct>("DotProduct")
        .Method<&Vector3::DistanceBetween>("DistanceBetween")
        .Method<&Vector3::ClampLength>("ClampLength")
        .Method<&Vector3::LengthOf>("LengthOf")
        .Method<&Vector3::get_length>("get_length")
        .Method<&Vector3::LengthSquaredOf>("LengthSquaredOf")
        .Method<&Vector3::get_lengthSquared>("get_lengthSquared")
        .Method<&Vector3::ComponentMin>("ComponentMin")
        .Method<&Vector3::ComponentMax>("ComponentMax")
        .Method<&Vector3::get_zeroVector>("get_zeroVector")
        .Method<&Vector3::get_allOnes>("get_allOnes")
        .Method<&Vector3::get_axisX>("get_axisX")
        .Method<&Vector3::get_negativeX>("get_negativeX")
        .Method<&Vector3::get_up>("get_up")
        .Method<&Vector3::get_negativeY>("get_negativeY")
        .Method<&Vector3::get_axisZ>("get_axisZ")
        .Method<&Vector3::get_negativeZ>("get_negativeZ")
        .Method<&Vector3::op_Addition>("op_Addition")
        .Method<&Vector3::op_Subtraction>("op_Subtraction")
        .Method<&Vector3::op_UnaryNegation>("op_UnaryNegation")
        .Method<&Vector3::op_Multiply>("op_Multiply")
        .Method<&Vector3::op_MultiplyScalarFirst>("op_Multiply")
        .Method<&Vector3::op_Division>("op_Division")
        .Method<&Vector3::op_Equality>("op_Equality")
        .Method<&Vector3::op_Inequality>("op_Inequality")
        .Method<&Vector3::Equals>("Equals")
        .Method<&Vector3::GetHashCode>("GetHashCode")
        .Method<static_cast<Text>(&Vector3::ToString)>("ToString")
        .Method<static_cast<FormattedText>(&Vector3::ToString)>("ToString")
        .Build();
}
} // namespace OrvelEngine
