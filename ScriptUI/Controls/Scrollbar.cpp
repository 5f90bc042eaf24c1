/*
 * Turns pointer drags, held presses beside the handle and navigation input into a scroll value
 * from 0 to 1, and shows that value by setting the handle's anchors inside its parent rect. Every
 * such input ends in SetValue, which clamps, redraws the handle and raises valueChanged. The raw
 * value is kept in scrollValue, while the handle and the listeners get the stepped one.
 * RefreshContainer has to run before RefreshHandle whenever the handle changes, because the
 * anchors are written relative to the container. The last function describes the classes to the
 * script runtime.
 */
#include "ScriptUI/Controls/Scrollbar.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
using E::Mathf;
using E::Vector2;

// Passed to drivenTracker along with the handle whose anchors RefreshHandle writes.
constexpr int32_t kBarDrivenAnchors = 0xF00;

// Returns a reference so the same code can write x or y. Any axis other than 0 means y.
float& BarAxis(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Pages once a frame, at the end of each frame, while the press is held
// beside the handle.
Durnex::Enumerator ClickRepeatRoutine(Ref<Scrollbar> bar, Ref<PointerEventInfo> record)
{
    // The bar and the record are by-value parameters, so the coroutine frame holds its own Refs
    // and they outlive the OnPressDown call that started it.
    while (true)
    {
        // Read again on each pass, so a release or the start of a drag ends the paging at the next
        // pass without stopping the routine directly.
        if (!bar->pressedOffHandle)
        {
            if (bar->repeatRoutine.Get() != nullptr)
                bar->StopCoroutine(bar->repeatRoutine);
            co_return;
        }
        bar->PageTowards(record);
        co_yield Durnex::New<E::WaitForEndOfFrame>();
    }
}
} // namespace

// A new bar starts at value 1 with a handle covering a fifth of the track. The event is created
// here so that listeners can be added at once.
void Scrollbar::ctor()
{
    scrollValue = 1.0F;
    handleSize = 0.2F;
    valueChanged = Durnex::New<ScrollbarValueEvent>();
    Selectable::ctor();
}

void Scrollbar::set_handleRect(Ref<E::RectTransform> value)
{
    if (!SetIfChanged(handleRect, value))
        return;
    // The container comes from the handle's parent, so it is looked up before the handle is laid
    // out in it.
    RefreshContainer();
    RefreshHandle();
}

void Scrollbar::set_direction(int32_t value)
{
    if (SetIfChanged(direction, value))
        RefreshHandle();
}

void Scrollbar::set_handleSize(float value)
{
    // Clamping comes before the comparison, so setting 1.5 on a bar whose size is already 1 counts
    // as no change.
    if (SetIfChanged(handleSize, Mathf::ClampToUnitRange(value)))
        RefreshHandle();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (!SetIfChanged(stepCount, value))
        return;
    // Applies the new steps to the stored value and tells listeners if that shifts it. With
    // scrollValue 0.3 and a change from 0 to 5 steps, they hear 0.25. SetValue can return early
    // without redrawing, hence the separate refresh after it.
    SetValue(scrollValue, true);
    RefreshHandle();
}

// Snaps the raw value to stepCount evenly spaced positions that include both ends. Five steps give
// four intervals: 0.3 * 4 = 1.2 rounds to 1, which yields 0.25. Exact halves go to the even
// neighbour, so 0.625 * 4 = 2.5 rounds to 2 and yields 0.5. Below two steps the value passes
// through unchanged, which also keeps the divisor from being zero.
float Scrollbar::SteppedValue()
{
    if (stepCount < 2)
        return scrollValue;
    const float steps = static_cast<float>(stepCount - 1);
    return Mathf::RoundHalfEven(scrollValue * steps) / steps;
}

void Scrollbar::SetValue(float input, bool notify)
{
    // The raw previous value against the stepped new one.
    const float previous = scrollValue;
    // The unstepped value is stored, so the step count can change later without the finer position
    // being lost.
    scrollValue = Mathf::ClampToUnitRange(input);
    if (previous == SteppedValue())
        return;
    RefreshHandle();
    // Raised after the handle is redrawn, so a listener that looks at the bar sees the new layout.
    if (notify && valueChanged.Get() != nullptr)
        valueChanged->Raise(SteppedValue());
}

// Takes the rect of the handle's parent as the track. With no handle, or a handle without a
// parent, the container becomes null, so a former one is not kept.
void Scrollbar::RefreshContainer()
{
    if (!IsNone(handleRect))
    {
        Ref<E::Transform> parent = handleRect->get_transform()->get_parentTransform();
        if (!IsNone(parent))
        {
            containerRect = parent->GetComponent<E::RectTransform>();
            return;
        }
    }
    containerRect = nullptr;
}

