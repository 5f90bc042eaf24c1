// Merging the bindings of a controller's clips into one value layout: slot
// order, constant transform properties moved behind the varying ones,
// per-clip curve tables, layer masks, parameter routing and the gravity
// weight, checked against a layout worked out by hand.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/OffsetPtr.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
using namespace setbindingtest;

class AnimationSetBindingsTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { AnimationClip::RegisterClassCallbacks(); }

    AnimationSetBindings* Create(const std::vector<AnimationClip*>& clips)
    {
        AnimationClipList list;
        for (AnimationClip* clip : clips)
            list.PushBack(PPtr<AnimationClip>(clip));
        return CreateAnimationSetBindings(m_Constant, list, m_Allocator);
    }
    void BuildConstant(const palvictest::ControllerSpec& spec)
    {
        palvictest::ControllerConstantBuilder builder(m_ConstantAllocator);
        m_Constant = builder.Build(spec);
    }
    static std::vector<int16_t> Table(const palvic::AnimationSetClip& clip, int table, uint32_t count)
    {
        const int16_t* entries = clip.m_CurveIndexTables[table];
        return entries != nullptr ? std::vector<int16_t>(entries, entries + count) : std::vector<int16_t>();
    }
    static std::vector<bool> Flags(const palvic::OffsetPtr<bool>& flags, uint32_t count)
    {
        std::vector<bool> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(flags.Get()[i]);
        return out;
    }

    palvictest::CountingAllocator m_Allocator;
    palvictest::CountingAllocator m_ConstantAllocator;
    palvic::ControllerConstant* m_Constant = nullptr;
};

TEST_F(AnimationSetBindingsTest, TwoClipsGiveTheHandWorkedLayout)
{
    const TwoClipScene scene;
    BuildConstant(scene.Controller());
    AnimationClip& a = Make<AnimationClip>(kMemAnimation);
    AnimationClip& b = Make<AnimationClip>(kMemAnimation);
    scene.FillA(a);
    scene.FillB(b);
    AnimationSetBindings* bindings = Create({&a, &b});
    ASSERT_NE(bindings, nullptr);

    // Positions by path (Root's hash is below Hips'), then the rotation, then
    // the one constant property: the scale equal in both clips. Root's
    // position differs between the clips, the spine's rotation is animated
    // in B: both vary.
    ASSERT_EQ(bindings->transformBindingCount, 4u);
    const uint32_t expectedTransforms[4][2] = {{scene.root, 1}, {scene.hips, 1}, {scene.spine, 2}, {scene.chest, 3}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bindings->transformBindings[i].path, expectedTransforms[i][0]) << i;
        EXPECT_EQ(bindings->transformBindings[i].channel, expectedTransforms[i][1]) << i;
    }
    EXPECT_EQ(bindings->varyingTransformCount, 3);
    ASSERT_EQ(bindings->constantValueCount, 3u);
    EXPECT_EQ(std::vector<float>(bindings->constantValues, bindings->constantValues + 3), std::vector<float>({1, 1, 1}));

    // Floats by class, then attribute (the gravity weight's id is below
    // "Speed"'s); the parameterless Animator curve takes no slot.
    ASSERT_EQ(bindings->floatBindingCount, 3u);
    EXPECT_EQ(bindings->floatBindings[0].attribute, scene.glow);
    EXPECT_EQ(bindings->floatBindings[1].attribute, scene.gravity);
    EXPECT_EQ(bindings->floatBindings[2].attribute, scene.speed);
    EXPECT_EQ(bindings->referenceBindingCount, 0u);

    const palvic::AnimationSet& set = *bindings->animationSet;
    ASSERT_NE(set.m_Values, nullptr);
    ASSERT_EQ(set.m_Values->m_ValueArray.Size(), 7u);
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
    ASSERT_EQ(set.m_ClipCount, 2u);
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
    ASSERT_EQ(set.m_LayerCount, 2u);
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
    ASSERT_EQ(set.m_ValueCount, 2u);
    EXPECT_EQ(set.m_ValueIndexTable[0], 2);
    EXPECT_EQ(set.m_ValueIndexTable[1], -1);
    EXPECT_EQ(set.m_GravityWeightIndex, 1);
    EXPECT_EQ(set.m_BindingKind, 4);

    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u) << "everything the bindings owned is freed";
}

