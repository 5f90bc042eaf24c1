#pragma once
// The base of every panel: a script component that groups the controls
// below it and shows or hides them as one by running named transitions.
// It is a container of controls (they pass their input up to it and its
// transitions animate their objects) and itself a control that can sit in
// another container. Transitions 0-3 have fixed roles: enter forward, enter
// back, exit forward, exit back.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Sprites/PooledLinkedList.h"

class UIPanelBase;

typedef KitCallbackList<UIPanelBase*, KitoTransition*> PanelTransitionEndDelegate;

// The transitions' roles.
enum PanelTransitionRole : int32_t
{
    kPanelEnterForward = 0,
    kPanelEnterBack = 1,
    kPanelExitForward = 2,
    kPanelExitBack = 3,
    kPanelRoleCount = 4,
};

class UIPanelBase : public OrvelEngine::DurnexBehaviour, public IUIObject, public IControlContainer
{
public:
    UIPanelBase();
    ~UIPanelBase() override;
    UIPanelBase(const UIPanelBase&) = delete;
    UIPanelBase& operator=(const UIPanelBase&) = delete;

    // The panel's transition holder.
    virtual TransitionGroup* get_Transitions() = 0;
    KitoTransition* GetTransition(int32_t index);
    KitoTransition* GetTransitionByName(const std::string& name);
    // Null when there is no holder.
    std::unique_ptr<std::vector<std::string>> GetTransitionNames();

    virtual void Awake();
    virtual void Start();
    virtual void SetupTransitions();
    virtual void StartTransition(int32_t index);
    virtual void StartTransition(const std::string& name);
    virtual void Enter() { StartTransition(kPanelEnterForward); }
    virtual void Exit() { StartTransition(kPanelExitForward); }
    void OnDisable();
    // A finger held on the panel may still target it: from here on the
    // panel ignores the input it is handed.
    virtual void OnDestroy() { destroyed = true; }

    // Serialization: the saved forms of the input locks and the transition
    // list from the working ones and back; and the C++ heap a panel freed by
    // the collector lets go of.
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    void Finalize() override;

    bool get_IsTransitioning() const { return currentTransition != nullptr; }
    KitoTransition* get_CurrentTransition() const { return currentTransition; }
    int32_t get_CurrentTransitionIndex() const { return currentTransitionIndex; }
    bool get_Started() const { return started; }
    void AddOneShotEndCallback(PanelTransitionEndDelegate::Entry callback) { oneShotEndCallback.Add(callback); }
    void AdoptChild(OrvelEngine::GameObject* child);
    static int32_t CompareIndex(UIPanelBase* a, UIPanelBase* b) { return a->panelIndex - b->panelIndex; }

    // The objects the transitions animate, by instance id.
    const std::map<int32_t, OrvelEngine::GameObject*>& get_AffectedObjects() const { return affectedObjects; }
    PooledLinkedList<LinkedListNode<IUIObject*>>& get_ChildControls() { return *childControls; }
    PooledLinkedList<LinkedListNode<UIPanelBase*>>& get_ChildPanels() { return *childPanels; }

    // IControlContainer
    void AddChild(OrvelEngine::GameObject* child) override;
    void RemoveChild(OrvelEngine::GameObject* child) override;
    void AddAffectedObject(OrvelEngine::GameObject* gameObject) override;
    void RemoveAffectedObject(OrvelEngine::GameObject* gameObject) override;
    // Drops the child controls, child panels and animated objects the game
    // destroyed: RemoveChild cannot take them, since the panel finds a
    // control through its object and a destroyed one answers nothing.
    void ForgetDestroyedChildren();

    // IUIObject
    bool get_isUsable() override { return controlEnabled; }
    void set_isUsable(bool value) override { controlEnabled = value; }
    bool get_releasePointerOnDisable() override { return releasePointerOnDisable; }
    void set_releasePointerOnDisable(bool value) override { releasePointerOnDisable = value; }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override;
    OrvelEngine::GameObject* get_gameObject() override;
    OrvelEngine::Transform* get_transform() override;
    std::string get_name() override;
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO ptr) override;
    void SetInputDelegate(InputDelegate::Entry d) { inputDelegate.Set(d); }
    void AddInputDelegate(InputDelegate::Entry d) { inputDelegate.Add(d); }
    void RemoveInputDelegate(InputDelegate::Entry d) { inputDelegate.Remove(d); }
    void SetChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Set(d); }
    void AddChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Add(d); }
    void RemoveChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Remove(d); }

    // The drag-and-drop half: a panel is never dragged; it only tells its
    // callbacks of the events it is handed.
    bool get_IsDraggable() override { return false; }
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams params) override;
    void SetDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Set(d); }
    void AddDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Add(d); }
    void RemoveDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Remove(d); }

    // Settings (serialized fields, in their order).
    bool blockInputWhileRunning[kPanelRoleCount] = {false, false, false, false};
    // Saved as "blockInputWhileRunning".
    Durnex::Ref<Durnex::Array<bool>> savedBlockInput;
    int32_t panelIndex = 0;
    bool activateWithTransitions = false;
    bool releasePointerOnDisable = false;
    bool controlEnabled = true;
    // The panel's transition list as scenes carry it, saved as "transitions".
    Durnex::Ref<TransitionGroup> savedTransitions;

protected:
    // Makes the transition current and starts it (steps shared by both
    // forms of StartTransition); `entering` tells an enter role.
    void RunTransition(int32_t index, bool entering);
    void CollectChildren();
    static void TransitionCompleted(void* self, KitoTransition* transition);
    InputDelegate inputDelegate;
    ChangeDelegate changeDelegate;
    OrvelEngine::Collider* panelCollider = nullptr;
    KitoTransition* currentTransition = nullptr;
    int32_t currentTransitionIndex = 0;
    bool destroyed = false;

private:
    void AddToEveryTransition(OrvelEngine::GameObject* gameObject);
    void RemoveFromEveryTransition(OrvelEngine::GameObject* gameObject);
    bool Record(OrvelEngine::GameObject* gameObject);

    std::unique_ptr<PooledLinkedList<LinkedListNode<IUIObject*>>> childControls;
    std::unique_ptr<PooledLinkedList<LinkedListNode<UIPanelBase*>>> childPanels;
    // Every node the two lists link.
    std::vector<std::unique_ptr<LinkedListNode<IUIObject*>>> m_ControlNodes;
    std::vector<std::unique_ptr<LinkedListNode<UIPanelBase*>>> m_PanelNodes;
    bool started = false;
    std::map<int32_t, OrvelEngine::GameObject*> affectedObjects;
    PanelTransitionEndDelegate oneShotEndCallback;
    IControlContainer* container = nullptr;
    DragDropDelegate dragDropDelegate;
};

// The plain panel: exactly the four enter and exit transitions.
class Panel : public UIPanelBase
{
public:
    Panel();
    TransitionGroup* get_Transitions() override { return &transitions; }
    TransitionGroup transitions;
};

// Whether two transition or panel names match: letter case is ignored.
bool KitNamesMatch(const std::string& a, const std::string& b);
