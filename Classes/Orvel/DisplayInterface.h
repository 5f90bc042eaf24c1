#pragma once
#include <cstdint>
#include <exception>

class EAGLContext;
class UIScreen;
struct RenderSurfaceBase;

// The engine's way to the shell's displays (and the shell's small services
// around them). Main thread only.
int32_t OrvelCountDisplays();
// Builds the screen's window, view and surface on first use.
void OrvelDisplaySurfaceSize(UIScreen* screen, int32_t* width, int32_t* height);
void OrvelDisplayRenderBuffers(UIScreen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
// The main screen: the engine's rendering resolution, applied at the main
// view's next check; another screen: applied after its next present.
void OrvelDisplayRequestRenderingResolution(UIScreen* screen, int32_t width, int32_t height);
EAGLContext* OrvelMainDisplayContextGLES();
void OrvelStartFrameRendering();
void OrvelSetCurrentEAGLContext(EAGLContext* context);
// Kind 1 video, 2 audio: 0 not determined, 1 authorized, 2 refused; any
// other kind 2.
int32_t OrvelCaptureAuthorizationStatus(int32_t mediaKind);
// Hands the engine's display script calls the display functions above.
void InstallDisplayFunctions();
// An exception nothing catches ends the process through the terminate
// handler: this one, installed once at shell start-up, logs the exception
// first and then hands over to the handler it replaced.
void InstallUncaughtExceptionHandler();
// Logs "Uncaught exception: <type>: <what>" and the call stack (the raising
// frames are still on it inside the terminate handler) to standard error,
// then calls the replaced terminate handler when there was one.
void LogUncaughtException(std::exception_ptr exception);
// Prints one line, then stops the process at once with a trap.
[[noreturn]] void OrvelForcedCrash();
