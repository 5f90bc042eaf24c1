#pragma once
// The radio button: a sprite control with a selected value. Buttons with
// one group number (by default the instance id of their parent) form a
// radio group in which selecting one deselects the others. It shows its
// state (selected, unselected, disabled) through its state animations, its
// layer sprites (which also show hovered and pressed), a label per state
// and a transition into each state from each other one, and it can play a
// sound and call a named method of a script when it is chosen.
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Sprites/StateAnimationRecord.h"

enum RadioState : int32_t
{
    kRadioSelected = 0,
    kRadioUnselected = 1,
    kRadioDisabled = 2,
    // Layer states only.
    kRadioLayerHovered = 3,
    kRadioLayerPressed = 4,
};

class RadioButton : public SpriteControlBase, public IRadioGroupMember
{
public:
    static constexpr int32_t kStateCount = 3;
    static constexpr int32_t kLayerStateCount = 5;

    // Fields, in declaration order (see ctor for the defaults).
    int32_t shownState;
    int32_t layerState;
    bool value;
    bool groupByParent;
    int32_t radioGroupNumber;
    RadioGroup* group;
    bool defaultValue;
    bool stateDirty;
    StateAnimationList states;
    std::array<std::string, kStateCount> stateLabels;
    std::array<TransitionGroup, kStateCount> transitions;
    KitoTransition* currentTransition;
    std::vector<SpriteRoot*> layers;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    int32_t invokeOnEvent;
    float delay;
    OrvelEngine::AudioSource* soundToPlay;
    bool noHoverEffect;
    // [layer][layer state]: the layer's animation index, -1 for none.
    std::vector<std::array<int32_t, kLayerStateCount>> layerStateTable;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<StateAnimationRecord::Table> savedStates;
    Durnex::Ref<Durnex::Array<Durnex::Ref<TransitionGroup>>> savedTransitions;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateLabels;
    Durnex::Ref<Durnex::Array<Durnex::Ref<SpriteRoot>>> savedLayers;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedSoundToPlay;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    RadioButton();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static RadioButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static RadioButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    // The index into transitions[newState] for a change from `old`; -1 for none.
    static int32_t TransitionIndex(int32_t newState, int32_t old);

    // The value.
    bool get_Value() override { return value; }
    void set_Value(bool v) override { SetValue(v, false); }
    void SetValue(bool v) { SetValue(v, false); }
    void SetValue(bool v, bool instant);
    void UpdateState() { SetButtonState(false); }

    // The group.
    void SetGroup(int32_t number);
    void SetGroup(OrvelEngine::GameObject* gameObject);
    void SetGroup(OrvelEngine::Transform* transform);

    // Overrides of the control.
    void set_isUsable(bool v) override;
    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList v) override { states = std::move(v); }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    void set_Text(const std::string& v) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;
    void ResetUVs() override;

    // The invocation target handed over by an editing tool: the tool's
    // choice answers the new target, which is kept.
    template<class Chooser>
    void SetInvocationTarget(Chooser&& choose)
    {
        invokeTarget = choose(invokeTarget, invokeMethod);
    }

protected:
    void SetButtonState(bool instant);
    void SetLayerState(int32_t state);
    void ShowDisabled();
    void DeselectOthers();
    void LeaveGroup();

private:
    void StartStateTransition(int32_t newState, int32_t old);
    bool ShowSprite(int32_t state);
    int32_t LayerIndex(size_t layer, int32_t state) const;
};
