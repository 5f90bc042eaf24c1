#pragma once
#include <cstdint>

// The engine's entry points for the application shell: plain functions,
// booleans as 32-bit integers (0 or 1; any non-zero argument counts as
// true), strings as NUL-terminated UTF-8. The shell calls them on the main
// thread in the order its launch, frame, pause and quit steps give.

// ---- Life cycle, frame and pause --------------------------------------------
// Records the calling thread as the main thread, runs the engine's start-up
// callbacks and keeps the process arguments (which must outlive the
// engine). Returns 1.
int32_t EngineSetCommandLine(int32_t argc, const char* const* argv);
// Data folder, script runtime, the first start-up phase, the initial screen
// orientation. On failure prints the reason and exits with status 1.
void EngineStartWithoutGraphics(const char* bundlePath);
// The graphics device, the shell's surfaces, the second start-up phase,
// motion sensors and input stores. On failure exits with status 1.
void EngineStartGraphics();
// The level managers and the first scene, then the device's frame timer.
void EngineLoadFirstScene();
// One frame while running; a quit the scripts asked for then takes the
// engine down and exits with status 0.
void EngineRunFrame();
// One frame whatever the state (once, when the application resigns).
void EngineRunFrameWhilePaused();
void EngineSetFocus(int32_t focused);
// While running: the shell's motion values, then the input stores' end of
// frame.
void EnginePollInput();
void EngineSetPaused(int32_t paused);
int32_t EngineIsPaused();
void EngineShutdown();

// How the launch starts the script runtime: StartScriptRuntime unless
// replaced (null goes back to it).
typedef bool (*ScriptRuntimeStarter)(const char* managedFolder, const char* dataFolder, int32_t argumentCount,
                                     const char* const* arguments);
void SetScriptRuntimeStarter(ScriptRuntimeStarter starter);

// ---- Settings queries -------------------------------------------------------
int32_t EngineSupportsRenderingApi(int32_t api);
// 30 for a script rate of 0 or less, else the rate capped at 60.
int32_t EngineTargetFrameRate();
int32_t EngineOrientationRequest();
int32_t EngineIsOrientationEnabled(int32_t orientationBit);
int32_t EngineUseOSAutorotation();
int32_t EngineWants32BitColor();
int32_t EngineWants24BitDepth();
// The current quality level's multisample count (the default without
// QualitySettings), clamped to 0..4.
int32_t EngineAntiAliasingSamples(int32_t defaultSamples);
int32_t EngineTargetResolutionSetting();
int32_t EngineAccelerometerFrequency();

// ---- Ads --------------------------------------------------------------------
// Each flags its script event for the next frame.
void EngineAdBannerClicked(void* banner);
void EngineAdBannerLoaded(void* banner);
void EngineInterstitialAdLoaded(void* interstitial);

// ---- Rendering size and orientation -----------------------------------------
// Prints "Requesting Resolution: <w>x<h>" and queues that resolution.
void EngineAskRenderingResolution(uint32_t width, uint32_t height);
// The requested size when there is one, else the screen's.
void EngineRenderingResolution(uint32_t* width, uint32_t* height);
void EngineGetSurfaceSize(uint32_t* width, uint32_t* height);
void EngineSetSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int32_t orientation);
// Waits until the device has finished its submitted work.
void EngineNotifyOrientationChanged();
int32_t EngineSelectedRenderingAPI();
// The shell's present path: whether a screenshot is pending, and its
// capture with the frame's render target current.
int32_t EngineIsScreenshotPending();
void EngineCaptureScreenshot();
// Scripts' display activation: nothing on this platform.
void* EngineActivateDisplay();
// No secondary display has a surface here.
void* EngineDisplaySurfaceForIndex(int32_t displayIndex);
