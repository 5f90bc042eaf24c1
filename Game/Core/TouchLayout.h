#pragma once
// Builds the on-screen controls at scene start: the two panels at the
// bottom screen corners and the five buttons at their saved positions, or
// at default offsets from the corners that depend on the screen's physical
// width (from 15 cm up the buttons sit closer to the corners). Saves moved
// buttons when editing ends, resets them on request, and hides them all
// while a game controller is connected.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class TouchLayout : public OrvelEngine::DurnexBehaviour
{
public:
    using GameObjectRef = Durnex::Ref<OrvelEngine::GameObject>;
    using Vector3 = OrvelEngine::Vector3;

    // Fields, in the order scenes store them.
    GameObjectRef leftPanelPrefab;
    GameObjectRef rightPanelPrefab;
    GameObjectRef leftButtonPrefab;
    GameObjectRef rightButtonPrefab;
    GameObjectRef jumpButtonPrefab;
    GameObjectRef attackButtonPrefab;
    GameObjectRef rangedButtonPrefab;
    float largeScreenCm = 15.0F;
    GameObjectRef leftButton;
    GameObjectRef rightButton;
    GameObjectRef jumpButton;
    GameObjectRef attackButton;
    GameObjectRef rangedButton;

    void Start();
    void OnEnable();
    void OnDisable();

    void BuildLeft();
    void BuildRight();
    void SavePositions();
    void ResetPositions();
    void OnControllerChanged(bool connected);

    // The screen's width in centimetres; infinite for an unknown (0) dpi.
    // Not a number counts as narrow.
    static float ScreenWidthCm();
    // Shows or hides a built panel, its buttons and handles: their renderers
    // and colliders. The menu scene keeps its panels hidden but on the touch
    // controls screen and the layout screen, so they stand on no other menu
    // screen: shown when the controls screen is entered or the layout
    // screen takes them in, hidden again when the options are entered.
    static void ShowPanel(const Durnex::Ref<OrvelEngine::GameObject>& panel, bool shown);
    void ShowButtons(bool shown);
    void ShowInMenu() { ShowButtons(true); }
    void HideInMenu() { ShowButtons(false); }
    bool IsLargeScreen() const;

    static Vector3 LeftBase();
    static Vector3 RightBase();
    static Vector3 JumpBase();
    static Vector3 AttackBase();
    static Vector3 RangedBase();
    Vector3 LeftOffset() const;
    Vector3 RightOffset() const;
    Vector3 JumpOffset() const;
    Vector3 AttackOffset() const;
    Vector3 RangedOffset() const;
    Vector3 LeftPosition() const;
    Vector3 RightPosition() const;
    Vector3 JumpPosition() const;
    Vector3 AttackPosition() const;
    Vector3 RangedPosition() const;

private:
    Vector3 PositionOf(int button) const;

    Durnex::Ref<Durnex::Delegate<void()>> m_SaveHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_ResetHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_ControllerHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_ShowHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_HideHandler;
};
