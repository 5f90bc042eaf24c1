// The animation set of a controller and the clip memories of one Animator:
// the clip capacity its blend trees ask for, the tables as created, and
// memories only for entries with clips, all given back on destruction.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicClipEncoder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"

using namespace palvic;
using namespace palvictest;

namespace
{
// Builds one layer, one state machine and one state per tree, so a maximum taken over trees is
// taken over separate states. With a layerMachine other than 0 the layer no longer points at the
// only machine, and the trees in it count for nothing.
ControllerSpec AnimationSetControllerOf(const std::vector<BlendTreeSpec>& trees, uint32_t layerMachine = 0)
{
    ControllerSpec spec;
    LayerSpec layer;
    layer.stateMachineIndex = layerMachine;
    spec.layers = {layer};
    StateMachineSpec machine;
    for (size_t i = 0; i < trees.size(); ++i)
        machine.states.push_back(StatePlayingSpec(static_cast<uint32_t>(i + 1), {trees[i]}));
    spec.machines = {machine};
    // Ids 7 and 9 are floats with the bool 8 between them, so finding an id is not enough for a
    // one-dimensional node: the type has to match too. These three parameters are also why a new
    // set has three values.
    spec.parameters = {{7, kFloatType}, {8, kBoolType}, {9, kFloatType}};
    return spec;
}

// A one-dimensional root over a two-dimensional inner node of three clips and one clip.
BlendTreeSpec AnimationSetNestedTree()
{
    // The first three nodes are placed by index and leaves 3 to 5 are appended afterwards, so the
    // appending order must match the children named by node 2. The root blends two neighbours at
    // once: leaf 1 gives one clip and node 2 gives all three of its own, 4 together.
    BlendTreeSpec tree(3);
    tree[0].blendType = 0;
    tree[0].children = {1, 2};
    tree[1] = ClipLeafSpec(1);
    tree[2].blendType = 3;
    tree[2].children = {3, 4, 5};
    for (uint32_t clip : {2u, 3u, 4u})
        tree.push_back(ClipLeafSpec(clip));
    return tree;
}
} // namespace

// The capacity comes from the single largest tree, not from a sum: trees of one and three leaves
// give 2 * 3 = 6. One dimension over five clips blends two neighbours and gives 4, but 2 * 5 = 10
// once no float parameter drives it. Where no tree is reached the capacity is still 2, as for one
// clip.
TEST(PalvicAnimationSet, TheClipCapacityIsTwiceTheMostAnyBlendTreeBlends)
{
    struct Case
    {
        const char* what;
        std::vector<BlendTreeSpec> trees;
        uint32_t layerMachine;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"no blend trees", {}, 0, 2},
        {"single clips", {{ClipLeafSpec(1)}, {ClipLeafSpec(2)}}, 0, 2},
        {"one dimension over five clips", {BlendOverClipsSpec(0, {1, 2, 3, 4, 5})}, 0, 4},
        {"one dimension on the other float parameter", {BlendOverClipsSpec(0, {1, 2, 3, 4, 5}, 9)}, 0, 4},
        // Without a float parameter to read the node shares its weight over all five.
        {"one dimension on a bool parameter", {BlendOverClipsSpec(0, {1, 2, 3, 4, 5}, 8)}, 0, 10},
        {"one dimension on a parameter the controller lacks", {BlendOverClipsSpec(0, {1, 2, 3, 4, 5}, 20)}, 0, 10},
        {"another type over four clips", {BlendOverClipsSpec(1, {1, 2, 3, 4})}, 0, 8},
        {"the largest tree counts", {{ClipLeafSpec(1)}, BlendOverClipsSpec(2, {1, 2, 3})}, 0, 6},
        {"nested trees", {AnimationSetNestedTree()}, 0, 8},
        {"a layer without a state machine", {BlendOverClipsSpec(1, {1, 2, 3, 4})}, kNoStateMachine, 2},
        {"a layer naming a machine the controller lacks", {BlendOverClipsSpec(1, {1, 2, 3, 4})}, 5, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator built(1 << 16);
        ControllerConstant* controller = ControllerConstantBuilder(built).Build(AnimationSetControllerOf(c.trees, c.layerMachine));
        // The controller lives in its own arena, so this allocator counts the blocks of the set
        // alone and has to return to 0.
        CountingAllocator allocator;
        AnimationSet* set = CreateAnimationSet(*controller, 3, allocator);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->m_ClipCapacity, c.capacity);
        EXPECT_EQ(set->m_LayerCount, 1u);
        DestroyAnimationSet(set, allocator);
        EXPECT_EQ(allocator.Live(), 0u);
    }
}

