#pragma once
// A controller for the tests of the script layers above: states "Idle" and
// "Pressed", each playing one clip; the trigger "Pressed" moves Idle to
// Pressed at once. Beside the trigger it has the bool "Grounded" and the
// floats "Other" and "Speed" (a curve of the idle clip drives "Speed"). Both
// clips animate "m_Enabled" of a script component at a path below the
// Animator: the idle clip switches it off from 0.31 s to 0.6 s of its
// second, the pressed clip holds it on. Also what the tests read back: a
// parameter's bool value and the state the layer plays.
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/Palvic/StateMachine.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"

namespace triggerrig
{
using setbindingtest::Crc;

constexpr uint32_t kIdleState = 0;
constexpr uint32_t kPressedState = 1;
// The idle clip's lamp: on, off between these two times, on again.
constexpr float kLampOffFrom = 0.31F;
constexpr float kLampOnFrom = 0.61F;

// A float curve on the enabled flag of the script component running
// `script` on the object at `path` (0 for the Animator's own object).
inline GenericBinding EnabledBinding(uint32_t path, Object* script)
{
    GenericBinding binding = setbindingtest::SetFloatCurve(114, Crc("m_Enabled"), 24, path);
    binding.script = PPtr<Object>(script);
    return binding;
}

// The clip's curves: `streamed` curves of Hermite keys, then `constants`,
// for `bindings` in that order.
inline void FillClip(AnimationClip& clip, const std::vector<std::vector<palvictest::HermiteKey>>& streamed,
                     const std::vector<float>& constants, const std::vector<GenericBinding>& bindings)
{
    palvictest::ClipCurveSet curves;
    curves.streamed = streamed;
    curves.constants = constants;
    setbindingtest::SetEncodedClip(clip, curves, bindings);
}

inline std::vector<palvictest::HermiteKey> LampKeys()
{
    return {{0.0F, 1.0F}, {0.3F, 1.0F}, {kLampOffFrom, 0.0F}, {0.6F, 0.0F}, {kLampOnFrom, 1.0F}, {1.0F, 1.0F}};
}

// `extraTriggers` are further trigger parameters no transition reads.
inline palvictest::ControllerSpec TriggerControllerSpec(const std::vector<const char*>& extraTriggers = {})
{
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    for (uint32_t s = 0; s < 2; ++s)
    {
        palvictest::StateSpec state =
            palvictest::StatePlayingSpec(Crc(s == kIdleState ? "Idle" : "Pressed"), {{palvictest::ClipLeafSpec(900 + s)}});
        state.leafInfos[0].indexOffset = s;
        state.loop = true;
        spec.machines[0].states.push_back(state);
    }
    palvictest::TransitionSpec press;
    press.destination = kPressedState;
    press.duration = 0;
    press.conditions = {{1, Crc("Pressed"), 0, 0}};
    spec.machines[0].states[kIdleState].transitions.push_back(press);
    spec.parameters = {{Crc("Pressed"), palvic::kTriggerType},
                       {Crc("Grounded"), palvic::kBoolType},
                       {Crc("Other"), palvic::kFloatType},
                       {Crc("Speed"), palvic::kFloatType}};
    for (const char* name : extraTriggers)
        spec.parameters.push_back({Crc(name), palvic::kTriggerType});
    return spec;
}

// Fills the two clips and the controller; `enabled` is the lamp's binding.
inline void BuildTriggerController(AnimatorController& controller, AnimationClip& idle, AnimationClip& pressed,
                                   const GenericBinding& enabled, const std::vector<const char*>& extraTriggers = {})
{
    idle.SetName("Idle");
    FillClip(idle, {LampKeys()}, {0.0F}, {enabled, setbindingtest::SetFloatCurve(95, Crc("Speed"))});
    pressed.SetName("Pressed");
    FillClip(pressed, {}, {1.0F}, {enabled});
    controller.SetName("Button");
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(TriggerControllerSpec(extraTriggers)));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&idle));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&pressed));
}

// A bool or trigger parameter of a ready Animator.
inline bool BoolParameter(const Animator& animator, const char* name)
{
    const AnimatorEvaluationState& state = animator.GetEvaluationState();
    const palvic::ValueArrayConstant* parameters = state.controllerConstant->m_Values.Get();
    const int32_t index = palvic::FindValueIndex(parameters, Animator::StringToHash(name));
    const palvic::ValueArray& values = *state.memory->m_ControllerMemory->m_Values;
    return values.m_BoolValues.Get()[parameters->m_ValueArray[static_cast<uint32_t>(index)].m_Index];
}

// The state the first layer plays (its index in the machine); -1 when the
// Animator is not ready.
inline int32_t CurrentState(const Animator& animator)
{
    const AnimatorEvaluationState& state = animator.GetEvaluationState();
    if (state.memory == nullptr || state.memory->m_ControllerMemory.IsNull())
        return -1;
    const palvic::ControllerMemory& memory = *state.memory->m_ControllerMemory;
    return static_cast<int32_t>(memory.m_StateMachineMemory[0]->m_CurrentStateIndex);
}
} // namespace triggerrig