// Places the handle by anchors, so it keeps its share of the track when the container is resized.
// The other axis keeps anchors 0 to 1 and spans the container.
void Scrollbar::RefreshHandle()
{
    // Cleared before the check below, so a handle that was replaced or lost does not stay claimed
    // by this bar.
    drivenTracker.Clear();
    // A handle destroyed under a live container is no handle: writing its
    // anchors would throw out of the scroll rect's late update every frame.
    if (!HasLiveParts())
        return;
    drivenTracker.Add(Ref<E::Object>(this), handleRect, kBarDrivenAnchors);
    Vector2 anchorMin{0.0F, 0.0F};
    Vector2 anchorMax{1.0F, 1.0F};
    // Taken as the setter takes it: a size read from a damaged file, out of
    // range or not a number, would put the handle outside its container or
    // make its anchors not a number.
    const float size = Mathf::ClampToUnitRange(handleSize);
    // The value moves the handle across the track that its own size leaves free. With size 0.2 and
    // value 0.5, m is 0.5 * 0.8 = 0.4 and the anchors are 0.4 and 0.6; at value 1 the far anchor
    // lands exactly on 1.
    const float m = SteppedValue() * (1.0F - size);
    const int32_t a = Axis();
    if (!IsReversed())
    {
        BarAxis(anchorMin, a) = m;
        BarAxis(anchorMax, a) = m + size;
    }
    else
    {
        // Measured from the far end: size 0.2 and value 0.25 give m = 0.2 and anchors 0.6 and 0.8.
        BarAxis(anchorMin, a) = 1.0F - m - size;
        BarAxis(anchorMax, a) = 1.0F - m;
    }
    handleRect->set_anchorMin(anchorMin);
    handleRect->set_anchorMax(anchorMax);
}

void Scrollbar::SetDirectionAndLayout(int32_t d, bool includeRectLayouts)
{
    // Both are read before set_direction changes them, as the layout is adjusted by comparing old
    // with new.
    const int32_t oldAxis = Axis();
    const bool oldReversed = IsReversed();
    set_direction(d);
    if (!includeRectLayouts)
        return;
    Ref<E::RectTransform> own = Durnex::As<E::RectTransform>(get_transform());
    // A new axis swaps the layout axes and a new reversal mirrors the layout. One call can do
    // both, and the mirroring then works on the new axis.
    if (Axis() != oldAxis)
        E::RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (IsReversed() != oldReversed)
        E::RectTransformUtility::MirrorLayoutOnAxis(own, Axis(), true, true);
}

bool Scrollbar::CanDrag(Ref<PointerEventInfo> record)
{
    return IsLive() && IsInteractable() && record->pointerButton == PointerButton::Left;
}

void Scrollbar::OnDragStart(Ref<PointerEventInfo> record)
{
    // Cleared ahead of the checks, so any drag start ends paging, even one this bar then ignores.
    pressedOffHandle = false;
    if (!CanDrag(record) || !HasLiveParts())
        return;
    // Stays zero when the drag starts off the handle, and DragTo then centres the handle on the
    // pointer.
    grabOffset = Vector2{0.0F, 0.0F};
    Vector2 local{};
    if (E::RectTransformUtility::RectangleContainsScreenPoint(handleRect, record->pointerPosition, record->hoverCamera()) &&
        E::RectTransformUtility::ScreenToLocalPointInRect(handleRect, record->pointerPosition, record->pressCamera(), local))
    {
        const E::Rect r = handleRect->get_rect();
        // Distance from the handle's centre to the grabbed point. With r.x = -10 and width 20 the
        // centre is 0, so a grab at 6 stores 6. DragTo subtracts it, which keeps the handle from
        // jumping under the pointer.
        grabOffset = local - Vector2{r.x + r.width * 0.5F, r.y + r.height * 0.5F};
    }
}

void Scrollbar::OnDragMove(Ref<PointerEventInfo> record)
{
    if (CanDrag(record) && HasLiveParts())
        DragTo(record);
}

