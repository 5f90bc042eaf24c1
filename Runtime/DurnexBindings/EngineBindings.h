#pragma once

// Registration of the native bodies of the engine's script calls, one
// function per script class; each hands its calls to RegisterInternalCall
// under their manifest names.
void RegisterOrvelEngineVector3Bindings();
void RegisterOrvelEngineQuaternionBindings();
void RegisterOrvelEngineMatrix4x4Bindings();
void RegisterOrvelEngineBoundsBindings();

// Every class's registration above, in manifest order of the classes.
void RegisterEngineBindings();
