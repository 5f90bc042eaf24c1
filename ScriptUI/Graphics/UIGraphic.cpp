/*
 * Base of everything drawn on a canvas: it collects changes as dirty marks and turns them into a
 * mesh and a material once per rebuild. A setter or engine callback marks the vertices, material
 * or layout; the first two register the graphic with CanvasRebuildRegistry, which later comes back
 * through RebuildAt. There RegenerateVertices fills a pooled list, lets the modifier components
 * change it and submits it to the canvas renderer, and ApplyMaterial does the same for the
 * material. The enable, parent and canvas callbacks keep the graphic listed in CanvasGraphicTable
 * under the canvas held in m_Canvas. Fades change the renderer's colour and leave the vertices
 * alone.
 */
#include "ScriptUI/Graphics/UIGraphic.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
constexpr int32_t kVertexListCapacity = 300;

// Swaps in a larger array under the same list, so that a fresh list does not grow step by step
// while it is filled. The count and the items in use are kept, and a list that has already grown
// to 300 or more is left as it is.
void RaiseVertexListCapacity(Ref<VertexList> list)
{
    if (list->get_Capacity() >= kVertexListCapacity)
        return;
    Ref<Durnex::Array<E::UIVertex>> bigger = Durnex::Array<E::UIVertex>::New(kVertexListCapacity);
    if (list->_size > 0)
        std::memcpy(static_cast<void*>(bigger->Data()), list->_items->Data(), sizeof(E::UIVertex) * static_cast<size_t>(list->_size));
    list->_items = bigger;
}

// Emptied as the list of a value type without references is: the count
// goes to 0 and the items are left as they are, each rewritten before it
// is read again. Wiping a text's thousands of vertices on every release
// would cost as much as copying them.
void ClearVertexList(Ref<VertexList> list)
{
    // The version goes up with the count, as in any change to a list, so that an enumerator still
    // open on it notices.
    list->_size = 0;
    ++list->_version;
}

void InvokeChain(const Ref<DirtyCallback>& chain)
{
    // A null chain is one without callbacks: it starts that way and is so again once the last
    // callback is removed.
    if (chain.Get() != nullptr)
        chain->Invoke();
}

// One vertex of the base fill, from the template.
E::UIVertex TemplateVertex(E::Color32 colour, float x, float y, float u, float v)
{
    // The members not set here keep the template's values.
    E::UIVertex vertex = E::UIVertex::get_simpleVert();
    vertex.color = colour;
    vertex.position = E::Vector3{x, y, 0.0F};
    vertex.uv0 = E::Vector2{u, v};
    return vertex;
}
} // namespace

Ref<UILayoutRequests::Request> UILayoutRequests::s_MarkForRebuild;

void UILayoutRequests::MarkForRebuild(Ref<E::RectTransform> rect)
{
    // Layout is reached through this delegate, so graphics do not depend on the layout code. Until
    // one is stored, requests are dropped without a word.
    if (s_MarkForRebuild.Get() != nullptr)
        s_MarkForRebuild->Invoke(rect);
}

void CollectImplementers(E::Component& owner, UIClassKind kind, Ref<ComponentList> results)
{
    Ref<System::Type> type = UITypeOf(kind);
    // Happens while no class is set for the kind. The list is cleared because callers loop over it
    // straight away and would otherwise read what an earlier use left in it.
    if (type.Get() == nullptr)
    {
        results->Clear();
        return;
    }
    owner.GetComponents(type, results);
}

Ref<E::Material> UIGraphic::s_DefaultUI;
Ref<E::Texture2D> UIGraphic::s_WhiteTexture;
Ref<UIObjectPool<VertexList>> UIGraphic::s_VertexListPool;

void UIGraphic::ctor()
{
    color = E::Color::get_white();
    m_ColorTweenRunner = Durnex::New<UITweenRunner>();
    // The fades run as coroutines of this graphic, so StartTween tests this graphic's own object
    // for being active.
    m_ColorTweenRunner->BindHost(Ref<E::DurnexBehaviour>(this));
    UIComponentBase::ctor();
}

Ref<UIObjectPool<VertexList>> UIGraphic::VertexListPool()
{
    if (s_VertexListPool.Get() == nullptr)
    {
        using Action = UIObjectPool<VertexList>::Action;
        // One pool serves every graphic. A list is in use only within RegenerateVertices, so a few
        // large lists can be shared by many graphics in turn.
        s_VertexListPool = Durnex::New<UIObjectPool<VertexList>>(Action::Create<&RaiseVertexListCapacity>(),
                                                                 Action::Create<&ClearVertexList>());
    }
    return s_VertexListPool;
}

