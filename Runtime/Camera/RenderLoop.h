#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderObjectList.h"

class Camera;
class CameraCullOutput;
class RenderTexture;

// Draws one camera's culled scene: the visible renderers become the opaque
// and transparent render-object lists, the opaque list is drawn by the
// camera's path, then the transparent one. The lists keep their storage
// between frames; the after-opaque image filters run between the two
// lists, the sky after the opaque list. The vertex-lit path draws both lists
// with the vertex-lit loop; the deferred path draws through the forward
// loop.
class RenderLoop
{
public:
    enum RenderingPath : int
    {
        kRenderPathVertexLit = 0,
        kRenderPathForward = 1,
        kRenderPathDeferred = 2,
    };

    void Run(Camera& camera, CameraCullOutput& output, int renderingPath);

    // What the last run drew. The lists themselves are emptied when a run
    // ends: their objects point into that run's cull output.
    size_t GetLastOpaqueCount() const { return m_LastOpaqueCount; }
    size_t GetLastTransparentCount() const { return m_LastTransparentCount; }
    const ForwardLoopStats& GetLastStats() const { return m_Stats; }
    // The loop the last run drew its lists with (vertex lit or forward).
    int GetLastPath() const { return m_LastPath; }

    // Temporary render textures a camera's rendering borrows from the pool
    // (the prepass's buffers and depth textures); they stay valid through the
    // camera's final image filters and go back when the camera is done.
    static constexpr int kMaxTempTextures = 8;
    // False, with an error logged and the texture returned to the pool at
    // once, when the loop already holds kMaxTempTextures.
    bool AddTempTexture(RenderTexture* texture);
    // Every temporary texture back to the pool; the count drops to 0.
    void ReleaseTempTextures();
    int GetTempTextureCount() const { return m_TempTextureCount; }
    // The camera whose temporary textures the loop holds (none when it holds none).
    const Camera* GetTempTextureOwner() const { return m_TempTextureCount > 0 ? m_Camera : nullptr; }
    bool IsRunning() const { return m_Running; }

private:
    RenderObjectList m_Opaque;
    RenderObjectList m_Transparent;
    std::vector<int> m_DrawnRenderableQueues;
    ForwardLoopStats m_Stats;
    size_t m_LastOpaqueCount = 0;
    size_t m_LastTransparentCount = 0;
    int m_LastPath = kRenderPathForward;
    Camera* m_Camera = nullptr;
    bool m_Running = false;
    // Instance ids: a texture destroyed elsewhere simply no longer resolves.
    int32_t m_TempTextures[kMaxTempTextures] = {};
    int m_TempTextureCount = 0;
};

// Makes every camera render through the render loop (a camera rendering
// inside another camera's render gets a loop of its own).
void InstallCameraRenderLoop();
// The loop of the outermost camera render, for statistics and tests.
RenderLoop& GetOutermostRenderLoop();
// The loop drawing the camera render in progress (the innermost one); null
// outside a render loop's run.
RenderLoop* GetCurrentRenderLoop();
// Gives back the temporary textures the loops hold for the camera; the
// camera calls it when its render is done.
void ReleaseRenderLoopTempTextures(const Camera& camera);
