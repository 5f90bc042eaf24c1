/*
 * Scrolls a content rect inside the component's own rect by dragging, wheel, scrollbars or script.
 * Input and setters move the content, and LateTick then adds coasting and the elastic return,
 * updates the scrollbars and raises the change event. All of them work from two boxes in the
 * view's local space, viewBounds and contentBounds, which RefreshBounds must bring up to date
 * before ComputeOffset or a normalized position is worked out. EnsureLayout comes before that
 * wherever the layout may not have been built yet. Positions and bounds of the last report are
 * kept by RememberState, both to notice changes and to measure the speed of a drag.
 */
#include "ScriptUI/Controls/ScrollRect.h"
#include <cmath>
#include <limits>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
using E::Mathf;
using E::Vector2;
using E::Vector3;

// The largest finite float: the minimum search starts from it and the maximum search from its
// negative, so the first corner replaces both.
constexpr float kLargest = 3.4028235e38F;
// Scrollbar reports within this distance of the current position move nothing.
constexpr float kScrollbarFeedbackTolerance = 0.01F;

// Axis 0 is x, any other value is y. The Vector2 form returns a reference, so the caller can write
// one axis through it; the Vector3 form only reads.
float& ViewAxis(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float ViewAxis(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

void ReportUnusableSetting(ScriptUI::ScrollRect& scroll, const char* message)
{
    // The scroll rect goes along as the context, so the message can be traced to the component it
    // concerns.
    E::Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(message).Get()), Ref<E::Object>(&scroll));
}

// The setters store any value. A rate that is not a fraction makes the speed
// NaN (a negative or NaN base), which then stays for good with the content
// stuck, or grows it without end: such a rate stops the motion.
float UsableDecelerationRate(ScriptUI::ScrollRect& scroll)
{
    // A NaN fails both comparisons and lands in the report as well. Both limits are accepted: 1
    // never slows the content, 0 stops it in the first step that takes any time.
    const float rate = scroll.decelerationRate;
    if (rate >= 0.0F && rate <= 1.0F)
        return rate;
    ReportUnusableSetting(scroll, "The scroll rect's deceleration rate is not between 0 and 1: the motion stops.");
    return 0.0F;
}

// A NaN smoothing time makes the return's speed NaN for good and leaves the
// content outside the view; as 0 it returns at once (the shortest time).
float UsableElasticity(ScriptUI::ScrollRect& scroll)
{
    // Only NaN is replaced. Every other value, zero and negative ones included, goes on to the
    // smoothing as it is.
    if (!std::isnan(scroll.elasticity))
        return scroll.elasticity;
    ReportUnusableSetting(scroll, "The scroll rect's elasticity is not a number: the content returns at once.");
    return 0.0F;
}

// The velocity's setter stores any value. A speed that is not finite would
// carry the content off to no number for good: such an axis is at rest.
void DropUnusableVelocity(ScriptUI::ScrollRect& scroll, Vector2& velocity)
{
    // The usual case leaves early. Otherwise only the bad axis is zeroed and the other keeps its
    // speed; as the stored velocity is finite afterwards, one bad value is reported once, not on
    // every tick.
    if (std::isfinite(velocity.x) && std::isfinite(velocity.y))
        return;
    ReportUnusableSetting(scroll, "The scroll rect's velocity is not a finite number: the content is at rest.");
    if (!std::isfinite(velocity.x))
        velocity.x = 0.0F;
    if (!std::isfinite(velocity.y))
        velocity.y = 0.0F;
}
} // namespace

void ScrollRect::ctor()
{
    horizontal = true;
    vertical = true;
    movementKind = static_cast<int32_t>(ScrollMovementKind::Elastic);
    elasticity = 0.1F;
    inertia = true;
    decelerationRate = 0.135F;
    scrollSensitivity = 1.0F;
    valueChanged = Durnex::New<ScrollRectValueEvent>();
    // Room for the four corners of a rect, reused by ContentBoundsInView, which would otherwise
    // need a new array at each refresh.
    cornerScratch = Durnex::Array<Vector3>::New(4);
    UIComponentBase::ctor();
}

// A scroll rect without content does not count as live, so the drag and wheel handlers can use
// content once this holds.
bool ScrollRect::IsLive() { return UIComponentBase::IsLive() && !IsNone(content); }

