#pragma once
// A humanoid walker for Animator tests: a walk clip whose motion frame goes
// 1 m forward (+z) over its one second, a controller whose layers all play
// it (each with or without the IK pass), and the five-bone humanoid avatar
// of scale 1.25. The caller makes the objects; these fill them.
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/HumanPose.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"

namespace animatorwalkerrig
{
constexpr float kHumanScale = 1.25F;

inline void FillWalkClip(AnimationClip& walk)
{
    walk.SetName("Walk");
    palvictest::ClipCurveSet curves;
    // MotionT.x .. MotionQ.w from time 0 to 1.
    const float motion[7][2] = {{0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {1, 1}};
    for (const auto& lane : motion)
        curves.streamed.push_back({{0, lane[0], lane[1] - lane[0], lane[1] - lane[0]},
                                   {1, lane[1], lane[1] - lane[0], lane[1] - lane[0]}});
    walk.m_AnimationType = 3;
    walk.m_MuscleClipSize = 8192;
    palvic::memory::ChainedAllocator& allocator = walk.GetRuntimeAllocator();
    walk.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
    walk.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    walk.m_ClipBindingConstant.genericBindings.Clear();
    for (int slot = 0; slot < 7; ++slot)
    {
        walk.m_MuscleClip->m_IndexArray[slot] = slot;
        walk.m_ClipBindingConstant.genericBindings.PushBack(
            setbindingtest::SetFloatCurve(95, setbindingtest::Crc(palvic::GetMuscleCurveName(slot)), 8));
    }
}

// One layer per entry of `ikPasses`, each playing the walk on the whole body.
inline void FillWalkController(AnimatorController& controller, AnimationClip& walk,
                               const std::vector<bool>& ikPasses = {true})
{
    controller.SetName("Walker");
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    palvictest::ControllerSpec spec;
    for (bool ik : ikPasses)
    {
        palvictest::LayerSpec layer;
        layer.bodyMask[0] = 0xFFFFFFFFu;
        layer.bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
        layer.ikPass = ik;
        spec.layers.push_back(layer);
    }
    spec.machines.resize(1);
    spec.machines[0].states.push_back(
        palvictest::StatePlayingSpec(setbindingtest::Crc("Walk"), {{palvictest::ClipLeafSpec(900)}}));
    controller.SetControllerConstant(builder.Build(spec));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&walk));
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
}

inline void FillHumanoidAvatar(Avatar& avatar)
{
    avatar.SetName("WalkerAvatar");
    avatar.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(avatar));
}
} // namespace animatorwalkerrig
