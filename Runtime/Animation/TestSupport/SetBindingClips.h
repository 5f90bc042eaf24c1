#pragma once
// Animator clips for the binding-set tests: a muscle clip with a given
// number of streamed and dense curves and constant values, and the clip's
// bindings in curve order. Also a two-clip scene and the value layout and
// curve tables it must give, worked out by hand.
#include <cstring>
#include <vector>
#include <zlib.h>
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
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
    clip.m_AnimationType = 3;
    clip.m_MuscleClipSize = 8192;
    palvic::memory::ChainedAllocator& allocator = clip.GetRuntimeAllocator();
    clip.m_MuscleClip = allocator.Construct<palvic::ClipMuscleConstant>(16);
    clip.m_MuscleClip->m_Clip.Set(palvictest::EncodeClip(curves, allocator));
    clip.m_ClipBindingConstant.genericBindings.Clear();
    for (const GenericBinding& binding : bindings)
        clip.m_ClipBindingConstant.genericBindings.PushBack(binding);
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
inline std::vector<int16_t> Table(const palvic::AnimationSetClip& clip, int table, uint32_t count)
{
    const int16_t* entries = clip.m_CurveIndexTables[table];
    return entries != nullptr ? std::vector<int16_t>(entries, entries + count) : std::vector<int16_t>();
}

inline std::vector<bool> Flags(const palvic::OffsetPtr<bool>& flags, uint32_t count)
{
    std::vector<bool> out;
    for (uint32_t i = 0; i < count && flags.Get() != nullptr; ++i)
        out.push_back(flags.Get()[i]);
    return out;
}