Ref<E::RectTransform> ScrollRect::ViewRect()
{
    // Looked up once and kept; looked up again if the cached transform is gone.
    if (IsNone(viewRectCache))
        viewRectCache = Durnex::As<E::RectTransform>(get_transform());
    return viewRectCache;
}

namespace
{
// One listener per axis, made at first use and kept in the component, so that what Unbind removes
// is the same listener that Bind added.
Ref<ScrollbarListener> ListenerFor(ScrollRect& rect, int32_t axis)
{
    Ref<ScrollbarListener>& slot = axis == 0 ? rect.m_HorizontalListener : rect.m_VerticalListener;
    if (slot.Get() == nullptr)
        slot = axis == 0 ? ScrollbarListener::Create<&ScrollRect::SetHorizontalNormalized>(Ref<ScrollRect>(&rect))
                         : ScrollbarListener::Create<&ScrollRect::SetVerticalNormalized>(Ref<ScrollRect>(&rect));
    return slot;
}

// A bound scrollbar counts while it is there (not none, not destroyed),
// enabled or not.
bool IsLiveBar(const Ref<Scrollbar>& bar) { return !IsNone(bar); }

// The listener on or off a bound scrollbar's event (a bar whose event was
// set to none has nothing to listen to).
void Bind(const Ref<Scrollbar>& bar, const Ref<ScrollbarListener>& listener)
{
    if (IsLiveBar(bar) && bar->valueChanged.Get() != nullptr)
        bar->valueChanged->AddAction(listener);
}
void Unbind(const Ref<Scrollbar>& bar, const Ref<ScrollbarListener>& listener)
{
    if (IsLiveBar(bar) && bar->valueChanged.Get() != nullptr)
        bar->valueChanged->RemoveAction(listener);
}
} // namespace

void ScrollRect::set_horizontalScrollbar(Ref<Scrollbar> value)
{
    // The old bar is released before the field is overwritten. Afterwards it could no longer be
    // reached, and it would go on moving this content.
    Unbind(horizontalScrollbar, ListenerFor(*this, 0));
    horizontalScrollbar = value;
    Bind(horizontalScrollbar, ListenerFor(*this, 0));
}

void ScrollRect::set_verticalScrollbar(Ref<Scrollbar> value)
{
    // Same order as for the horizontal bar, with the listener of axis 1.
    Unbind(verticalScrollbar, ListenerFor(*this, 1));
    verticalScrollbar = value;
    Bind(verticalScrollbar, ListenerFor(*this, 1));
}

// The common way to move the content for dragging, wheel and coasting. A direction that is
// switched off keeps its present coordinate, whatever the caller asked for.
void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 anchored = content->get_anchoredPosition();
    if (!horizontal)
        position.x = anchored.x;
    if (!vertical)
        position.y = anchored.y;
    // An unchanged position is not written, which spares the transform a change. After a real move
    // the bounds are refreshed at once, so later calculations do not start from the old place.
    if (position != anchored)
    {
        content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    // Turns the distance pulled past the edge into the smaller one that is shown; it grows ever
    // more slowly and stays below the view's size. For a pull of 100 in a view of 100: 100 * 0.55
    // / 100 + 1 = 1.55, and (1 - 1 / 1.55) * 100 is about 35.5. The sign of the pull is kept.
    return (1.0F - 1.0F / (std::fabs(overStretching) * 0.55F / viewSize + 1.0F)) * viewSize * Mathf::SignOf(overStretching);
}

// Gives the box around the content's four corners, in the view's local space. Going through world
// space takes the content's rotation and scale into account.
E::Bounds ScrollRect::ContentBoundsInView()
{
    if (IsNone(content))
        return E::Bounds{};
    Vector3 minimum{kLargest, kLargest, kLargest};
    Vector3 maximum{-kLargest, -kLargest, -kLargest};
    content->FillWorldCorners(cornerScratch);
    const E::Matrix4x4 toView = ViewRect()->get_worldToLocalMatrix();
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 corner = toView.TransformPointAffine(cornerScratch->Data()[i]);
        minimum = Vector3::ComponentMin(corner, minimum);
        maximum = Vector3::ComponentMax(corner, maximum);
    }
    // Starts as a box without size at the smallest corner and is then stretched to the largest.
    E::Bounds box = E::Bounds::Make(minimum, Vector3::get_zeroVector());
    box.GrowToInclude(maximum);
    return box;
}

