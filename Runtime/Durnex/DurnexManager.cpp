#include "Runtime/Durnex/DurnexManager.h"
#include <atomic>
#include <string_view>
#include "Runtime/Durnex/BuiltinScriptFinder.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr int32_t kDurnexManagerLayoutVersion = 2;

void LogMissingEngineClass(const char* name)
{
    const std::string message =
        FormatString("Durnex Class %s couldn't be found! This might lead to random crashes later on!", name != nullptr ? name : "");
    LogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0);
}

// Lets the script side install its own unhandled-exception handler; what it
// raises is logged by the invocation and start-up carries on.
void CallRegisterUECatcher(InstanceID context)
{
    ScriptingInvocation invocation("OrvelEngine.dll", "OrvelEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    if (invocation.method.IsNull())
        return;
    invocation.contextInstanceId = context;
    invocation.Call();
}

// Walks the set in instance-id order up to the first match, dropping every
// entry on the way whose script no longer loads.
template<class Matches>
DurnexScript* FindScriptInSet(ScriptReferenceSet& scripts, Matches&& matches)
{
    for (ScriptReferenceSet::iterator entry = scripts.begin(); entry != scripts.end();)
    {
        DurnexScript* script = entry->Get();
        if (script == nullptr)
        {
            entry = scripts.erase(entry);
            continue;
        }
        if (matches(*script))
            return script;
        ++entry;
    }
    return nullptr;
}

std::atomic<BuiltinScriptFinder> s_BuiltinScriptFinder{nullptr};

// A built-in script of that class name; it joins the manager's list.
DurnexScript* FindBuiltinScript(DurnexManager& manager, const char* className)
{
    const BuiltinScriptFinder finder = s_BuiltinScriptFinder.load();
    DurnexScript* script = finder != nullptr && className != nullptr && className[0] != '\0' ? finder(className) : nullptr;
    if (script != nullptr)
        manager.AddScript(*script);
    return script;
}
} // namespace

void SetBuiltinScriptFinder(BuiltinScriptFinder finder)
{
    s_BuiltinScriptFinder.store(finder);
}

// Registered by hand: the scripting manager part is not a class of its own,
// so the registered base is GlobalGameManager.
void DurnexManager::RegisterClass()
{
    if (FindClassRecord(GlobalGameManager::kClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    AddClassRecord(kClassID, GlobalGameManager::kClassID, GetClassStringStatic(), static_cast<int32_t>(sizeof(DurnexManager)),
                   &ProduceObject<DurnexManager>, false);
}

void DurnexManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

DurnexManager::~DurnexManager()
{
    if (m_HookedLog)
        SetLogPreprocessHook(nullptr);
    if (GetEngineScriptImage() != nullptr && !m_AssemblyImages.empty() && GetEngineScriptImage() == m_AssemblyImages[0])
        SetEngineScriptImage(nullptr);
}

void DurnexManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);

    // Loading wakes a global manager before it files it in its slot, but
    // every class lookup below goes through slot 5: take the slot now
    // unless another manager holds it.
    if (ManagerSlotAt(kDurnexManagerSlot) == nullptr)
        SetManagerInContext(kDurnexManagerSlot, this);

    // Names select compiled-in images only; nothing is read from disk.
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    for (size_t index = 0; index < m_AssemblyNames.size(); ++index)
    {
        if (!m_AssemblyNames[index].empty())
            m_AssemblyImages[index] = OpenScriptImage(m_AssemblyNames[index].c_str());
    }
    if (!m_AssemblyImages.empty() && m_AssemblyImages[0] != nullptr)
        SetEngineScriptImage(m_AssemblyImages[0]);

    CallRegisterUECatcher(GetInstanceID());
    ResolveCommonScriptClasses(GetCommonClasses());
    RebuildClassTable();
    SetLogPreprocessHook(&ExtractStackTraceForLog);
    m_HookedLog = true;
}

ScriptClass DurnexManager::GetEngineClass(const char* name, const char* nameSpace, bool optional) const
{
    ScriptImage engineImage = m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0];
    ScriptClass klass = engineImage != nullptr ? FindScriptClassInImage(engineImage, nameSpace, name) : nullptr;
    if (klass == nullptr && !optional)
        LogMissingEngineClass(name);
    return klass;
}

ScriptClass DurnexManager::FindClassInAssemblies(const char* assemblyName, const char* nameSpace, const char* name) const
{
    if (ScriptClass klass = FindScriptClassInImage(ScriptRuntimeCorlib(), nameSpace, name))
        return klass;
    for (ScriptImage image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (ScriptClass klass = FindScriptClassInImage(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

int32_t DurnexManager::IndexOfAssemblyImage(ScriptImage image) const
{
    // Null entries stand for assemblies that did not open; null is none of them.
    if (image == nullptr)
        return -1;
    for (size_t index = 0; index < m_AssemblyImages.size(); ++index)
    {
        if (m_AssemblyImages[index] == image)
            return static_cast<int32_t>(index);
    }
    return -1;
}

ScriptImage DurnexManager::AssemblyImageAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyImages.size())
        return nullptr;
    return m_AssemblyImages[static_cast<size_t>(index)];
}

void DurnexManager::AddScript(const DurnexScript& script)
{
    // The set holds instance ids, as a read set does: an object without an
    // id could never be found through it.
    const InstanceID id = script.GetInstanceID();
    if (id != 0)
        m_Scripts.insert(PPtr<DurnexScript>(id));
}

DurnexScript* DurnexManager::FindScriptForClass(ScriptClass klass)
{
    if (klass == nullptr)
        return nullptr;
    if (DurnexScript* script =
            FindScriptInSet(m_Scripts, [klass](DurnexScript& script) { return script.GetScriptClass() == klass; }))
        return script;
    DurnexScript* builtin = FindBuiltinScript(*this, ScriptClassName(klass));
    return builtin != nullptr && builtin->GetScriptClass() == klass ? builtin : nullptr;
}

DurnexScript* DurnexManager::FindScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    const std::string_view name(className);
    if (DurnexScript* script =
            FindScriptInSet(m_Scripts, [name](DurnexScript& script) { return script.ClassNameOfScript() == name; }))
        return script;
    DurnexScript* builtin = FindBuiltinScript(*this, className);
    return builtin != nullptr && builtin->ClassNameOfScript() == name ? builtin : nullptr;
}

template<class TransferFunction>
void DurnexManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kDurnexManagerLayoutVersion);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}
ORVEL_INSTANTIATE_TRANSFER(DurnexManager);

DurnexManager* DurnexManagerInstance()
{
    return dynamic_cast<DurnexManager*>(ManagerSlotAt(kDurnexManagerSlot));
}

ScriptClass GetEngineClass(const char* name, bool optional)
{
    return GetEngineClass(name, "OrvelEngine", optional);
}

ScriptClass GetEngineClass(const char* name, const char* nameSpace, bool optional)
{
    if (const DurnexManager* manager = DurnexManagerInstance())
        return manager->GetEngineClass(name, nameSpace, optional);
    if (!optional)
        LogMissingEngineClass(name);
    return nullptr;
}

ScriptClass FindScriptClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    const DurnexManager* manager = DurnexManagerInstance();
    return manager != nullptr ? manager->FindClassInAssemblies(assemblyName, nameSpace, name) : nullptr;
}
