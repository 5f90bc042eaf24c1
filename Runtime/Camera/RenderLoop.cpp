#include "Runtime/Camera/RenderLoop.h"
#include <memory>
#include "Runtime/BaseObject/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

namespace
{
std::vector<std::unique_ptr<RenderLoop>> s_Loops;
size_t s_Depth = 0;

void RenderWithLoop(Camera& camera, CameraCullOutput& output, int renderingPath)
{
    if (s_Loops.size() <= s_Depth)
        s_Loops.push_back(std::make_unique<RenderLoop>());
    RenderLoop& loop = *s_Loops[s_Depth];
    ++s_Depth;
    loop.Run(camera, output, renderingPath);
    --s_Depth;
}
} // namespace

void RenderLoop::Run(Camera& camera, CameraCullOutput& output, int renderingPath)
{
    RenderObjectView view;
    view.viewMatrix = camera.GetWorldToCameraMatrix();
    view.cameraPosition = camera.GetPosition();
    view.orthographic = camera.GetOrthographic();
    BuildRenderObjectLists(view, output, m_Opaque, m_Transparent);
    m_DrawnRenderableQueues.clear();
    m_Stats = ForwardLoopStats();

    ForwardLoopSettings settings;
    settings.camera = &camera;
    settings.cullOutput = &output;
    settings.viewMatrix = view.viewMatrix;
    settings.linearColorSpace = ProjectColorSpace() == 1;
    settings.drawnRenderableQueues = &m_DrawnRenderableQueues;
    settings.firstQueue = 0;
    settings.endQueue = kLastOpaqueQueue + 1;
    // Vertex lit (0) draws both lists with vertex lights; forward (1) and,
    // until its prepass lands, deferred lighting (2) draw with the forward loop.
    const bool vertexLit = renderingPath != kRenderPathForward && renderingPath != kRenderPathDeferred;
    m_LastPath = vertexLit ? kRenderPathVertexLit : kRenderPathForward;
    if (vertexLit)
        RenderVertexLit(settings, m_Opaque, true, true, &m_Stats);
    else
        RenderForward(settings, m_Opaque, true, true, &m_Stats);
    if (GfxDevice* device = GetActiveGfxDevice())
    {
        // The sky goes behind the opaque scene, written in sRGB in linear space.
        if (settings.linearColorSpace)
            device->SetLinearToSRGBWrite(true);
        camera.RenderSkybox();
        if (settings.linearColorSpace)
            device->SetLinearToSRGBWrite(false);
    }
    DoImageFilters(camera, camera.GetTargetTexture(), true);
    settings.firstQueue = kLastOpaqueQueue + 1;
    settings.endQueue = kTransparentQueueEnd;
    if (vertexLit)
        RenderVertexLit(settings, m_Transparent, false, false, &m_Stats);
    else
        RenderForward(settings, m_Transparent, false, false, &m_Stats);
    m_LastOpaqueCount = m_Opaque.size();
    m_LastTransparentCount = m_Transparent.size();
    // clear() keeps the storage for the next frame.
    m_Opaque.clear();
    m_Transparent.clear();
}

void InstallCameraRenderLoop()
{
    SetCameraRenderLoop(&RenderWithLoop);
}

RenderLoop& GetOutermostRenderLoop()
{
    if (s_Loops.empty())
        s_Loops.push_back(std::make_unique<RenderLoop>());
    return *s_Loops.front();
}
