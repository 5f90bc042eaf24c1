/*
 * Turns pointer events on a scroll list's entries into looks, choices and list scrolling. An event
 * first passes the tap test, which turns a tap that moved too far into a release, then the input
 * delegate, and then a switch that sets the shown state and calls the list. After that the wheel
 * and the container get it, and last come the sound, delayed call and change callbacks. Callbacks
 * on the way may delete or disable the entry, so those flags are tested again after them. The rest
 * keeps the entry's box collider in step with its outer extent or, for a box it brought, with
 * corners recorded at Awake and cut as the sprite is cut.
 */
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Lists/ListScriptCalls.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Text/BitmapText.h"

using OrvelEngine::Vector3;

namespace
{
// Which edge a cut moves; the opposite edge stays where it is. FitCutCollider handles the bottom
// side in its default branch.
enum CutSide
{
    kCutRightSide,
    kCutLeftSide,
    kCutTopSide,
    kCutBottomSide,
};
// Values compared with POINTER_INFO's pointerType. The first keeps its wheel movement from
// reaching the list; the second never leaves a ListButton in the over state after a release.
const int32_t kRayPointer = 4;
const int32_t kTouchPointer = 2;
} // namespace

// The null rotation pointer tells CreateControlObject that none was given. The cast answers null
// when the control made is not a ListItem, so callers must test the result.
ListItem* ListItem::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ListItem*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ListItem"));
}
ListItem* ListItem::Create(const std::string& name, Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<ListItem*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ListItem"));
}
ListButton* ListButton::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ListButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ListButton"));
}
ListButton* ListButton::Create(const std::string& name, Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<ListButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ListButton"));
}

// Records the corners and centre of a box the item brought, while it is still uncut.
// FitCutCollider and Uncut work from this record. Without an own box the corners come from
// ComputeOuterExtent instead.
void ListItem::Awake()
{
    Button::Awake();
    LocateTextObject();
    if (!hasOwnCollider || collider == nullptr || ControlScriptCalls::ShapeOf(collider) != ColliderShape::Box)
        return;
    Vector3 c = ControlScriptCalls::BoxCenter(collider);
    Vector3 s = ControlScriptCalls::BoxSize(collider);
    // Y grows upwards, so the top is centre plus half the height. A box centred at (2, 1) with
    // size (10, 4) gives top left (-3, 3) and bottom right (7, -1).
    colliderTopLeft = OrvelEngine::Vector2{c.x - s.x / 2.0F, c.y + s.y / 2.0F};
    colliderBottomRight = OrvelEngine::Vector2{c.x + s.x / 2.0F, c.y - s.y / 2.0F};
    colliderCenter = c;
}

void ListItem::OnDestroy()
{
    // The list is told while the item is still whole, before the base class tears it down.
    if (list != nullptr)
        list->ForgetItem(this);
    Button::OnDestroy();
}

void ListItem::OnEnable()
{
    Button::OnEnable();
    if (!ControlScriptCalls::IsPlaying() || !started)
        return;
    // Forgets the state shown before the object was disabled, so that tests against shownState
    // start afresh. A selected item then comes back active rather than normal.
    shownState = -1;
    if (usable && selected)
        ShowState(kButtonActive);
    else
        ShowState(usable ? kButtonNormal : kButtonDisabled, true);
}

// A copied item brings its text object as a child but not the reference to
// it: it takes the one it finds rather than making a second.
void ListItem::LocateTextObject()
{
    // A text reference already set wins; the search runs only when there is none. Either way the
    // text is put on the item's layer and parented to it, so calling this again does no harm.
    OrvelEngine::GameObject* own = get_gameObject();
    if (textObject == nullptr)
        textObject = ListScriptCalls::TextInSelfOrChildren(own);
    if (textObject == nullptr)
        return;
    ListScriptCalls::PutOnLayerOf(*textObject, own);
    textObject->set_Parent(this);
}

void ListItem::ComputeOuterExtent()
{
    Button::ComputeOuterExtent();
    // An own box keeps the corners recorded at Awake. Otherwise the collider corners follow the
    // outer extent each time it is computed.
    if (!hasOwnCollider)
    {
        colliderTopLeft = outerTopLeft;
        colliderBottomRight = outerBottomRight;
    }
}

