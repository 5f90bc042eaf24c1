#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/RenderObjectList.h"

class Camera;
class CameraCullOutput;
class RenderTexture;

// Draws one camera's culled scene: the visible renderers become the opaque
// and transparent render-object lists, the opaque list is drawn by the
// camera's path, then the transparent one. The lists keep their storage
// between frames; the after-opaque image filters run between the two
// lists, the sky after the opaque list. The vertex-lit path draws both lists
// with the vertex-lit loop; the deferred path lights the opaque list with the
// prepass and draws the rest through the forward loop.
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
    // The path the last run drew its opaque list with (vertex lit, forward
    // or deferred lighting).
    int GetLastPath() const { return m_LastPath; }
    // What the last deferred run drew, and how many of its opaque objects
    // had no deferred passes (those went through the forward loop).
    const PrePassStats& GetLastPrePassStats() const { return m_PrePassStats; }
    size_t GetLastWithoutPrePassCount() const { return m_LastWithoutPrePassCount; }
    // How often the objects of a deferred run were drawn into the camera's
    // depth or depth-normals texture after the prepass made them.
    int GetDepthTextureAdditions() const { return m_DepthTextureAdditions; }

    // Draws the objects into the depth textures the prepass made: the depth
    // texture takes the transparent ones (where the camera asks for depth
    // and the device has native depth textures), the depth-normals texture
    // any, each with the camera's replacement shader by "RenderType". The
    // camera's device state is prepared again afterwards.
    void AddObjectsToDepthTextures(Camera& camera, const RenderObjectList& objects, bool opaque, bool afterPrePass);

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
    // What a run leaves when its camera was destroyed while it drew.
    void EndRunOfDestroyedCamera();

    RenderObjectList m_Opaque;
    RenderObjectList m_Transparent;
    RenderObjectList m_WithoutPrePass;
    PrePassStats m_PrePassStats;
    size_t m_LastWithoutPrePassCount = 0;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    bool m_DepthHasOwnDepth = false;
    int m_DepthTextureAdditions = 0;
    std::vector<int> m_DrawnRenderableQueues;
    ForwardLoopScratch m_ForwardScratch;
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
