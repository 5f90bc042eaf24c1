#include "Runtime/Durnex/CloneAndUnusedAssetHooks.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// The object model calls these only for objects whose class is a script
// behaviour's (114 or derived).
DurnexBehaviour& AsKnownDurnexBehaviour(Object& object)
{
    return static_cast<DurnexBehaviour&>(object);
}

void BindCloneShell(Object& shell, Object& source)
{
    AsKnownDurnexBehaviour(shell).CopyScriptFrom(AsKnownDurnexBehaviour(source));
}

// The walk keeps to instances of the engine's object class.
ScriptReachabilityPass* BeginReachability(int32_t batchCapacity, ScriptObjectsFound report, void* userData,
                                          ScriptWorldStep onStop, ScriptWorldStep onRestart)
{
    ScriptingManager* manager = ScriptingManagerInstance();
    ScriptClass engineObject = manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
    if (engineObject == nullptr || !IsScriptingRuntimeStarted())
        return nullptr;
    return BeginScriptReachability(engineObject, batchCapacity, report, userData, onStop, onRestart);
}

InstanceID ScriptIdOf(Object& behaviour)
{
    return AsKnownDurnexBehaviour(behaviour).GetScriptId();
}

void ReachFromBehaviour(Object& object, ScriptReachabilityPass* pass)
{
    DurnexBehaviour& behaviour = AsKnownDurnexBehaviour(object);
    if (ScriptingObjectPtr instance = behaviour.GetInstance())
        ScriptReachabilityFromRoot(pass, instance);
    const CoroutineList& coroutines = behaviour.GetCoroutines();
    for (Coroutine* coroutine = coroutines.First(); coroutine != nullptr; coroutine = coroutines.Next(*coroutine))
    {
        if (coroutine->enumerator != nullptr)
            ScriptReachabilityFromRoot(pass, coroutine->enumerator);
    }
}

// OnDisable, then OnDisableINTERNAL while the script object still exists;
// only the two script kinds that have them.
void PrepareUnload(Object& object)
{
    DurnexBehaviour& behaviour = AsKnownDurnexBehaviour(object);
    const int32_t type = behaviour.GetScriptType();
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr || behaviour.GetScriptClass() == nullptr ||
        (type != kScriptTypeBehaviour && type != kScriptTypeScriptableObject))
        return;
    behaviour.CallMethod(kSlotOnDisable);
    // OnDisable may have destroyed the behaviour: only the script object it
    // had can tell, without touching the behaviour.
    if (GetScriptObjectNativePtr(instance) != nullptr)
        behaviour.CallMethod(kSlotOnDisableInternal);
}
} // namespace

void InstallCloneAndUnusedAssetHooks()
{
    SetCloneScriptBinder(&BindCloneShell);
    UnusedAssetScriptHooks hooks = {};
    hooks.beginReachability = &BeginReachability;
    hooks.reachFromStatics = &ScriptReachabilityFromStatics;
    hooks.endReachability = &EndScriptReachability;
    hooks.scriptIdOf = &ScriptIdOf;
    hooks.reachFromBehaviour = &ReachFromBehaviour;
    hooks.prepareUnload = &PrepareUnload;
    SetUnusedAssetScriptHooks(&hooks);
}
