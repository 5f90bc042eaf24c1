/*
 * Turns axis, submit and shortcut input into focus moves and pointer events on the kit's controls.
 * Update reads the input, RepeatAxis decides when a held axis moves, Move asks the current node
 * for its neighbour, and Select hands the focus over. The press of a non-repeating button runs as
 * a coroutine that sets busy and the kit's input block, and Update does nothing until both are
 * lifted. Awake has to run before the rest, because it makes the shortcut list, the list records
 * and the input names.
 */
#include "Game/Menus/ControllerNavigator.h"
#include <algorithm>
#include "Game/GameNames.h"
#include "Game/Menus/MenuSupport.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Scripting/UIManagerComponent.h"

namespace E = OrvelEngine;
using Durnex::Ref;

Ref<ControllerNavigator> ControllerNavigator::instance;

namespace
{
// Taken off the interval after each repeat. From a repeatDelay of 0.5 the interval runs 0.5, 0.49,
// 0.48 and reaches the fastest rate after about 47 repeats.
constexpr float kRepeatStep = 0.01F;
// The floor also makes the catch-up loop in RepeatAxis end: from its second pass on, the loop
// takes at least this much off the held time.
constexpr float kFastestRepeat = 0.03F;
// A hold repeats once it lasts longer than the interval. Summed frame
// times carry rounding, so "longer" means by more than this: a hold of
// exactly the interval at a steady frame rate does not move a frame early.
constexpr float kHoldTolerance = 0.00005F;

void LogLine(const char* text) { E::Debug::WriteLog(Durnex::NewString(text)); }
using MenuSupport::LogError;
} // namespace

Ref<ControllerNavigator> ControllerNavigator::get_instance()
{
    if (!instance)
        instance = Durnex::Cast<ControllerNavigator>(E::Object::FindFirstObjectOfType(Durnex::TypeOf<ControllerNavigator>()));
    return instance;
}

bool ControllerNavigator::Exists()
{
    // Goes through get_instance, so a first call may search the scene and fill the cache. Without
    // a navigator in the scene the search is made again on each call.
    return get_instance().Get() != nullptr;
}

void ControllerNavigator::Awake()
{
    shortcuts = Durnex::New<Shortcuts>();
    pointer = POINTER_INFO{};
    controllerConnected = MenuSupport::ControllerConnectedNow();
    // Without a controller at this moment the navigation starts inactive, and the first axis push
    // in Update wakes it.
    controllerActive = navigationEnabled && controllerConnected;
    verticalDelay = repeatDelay;
    horizontalDelay = repeatDelay;
    listRecords = Durnex::New<ListRecords>();
    m_HorizontalAxis = Durnex::NewString(GameNames::kHorizontalInput);
    m_VerticalAxis = Durnex::NewString(GameNames::kVerticalInput);
    m_SubmitButton = Durnex::NewString(GameNames::kMenuSubmitInput);
}

void ControllerNavigator::Start()
{
    uiManager = GetComponent<UIManagerComponent>();
}

void ControllerNavigator::OnDisable()
{
    // Deactivating the object stops the press sequence with the other
    // coroutines; disabling the component alone lets it run to its end.
    Ref<E::GameObject> owner = get_ownerGameObject();
    if (!owner || !owner->get_activeInHierarchy())
        EndPressHold();
}

void ControllerNavigator::OnDestroy()
{
    EndPressHold();
    // Only the cached navigator clears the cache; the end of another one must not make callers
    // lose the one in use.
    if (instance.Get() == this)
        instance = nullptr;
}

// Tests busy first, so the shared input block is left as it is when no sequence of this navigator
// is running.
void ControllerNavigator::EndPressHold()
{
    // The kit's input block is the whole UI's and outlives the scene: a
    // sequence that never ends must not leave every later touch ignored.
    if (!busy)
        return;
    busy = false;
    UIManager::blockInput = false;
}

// Appends without looking for duplicates: two entries for one button both press in the same frame.
void ControllerNavigator::AddShortcut(Ref<System::String> button, Ref<SpriteControlBase> control)
{
    Ref<ButtonShortcut> shortcut = Durnex::New<ButtonShortcut>();
    shortcut->button = button;
    shortcut->control = control;
    shortcuts->Add(shortcut);
}

