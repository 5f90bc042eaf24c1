#pragma once
#include <atomic>
#include <memory>
#include "Platform/EGL/EAGLContext.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

class UIScreen;

// The screen scale the shell uses everywhere (the screen's native scale).
float ScreenScale(const UIScreen* screen);

extern const char* const kOrvelViewWillRotate;
extern const char* const kOrvelViewDidRotate;

// A view drawn by the engine: its layer is the GL drawable layer when the
// selected API is OpenGL ES, the Metal layer for Metal (InitializeForAPI,
// once, before any view).
class OrvelRenderingView : public UIView
{
public:
    OrvelRenderingView(float x, float y, float width, float height);

    // 2 or 3: the GL drawable layer; 4: the Metal layer; any other id: no
    // layer class of its own.
    static void InitializeForAPI(int api);
    static bool HasGLLayerClass();
    static bool HasMetalLayerClass();

    // Null when the view has no drawable layer of that kind.
    EAGLLayer* Layer() const { return m_Layer.get(); }
    CAMetalLayer* MetalLayer() const { return m_MetalLayer.get(); }
    // The layers draw at the view's scale.
    void SetContentScaleFactor(float scale) override;

private:
    std::unique_ptr<EAGLLayer> m_Layer;
    std::unique_ptr<CAMetalLayer> m_MetalLayer;
};

// The application's main engine view: reports its surface size to the
// engine and rebuilds the main display's surface when anything it was built
// from changed.
class OrvelView : public OrvelRenderingView
{
public:
    OrvelView(float x, float y, float width, float height, float scale);
    // The main screen's bounds and scale.
    static std::unique_ptr<OrvelView> FromMainScreen();

    // Size in points: stores it and tells the engine the size in pixels and
    // the content orientation.
    void OnUpdateSurfaceSize(float width, float height);
    // A new layout: a changed size asks for a rebuild at the next check.
    void LayoutSubviews() override;
    // Also read from the sensors' sample thread.
    int ContentOrientation() const { return m_CurOrientation.load(std::memory_order_relaxed); }
    void SetContentOrientation(int orientation) { m_CurOrientation.store(orientation, std::memory_order_relaxed); }
    // Around a rotation: the orientation the content turns to is stored and
    // "kOrvelViewWillRotate" posted; after the new layout a changed size
    // rebuilds the surface (one frame drawn unshown) and, once the engine is
    // ready, one frame is drawn and presented; "kOrvelViewDidRotate" follows.
    void WillRotateTo(int orientation);
    void DidRotate();

    // Every touch event goes to the engine's touch table unchanged; the
    // table takes each touch's phase from the touch itself.
    void TouchesBegan(const UITouchSet& touches, const UIEvent& event);
    void TouchesMoved(const UITouchSet& touches, const UIEvent& event);
    void TouchesEnded(const UITouchSet& touches, const UIEvent& event);
    void TouchesCancelled(const UITouchSet& touches, const UIEvent& event);

    // Each frame: rebuilds when the rendering size, screen size, colour or
    // depth settings or (where supported) sample count differ from the main
    // display's surface, or a layout asked for it.
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    bool NeedsRecreate() const { return m_RecreateView; }

private:
    float m_SurfaceWidth = 0;
    float m_SurfaceHeight = 0;
    std::atomic<int> m_CurOrientation{1};
    bool m_RecreateView = false;
};
