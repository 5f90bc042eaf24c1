#pragma once
#include <cstddef>
#include <map>
#include <vector>

class Canvas;
class CanvasRenderer;
template<class T>
class ObjectSnapshot;

// The canvas module's one engine-wide object: the root canvases in render
// order (every enabled canvas without a parent canvas, and every enabled
// nested canvas that overrides sorting).
class CanvasManager
{
public:
    // Overlay canvases go before the first listed one of greater sorting
    // order (after those of equal order); every other canvas is appended.
    void AddRootCanvas(Canvas& canvas);
    // The first occurrence leaves the list.
    void RemoveRootCanvas(Canvas& canvas);
    // Sorts within each render mode: camera canvases by plane distance, the
    // farther first; overlay canvases by sorting order; world canvases keep
    // their places. Canvases of different modes never pass one another.
    void SortRootCanvases();
    // Position in the list, or the list's length when the canvas is not in it.
    int RenderOrderOf(const Canvas& canvas) const;

    const std::vector<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    // Renderers whose changes wait to be copied into a canvas's elements; a
    // null canvas is ignored. A renderer waits for one canvas at a time.
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void UnmarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    // The canvas's list of waiting renderers, for a canvas marking many of
    // its renderers at once (CanvasRenderer::TakeMoveWithCanvas). The
    // reference stays valid while the canvas is known here.
    std::vector<CanvasRenderer*>& GetWaitingRenderers(Canvas& canvas) { return m_DirtyRenderers[&canvas]; }
    // A renderer waiting for another canvas leaves that canvas's list.
    void LeaveEarlierWaiting(CanvasRenderer& renderer);
    // Each waiting renderer of the canvas copies its changes; the set is
    // emptied. Each renderer writes only its own elements, so the order
    // among them is not seen: they go in the order they were marked.
    void ApplyDirtyRenderers(Canvas& canvas);
    bool IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const;
    // A destroyed renderer or canvas leaves every set.
    void ForgetRenderer(CanvasRenderer& renderer);
    void ForgetCanvas(Canvas& canvas);

    // Frame hooks. Early in the frame: every listed canvas is fitted to the
    // screen without camera placement. Late in the frame: every listed camera
    // canvas stands before its camera, with one change message; then the
    // script side rebuilds its graphics, and world and camera canvases are
    // handed to the cameras, each hook numbering its submissions from 1.
    // After the cameras: the overlay canvases are drawn over the window.
    void FitScreenRects();
    void PrepareCameraSpaceCanvases();
    void SubmitWorldSpaceCanvases();
    void SubmitCameraSpaceCanvases();
    void DrawOverlayCanvases();

private:
    // The listed canvases of a mode (or all), taken with their life checks:
    // drawing sends messages whose handlers may change the list, destroy a
    // canvas, or make a new one in a destroyed one's memory.
    static constexpr int kAnyRenderMode = -1;
    void TakeListed(ObjectSnapshot<Canvas>& listed, int mode) const;
    // The canvas taken at `at` while it lives and is still listed; null otherwise.
    Canvas* ListedAt(const ObjectSnapshot<Canvas>& listed, size_t at) const;

    std::vector<Canvas*> m_RootCanvases;
    void DropWaiting(Canvas& canvas, CanvasRenderer& renderer);
    void ReleaseWaiting(std::vector<CanvasRenderer*>& waiting);

    // Each list holds its renderers once, in no order (the renderer knows the
    // canvas it waits for); applying takes them in that order.
    std::map<Canvas*, std::vector<CanvasRenderer*>> m_DirtyRenderers;
};

// Null outside the canvas classes' initialisation and clean-up.
CanvasManager* GetCanvasManagerPtr();
// Creating fills the player loop's six canvas slots; destroying empties them.
void CreateCanvasManager();
void DestroyCanvasManager();
