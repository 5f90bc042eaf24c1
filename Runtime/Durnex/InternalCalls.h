#pragma once
#include <span>
#include "Platform/ScriptRuntime/NativeSignature.h"

// Native implementations of script calls, handed to the script runtime's
// internal-call table under their registered names ("OrvelEngine.Class::Member").
// Script code finds them later by lookup name (the registered name followed
// by its parameter list); the runtime's resolver reconciles the two, and
// hands a body only to a caller that expects the body's own signature.

// A native body of any function type converts to this, keeping its
// signature: RegisterInternalCall("OrvelEngine.Class::Member", &Body).
typedef Durnex::InternalCallBody InternalCallBody;

struct InternalCallBinding
{
    const char* name;          // registered name, one of the manifest's
    InternalCallBody function; // the native body, with the signature it was written with
};

// Hands one implementation to the table; a second registration of a name
// replaces the first.
void RegisterInternalCall(const char* name, InternalCallBody function);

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
// For whether a call is bound and to which body: calling it goes through
// ResolveTypedInternalCall.
const void* ResolveInternalCallEntry(const char* lookupName);
// The body registered for a lookup name with its signature; empty when none.
InternalCallBody FindInternalCallBody(const char* lookupName);

// The native entry for a lookup name when its body has the expected
// signature (NativeSignatureOf); null for an unbound name, and null with
// a logged error naming the call and both signatures for a body of another.
const void* ResolveCheckedInternalCallEntry(const char* lookupName, const Durnex::NativeSignature* expectedSignature);

template<class Signature>
Signature* ResolveTypedInternalCall(const char* lookupName)
{
    const void* entry = ResolveCheckedInternalCallEntry(lookupName, Durnex::NativeSignatureOf<Signature>());
    return reinterpret_cast<Signature*>(const_cast<void*>(entry));
}
