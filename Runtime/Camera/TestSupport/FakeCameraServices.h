#pragma once
#include <cmath>
#include <memory>
#include "Runtime/Camera/LODManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Shaders/ShaderPassState.h"

// Stand-in for the camera code's start-up in tests: the LOD manager exists
// only between these calls. (The camera registry is real: CreateCameraRegistry.)
namespace fake_camera_services
{
inline std::unique_ptr<LODManager>& LODManagerStorage()
{
    static std::unique_ptr<LODManager> s_Manager;
    return s_Manager;
}
// What shader passes read of the render loop while drawing.
struct RenderLoopState
{
    int sceneFogMode = 0;
    bool stencilEnabled = true;
};
inline RenderLoopState& RenderLoop()
{
    static RenderLoopState s_State;
    return s_State;
}
// The current camera's pixel rectangle (none until a test sets one).
struct CurrentCameraState
{
    bool exists = false;
    float x = 0, y = 0, width = 0, height = 0;
};
inline CurrentCameraState& CurrentCamera()
{
    static CurrentCameraState s_Camera;
    return s_Camera;
}
// Stand-in for the cameras' rounding of a rectangle to whole pixels: its
// corners rounded to the nearest pixel.
inline GfxIntRect RoundRectToPixels(float x, float y, float width, float height)
{
    const int left = static_cast<int>(std::floor(x + 0.5F));
    const int bottom = static_cast<int>(std::floor(y + 0.5F));
    const int right = static_cast<int>(std::floor(x + width + 0.5F));
    const int top = static_cast<int>(std::floor(y + height + 0.5F));
    return GfxIntRect{left, bottom, right - left, top - bottom};
}
// Stand-in for the conversion to the device's viewport convention: the
// OpenGL ES devices take window rectangles as they are.
inline GfxIntRect FlipScreenRectForDevice(const GfxIntRect& rect)
{
    return rect;
}
} // namespace fake_camera_services

inline void FakeCreateLODManager()
{
    auto& manager = fake_camera_services::LODManagerStorage();
    manager = std::make_unique<LODManager>();
    SetLODManagerPtr(manager.get());
}

inline void FakeDestroyLODManager()
{
    SetLODManagerPtr(nullptr);
    fake_camera_services::LODManagerStorage().reset();
}

// The render loop's state as shader passes see it: the scene's fog mode, the
// stencil switch (off while the depth-and-normals texture is drawn). Set the
// values through fake_camera_services::RenderLoop() after installing.
inline void FakeInstallRenderLoopState()
{
    fake_camera_services::RenderLoop() = fake_camera_services::RenderLoopState();
    Teolin::PassApplyHooks hooks;
    hooks.sceneFogMode = [] { return fake_camera_services::RenderLoop().sceneFogMode; };
    hooks.stencilEnabled = [] { return fake_camera_services::RenderLoop().stencilEnabled; };
    Teolin::SetPassApplyHooks(hooks);
}

inline void FakeRemoveRenderLoopState()
{
    Teolin::SetPassApplyHooks(Teolin::PassApplyHooks());
}


// What render textures ask of the cameras: the current camera's pixel size
// and the window rectangle for the back buffer's viewport. Set the camera
// with FakeSetCurrentCameraPixelRect; the window rectangle is the camera
// registry's (FakeCreateCameraRegistry).
inline void FakeInstallRenderTextureCameraHooks()
{
    RenderTextureCameraHooks hooks;
    hooks.currentCameraPixelSize = [](int& width, int& height) {
        const fake_camera_services::CurrentCameraState& camera = fake_camera_services::CurrentCamera();
        if (!camera.exists)
            return false;
        const GfxIntRect rect =
            fake_camera_services::RoundRectToPixels(camera.x, camera.y, camera.width, camera.height);
        width = rect.width;
        height = rect.height;
        return true;
    };
    hooks.backBufferViewport = [](GfxIntRect& viewport) {
        CameraRegistry* registry = GetCameraRegistryPtr();
        if (registry == nullptr)
            return false;
        float x = 0, y = 0, width = 0, height = 0;
        registry->GetWindowRect(x, y, width, height);
        viewport = fake_camera_services::FlipScreenRectForDevice(
            fake_camera_services::RoundRectToPixels(x, y, width, height));
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
}

inline void FakeSetCurrentCameraPixelRect(float x, float y, float width, float height)
{
    fake_camera_services::CurrentCamera() = fake_camera_services::CurrentCameraState{true, x, y, width, height};
}

inline void FakeRemoveRenderTextureCameraHooks()
{
    fake_camera_services::CurrentCamera() = fake_camera_services::CurrentCameraState();
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
}
