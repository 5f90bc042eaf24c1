#pragma once
// A test double's body for one engine script call, behind a switch.
//
// A script-call wrapper resolves its entry once per process (ScriptCall.h):
// whatever is registered under the call's name at its first use is what
// every later use reaches. A double that some fixtures register and others
// leave out would so reach, or miss, the tests of the other kind once they
// share a process. Registered through a switch instead, the name always
// resolves to the switch, which runs the double while the double says it is
// on and otherwise the body the switch replaced: the engine's own, or, when
// nothing was registered, the missing-method exception an unregistered call
// raises.
//
// Every engine start of EngineScriptStartup registers the switches of the
// doubles linked into the test (the header's registration at load), after
// the engine's own bodies, so a first use after any start resolves to them.
// A double used without an engine start installs its switches itself.
// The switch is kept per double body: one body serves one call name. Two
// doubles of one name chain: the later one's off side reaches the earlier
// one, whose off side reaches the engine's body; installing them again (the
// next start) keeps that chain whichever of the two was on top.
#include <map>
#include <vector>
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/ScriptCall.h"

// The install steps of every double's switches in this process.
class InternalCallSwitches
{
public:
    typedef void (*InstallStep)();

    // Kept for every later InstallAll; answers true so a double can add its
    // step from a static member's initializer.
    static bool Add(InstallStep step)
    {
        Steps().push_back(step);
        return true;
    }
    // Each step once, in the order they were added.
    static void InstallAll()
    {
        for (InstallStep step : Steps())
            step();
    }

    // Every switch's entry and what its off side calls, so that an install
    // sees whether the entry on top already passes through it.
    typedef const void* (*ReplacedOf)();
    static void Record(const void* entry, ReplacedOf replaced) { Chains()[entry] = replaced; }
    static bool Reaches(const void* from, const void* target)
    {
        // Bounded: a chain holds one link per double of the name.
        for (size_t links = 0; from != nullptr && links <= Chains().size(); ++links)
        {
            if (from == target)
                return true;
            auto found = Chains().find(from);
            if (found == Chains().end())
                return false;
            from = found->second();
        }
        return false;
    }

private:
    static std::map<const void*, ReplacedOf>& Chains()
    {
        static std::map<const void*, ReplacedOf> s_Chains;
        return s_Chains;
    }
    static std::vector<InstallStep>& Steps()
    {
        static std::vector<InstallStep> s_Steps;
        return s_Steps;
    }
};

template<auto Double>
class SwitchedInternalCall;

template<class R, class... Args, R (*Double)(Args...)>
class SwitchedInternalCall<Double>
{
public:
    typedef R (*Body)(Args...);
    typedef bool (*IsOn)();

    // Puts the switch under the registered name, keeping the body it replaces;
    // nothing changes when the entry on top already passes through it (the
    // switch itself, or another double's installed over it).
    static void Install(const char* name, IsOn isOn)
    {
        s_Name = name;
        s_IsOn = isOn;
        InternalCallSwitches::Record(Address(), &ReplacedAddress);
        if (InternalCallSwitches::Reaches(ResolveInternalCallEntry(name), Address()))
            return;
        s_Replaced = CurrentBody(name);
        RegisterInternalCall(name, &Call);
    }

    // The entry every wrapper of the name resolves to.
    static R Call(Args... args)
    {
        if (s_IsOn != nullptr && s_IsOn())
            return Double(args...);
        return CallReplaced(args...);
    }

    // What the call does with the double off: a double that counts or
    // records passes the call on through this.
    static R CallReplaced(Args... args)
    {
        const void* current = ResolveInternalCallEntry(s_Name);
        Body body = nullptr;
        // On top, or under another double's switch that passes through this one.
        if (InternalCallSwitches::Reaches(current, Address()))
            body = s_Replaced;
        else if (current != nullptr)
            body = CurrentBody(s_Name); // registered over the switch since
        if (body == nullptr)
            RaiseMissingScriptCall(s_Name);
        return body(args...);
    }

    static const void* Address() { return reinterpret_cast<const void*>(&Call); }
    static const void* ReplacedAddress() { return reinterpret_cast<const void*>(s_Replaced); }

private:
    // Null when nothing, or a body of another signature, is registered.
    static Body CurrentBody(const char* name) { return ResolveTypedInternalCall<R(Args...)>(name); }

    static inline const char* s_Name = nullptr;
    static inline IsOn s_IsOn = nullptr;
    static inline Body s_Replaced = nullptr;
};
