/*
 * Turns the application shell's plain C-style calls into calls on the engine's managers, player
 * loop and graphics device. Launch runs in stages: EngineSetCommandLine stores the arguments that
 * EngineStartWithoutGraphics hands to the script runtime, then EngineStartGraphics makes the
 * device whose frame statistics EngineLoadFirstScene begins. After that the shell drives frames,
 * input and pauses, with the player state deciding whether EngineRunFrame and EnginePollInput do
 * anything. The settings queries look their manager up on each call and fall back to a fixed
 * answer while it is absent, so they can be asked before the settings exist.
 */
#include "Runtime/Misc/EngineEntryPoints.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/ShellEvents.h"
#include "Runtime/Misc/TouchTable.h"
#include "Runtime/Graphics/GfxDeviceRendering.h"
#include "Runtime/Graphics/WebCamTexture.h"

namespace
{
// The process arguments, kept for the script runtime's start.
int32_t s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;

ScriptRuntimeStarter s_ScriptRuntimeStarter = nullptr;

constexpr int32_t kDefaultTargetFrameRate = 30;
constexpr int32_t kMaximumTargetFrameRate = 60;
constexpr int32_t kMaximumAntiAliasingSamples = 4;

// Does not return, so the start steps need no error path of their own: the code after a failed
// check runs only on success.
[[noreturn]] void ExitAfterStartupFailure(const char* reason)
{
    ConsolePrint("   %s\n", reason);
    std::exit(1);
}

// Without an input manager no quit is pending, so the frame loop keeps going. The network
// environment's quitRequested takes the opposite view and answers true in that case.
bool QuitWasRequested()
{
    const InputManager* input = InputManager::Get();
    return input != nullptr && input->IsQuitRequested();
}
} // namespace

void SetScriptRuntimeStarter(ScriptRuntimeStarter starter)
{
    s_ScriptRuntimeStarter = starter;
}

int32_t EngineSetCommandLine(int32_t argc, const char* const* argv)
{
    RuntimeInitialize();
    StoreProcessArguments(argc, argv);
    s_ArgumentCount = argc;
    s_Arguments = argv;
    return 1;
}

void EngineStartWithoutGraphics(const char* bundlePath)
{
    // A std::string must not be built from a null pointer, so a null path becomes an empty one.
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = JoinPath(bundle, "Data");
    const std::string managedFolder = JoinPath(dataFolder, "Managed");
    // The starter is read here, once per launch, so a replacement has to be set before this call
    // to take effect.
    const ScriptRuntimeStarter start = s_ScriptRuntimeStarter != nullptr ? s_ScriptRuntimeStarter : &StartScriptRuntime;
    if (!start(managedFolder.c_str(), dataFolder.c_str(), s_ArgumentCount, s_Arguments))
        ExitAfterStartupFailure(kScriptRuntimeStartFailedText);
    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        ExitAfterStartupFailure("engine intialization failed");
    if (const PlayerSettings* settings = PlayerSettings::Get())
        ApplyStartupOrientation(*settings);
}

void EngineStartGraphics()
{
    // The shell's choice of API has to be in place before the device is created on the next line.
    SetSelectedRenderingAPI(OrvelSelectedRenderingAPI());
    if (!InitializeGfxDevice())
        ExitAfterStartupFailure("gfx device intialization failed");
    OrvelNotifyGfxInited();
    if (!PlayerInitEngineGraphics())
        ExitAfterStartupFailure("gfx intialization failed");
    OrvelStartMotionSensors();
    InitInputStores();
}

void EngineLoadFirstScene()
{
    LoadFirstScene();
    if (GfxDevice* device = GetActiveGfxDevice())
        device->BeginFrameStats();
}

void EngineRunFrame()
{
    if (PlayerState() != kPlayerRunning)
        return;
    PlayerLoop();
    // Checked after the loop, so the frame in which a script asks to quit still completes.
    if (!QuitWasRequested())
        return;
    // The same two steps as EngineShutdown, which returns to its caller where this path ends the
    // process.
    ShutdownPlayer(true, true);
    RuntimeCleanupAtExit();
    std::exit(0);
}

void EngineRunFrameWhilePaused()
{
    // Neither the player state nor a quit request is looked at here, so a quit asked for during
    // this frame does not exit from this call.
    PlayerLoop();
}

void EngineSetFocus(int32_t focused)
{
    ApplyPlayerFocus(focused != 0);
}

void EnginePollInput()
{
    if (PlayerState() != kPlayerRunning)
        return;
    OrvelPollGyroAndMotion();
    EndInputFrame();
}

void EngineSetPaused(int32_t paused)
{
    // Any non-zero value pauses. Preferences are saved on resuming as well as on pausing.
    ChangePlayerState(paused != 0 ? kPlayerPaused : kPlayerRunning);
    PlayerPrefs::Save();
}

int32_t EngineIsPaused()
{
    // A 0 means only "not paused"; it does not prove that the player is running.
    return PlayerState() == kPlayerPaused ? 1 : 0;
}

void EngineShutdown()
{
    ShutdownPlayer(true, true);
    RuntimeCleanupAtExit();
}

