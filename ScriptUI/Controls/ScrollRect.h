/*
 * Declares a scroll view component as plain state plus the handlers that move it. Pointer handlers
 * and the late update work on the same content, bounds and velocity fields, so a change to one of
 * these affects both dragging and coasting. The normalized position setters for a single axis and
 * the two float methods made for scrollbars all end in SetNormalizedPosition, where axis 0 is
 * horizontal and 1 is vertical. Most other setters just store their value and leave bounds and
 * scrollbars as they are.
 */
#pragma once
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Scrollbar.h"

// OrvelEngine.UI.ScrollRect ("UI/Scroll Rect"): scrolls a content rect inside
// the rect of its own object (the view) by dragging, by the scroll wheel and
// through two optional scrollbars. Content that leaves the view is let go,
// pulled back with a spring or stopped at the edges; after a drag it coasts
// with a velocity that decays.
namespace ScriptUI
{
// The numbers are what movementKind holds as an int32_t, so renumbering an entry changes the
// meaning of values already set.
enum class ScrollMovementKind : int32_t
{
    Unrestricted = 0,
    Elastic = 1,
    Clamped = 2,
};

class ScrollRectValueEvent : public E::ScriptEventOf<E::Vector2>
{
public:
    // An ordinary method, not a C++ constructor: creating the object in C++ without running it
    // leaves the base event's own ctor unrun.
    void ctor() { ScriptEventOf::ctor(); }
};

using ScrollbarListener = E::ListenerAction<float>;

class ScrollRect : public UIComponentBase,
                   public IDragCandidateReceiver,
                   public IDragStartReceiver,
                   public IDragMoveReceiver,
                   public IDragStopReceiver,
                   public IScrollWheelReceiver,
                   public IRebuildableElement
{
public:
    Ref<E::RectTransform> content;
    bool horizontal;
    bool vertical;
    // Holds a ScrollMovementKind as its number, and the setter stores the number as given.
    int32_t movementKind;
    float elasticity;
    bool inertia;
    float decelerationRate;
    float scrollSensitivity;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    Ref<ScrollRectValueEvent> valueChanged;
    E::Vector2 pointerStartLocal;
    E::Vector2 contentStartPosition;
    Ref<E::RectTransform> viewRectCache;
    E::Bounds contentBounds;
    E::Bounds viewBounds;
    E::Vector2 velocity;
    bool dragging;
    E::Vector2 prevPosition;
    E::Bounds prevContentBounds;
    E::Bounds prevViewBounds;
    bool layoutRebuilt;
    Ref<Durnex::Array<E::Vector3>> cornerScratch;
    // Typed for one float, the same payload a Scrollbar raises with its stepped value.
    Ref<ScrollbarListener> m_HorizontalListener;
    Ref<ScrollbarListener> m_VerticalListener;

    void ctor();

    Ref<E::RectTransform> get_content() { return content; }
    // A plain store: velocity, bounds and the drag start positions still hold what was worked out
    // for the former content.
    void set_content(Ref<E::RectTransform> value) { content = value; }
    bool get_horizontal() { return horizontal; }
    void set_horizontal(bool value) { horizontal = value; }
    bool get_vertical() { return vertical; }
    void set_vertical(bool value) { vertical = value; }
    int32_t get_movementKind() { return movementKind; }
    void set_movementKind(int32_t value) { movementKind = value; }
    float get_elasticity() { return elasticity; }
    void set_elasticity(float value) { elasticity = value; }
    bool get_inertia() { return inertia; }
    void set_inertia(bool value) { inertia = value; }
    float get_decelerationRate() { return decelerationRate; }
    void set_decelerationRate(float value) { decelerationRate = value; }
    float get_scrollSensitivity() { return scrollSensitivity; }
    void set_scrollSensitivity(float value) { scrollSensitivity = value; }
    Ref<Scrollbar> get_horizontalScrollbar() { return horizontalScrollbar; }
    void set_horizontalScrollbar(Ref<Scrollbar> value);
    Ref<Scrollbar> get_verticalScrollbar() { return verticalScrollbar; }
    void set_verticalScrollbar(Ref<Scrollbar> value);
    Ref<ScrollRectValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(Ref<ScrollRectValueEvent> value) { valueChanged = value; }
    E::Vector2 get_velocity() { return velocity; }
    void set_velocity(E::Vector2 value) { velocity = value; }
    // Ends coasting without moving the content or clearing the dragging flag.
    void StopMovement() { velocity = E::Vector2{0.0F, 0.0F}; }
    E::Vector2 get_normalizedPosition();
    void set_normalizedPosition(E::Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    bool IsLive() override;
    Ref<E::RectTransform> ViewRect();
    virtual void MoveContentTo(E::Vector2 position);
    // Static, so the result depends on the two arguments and not on the state of a particular
    // view.
    static float RubberDelta(float overStretching, float viewSize);
    void RefreshBounds();
    E::Bounds ContentBoundsInView();
    E::Vector2 ComputeOffset(E::Vector2 delta);
    void RefreshScrollbars(E::Vector2 offset);
    void RememberState();
    void SetNormalizedPosition(float value, int32_t axis);
    void EnsureLayout();
    // Makes the same call as set_horizontalNormalizedPosition, in the one-float form that
    // ScrollbarListener takes.
    void SetHorizontalNormalized(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalized(float value) { SetNormalizedPosition(value, 1); }
    void LateTick();
    // Forwards to LateTick, so the per-frame work can also be called under a name that is not an
    // engine message.
    void LateUpdate() { LateTick(); }

    // Zeroing the velocity here, and not first in OnDragStart, lets a press that never becomes a
    // drag still halt coasting content.
    void OnDragCandidate(Ref<PointerEventInfo>) override { velocity = E::Vector2{0.0F, 0.0F}; }
    void OnDragStart(Ref<PointerEventInfo> record) override;
    void OnDragMove(Ref<PointerEventInfo> record) override;
    void OnDragStop(Ref<PointerEventInfo> record) override;
    void OnScrollWheel(Ref<PointerEventInfo> record) override;

    void RebuildAt(RebuildStage stage) override;
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }

    void OnEnable() override;
    void OnDisable() override;
};

Durnex::Class* RegisterScrollRectClasses(Durnex::Image* image, Durnex::Class* componentBase);
} // namespace ScriptUI
