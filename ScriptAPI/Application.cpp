/*
 * Gives scripts their static view of the running application, mostly by forwarding each call to an
 * engine function through a call slot. Log delivery is the part with state: SetLogHandler stores
 * the delegate in s_LogHandler and tells the engine whether to call back, and CallLogCallback
 * later passes each entry to that delegate. RegisterApplicationClass publishes the methods and the
 * handler field under their script names, keeping the engine-facing overloads private.
 */
#include "ScriptAPI/Application.h"
#include <atomic>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
using System::String;

// One handler for the whole application: setting a new one replaces the old, and the two are not
// combined.
Ref<Application::LogHandler> Application::s_LogHandler;

namespace
{
// None of these slots takes a receiver, because the script class is static; the arguments start
// with the first script parameter.
SCRIPT_CALL_SLOT ScriptCall<void()> s_Quit("OrvelEngine.Application::Quit()");
SCRIPT_CALL_SLOT ScriptCall<String*()> s_LoadedLevelName("OrvelEngine.Application::get_loadedLevelName()");
// Two booleans stand side by side, additive and then mustComplete, so swapping them at the call
// would compile unnoticed.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(String*, int32_t, bool, bool)> s_LoadLevelAsync(
    "OrvelEngine.Application::LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_IsPlaying("OrvelEngine.Application::get_isPlaying()");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_IsEditor("OrvelEngine.Application::get_isEditor()");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_Platform("OrvelEngine.Application::get_platform()");
SCRIPT_CALL_SLOT ScriptCall<String*()> s_PersistentDataPath("OrvelEngine.Application::get_persistentDataPath()");
SCRIPT_CALL_SLOT ScriptCall<void(String*)> s_OpenURL("OrvelEngine.Application::OpenURL(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetTargetFrameRate("OrvelEngine.Application::set_targetFrameRate(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(bool, bool)> s_SetLogCallbackDefined(
    "OrvelEngine.Application::SetLogCallbackDefined(System.Boolean,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_InternetReachability("OrvelEngine.Application::get_internetReachability()");
SCRIPT_CALL_SLOT ScriptCall<void(bool, bool)> s_ReplyToUserAuthorizationRequest(
    "OrvelEngine.Application::ReplyToUserAuthorizationRequest(System.Boolean,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetUserAuthorizationRequestMode(
    "OrvelEngine.Application::GetUserAuthorizationRequestMode_Internal()");
} // namespace

void Application::Quit() { s_Quit(); }
Ref<String> Application::get_loadedLevelName() { return Ref<String>(s_LoadedLevelName()); }

Ref<AsyncOperation> Application::LoadLevelAsync(Ref<String> name, int32_t index, bool additive, bool mustComplete)
{
    // The slot returns a plain object and static_cast does no check at run time, so this relies on
    // the engine returning an AsyncOperation or null. Null passes through as a null reference.
    return Ref<AsyncOperation>(static_cast<AsyncOperation*>(s_LoadLevelAsync(name.Get(), index, additive, mustComplete)));
}

Ref<AsyncOperation> Application::LoadLevelAsync(Ref<String> name)
{
    return LoadLevelAsync(name, -1, false, true);
}

bool Application::get_isPlaying() { return s_IsPlaying(); }
bool Application::get_isEditor() { return s_IsEditor(); }
int32_t Application::get_platform() { return s_Platform(); }
Ref<String> Application::get_persistentDataPath() { return Ref<String>(s_PersistentDataPath()); }
void Application::OpenURL(Ref<String> url) { s_OpenURL(url.Get()); }
void Application::set_targetFrameRate(int32_t rate) { s_SetTargetFrameRate(rate); }
int32_t Application::get_internetReachability() { return s_InternetReachability(); }
// Both values go to the engine, the second one too, whatever its name says.
void Application::ReplyToUserAuthorizationRequest(bool granted, bool unused) { s_ReplyToUserAuthorizationRequest(granted, unused); }
// The overload scripts can call; it fixes the second value at false, and the two-value form is
// registered as private.
void Application::ReplyToUserAuthorizationRequest(bool granted) { ReplyToUserAuthorizationRequest(granted, false); }
int32_t Application::GetUserAuthorizationRequestMode() { return s_GetUserAuthorizationRequestMode(); }

// The field is written before the engine is told, so a callback that follows the switch-on finds
// the new handler. When null is set, the field is already empty while the engine is being switched
// off, and CallLogCallback ignores an entry arriving in between.
void Application::SetLogHandler(Ref<LogHandler> handler)
{
    // Orders earlier writes, such as those that built the handler, ahead of the store below;
    // CallLogCallback has the matching fence after its load.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    s_LogHandler = handler;
    // false: the engine calls back on the main thread only.
    s_SetLogCallbackDefined(handler.Get() != nullptr, false);
}

void Application::CallLogCallback(Ref<String> message, Ref<String> stackTrace, int32_t type)
{
    // The field is read once into a local, so the delegate tested for null is the one invoked,
    // even if the handler itself calls SetLogHandler.
    Ref<LogHandler> handler = s_LogHandler;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (handler.Get() != nullptr)
        handler->Invoke(message, stackTrace, type);
}

// LoadLevelAsync and ReplyToUserAuthorizationRequest are overloaded, so their bare addresses are
// ambiguous as template arguments. The function pointer aliases pick one overload each and must
// follow any change to its signature.
void RegisterApplicationClass(Durnex::Image* image)
{
    using namespace Durnex;
    using ByNameIndex = Ref<AsyncOperation> (*)(Ref<String>, int32_t, bool, bool);
    using ByName = Ref<AsyncOperation> (*)(Ref<String>);
    using ReplyBoth = void (*)(bool, bool);
    using Reply = void (*)(bool);
    // The engine finds CallLogCallback by its name, so that string has to stay as it is even
    // though scripts cannot call the method.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Application")
        .StaticField("s_LogHandler", &Application::s_LogHandler, {.flags = kFieldPrivate})
        .Method<&Application::Quit>("Quit")
        .Method<&Application::get_loadedLevelName>("get_loadedLevelName")
        .Method<static_cast<ByNameIndex>(&Application::LoadLevelAsync)>("LoadLevelAsync", {.flags = kMethodPrivate})
        .Method<static_cast<ByName>(&Application::LoadLevelAsync)>("LoadLevelAsync")
        .Method<&Application::get_isPlaying>("get_isPlaying")
        .Method<&Application::get_isEditor>("get_isEditor")
        .Method<&Application::get_platform>("get_platform")
        .Method<&Application::get_persistentDataPath>("get_persistentDataPath")
        .Method<&Application::OpenURL>("OpenURL")
        .Method<&Application::set_targetFrameRate>("set_targetFrameRate")
        .Method<&Application::get_internetReachability>("get_internetReachability")
        .Method<static_cast<ReplyBoth>(&Application::ReplyToUserAuthorizationRequest)>("ReplyToUserAuthorizationRequest",
                                                                                        {.flags = kMethodPrivate})
        .Method<static_cast<Reply>(&Application::ReplyToUserAuthorizationRequest)>("ReplyToUserAuthorizationRequest")
        .Method<&Application::GetUserAuthorizationRequestMode>("GetUserAuthorizationRequestMode")
        .Method<&Application::SetLogHandler>("SetLogHandler")
        .Method<&Application::CallLogCallback>("CallLogCallback", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
