#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "ScriptUI/Shared/UIListPool.h"

// The lazy layout. Whatever changes a size marks its rect; the rebuilder
// walks up to the outermost rect laid out by a live group (the layout root)
// and queues one rebuilder for that root at the registry's layout stage.
// There it computes sizes bottom-up and applies them top-down, horizontal
// before vertical, so a wrapping text knows its width before its height is
// asked. UILayoutQuery reads a rect's minimum, preferred and flexible sizes
// from all the size sources on its object, the highest priority winning.
namespace ScriptUI
{
namespace E = OrvelEngine;
using Durnex::Ref;

// OrvelEngine.UI.UILayoutRebuilder: one queued root. Two rebuilders are
// equal when their roots are (engine-object equality) and hash as the root
// did when the rebuilder was made, so the queue holds one per root.
class UILayoutRebuilder : public System::Object, public IRebuildableElement
{
public:
    Ref<E::RectTransform> m_ToRebuild;
    int32_t m_CachedHashFromTransform;

    void ctor(Ref<E::RectTransform> root);

    // Subscribes to the engine's request to apply driven properties again
    // and becomes where graphics mark their layout.
    static void cctor();
    // The class initialiser for C++ callers (it runs once a runtime start).
    static void EnsureReady();

    static void MarkForRebuild(Ref<E::RectTransform> rect);
    void RebuildAt(RebuildStage stage) override;
    Ref<E::Transform> ElementTransform() override;
    bool IsElementDestroyed() override;
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override { return m_CachedHashFromTransform; }
    Ref<System::String> ToString() override;

    // A live group, or a live driver, among the rect's components.
    static bool HasActiveGroup(Ref<E::RectTransform> rect);
    static bool HasActiveDriver(Ref<E::RectTransform> rect);
    // Removes the behaviours that are off or on an inactive object.
    static void DropDisabled(Ref<ComponentList> components);

    using SizeAction = void (ILayoutSizeSource::*)();
    using DriverAction = void (ILayoutDriver::*)();
    // Below objects with a live size source only, children first.
    static void ComputeSizes(Ref<E::RectTransform> rect, SizeAction action);
    // Below objects with a live driver only, self drivers first, then the
    // others, then the children.
    static void ApplyLayout(Ref<E::RectTransform> rect, DriverAction action);

    static Ref<E::ReapplyDrivenPropertiesHandler> s_ReapplyHandler;

private:
    static bool HasLiveImplementer(Ref<E::RectTransform> rect, UIClassKind kind);
    static void OnReapplyDrivenProperties(Ref<E::RectTransform> rect) { MarkForRebuild(rect); }
};

// OrvelEngine.UI.UILayoutQuery: axis 0 is horizontal, 1 vertical.
struct UILayoutQuery
{
    using Selector = float (ILayoutSizeSource::*)();

    static float GetMinSize(Ref<E::RectTransform> rect, int32_t axis);
    static float GetPreferredSize(Ref<E::RectTransform> rect, int32_t axis);
    static float GetFlexibleSize(Ref<E::RectTransform> rect, int32_t axis);
    static float GetMinWidth(Ref<E::RectTransform> rect);
    static float GetPreferredWidth(Ref<E::RectTransform> rect);
    static float GetFlexibleWidth(Ref<E::RectTransform> rect);
    static float GetMinHeight(Ref<E::RectTransform> rect);
    static float GetPreferredHeight(Ref<E::RectTransform> rect);
    static float GetFlexibleHeight(Ref<E::RectTransform> rect);

    // Among the live sources of the highest priority that give a value (0
    // or more), the largest; the default when none does, 0 for no rect.
    static float GetLayoutProperty(Ref<E::RectTransform> rect, Selector selector, float defaultValue);
    static float GetLayoutProperty(Ref<E::RectTransform> rect, Selector selector, float defaultValue,
                                   Ref<E::Component>& source);

    // The minimum, preferred and flexible sizes on the axis at once, each by
    // the rule above (the preferred never below the minimum), from one
    // collection of the rect's sources.
    struct AxisSizes
    {
        float minimum, preferred, flexible;
    };
    static AxisSizes GetAxisSizes(Ref<E::RectTransform> rect, int32_t axis);

    // A live size source: a component not destroyed that is no behaviour,
    // or a behaviour both enabled and active and enabled by the engine.
    static bool IsLiveSource(E::Component* component);
};

// The rebuilder (after the registry and the layout interfaces) and the queries.
void RegisterLayoutRebuilderClasses(Durnex::Image* image);
} // namespace ScriptUI
