/*
 * Answers the engine's display questions by passing them to the display manager, and handles
 * uncaught exceptions and deliberate crashes. Queries about a screen's surface first find its
 * connection, then build its view and surface if they do not exist yet, so asking for a size can
 * create a window. The terminate handler logs the exception and passes control to the handler it
 * replaced. Capture permission is also translated here into the engine's own values.
 */
#include "Classes/Orvel/DisplayInterface.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <string>
#include <typeinfo>
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MetalHelper.h"
#include "Platform/Capture/Capture.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/DisplayShell.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
constexpr int32_t kMediaVideo = 1;
constexpr int32_t kMediaAudio = 2;
// CameraCaptureController::InitCapture compares against this same value to refuse a capture.
constexpr int32_t kAuthorizationRefused = 2;
constexpr int32_t kPlatformNotDetermined = 0;
constexpr int32_t kPlatformAuthorized = 3;

// Stays null until InstallUncaughtExceptionHandler runs, and LogUncaughtException then logs
// without passing control on.
std::terminate_handler s_ReplacedTerminateHandler = nullptr;
bool s_UncaughtExceptionHandlerInstalled = false;

std::string ExceptionTypeName(const std::type_info* type)
{
    if (type == nullptr)
        return "unknown";
    int status = 0;
    // The demangler allocates its result with malloc, so it has to be released with free. If
    // demangling fails, the raw type name is returned.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

// An exception_ptr gives no direct access to its object; rethrowing and catching it here is how
// the text is reached. A null what() becomes empty text.
std::string ExceptionReason(const std::exception_ptr& exception)
{
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::exception& raised)
    {
        return raised.what() != nullptr ? raised.what() : "";
    }
    catch (...)
    {
        // Not derived from std::exception: there is no text to give.
        return "(no reason)";
    }
}

std::string CallStackSymbols()
{
    // At most 128 frames are recorded; a deeper stack is cut off.
    void* frames[128];
    const int count = backtrace(frames, 128);
    std::string lines;
    // The strings share one allocated block, so a single free of the array releases them. When
    // that allocation fails the result is null, and the frames are written as decimal addresses
    // instead.
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            lines += '\n';
        if (symbols != nullptr)
            lines += symbols[i];
        else
            lines += std::to_string(reinterpret_cast<uintptr_t>(frames[i]));
    }
    std::free(symbols);
    return lines;
}

// The terminate handler: an uncaught exception is logged; a terminate with
// no exception (called directly) only goes on to the replaced handler.
[[noreturn]] void TerminateAfterLoggingException()
{
    const std::exception_ptr exception = std::current_exception();
    // LogUncaughtException calls the replaced handler itself, so the other branch covers only the
    // case without an exception and the handler is not called twice.
    if (exception)
        LogUncaughtException(exception);
    else if (s_ReplacedTerminateHandler != nullptr)
        s_ReplacedTerminateHandler();
    // A terminate handler may not return.
    std::abort();
}

// A secondary screen's window, view and surface are made on first use, at
// the screen's size, without multisampling.
void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection->View() == nullptr)
        connection->CreateView(true);
    // A surface object alone is not enough: it must also have its layer on Metal or its
    // framebuffer on OpenGL ES. The api field has to be read first, as it tells which derived type
    // the cast may use.
    const OrvelDisplaySurfaceBase* surface = connection->Surface();
    if (surface != nullptr &&
        (surface->api == apiMetal ? static_cast<const OrvelDisplaySurfaceMTL*>(surface)->layer != nullptr
                                  : static_cast<const OrvelDisplaySurfaceGLES*>(surface)->systemFramebuffer != 0))
        return;
    RenderingSurfaceParams params;
    params.msaaSamples = 0;
    params.renderWidth = -1;
    params.renderHeight = -1;
    params.use32BitColor = EngineWants32BitColor() != 0;
    params.use24BitDepth = EngineWants24BitDepth() != 0;
    params.useTextureCache = false;
    connection->RecreateSurface(params);
    // With OpenGL ES the main display's context is made current again, so that GL calls after this
    // one do not land in the context of the surface just built.
    if (connection->Surface()->api != apiMetal)
    {
        EAGLContext::SetCurrentContext(OrvelMainDisplayContextGLES());
        return;
    }
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // On Metal the frame is started on the main display's surface, not on the one just built.
    if (main != nullptr && main->Surface() != nullptr)
        StartDisplayFrameMTL(main->SurfaceMTL());
}

// The connection of a screen the engine names (none: the default display,
// the main one); a screen the shell has no display for (gone, or never one)
// is reported and gives none.
DisplayConnection* QueriedDisplay(UIScreen* screen, const char* query)
{
    DisplayConnection* connection =
        screen != nullptr ? DisplayManager::Instance().Display(screen) : DisplayManager::Instance().MainDisplay();
    if (connection == nullptr)
        std::fprintf(stderr, "%s: no display for screen %p (%d connected); nothing is built or returned\n", query,
                     static_cast<void*>(screen), DisplayManager::Instance().DisplayCount());
    return connection;
}
} // namespace

int32_t OrvelCountDisplays()
{
    return DisplayManager::Instance().DisplayCount();
}

int32_t OrvelIsDisplayAvailable(UIScreen* screen)
{
    return DisplayManager::Instance().DisplayAvailable(screen) ? 1 : 0;
}

