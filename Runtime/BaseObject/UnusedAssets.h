#pragma once
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"

class Object;
namespace Durnex
{
struct ReachabilityPass;
}

// Destroys every object that nothing live refers to: a mark-and-sweep over
// the instance-id table run after a level load. Scene game objects and
// transforms are never collected; components of the scene, asset bundles,
// objects flagged to survive (hide flag 4) and the managers are the roots.
// With script references, whatever script statics and script behaviours
// reach also stays. Main thread only; prints what it unloaded and its timing.
void UnloadUnusedAssets(bool includeScriptReferences);

// The loading side closes the serialized files that no longer have loaded
// objects once the objects are gone (and prints its own line). Without an
// unloader installed no file is closed.
typedef void (*UnusedSerializedFilesUnloader)();
void SetUnusedSerializedFilesUnloader(UnusedSerializedFilesUnloader unloader);

// What the collection asks of the script layer for script behaviours
// (class 114). Without hooks, script references add nothing, a behaviour's
// references are found through its own remap transfer, and nothing is told
// before a behaviour is unloaded.
typedef void (*ScriptObjectsFound)(ScriptingObjectPtr* objects, int32_t count, void* userData);
typedef void (*ScriptWorldStep)();

struct UnusedAssetScriptHooks
{
    // Starts a walk over the script heap that reports the engine objects it
    // reaches, in batches of up to `batchCapacity`, with the world stopped
    // and restarted around each report; null when no script runtime runs.
    Durnex::ReachabilityPass* (*beginReachability)(int32_t batchCapacity, ScriptObjectsFound report, void* userData,
                                                   ScriptWorldStep onStop, ScriptWorldStep onRestart);
    // Walks from every script static, then ends a walk.
    void (*reachFromStatics)(Durnex::ReachabilityPass* pass);
    void (*endReachability)(Durnex::ReachabilityPass* pass);
    // The instance id of the behaviour's script asset (0 for none).
    InstanceID (*scriptIdOf)(Object& behaviour);
    // Walks from the behaviour's script object and from its running
    // coroutines' enumerators.
    void (*reachFromBehaviour)(Object& behaviour, Durnex::ReachabilityPass* pass);
    // Runs the behaviour's disable methods before it is destroyed.
    void (*prepareUnload)(Object& behaviour);
};
// The hooks are copied; null removes them.
void SetUnusedAssetScriptHooks(const UnusedAssetScriptHooks* hooks);
