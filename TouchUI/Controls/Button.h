#pragma once
// The kit's push button: a sprite control with four states (normal, over,
// active, disabled), a named transition into each state from each other
// state, layer sprites that switch with the state, per-state labels, a
// hover and a click sound, and an action: on the configured pointer event
// it plays its click sound, calls a named method of a target script after a
// delay and tells its change callbacks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Sprites/StateAnimationRecord.h"

namespace OrvelEngine
{
class AudioSource;
class DurnexBehaviour;
} // namespace OrvelEngine

enum ButtonState : int32_t
{
    kButtonNormal = 0,
    kButtonOver = 1,
    kButtonActive = 2,
    kButtonDisabled = 3,
};

class Button : public SpriteControlBase
{
public:
    static constexpr int32_t kStateCount = 4;

    // Fields, in declaration order (see SetDefaults for the defaults).
    int32_t shownState;
    StateAnimationList states;
    std::array<TransitionGroup, kStateCount> transitions;
    KitoTransition* lastTransition;
    std::array<std::string, kStateCount> stateLabels;
    std::vector<SpriteRoot*> layers;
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
    // [layer][state]: the layer's animation for the state, -1 for none.
    std::vector<std::array<int32_t, kStateCount>> layerStateIndex;

    // The settings as scenes carry them, filled just before the button is
    // written and taken into the working fields just after it is read
    // (null in between).
    Durnex::Ref<StateAnimationRecord::Table> savedStates;
    Durnex::Ref<Durnex::Array<Durnex::Ref<TransitionGroup>>> savedTransitions;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> savedStateLabels;
    Durnex::Ref<Durnex::Array<Durnex::Ref<SpriteRoot>>> savedLayers;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedHoverSound;
    Durnex::Ref<OrvelEngine::AudioSource> savedClickSound;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    Button();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static Button* Create(const std::string& name, OrvelEngine::Vector3 position);
    static Button* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    // The index into transitions[newState] used for a change from `previous`.
    static int32_t TransitionIndex(int32_t newState, int32_t previous);

    int32_t get_shownState() const { return shownState; }
    void ShowState(int32_t state) { ShowState(state, false); }
    virtual void ShowState(int32_t state, bool suppressTransition);
    // Second name of ShowState (see TouchUI/KitAliases.h).
    void SetControlState(int32_t state) { ShowState(state); }
    void SetControlState(int32_t state, bool suppressTransition) { ShowState(state, suppressTransition); }

    // Overrides of the control.
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override;
    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    std::string GetStateLabel(int32_t index) override;
    void SetStateLabel(int32_t index, const std::string& label) override;
    std::string get_Text() override { return text; }
    void set_Text(const std::string& value) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;
    void ResetUVs() override;

    // The end callback of the press transition that runs a deferred change.
    static void RunQueuedChange(void* self, KitoTransition* transition);

private:
    void QueueChange(int32_t state, bool suppressTransition);
    void Act(bool withSound);
    bool WaitingForPressTransition();
    bool Unavailable() { return !usable || hidden; }
    int32_t StateFrameCount(int32_t state);
};