Ref<E::Material> UIGraphic::SharedDefaultMaterial()
{
    if (!s_DefaultUI)
        s_DefaultUI = E::Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI;
}

void UIGraphic::SetColor(E::Color value)
{
    // Storing an equal colour marks nothing, so a script may set the colour every frame without
    // causing a rebuild.
    if (SetIfChanged(color, value))
        MarkVerticesDirty();
}

void UIGraphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void UIGraphic::MarkLayoutDirty()
{
    if (!IsLive())
        return;
    UILayoutRequests::MarkForRebuild(GetRectTransform());
    InvokeChain(m_OnDirtyLayoutCallback);
}

void UIGraphic::MarkVerticesDirty()
{
    // A mark on a graphic that is not live is dropped. Nothing is lost by it, since OnEnable marks
    // everything again.
    if (!IsLive())
        return;
    // Only the flag and the registration are made here; the vertices are built later in RebuildAt,
    // so several changes before that cost one rebuild.
    m_VertsDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object>(this));
    InvokeChain(m_OnDirtyVertsCallback);
}

void UIGraphic::MarkMaterialDirty()
{
    if (!IsLive())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object>(this));
    InvokeChain(m_OnDirtyMaterialCallback);
}

Ref<E::Material> UIGraphic::GetDefaultMaterial() { return SharedDefaultMaterial(); }

// The default comes from a virtual call, so a derived graphic such as Text can bring its own while
// an assigned material still wins.
Ref<E::Material> UIGraphic::GetMaterial() { return material ? material : GetDefaultMaterial(); }

void UIGraphic::SetMaterial(Ref<E::Material> value)
{
    // Compares the assigned material, not the one GetMaterial would return: assigning the default
    // by hand to a graphic without a material still counts as a change.
    if (E::Object::op_Equality(material, value))
        return;
    material = value;
    MarkMaterialDirty();
}

Ref<E::Material> UIGraphic::GetRenderMaterial()
{
    Ref<E::Material> current = GetMaterial();
    BorrowedComponentList modifiers;
    CollectImplementers(*this, UIClassKind::RenderMaterialModifier, modifiers.Get());
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
    {
        // The modifiers form a chain in component order: each receives the material the one before
        // it returned, and the last result is what gets drawn.
        if (auto* modifier = dynamic_cast<IRenderMaterialModifier*>(modifiers->get_Item(i).Get()))
            current = modifier->ModifyRenderMaterial(current);
    }
    return current;
}

Ref<E::Texture> UIGraphic::GetMainTexture() { return Ref<E::Texture>(s_WhiteTexture); }

void UIGraphic::RebuildAt(RebuildStage stage)
{
    // The registry calls for other stages too; a graphic has work only in this one.
    if (stage != RebuildStage::RenderPrepare)
        return;
    // The two flags are handled apart: a new colour rebuilds the vertices and leaves the material
    // as it is, and SetMaterial does the reverse.
    if (m_VertsDirty)
    {
        RegenerateVertices();
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        ApplyMaterial();
        m_MaterialDirty = false;
    }
}

void UIGraphic::RegenerateVertices()
{
    Ref<UIObjectPool<VertexList>> pool = VertexListPool();
    Ref<VertexList> vertices = pool->Get();
    Ref<E::RectTransform> rect = GetRectTransform();
    if (rect)
    {
        const E::Rect bounds = rect->get_rect();
        // A negative width or height leaves the list empty, and a size of 0 still passes. The
        // modifiers and the submit run either way, so an empty list replaces the mesh drawn
        // before.
        if (bounds.width >= 0.0F && bounds.height >= 0.0F)
            FillVertices(vertices);
    }
    {
        // The modifiers work on the finished fill and may add or remove vertices, so they have to
        // run after FillVertices and before the submit.
        BorrowedComponentList modifiers;
        CollectImplementers(*this, UIClassKind::VertexListModifier, modifiers.Get());
        // The count is read again after each modifier.
        for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        {
            if (auto* modifier = dynamic_cast<IVertexListModifier*>(modifiers->get_Item(i).Get()))
                modifier->ModifyVertexList(vertices);
        }
    }
    GetCanvasRenderer()->SubmitVertexList(vertices);
    // The list goes back to the pool here and is emptied for its next user, so neither a modifier
    // nor a derived class may keep a reference to it.
    pool->Release(vertices);
}

