/*
 * Fills the game services script image with its classes and connects the game-service package to
 * the engine: messages go to the engine's queue, pauses to its pause entry point. Release resets
 * the package.
 */
#include "GameServices/GameServicesScriptImage.h"
#include "GameServices/AchievementReporter.h"
#include "GameServices/GameCenterManager.h"
#include "GameServices/GameServiceManagerBase.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/NativeMessageQueue.h"

void RegisterGameServicesScriptImage(Durnex::Image* image)
{
    // The engine image is opened first because the next line finds DurnexBehaviour in it, the base
    // handed to the component classes below.
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::Class* durnexBehaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    GameCenter::RegisterGameCenterRecordClasses(image);
    GameCenter::RegisterGameCenterManagerClasses(image, durnexBehaviour);
    RegisterAchievementReporterClass(image, durnexBehaviour);
}

void InstallGameServicesHost()
{
    GameServiceHost host;
    host.sendMessage = &EngineSendMessage;
    host.setEnginePaused = &EngineSetPaused;
    SetGameServiceHost(host);
}

void ReleaseGameServicesHost()
{
    ResetGameServicePackage();
}