void ListItem::Hide(bool hide)
{
    Button::Hide(hide);
    for (SpriteRoot* layer : layers)
        if (layer != nullptr)
            layer->Hide(hide);
    // The text is a separate object, so it is switched off as a whole instead of being hidden like
    // the sprite layers.
    if (textObject != nullptr)
        ListScriptCalls::SetActive(ControlScriptCalls::GameObjectOf(*textObject), !hide);
}

void ListItem::SetText(const std::string& value)
{
    set_Text(value);
    // The edges must be computed before the relayout, which would otherwise place items by the old
    // text's size. Text without a wrap width skips the relayout.
    ComputeEdges();
    // Wrapped lines may change the item's height.
    if (textObject != nullptr && textObject->wrapWidth > 0.0F && list != nullptr)
        list->RelayoutItems();
}

void ListItem::SetSelected(bool value)
{
    selected = value;
    ShowState(value ? kButtonActive : kButtonNormal);
}

// Decides whether the pointer still counts as tapping. It changes the event in place, so
// everything after it, including the input delegate, sees a Release where a Tap went too far.
// Without a list there is nothing to scroll and each event stays a tap candidate.
void ListItem::ApplyTapTest(POINTER_INFO& ptr)
{
    if (list == nullptr)
    {
        ptr.tapCandidate = true;
        return;
    }
    float threshold = list->dragThreshold;
    Vector3 moved = Vector3::op_Subtraction(ptr.pointerPos, ptr.pressPos);
    // Compares squares, which avoids a root. With a threshold of 10, a move of (6, 8) gives 100,
    // not above 100, and stays a tap; (7, 8) gives 113 and does not.
    if (Vector3::LengthSquaredOf(moved) > threshold * threshold)
    {
        ptr.tapCandidate = false;
        if (ptr.eventKind == InputEvent::Tap)
            ptr.eventKind = InputEvent::Release;
    }
    else
        ptr.tapCandidate = true;
}

void ListItem::ForwardWheelAndContainer(POINTER_INFO& ptr)
{
    if (list != nullptr && ptr.delta.z != 0.0F && ptr.pointerType != kRayPointer)
        list->OnWheel(ptr.delta.z);
    // A container that is null or takes no input gives null here and is skipped. The container
    // gets the same event by reference, marked as passed up.
    if (auto* parent = dynamic_cast<IUIObject*>(container))
    {
        ptr.passedUp = true;
        parent->OnInput(ptr);
    }
}

// The event must match invokeOnEvent in both modes. With repeat set, the entry must also be
// showing its active state at that moment.
void ListItem::InvokeFor(const POINTER_INFO& ptr)
{
    bool matches = static_cast<int32_t>(ptr.eventKind) == invokeOnEvent;
    if (!repeat && !matches)
        return;
    if (repeat && shownState != kButtonActive)
        return;
    if (repeat && !matches)
        return;
    // A sound or target the game destroyed is skipped: the engine would
    // raise on it and the change callbacks would never hear of the choice.
    if (ControlScriptCalls::IsLive(clickSound))
        ControlScriptCalls::PlayOneShot(clickSound);
    if (ControlScriptCalls::IsLive(invokeTarget))
        ControlScriptCalls::Invoke(*invokeTarget, invokeMethod, delay);
    changeDelegate.Invoke(static_cast<IUIListObject*>(this));
}

// The route for an entry that is disabled or deleted: no state is shown and nothing is chosen, but
// the list can still be dragged and hears the release.
void ListItem::PassInputToList(POINTER_INFO& ptr)
{
    if (list != nullptr)
        switch (ptr.eventKind)
        {
        case InputEvent::None:
            // A pointer held down without an event of its own is still reported as a drag, so the
            // list keeps hearing of it while the finger rests.
            if (ptr.isDown)
                list->OnItemDragged(ptr);
            break;
        case InputEvent::Release:
        case InputEvent::Tap:
        case InputEvent::ReleasedOutside:
            list->OnItemReleased();
            break;
        case InputEvent::Drag:
            if (!ptr.tapCandidate)
                list->OnItemDragged(ptr);
            break;
        default:
            break;
        }
    ForwardWheelAndContainer(ptr);
}

