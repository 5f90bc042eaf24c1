#include "Runtime/BaseObject/ModuleLoopHooks.h"
#include "Runtime/Core/Utilities.h"

namespace
{
ModuleLoopHooks s_Hooks = {};

// The modules that filled the slots are gone with the engine.
void EmptyEveryHook()
{
    s_Hooks = ModuleLoopHooks{};
}
RegisterStartupShutdown s_RegisterHookReset(nullptr, &EmptyEveryHook, 0);
} // namespace

ModuleLoopHooks& GetModuleLoopHooks()
{
    return s_Hooks;
}
