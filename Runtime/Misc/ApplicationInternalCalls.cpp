// Native bodies of the OrvelEngine.Application script calls. Most forward to
// the player: the input manager's quit request, the level loader, the
// player loop's frame rate, the logger and the platform's folders.
#include "Runtime/Misc/ApplicationInternalCalls.h"
#include <string>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ScriptHandleField.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/UserAuthorization.h"

namespace
{
// Whole, NULs included, so that a name holding one can be refused.
std::string Utf8OrEmpty(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::string();
    const EngineString utf8 = ScriptStringToUtf8(text);
    return std::string(utf8.c_str(), utf8.size());
}

// The name as a log line shows it, each NUL written as \0.
std::string LevelNameForLog(const std::string& name)
{
    std::string shown;
    for (char c : name)
    {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

void Application_Quit()
{
    // Once asked, the quit stands: nothing clears the request.
    if (InputManager* manager = InputManager::Get())
        manager->RequestQuit();
}

ScriptingStringPtr Application_get_loadedLevelName()
{
    return NewScriptString(LoadedLevelName().c_str());
}

ScriptingObjectPtr Application_LoadLevelAsync(ScriptingStringPtr name, int32_t index, bool additive, bool mustComplete)
{
    const std::string levelName = Utf8OrEmpty(name);
    // Cut at a NUL, the name would pick another level than the one the
    // script named: nothing is loaded, and the script gets null as for a
    // level the build does not have.
    if (levelName.find('\0') != std::string::npos)
    {
        ErrorString("Level '" + LevelNameForLog(levelName) +
                    "' couldn't be loaded because its name holds a NUL character.");
        return nullptr;
    }
    std::string levelFile, sharedAssetsFile;
    int32_t resolvedIndex = -1;
    // The resolver logs why a level cannot be found.
    if (!ResolveLevelFiles(levelName, index, levelFile, sharedAssetsFile, resolvedIndex))
        return nullptr;
    ScriptingManager* scripting = ScriptingManagerInstance();
    ScriptClass operationClass = scripting != nullptr ? scripting->GetCommonClasses().asyncOperation : nullptr;
    ORVEL_GUARD(operationClass != nullptr,
                "Cannot load the level \"" + levelName + "\": the script class AsyncOperation is missing.", nullptr);
    ScriptingObjectPtr handle = NewScriptObject(operationClass);
    if (handle == nullptr)
        return nullptr;
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreateAndQueue(levelFile, sharedAssetsFile, resolvedIndex,
                                              additive ? LevelLoadMode::kAdditive : LevelLoadMode::kReplace, mustComplete);
    // The script object owns the caller's reference; its finalizer drops it.
    ScriptHandleField<AsyncOperation>(handle) = operation;
    return handle;
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

bool Application_get_isEditor()
{
    return false;
}

int32_t Application_get_platform()
{
    return PlayerPlatformCode();
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    return NewScriptString(PersistentDataPath().c_str());
}

void Application_OpenURL(ScriptingStringPtr url)
{
    // Whole, NULs included: a URL cut short at one would open another page.
    const EngineString text = ScriptStringToUtf8(url);
    OpenSystemURL(std::string(text.c_str(), text.size()));
}

void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

void DeliverLogEntry(const char* message, const char* stackTrace, LogKind kind)
{
    DeliverLogEntryToScripts(message, stackTrace, static_cast<int>(kind));
}

void Application_SetLogCallbackDefined(bool defined, bool anyThread)
{
    // Script code runs on the main thread only: a callback on a logging
    // thread would run it beside the main thread.
    if (anyThread)
        WarningString("A script log handler cannot run on other threads: it is called on the main thread only.");
    SetScriptLogCallback(defined ? &DeliverLogEntry : nullptr, false);
}

int32_t Application_get_internetReachability()
{
    return GetInternetReachability();
}

// The user-authorization answers go to the one global request record.
void Application_ReplyToUserAuthorizationRequest(bool allow, bool secondFlag)
{
    GetUserAuthorizationRecord().Reply(allow, secondFlag);
}

int32_t Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationRecord().requestedModes;
}
} // namespace

void DeliverLogEntryToScripts(const char* message, const char* stackTrace, int logType)
{
    ScriptingManager* scripting = ScriptingManagerInstance();
    if (scripting == nullptr)
        return;
    ScriptMethodRef method = scripting->GetCommonClasses().callLogCallback;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.PushString(message);
    invocation.arguments.PushString(stackTrace);
    invocation.arguments.PushInt(logType);
    invocation.Call();
}

void RegisterApplicationInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Application::Quit", &Application_Quit);
    RegisterInternalCall("OrvelEngine.Application::get_loadedLevelName",
                         &Application_get_loadedLevelName);
    RegisterInternalCall("OrvelEngine.Application::LoadLevelAsync", &Application_LoadLevelAsync);
    RegisterInternalCall("OrvelEngine.Application::get_isPlaying", &Application_get_isPlaying);
    RegisterInternalCall("OrvelEngine.Application::get_isEditor", &Application_get_isEditor);
    RegisterInternalCall("OrvelEngine.Application::get_platform", &Application_get_platform);
    RegisterInternalCall("OrvelEngine.Application::get_persistentDataPath",
                         &Application_get_persistentDataPath);
    RegisterInternalCall("OrvelEngine.Application::OpenURL", &Application_OpenURL);
    RegisterInternalCall("OrvelEngine.Application::set_targetFrameRate",
                         &Application_set_targetFrameRate);
    RegisterInternalCall("OrvelEngine.Application::SetLogCallbackDefined",
                         &Application_SetLogCallbackDefined);
    RegisterInternalCall("OrvelEngine.Application::get_internetReachability",
                         &Application_get_internetReachability);
    RegisterInternalCall("OrvelEngine.Application::ReplyToUserAuthorizationRequest",
                         &Application_ReplyToUserAuthorizationRequest);
    RegisterInternalCall("OrvelEngine.Application::GetUserAuthorizationRequestMode_Internal",
                         &Application_GetUserAuthorizationRequestMode_Internal);
}