void ControllerNavigator::Update()
{
    // The axes' repeat state stands still as well, so a hold goes on after the press with the time
    // it had.
    if (busy)
        return;
    // The two branches exclude each other, so the frame in which a touch switches the navigation
    // off cannot also switch it on again; a pushed axis is looked at from the next frame.
    if (controllerActive)
    {
        // Any pointer hands the menus back to touch and mouse, before an axis is read.
        if (E::Input::GetMouseButtonDown(0) || E::Input::GetMouseButtonDown(1) || E::Input::GetMouseButtonDown(2) ||
            E::Input::get_touchCount() >= 1)
            controllerActive = false;
    }
    else if (navigationEnabled)
    {
        // No dead zone here: a push read as 0.2 wakes the navigation, though with a deadZone of
        // 0.65 it does not move the focus.
        const bool pushed = E::Input::GetAxis(m_HorizontalAxis) != 0.0F || E::Input::GetAxis(m_VerticalAxis) != 0.0F;
        if (!pushed)
            m_StartRefusalLogged = false;
        else if (!current && !defaultObject)
        {
            // A scene set-up error: said once per push, not on every frame the axis stays pushed.
            if (!m_StartRefusalLogged)
                LogError("Controller navigation cannot start: nothing was ever selected.");
            m_StartRefusalLogged = true;
            return;
        }
        else
        {
            // Sets the control without sending it an event. If currentNode is still null, the
            // first Move calls FindStartFocus, which selects this control properly.
            if (!current)
                current = defaultObject->GetComponent<SpriteControlBase>();
            controllerActive = true;
        }
    }
    if (!controllerActive)
        return;

    // AxisState holds references, so the copy passed here still writes back to the fields. The
    // vertical axis goes first: a new diagonal push moves up or down, then sideways from the node
    // reached.
    RepeatAxis({verticalDelay, verticalLast, verticalDir, verticalHeld}, E::Input::GetAxisRaw(m_VerticalAxis), true);
    RepeatAxis({horizontalDelay, horizontalLast, horizontalDir, horizontalHeld}, E::Input::GetAxisRaw(m_HorizontalAxis), false);

    for (int32_t i = 0; i < shortcuts->get_Count(); ++i)
    {
        Ref<ButtonShortcut> shortcut = shortcuts->get_Item(i);
        if (shortcut && E::Input::GetButtonDown(shortcut->button))
            Press(shortcut->control);
    }

    // A repeating button got only the press event, so its release has to follow from here.
    // Controls that are no Button got a whole tap and need none.
    if (E::Input::GetButtonDown(m_SubmitButton))
        Press(current);
    else if (E::Input::GetButtonUp(m_SubmitButton) && current)
        if (auto* button = dynamic_cast<Button*>(current.Get()))
            Release(button);
}

void ControllerNavigator::RepeatAxis(AxisState axis, float value, bool vertical)
{
    // Strict on both sides: a value equal to deadZone already counts as a push. Centring restores
    // the full delay, so the next push starts slowly again.
    if (-deadZone < value && value < deadZone)
    {
        axis.delay = repeatDelay;
        axis.held = 0.0F;
        axis.last = 0.0F;
        return;
    }
    // Used only to notice a reversal; the direction to move in is worked out separately below.
    const int32_t dir = value > 0.0F ? -1 : 1;
    const int32_t move = vertical ? (value > 0.0F ? kNavUp : kNavDown) : (value > 0.0F ? kNavRight : kNavLeft);
    if (axis.last == 0.0F)
    {
        axis.delay = repeatDelay;
        axis.dir = dir;
        Move(move);
        axis.held = 0.0F;
    }
    else if (dir != axis.dir)
    {
        // A stick thrown from 0.9 to -0.9 between two frames never reads as centred. It is handled
        // as a new push: one move at once, then the full delay.
        axis.delay = repeatDelay;
        axis.held = 0.0F;
        axis.dir = dir;
        Move(move);
    }
    else
    {
        // Scaled time: a paused game does not repeat.
        axis.held += E::Time::get_deltaTime();
        // One slow frame can owe several moves. With a delay of 0.5 and 1.1 seconds held, the
        // first pass leaves 0.6 and a delay of 0.49, the second leaves 0.11 and 0.48, and the loop
        // stops. Subtracting instead of zeroing keeps the remainder for the next frame.
        while (axis.held > axis.delay + kHoldTolerance)
        {
            Move(move);
            axis.held -= axis.delay;
            axis.delay = std::max(axis.delay - kRepeatStep, kFastestRepeat);
        }
    }
    axis.last = value;
}

