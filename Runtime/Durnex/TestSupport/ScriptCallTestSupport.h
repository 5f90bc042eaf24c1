#pragma once
// Shared by the tests that call script calls the way script code does: the
// native body registered under a manifest name, and the script exception a
// call raised and its class.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/Durnex/InternalCalls.h"

namespace DurnexTest
{
// The native body registered under `name`, as its script wrapper calls it;
// a missing one, or one registered with another signature, fails the test
// and gives null.
template<class Signature>
Signature* ScriptCallEntry(const char* name)
{
    Signature* entry = ResolveTypedInternalCall<Signature>(name);
    EXPECT_NE(entry, nullptr) << name << " as " << Durnex::NativeSignatureOf<Signature>()->text;
    return entry;
}

// Runs `call` and returns the script exception it raised; null when none.
template<class Call>
System::Exception* RaisedBy(Call&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        return wrapper.Exception();
    }
    return nullptr;
}

// The class of a script exception with its namespace ("System.NullReferenceException"),
// "(none)" for null.
inline std::string RaisedClassName(System::Exception* raised)
{
    if (raised == nullptr)
        return "(none)";
    Durnex::Class* klass = Durnex::ObjectClass(raised);
    return std::string(Durnex::ClassNamespace(klass)) + "." + Durnex::ClassName(klass);
}
} // namespace DurnexTest
