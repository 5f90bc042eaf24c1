/*
 * Runs one start-up step over the registered modules, in the order they sit in the registry. Both
 * public passes hand RunSteps a pointer to the ModuleEntry member they want, so they share a
 * single loop. Whichever pass comes first finds the registry empty and fills it.
 */
#include "Runtime/BaseObject/ModuleRegistry.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UserAuthorizationInternalCalls.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/UI/CanvasModule.h"

namespace
{
void RunSteps(ModuleStep ModuleEntry::*step)
{
    // Filled on demand, so neither pass needs the other to have run before it, and the second pass
    // does not register the modules again.
    if (ModuleRegistry::GetModuleCount() == 0)
        RegisterAllModules();
    for (int i = 0; i < ModuleRegistry::GetModuleCount(); ++i)
    {
        // A module without this step has null there and is passed over.
        if (ModuleStep callback = ModuleRegistry::GetModule(i)->*step)
            callback();
    }
}
} // namespace

void ModuleRegistry::RunClassRegistrations()
{
    RunSteps(&ModuleEntry::classRegistration);
}

void ModuleRegistry::RunInternalCallRegistrations()
{
    // The player's own script calls ride with the modules' step: the
    // bridge's start-up reaches the player only through this list.
    RegisterTimeInternalCalls();
    RegisterInputInternalCalls();
    RegisterUserAuthorizationInternalCalls();
    RunSteps(&ModuleEntry::internalCallRegistration);
}

void RegisterAllModules()
{
    RegisterNavigationModule();
    RegisterAnimationModule();
    RegisterPhysicsModule();
    RegisterTerrainModule();
    RegisterPhysics2DModule();
    RegisterAudioModule();
    RegisterCanvasModule();
    InstallPlayerStandIns();
}
