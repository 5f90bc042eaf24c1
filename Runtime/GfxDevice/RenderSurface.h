#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// What the engine holds of one colour or depth buffer behind a
// RenderSurfaceHandle: the part every device's surface record starts with.
struct RenderSurfaceBase
{
    TextureID texture;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    // Creation flags: bit 1 mip maps, bit 2 sRGB, bit 3 shadow comparison,
    // bit 7 automatic mip regeneration; 64 marks a surface filled per frame.
    uint32_t flags = 0;
    bool colorSurface = false;
    bool backBuffer = false;
    bool discardPending = false;
    bool clearPending = false;
    uint32_t renderbuffer = 0;
    // A colour surface's render-target format (0 ARGB32, 4 RGB565); a depth
    // surface's depth format (0 none, 1 16-bit, 2 24-bit).
    int32_t format = 0;
    int32_t dimension = 2;
};