int32_t EngineSupportsRenderingApi(int32_t api)
{
    const PlayerSettings* settings = PlayerSettings::Get();
    const int target = settings != nullptr ? settings->GetTargetIOSGraphics() : -1;
    // The target is the highest API value accepted: with a target of 2, api 1 and 2 give 1 and api
    // 3 gives 0. A target of -1, also used when there are no settings, accepts every value.
    return target == -1 || target >= api ? 1 : 0;
}

int32_t EngineTargetFrameRate()
{
    const int32_t rate = TargetFrameRate();
    if (rate <= 0)
        return kDefaultTargetFrameRate;
    // A rate of 45 stays 45, while 120 becomes 60.
    return std::min(rate, kMaximumTargetFrameRate);
}

int32_t EngineOrientationRequest()
{
    return GetIOSScreenState().requestedOrientation;
}

const char* EngineProductName()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr ? settings->GetProductName().c_str() : "";
}

int32_t EngineIsOrientationEnabled(int32_t orientationBit)
{
    const ScreenManager* screen = ScreenManager::Get();
    // Tests for overlap and reduces it to 0 or 1: with a mask of 5, bit 4 gives 1 and bit 2 gives
    // 0. An argument with several bits set gives 1 as soon as one of them is enabled.
    return screen != nullptr && (screen->GetAutorotationMask() & orientationBit) != 0 ? 1 : 0;
}

int32_t EngineUseOSAutorotation()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr && settings->GetUseOSAutorotation() ? 1 : 0;
}

int32_t EngineWants32BitColor()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr && settings->GetUse32BitDisplayBuffer() ? 1 : 0;
}

int32_t EngineWants24BitDepth()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr && settings->GetUse24BitDepthBuffer() ? 1 : 0;
}

int32_t EngineAntiAliasingSamples(int32_t defaultSamples)
{
    const QualitySettings* quality = QualitySettings::Get();
    const int32_t samples = quality != nullptr ? quality->GetCurrent().antiAliasing : defaultSamples;
    // The caller's default is clamped too: 8 becomes 4 and -1 becomes 0. Values inside the range
    // pass unchanged, including 3.
    return std::clamp(samples, 0, kMaximumAntiAliasingSamples);
}

int32_t EngineTargetResolutionSetting()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr ? settings->GetTargetResolution() : 0;
}

int32_t EngineAccelerometerFrequency()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr ? settings->GetAccelerometerFrequency() : 0;
}

void EngineAdBannerClicked(void*)
{
    RaiseShellEvent(kShellEventBannerClicked);
}

void EngineAdBannerLoaded(void*)
{
    RaiseShellEvent(kShellEventBannerLoaded);
}

void EngineInterstitialAdLoaded(void*)
{
    RaiseShellEvent(kShellEventInterstitialLoaded);
}

void EngineAskRenderingResolution(uint32_t width, uint32_t height)
{
    ConsolePrint("Requesting Resolution: %ux%u\n", width, height);
    // Without a screen manager the request is printed but then dropped.
    if (ScreenManager* screen = ScreenManager::Get())
        screen->QueueResolutionChange(static_cast<int>(width), static_cast<int>(height), true, -1);
}

void EngineRenderingResolution(uint32_t* width, uint32_t* height)
{
    const IOSScreenState& state = GetIOSScreenState();
    // Width and height fall back separately: a requested 1280x0 on a 2048x1536 screen gives
    // 1280x1536. A null pointer skips that dimension, so a caller can ask for just one.
    if (width != nullptr)
        *width = static_cast<uint32_t>(state.requestedWidth > 0 ? state.requestedWidth : state.screenWidth);
    if (height != nullptr)
        *height = static_cast<uint32_t>(state.requestedHeight > 0 ? state.requestedHeight : state.screenHeight);
}

void EngineGetSurfaceSize(uint32_t* width, uint32_t* height)
{
    const IOSScreenState& state = GetIOSScreenState();
    if (width != nullptr)
        *width = static_cast<uint32_t>(state.surfaceWidth);
    if (height != nullptr)
        *height = static_cast<uint32_t>(state.surfaceHeight);
}

void EngineSetSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int32_t orientation)
{
    SetIOSSurfaceSizeAndOrientation(static_cast<int>(width), static_cast<int>(height), orientation);
}

void EngineNotifyOrientationChanged()
{
    GfxDeviceFinishRendering();
}

int32_t EngineSelectedRenderingAPI()
{
    return OrvelSelectedRenderingAPI();
}

void EngineCaptureScreenshot()
{
    CompletePendingScreenshot();
}

void EngineCameraFrameArrived(uint64_t texture, void* captureRecord)
{
    // The cast is unchecked, so the pointer must really be a CameraCaptureRecord.
    WebCamTexture::OnCameraFrame(texture, static_cast<CameraCaptureRecord*>(captureRecord));
}

int32_t EngineIsScreenshotPending()
{
    return IsScreenshotPending() ? 1 : 0;
}

void* EngineActivateDisplay()
{
    return nullptr;
}
