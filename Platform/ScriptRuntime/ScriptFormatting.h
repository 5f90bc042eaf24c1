#pragma once
#include <initializer_list>
#include <string>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// Number formatting and composite formatting as the class library has them,
// under the invariant culture (the only one the runtime knows).

namespace Durnex
{
// The class library's float equality (Single.Equals): NaN equals NaN, every
// other pair compares with ==, so 0 equals -0.
inline bool SingleEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}

// Single.ToString(format): the standard formats C, D is refused, E, F, G, N,
// P and R with an optional precision, the custom digit patterns built of
// '0', '#', '.' and ',' (with literal text around them), and the empty or
// null format as "G". Any other format raises System.FormatException.
std::string FormatSingle(float value, const char* format);
std::string FormatDouble(double value, const char* format);
Ref<System::String> SingleToString(float value, const System::String* format);

// String.Format: the format text with "{index[,alignment][:format]}" items
// replaced by the arguments' texts; "{{" and "}}" stand for single braces.
// A boxed float or double with a format part is formatted by it; every other
// argument gives its ToString, null the empty text. A malformed item or an
// index without an argument raises System.FormatException, as does an index
// or a width of a million or more.
Ref<System::String> FormatComposite(const char* format, std::initializer_list<System::Object*> arguments);
Ref<System::String> FormatComposite(const char* format, const System::Object* const* arguments, int32_t count);
} // namespace Durnex