// Only the sign counts: a step of 3 moves one node, as 1 does.
void ControllerNavigator::MoveVertical(int32_t step)
{
    Move(step > 0 ? kNavDown : kNavUp);
}

void ControllerNavigator::MoveHorizontal(int32_t step)
{
    Move(step > 0 ? kNavLeft : kNavRight);
}

void ControllerNavigator::Move(int32_t direction)
{
    // A start focus found here does not use up the move: the same call goes on to the neighbour of
    // the node just selected. At an edge the target is null, which Select ignores, so the focus
    // stays.
    if (!currentNode && !FindStartFocus())
        return;
    Ref<E::GameObject> target = currentNode && current ? currentNode->GetNext(direction) : nullptr;
    Select(target);
}

// Tries the current control, then the default object, then the nodes of the scene. True means that
// a candidate was handed to Select, not that it took the focus: an inactive one is only switched
// on.
bool ControllerNavigator::FindStartFocus()
{
    if (current)
    {
        Select(Ref<E::GameObject>(current->get_gameObject()));
        return true;
    }
    if (defaultObject)
    {
        Select(defaultObject);
        return true;
    }
    Ref<Durnex::Array<Ref<NavNode>>> nodes = E::Object::FindObjectsOfType<NavNode>();
    if (!nodes || nodes->Length() == 0)
    {
        LogError("Controller navigation found no NavNode in the scene.");
        return false;
    }
    for (int32_t i = 0; i < nodes->Length(); ++i)
    {
        Ref<NavNode> node = (*nodes)[i];
        // List entries are passed over while another node exists; the first node of all is the
        // last resort.
        if (node && !node->GetComponent<ListButton>())
        {
            Select(node->get_ownerGameObject());
            return true;
        }
    }
    currentNode = (*nodes)[0];
    Select(currentNode->get_ownerGameObject());
    return true;
}

Ref<ListFocusRecord> ControllerNavigator::RecordFor(const Ref<E::GameObject>& listObject)
{
    const int32_t id = listObject->get_instanceIdValue();
    Ref<ListFocusRecord> record;
    if (!listRecords->TryGetValue(id, record) || !record)
    {
        record = Durnex::New<ListFocusRecord>();
        // Overwrites instead of adding, because the key may already be there with a null record.
        listRecords->set_Item(id, record);
    }
    return record;
}

// Needs a node with its list set. With entry 3 focused last, a step of -1 asks the list for entry
// 2.
bool ControllerNavigator::StepInList(const Ref<NavNode>& node, int32_t step, Ref<E::GameObject>& result)
{
    result = nullptr;
    Ref<ListFocusRecord> record = RecordFor(node->get_ownerGameObject());
    if (!record->item)
    {
        LogError("Controller navigation cannot step through a list none of whose entries had the focus.");
        return false;
    }
    // An entry the game destroyed counts as none, as past the list's end:
    // the engine would raise on it and the move would stop there.
    IUIListObject* found = node->list->GetItem(record->item->GetIndex() + step);
    if (Ref<E::Object>(dynamic_cast<E::Object*>(found)))
        result = Ref<E::GameObject>(found->get_gameObject());
    // Stepping off the list is no error, so the caller has to test the result for null even after
    // true.
    return true;
}

void ControllerNavigator::Send(IUIObject* control, InputEvent kind)
{
    pointer.Reset(0);
    pointer.eventKind = kind;
    control->OnInput(pointer);
}

