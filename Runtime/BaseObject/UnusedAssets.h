#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"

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
struct UnusedAssetScriptHooks
{
    // The script class whose instances are engine objects (the filter of
    // the reachability walk).
    Durnex::Class* (*engineObjectClass)();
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
