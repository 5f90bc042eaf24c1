#pragma once
// Animator clips for the binding-set tests: a muscle clip with a given
// number of streamed and dense curves and constant values, and the clip's
// bindings in curve order. Also a two-clip scene; the layout it must give
// is checked by SetBindingLayoutChecks.h.
#include <cstring>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/PortNameTable.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"

namespace setbindingtest
{
inline uint32_t Crc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

inline GenericBinding SetTransformCurve(uint32_t path, uint32_t channel)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = channel;
    binding.classID = 4;
    return binding;
}

inline GenericBinding SetFloatCurve(uint16_t classID, uint32_t attribute, uint8_t customType = 0, uint32_t path = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

inline GenericBinding SetReferenceCurve(uint16_t classID, uint32_t attribute, uint8_t customType, uint32_t path = 0)
{
    GenericBinding binding = SetFloatCurve(classID, attribute, customType, path);
    binding.isPPtrCurve = 1;
    return binding;
}

// The clip's runtime clip encoded from `curves`, bound by `bindings` in
// order (their curve counts must add up to the curves').
inline void SetEncodedClip(AnimationClip& clip, const palvictest::ClipCurveSet& curves,
                           const std::vector<GenericBinding>& bindings)
{
    clip.m_AnimationType = 3;
    clip.m_MuscleClipSize = 8192;
    palvic::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
    clip.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
    clip.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    clip.m_ClipBindingConstant.genericBindings.Clear();
    for (const GenericBinding& binding : bindings)
        clip.m_ClipBindingConstant.genericBindings.PushBack(binding);
}

// Gives `clip` a muscle clip of `streamed` streamed curves (one key each),
// `dense` dense curves (two frames) and the constant values, and the bindings.
inline void FillSetClip(AnimationClip& clip, uint32_t streamed, uint32_t dense, const std::vector<float>& constants,
                        const std::vector<GenericBinding>& bindings)
{
    palvictest::ClipCurveSet curves;
    for (uint32_t i = 0; i < streamed; ++i)
        curves.streamed.push_back({{0, static_cast<float>(i), 0, 0}, {1, static_cast<float>(i) + 1, 0, 0}});
    if (dense != 0)
        curves.dense = {std::vector<float>(dense, 0.0F), std::vector<float>(dense, 1.0F)};
    curves.constants = constants;
    SetEncodedClip(clip, curves, bindings);
}

// A controller of one layer whose one state machine has one state.
inline palvictest::ControllerSpec OneLayerController()
{
    palvictest::ControllerSpec spec;
    spec.machines.resize(1);
    spec.machines[0].states.resize(1);
    spec.layers.resize(1);
    return spec;
}

// The two-clip scene. Clip A: position of "Hips", a float of class 23, the
// Animator parameter "Speed", a parameterless Animator curve (custom type
// 8) and the gravity weight, all streamed; then constant: rotation of
// "Hips/Spine" (0 0 0 1), scale of "Hips/Spine/Chest" (1 1 1), position of
// "Root" (1 2 3). Clip B: rotation of "Hips/Spine" streamed, position of
// "Hips" dense, then constant: the same scale (1 1 1) and "Root" at (1 2 4).
struct TwoClipScene
{
    uint32_t hips = Crc("Hips");
    uint32_t spine = Crc("Hips/Spine");
    uint32_t chest = Crc("Hips/Spine/Chest");
    uint32_t root = Crc("Root");
    uint32_t glow = Crc("m_Glow");
    uint32_t speed = Crc("Speed");
    uint32_t jump = Crc("Jump");
    uint32_t gravity = palvic::GetPortNameID(palvic::PortNameTable::kGravityWeight);

    void FillA(AnimationClip& clip) const
    {
        FillSetClip(clip, 7, 0, {0, 0, 0, 1, 1, 1, 1, 1, 2, 3},
                    {SetTransformCurve(hips, 1), SetFloatCurve(23, glow), SetFloatCurve(95, speed), SetFloatCurve(95, jump, 8),
                     SetFloatCurve(95, gravity), SetTransformCurve(spine, 2), SetTransformCurve(chest, 3), SetTransformCurve(root, 1)});
    }
    void FillB(AnimationClip& clip) const
    {
        FillSetClip(clip, 4, 3, {1, 1, 1, 1, 2, 4},
                    {SetTransformCurve(spine, 2), SetTransformCurve(hips, 1), SetTransformCurve(chest, 3), SetTransformCurve(root, 1)});
    }

    // Two layers: the first without a skeleton mask, the second masking in
    // "Hips" only ("Hips/Spine/Chest" at weight 0). Parameters "Speed" and "Other".
    palvictest::ControllerSpec Controller() const
    {
        palvictest::ControllerSpec spec;
        spec.machines.resize(1);
        spec.machines[0].states.resize(1);
        spec.layers.resize(2);
        spec.layers[1].skeletonMask = {palvic::SkeletonMaskElement(), palvic::SkeletonMaskElement()};
        spec.layers[1].skeletonMask[0].m_PathHash = hips;
        spec.layers[1].skeletonMask[0].m_Weight = 1;
        spec.layers[1].skeletonMask[1].m_PathHash = chest;
        spec.layers[1].skeletonMask[1].m_Weight = 0;
        palvictest::ParameterSpec speedParameter;
        speedParameter.id = speed;
        palvictest::ParameterSpec other;
        other.id = Crc("Other");
        spec.parameters = {speedParameter, other};
        return spec;
    }
};
} // namespace setbindingtest
