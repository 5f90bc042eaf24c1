#pragma once
// The left-hand touch panel: move left and move right. Holding a finger
// keeps the direction; sliding it onto the other button switches; a release
// clears both. In the controls editor the handles drag the buttons.
#include "Game/Core/TouchButtonPanel.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"

class TouchMoveButtons : public TouchButtonPanel
{
public:
    // Fields, in the order scenes store them.
    TransformRef leftButton;
    TransformRef rightButton;
    TransformRef leftHandle;
    TransformRef rightHandle;
    TransformRef leftTarget;
    TransformRef rightTarget;
    TransformRef leftHandleTarget;
    TransformRef rightHandleTarget;
    SpriteRef leftSprite;
    SpriteRef leftHandleSprite;
    SpriteRef rightSprite;
    SpriteRef rightHandleSprite;

    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    void OnButtonInput(POINTER_INFO& ptr);
    void OnHandleInput(POINTER_INFO& ptr);

    void EnterEditMode();
    void LeaveEditMode();

private:
    IUIObject* m_Controls[4] = {};
    bool m_StateSubscribed = false;
    Durnex::Ref<Durnex::Delegate<void()>> m_EnterHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_LeaveHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_StateHandler;
};
