/*
 * Turns pointer events on the three action buttons into flags on the shared InputMapper, and drags
 * of the three handles into new button places. Start needs the six holder transforms already set,
 * which TouchLayout does after cloning the panel, and derives controls, sprites and targets from
 * them. Both input handlers call FindNearest first, so the nearest button acts, not necessarily
 * the control that delivered the event. Menu events and tutorial triggers, subscribed while the
 * panel is enabled, decide which buttons and handles are active.
 */
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/MainMenuScene.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/World/Level/AreaTriggers.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
// Kinds 2 to 6 end a hold. DragHandle draws a matching line: it keeps dragging on 0, 1 and 7 and
// stops on the rest.
bool IsRelease(int32_t kind) { return kind >= 2 && kind <= 6; }
} // namespace

void TouchActionButtons::Start()
{
    // The order is relied on below: 0 to 2 are the buttons, 3 to 5 their handles, each in the
    // order jump, attack, ranged.
    const TransformRef holders[6] = {jumpButton, attackButton, rangedButton, jumpHandle, attackHandle, rangedHandle};
    for (int i = 0; i < 6; ++i)
        m_Controls[i] = ControlOn(holders[i]);
    jumpSprite = SpriteOn(jumpButton);
    attackSprite = SpriteOn(attackButton);
    rangedSprite = SpriteOn(rangedButton);
    jumpHandleSprite = SpriteOn(jumpHandle);
    attackHandleSprite = SpriteOn(attackHandle);
    rangedHandleSprite = SpriteOn(rangedHandle);
    // Targets are taken from the controls because Same compares them with the collider transform
    // that FindNearest leaves in touched.
    jumpTarget = TransformOf(m_Controls[0]);
    attackTarget = TransformOf(m_Controls[1]);
    rangedTarget = TransformOf(m_Controls[2]);
    jumpHandleTarget = jumpHandleSprite->get_transform();
    attackHandleTarget = attackHandleSprite->get_transform();
    rangedHandleTarget = rangedHandleSprite->get_transform();

    SetActive(jumpHandle, false);
    SetActive(attackHandle, false);
    SetActive(rangedHandle, false);
    // Buttons and handles get different handlers, so a press on a handle never sets a flag on the
    // input mapper.
    for (int i = 0; i < 3; ++i)
        AddInputDelegate(m_Controls[i], KitCallbackTo<&TouchActionButtons::OnButtonInput, TouchActionButtons, POINTER_INFO&>(this));
    for (int i = 3; i < 6; ++i)
        AddInputDelegate(m_Controls[i], KitCallbackTo<&TouchActionButtons::OnHandleInput, TouchActionButtons, POINTER_INFO&>(this));

    // The first play of the first level teaches the buttons one by one; the
    // flag is stored before they show, so leaving early does not repeat it.
    if (MainMenuScene::IsLoaded() || PrefsStore::GetBool(N::kFirstLevelControlsShownKey, 0))
        return;
    Ref<LevelSession> session = LevelSession::get_instance();
    // Any other level returns here with the flag still unset, so the lesson waits until level 1 of
    // the first area is played.
    if (Durnex::StringToUtf8(session->get_AreaName()) != N::kFirstArea || session->get_LevelNumber() != 1)
        return;
    PrefsStore::SetBool(N::kFirstLevelControlsShownKey, true, true);
    // Jump stays usable from the start. ShowAttackButton and ShowRangedButton bring back the other
    // two.
    SetActive(attackButton, false);
    SetActive(rangedButton, false);
}

void TouchActionButtons::OnEnable()
{
    Ref<TouchActionButtons> self(this);
    // The delegates are kept in members so that OnDisable can hand the same objects to the remove
    // calls.
    m_EnterHandler = Durnex::Delegate<void()>::Create<&TouchActionButtons::EnterEditMode>(self);
    m_LeaveHandler = Durnex::Delegate<void()>::Create<&TouchActionButtons::LeaveEditMode>(self);
    // State 9 leads to edit mode as well. Entering twice is harmless, since EnterEditMode only
    // sets fixed active states.
    m_StateHandler = Durnex::Delegate<void()>::Create<&TouchActionButtons::EnterEditMode>(self);
    m_AttackHandler = Durnex::Delegate<void()>::Create<&TouchActionButtons::ShowAttackButton>(self);
    m_RangedHandler = Durnex::Delegate<void()>::Create<&TouchActionButtons::ShowRangedButton>(self);
    AddMenuHandler(MenuEvent::kControlsEditStarted, m_EnterHandler);
    AddMenuHandler(MenuEvent::kControlsEditFinished, m_LeaveHandler);
    MenuDirector::add_EnteredState9(m_StateHandler);
    ContactTriggerB::add_Reached(m_AttackHandler);
    ContactTriggerA::add_Reached(m_RangedHandler);
}

