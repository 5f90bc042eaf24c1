#pragma once
// The mesh push button: a control without a sprite that shows its four
// states (normal, over, active, disabled) only through a transition into
// each state from each other one, a label per state and its enabled flag.
// It plays its hover and click sounds, calls a named method of a target
// script after a delay and tells its change callbacks, like the sprite
// button.
#include <array>
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/ControlBase.h"

class Button3D : public ControlBase
{
public:
    static constexpr int32_t kStateCount = 4;

    // Fields, in declaration order (see the constructor and SetDefaults).
    int32_t shownState;
    std::array<std::string, kStateCount> stateNames;
    std::array<TransitionGroup, kStateCount> transitions;
    KitoTransition* lastTransition;
    std::array<std::string, kStateCount> stateLabels;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    int32_t invokeOnEvent;
    float delay;
    OrvelEngine::AudioSource* hoverSound;
    OrvelEngine::AudioSource* clickSound;
    bool repeat;
    bool finishPressTransition;
    bool endDelegateRegistered;
    KitoTransition* queuedTransition;
    int32_t queuedState;
    bool started;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<Durnex::Array<Durnex::Ref<TransitionGroup>>> savedTransitions;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateLabels;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedHoverSound;
    Durnex::Ref<OrvelEngine::AudioSource> savedClickSound;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    Button3D();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static Button3D* Create(const std::string& name, OrvelEngine::Vector3 position);
    static Button3D* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    // The entry of transitions[newState] used for a change from `previous`.
    static int32_t TransitionIndex(int32_t newState, int32_t previous) { return Button::TransitionIndex(newState, previous); }

    int32_t get_shownState() const { return shownState; }
    void ShowState(int32_t state) { ShowState(state, false); }
    virtual void ShowState(int32_t state, bool suppressTransition);

    // The invocation target handed over by an editing tool: the tool's
    // choice answers the new target, which is kept.
    template<class Chooser>
    void SetInvocationTarget(Chooser&& choose)
    {
        invokeTarget = choose(invokeTarget, invokeMethod);
    }

    // Overrides of the control.
    void set_isUsable(bool value) override;
    std::vector<std::string> ListStateNames() override { return {stateNames.begin(), stateNames.end()}; }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    void set_Transitions(const std::vector<TransitionGroup*>& lists) override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    void set_Text(const std::string& value) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void CopyWithFlags(IUIObject* source, int32_t flags) override;

    // The end callback of the press transition that runs a deferred change.
    static void RunQueuedChange(void* self, KitoTransition* transition);

private:
    void QueueChange(int32_t state);
    void Act(bool withSound);
    bool WaitingForPressTransition();
};