// The layout the two-clip scene's clips `a` and `b` (in that order) give
// with its controller, worked out by hand.
inline void ExpectTwoClipLayoutBody(const AnimationSetBindings* bindingsPointer, const TwoClipScene& scene,
                                    AnimationClip& a, AnimationClip& b)
{
    ASSERT_NE(bindingsPointer, nullptr);
    const AnimationSetBindings* bindings = bindingsPointer;
    ASSERT_EQ(bindings->transformBindingCount, 4u);
    ASSERT_EQ(bindings->floatBindingCount, 3u);
    ASSERT_NE(bindings->animationSet, nullptr);
    ASSERT_NE(bindings->animationSet->m_Values, nullptr);
    ASSERT_EQ(bindings->animationSet->m_Values->m_ValueArray.Size(), 7u);
    ASSERT_EQ(bindings->animationSet->m_ClipCount, 2u);
    ASSERT_EQ(bindings->animationSet->m_LayerCount, 2u);
    ASSERT_EQ(bindings->animationSet->m_ValueCount, 2u);
    ASSERT_EQ(bindings->constantValueCount, 3u);
    // Positions by path (Root's hash is below Hips'), then the rotation, then
    // the one constant property: the scale equal in both clips. Root's
    // position differs between the clips, the spine's rotation is animated
    // in B: both vary.
    EXPECT_EQ(bindings->transformBindingCount, 4u);
    const uint32_t expectedTransforms[4][2] = {{scene.root, 1}, {scene.hips, 1}, {scene.spine, 2}, {scene.chest, 3}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bindings->transformBindings[i].path, expectedTransforms[i][0]) << i;
        EXPECT_EQ(bindings->transformBindings[i].channel, expectedTransforms[i][1]) << i;
    }
    EXPECT_EQ(bindings->varyingTransformCount, 3);
    EXPECT_EQ(bindings->constantValueCount, 3u);
    EXPECT_EQ(std::vector<float>(bindings->constantValues, bindings->constantValues + 3), std::vector<float>({1, 1, 1}));

    // Floats by class, then attribute (the gravity weight's id is below
    // "Speed"'s); the parameterless Animator curve takes no slot.
    EXPECT_EQ(bindings->floatBindingCount, 3u);
    EXPECT_EQ(bindings->floatBindings[0].attribute, scene.glow);
    EXPECT_EQ(bindings->floatBindings[1].attribute, scene.gravity);
    EXPECT_EQ(bindings->floatBindings[2].attribute, scene.speed);
    EXPECT_EQ(bindings->referenceBindingCount, 0u);

    const palvic::AnimationSet& set = *bindings->animationSet;
    EXPECT_NE(set.m_Values, nullptr);
    EXPECT_EQ(set.m_Values->m_ValueArray.Size(), 7u);
    const uint32_t expectedValues[7][3] = {{scene.glow, palvic::kFloatType, 0},      {scene.gravity, palvic::kFloatType, 1},
                                           {scene.speed, palvic::kFloatType, 2},     {scene.root, palvic::kPositionType, 0},
                                           {scene.hips, palvic::kPositionType, 1},   {scene.spine, palvic::kQuaternionType, 0},
                                           {scene.chest, palvic::kScaleType, 0}};
    for (uint32_t i = 0; i < 7; ++i)
    {
        const palvic::ValueConstant& value = set.m_Values->m_ValueArray[i];
        EXPECT_EQ(value.m_ID, expectedValues[i][0]) << i;
        EXPECT_EQ(value.m_Type, expectedValues[i][1]) << i;
        EXPECT_EQ(value.m_Index, expectedValues[i][2]) << i;
    }

    // Curve tables: A walks 3 + 1 + 1 + 1 + 1 + 4 + 3 + 3 curves, B 4 + 3 + 3 + 3.
    using Clip = palvic::AnimationSetClip;
    EXPECT_EQ(set.m_ClipCount, 2u);
    const Clip& clipA = set.m_Clips[0];
    const Clip& clipB = set.m_Clips[1];
    EXPECT_EQ(clipA.m_Clip, a.GetRuntimeClip());
    EXPECT_EQ(clipA.m_ClipIndex, 0u);
    EXPECT_EQ(clipB.m_ClipIndex, 1u);
    EXPECT_EQ(clipA.m_ReferenceCurveObjects, &a.m_ClipBindingConstant.pptrCurveMapping);
    EXPECT_EQ(Table(clipA, Clip::kPositionTable, 2), std::vector<int16_t>({14, 0}));
    EXPECT_EQ(Table(clipA, Clip::kRotationTable, 1), std::vector<int16_t>({7}));
    EXPECT_EQ(Table(clipA, Clip::kScaleTable, 1), std::vector<int16_t>({11}));
    EXPECT_EQ(Table(clipA, Clip::kFloatTable, 3), std::vector<int16_t>({3, 6, 4}));
    EXPECT_EQ(clipA.m_CurveIndexTables[Clip::kReferenceTable], nullptr) << "no reference slots";
    EXPECT_EQ(clipA.m_CurveCount, 17u);
    EXPECT_EQ(Table(clipB, Clip::kPositionTable, 2), std::vector<int16_t>({10, 4}));
    EXPECT_EQ(Table(clipB, Clip::kRotationTable, 1), std::vector<int16_t>({0}));
    EXPECT_EQ(Table(clipB, Clip::kScaleTable, 1), std::vector<int16_t>({7}));
    EXPECT_EQ(Table(clipB, Clip::kFloatTable, 3), std::vector<int16_t>({-1, -1, -1})) << "B lacks the floats";
    EXPECT_EQ(clipB.m_CurveCount, 13u);

    // Masks: everything on the unmasked layer; on the masked one the floats
    // and Hips' position only.
    EXPECT_EQ(set.m_LayerCount, 2u);
    const palvic::ValueArrayMask& open = *set.m_LayerMasks[0];
    EXPECT_EQ(Flags(open.m_FloatValues, 3), std::vector<bool>({true, true, true}));
    EXPECT_EQ(Flags(open.m_PositionValues, 2), std::vector<bool>({true, true}));
    EXPECT_EQ(Flags(open.m_QuaternionValues, 1), std::vector<bool>({true}));
    EXPECT_EQ(Flags(open.m_ScaleValues, 1), std::vector<bool>({true}));
    const palvic::ValueArrayMask& masked = *set.m_LayerMasks[1];
    EXPECT_EQ(Flags(masked.m_FloatValues, 3), std::vector<bool>({true, true, true}));
    EXPECT_EQ(Flags(masked.m_PositionValues, 2), std::vector<bool>({false, true}));
    EXPECT_EQ(Flags(masked.m_QuaternionValues, 1), std::vector<bool>({false}));
    EXPECT_EQ(Flags(masked.m_ScaleValues, 1), std::vector<bool>({false})) << "weight 0 masks out";

    // "Speed" drives parameter 0; "Other" has no curve. The gravity weight is float 1.
    EXPECT_EQ(set.m_ValueCount, 2u);
    EXPECT_EQ(set.m_ValueIndexTable[0], 2);
    EXPECT_EQ(set.m_ValueIndexTable[1], -1);
    EXPECT_EQ(set.m_GravityWeightIndex, 1);
    EXPECT_EQ(set.m_BindingKind, 4);

}

inline void ExpectTwoClipLayout(const AnimationSetBindings& bindings, const TwoClipScene& scene, AnimationClip& a,
                                AnimationClip& b)
{
    ExpectTwoClipLayoutBody(&bindings, scene, a, b);
}
} // namespace setbindingtest
