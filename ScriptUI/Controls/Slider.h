/*
 * Declares a slider whose state sits in plain fields and whose input arrives through overrides for
 * pressing, dragging and axis moves. The setter set_value and Set are the same call, SetValue with
 * notify true; calling SetValue directly lets the caller pick the notify flag. Axis and Reversed
 * split the one stored direction into an axis index and a sense along it, so code using them needs
 * no case per direction. The rebuild stage hook is empty, so a rebuild does no work through it.
 */
#pragma once
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Selectable.h"

// OrvelEngine.UI.Slider ("UI/Slider"): a selectable holding a value between
// a minimum and a maximum, shown by the anchors of a fill rect and a handle
// rect. Dragging, pressing on the track, moves along its axis and code
// change the value; each change raises a float event.
namespace ScriptUI
{
enum class SliderDirection : int32_t
{
    Rightward = 0,
    Leftward = 1,
    Upward = 2,
    Downward = 3,
};

class SliderValueEvent : public E::ScriptEventOf<float>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

class Slider : public Selectable, public IDragMoveReceiver, public IDragCandidateReceiver, public IRebuildableElement
{
public:
    Ref<E::RectTransform> fillRect;
    Ref<E::RectTransform> handleRect;
    // Holds a SliderDirection as its number. Axis and Reversed compare it with the enum's values,
    // so renumbering the enum would change what an already stored number means.
    int32_t direction;
    float minValue;
    float maxValue;
    bool wholeNumbers;
    float value;
    Ref<SliderValueEvent> valueChanged;
    Ref<Image> m_FillImage;
    Ref<E::Transform> m_FillTransform;
    Ref<E::RectTransform> m_FillContainerRect;
    Ref<E::Transform> m_HandleTransform;
    Ref<E::RectTransform> m_HandleContainerRect;
    E::Vector2 m_Offset;
    E::DrivenTransformTracker m_Tracker;

    void ctor();

    Ref<E::RectTransform> get_fillRect() { return fillRect; }
    void set_fillRect(Ref<E::RectTransform> rect);
    Ref<E::RectTransform> get_handleRect() { return handleRect; }
    void set_handleRect(Ref<E::RectTransform> rect);
    int32_t get_direction() { return direction; }
    void set_direction(int32_t value);
    float get_minValue() { return minValue; }
    void set_minValue(float v);
    float get_maxValue() { return maxValue; }
    void set_maxValue(float v);
    bool get_wholeNumbers() { return wholeNumbers; }
    void set_wholeNumbers(bool v);
    float GetValue();
    void set_value(float v) { SetValue(v, true); }
    void Set(float v) { SetValue(v, true); }
    float GetNormalizedValue();
    void SetNormalizedValue(float n);
    // Whole numbers step by 1 whatever the range; otherwise a step is a tenth of the range, so
    // limits 0 and 5 give 0.5 and equal limits give 0.
    float StepSize() { return wholeNumbers ? 1.0F : (maxValue - minValue) * 0.1F; }
    Ref<SliderValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(Ref<SliderValueEvent> event) { valueChanged = event; }

    // Gives 0 for the two horizontal directions and 1 for everything else, so a number outside the
    // enum, such as 7, counts as vertical.
    int32_t Axis() { return direction == static_cast<int32_t>(SliderDirection::Rightward) ||
                                    direction == static_cast<int32_t>(SliderDirection::Leftward)
                                ? 0
                                : 1; }
    // Needs Axis beside it to tell the four directions apart: Downward is axis 1 reversed, Upward
    // is axis 1 not reversed.
    bool Reversed() { return direction == static_cast<int32_t>(SliderDirection::Leftward) ||
                             direction == static_cast<int32_t>(SliderDirection::Downward); }

    void SetValue(float v, bool notify);
    void RefreshCachedParts();
    void PlaceFillAndHandle();
    void DragTo(Ref<PointerEventInfo> record, Ref<E::Camera> camera);
    bool CanDrag(Ref<PointerEventInfo> record);
    void SetDirectionAndLayout(int32_t d, bool includeRectLayouts);

    void OnPressDown(Ref<PointerEventInfo> record) override;
    void OnDragMove(Ref<PointerEventInfo> record) override;
    void OnDragCandidate(Ref<PointerEventInfo> record) override { record->applyDragThreshold = false; }
    void OnNavigate(Ref<AxisEventInfo> record) override;
    Ref<Selectable> SelectableToLeft() override;
    Ref<Selectable> SelectableToRight() override;
    Ref<Selectable> SelectableAbove() override;
    Ref<Selectable> SelectableBelow() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    void RebuildAt(RebuildStage) override {}
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }
};

void RegisterSliderClasses(Durnex::Image* image, Durnex::Class* selectable);
} // namespace ScriptUI
