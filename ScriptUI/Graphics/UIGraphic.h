#pragma once
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Events/UIComponentBase.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/Graphics/UIColorTween.h"
#include "ScriptUI/Shared/UIListPool.h"

// OrvelEngine.UI.UIGraphic: the base of every drawable canvas element. It
// keeps the element's colour and material, marks its vertices or material
// dirty when they change, produces them once a frame at the registry's
// render-prepare stage and hands them to the canvas renderer on its object;
// it is listed under its canvas in the graphic table for the raycaster.
namespace ScriptUI
{
namespace E = OrvelEngine;
using VertexList = System::Collections::Generic::List<E::UIVertex>;
using DirtyCallback = E::ListenerAction<>;

// Interfaces other components of a graphic's object implement.
class IVertexListModifier
{
public:
    virtual ~IVertexListModifier() = default;
    virtual void ModifyVertexList(Ref<VertexList> vertices) = 0;
};
class IRenderMaterialModifier
{
public:
    virtual ~IRenderMaterialModifier() = default;
    virtual Ref<E::Material> ModifyRenderMaterial(Ref<E::Material> baseMaterial) = 0;
};
class IGraphicEnableListener
{
public:
    virtual ~IGraphicEnableListener() = default;
    virtual void GraphicEnabledChanged() = 0;
};

// Where a rect's layout is queued for rebuilding: the layout rebuilder
// installs its MarkForRebuild here. Until one is installed no layout
// component can exist, and a mark has nothing to queue.
struct UILayoutRequests
{
    using Request = Durnex::Delegate<void(Ref<E::RectTransform>)>;
    static void MarkForRebuild(Ref<E::RectTransform> rect);
    static Ref<Request> s_MarkForRebuild;
};

// The components of an object that implement a UI interface, in component
// order, inactive ones included, into a borrowed list.
void CollectImplementers(E::Component& owner, UIClassKind kind, Ref<ComponentList> results);

class UIGraphic : public UIComponentBase, public IRebuildableElement
{
public:
    // What every mark reads and writes comes first, on the object's first
    // cache line with its header: a pass that marks thousands of graphics
    // then touches one line of each instead of two or three.
    bool m_VertsDirty;
    bool m_MaterialDirty;
    Ref<DirtyCallback> m_OnDirtyVertsCallback;
    Ref<DirtyCallback> m_OnDirtyLayoutCallback;
    Ref<DirtyCallback> m_OnDirtyMaterialCallback;
    Ref<E::Material> material;
    E::Color color;
    Ref<E::RectTransform> m_RectTransform;
    Ref<E::CanvasRenderer> m_CanvasRender;
    Ref<E::Canvas> m_Canvas;
    Ref<UITweenRunner> m_ColorTweenRunner;

    // White, and a colour tween runner bound to this graphic.
    void ctor();

    E::Color GetColor() { return color; }
    void SetColor(E::Color value);

    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkVerticesDirty();
    virtual void MarkMaterialDirty();
    virtual Ref<E::Material> GetDefaultMaterial();
    virtual Ref<E::Material> GetMaterial();
    virtual void SetMaterial(Ref<E::Material> value);
    virtual Ref<E::Material> GetRenderMaterial();
    virtual Ref<E::Texture> GetMainTexture();
    void RebuildAt(RebuildStage stage) override;
    virtual void RegenerateVertices();
    virtual void ApplyMaterial();
    virtual void FillVertices(Ref<VertexList> vertices);
    virtual void MatchContentSize() {}
    virtual bool HitTest(E::Vector2 screenPoint, Ref<E::Camera> eventCamera);

    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }

    Ref<E::RectTransform> GetRectTransform();
    Ref<E::CanvasRenderer> GetCanvasRenderer();
    Ref<E::Canvas> GetCanvas();
    int32_t GetDepth() { return GetCanvasRenderer()->get_absoluteDepth(); }
    E::Rect PixelSnappedRect();
    E::Vector2 SnapPointToPixels(E::Vector2 point);

    void AddLayoutDirtyCallback(Ref<DirtyCallback> action);
    void RemoveLayoutDirtyCallback(Ref<DirtyCallback> action);
    void AddVerticesDirtyCallback(Ref<DirtyCallback> action);
    void RemoveVerticesDirtyCallback(Ref<DirtyCallback> action);
    void AddMaterialDirtyCallback(Ref<DirtyCallback> action);
    void RemoveMaterialDirtyCallback(Ref<DirtyCallback> action);

    void FadeColorChannels(E::Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void FadeColorTo(E::Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void FadeAlphaTo(float alpha, float duration, bool ignoreTimeScale);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override;
    void OnCanvasHierarchyChanged() override;

    // The canvas default material, fetched again when the cached one is gone.
    static Ref<E::Material> SharedDefaultMaterial();
    static Ref<E::Material> s_DefaultUI;
    static Ref<E::Texture2D> s_WhiteTexture;
    static Ref<UIObjectPool<VertexList>> s_VertexListPool;

protected:
    void FindCanvas();
    void AnnounceEnabledChange();
    static Ref<UIObjectPool<VertexList>> VertexListPool();
};

// The script interfaces of the graphic's neighbours, then the graphic.
Durnex::Class* RegisterUIGraphicClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