void ControllerNavigator::Select(Ref<E::GameObject> target)
{
    // Kept even while the navigation is inactive, so that a later axis push has somewhere to
    // start.
    if (!defaultObject)
        defaultObject = target;
    if (!controllerActive || !target)
        return;
    // An inactive target is only switched on by this call; the focus stays where it was until it
    // is selected again.
    if (!target->get_activeSelf())
    {
        target->SetActive(true);
        return;
    }
    Ref<SpriteControlBase> control = target->GetComponent<SpriteControlBase>();
    if (!control)
    {
        if (Ref<ScrollList> list = target->GetComponent<ScrollList>())
        {
            Ref<ListFocusRecord> record = RecordFor(target);
            // Coming back to a list returns to the entry focused last; entry 0 serves only a list
            // not yet visited.
            if (record->item)
                control = record->item;
            else
            {
                // A destroyed entry 0 counts as none: focusing it would raise.
                auto* first = dynamic_cast<SpriteControlBase*>(list->GetItem(0));
                if (!Ref<SpriteControlBase>(first))
                {
                    LogLine("Controller navigation: the list has no entry 0 to focus.");
                    return;
                }
                control = Ref<SpriteControlBase>(first);
            }
            Ref<E::GameObject>(control->get_gameObject())->SetActive(true);
        }
    }
    if (!control)
    {
        LogError("Controller navigation: the selected object has no control.");
        return;
    }
    Send(control.Get(), InputEvent::Move);
    Ref<SpriteControlBase> previous = current;
    current = control;
    // Null for a control without a node; the next Move then begins with FindStartFocus.
    currentNode = Ref<E::GameObject>(control->get_gameObject())->GetComponent<NavNode>();
    if (auto* entry = dynamic_cast<IUIListObject*>(control.Get()))
    {
        Ref<ScrollList> list = currentNode && currentNode->parent ? currentNode->parent->list : nullptr;
        if (!list)
            LogError("Controller navigation: the focused list entry's parent node has no scroll list.");
        else
        {
            list->ScrollToItem(entry, GlideSeconds(scrollTime), static_cast<EasingKind>(scrollEasing));
            // Remembered for the next visit to the list and as the starting point of StepInList.
            RecordFor(list->get_ownerGameObject())->item = Durnex::As<ListItem>(control);
        }
    }
    // Also when the control keeps the focus: it ends in its normal look.
    if (previous)
        Send(previous.Get(), InputEvent::LeftTarget);
}

void ControllerNavigator::Press(const Ref<SpriteControlBase>& control)
{
    if (!control)
        return;
    if (auto* button = dynamic_cast<Button*>(control.Get()))
    {
        if (!button->repeat)
        {
            Durnex::Enumerator sequence = PressSequence(Ref<Button>(button), pressDelay);
            StartCoroutine(Ref<System::Object>(sequence.Object()));
        }
        else
            Send(button, InputEvent::Press);
        return;
    }
    Send(control.Get(), InputEvent::Tap);
    // The tap is followed by a move event so that a focused control counts as pointed at again; a
    // shortcut's control elsewhere gets none.
    if (control == current)
        Send(control.Get(), InputEvent::Move);
}

void ControllerNavigator::Release(Button* button)
{
    Send(button, InputEvent::Release);
    // Comes after the release event, so the hover look is the one that remains.
    if (button == current.Get())
        button->SetControlState(kButtonOver);
}

// Both parameters are values because the body goes on after Press has returned; a reference to one
// of its temporaries would dangle by then.
Durnex::Enumerator ControllerNavigator::PressSequence(Ref<Button> button, float delay)
{
    E::AudioSource* click = button->clickSound;
    if (click != nullptr && Ref<E::AudioSource>(click))
        click->PlayOneShot(click->get_clip());
    busy = true;
    UIManager::blockInput = true;
    button->SetControlState(kButtonActive);
    co_yield Durnex::New<E::WaitForSeconds>(delay);
    // The button may be destroyed during the wait. The tap is then dropped, but the hold below is
    // still lifted.
    if (button)
    {
        // Without its click source for the tap: the click sounded already.
        button->clickSound = nullptr;
        Send(button.Get(), InputEvent::Tap);
        button->clickSound = click;
    }
    busy = false;
    UIManager::blockInput = false;
}