// Recomputes both boxes from the transforms. Content smaller than the view is treated as if it
// were as large as the view, so that it has one resting place instead of room to slide about.
void ScrollRect::RefreshBounds()
{
    const E::Rect view = ViewRect()->get_rect();
    // The rect gives a corner and a size, while the box wants its centre, hence the half width and
    // height.
    viewBounds = E::Bounds::Make(Vector3{view.x + view.width * 0.5F, view.y + view.height * 0.5F, 0.0F},
                                 Vector3{view.width, view.height, 0.0F});
    contentBounds = ContentBoundsInView();
    if (IsNone(content))
        return;
    Vector3 size = contentBounds.get_fullSize();
    Vector3 centre = contentBounds.get_center();
    const Vector3 excess = viewBounds.get_fullSize() - size;
    const Vector2 pivot = content->get_pivot();
    if (excess.x > 0.0F)
    {
        // The extra size is added around the content's pivot. With a view of 100, content from 0
        // to 60 and a pivot of 0, the excess is 40 and the centre moves from 30 to 50, so the
        // padded box is 0 to 100 and the left edge stays. A pivot of 0.5 pads both sides equally.
        centre.x -= excess.x * (pivot.x - 0.5F);
        size.x = viewBounds.get_fullSize().x;
    }
    if (excess.y > 0.0F)
    {
        centre.y -= excess.y * (pivot.y - 0.5F);
        size.y = viewBounds.get_fullSize().y;
    }
    contentBounds.set_fullSize(size);
    contentBounds.set_center(centre);
}

// Gives the correction that brings the content back over the view after a move by delta, or zero
// if no edge shows a gap. The content is not moved here; callers add the result to the position
// they had planned.
Vector2 ScrollRect::ComputeOffset(Vector2 delta)
{
    Vector2 offset{0.0F, 0.0F};
    if (movementKind == static_cast<int32_t>(ScrollMovementKind::Unrestricted))
        return offset;
    const Vector3 contentMin = contentBounds.get_minCorner();
    const Vector3 contentMax = contentBounds.get_maxCorner();
    const Vector2 minimum{contentMin.x + delta.x, contentMin.y + delta.y};
    const Vector2 maximum{contentMax.x + delta.x, contentMax.y + delta.y};
    const Vector3 viewMin = viewBounds.get_minCorner();
    const Vector3 viewMax = viewBounds.get_maxCorner();
    // With a view of 0 to 100, content from 20 to 220 leaves a gap on the left and gives -20;
    // content from -150 to 50 leaves one on the right and gives 50.
    if (horizontal)
    {
        if (minimum.x > viewMin.x)
            offset.x = viewMin.x - minimum.x;
        else if (maximum.x < viewMax.x)
            offset.x = viewMax.x - maximum.x;
    }
    // The same for the height, with the top edge looked at first.
    if (vertical)
    {
        if (maximum.y < viewMax.y)
            offset.y = viewMax.y - maximum.y;
        else if (minimum.y > viewMin.y)
            offset.y = viewMin.y - minimum.y;
    }
    return offset;
}

// The reference for the next LateTick. It copies the bounds as last refreshed, so a refresh has to
// come before it.
void ScrollRect::RememberState()
{
    prevPosition = IsNone(content) ? Vector2{0.0F, 0.0F} : content->get_anchoredPosition();
    prevViewBounds = viewBounds;
    prevContentBounds = contentBounds;
}

// The handle's size is the part of the content that is in view, less what has been pulled past an
// edge. A view of 100 over content of 400 gives 0.25; with an offset of 20 it is 80 / 400 = 0.2,
// so the handle shrinks during an elastic pull.
void ScrollRect::RefreshScrollbars(Vector2 offset)
{
    if (IsLiveBar(horizontalScrollbar))
    {
        const float contentWidth = contentBounds.get_fullSize().x;
        horizontalScrollbar->set_handleSize(
            contentWidth > 0.0F ? Mathf::ClampToUnitRange((viewBounds.get_fullSize().x - std::fabs(offset.x)) / contentWidth) : 1.0F);
        // If the bar reports this value back, SetNormalizedPosition finds the content already
        // there, within its tolerance, and leaves position and velocity alone.
        horizontalScrollbar->SetValue(get_horizontalNormalizedPosition(), true);
    }
    if (IsLiveBar(verticalScrollbar))
    {
        const float contentHeight = contentBounds.get_fullSize().y;
        verticalScrollbar->set_handleSize(
            contentHeight > 0.0F ? Mathf::ClampToUnitRange((viewBounds.get_fullSize().y - std::fabs(offset.y)) / contentHeight) : 1.0F);
        verticalScrollbar->SetValue(get_verticalNormalizedPosition(), true);
    }
}

