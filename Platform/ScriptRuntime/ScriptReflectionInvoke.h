#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
// The class library's reflective invoke by member name: calls the first
// method of the name (the type's class, then its bases) that the binding
// flags admit and that takes as many parameters as given (none for a null
// list), and gives its result. Flags: instance 0x4, static 0x8, public
// 0x10, non-public 0x20, invoke-method 0x100. A null type raises the null
// reference; none found raises MissingMethodException; an exception of the
// method comes out wrapped in TargetInvocationException. Registered
// metadata only.
Ref<System::Object> InvokeMemberOfType(Ref<System::Type> type, Ref<System::String> name, int32_t bindingFlags,
                                       Ref<System::Object> target, Ref<Array<Ref<System::Object>>> args);
} // namespace Durnex