// When no display is found the outputs keep their old values, so callers should set them
// beforehand.
void OrvelDisplaySurfaceSize(UIScreen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = QueriedDisplay(screen, "OrvelDisplaySurfaceSize");
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(connection);
    if (width != nullptr)
        *width = static_cast<int32_t>(connection->Surface()->systemWidth);
    if (height != nullptr)
        *height = static_cast<int32_t>(connection->Surface()->systemHeight);
}

// As with the size query, a missing display leaves both outputs untouched. Either output may be
// null if it is not wanted.
void OrvelDisplayRenderBuffers(UIScreen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    DisplayConnection* connection = QueriedDisplay(screen, "OrvelDisplayRenderBuffers");
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(connection);
    if (color != nullptr)
        *color = connection->Surface()->renderColorBuffer;
    if (depth != nullptr)
        *depth = connection->Surface()->renderDepthBuffer;
}

void OrvelDisplayRequestRenderingResolution(UIScreen* screen, int32_t width, int32_t height)
{
    DisplayConnection* connection = QueriedDisplay(screen, "OrvelDisplayRequestRenderingResolution");
    if (connection == nullptr)
        return;
    EnsureDisplaySurface(connection);
    // The main display's resolution is requested through the engine, while a secondary display's
    // connection takes the request directly.
    if (connection == DisplayManager::Instance().MainDisplay())
        EngineAskRenderingResolution(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    else
        connection->RequestRenderingResolution(width, height);
}

// The texture cache compares this pointer with the one it stored to tell whether its context is
// still alive. Null therefore makes an existing GL cache count as gone, and keeps a new one from
// being made.
EAGLContext* OrvelMainDisplayContextGLES()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr || main->Surface() == nullptr)
        return nullptr;
    return main->SurfaceGLES()->context;
}

void OrvelStartFrameRendering()
{
    DisplayManager::Instance().StartFrameRendering();
}

void OrvelSetCurrentEAGLContext(EAGLContext* context)
{
    EAGLContext::SetCurrentContext(context);
}

// Returns 0 for not yet decided, 1 for allowed and 2 for refused. An unknown media kind is
// refused, and a platform that cannot answer the question counts as allowed. InitCapture turns
// away only 2, so an undecided state still lets the setup go ahead.
int32_t OrvelCaptureAuthorizationStatus(int32_t mediaKind)
{
    if (mediaKind != kMediaVideo && mediaKind != kMediaAudio)
        return kAuthorizationRefused;
    if (!AVCaptureDevice::AnswersAuthorizationStatus())
        return 1;
    // Platform value 3 becomes 1 and 0 stays 0; everything else, such as 1 or 2, becomes 2.
    switch (AVCaptureDevice::AuthorizationStatusForMediaType(mediaKind == kMediaVideo ? "vide" : "soun"))
    {
    case kPlatformNotDetermined: return 0;
    case kPlatformAuthorized: return 1;
    default: return kAuthorizationRefused;
    }
}

void InstallUncaughtExceptionHandler()
{
    // Once: a second install would remember itself and call itself forever.
    if (s_UncaughtExceptionHandlerInstalled)
        return;
    s_UncaughtExceptionHandlerInstalled = true;
    s_ReplacedTerminateHandler = std::set_terminate(&TerminateAfterLoggingException);
}

// Returns only if there is no replaced handler or that handler returns. A null exception is
// ignored and does not reach the handler.
void LogUncaughtException(std::exception_ptr exception)
{
    if (!exception)
        return;
    // Reads the type from the exception_ptr through a libstdc++ extension, which also works for
    // types not derived from std::exception.
    const std::string name = ExceptionTypeName(exception.__cxa_exception_type());
    const std::string reason = ExceptionReason(exception);
    const std::string stack = CallStackSymbols();
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s\n", name.c_str(), reason.c_str(), stack.c_str());
    // Flushed before the replaced handler runs, since that handler may end the process.
    std::fflush(stderr);
    if (s_ReplacedTerminateHandler != nullptr)
        s_ReplacedTerminateHandler();
}

void OrvelForcedCrash()
{
    // A breakpoint trap, without a word or a clean-up: a debugger stops here,
    // otherwise the signal ends the process. Should a handler return, the
    // invalid instruction still does.
    std::raise(SIGTRAP);
    __builtin_trap();
}

void InstallDisplayFunctions()
{
    // Static because the engine is given the table's address, which must stay valid after this
    // function returns.
    static DisplayShellFunctions s_Functions;
    s_Functions.surfaceSize = [](void* display, int32_t* width, int32_t* height) {
        OrvelDisplaySurfaceSize(static_cast<UIScreen*>(display), width, height);
    };
    // The engine's side knows the buffers only as untyped pointers; the casts let the typed
    // function write straight into the engine's variables, and a null output stays null.
    s_Functions.renderBuffers = [](void* display, void** color, void** depth) {
        OrvelDisplayRenderBuffers(static_cast<UIScreen*>(display), reinterpret_cast<RenderSurfaceBase**>(color),
                                  reinterpret_cast<RenderSurfaceBase**>(depth));
    };
    s_Functions.requestRenderingResolution = [](void* display, int32_t width, int32_t height) {
        OrvelDisplayRequestRenderingResolution(static_cast<UIScreen*>(display), width, height);
    };
    s_Functions.displayCount = &OrvelCountDisplays;
    SetDisplayShellFunctions(&s_Functions);
}
