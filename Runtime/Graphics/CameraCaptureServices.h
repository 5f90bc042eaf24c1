#pragma once
#include <cstdint>
#include <functional>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The shell's camera capture, which sits above the engine: the shell
// installs these at start-up (its OrvelCameraCapture* functions). A missing
// entry behaves as a shell without cameras.
struct CameraCaptureServices
{
    // Calls back once per capture device with its UTF-8 name and whether it faces the front.
    std::function<void(const std::function<void(const char* name, bool frontFacing)>& device)> enumerateDevices;
    // A capture controller of 32-bit BGRA frames, or null; userRecord comes
    // back with every frame.
    std::function<void*(int deviceIndex, int width, int height, int frameRate, void* userRecord)> start;
    std::function<void(void* controller)> resume;
    std::function<void(void* controller)> pause;
    // Stops the capture and releases the controller.
    std::function<void(void* controller)> stop;
    std::function<void(void* controller, int& width, int& height)> getSize;
    // The last frame, 4 bytes per pixel as captured, rows in reverse order.
    std::function<void(void* controller, void* destination, int width, int height)> readToMemory;
    std::function<int(void* controller)> videoRotationDegrees;
    // Whether the last frame's texture is upside down.
    std::function<bool(void* controller)> verticallyMirrored;
    // The GPU texture of the last frame, or 0.
    std::function<uint64_t(void* controller)> frameTexture;
    std::function<bool()> hasVideoTextureCache;
    // On Metal: binds the device's placeholder to a texture that starts
    // capturing, so that it draws before its first frame arrives.
    std::function<void(TextureID texture)> bindPlaceholderTexture;
};

// An empty record takes the services away again.
void SetCameraCaptureServices(const CameraCaptureServices& services);
const CameraCaptureServices& GetCameraCaptureServices();
