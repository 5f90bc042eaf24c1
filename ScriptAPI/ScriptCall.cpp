#include "ScriptAPI/ScriptCall.h"
#include <mutex>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Wrappers may be statics of functions, made and destroyed on any thread.
// Constant-initialized, so a wrapper of any file may join before main.
std::mutex s_ScriptCallSitesLock;
ScriptCallSite* s_FirstScriptCallSite = nullptr;

// The bounds of the SCRIPT_CALL_SLOT section, from the linker; weak, as a
// program may link no wrapper defined that way.
extern "C" char __start_orvel_script_calls[] __attribute__((weak));
extern "C" char __stop_orvel_script_calls[] __attribute__((weak));

bool ExcludeScriptCallSlots()
{
    const char* const begin = __start_orvel_script_calls;
    const char* const end = __stop_orvel_script_calls;
    if (begin == nullptr || end <= begin)
        return false;
    return Durnex::ExcludeStaticDataFromCollection(begin, end);
}
[[maybe_unused]] const bool s_ScriptCallSlotsUnscanned = ExcludeScriptCallSlots();
} // namespace

ScriptCallSite::ScriptCallSite(const char* lookupName, const Durnex::NativeSignature* signature)
    : m_Declared{lookupName, signature}
{
    std::lock_guard<std::mutex> lock(s_ScriptCallSitesLock);
    m_Next = s_FirstScriptCallSite;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_FirstScriptCallSite = this;
}

ScriptCallSite::~ScriptCallSite()
{
    std::lock_guard<std::mutex> lock(s_ScriptCallSitesLock);
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_FirstScriptCallSite = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

std::vector<ScriptCallSite::Declaration> ScriptCallSite::Living()
{
    std::lock_guard<std::mutex> lock(s_ScriptCallSitesLock);
    std::vector<Declaration> living;
    for (const ScriptCallSite* site = s_FirstScriptCallSite; site != nullptr; site = site->m_Next)
        living.push_back(site->m_Declared);
    return living;
}

const void* FindScriptCallEntry(const char* lookupName, const Durnex::NativeSignature* signature)
{
    return ResolveCheckedInternalCallEntry(lookupName, signature);
}

void RaiseMissingScriptCall(const char* lookupName)
{
    ThrowScriptException("System", "MissingMethodException", "No native implementation is registered for the script call %s",
                         lookupName != nullptr ? lookupName : "(unnamed)");
}
