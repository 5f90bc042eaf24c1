#pragma once
// A button for Animator tests: two clips holding the scale of the child
// "Knob" (Idle at 1, Grow at 1.2) and a controller whose trigger "Pressed"
// cross-fades from Idle to Grow; and a look at an Animator's bool and
// trigger parameters (the trigger rig's). The caller makes the objects;
// these fill them.
#include <cstdint>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Palvic/ControllerBlocks.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/Animation/TestSupport/TriggerControllerRig.h"

namespace animatorbuttonrig
{
inline void FillScaleClip(AnimationClip& clip, const char* name, float scale)
{
    clip.SetName(name);
    setbindingtest::FillSetClip(clip, 0, 0, {scale, scale, scale},
                                {setbindingtest::SetTransformCurve(setbindingtest::Crc("Knob"), 3)});
}

// Idle and Grow, each playing its own clip (the controller's clip list
// holds Idle, then Grow); "Pressed" starts a cross-fade of `fadeSeconds`
// from Idle to Grow.
inline palvictest::ControllerSpec PressControllerSpec(float fadeSeconds)
{
    using setbindingtest::Crc;
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.machines.resize(1);
    for (uint32_t s = 0; s < 2; ++s)
    {
        palvictest::StateSpec state =
            palvictest::StatePlayingSpec(Crc(s == 0 ? "Idle" : "Grow"), {{palvictest::ClipLeafSpec(900 + s)}});
        state.leafInfos[0].indexOffset = s;
        state.loop = true;
        spec.machines[0].states.push_back(state);
    }
    palvictest::TransitionSpec press;
    press.destination = 1;
    press.duration = fadeSeconds;
    press.conditions = {{1, Crc("Pressed"), 0, 0}};
    spec.machines[0].states[0].transitions.push_back(press);
    spec.parameters = {{Crc("Pressed"), palvic::kTriggerType}};
    return spec;
}

inline void FillButtonController(AnimatorController& controller, float fadeSeconds)
{
    controller.SetName("Button");
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(PressControllerSpec(fadeSeconds)));
}

using triggerrig::BoolParameter;
} // namespace animatorbuttonrig
