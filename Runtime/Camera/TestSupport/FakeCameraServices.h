#pragma once
#include <memory>
#include "Runtime/Camera/LODManager.h"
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

