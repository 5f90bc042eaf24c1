#pragma once
// The script calls of a kit test's own engine start: the engine's and the
// player's native bodies, then the switches of the test doubles linked in
// (SwitchedInternalCall.h), as every start of EngineScriptStartup installs
// them. A script call resolves its body once per process, so every start
// that may make a call first installs the switches.
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

inline void RegisterKitTestInternalCalls()
{
    RegisterEngineInternalCalls();
    RegisterPlayerInternalCalls();
    InternalCallSwitches::InstallAll();
}
