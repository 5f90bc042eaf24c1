#pragma once
// The kit's toggle button: a sprite control that steps round a ring of
// user-defined states. Each pointer event of its chosen kind advances it to
// the next state, shows that state's look, label and layer looks, starts the
// state's transition, plays a sound, calls a named method of a target
// script after a delay and tells its change callbacks. The last state of the
// list is the disabled look, outside the ring. Hover and press only change
// which look its layers show.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Controls/SpriteControlBase.h"

class ToggleButton : public SpriteControlBase
{
public:
    static constexpr int32_t kLabelCount = 4;

    // Fields, in declaration order (see SetDefaults for the defaults).
    int32_t currentState;
    bool stateChangedWhileInactive;
    int32_t startToggleState;
    StateAnimationList states;
    std::vector<std::string> stateLabels;
    std::vector<std::unique_ptr<TransitionGroup>> transitions;
    KitoTransition* lastTransition;
    std::vector<SpriteRoot*> layers;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    int32_t invokeOnEvent;
    float delay;
    OrvelEngine::AudioSource* stateChangeSound;
    bool suppressHighlightStates;
    // [layer][column]: the layer's animation for each toggle state, the over
    // look (column n + 1) and the active look (n + 2); -1 for none.
    std::vector<std::vector<int32_t>> layerStateTable;
    int32_t overColumn;
    int32_t activeColumn;
    int32_t layerColumn;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<StateAnimationRecord::Table> savedStates;
    Durnex::Ref<ControlSceneFields::Strings> savedStateLabels;
    Durnex::Ref<ControlSceneFields::Groups> savedTransitions;
    Durnex::Ref<ControlSceneFields::Sprites> savedLayers;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedStateChangeSound;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    ToggleButton();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static ToggleButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ToggleButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    int32_t get_CurrentState() const { return currentState; }
    std::string get_CurrentStateName();
    StateAnimation* get_startState();
    const SpriteFrameRecord* get_restFrame();
    int32_t AdvanceState();
    virtual void SelectToggleState(int32_t s, bool suppressTransition);
    virtual void SelectToggleState(int32_t s) { SelectToggleState(s, false); }
    virtual void SelectToggleState(const std::string& name, bool suppressTransition);
    void SelectToggleState(const std::string& name) { SelectToggleState(name, false); }

    // Editor rows (drawn with the immediate-mode GUI): the add and remove
    // buttons of the state list for the selected state, and its name field.
    // Each answers the height it took.
    float DrawStateListRow(int32_t selected, bool wide);
    float DrawStateNameRow(int32_t selected);

    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override;
    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    void set_Text(const std::string& value) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void ResetUVs() override;
    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

private:
    int32_t RingSize() const;
    KitoTransition* FirstTransition(int32_t list);
    void StartTransition(int32_t list);
    void SetLayerColumn(int32_t column);
    void ShowDisabled();
    int32_t LayerIndex(size_t layer, int32_t column) const;
};
