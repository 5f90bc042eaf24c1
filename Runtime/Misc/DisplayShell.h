#pragma once
#include <cstdint>

// The shell's displays as the display script calls reach them. A display is
// the shell's platform screen object (null: the default display). The shell
// installs its functions when it starts; without them, and for a display the
// shell does not know, sizes and buffers stay as the caller set them.
struct DisplayShellFunctions
{
    // Creates the display's surface when needed; its size.
    void (*surfaceSize)(void* display, int32_t* width, int32_t* height) = nullptr;
    // The surface's colour and depth buffer handles.
    void (*renderBuffers)(void* display, void** color, void** depth) = nullptr;
    void (*requestRenderingResolution)(void* display, int32_t width, int32_t height) = nullptr;
    // How many displays the shell has (the main one included).
    int32_t (*displayCount)() = nullptr;
};

// Null takes them away again.
void SetDisplayShellFunctions(const DisplayShellFunctions* functions);
const DisplayShellFunctions* GetDisplayShellFunctions();
