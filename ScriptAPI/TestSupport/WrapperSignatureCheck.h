#pragma once
// Every script-call wrapper linked into a test executable, checked against the
// native bodies the engine start registered: each wrapper of a bound call
// resolves to its body with its own signature, without a refusal logged.
// Unbound calls are skipped (their wrappers raise the missing-method
// exception). Returns how many wrappers were checked.
#include <gtest/gtest.h>
#include <cstddef>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/ScriptCall.h"

inline size_t ExpectEveryBoundWrapperResolvesWithItsSignature()
{
    size_t checked = 0;
    for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
    {
        const InternalCallBody body = FindInternalCallBody(wrapper.lookupName);
        if (body.function == nullptr)
            continue;
        const TestSupport::LogCapture refusal;
        EXPECT_EQ(FindScriptCallEntry(wrapper.lookupName, wrapper.signature), body.function)
            << wrapper.lookupName << ": the body is " << body.signature->text << ", the wrapper calls " << wrapper.signature->text;
        EXPECT_EQ(refusal.Errors().size(), 0u) << wrapper.lookupName;
        ++checked;
    }
    return checked;
}
