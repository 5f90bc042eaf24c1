/*
 * Turns touches on the two move buttons into the direction flags of InputMapper, and swaps the
 * buttons for draggable handles while the controls are edited. Start caches the controls, sprites
 * and transforms and adds the input callbacks that OnDestroy removes. Both callbacks run
 * FindNearest first; the button one then reads the shared touched field to pick a side, while the
 * handle one passes the event to DragHandle. OnEnable and OnDisable pair the menu subscriptions
 * that lead to EnterEditMode and LeaveEditMode.
 */
#include "Game/Core/TouchMoveButtons.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuDirector.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

void TouchMoveButtons::Start()
{
    // The index order is a contract: 0 and 1 are the buttons, 2 and 3 the handles. The two loops
    // that add callbacks split at 2, and OnDestroy repeats the order to match m_Controls.
    const TransformRef holders[4] = {leftButton, rightButton, leftHandle, rightHandle};
    for (int i = 0; i < 4; ++i)
        m_Controls[i] = ControlOn(holders[i]);
    leftSprite = SpriteOn(leftButton);
    rightSprite = SpriteOn(rightButton);
    leftHandleSprite = SpriteOn(leftHandle);
    rightHandleSprite = SpriteOn(rightHandle);
    leftTarget = TransformOf(m_Controls[0]);
    rightTarget = TransformOf(m_Controls[1]);
    leftHandleTarget = leftHandleSprite->get_transform();
    rightHandleTarget = rightHandleSprite->get_transform();

    SetActive(leftHandle, false);
    SetActive(rightHandle, false);
    for (int i = 0; i < 2; ++i)
        AddInputDelegate(m_Controls[i], KitCallbackTo<&TouchMoveButtons::OnButtonInput, TouchMoveButtons, POINTER_INFO&>(this));
    for (int i = 2; i < 4; ++i)
        AddInputDelegate(m_Controls[i], KitCallbackTo<&TouchMoveButtons::OnHandleInput, TouchMoveButtons, POINTER_INFO&>(this));
}

void TouchMoveButtons::OnEnable()
{
    Ref<TouchMoveButtons> self(this);
    // The delegates are kept in members so that OnDisable can hand back the same objects.
    m_EnterHandler = Durnex::Delegate<void()>::Create<&TouchMoveButtons::EnterEditMode>(self);
    m_LeaveHandler = Durnex::Delegate<void()>::Create<&TouchMoveButtons::LeaveEditMode>(self);
    AddMenuHandler(MenuEvent::kControlsEditStarted, m_EnterHandler);
    AddMenuHandler(MenuEvent::kControlsEditFinished, m_LeaveHandler);
    // The editing screen of the menu shows the move buttons too.
    m_StateSubscribed = Durnex::StringToUtf8(E::Application::get_loadedLevelName()) == N::kMainMenuScene;
    // The flag records the choice, so OnDisable need not ask for the level name again, which may
    // differ by then.
    if (m_StateSubscribed)
    {
        m_StateHandler = Durnex::Delegate<void()>::Create<&TouchMoveButtons::EnterEditMode>(self);
        MenuDirector::add_EnteredState9(m_StateHandler);
    }
}

void TouchMoveButtons::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kControlsEditStarted, m_EnterHandler);
    RemoveMenuHandler(MenuEvent::kControlsEditFinished, m_LeaveHandler);
    if (m_StateSubscribed)
        MenuDirector::remove_EnteredState9(m_StateHandler);
    m_StateSubscribed = false;
}

void TouchMoveButtons::OnDestroy()
{
    const TransformRef holders[4] = {leftButton, rightButton, leftHandle, rightHandle};
    for (int i = 0; i < 4; ++i)
    {
        if (m_Controls[i] == nullptr || !holders[i])
            continue;
        RemoveInputDelegate(m_Controls[i], KitCallbackTo<&TouchMoveButtons::OnButtonInput, TouchMoveButtons, POINTER_INFO&>(this));
        RemoveInputDelegate(m_Controls[i], KitCallbackTo<&TouchMoveButtons::OnHandleInput, TouchMoveButtons, POINTER_INFO&>(this));
    }
}

void TouchMoveButtons::OnButtonInput(POINTER_INFO& ptr)
{
    FindNearest(ptr.hit.get_hitPoint());
    const int32_t kind = static_cast<int32_t>(ptr.eventKind);
    Ref<InputMapper> input = InputMapper::get_instance();
    // Kinds 2 to 6 end the hold; 0, 1 and 7 start or continue it. Another value leaves flags and
    // colors as they are.
    if (kind >= 2 && kind <= 6)
    {
        input->moveButtonsHeld = false;
        Paint(leftSprite, idleColor);
        Paint(rightSprite, idleColor);
        input->leftFlag = false;
        input->rightFlag = false;
    }
    else if (kind == 0 || kind == 1 || kind == 7)
    {
        // Set before a side is known, so moveButtonsHeld can be true while both direction flags
        // are false, as when touched is null.
        input->moveButtonsHeld = true;
        if (Same(touched, leftTarget))
        {
            Paint(leftSprite, pressedColor);
            Paint(rightSprite, idleColor);
            input->leftFlag = true;
            input->rightFlag = false;
        }
        else if (Same(touched, rightTarget))
        {
            Paint(leftSprite, idleColor);
            Paint(rightSprite, pressedColor);
            input->leftFlag = false;
            input->rightFlag = true;
        }
        else if (!touched)
        {
            Paint(leftSprite, idleColor);
            Paint(rightSprite, idleColor);
            input->leftFlag = false;
            input->rightFlag = false;
        }
    }
    // Cleared so that a later event cannot start from this one's result.
    touched = nullptr;
}

void TouchMoveButtons::OnHandleInput(POINTER_INFO& ptr)
{
    FindNearest(ptr.hit.get_hitPoint());
    const TransformRef targets[2] = {leftHandleTarget, rightHandleTarget};
    const SpriteRef sprites[2] = {leftHandleSprite, rightHandleSprite};
    DragHandle(ptr, targets, sprites, 2);
}

void TouchMoveButtons::EnterEditMode()
{
    SetActive(leftButton, false);
    SetActive(rightButton, false);
    SetActive(leftHandle, true);
    SetActive(rightHandle, true);
}

void TouchMoveButtons::LeaveEditMode()
{
    SetActive(leftHandle, false);
    SetActive(rightHandle, false);
    SetActive(leftButton, true);
    SetActive(rightButton, true);
}
