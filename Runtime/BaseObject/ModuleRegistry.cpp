/*
 * Keeps the modules' start-up steps in a fixed table and runs one kind of step over it in the
 * order the entries were added. Both runs first fill an empty table through the player's installed
 * step, so InstallPlayerSteps has to come before them; otherwise they find no modules and do
 * nothing.
 */
#include "Runtime/BaseObject/ModuleRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Filled at start-up, emptied at shutdown. Plain zero-initialised data: it
// needs no start-up step.
ModuleEntry s_Modules[ModuleRegistry::kMaxModules];
int s_ModuleCount = 0;
ModuleStep s_AddPlayerModules = nullptr;
ModuleStep s_PlayerInternalCalls = nullptr;

RegisterStartupShutdown s_RegisterModuleTableReset(nullptr, &ModuleRegistry::RemoveAllModules, 0);
void RunSteps(ModuleStep ModuleEntry::*step)
{
    if (s_ModuleCount == 0 && s_AddPlayerModules != nullptr)
        s_AddPlayerModules();
    for (int i = 0; i < s_ModuleCount; ++i)
    {
        if (ModuleStep callback = s_Modules[i].*step)
            callback();
    }
}
} // namespace

void ModuleRegistry::InstallPlayerSteps(ModuleStep addModules, ModuleStep playerInternalCalls)
{
    s_AddPlayerModules = addModules;
    s_PlayerInternalCalls = playerInternalCalls;
}

void ModuleRegistry::RunClassRegistrations()
{
    RunSteps(&ModuleEntry::classRegistration);
}

void ModuleRegistry::RunInternalCallRegistrations()
{
    // Runs ahead of the modules' own steps, and even before the table is filled if this is the
    // first run.
    if (s_PlayerInternalCalls != nullptr)
        s_PlayerInternalCalls();
    RunSteps(&ModuleEntry::internalCallRegistration);
}

void ModuleRegistry::AddModule(ModuleStep classRegistration, ModuleStep internalCallRegistration)
{
    ORVEL_GUARD(s_ModuleCount < kMaxModules, "The module registry is full: a module beyond the tenth is not added");
    s_Modules[s_ModuleCount] = ModuleEntry{classRegistration, internalCallRegistration};
    ++s_ModuleCount;
}

void ModuleRegistry::RemoveAllModules()
{
    // Old entries stay in the array, but the count hides them and the next AddModule overwrites
    // from slot 0. The installed steps go too, so another start must install them again.
    s_ModuleCount = 0;
    s_AddPlayerModules = nullptr;
    s_PlayerInternalCalls = nullptr;
}

int ModuleRegistry::GetModuleCount()
{
    return s_ModuleCount;
}

const ModuleEntry* ModuleRegistry::GetModule(int index)
{
    if (index < 0 || index >= s_ModuleCount)
        return nullptr;
    return &s_Modules[index];
}