// Selection governs the looks here: a selected item keeps its state on release, hover and leaving,
// and a tap goes to the list's SelectFromItem.
void ListItem::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (!usable)
    {
        PassInputToList(ptr);
        return;
    }
    // Must run before the delegate and the switch, since both read the event kind and tap flag it
    // sets.
    ApplyTapTest(ptr);
    inputDelegate.Invoke(ptr);
    // Destroyed by a callback or disabled: the list still hears the release.
    if (deleted || !usable)
    {
        PassInputToList(ptr);
        return;
    }
    switch (ptr.eventKind)
    {
    case InputEvent::None:
        if (list != nullptr && ptr.isDown)
            list->OnItemDragged(ptr);
        break;
    case InputEvent::Press:
        if (!suppressActiveOnPress)
            ShowState(kButtonActive);
        break;
    case InputEvent::Release:
    case InputEvent::ReleasedOutside:
        if (!selected)
            ShowState(kButtonNormal);
        if (list != nullptr)
            list->OnItemReleased();
        break;
    case InputEvent::Tap:
        if (list != nullptr)
        {
            list->SelectFromItem(this);
            list->OnItemReleased();
        }
        break;
    case InputEvent::Move:
        if (!selected)
        {
            // The sound plays only on entering the over state; further moves find it already
            // shown.
            if (ControlScriptCalls::IsLive(hoverSound) && shownState != kButtonOver)
                ControlScriptCalls::PlayOneShot(hoverSound);
            ShowState(kButtonOver);
        }
        break;
    case InputEvent::LeftTarget:
        if (!selected)
            ShowState(kButtonNormal);
        break;
    case InputEvent::Drag:
        if (ptr.tapCandidate)
        {
            if (!suppressActiveOnPress)
                ShowState(kButtonActive);
        }
        else
        {
            // Past the threshold the gesture belongs to the list: the pressed look is dropped and
            // the list scrolls.
            if (!selected)
                ShowState(kButtonNormal);
            if (list != nullptr)
                list->OnItemDragged(ptr);
        }
        break;
    default:
        break;
    }
    ForwardWheelAndContainer(ptr);
    // The list's choice callbacks may have destroyed the entry.
    if (!deleted)
        InvokeFor(ptr);
}

// Follows the same order as ListItem's version but ignores selection: a tap is reported through
// ItemChosen, and the button falls back to over or normal after each release.
void ListButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (!usable)
    {
        PassInputToList(ptr);
        return;
    }
    ApplyTapTest(ptr);
    inputDelegate.Invoke(ptr);
    // Destroyed by a callback or disabled: the list still hears the release.
    if (deleted || !usable)
    {
        PassInputToList(ptr);
        return;
    }
    switch (ptr.eventKind)
    {
    case InputEvent::None:
        if (list != nullptr && ptr.isDown)
            list->OnItemDragged(ptr);
        break;
    case InputEvent::Press:
        ShowState(kButtonActive);
        break;
    case InputEvent::Release:
    case InputEvent::Tap:
    case InputEvent::ReleasedOutside:
        if (list != nullptr)
        {
            // The choice is reported before the release. A tap that moved too far arrives here as
            // Release, so it chooses nothing.
            if (ptr.eventKind == InputEvent::Tap)
                list->ItemChosen(static_cast<IUIListObject*>(this));
            list->OnItemReleased();
        }
        // The over look remains only if the pointer is still on this button's own collider.
        if (ptr.pointerType != kTouchPointer && collider != nullptr && ptr.hit.m_Collider.Get() == collider)
            ShowState(kButtonOver);
        else
            ShowState(kButtonNormal);
        break;
    case InputEvent::Move:
        if (ControlScriptCalls::IsLive(hoverSound) && shownState != kButtonOver)
            ControlScriptCalls::PlayOneShot(hoverSound);
        ShowState(kButtonOver);
        break;
    case InputEvent::LeftTarget:
        ShowState(kButtonNormal);
        break;
    case InputEvent::Drag:
        if (ptr.tapCandidate)
            ShowState(kButtonActive);
        else
        {
            ShowState(kButtonNormal);
            if (list != nullptr)
                list->OnItemDragged(ptr);
        }
        break;
    default:
        break;
    }
    ForwardWheelAndContainer(ptr);
    // The list's choice callbacks may have destroyed the entry.
    if (!deleted)
        InvokeFor(ptr);
}

