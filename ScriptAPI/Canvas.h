#pragma once
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/IRaycastLocationFilter.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/Texture.h"

namespace OrvelEngine
{
class Camera;

namespace Detail
{
struct WillRenderCanvasesHandlerName : EngineDelegateNamespace
{
    static constexpr const char* kName = "WillRenderCanvasesHandler";
};
} // namespace Detail

// OrvelEngine.WillRenderCanvasesHandler: told once a frame, before the
// canvases are drawn, to bring canvas graphics up to date.
using WillRenderCanvasesHandler = Durnex::Delegate<void(), Detail::WillRenderCanvasesHandlerName>;

// OrvelEngine.Canvas: the root of a tree of canvas elements. The properties
// and default materials are script calls on the engine canvas; a null or
// destroyed receiver raises the null-reference exception. Nested canvases
// answer with their root's mode, camera and scale factor. The will-render
// event is script code.
class Canvas : public Behaviour
{
public:
    // 0 screen-space overlay, 1 screen-space camera, 2 world space.
    int32_t get_renderMode();
    bool get_isRootCanvas();
    Ref<Camera> get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float scale);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float pixelsPerUnit);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    int32_t get_sortingOrder();
    int32_t get_cachedSortingLayerValue();
    // The shared materials of canvas graphics and texts; null when their
    // shader is not there.
    static Ref<Material> GetDefaultCanvasMaterial();
    static Ref<Material> GetDefaultCanvasTextMaterial();

    static void add_willRenderCanvases(Ref<WillRenderCanvasesHandler> handler);
    static void remove_willRenderCanvases(Ref<WillRenderCanvasesHandler> handler);
    // Called by the engine by name once a frame before the canvases draw;
    // a handler's exception passes out to the engine (later handlers are
    // then not called).
    static void SendWillRenderCanvases();
    // The same notification at once.
    static void RefreshAllCanvases();

    static Ref<WillRenderCanvasesHandler> willRenderCanvases; // null when empty
};

// OrvelEngine.CanvasGroup: the switches of a subtree of canvas elements. As
// a ray-cast filter it accepts hits exactly when it blocks ray casts.
class CanvasGroup : public Behaviour, public IRaycastLocationFilter
{
public:
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    bool AcceptsHitAt(Vector2 screenPoint, Ref<Camera> camera) override;
};

// OrvelEngine.CanvasRenderer: the native half of a drawable canvas element.
class CanvasRenderer : public Component
{
public:
    void SetColor(Color color);
    Color GetColor();
    void set_isMask(bool isMask);
    void SetMaterial(Ref<Material> material, Ref<Texture> texture);
    // The vertices, every 4 a quad. More than 65535 log a warning and leave
    // the renderer without vertices (the list is emptied); a null list raises
    // the null-reference exception.
    void SubmitVertexList(Ref<System::Collections::Generic::List<UIVertex>> vertices);
    // The first `count` vertices (at most the array's length).
    void SubmitVertexArray(Ref<Durnex::Array<UIVertex>> vertices, int32_t count);
    void Clear();
    // -1 outside a canvas.
    int32_t get_absoluteDepth();
};

// Canvas, CanvasGroup, UIVertex and CanvasRenderer, then RectTransformUtility
// (after the camera and material classes).
void RegisterCanvasClasses(Durnex::Image* image);
} // namespace OrvelEngine