void UIGraphic::ApplyMaterial()
{
    if (!IsLive())
        return;
    GetCanvasRenderer()->SetMaterial(GetRenderMaterial(), GetMainTexture());
}

void UIGraphic::FillVertices(Ref<VertexList> vertices)
{
    // Four vertices make one quad, added around its edge. A rect at (-50, -20) of 100 by 40 gives
    // (-50, -20), (-50, 20), (50, 20) and (50, -20), with the texture coordinates running from (0,
    // 0) to (1, 1) in the same order.
    const E::Rect r = PixelSnappedRect();
    const float x0 = r.x;
    const float y0 = r.y;
    const float x1 = r.x + r.width;
    const float y1 = r.y + r.height;
    const E::Color32 colour = E::Color32::FromColor(color);
    vertices->Add(TemplateVertex(colour, x0, y0, 0.0F, 0.0F));
    vertices->Add(TemplateVertex(colour, x0, y1, 0.0F, 1.0F));
    vertices->Add(TemplateVertex(colour, x1, y1, 1.0F, 1.0F));
    vertices->Add(TemplateVertex(colour, x1, y0, 1.0F, 0.0F));
}

bool UIGraphic::HitTest(E::Vector2 screenPoint, Ref<E::Camera> eventCamera)
{
    BorrowedComponentList components;
    bool ignoreParentGroups = false;
    // Walks from the graphic up to the root and asks each raycast filter on the way. The first
    // refusal decides; a graphic with no filter above or on it is hit.
    for (Ref<E::Transform> t = get_transform(); t; t = t->get_parentTransform())
    {
        t->GetComponents<E::Component>(components.Get());
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            System::Object* component = components->get_Item(i).Get();
            auto* filter = dynamic_cast<E::IRaycastLocationFilter*>(component);
            if (filter == nullptr)
                continue;
            if (auto* group = dynamic_cast<E::CanvasGroup*>(component))
            {
                // Once a group ignores its parents, the groups met after it are skipped, while
                // other filters further up are still asked. The group that sets the flag is itself
                // asked below. As the flag is only written while false, it stays set for the rest
                // of the walk.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = group->get_ignoreParentGroups();
            }
            if (!filter->AcceptsHitAt(screenPoint, eventCamera))
                return false;
        }
    }
    return true;
}

Ref<E::RectTransform> UIGraphic::GetRectTransform()
{
    // Tests the bare reference, so the component is looked up once and then kept.
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = GetComponent<E::RectTransform>();
    return m_RectTransform;
}

Ref<E::CanvasRenderer> UIGraphic::GetCanvasRenderer()
{
    if (!m_CanvasRender)
        m_CanvasRender = GetComponent<E::CanvasRenderer>();
    return m_CanvasRender;
}

Ref<E::Canvas> UIGraphic::GetCanvas()
{
    // The cached canvas is used as it stands; the parent and canvas callbacks below search anew
    // when the hierarchy changes.
    if (!m_Canvas)
        FindCanvas();
    return m_Canvas;
}

void UIGraphic::FindCanvas()
{
    Ref<CanvasList> canvases = UIListPool::GetCanvasList();
    get_ownerGameObject()->GetComponentsInSelfAndParents<E::Canvas>(false, canvases);
    // With several canvases in the list, the first one is taken. The list is borrowed from a pool
    // and has to be given back on every way out.
    if (canvases->get_Count() > 0)
        m_Canvas = canvases->get_Item(0);
    UIListPool::ReleaseCanvasList(canvases);
}

E::Rect UIGraphic::PixelSnappedRect()
{
    Ref<E::Canvas> canvas = GetCanvas();
    // Snapping is done only on a pixel-perfect canvas. SnapPointToPixels uses the same condition,
    // so rects and single points follow one rule.
    if (canvas && canvas->get_pixelPerfect())
        return E::RectTransformUtility::PixelAdjustRect(GetRectTransform(), canvas);
    return GetRectTransform()->get_rect();
}

E::Vector2 UIGraphic::SnapPointToPixels(E::Vector2 point)
{
    Ref<E::Canvas> canvas = GetCanvas();
    if (canvas && canvas->get_pixelPerfect())
        return E::RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
    return point;
}

