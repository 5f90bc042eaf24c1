/*
 * Calls script methods by name for the engine: both entry points wrap the optional argument into a
 * reflection argument list, then have the method found and run with the flags for instance or
 * static members.
 */
#include "ScriptAPI/SetupCoroutine.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptReflectionInvoke.h"

namespace OrvelEngine
{
namespace
{
// Invoke-method, non-public, public, and instance or static.
constexpr int32_t kInstanceMethodFlags = 0x134;
// Read as .NET BindingFlags, both values share 0x100, 0x20 and 0x10; 0x4 adds instance members and
// 0x8 static ones, so 0x100 + 0x20 + 0x10 + 0x8 = 0x138.
constexpr int32_t kStaticMethodFlags = 0x138;

Ref<Durnex::Array<Ref<System::Object>>> ArgumentList(const Ref<System::Object>& argument)
{
    // A null list stands for a call without arguments, so a null value cannot be handed on as a
    // parameter.
    if (argument.Get() == nullptr)
        return Ref<Durnex::Array<Ref<System::Object>>>();
    Ref<Durnex::Array<Ref<System::Object>>> list = Durnex::Array<Ref<System::Object>>::New(1);
    (*list)[0] = argument;
    return list;
}
} // namespace

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> target, Ref<System::String> name, Ref<System::Object> argument)
{
    Ref<Durnex::Array<Ref<System::Object>>> arguments = ArgumentList(argument);
    // A null target raises the null reference here.
    Ref<System::Type> type = target->GetType();
    return Durnex::InvokeMemberOfType(type, name, kInstanceMethodFlags, target, arguments);
}

Ref<System::Object> SetupCoroutine::InvokeStatic(Ref<System::Type> type, Ref<System::String> name, Ref<System::Object> argument)
{
    Ref<Durnex::Array<Ref<System::Object>>> arguments = ArgumentList(argument);
    return Durnex::InvokeMemberOfType(type, name, kStaticMethodFlags, Ref<System::Object>(), arguments);
}

void RegisterSetupCoroutineClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<SetupCoroutine>(image, "OrvelEngine", "SetupCoroutine")
        .Method<&SetupCoroutine::InvokeMember>("InvokeMember")
        .Method<&SetupCoroutine::InvokeStatic>("InvokeStatic")
        .Build();
}
} // namespace OrvelEngine
