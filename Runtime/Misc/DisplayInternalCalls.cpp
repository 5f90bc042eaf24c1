// Native bodies of the OrvelEngine.Display script calls: each forwards to
// the display functions the shell installed.
#include "Runtime/Misc/DisplayInternalCalls.h"
#include <cstdint>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/DisplayShell.h"

// OrvelEngine.RenderBuffer: a render texture's instance id, then the native
// buffer; the script side's record names it as the type it is passed as.
struct RenderBufferRecord
{
    int32_t renderTextureInstanceId;
    void* buffer;
};

namespace
{
const DisplayShellFunctions* s_Functions = nullptr;

void SurfaceSize(void* display, int32_t* width, int32_t* height)
{
    if (s_Functions != nullptr && s_Functions->surfaceSize != nullptr)
        s_Functions->surfaceSize(display, width, height);
}

// The rendering size is the system size: the surface has one size.
void Display_GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    SurfaceSize(display, width, height);
}

void Display_GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    SurfaceSize(display, width, height);
}

// Only the buffer handles are written; the instance ids stay as the caller set them.
void Display_GetRenderingBuffersImpl(void* display, RenderBufferRecord* color, RenderBufferRecord* depth)
{
    if (s_Functions == nullptr || s_Functions->renderBuffers == nullptr)
        return;
    s_Functions->renderBuffers(display, color != nullptr ? &color->buffer : nullptr, depth != nullptr ? &depth->buffer : nullptr);
}

void Display_SetRenderingResolutionImpl(void* display, int32_t width, int32_t height)
{
    if (s_Functions != nullptr && s_Functions->requestRenderingResolution != nullptr)
        s_Functions->requestRenderingResolution(display, width, height);
}

// Every display is active on this platform.
void Display_ActivateDisplayImpl(void*)
{
}
} // namespace

void SetDisplayShellFunctions(const DisplayShellFunctions* functions)
{
    s_Functions = functions;
}

const DisplayShellFunctions* GetDisplayShellFunctions()
{
    return s_Functions;
}

void RegisterDisplayInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Display::GetSystemExtImpl", &Display_GetSystemExtImpl);
    RegisterInternalCall("OrvelEngine.Display::GetRenderingExtImpl", &Display_GetRenderingExtImpl);
    RegisterInternalCall("OrvelEngine.Display::GetRenderingBuffersImpl",
                         &Display_GetRenderingBuffersImpl);
    RegisterInternalCall("OrvelEngine.Display::SetRenderingResolutionImpl",
                         &Display_SetRenderingResolutionImpl);
    RegisterInternalCall("OrvelEngine.Display::ActivateDisplayImpl", &Display_ActivateDisplayImpl);
}
