#pragma once
// The seams of the Metal device kept apart from it, so that the modules
// installing them (the cameras, the shell) do not pull the device in.
#include <cstdint>
#include "Runtime/Core/Math.h"

// What the device reaches in the modules above it, installed by them (the
// camera module): the clear quad over the viewport and the camera
// registry's window rectangle.
struct MetalDeviceHooks
{
    typedef void (*ClearWithShader)(uint32_t clearFlags, const ColorRGBA& color);
    typedef void (*SetWindowRect)(int width, int height);
    // The shell's present-frame callback (the player's frame statistics go
    // with it).
    typedef void (*PresentFrame)();
    ClearWithShader clearWithShader = nullptr;
    SetWindowRect setWindowRect = nullptr;
    PresentFrame presentFrame = nullptr;
};
void SetMetalDeviceHooks(const MetalDeviceHooks& hooks);
const MetalDeviceHooks& GetMetalDeviceHooks();