// Combine and Remove return the resulting chain instead of changing the one passed in, so the
// result has to be stored back. The same holds for the five methods that follow.
void UIGraphic::AddLayoutDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyLayoutCallback = DirtyCallback::Combine(m_OnDirtyLayoutCallback, action); }
void UIGraphic::RemoveLayoutDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyLayoutCallback = DirtyCallback::Remove(m_OnDirtyLayoutCallback, action); }
void UIGraphic::AddVerticesDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyVertsCallback = DirtyCallback::Combine(m_OnDirtyVertsCallback, action); }
void UIGraphic::RemoveVerticesDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyVertsCallback = DirtyCallback::Remove(m_OnDirtyVertsCallback, action); }
void UIGraphic::AddMaterialDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyMaterialCallback = DirtyCallback::Combine(m_OnDirtyMaterialCallback, action); }
void UIGraphic::RemoveMaterialDirtyCallback(Ref<DirtyCallback> action) { m_OnDirtyMaterialCallback = DirtyCallback::Remove(m_OnDirtyMaterialCallback, action); }

void UIGraphic::FadeColorChannels(E::Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<E::CanvasRenderer> renderer = GetCanvasRenderer();
    if (!renderer || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's present colour, so one begun in the middle of another
    // goes on from there without a jump. The color member is neither read nor changed.
    const E::Color current = renderer->GetColor();
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        // Already there: no fade, but one still under way (say, one on
        // scaled time while paused) would carry the colour off afterwards.
        m_ColorTweenRunner->StopTween();
        return;
    }
    UIColorTween tween{};
    tween.m_StartColor = current;
    tween.m_TargetColor = target;
    tween.m_Duration = duration;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    // At least one of the two is set by now, so the last case means alpha alone. With useRGB and
    // not useAlpha the mode is RGBOnly.
    tween.m_TweenMode = useRGB && useAlpha ? ColorTweenMode::AllChannels : (useRGB ? ColorTweenMode::RGBOnly : ColorTweenMode::AlphaOnly);
    // Has to come before StartTween: this call creates the tween's event, and the tween is passed
    // on by value, so a listener added to this local first would come too late for a copy without
    // an event.
    tween.AddChangeListener(ColorListener::Create<&E::CanvasRenderer::SetColor>(renderer));
    m_ColorTweenRunner->StartTween(tween);
}

void UIGraphic::FadeColorTo(E::Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    FadeColorChannels(target, duration, ignoreTimeScale, useAlpha, true);
}

void UIGraphic::FadeAlphaTo(float alpha, float duration, bool ignoreTimeScale)
{
    // The zeros are placeholders: in AlphaOnly the tween puts the start colour's red, green and
    // blue back at each step.
    FadeColorChannels(E::Color{0.0F, 0.0F, 0.0F, alpha}, duration, ignoreTimeScale, true, false);
}

void UIGraphic::OnEnable()
{
    // The canvas is needed first, as the graphic is registered under it. The white texture is
    // fetched before the first rebuild can ask GetMainTexture for it.
    FindCanvas();
    CanvasGraphicTable::RegisterGraphic(m_Canvas, Ref<UIGraphic>(this));
    if (!s_WhiteTexture)
        s_WhiteTexture = E::Texture2D::get_whiteTexture();
    MarkAllDirty();
    AnnounceEnabledChange();
}

void UIGraphic::OnDisable()
{
    CanvasGraphicTable::UnregisterGraphic(m_Canvas, Ref<UIGraphic>(this));
    CanvasRebuildRegistry::UnregisterFromRebuild(Ref<System::Object>(this));
    Ref<E::CanvasRenderer> renderer = GetCanvasRenderer();
    // Removes what the renderer was drawing, which would otherwise stay on screen after the
    // graphic is disabled.
    if (renderer)
        renderer->Clear();
    // Asks directly instead of through MarkLayoutDirty, which would first test IsLive and would
    // also run the layout callbacks.
    UILayoutRequests::MarkForRebuild(GetRectTransform());
    AnnounceEnabledChange();
}

void UIGraphic::OnRectTransformDimensionsChange()
{
    if (!get_ownerGameObject()->get_activeInHierarchy())
        return;
    MarkVerticesDirty();
    // During a layout rebuild the new size is the layout's own result, and marking the layout
    // again would ask for another pass. The vertices still have to follow the new size.
    if (!CanvasRebuildRegistry::IsRebuildingLayout())
        MarkLayoutDirty();
}

