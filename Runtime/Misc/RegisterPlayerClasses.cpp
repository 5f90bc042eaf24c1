#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnbuiltClassFieldRenames.h"
#include "Runtime/Network/NetworkClasses.h"
#include "Runtime/Particles/ParticlesClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Text/TextClasses.h"

namespace
{
// Linked wherever the player's classes are: every start of the engine tells
// the module registry (which the shutdown empties) about the player's
// modules before either of its runs can start.
RegisterStartupShutdown s_InstallPlayerModuleSteps(&InstallPlayerModuleSteps, nullptr, 0);
} // namespace

void RegisterPlayerClasses()
{
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterTextClasses();
    RegisterIMGUIClasses();
    RegisterStreamingClasses();
    RegisterParticlesClasses();
    RegisterNetworkClasses();
    // The player's own classes.
    TimeManager::RegisterClassCallbacks();
    InputManager::RegisterClassCallbacks();
    QualitySettings::RegisterClassCallbacks();
    PlayerSettings::RegisterClassCallbacks();

    RegisterUnbuiltClassFieldRenames();

    ModuleRegistry::RunClassRegistrations();
}
