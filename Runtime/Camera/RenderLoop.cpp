#include "Runtime/Camera/RenderLoop.h"
#include <memory>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/ReplacementShaderRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MetalDeviceHooks.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
std::vector<std::unique_ptr<RenderLoop>> s_Loops;
// The loops running now, outermost first.
std::vector<RenderLoop*> s_Running;

void RenderWithLoop(Camera& camera, CameraCullOutput& output, int renderingPath)
{
    // A loop that neither runs nor still holds another camera's temporary
    // textures (those live until that camera's render is done, and a camera
    // may render others in between).
    RenderLoop* loop = nullptr;
    for (const std::unique_ptr<RenderLoop>& candidate : s_Loops)
    {
        if (!candidate->IsRunning() &&
            (candidate->GetTempTextureOwner() == nullptr || candidate->GetTempTextureOwner() == &camera))
        {
            loop = candidate.get();
            break;
        }
    }
    if (loop == nullptr)
    {
        s_Loops.push_back(std::make_unique<RenderLoop>());
        loop = s_Loops.back().get();
    }
    s_Running.push_back(loop);
    struct RunningScope
    {
        ~RunningScope() { s_Running.pop_back(); }
    } runningScope;
    loop->Run(camera, output, renderingPath);
}
} // namespace

bool RenderLoop::AddTempTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return false;
    if (m_TempTextureCount >= kMaxTempTextures)
    {
        ErrorString("A camera's rendering borrowed more than 8 temporary render textures; the extra one goes back to "
                    "the pool at once");
        if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
            pool->Release(texture);
        return false;
    }
    m_TempTextures[m_TempTextureCount++] = texture->GetInstanceID();
    return true;
}

void RenderLoop::ReleaseTempTextures()
{
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    for (int i = 0; i < m_TempTextureCount; ++i)
    {
        // One destroyed meanwhile no longer resolves and is simply dropped.
        RenderTexture* texture = dynamic_cast<RenderTexture*>(ObjectFromInstanceId(m_TempTextures[i]));
        if (pool != nullptr && texture != nullptr)
            pool->Release(texture);
        m_TempTextures[i] = 0;
    }
    m_TempTextureCount = 0;
}

void RenderLoop::Run(Camera& camera, CameraCullOutput& output, int renderingPath)
{
    // Textures a former render of this camera left (its render ended without
    // the camera's release, e.g. a scene drawn on its own) go back first.
    ReleaseTempTextures();
    m_Camera = &camera;
    m_Running = true;
    struct RunningScope
    {
        bool& running;
        ~RunningScope() { running = false; }
    } runningScope{m_Running};
    // Script code run inside the loop (image filters, renderables) may switch
    // wireframe drawing; the next camera starts from the state this one had.
    struct WireframeScope
    {
        GfxDevice* device;
        bool wireframe;
        ~WireframeScope()
        {
            if (device != nullptr && device->GetWireframe() != wireframe)
                device->SetWireframe(wireframe);
        }
    } wireframeScope{GetActiveGfxDevice(), false};
    if (wireframeScope.device != nullptr)
        wireframeScope.wireframe = wireframeScope.device->GetWireframe();
    RenderObjectView view;
    view.viewMatrix = camera.GetWorldToCameraMatrix();
    view.cameraPosition = camera.GetPosition();
    view.orthographic = camera.GetOrthographic();
    BuildRenderObjectLists(view, output, m_Opaque, m_Transparent);
    m_DrawnRenderableQueues.clear();
    m_Stats = ForwardLoopStats();
    m_DepthTextureAdditions = 0;

    ForwardLoopSettings settings;
    settings.camera = &camera;
    settings.cullOutput = &output;
    settings.viewMatrix = view.viewMatrix;
    settings.linearColorSpace = ProjectColorSpace() == 1;
    settings.drawnRenderableQueues = &m_DrawnRenderableQueues;
    settings.scratch = &m_ForwardScratch;
    settings.firstQueue = 0;
    settings.endQueue = kLastOpaqueQueue + 1;
    // Vertex lit (0) draws both lists with vertex lights; forward (1) with
    // the forward loop; deferred lighting (2) runs the prepass over the
    // opaque list and hands the forward loop what has no deferred passes.
    const bool vertexLit = renderingPath != kRenderPathForward && renderingPath != kRenderPathDeferred;
    m_LastPath = vertexLit ? kRenderPathVertexLit : renderingPath;
    m_PrePassStats = PrePassStats();
    m_LastWithoutPrePassCount = 0;
    // The shadow maps' visibility notices may destroy the camera (or its
    // game object): its destruction gave back the loop's textures, and the
    // run ends with nothing more drawn.
    const ObjectLifeCheck life(camera);
    if (vertexLit)
    {
        RenderVertexLit(settings, m_Opaque, true, true, &m_Stats);
    }
    else if (renderingPath == kRenderPathDeferred)
    {
        PrePassSettings prePass;
        prePass.camera = &camera;
        prePass.cullOutput = &output;
        prePass.viewMatrix = view.viewMatrix;
        prePass.linearColorSpace = settings.linearColorSpace;
        prePass.loop = this;
        m_WithoutPrePass.clear();
        PrePassResult result;
        RenderPrePass(prePass, m_Opaque, m_WithoutPrePass, result, &m_PrePassStats);
        if (!life.IsAlive())
        {
            EndRunOfDestroyedCamera();
            return;
        }
        m_LastWithoutPrePassCount = m_WithoutPrePass.size();
        m_DepthTexture = result.depthTexture;
        m_DepthNormalsTexture = result.depthNormalsTexture;
        m_DepthHasOwnDepth = result.depthHasOwnDepth;
        if (!m_WithoutPrePass.empty())
        {
            ForwardLoopSettings afterPrePass = settings;
            afterPrePass.afterPrePass = true;
            afterPrePass.screenShadowTexture = result.mainScreenShadow;
            RenderForward(afterPrePass, m_WithoutPrePass, true, false, &m_Stats);
            if (!life.IsAlive())
            {
                EndRunOfDestroyedCamera();
                return;
            }
            AddObjectsToDepthTextures(camera, m_WithoutPrePass, true, true);
        }
        else
        {
            // The opaque queues' Renderables still draw, after the lit scene.
            DrawRenderablesUpTo(settings, settings.endQueue - 1);
        }
        m_WithoutPrePass.clear();
    }
    else
    {
        RenderForward(settings, m_Opaque, true, true, &m_Stats);
        if (!life.IsAlive())
        {
            EndRunOfDestroyedCamera();
            return;
        }
    }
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
    AddObjectsToDepthTextures(camera, m_Transparent, false, false);
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
    m_DepthHasOwnDepth = false;
    m_LastOpaqueCount = m_Opaque.size();
    m_LastTransparentCount = m_Transparent.size();
    // clear() keeps the storage for the next frame.
    m_Opaque.clear();
    m_Transparent.clear();
}