void UIGraphic::OnBeforeTransformParentChanged()
{
    // Runs while m_Canvas is still the old canvas and the rect still has its old parent, so the
    // graphic leaves the right entry and the old parent's layout is told. OnTransformParentChanged
    // then registers it at its new place.
    CanvasGraphicTable::UnregisterGraphic(m_Canvas, Ref<UIGraphic>(this));
    UILayoutRequests::MarkForRebuild(GetRectTransform());
}

void UIGraphic::OnTransformParentChanged()
{
    if (!IsLive())
        return;
    FindCanvas();
    CanvasGraphicTable::RegisterGraphic(m_Canvas, Ref<UIGraphic>(this));
    MarkAllDirty();
}

void UIGraphic::OnDidApplyAnimationProperties() { MarkAllDirty(); }

void UIGraphic::OnCanvasHierarchyChanged()
{
    if (!IsLive())
        return;
    // FindCanvas overwrites m_Canvas, so the old one is kept to unregister from. If the search
    // ends at the same canvas, the registration stays as it is.
    Ref<E::Canvas> previous = m_Canvas;
    FindCanvas();
    if (E::Object::op_Equality(Ref<E::Object>(previous), Ref<E::Object>(m_Canvas)))
        return;
    CanvasGraphicTable::UnregisterGraphic(previous, Ref<UIGraphic>(this));
    CanvasGraphicTable::RegisterGraphic(m_Canvas, Ref<UIGraphic>(this));
}

void UIGraphic::AnnounceEnabledChange()
{
    // Serves both OnEnable and OnDisable. The call carries no argument, so a listener has to read
    // the graphic's state itself.
    BorrowedComponentList listeners;
    CollectImplementers(*this, UIClassKind::GraphicEnableListener, listeners.Get());
    for (int32_t i = 0; i < listeners->get_Count(); ++i)
    {
        if (auto* listener = dynamic_cast<IGraphicEnableListener*>(listeners->get_Item(i).Get()))
            listener->GraphicEnabledChanged();
    }
}

