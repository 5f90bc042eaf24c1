#pragma once

class GameObject;
class Object;

// Registration of the native bodies of the engine's script calls, one
// function per script class; each hands its calls to RegisterInternalCall
// under their manifest names.
void RegisterOrvelEngineVector3Bindings();
void RegisterOrvelEngineQuaternionBindings();
void RegisterOrvelEngineMatrix4x4Bindings();
void RegisterOrvelEngineBoundsBindings();
void RegisterOrvelEngineObjectBindings();
void RegisterOrvelEngineComponentBindings();
void RegisterOrvelEngineGameObjectBindings();
void RegisterOrvelEngineTransformBindings();
void RegisterOrvelEngineBehaviourBindings();
void RegisterOrvelEngineDebugBindings();
void RegisterOrvelEngineGizmosBindings();
void RegisterOrvelEngineLayerMaskBindings();
void RegisterOrvelEnginePlayerPrefsBindings();
void RegisterOrvelEngineRandomBindings();
void RegisterOrvelEngineResourcesBindings();
void RegisterOrvelEngineScriptableObjectBindings();
void RegisterOrvelEngineSystemInfoBindings();
void RegisterOrvelEngineUnhandledExceptionHandlerBindings();
void RegisterOrvelEngineDurnexBehaviourBindings();
void RegisterOrvelEngineAsyncOperationBindings();
void RegisterOrvelEngineTextAssetBindings();

// Every class's registration above, in manifest order of the classes.
void RegisterEngineBindings();

// Services of modules built above the bindings, installed by the player
// before scripts run. Without one, the call that needs it does nothing
// (DontDestroyOnLoad) or answers null (CreatePrimitive).
// Adds the object to the set that survives scene loads.
typedef void (*KeepAcrossSceneLoadsFunction)(Object* object);
void SetKeepAcrossSceneLoadsFunction(KeepAcrossSceneLoadsFunction function);
// A new game object of the built-in shape, or null for an unknown kind.
typedef GameObject* (*BuildPrimitiveFunction)(int kind);
void SetBuildPrimitiveFunction(BuildPrimitiveFunction function);
