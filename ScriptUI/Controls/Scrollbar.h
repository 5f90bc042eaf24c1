/*
 * Declares the scrollbar's state and the small rules that turn its direction and step count into
 * an axis, a sign and a step length. Script writes to the value go through SetValue with
 * notification on, while script reads return SteppedValue, so what is read back can differ from
 * the stored scrollValue. The receiver overrides take pointer and axis events on top of those that
 * Selectable handles.
 */
#pragma once
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Selectable.h"

// OrvelEngine.UI.Scrollbar ("UI/Scrollbar"): a selectable whose value (0..1)
// places a handle inside the handle's parent rect, with a handle size and
// an optional number of steps. Dragging the handle, holding a press beside
// it (one page a frame) and moves along its axis change the value; each
// change raises a float event with the stepped value.
namespace ScriptUI
{
// The order matters: Axis compares against RightToLeft, so both horizontal directions must stay
// below the vertical ones.
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

class ScrollbarValueEvent : public E::ScriptEventOf<float>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

class Scrollbar : public Selectable,
                  public IDragCandidateReceiver,
                  public IDragStartReceiver,
                  public IDragMoveReceiver,
                  public IRebuildableElement
{
public:
    Ref<E::RectTransform> handleRect;
    // Holds a ScrollbarDirection as a plain int32_t; Axis and IsReversed cast the enum to compare
    // with it.
    int32_t direction;
    // The raw position; get_value hands out SteppedValue instead.
    float scrollValue;
    float handleSize;
    int32_t stepCount;
    Ref<ScrollbarValueEvent> valueChanged;
    Ref<E::RectTransform> containerRect;
    E::Vector2 grabOffset;
    E::DrivenTransformTracker drivenTracker;
    Ref<E::Coroutine> repeatRoutine;
    bool pressedOffHandle;

    void ctor();

    Ref<E::RectTransform> get_handleRect() { return handleRect; }
    void set_handleRect(Ref<E::RectTransform> value);
    int32_t get_direction() { return direction; }
    void set_direction(int32_t value);
    float get_value() { return SteppedValue(); }
    void set_value(float v) { SetValue(v, true); }
    float get_handleSize() { return handleSize; }
    void set_handleSize(float value);
    int32_t get_stepCount() { return stepCount; }
    void set_stepCount(int32_t value);
    Ref<ScrollbarValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(Ref<ScrollbarValueEvent> value) { valueChanged = value; }

    // Gives 0 for horizontal and 1 for vertical. TopToBottom is 3, above RightToLeft's 1, so it
    // gives 1.
    int32_t Axis() { return direction <= static_cast<int32_t>(ScrollbarDirection::RightToLeft) ? 0 : 1; }
    bool IsReversed() { return direction == static_cast<int32_t>(ScrollbarDirection::RightToLeft) ||
                               direction == static_cast<int32_t>(ScrollbarDirection::TopToBottom); }
    // N steps have N - 1 gaps: 5 steps give 0.25. With 0 or 1 steps the result is a fixed 0.1,
    // which also keeps the division away from zero.
    float StepSize() { return stepCount > 1 ? 1.0F / static_cast<float>(stepCount - 1) : 0.1F; }
    float SteppedValue();
    void SetValue(float input, bool notify);
    void RefreshContainer();
    void RefreshHandle();
    // Both rects are needed, since the handle is placed relative to its container.
    bool HasLiveParts() { return !IsNone(containerRect) && !IsNone(handleRect); }
    void SetDirectionAndLayout(int32_t d, bool includeRectLayouts);
    bool CanDrag(Ref<PointerEventInfo> record);
    void DragTo(Ref<PointerEventInfo> record);
    // One page towards the pointer when it lies beside the handle.
    void PageTowards(Ref<PointerEventInfo> record);

    // Clearing the threshold lets a drag begin without the pointer first travelling a minimum
    // distance.
    void OnDragCandidate(Ref<PointerEventInfo> record) override { record->applyDragThreshold = false; }
    void OnDragStart(Ref<PointerEventInfo> record) override;
    void OnDragMove(Ref<PointerEventInfo> record) override;
    void OnPressDown(Ref<PointerEventInfo> record) override;
    void OnPressUp(Ref<PointerEventInfo> record) override;
    void OnNavigate(Ref<AxisEventInfo> record) override;
    Ref<Selectable> SelectableToLeft() override;
    Ref<Selectable> SelectableToRight() override;
    Ref<Selectable> SelectableAbove() override;
    Ref<Selectable> SelectableBelow() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    // The rebuild interface requires this method, but no stage has work to do here.
    void RebuildAt(RebuildStage) override {}
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }
};

Durnex::Class* RegisterScrollbarClasses(Durnex::Image* image, Durnex::Class* selectable);
} // namespace ScriptUI
