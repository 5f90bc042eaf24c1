/*
 * Runs one GUI slider for the current event and returns the value it has afterwards. Handle asks
 * the event for its type as this control sees it, and HandleAs passes it on to the press, drag,
 * release or paint step. A press takes the hot control and starts either a drag, whose grab point
 * is kept in the state stored under the control id, or paging through the trough, which the paint
 * step repeats by way of GUI::troughSide and GUI::nextRepeatTime. The geometry helpers convert
 * between pixels and values for both directions and for reversed ranges.
 */
#include "ScriptAPI/SliderInput.h"
#include <algorithm>
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"

namespace OrvelEngine
{
namespace
{
// The smallest extent a thumb is grabbed in, each way.
constexpr float kMinimumHitSize = 12.0F;
// The first repeat of trough paging, and every later one (milliseconds).
constexpr double kFirstRepeatDelay = 250.0;
constexpr double kRepeatInterval = 30.0;

Ref<Event> SliderEvent()
{
    Ref<Event> current = Event::get_current();
    if (current.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI event.");
    return current;
}
} // namespace

// With range 0 to 10 and size 2 the result lies in 0 to 8, and the same holds for 10 to 0. A NaN
// fails both comparisons and comes back as NaN, which is why callers that divide test for it
// first.
float SliderInput::Clamp(float v) const
{
    const float lowest = std::min(start, end);
    const float highest = std::max(start, end) - size;
    if (v < lowest)
        return lowest;
    if (v > highest)
        return highest;
    return v;
}

float SliderInput::ThumbLength() const
{
    // A fixed extent in the style wins; zero means none is set, and the thumb is then as long as
    // its padding.
    const float fixed = horizontal ? thumbStyle->get_fixedWidth() : thumbStyle->get_fixedHeight();
    if (fixed != 0.0F)
        return fixed;
    Ref<RectOffset> padding = thumbStyle->get_padding();
    return static_cast<float>(horizontal ? padding->get_horizontal() : padding->get_vertical());
}

SliderInput::Geometry SliderInput::ReadGeometry() const
{
    Ref<RectOffset> padding = trackStyle->get_padding();
    Geometry geometry;
    geometry.left = static_cast<float>(padding->get_left());
    geometry.top = static_cast<float>(padding->get_top());
    geometry.horizontalPadding = static_cast<float>(padding->get_horizontal());
    geometry.verticalPadding = static_cast<float>(padding->get_vertical());
    geometry.thumbLength = ThumbLength();
    return geometry;
}

float SliderInput::PixelsPerValueIn(const Geometry& geometry) const
{
    // A track 120 wide with padding 10 and a thumb of 10 leaves 100 pixels of travel; over a range
    // of 0 to 10 that is 10 pixels per value, and over 10 to 0 it is -10.
    const float extent = horizontal ? rect.width - geometry.horizontalPadding : rect.height - geometry.verticalPadding;
    // An empty range gives an infinite or undefined factor: its thumb is
    // drawn nowhere and its presses are refused before the factor is used.
    return (extent - geometry.thumbLength) / (end - start);
}

float SliderInput::PixelsPerValue() const
{
    Ref<RectOffset> padding = trackStyle->get_padding();
    const float extent = horizontal ? rect.width - static_cast<float>(padding->get_horizontal())
                                    : rect.height - static_cast<float>(padding->get_vertical());
    return (extent - ThumbLength()) / (end - start);
}

float SliderInput::PointerOffset() const
{
    // Measured from the rect's own edge, padding included, so callers that need the place inside
    // the track subtract the padding themselves.
    const Vector2 mouse = SliderEvent()->get_mousePosition();
    return horizontal ? mouse.x - rect.x : mouse.y - rect.y;
}

Rect SliderInput::ThumbRect() const { return ThumbRectIn(ReadGeometry()); }

Rect SliderInput::ThumbRectIn(const Geometry& geometry) const
{
    const float pixels = PixelsPerValueIn(geometry);
    const float length = geometry.thumbLength;
    const float clamped = Clamp(value);
    const float left = geometry.left;
    const float top = geometry.top;
    Rect thumb;
    if (horizontal)
    {
        // With 10 pixels per value, size 2 and thumb length 10, value 8 starts at 80 and is 30
        // long, ending exactly at the 110 pixels inside the padding. On a reversed range the
        // factor is negative: from 10 to 0, value 4 starts at (4 + 2 - 10) * -10 = 40, and
        // subtracting size * pixels lengthens the thumb.
        if (start < end)
            thumb = Rect{(clamped - start) * pixels + rect.x + left, rect.y + top, size * pixels + length,
                         rect.height - geometry.verticalPadding};
        else
            thumb = Rect{(clamped + size - start) * pixels + rect.x + left, rect.y, length - size * pixels, rect.height};
    }
    else
    {
        const float x = rect.x + left;
        const float width = rect.width - geometry.horizontalPadding;
        if (start < end)
            thumb = Rect{x, (clamped - start) * pixels + rect.y + top, width, size * pixels + length};
        else
            thumb = Rect{x, (clamped + size - start) * pixels + rect.y + top, width, length - size * pixels};
    }
    return thumb;
}

Rect SliderInput::HitRect() const
{
    Rect hit = ThumbRect();
    if (hit.width < kMinimumHitSize)
    {
        // A thumb 4 wide moves left by 4 and becomes 12 wide, so its centre stays put.
        hit.x -= (kMinimumHitSize - hit.width) / 2.0F;
        hit.width = kMinimumHitSize;
    }
    if (hit.height < kMinimumHitSize)
    {
        hit.y -= (kMinimumHitSize - hit.height) / 2.0F;
        hit.height = kMinimumHitSize;
    }
    return hit;
}

float SliderInput::ValueUnderPointer() const
{
    // The value whose thumb has its centre under the pointer: the thumb
    // starts past the track's padding, and a reversed slider's thumb runs
    // from value + size.
    const Geometry geometry = ReadGeometry();
    const Rect thumb = ThumbRectIn(geometry);
    const float extent = horizontal ? thumb.width : thumb.height;
    const float before = horizontal ? geometry.left : geometry.top;
    // Inverts ThumbRectIn: pointer offset 60, padding 5 and a thumb 10 long at 10 pixels per value
    // give (60 - 5 - 5) / 10 = 5 above start.
    const float under = (PointerOffset() - before - extent * 0.5F) / PixelsPerValueIn(geometry) + start;
    // A track with no travel beside its thumb draws every value's thumb in
    // the same place; with the pointer on that thumb's centre (0 / 0) the
    // value the slider has is the one under it.
    if (std::isnan(under))
        return Clamp(value);
    return start < end ? under : under - size;
}

int32_t SliderInput::PointerSide() const
{
    const Vector2 mouse = SliderEvent()->get_mousePosition();
    const Rect thumb = ThumbRect();
    // Compares with the thumb's near edge only, so the answer tells the two sides apart just for a
    // pointer that is off the thumb.
    return (horizontal ? mouse.x > thumb.x : mouse.y > thumb.y) ? 1 : -1;
}

float SliderInput::PageStepValue() const
{
    // A page is nine tenths of the thumb's size, so a little of the old page stays in view. Size 2
    // at value 3 pages to 4.8 beyond the thumb and 1.2 before it; the sign turns on a reversed
    // range, so a press beyond the thumb still moves towards end.
    const float step = size * (start > end ? -1.0F : 1.0F) * 0.9F;
    const Rect thumb = ThumbRect();
    const float boundary = horizontal ? thumb.get_maxX() - rect.x : thumb.get_maxY() - rect.y;
    return PointerOffset() > boundary ? Clamp(value + step) : Clamp(value - step);
}

// With size 0 a page step would be 0, so a plain slider jumps to the pointer instead.
bool SliderInput::PagingAllowed() const { return size != 0.0F && GUI::get_usePageScrollbars(); }

// The state is looked up by control id because this struct lasts for one call, while a drag spans
// many events.
Ref<SliderDragState> SliderInput::DragState() const { return GUIUtility::StateObjectFor<SliderDragState>(controlId); }

void SliderInput::BeginDrag(float grabbedValue) const
{
    Ref<SliderDragState> state = DragState();
    state->grabPosition = PointerOffset();
    state->grabValue = grabbedValue;
    state->dragging = true;
}

float SliderInput::Handle()
{
    // Tested before the event is asked for, so a slider without styles returns its value even when
    // there is no current event.
    if (trackStyle.Get() == nullptr || thumbStyle.Get() == nullptr)
        return value;
    return HandleAs(SliderEvent()->GetTypeForControl(controlId));
}

float SliderInput::HandleAs(EventType type)
{
    if (trackStyle.Get() == nullptr || thumbStyle.Get() == nullptr)
        return value;
    switch (type)
    {
        case EventType::MouseDown:
            return Press();
        case EventType::MouseDrag:
            return Drag();
        case EventType::MouseUp:
            return Release();
        case EventType::Repaint:
            return Paint();
        default:
            return value;
    }
}

float SliderInput::Press()
{
    Ref<Event> current = SliderEvent();
    // An empty range has no usable pixel factor, so its press is refused here and the event is
    // left unused for other controls.
    if (!rect.ContainsPoint(current->get_mousePosition()) || IsEmpty())
        return value;
    // Clears the side left by an earlier paging press; Paint takes a nonzero side to mean that
    // paging is under way.
    GUI::troughSide = 0;
    GUIUtility::SetHotControl(controlId);
    current->Use();
    if (HitRect().ContainsPoint(current->get_mousePosition()))
    {
        // Grabbing the thumb changes nothing yet: the value is returned as it came, but the drag
        // starts from the clamped value, where the thumb is drawn.
        BeginDrag(Clamp(value));
        return value;
    }
    GUI::set_changed(true);
    if (PagingAllowed())
    {
        // Drag events are ignored while paging, even if this id's state was left dragging by an
        // earlier press.
        DragState()->dragging = false;
        GUI::nextRepeatTime = System::DateTime::get_Now().AddMilliseconds(kFirstRepeatDelay);
        GUI::troughSide = PointerSide();
        return PageStepValue();
    }
    // A jump: the thumb's centre under the pointer, dragged from there.
    const float under = ValueUnderPointer();
    // The drag keeps the unclamped value, so after a press near the track's end the thumb waits
    // until the pointer is back over its centre.
    BeginDrag(under);
    return Clamp(under);
}

float SliderInput::Drag()
{
    if (GUIUtility::GetHotControl() != controlId)
        return value;
    Ref<SliderDragState> state = DragState();
    if (!state->dragging)
        return value;
    GUI::set_changed(true);
    SliderEvent()->Use();
    // The move is counted from the grab point, not from the last event, so rounding does not add
    // up: 30 pixels at 10 per value is 3 from the grabbed value.
    float moved = (PointerOffset() - state->grabPosition) / PixelsPerValue();
    // A track with no travel left beside its thumb (or a range emptied while
    // dragged) gives 0 / 0: no move, rather than a value that is no number.
    if (std::isnan(moved))
        moved = 0.0F;
    return Clamp(state->grabValue + moved);
}

float SliderInput::Release()
{
    if (GUIUtility::GetHotControl() == controlId)
    {
        // Only the slider holding the hot control uses the event, so a release meant for another
        // control passes through untouched.
        SliderEvent()->Use();
        GUIUtility::SetHotControl(0);
    }
    return value;
}

float SliderInput::Paint()
{
    const Rect thumb = ThumbRect();
    trackStyle->Draw(rect, GUIContent::get_none(), controlId);
    thumbStyle->Draw(thumb, GUIContent::get_none(), controlId);
    // Only the slider that holds the pointer reads where it is.
    if (GUIUtility::GetHotControl() != controlId)
        return value;
    const Vector2 mouse = SliderEvent()->get_mousePosition();
    if (!rect.ContainsPoint(mouse) || IsEmpty())
        return value;
    if (thumb.ContainsPoint(mouse))
    {
        // The thumb reached the pointer: paging is over.
        if (GUI::troughSide != 0)
            GUIUtility::SetHotControl(0);
        return value;
    }
    // Paging advances only in repaint events, so this comes before the early returns below, also
    // while the delay is still running.
    GUI::InternalRepaintEditorWindow();
    const System::DateTime now = System::DateTime::get_Now();
    if (System::DateTime::op_LessThan(now, GUI::nextRepeatTime))
        return value;
    // Stops the paging once the thumb has passed the pointer, instead of stepping back and forth.
    // In a drag troughSide is 0, which PointerSide does not return, so a drag leaves here too.
    if (PointerSide() != GUI::troughSide)
        return value;
    // Counted from now rather than from the time that was due, so a late repaint makes one step
    // and not a burst.
    GUI::nextRepeatTime = now.AddMilliseconds(kRepeatInterval);
    if (PagingAllowed())
    {
        DragState()->dragging = false;
        GUI::set_changed(true);
        return PageStepValue();
    }
    // Reached when paging was switched off during the press: the value stays, merely clamped.
    return Clamp(value);
}

void RegisterSliderClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<SliderDragState>(image, "OrvelEngine", "SliderDragState")
        .Field("grabPosition", &SliderDragState::grabPosition)
        .Field("grabValue", &SliderDragState::grabValue)
        .Field("dragging", &SliderDragState::dragging)
        .Build();
    ClassBuilder<SliderInput>(image, "OrvelEngine", "SliderInput")
        .Field("rect", &SliderInput::rect)
        .Field("value", &SliderInput::value)
        .Field("size", &SliderInput::size)
        .Field("start", &SliderInput::start)
        .Field("end", &SliderInput::end)
        .Field("trackStyle", &SliderInput::trackStyle)
        .Field("thumbStyle", &SliderInput::thumbStyle)
        .Field("horizontal", &SliderInput::horizontal)
        .Field("controlId", &SliderInput::controlId)
        .Method<&SliderInput::Handle>("Handle")
        .Build();
}
} // namespace OrvelEngine