TEST(PalvicAnimationSet, ANewSetHasEmptyEntriesAndAValueTableOfMinusOnes)
{
    memory::ChainedAllocator built(1 << 16);
    ControllerConstant* controller = ControllerConstantBuilder(built).Build(AnimationSetControllerOf({{ClipLeafSpec(1)}}));
    CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(*controller, 4, allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_ClipCount, 4u);
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        EXPECT_EQ(set->m_Clips[i].m_Clip, nullptr);
        EXPECT_EQ(set->m_Clips[i].m_ClipIndex, 0xFFFFFFFFu);
        EXPECT_EQ(set->m_Clips[i].m_CurveCount, 0u);
        for (int16_t* table : set->m_Clips[i].m_CurveIndexTables)
            EXPECT_EQ(table, nullptr);
    }
    // The table has one entry per controller parameter, not per clip, hence 3 here beside 4 clip
    // entries.
    ASSERT_EQ(set->m_ValueCount, 3u);
    for (uint32_t i = 0; i < set->m_ValueCount; ++i)
        EXPECT_EQ(set->m_ValueIndexTable[i], -1);
    EXPECT_EQ(set->m_LayerMasks[0], nullptr);
    EXPECT_EQ(set->m_Values, nullptr);
    EXPECT_EQ(set->m_GravityWeightIndex, -1);
    EXPECT_EQ(set->m_BindingKind, -1);

    // What the binding layer adds is the set's to free.
    set->m_Values = CreateValueArrayConstant(kFloatType, 5, allocator);
    // The mask is created from the value array, so m_Values must be set before this line.
    set->m_LayerMasks[0] = CreateValueArrayMask(*set->m_Values, allocator);
    // Each table takes 10 bytes, one int16_t for each of the 5 values. They come from the
    // allocator that is later passed to DestroyAnimationSet, because that call gives them back to
    // it.
    for (int16_t*& table : set->m_Clips[2].m_CurveIndexTables)
        table = static_cast<int16_t*>(allocator.Allocate(10, 2));
    DestroyAnimationSet(set, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
    DestroyAnimationSet(nullptr, allocator);

    // A controller without layers or parameters and a set without clips leave the three arrays
    // null, while the clip capacity keeps its minimum of 2.
    ControllerConstant empty;
    AnimationSet* none = CreateAnimationSet(empty, 0, allocator);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_Clips, nullptr);
    EXPECT_EQ(none->m_ValueIndexTable, nullptr);
    EXPECT_EQ(none->m_LayerMasks, nullptr);
    EXPECT_EQ(none->m_ClipCapacity, 2u);
    DestroyAnimationSet(none, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

TEST(PalvicAnimationSet, TheMemoryHoldsAClipMemoryPerClipAndOneOutputForTheLargest)
{
    memory::ChainedAllocator clips(1 << 16);
    // Two streamed curves and one constant make three curves, the number the output needs when it
    // is sized from the clip itself.
    ClipCurveSet threeCurves;
    threeCurves.streamed = {{{0, 1, 0, 0}, {1, 2, 0, 0}}, {{0, 3, 0, 0}}};
    threeCurves.constants = {5};
    ClipMuscleConstant* withCurves = clips.Construct<ClipMuscleConstant>(16);
    withCurves->m_Clip.Set(EncodeClip(threeCurves, clips));
    ClipMuscleConstant* withoutCurves = clips.Construct<ClipMuscleConstant>(16);
    withoutCurves->m_Clip.Set(EncodeClip(ClipCurveSet(), clips));

    memory::ChainedAllocator built(1 << 16);
    ControllerConstant* controller = ControllerConstantBuilder(built).Build(AnimationSetControllerOf({{ClipLeafSpec(1)}}));
    CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(*controller, 3, allocator);
    set->m_Clips[0].m_Clip = withCurves;
    // The entry's count of 2 differs from the clip's own 3, so the two cases below show which of
    // them sized the output.
    set->m_Clips[0].m_CurveCount = 2;
    set->m_Clips[2].m_Clip = withoutCurves;

    struct Case
    {
        // True sizes the output by the largest m_CurveCount stored in the entries, false by the
        // largest curve count of the clips themselves.
        bool stored;
        uint32_t outputCount;
    };
    for (const Case& c : {Case{false, 3}, Case{true, 2}})
    {
        SCOPED_TRACE(c.stored);
        // The set still holds its blocks at this point, so the memory is balanced against this
        // count and not against 0.
        const size_t before = allocator.Live();
        AnimationSetMemory* memory = CreateAnimationSetMemory(*set, c.stored, allocator);
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(memory->m_ClipCount, 3u);
        EXPECT_NE(memory->m_ClipMemory[0], nullptr);
        EXPECT_EQ(memory->m_ClipMemory[1], nullptr) << "an entry without a clip";
        EXPECT_NE(memory->m_ClipMemory[2], nullptr);
        ASSERT_NE(memory->m_ClipOutput, nullptr);
        EXPECT_EQ(memory->m_ClipOutput->m_CurveCount, c.outputCount);
        EXPECT_FALSE(memory->m_ClipOutput->m_CurveValues.IsNull());
        DestroyAnimationSetMemory(memory, allocator);
        EXPECT_EQ(allocator.Live(), before);
    }

    // Clips without curves: an output without a buffer.
    set->m_Clips[0].m_Clip = withoutCurves;
    // Entry 0 still stores a curve count of 2, but with false the clips' own counts decide, and
    // both are 0 now.
    AnimationSetMemory* empty = CreateAnimationSetMemory(*set, false, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_ClipOutput->m_CurveCount, 0u);
    EXPECT_TRUE(empty->m_ClipOutput->m_CurveValues.IsNull());
    DestroyAnimationSetMemory(empty, allocator);
    DestroyAnimationSetMemory(nullptr, allocator);
    DestroyAnimationSet(set, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

// This is the raw count per tree, before CreateAnimationSet doubles it and applies its minimum: a
// tree without nodes gives 0 here, while a set never goes below 2.
TEST(PalvicAnimationSet, ABlendTreeCountsTheClipsItCanBlendAtOnce)
{
    BlendTreeSpec threeUnder1d = BlendOverClipsSpec(0, {1, 2, 3});
    BlendTreeSpec threeUnder2d = BlendOverClipsSpec(1, {1, 2, 3});
    BlendTreeSpec oneChild = BlendOverClipsSpec(0, {1});
    // Children of one threshold share its weight: 1 and the two at 1 blend at once.
    BlendTreeSpec equalThresholds = BlendOverClipsSpec(0, {1, 2, 3, 4});
    equalThresholds[0].thresholds = {0, 1, 1, 2};
    // Damaged children: the root itself, an index past the tree, and a leaf listed twice.
    BlendTreeSpec damaged = BlendOverClipsSpec(2, {1, 2});
    // Indices 0 and 9 add nothing and leaf 1 counts once per listing, which gives 2. Node 2 is no
    // longer listed and adds nothing either.
    damaged[0].children = {0, 9, 1, 1};
    struct Case
    {
        const char* what;
        BlendTreeSpec tree;
        uint32_t count;
    };
    const Case cases[] = {
        {"no nodes", {}, 0},
        {"a leaf root", {ClipLeafSpec(4)}, 1},
        {"one dimension over three clips", threeUnder1d, 2},
        {"two dimensions over three clips", threeUnder2d, 3},
        {"one dimension over one clip", oneChild, 1},
        {"one dimension with two children at one threshold", equalThresholds, 3},
        {"nested", AnimationSetNestedTree(), 4},
        {"damaged child indices", damaged, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator built(1 << 16);
        ControllerConstant* controller = ControllerConstantBuilder(built).Build(AnimationSetControllerOf({c.tree}));
        // AnimationSetControllerOf puts the first tree into the first state of the only machine,
        // hence index 0 on each level.
        const BlendTreeConstant& tree =
            *controller->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0];
        EXPECT_EQ(GetBlendTreeMaxBlendedLeaves(tree), c.count);
    }
}
