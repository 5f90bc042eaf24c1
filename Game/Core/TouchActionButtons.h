#pragma once
// The right-hand touch panel: jump, melee and ranged buttons. A press finds
// the nearest button, lights it and sets its flag on the input mapper; the
// pointer's next update clears the flags, so a tap counts once. A release
// ends the hold. In the controls editor the buttons hide and their handles
// drag them. On the very first play of the first level the attack and
// ranged buttons wait for the two tutorial triggers.
#include "Game/Core/TouchButtonPanel.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"

class TouchActionButtons : public TouchButtonPanel
{
public:
    // Fields, in the order scenes store them.
    TransformRef jumpButton;
    TransformRef attackButton;
    TransformRef rangedButton;
    TransformRef jumpHandle;
    TransformRef attackHandle;
    TransformRef rangedHandle;
    TransformRef jumpTarget;
    TransformRef attackTarget;
    TransformRef rangedTarget;
    TransformRef jumpHandleTarget;
    TransformRef attackHandleTarget;
    TransformRef rangedHandleTarget;
    SpriteRef jumpSprite;
    SpriteRef jumpHandleSprite;
    SpriteRef attackSprite;
    SpriteRef attackHandleSprite;
    SpriteRef rangedSprite;
    SpriteRef rangedHandleSprite;

    // Engine callbacks (Awake is the panel's).
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // Kit input handlers.
    void OnButtonInput(POINTER_INFO& ptr);
    void OnHandleInput(POINTER_INFO& ptr);

    void EnterEditMode();
    void LeaveEditMode();
    void ShowAttackButton();
    void ShowRangedButton();

private:
    void Light(const SpriteRef& pressed);
    void ClearFlags();

    IUIObject* m_Controls[6] = {};
    Durnex::Ref<Durnex::Delegate<void()>> m_EnterHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_LeaveHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_StateHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_AttackHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_RangedHandler;
};
