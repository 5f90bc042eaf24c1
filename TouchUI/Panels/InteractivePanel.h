#pragma once
// Panels that react to pointers themselves. InteractivePanel tracks whether
// a pointer hovers over it or drags it, plays a transition for every change
// of that state and can be dragged across its own plane, optionally inside
// a box. BiStateInteractivePanel is shown or hidden: taps on it or on its
// controls show, hide or toggle it, and a press elsewhere can hide it.
#include <cstdint>
#include "TouchUI/Panels/UIPanelBase.h"

class InteractivePanel : public UIPanelBase
{
public:
    enum State : int32_t
    {
        kNormal = 0,
        kHovered = 1,
        kDragged = 2,
    };
    // The state transitions after the four roles.
    enum StateTransition : int32_t
    {
        kHoverToNormal = 4,
        kDragToNormal = 5,
        kNormalToHover = 6,
        kDragToHover = 7,
        kToDrag = 8,
        kTransitionCount = 9,
    };

    InteractivePanel();
    TransitionGroup* get_Transitions() override { return &transitions; }
    int32_t get_State() const { return panelState; }
    void SetPanelState(int32_t state);
    void OnInput(POINTER_INFO ptr) override;

    TransitionGroup transitions;
    bool draggable = false;
    bool constrainToDragArea = false;
    OrvelEngine::Vector3 dragAreaMin{};
    OrvelEngine::Vector3 dragAreaMax{};

private:
    void Drag(const POINTER_INFO& ptr);
    int32_t panelState = kNormal;
};

typedef KitCallbackList<int32_t> PanelStateChangedDelegate;

class BiStateInteractivePanel : public UIPanelBase
{
public:
    enum State : int32_t
    {
        kShown = 0,
        kHidden = 1,
    };

    BiStateInteractivePanel();
    TransitionGroup* get_Transitions() override { return &transitions; }
    void Awake() override;
    // Enter roles show the panel, every other index hides it: only the
    // forward transitions ever play.
    void StartTransition(int32_t index) override;
    using UIPanelBase::StartTransition;
    void OnInput(POINTER_INFO ptr) override;

    int32_t get_State() const { return panelState; }
    bool get_IsShown() const { return panelState == kShown; }
    void SetPanelState(int32_t state);
    void set_State(int32_t state) { SetPanelState(state); }
    // A shown panel that hides on presses leaves the UI manager's listeners.
    void OnDestroy() override;
    void AddStateChangedDelegate(PanelStateChangedDelegate::Entry d) { stateChangedDelegate.Add(d); }
    void RemoveStateChangedDelegate(PanelStateChangedDelegate::Entry d) { stateChangedDelegate.Remove(d); }
    void SetStateChangedDelegate(PanelStateChangedDelegate::Entry d) { stateChangedDelegate.Set(d); }
    void Finalize() override
    {
        stateChangedDelegate = PanelStateChangedDelegate();
        UIPanelBase::Finalize();
    }

    TransitionGroup transitions;
    bool toggleOnTapOnly = true;
    bool directTapShows = true;
    bool hideOnEmptyPress = true;
    bool hideOnOutsidePress = false;
    bool childTapHides = false;
    bool hideWhenPointerLeaves = false;
    bool childTapShows = true;
    int32_t initialState = kHidden;

    int32_t get_ListenerPointerType() const { return listenerPointerType; }

private:
    void HandleTap(const POINTER_INFO& ptr);
    static void OutsidePress(void* self, POINTER_INFO ptr);
    static bool ListensOnPointerList(int32_t pointerType) { return (pointerType & ~3) == 0; }

    int32_t panelState = kHidden;
    PanelStateChangedDelegate stateChangedDelegate;
    int32_t lastPressId = -1;
    int32_t lastPointerType = 3;
    int32_t listenerPointerType = 3;
};

// Whether a pointer record still lies over the panel's collider; the
// record's LeftTarget becomes Move and ReleasedOutside becomes Release
// when it does. Answers false without a live collider.
bool StillOverPanel(OrvelEngine::Collider* collider, POINTER_INFO& ptr, bool& hasCollider);
