#pragma once
#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>
#include "Platform/ScriptRuntime/NativeSignature.h"

// The wrapper of a script call: a script method without a script body whose
// implementation is a native function registered under the call's name.
// Each call has one slot, shared by every body that makes the call. The
// first call asks the runtime's resolver under the lookup name (the
// registered name followed by "(" + parameter types + ")") and the
// wrapper's own signature, and keeps the answer; later calls cost one slot
// read and one indirect call. A name the resolver does not know, or whose
// body was registered with another signature (the resolver logs both),
// raises a missing-method exception naming the call, and the slot stays
// empty so a later call asks again.
//
// A class file declares its calls as statics of its own: in a namespace
// named after the class (ColliderCalls::s_SetEnabled) where other class
// files of the folder have calls of the same names, as the files of a
// folder are compiled together.

// Marks a wrapper's definition: the wrappers are gathered in a section of
// their own that the script collector does not scan (ScriptCall.cpp). Safe
// because a wrapper holds its name, its signature, links to other wrappers
// and a native entry: never a script object.
#define SCRIPT_CALL_SLOT [[gnu::section("orvel_script_calls")]]

// The native entry for a lookup name registered with the signature, or null.
const void* FindScriptCallEntry(const char* lookupName, const Durnex::NativeSignature* signature);
// Raises System.MissingMethodException with a message that names the call.
[[noreturn]] void RaiseMissingScriptCall(const char* lookupName);

// What a wrapper declares: its lookup name and signature. Every wrapper
// that lives is on one list, for the tests that check each against the body
// registered for it.
class ScriptCallSite
{
public:
    struct Declaration
    {
        const char* lookupName;
        const Durnex::NativeSignature* signature;
    };

    ScriptCallSite(const char* lookupName, const Durnex::NativeSignature* signature);
    ~ScriptCallSite();
    ScriptCallSite(const ScriptCallSite&) = delete;
    ScriptCallSite& operator=(const ScriptCallSite&) = delete;

    const char* LookupName() const { return m_Declared.lookupName; }
    const Durnex::NativeSignature* Signature() const { return m_Declared.signature; }
    // The wrappers that live now, in no particular order.
    static std::vector<Declaration> Living();

private:
    Declaration m_Declared;
    ScriptCallSite* m_Previous = nullptr;
    ScriptCallSite* m_Next = nullptr;
};

template<class Signature>
class ScriptCall;

template<class R, class... Args>
class ScriptCall<R(Args...)> : public ScriptCallSite
{
public:
    typedef R (*Entry)(Args...);

    explicit ScriptCall(const char* lookupName) : ScriptCallSite(lookupName, Durnex::NativeSignatureOf<R(Args...)>()) {}

    // Resolve on first use, then call with the receiver (instance calls) and
    // the declared arguments; the native result comes back unchanged.
    R operator()(Args... args) { return GetEntry()(args...); }

    // The same, for a wrapper whose body is the call alone and that runs
    // hot: the first call resolves out of line and calls on from there, so
    // the resolved path keeps no frame (one slot read and a jump into the
    // body). Kept apart from the call operator, whose shape the inlining of
    // every other wrapper depends on.
    R CallWithoutFrame(Args... args)
    {
        Entry entry = m_Entry.load(std::memory_order_relaxed);
        if (entry == nullptr) [[unlikely]]
            return ResolveAndCall(args...);
        return entry(args...);
    }

    Entry GetEntry()
    {
        // A pointer-sized load: a racing first call sees null and resolves
        // the same name to the same value, so no lock is needed.
        Entry entry = m_Entry.load(std::memory_order_relaxed);
        if (entry == nullptr) [[unlikely]]
            entry = Resolve();
        return entry;
    }

    bool IsResolved() const { return m_Entry.load(std::memory_order_relaxed) != nullptr; }

private:
    [[gnu::noinline]] Entry Resolve()
    {
        const void* found = FindScriptCallEntry(LookupName(), Signature());
        if (found == nullptr)
            RaiseMissingScriptCall(LookupName());
        Entry entry = reinterpret_cast<Entry>(const_cast<void*>(found));
        m_Entry.store(entry, std::memory_order_relaxed);
        return entry;
    }

    [[gnu::noinline]] R ResolveAndCall(Args... args) { return Resolve()(args...); }

    std::atomic<Entry> m_Entry{nullptr};
};

// Value-type properties: the native side reads or writes the value in place
// through the address of a local that the wrapper owns. Always inlined, so a
// wrapper's body is the entry load and the call itself (out of line, each
// property paid a jump and a copy of the value through the stack).
template<class Value, class Receiver>
[[gnu::always_inline]] inline Value CallValueGetter(ScriptCall<void(Receiver, Value*)>& call, Receiver self)
{
    static_assert(std::is_trivially_copyable_v<Value>, "script value types are plain data");
    // Zero-filled first, so a native side that writes nothing gives the zero value.
    Value local;
    std::memset(static_cast<void*>(&local), 0, sizeof(local));
    call(self, &local);
    return local;
}

template<class Value, class Receiver>
[[gnu::always_inline]] inline void CallValueSetter(ScriptCall<void(Receiver, Value*)>& call, Receiver self, const Value& value)
{
    static_assert(std::is_trivially_copyable_v<Value>, "script value types are plain data");
    Value local = value;
    call(self, &local);
}