// How far the content is scrolled: 0 with the left edges together, 1 with the right edges
// together. It is not clamped, so a pull past an edge gives values below 0 or above 1.
float ScrollRect::get_horizontalNormalizedPosition()
{
    RefreshBounds();
    const float contentWidth = contentBounds.get_fullSize().x;
    const float viewWidth = viewBounds.get_fullSize().x;
    const float viewMin = viewBounds.get_minCorner().x;
    const float contentMin = contentBounds.get_minCorner().x;
    // With nothing hidden the division below would have a divisor of zero or less, so the answer
    // is one of the two ends.
    if (contentWidth <= viewWidth)
        return viewMin > contentMin ? 1.0F : 0.0F;
    // With the view starting at 0 and 100 wide, and the content starting at -75 and 400 wide: 75 /
    // 300 = 0.25.
    return (viewMin - contentMin) / (contentWidth - viewWidth);
}

// As for the horizontal one, but measured from the lower edges: 0 shows the bottom of the content
// and 1 the top.
float ScrollRect::get_verticalNormalizedPosition()
{
    RefreshBounds();
    const float contentHeight = contentBounds.get_fullSize().y;
    const float viewHeight = viewBounds.get_fullSize().y;
    const float viewMin = viewBounds.get_minCorner().y;
    const float contentMin = contentBounds.get_minCorner().y;
    if (contentHeight <= viewHeight)
        return viewMin > contentMin ? 1.0F : 0.0F;
    return (viewMin - contentMin) / (contentHeight - viewHeight);
}

Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalNormalizedPosition();
    return Vector2{x, get_verticalNormalizedPosition()};
}

// One axis after the other; the second call refreshes the bounds itself and so sees the move made
// by the first.
void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    // Bound scrollbars report even before a content is given: nothing to move.
    if (IsNone(content))
        return;
    // Sizes must be final here, as the hidden length below is worked out from them.
    EnsureLayout();
    RefreshBounds();
    // The length that does not fit into the view. At zero any value brings the same result: the
    // lower edges together.
    const float hidden = ViewAxis(contentBounds.get_fullSize(), axis) - ViewAxis(viewBounds.get_fullSize(), axis);
    // Where the content's lower edge has to be: for a value of 0.25 with 300 hidden and the view
    // starting at 0, at -75. The distance from its present edge is then added to the local
    // position.
    const float targetMin = ViewAxis(viewBounds.get_minCorner(), axis) - value * hidden;
    Vector3 local = content->get_localPosition();
    const float current = ViewAxis(local, axis);
    const float moved = current + targetMin - ViewAxis(contentBounds.get_minCorner(), axis);
    // A smaller difference is taken for the echo of a scrollbar that was just updated. Acting on
    // it would zero the velocity below and end a coasting motion.
    if (std::fabs(current - moved) > kScrollbarFeedbackTolerance)
    {
        (axis == 0 ? local.x : local.y) = moved;
        // Written directly and not through MoveContentTo, so a set position also applies to an
        // axis that is switched off for dragging.
        content->set_localPosition(local);
        // The speed on this axis ends, or the next LateTick would carry the content away from the
        // place just set.
        ViewAxis(velocity, axis) = 0.0F;
        RefreshBounds();
    }
}

// Until the first layout pass has reached RebuildAt, the rects may not have their sizes yet, so
// the canvases are updated right away. During a layout pass this is left out, since it would start
// another one from inside it.
void ScrollRect::EnsureLayout()
{
    if (!layoutRebuilt && !CanvasRebuildRegistry::IsRebuildingLayout())
        E::Canvas::RefreshAllCanvases();
}

