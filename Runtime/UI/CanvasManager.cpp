#include "Runtime/UI/CanvasManager.h"
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
CanvasManager* s_CanvasManager = nullptr;

// Whether `a` is drawn before `b` by the rules of SortRootCanvases.
bool CanvasComesBefore(const Canvas& a, const Canvas& b)
{
    const int mode = a.GetRenderMode();
    if (mode != b.GetRenderMode())
        return false;
    if (mode == Canvas::kRenderModeScreenSpaceCamera)
        return a.GetPlaneDistance() > b.GetPlaneDistance();
    if (mode == Canvas::kRenderModeScreenSpaceOverlay)
        return a.GetSortingOrder() < b.GetSortingOrder();
    return false;
}
void CanvasFitScreenRectsHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->FitScreenRects();
}

void CanvasCameraSpacePrepareHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->PrepareCameraSpaceCanvases();
}

// Where the script side rebuilds layouts and graphics; nothing while the
// script image has no canvas class.
void CanvasSendWillRenderHook()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    if (manager == nullptr)
        return;
    ScriptMethodRef method = manager->GetCommonClasses().canvasSendWillRenderCanvases;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.logException = true;
    invocation.Call();
}

void CanvasWorldSpaceBatchesHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->SubmitWorldSpaceCanvases();
}

void CanvasCameraSpaceBatchesHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->SubmitCameraSpaceCanvases();
}

void CanvasDrawOverlaysHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->DrawOverlayCanvases();
}

// The UI shaders read their depth test from this global: 4 (less or equal)
// for canvases drawn among the scene, 8 (always) over it.
void SetCanvasZTestMode(float mode)
{
    if (Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal())
        global->SetFloat(FastPropertyName("orvel_GUIZTestMode"), mode);
}
const float kCanvasZTestAmongScene = 4.0F;
const float kCanvasZTestOverScene = 8.0F;
} // namespace

CanvasManager* GetCanvasManagerPtr()
{
    return s_CanvasManager;
}

void CreateCanvasManager()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = new CanvasManager();
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.canvasFitScreenRects = &CanvasFitScreenRectsHook;
    hooks.canvasCameraSpacePrepare = &CanvasCameraSpacePrepareHook;
    hooks.canvasSendWillRender = &CanvasSendWillRenderHook;
    hooks.canvasWorldSpaceBatches = &CanvasWorldSpaceBatchesHook;
    hooks.canvasCameraSpaceBatches = &CanvasCameraSpaceBatchesHook;
    hooks.canvasDrawOverlays = &CanvasDrawOverlaysHook;
}

void DestroyCanvasManager()
{
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.canvasFitScreenRects = nullptr;
    hooks.canvasCameraSpacePrepare = nullptr;
    hooks.canvasSendWillRender = nullptr;
    hooks.canvasWorldSpaceBatches = nullptr;
    hooks.canvasCameraSpaceBatches = nullptr;
    hooks.canvasDrawOverlays = nullptr;
    delete s_CanvasManager;
    s_CanvasManager = nullptr;
}

void CanvasManager::FitScreenRects()
{
    // A canvas's fitting sends messages whose handlers may change the list,
    // or destroy a canvas and make another in its memory.
    ObjectSnapshot<Canvas> listed;
    TakeListed(listed, kAnyRenderMode);
    for (size_t at = 0; at < listed.Size(); ++at)
    {
        if (Canvas* canvas = ListedAt(listed, at))
            canvas->FitToScreen(false);
    }
}

void CanvasManager::PrepareCameraSpaceCanvases()
{
    ObjectSnapshot<Canvas> listed;
    TakeListed(listed, kAnyRenderMode);
    for (size_t at = 0; at < listed.Size(); ++at)
    {
        Canvas* canvas = ListedAt(listed, at);
        if (canvas == nullptr || canvas->GetRenderMode() != Canvas::kRenderModeScreenSpaceCamera)
            continue;
        int mask = 0;
        canvas->PlaceInFrontOfCamera(mask);
        Transform* transform = canvas->GetGameObject().GetTransform();
        if (mask != 0 && transform != nullptr)
            transform->SendTransformChanged(mask);
    }
}

