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
// lists, the sky after the opaque list. Until their systems exist:
// vertex-lit and deferred paths draw through the forward loop.
class RenderLoop
{
public:
    void Run(Camera& camera, CameraCullOutput& output, int renderingPath);

    // What the last run drew. The lists themselves are emptied when a run
    // ends: their objects point into that run's cull output.
    size_t GetLastOpaqueCount() const { return m_LastOpaqueCount; }
    size_t GetLastTransparentCount() const { return m_LastTransparentCount; }
    const ForwardLoopStats& GetLastStats() const { return m_Stats; }

private:
    RenderObjectList m_Opaque;
    RenderObjectList m_Transparent;
    std::vector<int> m_DrawnRenderableQueues;
    ForwardLoopStats m_Stats;
    size_t m_LastOpaqueCount = 0;
    size_t m_LastTransparentCount = 0;
};

// Makes every camera render through the render loop (a camera rendering
// inside another camera's render gets a loop of its own).
void InstallCameraRenderLoop();
// The loop of the outermost camera render, for statistics and tests.
RenderLoop& GetOutermostRenderLoop();
