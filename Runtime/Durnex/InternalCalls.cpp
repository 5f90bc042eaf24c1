/*
 * Passes native bodies to the script runtime's internal-call table and looks them up there again.
 * RegisterEngineInternalCalls walks kEngineBindings and sends each entry through
 * RegisterInternalCall; the lookups read the runtime's table, not that array, so a binding is
 * found after it has been registered.
 */
#include "Runtime/Durnex/InternalCalls.h"
#include <array>
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Grows as the subsystems that own the native bodies land; every entry must
// name a manifest call, in the manifest's order.
const std::array<InternalCallBinding, 1> kEngineBindings{{
    {"OrvelEngine.Coroutine::ReleaseCoroutine", &ReleaseCoroutineHandle},
}};
} // namespace

void RegisterInternalCall(const char* name, InternalCallBody function)
{
    AddScriptInternalCall(name, function);
}

std::span<const InternalCallBinding> EngineInternalCallBindings()
{
    return std::span<const InternalCallBinding>(kEngineBindings);
}

void RegisterEngineInternalCalls()
{
    for (const InternalCallBinding& binding : std::span<const InternalCallBinding>(kEngineBindings))
        RegisterInternalCall(binding.name, binding.function);
}

const void* ResolveInternalCallEntry(const char* lookupName)
{
    // Drops the signature: the result tells which body is bound but leaves nothing to check a call
    // against.
    return FindScriptInternalCall(lookupName).function;
}

InternalCallBody FindInternalCallBody(const char* lookupName)
{
    return FindScriptInternalCall(lookupName);
}

const void* ResolveCheckedInternalCallEntry(const char* lookupName, const Durnex::NativeSignature* expectedSignature)
{
    return ResolveScriptInternalCall(lookupName, expectedSignature);
}
