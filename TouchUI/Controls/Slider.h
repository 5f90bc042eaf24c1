#pragma once
// The kit's slider: a bar split at its value, with a knob made at start
// that a drag moves along the bar. Dragging the knob or pressing the bar
// changes the value, calls a named method of a target script and tells the
// change callbacks. The knob travels between the two end insets; the split
// point follows it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/SplitBarControl.h"

class SliderKnob;

class Slider : public SplitBarControl
{
public:
    static constexpr int32_t kStateCount = 6;
    static constexpr int32_t kTransitionCount = 5;

    // Fields, in declaration order (see SetDefaults for the defaults).
    float value;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    float defaultValue;
    float endInset;
    OrvelEngine::Vector3 knobOffset;
    OrvelEngine::Vector2 knobSize;
    SliderKnob* knob;
    // [0] and [1] unused; [2]-[4] become the knob's lists for its states 0-2.
    std::array<TransitionGroup, kTransitionCount> transitions;
    std::vector<SpriteRoot*> knobLayers;
    float endFraction;
    float travelFraction;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<ControlSceneFields::Groups> savedTransitions;
    Durnex::Ref<ControlSceneFields::Sprites> savedKnobLayers;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    Slider();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static Slider* Create(const std::string& name, OrvelEngine::Vector3 position);
    static Slider* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    float get_Value() const { return value; }
    void set_Value(float v);
    SliderKnob* get_Knob() const { return knob; }
    // Called by the knob at every drag step.
    void OnKnobMoved(float fraction);
    // Where the knob rests at value 0, in the slider's space.
    OrvelEngine::Vector3 ComputeKnobStartPosition();

    bool get_isUsable() override { return usable; }
    void set_isUsable(bool v) override;
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    void SetInputDelegate(InputDelegate::Entry d) override;
    void AddInputDelegate(InputDelegate::Entry d) override;
    void RemoveInputDelegate(InputDelegate::Entry d) override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void SetSize(float w, float h) override;
    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

protected:
    void EachOwnPart(const std::function<void(SpriteRoot&)>& visit) override;
    void BeforeLayers() override;
    void MakeOwnParts() override;
    void FinishStart() override;
    void ForgetOwnParts() override { knob = nullptr; }

private:
    void UpdateValue();
    void Tell();
};