void TouchActionButtons::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kControlsEditStarted, m_EnterHandler);
    RemoveMenuHandler(MenuEvent::kControlsEditFinished, m_LeaveHandler);
    MenuDirector::remove_EnteredState9(m_StateHandler);
    ContactTriggerB::remove_Reached(m_AttackHandler);
    ContactTriggerA::remove_Reached(m_RangedHandler);
}

// The kit keeps plain receiver pointers: controls that outlive the panel
// must not call it afterwards.
void TouchActionButtons::OnDestroy()
{
    const TransformRef holders[6] = {jumpButton, attackButton, rangedButton, jumpHandle, attackHandle, rangedHandle};
    for (int i = 0; i < 6; ++i)
    {
        // The control pointers are raw, so an entry is used only if Start filled it and its holder
        // still tests true.
        if (m_Controls[i] == nullptr || !holders[i])
            continue;
        // Both callbacks are taken off each control, though Start added just one, which spares
        // telling buttons from handles here.
        RemoveInputDelegate(m_Controls[i], KitCallbackTo<&TouchActionButtons::OnButtonInput, TouchActionButtons, POINTER_INFO&>(this));
        RemoveInputDelegate(m_Controls[i], KitCallbackTo<&TouchActionButtons::OnHandleInput, TouchActionButtons, POINTER_INFO&>(this));
    }
}

// Compares sprites by identity. Passing nullptr matches none of the three, so all of them turn
// idle.
void TouchActionButtons::Light(const SpriteRef& pressed)
{
    const SpriteRef sprites[3] = {jumpSprite, attackSprite, rangedSprite};
    for (const SpriteRef& sprite : sprites)
        Paint(sprite, sprite.Get() == pressed.Get() ? pressedColor : idleColor);
}

// Leaves actionButtonsHeld alone: the hold outlasts the flags and ends only with a release in
// OnButtonInput.
void TouchActionButtons::ClearFlags()
{
    Ref<InputMapper> input = InputMapper::get_instance();
    input->jumpFlag = false;
    input->attackFlag = false;
    input->rangedFlag = false;
}

// The branch order matters. A press near jump (kind 1) sets jumpFlag and the hold; the next event
// with isDown set clears the flag but keeps the hold; a kind 2 event with isDown false then ends
// the hold and dims the buttons.
void TouchActionButtons::OnButtonInput(POINTER_INFO& ptr)
{
    FindNearest(ptr.hit.get_hitPoint());
    const int32_t kind = static_cast<int32_t>(ptr.eventKind);
    Ref<InputMapper> input = InputMapper::get_instance();
    if (kind == 1)
    {
        // Set before the button is known, so a press that finds no button in reach still counts as
        // a hold.
        input->actionButtonsHeld = true;
        if (Same(touched, jumpTarget))
        {
            Light(jumpSprite);
            input->jumpFlag = true;
        }
        else if (Same(touched, attackTarget))
        {
            Light(attackSprite);
            input->attackFlag = true;
        }
        else if (Same(touched, rangedTarget))
        {
            Light(rangedSprite);
            input->rangedFlag = true;
        }
        else
        {
            Light(nullptr);
            ClearFlags();
        }
    }
    else if (ptr.isDown)
    {
        ClearFlags();
    }
    else if (IsRelease(kind))
    {
        input->actionButtonsHeld = false;
        Light(nullptr);
        ClearFlags();
    }
    // The result is valid for this event only; the next event queries again.
    touched = nullptr;
}

void TouchActionButtons::OnHandleInput(POINTER_INFO& ptr)
{
    // The query runs on every event. If the pointer gets out of reach of all handles, touched is
    // empty and DragHandle moves nothing in that step.
    FindNearest(ptr.hit.get_hitPoint());
    // Both arrays must list the handles in the same order, because DragHandle uses the index of
    // the matching target to pick the sprite to highlight.
    const TransformRef targets[3] = {jumpHandleTarget, attackHandleTarget, rangedHandleTarget};
    const SpriteRef sprites[3] = {jumpHandleSprite, attackHandleSprite, rangedHandleSprite};
    DragHandle(ptr, targets, sprites, 3);
}

void TouchActionButtons::EnterEditMode()
{
    SetActive(jumpButton, false);
    SetActive(attackButton, false);
    SetActive(rangedButton, false);
    SetActive(jumpHandle, true);
    SetActive(attackHandle, true);
    SetActive(rangedHandle, true);
}

void TouchActionButtons::LeaveEditMode()
{
    SetActive(jumpHandle, false);
    SetActive(attackHandle, false);
    SetActive(rangedHandle, false);
    SetActive(jumpButton, true);
    SetActive(attackButton, true);
    SetActive(rangedButton, true);
}

void TouchActionButtons::ShowAttackButton()
{
    // A trigger reached again, or one reached while the button is already active, changes nothing.
    if (!attackButton->get_ownerGameObject()->get_activeSelf())
        SetActive(attackButton, true);
}

void TouchActionButtons::ShowRangedButton()
{
    if (!rangedButton->get_ownerGameObject()->get_activeSelf())
        SetActive(rangedButton, true);
}
