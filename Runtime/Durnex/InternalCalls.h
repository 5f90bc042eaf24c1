#pragma once
#include <span>

// Native implementations of script calls, handed to the script runtime's
// internal-call table under their registered names ("OrvelEngine.Class::Member").
// Script code finds them later by lookup name (the registered name followed
// by its parameter list); the runtime's resolver reconciles the two.

struct InternalCallBinding
{
    const char* name;     // registered name, one of the manifest's
    const void* function; // the native body, called with the signature its wrapper uses
};

// Hands one implementation to the table; a second registration of a name
// replaces the first.
void RegisterInternalCall(const char* name, const void* function);

// The script calls whose native bodies are built, in manifest order. A call
// of the manifest that is missing here is not registered, and its wrapper
// raises a missing-method exception instead of calling anything.
std::span<const InternalCallBinding> EngineInternalCallBindings();

// Registers every engine binding once, in manifest order.
void RegisterEngineInternalCalls();

// The engine's calls, then the internal-call step of every engine module in
// the module list (filled first when it is still empty). Runs once, as the
// first step of starting the script runtime; needs no started runtime.
void RegisterAllInternalCalls();

// The native entry for a lookup name: the exact name, else the name cut at
// its first "("; null when neither is registered. Never logs or raises.
const void* ResolveInternalCallEntry(const char* lookupName);
