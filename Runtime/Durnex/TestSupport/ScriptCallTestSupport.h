#pragma once
// Shared by the tests that call script calls the way script code does: the
// native body registered under a manifest name, and the script exception a
// call raised.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Durnex/InternalCalls.h"

namespace DurnexTest
{
// The native body registered under `name`, as its script wrapper calls it;
// a missing one fails the test and gives null.
template<class Signature>
Signature* ScriptCallEntry(const char* name)
{
    const void* entry = ResolveInternalCallEntry(name);
    EXPECT_NE(entry, nullptr) << name;
    return reinterpret_cast<Signature*>(const_cast<void*>(entry));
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
} // namespace DurnexTest
