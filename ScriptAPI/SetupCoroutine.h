#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.SetupCoroutine: the engine's calls of script methods by name,
// through the class library's reflection. A missing method or one that
// raises comes back to the engine's call as a reflection exception.
class SetupCoroutine : public System::Object
{
public:
    // An instance method (public or not) of the target's class with one
    // parameter, or none when the argument is null.
    static Ref<System::Object> InvokeMember(Ref<System::Object> target, Ref<System::String> name, Ref<System::Object> argument);
    // The same for a static method of the type.
    static Ref<System::Object> InvokeStatic(Ref<System::Type> type, Ref<System::String> name, Ref<System::Object> argument);
};

void RegisterSetupCoroutineClass(Durnex::Image* image);
} // namespace OrvelEngine
