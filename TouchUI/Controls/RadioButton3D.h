#pragma once
// The mesh radio button: a control without a sprite with a selected value.
// Buttons with one group number (by default the instance id of their
// parent's transform) form a radio group with the sprite radio buttons and
// panel tabs of that number: selecting one deselects the others. It shows
// selected, unselected and disabled only through a transition into each
// state, a label per state and its enabled flag.
#include <array>
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlBase.h"
#include "TouchUI/Controls/RadioGroup.h"

class RadioButton3D : public ControlBase, public IRadioGroupMember
{
public:
    static constexpr int32_t kStateCount = 3;

    // Fields, in declaration order (see the constructor and SetDefaults).
    int32_t shownState;
    bool value;
    bool groupByParent;
    int32_t radioGroupNumber;
    RadioGroup* group;
    bool defaultValue;
    bool stateDirty;
    std::array<std::string, kStateCount> stateNames;
    std::array<TransitionGroup, kStateCount> transitions;
    KitoTransition* currentTransition;
    std::array<std::string, kStateCount> stateLabels;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    int32_t invokeOnEvent;
    float delay;
    OrvelEngine::AudioSource* soundToPlay;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<Durnex::Array<Durnex::Ref<TransitionGroup>>> savedTransitions;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateLabels;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedSoundToPlay;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    RadioButton3D();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static RadioButton3D* Create(const std::string& name, OrvelEngine::Vector3 position);
    static RadioButton3D* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    // The value.
    bool get_Value() override { return value; }
    void set_Value(bool v) override;
    void SetButtonState();

    // The group.
    void SetGroup(int32_t number);
    void SetGroup(OrvelEngine::GameObject* gameObject);

    // The invocation target handed over by an editing tool: the tool's
    // choice answers the new target, which is kept.
    template<class Chooser>
    void SetInvocationTarget(Chooser&& choose)
    {
        invokeTarget = choose(invokeTarget, invokeMethod);
    }

    // Overrides of the control.
    void set_isUsable(bool v) override;
    std::vector<std::string> ListStateNames() override { return {stateNames.begin(), stateNames.end()}; }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    void set_Transitions(const std::vector<TransitionGroup*>& lists) override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    void set_Text(const std::string& v) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void CopyWithFlags(IUIObject* source, int32_t flags) override;

    std::string get_objectName() { return get_name(); }

private:
    void StartStateTransition(int32_t state, int32_t previous);
    void ShowDisabled();
    void LeaveGroup();
    bool started;
};