void Scrollbar::DragTo(Ref<PointerEventInfo> record)
{
    if (record->pointerButton != PointerButton::Left || !HasLiveParts())
        return;
    Vector2 local{};
    if (!E::RectTransformUtility::ScreenToLocalPointInRect(containerRect, record->pointerPosition, record->pressCamera(), local))
        return;
    const E::Rect container = containerRect->get_rect();
    const E::Rect handle = handleRect->get_rect();
    const Vector2 sizeDelta = handleRect->get_sizeDelta();
    // Finds where the low corner of the handle's anchored area should go, measured from the
    // container's low corner. Rect size minus sizeDelta is the part that comes from the anchors,
    // so padding held in sizeDelta is left out.
    const Vector2 corner = local - grabOffset - Vector2{container.x, container.y} -
                           (Vector2{handle.width, handle.height} - sizeDelta) * 0.5F;
    const float length = Axis() == 0 ? container.width : container.height;
    // The distance the handle can travel. In a track of 100 with size 0.2 it is 80, so a corner at
    // 40 gives 0.5. A handle that fills the track has no travel, and returning avoids a division
    // by zero.
    const float remaining = length * (1.0F - handleSize);
    if (remaining <= 0.0F)
        return;
    float v = 0.0F;
    switch (static_cast<ScrollbarDirection>(direction))
    {
    case ScrollbarDirection::LeftToRight: v = corner.x / remaining; break;
    case ScrollbarDirection::RightToLeft: v = 1.0F - corner.x / remaining; break;
    case ScrollbarDirection::BottomToTop: v = corner.y / remaining; break;
    case ScrollbarDirection::TopToBottom: v = 1.0F - corner.y / remaining; break;
    }
    // A pointer beyond the track gives a value outside 0 to 1, which SetValue clamps, so the
    // handle rests at the end.
    SetValue(v, true);
}

void Scrollbar::PageTowards(Ref<PointerEventInfo> record)
{
    if (IsNone(handleRect))
        return;
    Vector2 local{};
    // Once the handle has reached the pointer, paging pauses. The routine keeps running, so it
    // resumes if the pointer leaves the handle while still pressed.
    if (E::RectTransformUtility::RectangleContainsScreenPoint(handleRect, record->pointerPosition, record->hoverCamera()))
        return;
    if (!E::RectTransformUtility::ScreenToLocalPointInRect(handleRect, record->pointerPosition, record->pressCamera(), local))
        return;
    const float c = Axis() == 0 ? local.x : local.y;
    SetValue(c < 0.0F ? get_value() - handleSize : get_value() + handleSize, true);
}

void Scrollbar::OnPressDown(Ref<PointerEventInfo> record)
{
    if (!CanDrag(record))
        return;
    Selectable::OnPressDown(record);
    // Set before the routine starts, because its first check would otherwise end it. It is set for
    // a press on the handle too, where PageTowards does nothing.
    pressedOffHandle = true;
    repeatRoutine = StartCoroutine(Ref<System::Object>(ClickRepeatRoutine(Ref<Scrollbar>(this), record).Object()));
}

void Scrollbar::OnPressUp(Ref<PointerEventInfo> record)
{
    // The base class hears every release, without the CanDrag test used for presses, so a bar that
    // became non-interactable during the press still ends it.
    Selectable::OnPressUp(record);
    pressedOffHandle = false;
}

// Moves the value when the direction lies along the bar and no neighbour is found there; otherwise
// the base class handles the move. Reversal flips the sign so that the handle follows the key:
// with a step of 0.1, Left takes a normal bar from 0.5 to 0.4 and a reversed one to 0.6.
void Scrollbar::OnNavigate(Ref<AxisEventInfo> record)
{
    if (!IsLive() || !IsInteractable())
    {
        Selectable::OnNavigate(record);
        return;
    }
    const float s = StepSize();
    const bool horizontal = Axis() == 0;
    const bool reversed = IsReversed();
    switch (record->navDirection)
    {
    case NavDirection::Left:
        if (horizontal && IsNone(SelectableToLeft()))
            SetValue(get_value() + (reversed ? s : -s), true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Right:
        if (horizontal && IsNone(SelectableToRight()))
            SetValue(get_value() + (reversed ? -s : s), true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Up:
        if (!horizontal && IsNone(SelectableAbove()))
            SetValue(get_value() + (reversed ? -s : s), true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Down:
        if (!horizontal && IsNone(SelectableBelow()))
            SetValue(get_value() + (reversed ? s : -s), true);
        else
            Selectable::OnNavigate(record);
        break;
    default: break;
    }
}

// Reports no neighbour along the bar's own axis in automatic mode, which is what lets OnNavigate
// spend that direction on scrolling. Other modes and the cross axis use the base lookup. The three
// methods below follow the same rule.
Ref<Selectable> Scrollbar::SelectableToLeft()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::SelectableToLeft();
}
Ref<Selectable> Scrollbar::SelectableToRight()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::SelectableToRight();
}
Ref<Selectable> Scrollbar::SelectableAbove()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::SelectableAbove();
}
Ref<Selectable> Scrollbar::SelectableBelow()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::SelectableBelow();
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    // containerRect is registered as not serialized, so it is found again here before the handle
    // is placed.
    RefreshContainer();
    // Clamps the stored value without telling listeners. An unchanged value returns early from
    // SetValue, so the refresh after it is what guarantees the handle is laid out.
    SetValue(scrollValue, false);
    RefreshHandle();
}