void RenderLoop::EndRunOfDestroyedCamera()
{
    // The lists point into the camera's cull; the textures went back with
    // the camera (the maps with the loops that drew them).
    m_Opaque.clear();
    m_Transparent.clear();
    m_WithoutPrePass.clear();
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
    m_DepthHasOwnDepth = false;
    m_LastOpaqueCount = 0;
    m_LastTransparentCount = 0;
    m_Camera = nullptr;
}

namespace
{
// The Metal device's start sets the window to the rendering size.
void SetMetalWindowRect(int width, int height)
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->SetWindowRect(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height));
}
} // namespace

void InstallCameraRenderLoop()
{
    SetCameraRenderLoop(&RenderWithLoop);
    // The Metal device sits below the cameras: it clears inside an open
    // pass with the clear quad and sets the window through these.
    MetalDeviceHooks hooks = GetMetalDeviceHooks();
    hooks.clearWithShader = &ClearWithShader;
    hooks.setWindowRect = &SetMetalWindowRect;
    SetMetalDeviceHooks(hooks);
}

RenderLoop* GetCurrentRenderLoop()
{
    return s_Running.empty() ? nullptr : s_Running.back();
}

void ReleaseRenderLoopTempTextures(const Camera& camera)
{
    for (const std::unique_ptr<RenderLoop>& loop : s_Loops)
    {
        if (loop->GetTempTextureOwner() == &camera)
            loop->ReleaseTempTextures();
    }
}

RenderLoop& GetOutermostRenderLoop()
{
    if (s_Loops.empty())
        s_Loops.push_back(std::make_unique<RenderLoop>());
    return *s_Loops.front();
}

void RenderLoop::AddObjectsToDepthTextures(Camera& camera, const RenderObjectList& objects, bool opaque,
                                           bool afterPrePass)
{
    if (m_DepthTexture == nullptr || objects.empty())
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    constexpr int kModeDepth = 1;
    constexpr int kModeDepthNormals = 2;
    // Prepare again with the target set (and, outside the prepass, the image filters' target too).
    const int prepareFlags = afterPrePass ? 2 : 18;
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle targetDepth =
        target != nullptr ? target->GetDepthSurface() : device->GetBackBufferDepthSurface();
    if (GetGraphicsCaps().hasNativeDepthTexture && !opaque && (camera.GetDepthTextureMode() & kModeDepth) != 0)
    {
        Shader* shader = GetCameraDepthTextureShader();
        if (shader != nullptr && shader->IsSupported())
        {
            if (m_DepthHasOwnDepth)
            {
                RenderTexture::MakeCurrentTarget(m_DepthTexture);
            }
            else
            {
                const RenderSurfaceHandle color = m_DepthTexture->GetColorSurface();
                device->SetRenderTargets(1, &color, targetDepth, 0, 0);
            }
            RenderObjectsWithReplacementShader(objects, shader, "RenderType");
            ++m_DepthTextureAdditions;
            camera.PrepareDeviceForRendering(prepareFlags);
        }
    }
    if (m_DepthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & kModeDepthNormals) != 0)
    {
        Shader* shader = GetCameraDepthNormalsTextureShader();
        if (shader != nullptr && shader->IsSupported())
        {
            const RenderSurfaceHandle color = m_DepthNormalsTexture->GetColorSurface();
            device->SetRenderTargets(1, &color, targetDepth, 0, 0);
            RenderObjectsWithReplacementShader(objects, shader, "RenderType");
            ++m_DepthTextureAdditions;
            camera.PrepareDeviceForRendering(prepareFlags);
        }
    }
}
