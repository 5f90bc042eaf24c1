#pragma once
#include <memory>
#include "Runtime/Shaders/ShaderPassState.h"

// Stand-in for the render loop's state in tests. (The camera registry and
// the LOD group registry are real: CreateCameraRegistry, the start-up callbacks.)
namespace fake_camera_services
{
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

