#pragma once
// The mesh toggle button: a control without a sprite that steps round its
// states on every tap (the last state is the disabled one, outside the
// ring), showing each through the first transition of its list and its
// label. The configured pointer event only times the call of the target's
// method.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlBase.h"

class ToggleButton3D : public ControlBase
{
public:
    // Fields, in declaration order (see the constructor and SetDefaults).
    int32_t toggleState;
    int32_t startToggleState;
    std::vector<std::string> stateNames;
    std::vector<std::unique_ptr<TransitionGroup>> transitions;
    KitoTransition* lastTransition;
    std::vector<std::string> stateLabels;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    int32_t invokeOnEvent;
    float delay;
    OrvelEngine::AudioSource* soundToPlay;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateNames;
    Durnex::Ref<Durnex::Array<Durnex::Ref<TransitionGroup>>> savedTransitions;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateLabels;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedSoundToPlay;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    ToggleButton3D();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static ToggleButton3D* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ToggleButton3D* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    int32_t get_currentStateIndex() const { return toggleState; }
    std::string get_currentStateName() const;
    // Advances one state, tells the change callbacks; answers the new state.
    int32_t StepToggle();
    void SelectToggleState(int32_t s);
    void SelectToggleState(const std::string& name);

    // The invocation target handed over by an editing tool: the tool's
    // choice answers the new target, which is kept.
    template<class Chooser>
    void SetInvocationTarget(Chooser&& choose)
    {
        invokeTarget = choose(invokeTarget, invokeMethod);
    }

    // Overrides of the control.
    void set_isUsable(bool v) override;
    std::vector<std::string> ListStateNames() override { return stateNames; }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    void set_Transitions(const std::vector<TransitionGroup*>& lists) override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    void set_Text(const std::string& v) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void Start() override;
    void CopyWithFlags(IUIObject* source, int32_t flags) override;
    bool TakeTransitionArrayFrom(ControlBase& source) override;

    // Editor rows (immediate-mode GUI): adding and removing states, and the
    // selected state's name. Each answers its height.
    float DrawStateListRow(int32_t selected, bool wide);
    float DrawStateNameRow(int32_t selected);

private:
    void StartFirstOf(int32_t list);
    void ShowDisabled();
    bool started;
};
