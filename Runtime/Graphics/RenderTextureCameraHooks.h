#pragma once
#include <functional>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// What render textures need of the cameras, which sit above this library:
// the camera code installs these when it starts.
struct RenderTextureCameraHooks
{
    // The current camera's pixel rectangle rounded to whole pixels; false
    // when there is no current camera.
    std::function<bool(int& width, int& height)> currentCameraPixelSize;
    // The window rectangle in the active device's viewport convention; false
    // when there is no camera registry.
    std::function<bool(GfxIntRect& rect)> backBufferViewport;
};

// An empty record takes the hooks away again.
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();