// The work of each frame: return or coast when no drag is on, measure the speed when one is, then
// report whatever changed since the last report.
void ScrollRect::LateTick()
{
    if (IsNone(content))
        return;
    EnsureLayout();
    RefreshBounds();
    // Unscaled time keeps scrolling alive while the game's time is slowed or stopped.
    const float dt = E::Time::get_unscaledDeltaTime();
    // With no move planned, this is how far the content lies outside its limits now.
    Vector2 offset = ComputeOffset(Vector2{0.0F, 0.0F});
    const Vector2 zero{0.0F, 0.0F};
    // Has to come before the comparison with zero: a NaN counts as different from zero and would
    // pass straight into the position.
    DropUnusableVelocity(*this, velocity);
    // During a drag the pointer alone decides the position.
    if (!dragging && (offset != zero || velocity != zero))
    {
        const Vector2 anchored = content->get_anchoredPosition();
        Vector2 position = anchored;
        // Each axis takes one of three ways: the elastic return if it is past its limit, coasting
        // if inertia is on, or rest. Coasting multiplies the speed by the rate to the power of dt,
        // so the slowdown does not depend on the frame rate: two steps of half a second equal one
        // of a second.
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const float offsetOnAxis = ViewAxis(offset, axis);
            // A reference into velocity, so that what the smoothing or the decay leaves is the
            // speed the next frame starts with.
            float& speed = ViewAxis(velocity, axis);
            if (movementKind == static_cast<int32_t>(ScrollMovementKind::Elastic) && offsetOnAxis != 0.0F)
            {
                const float from = axis == 0 ? anchored.x : anchored.y;
                ViewAxis(position, axis) = Mathf::SmoothApproach(from, from + offsetOnAxis, speed, UsableElasticity(*this),
                                                               std::numeric_limits<float>::infinity(), dt);
            }
            else if (inertia)
            {
                // At rest nothing decays (and the rate is not asked for).
                if (speed != 0.0F)
                    speed *= Mathf::Power(UsableDecelerationRate(*this), dt);
                // The decay alone would never reach zero; below one unit a second the content is
                // set to rest.
                if (std::fabs(speed) < 1.0F)
                    speed = 0.0F;
                ViewAxis(position, axis) += speed * dt;
            }
            else
                speed = 0.0F;
        }
        // The position has changed only if some axis has speed, so otherwise nothing is written.
        if (velocity != zero)
        {
            if (movementKind == static_cast<int32_t>(ScrollMovementKind::Clamped))
            {
                // The planned place is brought back to the edge before the move, so Clamped
                // content never coasts past it. The offset is also what the scrollbars are given
                // further down.
                offset = ComputeOffset(position - anchored);
                position = position + offset;
            }
            MoveContentTo(position);
        }
    }
    // The speed of the drag is kept up to date so that the content can coast on after release. The
    // test of dt prevents a division by zero in a frame without elapsed time.
    if (dragging && inertia && dt > 0.0F)
    {
        const Vector2 moved = (content->get_anchoredPosition() - prevPosition) / dt;
        // Blending evens out jerky pointer input: with dt at 0.02 the speed goes a fifth of the
        // way to the measured one. From 0.1 seconds on the factor is held at 1 and the measured
        // speed is taken whole.
        const Vector3 blended = Vector3::InterpolateClamped(Vector2::ToVector3(velocity), Vector2::ToVector3(moved), dt * 10.0F);
        velocity = Vector2::FromVector3(blended);
    }
    // Any cause counts, also a resized view or content that a script moved. Without a change
    // neither the bars nor the event are touched.
    if (viewBounds != prevViewBounds || contentBounds != prevContentBounds || content->get_anchoredPosition() != prevPosition)
    {
        RefreshScrollbars(offset);
        if (valueChanged.Get() != nullptr)
            valueChanged->Raise(get_normalizedPosition());
        // Comes last: the drag speed and the comparison above both need the old values until here.
        RememberState();
    }
}

// Notes where pointer and content are at the start. OnDragMove works from these two each time, so
// rounding does not add up over a long drag.
void ScrollRect::OnDragStart(Ref<PointerEventInfo> record)
{
    if (record->pointerButton != PointerButton::Left || !IsLive())
        return;
    RefreshBounds();
    // Starts from zero, so no point of an earlier drag is left over if the conversion fails.
    pointerStartLocal = Vector2{0.0F, 0.0F};
    E::RectTransformUtility::ScreenToLocalPointInRect(ViewRect(), record->pointerPosition, record->pressCamera(), pointerStartLocal);
    contentStartPosition = content->get_anchoredPosition();
    // From here LateTick stops moving the content and measures its speed instead.
    dragging = true;
}