void CanvasManager::TakeListed(ObjectSnapshot<Canvas>& listed, int mode) const
{
    for (Canvas* canvas : m_RootCanvases)
    {
        if (mode == kAnyRenderMode || canvas->GetRenderMode() == mode)
            listed.Add(*canvas);
    }
}

Canvas* CanvasManager::ListedAt(const ObjectSnapshot<Canvas>& listed, size_t at) const
{
    Canvas* canvas = listed.LiveAt(at);
    return canvas != nullptr && RenderOrderOf(*canvas) < static_cast<int>(m_RootCanvases.size()) ? canvas : nullptr;
}

void CanvasManager::SubmitWorldSpaceCanvases()
{
    SetCanvasZTestMode(kCanvasZTestAmongScene);
    uint16_t counter = 0;
    ObjectSnapshot<Canvas> listed;
    TakeListed(listed, Canvas::kRenderModeWorldSpace);
    for (size_t at = 0; at < listed.Size(); ++at)
    {
        if (Canvas* canvas = ListedAt(listed, at))
            canvas->SubmitToCameras(nullptr, counter);
    }
}

void CanvasManager::SubmitCameraSpaceCanvases()
{
    SetCanvasZTestMode(kCanvasZTestAmongScene);
    uint16_t counter = 0;
    ObjectSnapshot<Canvas> listed;
    TakeListed(listed, Canvas::kRenderModeScreenSpaceCamera);
    for (size_t at = 0; at < listed.Size(); ++at)
    {
        if (Canvas* canvas = ListedAt(listed, at))
            canvas->SubmitToCameras(canvas->GetCamera(), counter);
    }
}

void CanvasManager::DrawOverlayCanvases()
{
    GfxDevice* device = GetActiveGfxDevice();
    const CameraRegistry* registry = GetCameraRegistryPtr();
    if (device != nullptr && registry != nullptr)
    {
        GfxIntRect viewport = RoundRectToPixels(registry->GetWindowRect());
        FlipScreenRectForDevice(*device, viewport);
        device->SetViewport(viewport);
    }
    SetCanvasZTestMode(kCanvasZTestOverScene);
    ObjectSnapshot<Canvas> listed;
    TakeListed(listed, Canvas::kRenderModeScreenSpaceOverlay);
    for (size_t at = 0; at < listed.Size(); ++at)
    {
        if (Canvas* canvas = ListedAt(listed, at))
            canvas->DrawOverlay();
    }
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr || renderer.GetWaitingFor() == canvas)
        return;
    if (Canvas* earlier = renderer.GetWaitingFor())
        DropWaiting(*earlier, renderer);
    m_DirtyRenderers[canvas].push_back(&renderer);
    renderer.SetWaitingFor(canvas);
}

void CanvasManager::LeaveEarlierWaiting(CanvasRenderer& renderer)
{
    if (Canvas* earlier = renderer.GetWaitingFor())
        DropWaiting(*earlier, renderer);
}

void CanvasManager::UnmarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas != nullptr && renderer.GetWaitingFor() == canvas)
        DropWaiting(*canvas, renderer);
}

void CanvasManager::DropWaiting(Canvas& canvas, CanvasRenderer& renderer)
{
    renderer.SetWaitingFor(nullptr);
    const auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    std::vector<CanvasRenderer*>& waiting = found->second;
    const auto at = std::find(waiting.begin(), waiting.end(), &renderer);
    if (at == waiting.end())
        return;
    *at = waiting.back();
    waiting.pop_back();
}

void CanvasManager::ReleaseWaiting(std::vector<CanvasRenderer*>& waiting)
{
    for (CanvasRenderer* renderer : waiting)
        renderer->SetWaitingFor(nullptr);
    waiting.clear();
}