Durnex::Class* RegisterUIGraphicClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // These three interfaces are what CollectImplementers looks up by kind, so modifiers and
    // listeners are found only once they have been set here.
    SetUIClass(UIClassKind::VertexListModifier, InterfaceBuilder(image, kScriptUINamespace, "IVertexListModifier")
                                                    .Method<void(Ref<VertexList>)>("ModifyVertexList")
                                                    .Build());
    SetUIClass(UIClassKind::RenderMaterialModifier, InterfaceBuilder(image, kScriptUINamespace, "IRenderMaterialModifier")
                                                        .Method<Ref<E::Material>(Ref<E::Material>)>("ModifyRenderMaterial")
                                                        .Build());
    SetUIClass(UIClassKind::GraphicEnableListener, InterfaceBuilder(image, kScriptUINamespace, "IGraphicEnableListener")
                                                       .Method<void()>("GraphicEnabledChanged")
                                                       .Build());
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "UILayoutRequests")
        .StaticField("s_MarkForRebuild", &UILayoutRequests::s_MarkForRebuild, {.flags = kFieldPrivate})
        .Method<&UILayoutRequests::MarkForRebuild>("MarkForRebuild")
        .Build();
    // Adding a graphic adds the rect transform and the canvas renderer it draws through.
    Ref<E::NeedsComponentAttribute> needs = New<E::NeedsComponentAttribute>(TypeOf<E::RectTransform>());
    needs->m_Type1 = TypeOf<E::CanvasRenderer>();
    // For caches, dirty flags and callbacks, which are rebuilt or added again at run time and so
    // are not stored with the graphic. The cast is needed because combining the flags yields an
    // int.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    // The class is returned so that derived graphics can name it as their parent. The material is
    // not public yet is marked for storing, and its second attribute gives m_Mat as a name that
    // stored data may also use for it.
    return ClassBuilder<UIGraphic>(image, kScriptUINamespace, "UIGraphic")
        .Parent(componentBase)
        .Abstract()
        .Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needs.Get()})
        .Implements(UIClass(UIClassKind::RebuildableElement))
        .StaticField("s_DefaultUI", &UIGraphic::s_DefaultUI, {.flags = kFieldPrivate})
        .StaticField("s_WhiteTexture", &UIGraphic::s_WhiteTexture, {.flags = kFieldPrivate})
        .StaticField("s_VertexListPool", &UIGraphic::s_VertexListPool, {.flags = kFieldPrivate})
        // In declaration order (the mark's fields first).
        .Field("m_VertsDirty", &UIGraphic::m_VertsDirty, {.flags = kRunTime})
        .Field("m_MaterialDirty", &UIGraphic::m_MaterialDirty, {.flags = kRunTime})
        .Field("m_OnDirtyVertsCallback", &UIGraphic::m_OnDirtyVertsCallback, {.flags = kRunTime})
        .Field("m_OnDirtyLayoutCallback", &UIGraphic::m_OnDirtyLayoutCallback, {.flags = kRunTime})
        .Field("m_OnDirtyMaterialCallback", &UIGraphic::m_OnDirtyMaterialCallback, {.flags = kRunTime})
        .Field("material", &UIGraphic::material,
               {.flags = kFieldFamily,
                .attributes = {Attr(FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField")),
                               Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_Mat"))}})
        .Field("color", &UIGraphic::color, {.flags = kFieldPublic})
        .Field("m_RectTransform", &UIGraphic::m_RectTransform, {.flags = kRunTime})
        .Field("m_CanvasRender", &UIGraphic::m_CanvasRender, {.flags = kRunTime})
        .Field("m_Canvas", &UIGraphic::m_Canvas, {.flags = kRunTime})
        .Field("m_ColorTweenRunner", &UIGraphic::m_ColorTweenRunner, {.flags = kRunTime})
        .Constructor<&UIGraphic::ctor>({.flags = kMethodFamily})
        .Method<&UIGraphic::GetColor>("GetColor")
        .Method<&UIGraphic::SetColor>("SetColor")
        .Method<&UIGraphic::MarkAllDirty>("MarkAllDirty", overridable)
        .Method<&UIGraphic::MarkLayoutDirty>("MarkLayoutDirty", overridable)
        .Method<&UIGraphic::MarkVerticesDirty>("MarkVerticesDirty", overridable)
        .Method<&UIGraphic::MarkMaterialDirty>("MarkMaterialDirty", overridable)
        .Method<&UIGraphic::GetDefaultMaterial>("GetDefaultMaterial", overridable)
        .Method<&UIGraphic::GetMaterial>("GetMaterial", overridable)
        .Method<&UIGraphic::SetMaterial>("SetMaterial", overridable)
        .Method<&UIGraphic::GetRenderMaterial>("GetRenderMaterial", overridable)
        .Method<&UIGraphic::GetMainTexture>("GetMainTexture", overridable)
        .Method<&UIGraphic::RebuildAt>("RebuildAt", overridable)
        .Method<&UIGraphic::RegenerateVertices>("RegenerateVertices", overridable)
        .Method<&UIGraphic::ApplyMaterial>("ApplyMaterial", overridable)
        .Method<&UIGraphic::FillVertices>("FillVertices", overridable)
        .Method<&UIGraphic::MatchContentSize>("MatchContentSize", overridable)
        .Method<&UIGraphic::HitTest>("HitTest", overridable)
        .Method<&UIGraphic::ElementTransform>("ElementTransform", overridable)
        .Method<&UIGraphic::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Method<&UIGraphic::GetRectTransform>("GetRectTransform")
        .Method<&UIGraphic::GetCanvasRenderer>("GetCanvasRenderer")
        .Method<&UIGraphic::GetCanvas>("GetCanvas")
        .Method<&UIGraphic::GetDepth>("GetDepth")
        .Method<&UIGraphic::PixelSnappedRect>("PixelSnappedRect")
        .Method<&UIGraphic::SnapPointToPixels>("SnapPointToPixels")
        .Method<&UIGraphic::AddLayoutDirtyCallback>("AddLayoutDirtyCallback")
        .Method<&UIGraphic::RemoveLayoutDirtyCallback>("RemoveLayoutDirtyCallback")
        .Method<&UIGraphic::AddVerticesDirtyCallback>("AddVerticesDirtyCallback")
        .Method<&UIGraphic::RemoveVerticesDirtyCallback>("RemoveVerticesDirtyCallback")
        .Method<&UIGraphic::AddMaterialDirtyCallback>("AddMaterialDirtyCallback")
        .Method<&UIGraphic::RemoveMaterialDirtyCallback>("RemoveMaterialDirtyCallback")
        .Method<&UIGraphic::FadeColorChannels>("FadeColorChannels")
        .Method<&UIGraphic::FadeColorTo>("FadeColorTo")
        .Method<&UIGraphic::FadeAlphaTo>("FadeAlphaTo")
        .Build();
}
} // namespace ScriptUI