void Scrollbar::OnDisable()
{
    drivenTracker.Clear();
    // Switched off, the bar hears no release, and disabling alone does not
    // stop its coroutines: the press beside the handle ends here, or the
    // paging would go on moving a bar (and its scroll view) that is off.
    if (repeatRoutine.Get() != nullptr)
        StopCoroutine(repeatRoutine);
    repeatRoutine = nullptr;
    pressedOffHandle = false;
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // A size change can arrive while the bar is not live. It is skipped then, since OnEnable lays
    // the handle out again.
    if (IsLive())
        RefreshHandle();
}

// Describes the enum, the event and the bar to the script runtime, and returns the built bar
// class. The selectable argument becomes its parent, so that class has to exist first.
Durnex::Class* RegisterScrollbarClasses(Durnex::Image* image, Durnex::Class* selectable)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Private to scripts, but marked with SerializeField so the setting is still saved.
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    // State that is rebuilt or reset while running and is kept out of saved data. The cast is
    // needed because combining the flags with | yields an int.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<ScrollbarDirection>(image, kScriptUINamespace, "ScrollbarDirection")
        .Value("LeftToRight", ScrollbarDirection::LeftToRight)
        .Value("RightToLeft", ScrollbarDirection::RightToLeft)
        .Value("BottomToTop", ScrollbarDirection::BottomToTop)
        .Value("TopToBottom", ScrollbarDirection::TopToBottom)
        .Build();
    ClassBuilder<ScrollbarValueEvent>(image, kScriptUINamespace, "ScrollbarValueEvent")
        .Parent<E::ScriptEventOf<float>>()
        .Serializable()
        .Constructor<&ScrollbarValueEvent::ctor>()
        .Build();
    ClassBuilder<Scrollbar> bar(image, kScriptUINamespace, "Scrollbar");
    bar.Parent(selectable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Scrollbar"), 32));
    for (UIHandlerKind kind : {UIHandlerKind::DragCandidate, UIHandlerKind::DragStart, UIHandlerKind::DragMove})
        bar.Implements(UIEventDispatch::ReceiverClass(kind));
    bar.Implements(UIClass(UIClassKind::RebuildableElement));
    // Adding one adds the rect transform it works in.
    Ref<E::NeedsComponentAttribute> needs = New<E::NeedsComponentAttribute>(TypeOf<E::RectTransform>());
    bar.Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needs.Get()});
    // The strings are the names the script runtime sees. They are separate from the C++
    // identifiers, so renaming a member here does not rename it there.
    return bar.Field("handleRect", &Scrollbar::handleRect, stored)
        .Field("direction", &Scrollbar::direction, stored)
        .Field("scrollValue", &Scrollbar::scrollValue, stored)
        .Field("handleSize", &Scrollbar::handleSize, stored)
        .Field("stepCount", &Scrollbar::stepCount, stored)
        .Field("valueChanged", &Scrollbar::valueChanged, stored)
        .Field("containerRect", &Scrollbar::containerRect, {.flags = kRunTime})
        .Field("grabOffset", &Scrollbar::grabOffset, {.flags = kRunTime})
        .Field("repeatRoutine", &Scrollbar::repeatRoutine, {.flags = kRunTime})
        .Field("pressedOffHandle", &Scrollbar::pressedOffHandle, {.flags = kRunTime})
        .Constructor<&Scrollbar::ctor>()
        .Method<&Scrollbar::get_handleRect>("get_handleRect")
        .Method<&Scrollbar::set_handleRect>("set_handleRect")
        .Method<&Scrollbar::get_direction>("get_direction")
        .Method<&Scrollbar::set_direction>("set_direction")
        .Method<&Scrollbar::get_value>("get_value")
        .Method<&Scrollbar::set_value>("set_value")
        .Method<&Scrollbar::get_handleSize>("get_handleSize")
        .Method<&Scrollbar::set_handleSize>("set_handleSize")
        .Method<&Scrollbar::get_stepCount>("get_stepCount")
        .Method<&Scrollbar::set_stepCount>("set_stepCount")
        .Method<&Scrollbar::get_valueChanged>("get_valueChanged")
        .Method<&Scrollbar::set_valueChanged>("set_valueChanged")
        .Method<&Scrollbar::StepSize>("StepSize")
        .Method<&Scrollbar::SetValue>("SetValue")
        .Method<&Scrollbar::SetDirectionAndLayout>("SetDirectionAndLayout")
        .Method<&Scrollbar::OnDragCandidate>("OnDragCandidate", overridable)
        .Method<&Scrollbar::OnDragStart>("OnDragStart", overridable)
        .Method<&Scrollbar::OnDragMove>("OnDragMove", overridable)
        .Method<&Scrollbar::RebuildAt>("RebuildAt", overridable)
        .Method<&Scrollbar::ElementTransform>("ElementTransform", overridable)
        .Method<&Scrollbar::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Build();
}
} // namespace ScriptUI
