#pragma once
#include <memory>
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/LODManager.h"
#include "Runtime/Shaders/ShaderPassState.h"

// Stand-in for the camera code's start-up in tests: the LOD manager and the
// camera registry exist only between these calls.
namespace fake_camera_services
{
inline std::unique_ptr<LODManager>& LODManagerStorage()
{
    static std::unique_ptr<LODManager> s_Manager;
    return s_Manager;
}
inline std::unique_ptr<CameraRegistry>& CameraRegistryStorage()
{
    static std::unique_ptr<CameraRegistry> s_Registry;
    return s_Registry;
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

inline void FakeCreateCameraRegistry()
{
    auto& registry = fake_camera_services::CameraRegistryStorage();
    registry = std::make_unique<CameraRegistry>();
    SetCameraRegistryPtr(registry.get());
}

inline void FakeDestroyCameraRegistry()
{
    SetCameraRegistryPtr(nullptr);
    fake_camera_services::CameraRegistryStorage().reset();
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

