#pragma once
#include <cstdint>

#include "Platform/UIKit/UITouch.h"

struct DisplaySurfaceDescription;
struct RenderSurfaceBase;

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
// The player settings' product name (the window's title); empty before the
// settings are loaded or when the bundle names none. Valid until they change.
const char* EngineProductName();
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
// The platform display (screen) of a secondary display index, for the
// shell's display functions; null for 0 (the device's back buffer) and, with
// an error logged, for an index no display has.
void* EngineDisplaySurfaceForIndex(int32_t displayIndex);

// ---- Display surfaces: OpenGL ES --------------------------------------------
// `api` 1 or 2 runs the OpenGL ES 2.0 device's code, any other the 3.0 one's.
// A record is created (with a new engine texture id) or updated in place;
// the engine texture id maps to the GL texture name.
RenderSurfaceBase* EngineCreateColorSurfaceGLES(int32_t api, RenderSurfaceBase* surface, uint32_t textureName,
                                                uint32_t renderbuffer, uint32_t width, uint32_t height,
                                                int32_t use32BitColor, int32_t samples, int32_t backBuffer);
RenderSurfaceBase* EngineCreateDepthSurfaceGLES(int32_t api, RenderSurfaceBase* surface, uint32_t textureName,
                                                uint32_t renderbuffer, uint32_t width, uint32_t height,
                                                int32_t use24BitDepth, int32_t samples, int32_t backBuffer);
// Null is a no-op.
void EngineDestroyColorSurfaceGLES(int32_t api, RenderSurfaceBase* surface);
void EngineDestroyDepthSurfaceGLES(int32_t api, RenderSurfaceBase* surface);
// The GL framebuffer that draws the pair.
void EngineBindFramebufferGLES(int32_t api, RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The pair becomes the render target and the device's back buffer.
void EngineSetBackbufferGLES(int32_t api, RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Scales the lower-resolution target (a GL texture) onto the current back
// buffer.
void EngineBlitToBackbufferGLES(uint32_t targetTexture, uint32_t targetWidth, uint32_t targetHeight,
                                uint32_t screenWidth, uint32_t screenHeight);

// ---- Camera capture -----------------------------------------------------------
// A camera frame arrived for the capture record a webcam texture handed the
// shell (its native texture, 0 when none could be made).
void EngineCameraFrameArrived(uint64_t texture, void* captureRecord);

// ---- Display surfaces: Metal ------------------------------------------------
RenderSurfaceBase* EngineWrapColorTextureMTL(RenderSurfaceBase* surface, void* texture, void* resolveTexture,
                                             const DisplaySurfaceDescription* description);
RenderSurfaceBase* EngineWrapDepthTextureMTL(RenderSurfaceBase* surface, void* depthTexture, void* stencilTexture,
                                             const DisplaySurfaceDescription* description);
RenderSurfaceBase* EngineCreateEmptySurfaceMTL(RenderSurfaceBase* surface, int32_t color,
                                               const DisplaySurfaceDescription* description);
void EngineDestroySurfaceMTL(RenderSurfaceBase* surface);
void EngineStartFrameMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t frameNumber);
// The open command buffer, handed to the shell to commit (null when none).
void* EngineTakeCommandBufferMTL();
// From the command buffer's completion handler, on any thread.
void EngineEndFrameMTL(uint32_t frameNumber);
void EngineSetBackbufferMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void EngineSetDrawableTargetMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void EngineBlitToBackbufferMTL(void* targetTexture, uint32_t targetWidth, uint32_t targetHeight, uint32_t screenWidth,
                               uint32_t screenHeight);

// ---- Display surfaces: both APIs --------------------------------------------
// After the shell rebuilt its surfaces: the pair becomes the render target
// (Metal: the back buffer) and the engine renders at the colour record's size.
void EngineSetRenderSurfacesAfterRecreate(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// A screen went away: waits for the GPU, then every camera rendering into
// the pair renders to the back buffer again.
void EngineScreenDidDisconnect(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Rebuilds the script-visible display list from the platform's screens the
// shell has displays for, in list order; the next frame tells scripts.
void EngineRefreshDisplayList(void* displayManager);

// ---- Wrappers -----------------------------------------------------------------
// Whether the GL extension string (read once) holds the name as a word.
int32_t EngineGLHasExtension(const char* extension);

// ---- Input --------------------------------------------------------------------
// Each hands the changed touches and the event's complete set to the touch
// table; the phase comes from each touch. Null sets count as empty.
void EngineTouchesBegan(const UITouchSet* touches, const UIEvent* event);
void EngineTouchesMoved(const UITouchSet* touches, const UIEvent* event);
void EngineTouchesEnded(const UITouchSet* touches, const UIEvent* event);
void EngineTouchesCancelled(const UITouchSet* touches, const UIEvent* event);
// Mode 1: the view's touches in main-view coordinates; 0: ignored; any
// other: the view is forgotten.
void EngineSetViewTouchMode(UIView* view, int32_t mode);
void EngineForgetView(UIView* view);
// One accelerometer sample; the one entry point called off the main thread.
void EngineQueueAcceleration(float x, float y, float z, double timestamp);
void EngineSetJoystickAxis(int32_t joystick, int32_t axis, float value);
void EngineSetJoystickButton(int32_t keyCode, int32_t pressed);
// The key code of a key or button name ("joystick 1 button 3"); 0 when
// unknown.
int32_t EngineKeyCodeFromName(const char* name);
