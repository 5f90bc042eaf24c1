#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/AsyncOperation.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.Application: the running application as scripts see it:
// quitting, levels, platform facts, folders, URLs, the frame rate, the log
// handler, reachability and the user's authorization answers.
struct Application
{
    // message, stack trace, log type (0 error, 1 assert, 2 warning, 3 log, 4 exception)
    using LogHandler = Durnex::Delegate<void(Ref<System::String>, Ref<System::String>, int32_t)>;

    // The engine shuts down at the end of the frame; the request stands.
    static void Quit();
    // "" before any level has loaded.
    static Ref<System::String> get_loadedLevelName();
    // By name (index -1) or by build index. Null, with the level error
    // logged, when the build has no such level or the name holds a NUL.
    static Ref<AsyncOperation> LoadLevelAsync(Ref<System::String> name, int32_t index, bool additive, bool mustComplete);
    // Replaces the scene with the named level, without forcing completion.
    static Ref<AsyncOperation> LoadLevelAsync(Ref<System::String> name);
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    // "" when the platform has no such folder or it cannot be made.
    static Ref<System::String> get_persistentDataPath();
    static void OpenURL(Ref<System::String> url);
    static void set_targetFrameRate(int32_t rate);
    static int32_t get_internetReachability();
    static void ReplyToUserAuthorizationRequest(bool granted, bool unused);
    static void ReplyToUserAuthorizationRequest(bool granted);
    static int32_t GetUserAuthorizationRequestMode();

    // Every engine log entry reaches the handler, on the main thread; null
    // switches the engine's callback off. Logging from inside the handler
    // is dropped by the engine.
    static void SetLogHandler(Ref<LogHandler> handler);
    // Called by the engine by name for each log entry while a handler is set.
    static void CallLogCallback(Ref<System::String> message, Ref<System::String> stackTrace, int32_t type);

    static Ref<LogHandler> s_LogHandler;
};

void RegisterApplicationClass(Durnex::Image* image);
} // namespace OrvelEngine
