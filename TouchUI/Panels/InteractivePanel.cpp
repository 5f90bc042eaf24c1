/*
 * Turns pointer records into panel states and plays transitions, picked by index, when the state
 * changes. Both OnInput methods take the same path: run the callbacks, stop if these destroyed the
 * panel, act on the event kind, then hand the record to UIPanelBase. StillOverPanel serves both by
 * telling a real exit from one where the pointer is still over the panel. In the two-state panel,
 * SetPanelState also adds or removes a UI manager listener, which calls OutsidePress until the
 * panel hides or is destroyed.
 */
#include "TouchUI/Panels/InteractivePanel.h"
#include <algorithm>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelScriptCalls.h"

using OrvelEngine::Vector3;

// Casts the record's ray against the collider. On a hit the record is rewritten in place, so
// UIPanelBase::OnInput later receives the new kind. hasCollider separates the two false answers:
// when it is false nothing could be tested, and the callers leave the state alone.
bool StillOverPanel(OrvelEngine::Collider* collider, POINTER_INFO& ptr, bool& hasCollider)
{
    hasCollider = collider != nullptr && PanelScriptCalls::IsLive(collider);
    if (!hasCollider || !PanelScriptCalls::ColliderRaycast(collider, ptr.ray, ptr.rayLength))
        return false;
    // Any kind other than LeftTarget ends up as Release, so only LeftTarget and ReleasedOutside
    // records should be passed in.
    ptr.eventKind = ptr.eventKind == InputEvent::LeftTarget ? InputEvent::Move : InputEvent::Release;
    return true;
}

// The order of the names is their index: the four roles take 0 to 3 and the rest match
// StateTransition, 4 to 8. SetPanelState looks transitions up by these numbers, so reordering the
// names would play the wrong ones.
InteractivePanel::InteractivePanel()
{
    for (const char* name :
         {KitLiterals::kPanelBringIn, KitLiterals::kPanelBringInBack, KitLiterals::kPanelDismissForward, KitLiterals::kPanelDismiss,
          KitLiterals::kPanelHoverToNormal, KitLiterals::kPanelDragToNormal, KitLiterals::kPanelNormalToHover,
          KitLiterals::kPanelDragToHover, KitLiterals::kPanelToDrag})
        transitions.list.push_back(std::make_shared<KitoTransition>(name));
}

void InteractivePanel::SetPanelState(int32_t state)
{
    if (state == panelState)
        return;
    // The old state is kept because it decides the transition. The new one is stored before Stop,
    // so end callbacks already read it.
    const int32_t old = panelState;
    panelState = state;
    if (currentTransition != nullptr)
        currentTransition->Stop();
    // The stopped transition's end callbacks may have destroyed the panel.
    if (destroyed)
        return;
    // From dragged to hovered, for example, gives kDragToHover, index 7. Entering the dragged
    // state uses index 8 whatever the old state was.
    int32_t index = kHoverToNormal;
    if (state == kNormal)
        index = old == kHovered ? kHoverToNormal : kDragToNormal;
    else if (state == kHovered)
        index = old == kNormal ? kNormalToHover : kDragToHover;
    else if (state == kDragged)
        index = kToDrag;
    // State transitions carry no completion step: the panel keeps the last
    // one as its current transition.
    currentTransition = transitions.list[static_cast<size_t>(index)].get();
    currentTransition->Start();
}

