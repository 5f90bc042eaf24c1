/*
 * Gathers the registration functions of the separate binding files behind one call, so that a
 * caller needs no list of script classes of its own.
 */
#include "Runtime/DurnexBindings/EngineBindings.h"

void RegisterEngineBindings()
{
    // A function left out of this list still compiles and links, but its class's script calls then
    // go unregistered by this function.
    RegisterOrvelEngineBehaviourBindings();
    RegisterOrvelEngineBoundsBindings();
    RegisterOrvelEngineComponentBindings();
    RegisterOrvelEngineDurnexBehaviourBindings();
    RegisterOrvelEngineGameObjectBindings();
    RegisterOrvelEngineMatrix4x4Bindings();
    RegisterOrvelEngineObjectBindings();
    RegisterOrvelEngineQuaternionBindings();
    RegisterOrvelEngineTransformBindings();
    RegisterOrvelEngineVector3Bindings();
    RegisterOrvelEngineDebugBindings();
    RegisterOrvelEngineGizmosBindings();
    RegisterOrvelEngineLayerMaskBindings();
    RegisterOrvelEnginePlayerPrefsBindings();
    RegisterOrvelEngineRandomBindings();
    RegisterOrvelEngineResourcesBindings();
    RegisterOrvelEngineScriptableObjectBindings();
    RegisterOrvelEngineSystemInfoBindings();
    RegisterOrvelEngineUnhandledExceptionHandlerBindings();
    RegisterOrvelEngineAsyncOperationBindings();
    RegisterOrvelEngineTextAssetBindings();
}