void ListItem::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    Button::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<ListItem*>(source);
    if (other == nullptr)
        return;
    // Only the pointer is copied; the list is not told of the new item here.
    if ((flags & kCopyOptions) != 0)
        list = other->list;
    if ((flags & kCopyVisuals) != 0)
    {
        outerTopLeft = other->outerTopLeft;
        outerBottomRight = other->outerBottomRight;
        hasOwnCollider = other->hasOwnCollider;
        colliderTopLeft = other->colliderTopLeft;
        colliderBottomRight = other->colliderBottomRight;
        colliderCenter = other->colliderCenter;
    }
}

// A box the item brought keeps its own shape, cut like the sprite: the
// centre measured from the item's origin. A box the game destroyed is left
// alone: the engine would raise on it at every scroll that clips the item.
void ListItem::FitCutCollider(int side, float pct)
{
    if (!ControlScriptCalls::IsLive(collider) || ControlScriptCalls::ShapeOf(collider) != ColliderShape::Box)
        return;
    if (!hasOwnCollider)
    {
        SpriteControlBase::UpdateCollider();
        return;
    }
    // Width and height come from the recorded corners, not the box's present size, so repeated
    // cuts do not add up.
    float w = colliderBottomRight.x - colliderTopLeft.x;
    float h = colliderTopLeft.y - colliderBottomRight.y;
    Vector3 center = ControlScriptCalls::BoxCenter(collider);
    Vector3 size = ControlScriptCalls::BoxSize(collider);
    // Only the cut axis is changed; the other keeps what the box has now, so a side cut and a top
    // cut can combine. For a width of 100 and pct 0.75, a right cut gives centre x -12.5 and width
    // 75, spanning -50 to 25.
    switch (side)
    {
    case kCutRightSide:
        center.x = -(1.0F - pct) * w / 2.0F;
        size.x = w * pct;
        break;
    case kCutLeftSide:
        center.x = (1.0F - pct) * w / 2.0F;
        size.x = w * pct;
        break;
    case kCutTopSide:
        center.y = -(1.0F - pct) * h / 2.0F;
        size.y = h * pct;
        break;
    default:
        center.y = (1.0F - pct) * h / 2.0F;
        size.y = h * pct;
        break;
    }
    ControlScriptCalls::SetBoxCenter(collider, center);
    ControlScriptCalls::SetBoxSize(collider, size);
}

void ListItem::CutRight(float pct)
{
    // The sprite is cut first, because a box without its own shape is then refitted by
    // UpdateCollider.
    Button::CutRight(pct);
    FitCutCollider(kCutRightSide, pct);
}
void ListItem::CutLeft(float pct)
{
    Button::CutLeft(pct);
    FitCutCollider(kCutLeftSide, pct);
}
void ListItem::CutTop(float pct)
{
    Button::CutTop(pct);
    FitCutCollider(kCutTopSide, pct);
}
void ListItem::CutBottom(float pct)
{
    Button::CutBottom(pct);
    FitCutCollider(kCutBottomSide, pct);
}
// A box the item brought gets back its recorded centre and its full size.
void ListItem::Uncut()
{
    Button::Uncut();
    if (!ControlScriptCalls::IsLive(collider) || ControlScriptCalls::ShapeOf(collider) != ColliderShape::Box)
        return;
    if (!hasOwnCollider)
    {
        SpriteControlBase::UpdateCollider();
        return;
    }
    // Both axes are restored together, undoing cuts on any side. The depth is set to 0.001.
    ControlScriptCalls::SetBoxCenter(collider, colliderCenter);
    ControlScriptCalls::SetBoxSize(collider, Vector3{colliderBottomRight.x - colliderTopLeft.x, colliderTopLeft.y - colliderBottomRight.y, 0.001F});
}
