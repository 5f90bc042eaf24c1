#pragma once
// Controller focus for the kit's menus: one control at a time shows its
// hover look; the two navigation axes move the focus between NavNodes and
// through scroll lists with a speeding repeat, the submit button presses
// the focused control, and shortcut buttons press fixed controls. A mouse
// press or a touch switches the navigation off; the next push of an axis
// switches it on again. Lives once per scene, on the UI manager's object.
#include <cstdint>
#include "Game/Menus/NavNode.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/PointerInfo.h"

class Button;
class ListItem;
class SpriteControlBase;
class UIManagerComponent;

// The entry of a list that had the focus last.
class ListFocusRecord : public System::Object
{
public:
    Durnex::Ref<ListItem> item;
};

// An input button that presses a fixed control wherever the focus is.
class ButtonShortcut : public System::Object
{
public:
    Durnex::Ref<System::String> button;
    Durnex::Ref<SpriteControlBase> control;
};

class ControllerNavigator : public OrvelEngine::DurnexBehaviour
{
public:
    using Shortcuts = System::Collections::Generic::List<Durnex::Ref<ButtonShortcut>>;
    using ListRecords = System::Collections::Generic::Dictionary<int32_t, Durnex::Ref<ListFocusRecord>>;

    // Fields, in the order scenes store them; repeatDelay to
    // navigationEnabled are the scene's settings.
    Durnex::Ref<Shortcuts> shortcuts;
    float repeatDelay = 0.5F;
    float pressDelay = 0.0F;
    bool linkBack = true;
    int32_t scrollEasing = 0;
    float scrollTime = 0.25F;
    float deadZone = 0.65F;
    bool navigationEnabled = true;
    bool controllerActive = false;
    bool controllerConnected = false;
    Durnex::Ref<UIManagerComponent> uiManager;
    Durnex::Ref<SpriteControlBase> current;
    Durnex::Ref<NavNode> currentNode;
    Durnex::Ref<ListRecords> listRecords;
    bool busy = false;
    // One record, reset and reused for every event sent to a control.
    POINTER_INFO pointer{};
    Durnex::Ref<OrvelEngine::GameObject> defaultObject;
    // The two axes' repeat state: the current interval, the raw value of
    // the previous frame (0 when centred), -1 after a positive push and 1
    // after a negative one, and the time held since the last move.
    float verticalDelay = 0.0F;
    float verticalLast = 0.0F;
    int32_t verticalDir = 0;
    float verticalHeld = 0.0F;
    float horizontalDelay = 0.0F;
    float horizontalLast = 0.0F;
    int32_t horizontalDir = 0;
    float horizontalHeld = 0.0F;

    static Durnex::Ref<ControllerNavigator> instance;
    // The cached navigator, else the scene's first one (cached); null
    // when the scene has none.
    static Durnex::Ref<ControllerNavigator> get_instance();
    static bool Exists();

    bool get_ControllerActive() const { return controllerActive; }
    void Select(Durnex::Ref<OrvelEngine::GameObject> target);
    void AddShortcut(Durnex::Ref<System::String> button, Durnex::Ref<SpriteControlBase> control);
    // Down for a positive step, up otherwise.
    void MoveVertical(int32_t step);
    // Left for a positive step, right otherwise.
    void MoveHorizontal(int32_t step);

    // Engine messages.
    void Awake();
    void Start();
    void Update();
    void OnDisable();
    void OnDestroy();

    // The press of a non-repeating button: its click once, the pressed
    // look with all input held back, the tap after the delay.
    Durnex::Enumerator PressSequence(Durnex::Ref<Button> button, float delay);

    // The record of a list's object (by instance id), made on first use.
    Durnex::Ref<ListFocusRecord> RecordFor(const Durnex::Ref<OrvelEngine::GameObject>& listObject);
    // The entry `step` places after the list's focused one; null outside
    // the list. False after a logged set-up error.
    bool StepInList(const Durnex::Ref<NavNode>& node, int32_t step, Durnex::Ref<OrvelEngine::GameObject>& result);

    static void ResetStatics() { instance = nullptr; }

private:
    struct AxisState
    {
        float& delay;
        float& last;
        int32_t& dir;
        float& held;
    };
    void RepeatAxis(AxisState axis, float value, bool vertical);
    void Move(int32_t direction);
    bool FindStartFocus();
    void Press(const Durnex::Ref<SpriteControlBase>& control);
    void Release(Button* button);
    void Send(IUIObject* control, InputEvent kind);
    // A press sequence stopped before its end takes its input block along.
    void EndPressHold();

    // The input names, made once so reading them allocates nothing.
    Durnex::Ref<System::String> m_HorizontalAxis;
    Durnex::Ref<System::String> m_VerticalAxis;
    Durnex::Ref<System::String> m_SubmitButton;
    // The refused start was logged for the push still held.
    bool m_StartRefusalLogged = false;
};