TEST_F(AnimationSetBindingsTest, EdgeClipListsAndReferenceCurves)
{
    palvictest::ControllerSpec spec;
    spec.layers.resize(1);
    spec.layers[0].skeletonMask = {palvic::SkeletonMaskElement()};
    BuildConstant(spec);

    EXPECT_EQ(CreateAnimationSetBindings(nullptr, AnimationClipList(), m_Allocator), nullptr);
    AnimationSetBindings* empty = Create({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->floatBindingCount + empty->referenceBindingCount + empty->transformBindingCount, 0u);
    EXPECT_EQ(empty->constantValueCount, 0u);
    EXPECT_EQ(empty->varyingTransformCount, 0);
    EXPECT_EQ(empty->animationSet->m_ClipCount, 0u);
    EXPECT_EQ(empty->animationSet->m_GravityWeightIndex, -1);
    DestroyAnimationSetBindings(empty, m_Allocator);
    DestroyAnimationSetBindings(nullptr, m_Allocator);

    // A sprite curve and a float, a clip without a muscle clip, a missing clip.
    AnimationClip& sprites = Make<AnimationClip>(kMemAnimation);
    FillSetClip(sprites, 2, 0, {}, {SetReferenceCurve(212, 0, 23), SetFloatCurve(23, Crc("m_Glow"))});
    sprites.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(&sprites));
    sprites.m_MuscleClip->m_IndexArray[5] = 40;
    AnimationClip& legacy = Make<AnimationClip>(kMemAnimation);
    legacy.m_ClipBindingConstant.genericBindings.PushBack(SetFloatCurve(23, Crc("m_Other")));
    AnimationSetBindings* bindings = Create({&sprites, &legacy, nullptr});
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->referenceBindingCount, 1u);
    EXPECT_EQ(bindings->referenceBindings[0].classID, 212);
    ASSERT_EQ(bindings->floatBindingCount, 1u) << "the clip without a muscle clip adds nothing";
    const palvic::AnimationSet& set = *bindings->animationSet;
    ASSERT_EQ(set.m_Values->m_ValueArray.Size(), 2u);
    EXPECT_EQ(set.m_Values->m_ValueArray[1].m_Type, palvic::kIntType) << "a reference is an instance id";
    using Clip = palvic::AnimationSetClip;
    EXPECT_EQ(Table(set.m_Clips[0], Clip::kReferenceTable, 1), std::vector<int16_t>({0}));
    EXPECT_EQ(Table(set.m_Clips[0], Clip::kFloatTable, 1), std::vector<int16_t>({1}));
    EXPECT_EQ(set.m_Clips[0].m_CurveCount, 41u) << "the index array reaches further than the curves";
    EXPECT_EQ(set.m_Clips[0].m_ReferenceCurveObjects, &sprites.m_ClipBindingConstant.pptrCurveMapping);
    for (uint32_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(set.m_Clips[i].m_Clip, nullptr) << i;
        EXPECT_EQ(set.m_Clips[i].m_ClipIndex, i);
        for (int16_t* table : set.m_Clips[i].m_CurveIndexTables)
            EXPECT_EQ(table, nullptr) << "no tables for a clip that contributed nothing";
    }
    // A skeleton mask whose only element (path 0, weight 0) matches nothing.
    const palvic::ValueArrayMask& mask = *set.m_LayerMasks[0];
    EXPECT_TRUE(mask.m_FloatValues.Get()[0]);
    EXPECT_FALSE(mask.m_IntValues.Get()[0]);
    DestroyAnimationSetBindings(bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u);
}

TEST(AnimationSetBindingOrderTest, TransformsFirstByChannelThenTheOtherFields)
{
    const GenericBinding positionHigh = SetTransformCurve(0xF0000000u, 1);
    const GenericBinding positionLow = SetTransformCurve(5, 1);
    const GenericBinding rotation = SetTransformCurve(1, 2);
    GenericBinding withScript = SetTransformCurve(5, 1);
    withScript.customType = 3;
    EXPECT_TRUE(AnimationSetBindingLess(positionLow, positionHigh)) << "paths unsigned";
    EXPECT_TRUE(AnimationSetBindingLess(positionHigh, rotation)) << "channel before path";
    EXPECT_FALSE(AnimationSetBindingLess(positionLow, withScript));
    EXPECT_FALSE(AnimationSetBindingLess(withScript, positionLow)) << "a transform ignores the other fields";
    EXPECT_TRUE(AnimationSetBindingLess(rotation, SetFloatCurve(1, 0))) << "transforms before class 1";
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9), SetReferenceCurve(23, 1, 0)));
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9, 0), SetFloatCurve(23, 1, 8)));
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 9, 0, 1), SetFloatCurve(23, 1, 0, 2)));
    EXPECT_TRUE(AnimationSetBindingLess(SetFloatCurve(23, 1), SetFloatCurve(23, 0x80000000u)));
}
} // namespace