void InteractivePanel::Drag(const POINTER_INFO& ptr)
{
    OrvelEngine::Transform* transform = get_transform();
    // The panel's own plane, as the finger's rays meet it now and before.
    const Vector3 position = transform->get_position();
    const DragPlaneEquation plane = DragPlaneEquation::Through(Vector3::op_UnaryNegation(transform->get_forwardAxis()), position);
    auto hit = [&](const OrvelEngine::Ray& ray) { return Vector3::op_Addition(ray.m_Origin, Vector3::op_Multiply(ray.m_Direction, plane.Intersect(ray))); };
    // The panel moves by the difference of the two hits, not onto the hit itself, so it does not
    // jump to the finger. If the last ray met x = 2 and this one meets x = 5, a panel at x = 10
    // goes to 13.
    Vector3 moved = Vector3::op_Addition(position, Vector3::op_Subtraction(hit(ptr.ray), hit(ptr.lastRay)));
    if (constrainToDragArea)
    {
        // std::clamp is undefined when the lower bound exceeds the upper, so the upper is raised
        // if needed. A minimum of 4 with a maximum of 1 pins the value to 4.
        moved.x = std::clamp(moved.x, dragAreaMin.x, std::max(dragAreaMin.x, dragAreaMax.x));
        moved.y = std::clamp(moved.y, dragAreaMin.y, std::max(dragAreaMin.y, dragAreaMax.y));
        moved.z = std::clamp(moved.z, dragAreaMin.z, std::max(dragAreaMin.z, dragAreaMax.z));
    }
    transform->set_position(moved);
    // Further records of the same drag find this state already set and start no new transition.
    SetPanelState(kDragged);
}

void InteractivePanel::OnInput(POINTER_INFO ptr)
{
    if (destroyed || !controlEnabled)
        return;
    inputDelegate.Invoke(ptr);
    // A panel its callback destroyed changes no state.
    if (destroyed)
        return;
    switch (ptr.eventKind)
    {
    case InputEvent::Move:
        // A Move also takes a dragged panel back to hovered.
        if (panelState != kHovered)
            SetPanelState(kHovered);
        break;
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside:
    {
        bool hasCollider = false;
        if (!StillOverPanel(panelCollider, ptr, hasCollider) && hasCollider)
            SetPanelState(kNormal);
        break;
    }
    case InputEvent::Drag:
        // A drag passed up by a child control does not move the panel, nor does one without
        // movement.
        if (draggable && !ptr.passedUp && Vector3::LengthSquaredOf(ptr.delta) != 0.0F)
            Drag(ptr);
        break;
    default:
        break;
    }
    UIPanelBase::OnInput(ptr);
}

// These are the four roles alone, in index order; showing and hiding need no further transitions.
BiStateInteractivePanel::BiStateInteractivePanel()
{
    for (const char* name : {KitLiterals::kPanelBringIn, KitLiterals::kPanelBringInBack, KitLiterals::kPanelDismissForward,
                             KitLiterals::kPanelDismiss})
        transitions.list.push_back(std::make_shared<KitoTransition>(name));
}

void BiStateInteractivePanel::Awake()
{
    UIPanelBase::Awake();
    // Written straight to the field, so waking plays no transition and calls no state delegate.
    panelState = initialState;
}

// Turns a request for a transition into a change of state, so the two cannot drift apart. A
// request that matches the current state plays nothing.
void BiStateInteractivePanel::StartTransition(int32_t index)
{
    SetPanelState(index == kPanelEnterForward || index == kPanelEnterBack ? kShown : kHidden);
}

void BiStateInteractivePanel::SetPanelState(int32_t state)
{
    if (state == panelState)
        return;
    panelState = state;
    if (hideOnEmptyPress || hideOnOutsidePress)
    {
        if (!UIManager::Exists())
            PanelScriptCalls::RaiseNullReference("a panel that hides on presses needs a UI manager");
        UIManager* manager = UIManager::get_instance();
        const PointerInfoDelegate::Entry listener{this, &BiStateInteractivePanel::OutsidePress};
        if (state != kShown)
        {
            // Removal goes by the type stored when the listener was added. lastPointerType may
            // have changed since then and would pick the wrong list.
            if (ListensOnPointerList(listenerPointerType))
                manager->RemovePointerListener(listener);
            else
                manager->RemoveRayPointerListener(listener);
        }
        else
        {
            // Types 0 to 3 use the pointer list and others the ray list: 2 & ~3 is 0, while 4 & ~3
            // is 4.
            if (ListensOnPointerList(lastPointerType))
                manager->AddPointerListener(listener);
            else
                manager->AddRayPointerListener(listener);
            listenerPointerType = lastPointerType;
        }
    }
    // The call is qualified on purpose. This class's own override would come back to
    // SetPanelState, find the state already set and play nothing.
    UIPanelBase::StartTransition(state != kShown ? kPanelExitForward : kPanelEnterForward);
    // The transitions' callbacks may have destroyed the panel.
    if (destroyed)
        return;
    stateChangedDelegate.Invoke(state);
}