void ScrollRect::OnDragMove(Ref<PointerEventInfo> record)
{
    if (record->pointerButton != PointerButton::Left || !IsLive())
        return;
    Vector2 local{};
    // A pointer that cannot be placed on the view's plane leaves the content where it is for this
    // event.
    if (!E::RectTransformUtility::ScreenToLocalPointInRect(ViewRect(), record->pointerPosition, record->pressCamera(), local))
        return;
    RefreshBounds();
    // The content follows the pointer one to one, by the pointer's way since the start in the
    // view's own units.
    Vector2 position = contentStartPosition + (local - pointerStartLocal);
    // The bounds belong to the present position, so the planned one is passed as a move from
    // there.
    const Vector2 offset = ComputeOffset(position - content->get_anchoredPosition());
    // First the position is taken fully back to the edge, which is final for Clamped. Elastic then
    // lets a part of the pull through: dragged 100 past the left edge in a view of 100, the offset
    // is -100, and taking off RubberDelta's -35.5 leaves the content 35.5 past the edge.
    position = position + offset;
    if (movementKind == static_cast<int32_t>(ScrollMovementKind::Elastic))
    {
        if (offset.x != 0.0F)
            position.x -= RubberDelta(offset.x, viewBounds.get_fullSize().x);
        if (offset.y != 0.0F)
            position.y -= RubberDelta(offset.y, viewBounds.get_fullSize().y);
    }
    MoveContentTo(position);
}

void ScrollRect::OnDragStop(Ref<PointerEventInfo> record)
{
    // Releasing another button does not end the drag. There is no test for live content here, so
    // the flag is cleared even if the content went away meanwhile.
    if (record->pointerButton == PointerButton::Left)
        dragging = false;
}

// Moves the content by one step for each wheel event. The velocity is not touched, so the step
// itself does not coast.
void ScrollRect::OnScrollWheel(Ref<PointerEventInfo> record)
{
    if (!IsLive())
        return;
    EnsureLayout();
    RefreshBounds();
    Vector2 delta = record->scrollAmount;
    // The wheel's vertical sign is the opposite of the content's: a positive amount moves the
    // content down and shows what is above.
    delta.y = -delta.y;
    // With one direction only, the stronger of the two amounts drives it, so a sideways wheel also
    // scrolls a vertical list: an x of 3 against a y of -1 gives a y of 3. On a tie the list's own
    // axis counts.
    if (vertical && !horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0F;
    }
    if (horizontal && !vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0F;
    }
    const Vector2 step = delta * scrollSensitivity;
    // A sensitivity or wheel amount that is not finite would carry the
    // content infinitely far, where it would stay.
    if (!std::isfinite(step.x) || !std::isfinite(step.y))
    {
        ReportUnusableSetting(*this, "The scroll rect's scroll step is not a finite number: the content stays.");
        return;
    }
    const Vector2 anchored = content->get_anchoredPosition();
    Vector2 position = anchored + step;
    // Only Clamped is held at the edge here. Elastic content may step past it, and LateTick brings
    // it back.
    if (movementKind == static_cast<int32_t>(ScrollMovementKind::Clamped))
        position = position + ComputeOffset(position - anchored);
    MoveContentTo(position);
    RefreshBounds();
}

void ScrollRect::RebuildAt(RebuildStage stage)
{
    // Sizes and positions are settled only at this stage, so earlier ones are passed over.
    if (stage != RebuildStage::LayoutFinish)
        return;
    RefreshBounds();
    RefreshScrollbars(Vector2{0.0F, 0.0F});
    // The settled layout becomes the reference, so the next LateTick does not report the layout
    // itself as a scroll.
    RememberState();
    // From now on EnsureLayout no longer forces a canvas update, until the component is disabled.
    layoutRebuilt = true;
}

// Starts listening to the bars and asks for a layout pass, whose last stage brings the bounds and
// the bars up to date.
void ScrollRect::OnEnable()
{
    Bind(horizontalScrollbar, ListenerFor(*this, 0));
    Bind(verticalScrollbar, ListenerFor(*this, 1));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object>(this));
}

