#include "Runtime/UI/CanvasManager.h"
#include <algorithm>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ModuleLoopHooks.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"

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
} // namespace

CanvasManager* GetCanvasManagerPtr()
{
    return s_CanvasManager;
}

void CreateCanvasManager()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = new CanvasManager();
    GetModuleLoopHooks().canvasFitScreenRects = &CanvasFitScreenRectsHook;
    GetModuleLoopHooks().canvasCameraSpacePrepare = &CanvasCameraSpacePrepareHook;
}

void DestroyCanvasManager()
{
    GetModuleLoopHooks().canvasFitScreenRects = nullptr;
    GetModuleLoopHooks().canvasCameraSpacePrepare = nullptr;
    delete s_CanvasManager;
    s_CanvasManager = nullptr;
}

void CanvasManager::FitScreenRects()
{
    // A canvas's fitting sends messages whose handlers may change the list.
    const std::vector<Canvas*> listed = m_RootCanvases;
    for (Canvas* canvas : listed)
    {
        if (RenderOrderOf(*canvas) < static_cast<int>(m_RootCanvases.size()))
            canvas->FitToScreen(false);
    }
}

void CanvasManager::PrepareCameraSpaceCanvases()
{
    const std::vector<Canvas*> listed = m_RootCanvases;
    for (Canvas* canvas : listed)
    {
        if (RenderOrderOf(*canvas) >= static_cast<int>(m_RootCanvases.size()) ||
            canvas->GetRenderMode() != Canvas::kRenderModeScreenSpaceCamera)
            continue;
        int mask = 0;
        canvas->PlaceInFrontOfCamera(mask);
        Transform* transform = canvas->GetGameObject().GetTransform();
        if (mask != 0 && transform != nullptr)
            transform->SendTransformChanged(mask);
    }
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
