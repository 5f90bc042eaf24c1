#pragma once
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// Helpers the script class wrappers of this folder share; internal to the module.
namespace OrvelEngine
{
// A script call's object result as a reference of the class the wrapper returns.
template<class T>
Durnex::Ref<T> WrapCallResult(System::Object* object)
{
    return Durnex::Ref<T>(static_cast<T*>(object));
}

// C++ script code reaches a class's statics without the runtime: the class
// initialiser runs first, as it does for a call through the runtime.
template<class T>
void EnsureClassInitialized()
{
    System::Object* raised = nullptr;
    Durnex::RunClassConstructor(Durnex::ClassOf<T>(), &raised);
    if (raised != nullptr)
        Durnex::Raise(static_cast<System::Exception*>(raised));
}

// A script string of one of a wrapper's text constants.
inline Durnex::Ref<System::String> LiteralText(const char* text)
{
    return Durnex::NewString(text);
}
} // namespace OrvelEngine
