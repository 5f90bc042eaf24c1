#pragma once
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderObjectList.h"

class Camera;
class CameraCullOutput;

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

private:
    RenderObjectList m_Opaque;
    RenderObjectList m_Transparent;
    std::vector<int> m_DrawnRenderableQueues;
    ForwardLoopStats m_Stats;
    size_t m_LastOpaqueCount = 0;
    size_t m_LastTransparentCount = 0;
    int m_LastPath = kRenderPathForward;
};

// Makes every camera render through the render loop (a camera rendering
// inside another camera's render gets a loop of its own).
void InstallCameraRenderLoop();
// The loop of the outermost camera render, for statistics and tests.
RenderLoop& GetOutermostRenderLoop();
