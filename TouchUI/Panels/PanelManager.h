#pragma once
// The panel manager: owns the panels below it and moves between them. It
// keeps one current panel; bringing in another lets the current one exit
// and the new one enter with the matching pair of transitions (enter
// forward 0, enter back 1, exit forward 2, exit back 3). It steps through
// its panels by index or back along the history of entered panels, can
// wrap around or let the last panel exit at the ends, and can finish both
// transitions of a change at once. Like a panel it is a container (its
// panels belong to it) and a control (it can sit in a container itself).
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/Input/IUIObject.h"

class KitoTransition;
class UIPanelBase;

enum class PanelMoveDirection : int32_t
{
    Forward = 0,
    Back = 1,
    Auto = 2,
};

class PanelManager : public OrvelEngine::DurnexBehaviour, public IUIObject, public IControlContainer
{
public:
    // Fields, in declaration order.
    std::vector<UIPanelBase*> panels;
    UIPanelBase* startPanel;
    bool currentPanelOnly;
    bool navigateByOrder;
    bool wrapAround;
    bool exitAtEnds;
    UIPanelBase* currentPanel;
    int32_t transitionsRunning;
    bool initialized;
    // A null entry marks a time without a current panel.
    std::vector<UIPanelBase*> history;
    bool controlEnabled;
    IControlContainer* container;
    InputDelegate inputDelegate;
    ChangeDelegate changeDelegate;
    DragDropDelegate dragDropDelegate;

    // The start panel as scenes carry it (null outside serialization).
    Durnex::Ref<UIPanelBase> savedStartPanel;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    void ctor();
    void Finalize() override;

    // The first manager that woke up (null before, and once it is destroyed,
    // until the next one wakes; cleared by ClearInstance).
    static PanelManager* instance;
    static PanelManager* get_instance() { return instance; }
    static void ClearInstance() { instance = nullptr; }
    static PanelManager* Create(const std::string& name, OrvelEngine::Vector3 position);
    // The object and its whole subtree, depth first, moved to the layer.
    static void SetLayerRecursively(OrvelEngine::GameObject* gameObject, int32_t layer);

    void Awake();
    void OnDestroy();
    // The start-up routine, as the engine runs it at start and as every
    // navigation call (except StepBack) starts it by name: its first part
    // runs at once, the deactivation of the other panels one frame later.
    Durnex::Enumerator Start();
    // The routine's two parts: the first answers whether the second is due
    // a frame later.
    bool RunStartupFirstPart();
    void RunStartupSecondPart();
    void CollectPanels();
    void DeactivateAllButCurrent();

    UIPanelBase* get_CurrentPanel() const { return currentPanel; }
    int32_t get_Count() const { return static_cast<int32_t>(panels.size()); }
    const std::vector<UIPanelBase*>& GetEnumerator() const { return panels; }
    int32_t get_TransitionsRunning() const { return transitionsRunning; }

    // Navigation.
    bool StepForward();
    bool StepBack();
    void EnterPanel(UIPanelBase* panel, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void EnterPanelByName(const std::string& name, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void EnterPanelByIndex(int32_t index, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void EnterPanelAtOnce(UIPanelBase* panel, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void EnterPanelAtOnceByName(const std::string& name, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void EnterPanelAtOnceByIndex(int32_t index, PanelMoveDirection dir = PanelMoveDirection::Auto);
    void ExitCurrent(PanelMoveDirection dir = PanelMoveDirection::Auto);
    void ExitCurrentAtOnce(PanelMoveDirection dir = PanelMoveDirection::Auto);

    // IControlContainer
    void AddChild(OrvelEngine::GameObject* child) override;
    void RemoveChild(OrvelEngine::GameObject* child) override;
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
    void AdoptChild(OrvelEngine::GameObject* child);

    // IUIObject
    bool get_isUsable() override { return controlEnabled; }
    void set_isUsable(bool value) override { controlEnabled = value; }
    bool get_releasePointerOnDisable() override { return false; }
    void set_releasePointerOnDisable(bool) override {}
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override { container = value; }
    OrvelEngine::GameObject* get_gameObject() override;
    OrvelEngine::Transform* get_transform() override;
    std::string get_name() override;
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    // Input the panels pass up ends here.
    void OnInput(POINTER_INFO) override {}
    void SetInputDelegate(InputDelegate::Entry d) { inputDelegate.Set(d); }
    void AddInputDelegate(InputDelegate::Entry d) { inputDelegate.Add(d); }
    void RemoveInputDelegate(InputDelegate::Entry d) { inputDelegate.Remove(d); }
    void SetChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Set(d); }
    void AddChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Add(d); }
    void RemoveChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Remove(d); }

    // The drag-and-drop half: never dragged; tells its callbacks only.
    bool get_IsDraggable() override { return false; }
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams params) override { dragDropDelegate.Invoke(params); }
    void SetDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Set(d); }
    void AddDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Add(d); }
    void RemoveDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Remove(d); }

    // The panels' end callback; `key` names the manager that is waiting.
    static void OnPanelTransitionEnded(void* key, UIPanelBase* panel, KitoTransition* transition);

private:
    void RunStartup();
    void DeactivatePanelsBut(UIPanelBase* kept, UIPanelBase* alsoKept);
    void StartPanelTransition(UIPanelBase* panel, int32_t index);
    void ActivateForEntry(UIPanelBase* panel);
    // The panels' callbacks that a move runs may destroy the manager (the
    // move then stops at once) or a panel (it then leaves the list and the
    // history, and is neither current nor entered).
    bool IsDestroyed() const;
    bool DroppedIfDestroyed(UIPanelBase* panel);
    // Makes the panel current (recorded in the history when asked) and lets
    // it enter; false when it was not entered and so none is current.
    bool EnterAsCurrent(UIPanelBase* panel, int32_t index, bool record);
    // No current panel, marked in a history that has entries (an exit).
    void LeaveNoCurrentPanel();
    // No current panel, marked in the history even when it is empty (a step
    // past either end of the list).
    void MarkNoCurrentPanel();
    void SortPanels();
    PanelMoveDirection Resolve(UIPanelBase* panel, PanelMoveDirection dir);
    UIPanelBase* FindByName(const std::string& name);
    UIPanelBase* FindByIndex(int32_t index);
    int32_t PositionOf(UIPanelBase* panel);
    void EndAtOnce(UIPanelBase* panel, int32_t index);
    // A destroyed or collected manager hears no more end callbacks.
    void ForgetCallbackKey();

    // The key its panels' end callbacks name it by (0 before the first).
    uintptr_t m_CallbackKey = 0;
};