void BiStateInteractivePanel::OnDestroy()
{
    UIPanelBase::OnDestroy();
    // The manager keeps the listener by pointer: a destroyed panel must not
    // hear the next press.
    if (!UIManager::Exists())
        return;
    UIManager* manager = UIManager::get_instance();
    const PointerInfoDelegate::Entry listener{this, &BiStateInteractivePanel::OutsidePress};
    // The listener is taken off both lists, so the result does not depend on the stored type or on
    // the current options.
    manager->RemovePointerListener(listener);
    manager->RemoveRayPointerListener(listener);
}

void BiStateInteractivePanel::HandleTap(const POINTER_INFO& ptr)
{
    // The press and the tap of one action count once.
    if (ptr.id == lastPressId)
        return;
    // With toggleOnTapOnly off, a press with id 7 is handled here and the tap with id 7 is then
    // dropped. Otherwise a toggling panel would open and close in one action.
    lastPressId = ptr.id;
    if (ptr.passedUp)
    {
        if (panelState == kShown && childTapHides)
            SetPanelState(kHidden);
        else if (panelState == kHidden && childTapShows)
            SetPanelState(kShown);
        return;
    }
    // With directTapShows a direct tap can only show the panel, and changes nothing if it is
    // already shown. Without it the tap toggles.
    if (directTapShows)
        SetPanelState(kShown);
    else
        SetPanelState(panelState == kHidden ? kShown : kHidden);
}

void BiStateInteractivePanel::OnInput(POINTER_INFO ptr)
{
    if (destroyed || !controlEnabled)
        return;
    inputDelegate.Invoke(ptr);
    // A panel its callback destroyed changes no state, and so does not
    // listen for presses again.
    if (destroyed)
        return;
    // Stored before the switch, because a tap that shows the panel makes SetPanelState choose the
    // listener list by this type.
    lastPointerType = ptr.pointerType;
    switch (ptr.eventKind)
    {
    case InputEvent::Press:
        if (!toggleOnTapOnly)
            HandleTap(ptr);
        break;
    case InputEvent::Tap:
        HandleTap(ptr);
        break;
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside:
    {
        bool hasCollider = false;
        // StillOverPanel has to stay first in the condition: it also corrects the record for the
        // base call below, even when hideWhenPointerLeaves is off.
        if (!StillOverPanel(panelCollider, ptr, hasCollider) && hasCollider && hideWhenPointerLeaves && panelState == kShown)
            SetPanelState(kHidden);
        break;
    }
    default:
        break;
    }
    UIPanelBase::OnInput(ptr);
}

void BiStateInteractivePanel::OutsidePress(void* self, POINTER_INFO ptr)
{
    auto* panel = static_cast<BiStateInteractivePanel*>(self);
    if (ptr.eventKind != InputEvent::Press)
        return;
    // A press that hit nothing hides the panel under either option; a press on some target needs
    // hideOnOutsidePress.
    if (ptr.target == nullptr)
    {
        if (panel->hideOnEmptyPress || panel->hideOnOutsidePress)
            panel->SetPanelState(kHidden);
        return;
    }
    if (!panel->hideOnOutsidePress)
        return;
    OrvelEngine::Transform* own = panel->get_transform();
    // Climbs from the pressed target through its parents. Meeting the panel's own transform means
    // the press landed on the panel or below it, so it stays shown.
    for (OrvelEngine::Transform* t = ptr.target->get_transform(); t != nullptr; t = PanelScriptCalls::Parent(t))
        if (t == own)
            return;
    panel->SetPanelState(kHidden);
}