// Undoes OnEnable. The layout counts as not built again, since sizes may change while the
// component is off.
void ScrollRect::OnDisable()
{
    CanvasRebuildRegistry::UnregisterFromRebuild(Ref<System::Object>(this));
    Unbind(horizontalScrollbar, ListenerFor(*this, 0));
    Unbind(verticalScrollbar, ListenerFor(*this, 1));
    layoutRebuilt = false;
    // A view switched off hears no drag end: the drag ends here, or the
    // content would stay where the drag left it, never returned or coasting.
    dragging = false;
}

// Describes the scroll types to the script runtime: the enum and the event class first, then the
// component whose fields use them.
Durnex::Class* RegisterScrollRectClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Private to scripts but saved with the component, by way of the SerializeField attribute;
    // used for the settings a user edits.
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    // For state that arises while running, such as the drag, the bounds and the listeners: it is
    // not saved and starts anew.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // Virtual, so that script classes derived from the scroll rect can replace the input handlers
    // and the content move.
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<ScrollMovementKind>(image, kScriptUINamespace, "ScrollMovementKind")
        .Value("Unrestricted", ScrollMovementKind::Unrestricted)
        .Value("Elastic", ScrollMovementKind::Elastic)
        .Value("Clamped", ScrollMovementKind::Clamped)
        .Build();
    ClassBuilder<ScrollRectValueEvent>(image, kScriptUINamespace, "ScrollRectValueEvent")
        .Parent<E::ScriptEventOf<Vector2>>()
        .Serializable()
        .Constructor<&ScrollRectValueEvent::ctor>()
        .Build();
    ClassBuilder<ScrollRect> rect(image, kScriptUINamespace, "ScrollRect");
    rect.Parent(componentBase).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Scroll Rect"), 33));
    // The event dispatch reaches the component through these receiver types, so a handler of a new
    // kind has to be added here as well as to the methods below.
    for (UIHandlerKind kind : {UIHandlerKind::DragCandidate, UIHandlerKind::DragStart, UIHandlerKind::DragMove,
                               UIHandlerKind::DragStop, UIHandlerKind::ScrollWheel})
        rect.Implements(UIEventDispatch::ReceiverClass(kind));
    // This is the type through which the rebuild registry calls RebuildAt.
    rect.Implements(UIClass(UIClassKind::RebuildableElement));
    // Adding one adds the rect transform it works in.
    Ref<E::NeedsComponentAttribute> needs = New<E::NeedsComponentAttribute>(TypeOf<E::RectTransform>());
    rect.Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needs.Get()});
    // A member is visible to scripts under the name given here. New fields need one of the two
    // option sets above: stored for a setting, run-time for working state.
    return rect.Field("content", &ScrollRect::content, stored)
        .Field("horizontal", &ScrollRect::horizontal, stored)
        .Field("vertical", &ScrollRect::vertical, stored)
        .Field("movementKind", &ScrollRect::movementKind, stored)
        .Field("elasticity", &ScrollRect::elasticity, stored)
        .Field("inertia", &ScrollRect::inertia, stored)
        .Field("decelerationRate", &ScrollRect::decelerationRate, stored)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity, stored)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar, stored)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar, stored)
        .Field("valueChanged", &ScrollRect::valueChanged, stored)
        .Field("pointerStartLocal", &ScrollRect::pointerStartLocal, {.flags = kRunTime})
        .Field("contentStartPosition", &ScrollRect::contentStartPosition, {.flags = kRunTime})
        .Field("viewRectCache", &ScrollRect::viewRectCache, {.flags = kRunTime})
        .Field("contentBounds", &ScrollRect::contentBounds, {.flags = kRunTime})
        .Field("viewBounds", &ScrollRect::viewBounds, {.flags = kRunTime})
        .Field("velocity", &ScrollRect::velocity, {.flags = kRunTime})
        .Field("dragging", &ScrollRect::dragging, {.flags = kRunTime})
        .Field("prevPosition", &ScrollRect::prevPosition, {.flags = kRunTime})
        .Field("prevContentBounds", &ScrollRect::prevContentBounds, {.flags = kRunTime})
        .Field("prevViewBounds", &ScrollRect::prevViewBounds, {.flags = kRunTime})
        .Field("layoutRebuilt", &ScrollRect::layoutRebuilt, {.flags = kRunTime})
        .Field("cornerScratch", &ScrollRect::cornerScratch, {.flags = kRunTime})
        .Field("m_HorizontalListener", &ScrollRect::m_HorizontalListener, {.flags = kRunTime})
        .Field("m_VerticalListener", &ScrollRect::m_VerticalListener, {.flags = kRunTime})
        .Constructor<&ScrollRect::ctor>()
        .Method<&ScrollRect::get_content>("get_content")
        .Method<&ScrollRect::set_content>("set_content")
        .Method<&ScrollRect::get_horizontal>("get_horizontal")
        .Method<&ScrollRect::set_horizontal>("set_horizontal")
        .Method<&ScrollRect::get_vertical>("get_vertical")
        .Method<&ScrollRect::set_vertical>("set_vertical")
        .Method<&ScrollRect::get_movementKind>("get_movementKind")
        .Method<&ScrollRect::set_movementKind>("set_movementKind")
        .Method<&ScrollRect::get_elasticity>("get_elasticity")
        .Method<&ScrollRect::set_elasticity>("set_elasticity")
        .Method<&ScrollRect::get_inertia>("get_inertia")
        .Method<&ScrollRect::set_inertia>("set_inertia")
        .Method<&ScrollRect::get_decelerationRate>("get_decelerationRate")
        .Method<&ScrollRect::set_decelerationRate>("set_decelerationRate")
        .Method<&ScrollRect::get_scrollSensitivity>("get_scrollSensitivity")
        .Method<&ScrollRect::set_scrollSensitivity>("set_scrollSensitivity")
        .Method<&ScrollRect::get_horizontalScrollbar>("get_horizontalScrollbar")
        .Method<&ScrollRect::set_horizontalScrollbar>("set_horizontalScrollbar")
        .Method<&ScrollRect::get_verticalScrollbar>("get_verticalScrollbar")
        .Method<&ScrollRect::set_verticalScrollbar>("set_verticalScrollbar")
        .Method<&ScrollRect::get_valueChanged>("get_valueChanged")
        .Method<&ScrollRect::set_valueChanged>("set_valueChanged")
        .Method<&ScrollRect::get_velocity>("get_velocity")
        .Method<&ScrollRect::set_velocity>("set_velocity")
        .Method<&ScrollRect::StopMovement>("StopMovement")
        .Method<&ScrollRect::get_normalizedPosition>("get_normalizedPosition")
        .Method<&ScrollRect::set_normalizedPosition>("set_normalizedPosition")
        .Method<&ScrollRect::get_horizontalNormalizedPosition>("get_horizontalNormalizedPosition")
        .Method<&ScrollRect::set_horizontalNormalizedPosition>("set_horizontalNormalizedPosition")
        .Method<&ScrollRect::get_verticalNormalizedPosition>("get_verticalNormalizedPosition")
        .Method<&ScrollRect::set_verticalNormalizedPosition>("set_verticalNormalizedPosition")
        .Method<&ScrollRect::SetHorizontalNormalized>("SetHorizontalNormalized", {.flags = kMethodPrivate})
        .Method<&ScrollRect::SetVerticalNormalized>("SetVerticalNormalized", {.flags = kMethodPrivate})
        .Method<&ScrollRect::MoveContentTo>("MoveContentTo", overridable)
        .Method<&ScrollRect::RubberDelta>("RubberDelta")
        .Method<&ScrollRect::LateUpdate>("LateUpdate", {.flags = kMethodFamily})
        .Method<&ScrollRect::OnDragCandidate>("OnDragCandidate", overridable)
        .Method<&ScrollRect::OnDragStart>("OnDragStart", overridable)
        .Method<&ScrollRect::OnDragMove>("OnDragMove", overridable)
        .Method<&ScrollRect::OnDragStop>("OnDragStop", overridable)
        .Method<&ScrollRect::OnScrollWheel>("OnScrollWheel", overridable)
        .Method<&ScrollRect::RebuildAt>("RebuildAt", overridable)
        .Method<&ScrollRect::ElementTransform>("ElementTransform", overridable)
        .Method<&ScrollRect::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Build();
}
} // namespace ScriptUI
