#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GfxDeviceRendering.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/GfxDeviceStatus.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/IMGUI/GUIPlayerHooks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Durnex/BuiltinScriptFinder.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Streaming/UserAuthorization.h"
#include "Runtime/Misc/DestroyEveryObject.h"
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyState.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Streaming/WebStream.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
// Main thread only.
bool s_GraphicsInitialized = false;

void GUIScreenSize(int& width, int& height)
{
    const ScreenManager* screen = ScreenManager::Get();
    width = screen != nullptr ? screen->ScreenWidth() : 0;
    height = screen != nullptr ? screen->ScreenHeight() : 0;
}

bool MouseHiddenFromGUI()
{
    const ScreenManager* screen = ScreenManager::Get();
    return screen != nullptr && screen->IsMouseHiddenFromGUI();
}

void ClearInputResetRequest()
{
    if (InputManager* input = InputManager::Get())
        input->SetInputResetRequested(false);
}

// The built-in resource file's script of that name, read on first use.
DurnexScript* FindBuiltinScriptResource(const char* className)
{
    return static_cast<DurnexScript*>(FindBuiltinResource(DurnexScript::kClassID, className));
}

// A replacing scene load destroys the free temporary render textures the
// old scene left (their sizes may never be asked for again) and has the
// device forget the state it cached.
void DestroyFreeTempRenderTextures()
{
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->CollectUnused(0);
}

void InvalidateGraphicsState()
{
    if (GfxDevice* device = GetActiveGfxDevice())
        device->InvalidateState();
}

DurnexBehaviour* UserAuthorizationDialog()
{
    Component* dialog = UpdateUserAuthorizationDialog(GetUserAuthorizationRecord());
    return dialog != nullptr && dialog->GetClassID() == DurnexBehaviour::kClassID ? static_cast<DurnexBehaviour*>(dialog)
                                                                                : nullptr;
}

} // namespace

void InstallPlayerGUIHooks()
{
    GUIPlayerHooks hooks;
    hooks.screenSize = &GUIScreenSize;
    hooks.mouseHiddenFromGUI = &MouseHiddenFromGUI;
    hooks.clearInputResetRequest = &ClearInputResetRequest;
    hooks.userAuthorizationDialog = &UserAuthorizationDialog;
    SetGUIPlayerHooks(hooks);
}

namespace
{
// What the network manager reads of the player: the real time of the send
// timer and whether a quit still stands (no input manager: it does).
void InstallPlayerNetworkEnvironment()
{
    NetworkEnvironment environment;
    environment.realtimeSinceStart = [] {
        const TimeManager* time = TimeManager::Get();
        return time != nullptr ? time->GetRealtimeSinceStart() : static_cast<double>(NetPeer::GetTimeMs()) / 1000.0;
    };
    environment.quitRequested = [] {
        const InputManager* input = InputManager::Get();
        return input == nullptr || input->IsQuitRequested();
    };
    SetNetworkEnvironment(environment);
}
} // namespace

bool InitializeEngine()
{
    RecordMainThread();
    RegisterPlayerClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CreateTempRenderTexturePool();
    CreateScreenManager();
    CreateGUIState();
    InstallPlayerGUIHooks();
    InstallPlayerRenderEnvironment();
    InstallPlayerNetworkEnvironment();
    // What a replacing scene load lets go of the old scene.
    SceneRefreshSteps& refresh = GetSceneRefreshSteps();
    refresh.clearCachedTextMeshes = &TextLayoutCache::Clear;
    refresh.destroyFreeTemporaryRenderTextures = &DestroyFreeTempRenderTextures;
    refresh.invalidateGraphicsState = &InvalidateGraphicsState;
    CallAllClassInits();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    ConsolePrint("Initialize engine version: %s\n", kEngineVersionString);
    StartJobScheduler();
    InitGlobalShaderProperties();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    if (BuiltinResources* builtins = BuiltinResourcesInstance())
        builtins->RegisterAll();
    Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
    SetBuiltinFontFinder(&FindBuiltinResource);
    SetBuiltinScriptFinder(&FindBuiltinScriptResource);
    // The built-in "Arial.ttf" is the GUI's font until a skin or script sets one.
    GUIStyle::SetDefaultFont(nullptr);
    Shader::GetErrorShader();
    // The textures behind the device's built-in names are uploaded to it:
    // without a device there is nothing to make them on.
    if (GfxDeviceExists())
        InitBuiltinTextures();
    // A device that lost its GL objects lets the render textures go; their
    // owners make them again on next use.
    GraphicsResourceReloaders reloaders;
    reloaders.releaseRenderTextures = &ReleaseAllRenderTextures;
    SetGraphicsResourceReloaders(reloaders);
    // Marked first: a callback that starts graphics again finds it done.
    s_GraphicsInitialized = true;
    GetGlobalCallbacks()[kGraphicsInitializedCallbacks].Invoke();
    return true;
}

void ShutDownEngineServices()
{
    if (GfxDeviceExists())
        GfxDeviceFinishRendering();
    TextLayoutCache::Clear();
    GUIStyle::ForgetDefaultFonts();
    ShutdownWebStreams();
    // Before every object goes: a later start makes them anew.
    CleanupBuiltinTextures();
    SetGraphicsResourceReloaders(GraphicsResourceReloaders());
    DestroyEveryObject();
    // The class clean-ups, the manager slots' classes and the message
    // numbering (the message list itself stays for a later start).
    ShutdownObjectWorld();
    ReleaseGlobalShaderProperties();
    Shader::ForgetErrorShader();
    Shader::SetBuiltinResourceFinder(nullptr);
    SetBuiltinFontFinder(nullptr);
    SetBuiltinScriptFinder(nullptr);
    DestroyTempRenderTexturePool();
    DestroyGUIState();
    SetGUIPlayerHooks(GUIPlayerHooks());
    StopJobScheduler();
    DestroyScreenManager();
    SceneRefreshSteps& refresh = GetSceneRefreshSteps();
    if (refresh.clearCachedTextMeshes == &TextLayoutCache::Clear)
        refresh.clearCachedTextMeshes = nullptr;
    if (refresh.destroyFreeTemporaryRenderTextures == &DestroyFreeTempRenderTextures)
        refresh.destroyFreeTemporaryRenderTextures = nullptr;
    if (refresh.invalidateGraphicsState == &InvalidateGraphicsState)
        refresh.invalidateGraphicsState = nullptr;
    ClearLogHandlers();
    s_GraphicsInitialized = false;
}
