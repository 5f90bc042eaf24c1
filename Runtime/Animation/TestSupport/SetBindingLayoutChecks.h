#pragma once
// The value layout and curve tables the two-clip scene of SetBindingClips.h
// must give, worked out by hand, as test expectations.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"

namespace setbindingtest
{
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
