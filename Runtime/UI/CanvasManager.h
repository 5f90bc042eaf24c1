#pragma once
#include <vector>

class Canvas;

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

    // Frame hooks. Early in the frame: every listed canvas is fitted to the
    // screen without camera placement. Late in the frame: every listed camera
    // canvas stands before its camera, with one change message.
    void FitScreenRects();
    void PrepareCameraSpaceCanvases();

private:
    std::vector<Canvas*> m_RootCanvases;
};

// Null outside the canvas classes' initialisation and clean-up.
CanvasManager* GetCanvasManagerPtr();
// Creating fills the player loop's fitting and camera-preparation slots;
// destroying empties them.
void CreateCanvasManager();
void DestroyCanvasManager();
