#include "ScriptAPI/ScriptCall.h"
#include <mutex>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Wrappers may be statics of functions, made and destroyed on any thread.
// Constant-initialized, so a wrapper of any file may join before main.
std::mutex s_ScriptCallSitesLock;
ScriptCallSite* s_FirstScriptCallSite = nullptr;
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
