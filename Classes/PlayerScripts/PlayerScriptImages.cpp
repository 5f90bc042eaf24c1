/*
 * Starts the script runtime and then declares five further images, each a name paired with the
 * function that registers its classes. The start function is handed to the engine as a callback,
 * so it has to be installed before the engine starts its runtime. When the underlying start fails,
 * nothing is declared and the caller gets false.
 */
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Game/GameScriptImage.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

bool StartPlayerScriptRuntime(const char* managedFolder, const char* dataFolder, int32_t argumentCount,
                              const char* const* arguments)
{
    // The engine's image is declared by the start itself.
    if (!StartScriptRuntime(managedFolder, dataFolder, argumentCount, arguments))
        return false;
    DeclareScriptImage(kScriptUIImageName, &RegisterScriptUIScriptImage);
    DeclareScriptImage(kTouchUIImageName, &RegisterTouchUIScriptImage);
    DeclareScriptImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
    DeclareScriptImage(kGameImageName, &RegisterGameScriptImage);
    DeclareScriptImage(kGameProbeImageName, &RegisterGameProbeScriptImage);
    return true;
}

void InstallPlayerScriptImages()
{
    SetScriptRuntimeStarter(&StartPlayerScriptRuntime);
}