bool CanvasManager::IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const
{
    return renderer.GetWaitingFor() == &canvas;
}

void CanvasManager::ApplyDirtyRenderers(Canvas& canvas)
{
    const auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end() || found->second.empty())
        return;
    // Taken out first: applying may mark renderers again.
    std::vector<CanvasRenderer*> waiting;
    waiting.swap(found->second);
    // Taken in the order they were marked (the hierarchy's, when the canvas
    // moved): each renderer writes only its own elements and reads what no
    // other renderer's copy changes, so the order among them is not seen,
    // and a canvas of thousands moving every frame is not sorted each time.
    for (CanvasRenderer* renderer : waiting)
        renderer->SetWaitingFor(nullptr);
    // Each renderer's copy reads a chain of objects spread over memory (the
    // renderer, its game object, the component list, the transform, the
    // element); the chains of the next renderers are asked for ahead, a step
    // further along for each nearer one, so that their misses overlap.
    const size_t count = waiting.size();
    const Transform* canvasTransform = canvas.GetTransformPtr();
    const CanvasElementList* ownList = &canvas.GetElementList();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 6 < count)
            waiting[i + 6]->PrefetchForApply(CanvasRenderer::kPrefetchRenderer);
        if (i + 4 < count)
            waiting[i + 4]->PrefetchForApply(CanvasRenderer::kPrefetchGameObjectAndElement);
        if (i + 2 < count)
            waiting[i + 2]->PrefetchForApply(CanvasRenderer::kPrefetchComponentList);
        if (i + 1 < count)
            waiting[i + 1]->PrefetchForApply(CanvasRenderer::kPrefetchTransform);
        // The canvas's transform serves only renderers of its own list.
        CanvasRenderer& renderer = *waiting[i];
        renderer.ApplyChanges(renderer.GetMainSlot().list == ownList ? canvasTransform : nullptr);
    }
    // The emptied list keeps its memory for the next frame.
    waiting.clear();
    std::vector<CanvasRenderer*>& list = m_DirtyRenderers[&canvas];
    if (list.empty())
        list.swap(waiting);
}

void CanvasManager::ForgetRenderer(CanvasRenderer& renderer)
{
    if (Canvas* canvas = renderer.GetWaitingFor())
        DropWaiting(*canvas, renderer);
}

void CanvasManager::ForgetCanvas(Canvas& canvas)
{
    const auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    ReleaseWaiting(found->second);
    m_DirtyRenderers.erase(found);
}

void CanvasManager::AddRootCanvas(Canvas& canvas)
{
    if (canvas.GetRenderMode() == Canvas::kRenderModeScreenSpaceOverlay)
    {
        const auto later = std::find_if(m_RootCanvases.begin(), m_RootCanvases.end(), [&](const Canvas* listed) {
            return listed->GetSortingOrder() > canvas.GetSortingOrder();
        });
        m_RootCanvases.insert(later, &canvas);
        return;
    }
    m_RootCanvases.push_back(&canvas);
}

void CanvasManager::RemoveRootCanvas(Canvas& canvas)
{
    const auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    if (found != m_RootCanvases.end())
        m_RootCanvases.erase(found);
    ForgetCanvas(canvas);
}

void CanvasManager::SortRootCanvases()
{
    // The comes-before test leaves canvases of different modes unordered, which
    // is no strict weak order; an insertion sort stays within the list for any
    // test, where a quicksort could run past its ends.
    for (size_t i = 1; i < m_RootCanvases.size(); ++i)
    {
        Canvas* moving = m_RootCanvases[i];
        size_t j = i;
        while (j > 0 && CanvasComesBefore(*moving, *m_RootCanvases[j - 1]))
        {
            m_RootCanvases[j] = m_RootCanvases[j - 1];
            --j;
        }
        m_RootCanvases[j] = moving;
    }
}

int CanvasManager::RenderOrderOf(const Canvas& canvas) const
{
    const auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    return static_cast<int>(found - m_RootCanvases.begin());
}
