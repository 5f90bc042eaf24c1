// Blend trees as a state machine evaluates them: built by the test builder
// into a controller constant, walked over an animation set whose clip
// records give the leaves their lengths, and the weight functions of the
// four blend types on their own.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/BlendTree.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"

namespace
{
using palvic::kNoBlendTreeClip;
using palvictest::BlendNodeSpec;
using palvictest::BlendTreeSpec;

// Blend nodes name their parameters by these ids, while Evaluate writes the values by position.
// The two agree only as long as Build lists kBlendX first and kBlendY second.
constexpr uint32_t kBlendX = 7;
constexpr uint32_t kBlendY = 8;

// A controller of one state playing the given trees, with the two float
// parameters kBlendX and kBlendY, an animation set of `clipLengths` clips
// and the blocks one motion set evaluates with.
class PalvicBlendTree : public ::testing::Test
{
protected:
    // May be called again within one test: each call makes a new controller, set and evaluation
    // blocks and points the members at them. References from Tree or Leaf taken before such a call
    // still show the earlier blocks.
    void Build(const std::vector<BlendTreeSpec>& trees, const std::vector<float>& clipLengths,
               uint32_t capacity = 8)
    {
        palvictest::ControllerSpec spec;
        spec.layers.resize(1);
        spec.machines.resize(1);
        spec.machines[0].states.push_back(palvictest::StatePlayingSpec(1, trees));
        spec.parameters = {{kBlendX, palvic::kFloatType}, {kBlendY, palvic::kFloatType}};
        palvictest::ControllerConstantBuilder builder(m_Allocator);
        m_Controller = builder.Build(spec);
        // The vector gets its full size before the loop below stores addresses of its elements in
        // the set. Resizing it later could move the clips and leave those pointers dangling.
        m_Clips.resize(clipLengths.size());
        m_Set = palvic::CreateAnimationSet(*m_Controller, static_cast<uint32_t>(clipLengths.size()), m_Allocator);
        for (size_t i = 0; i < clipLengths.size(); ++i)
        {
            // The start is not 0, so a duration is right only if it is stop minus start: a length
            // of 2 is stored as 0.5 to 2.5.
            m_Clips[i].m_StartTime = 0.5F;
            m_Clips[i].m_StopTime = 0.5F + clipLengths[i];
            // A negative length leaves the record without a clip, which is how tests ask for an
            // empty entry.
            m_Set->m_Clips[i].m_Clip = clipLengths[i] >= 0 ? &m_Clips[i] : nullptr;
        }
        m_Values = palvic::CreateValueArray(*m_Controller->m_Values, m_Allocator);
        m_Input = palvic::CreateBlendTreeInput(m_Allocator);
        m_Input->m_ParameterConstant = m_Controller->m_Values.Get();
        // The input keeps a pointer to m_Values, so the numbers Evaluate writes there reach the
        // next evaluation without setting up the input again.
        m_Input->m_ParameterValues = m_Values;
        // The capacity must cover the leaves that can have weight at once, and the 16 below must
        // cover the nodes of the largest tree; the trees built with this fixture have at most five
        // nodes.
        m_Output = palvic::CreateBlendTreeOutput(capacity, m_Allocator);
        m_Workspace = palvic::CreateBlendTreeWorkspace(16, m_Allocator);
    }

    const palvic::BlendTreeConstant& Tree(uint32_t index = 0) const
    {
        return *m_Controller->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[index];
    }

    // Returns how many leaf entries were written. The leafBase is the index of the clip record
    // that belongs to the tree's first leaf, needed when the records of several trees follow one
    // another in one set.
    uint32_t Evaluate(float x, float y = 0, uint32_t tree = 0, uint32_t leafBase = 0)
    {
        m_Values->m_FloatValues[0] = x;
        m_Values->m_FloatValues[1] = y;
        return palvic::EvaluateBlendTree(Tree(tree), *m_Input, *m_Output, *m_Workspace, *m_Set, leafBase);
    }

    // Reads the output of the latest Evaluate, which overwrites that of the one before. The index
    // must stay below the capacity given to Build, though it may pass the returned count to look
    // at unused entries.
    const palvic::BlendTreeLeafOutput& Leaf(uint32_t i) const { return m_Output->m_LeafArray[i]; }

    // The raw pointers below lead to blocks taken from this arena, so the tests destroy none of
    // them one by one. The clips are the exception: they live in the vector and the set only
    // points at them.
    palvic::memory::ChainedAllocator m_Allocator{1 << 16};
    palvic::ControllerConstant* m_Controller = nullptr;
    std::vector<palvic::ClipMuscleConstant> m_Clips;
    palvic::AnimationSet* m_Set = nullptr;
    palvic::ValueArray* m_Values = nullptr;
    palvic::BlendTreeInput* m_Input = nullptr;
    palvic::BlendTreeOutput* m_Output = nullptr;
    palvic::BlendTreeWorkspace* m_Workspace = nullptr;
};

// Describes a node by thresholds alone, with no positions for two dimensions. It also serves for
// broken nodes: an unknown type, a parameter id the controller lacks, or no children at all.
BlendNodeSpec InnerNodeSpec(uint32_t type, const std::vector<uint32_t>& children, const std::vector<float>& thresholds,
                            uint32_t eventId = kBlendX)
{
    BlendNodeSpec node;
    node.blendType = type;
    node.eventId = eventId;
    node.children = children;
    node.thresholds = thresholds;
    return node;
}

TEST_F(PalvicBlendTree, ARootLeafGivesOneEntryOfWeightOneAndItsClipsDuration)
{
    BlendNodeSpec leaf = palvictest::ClipLeafSpec(42, 1.5F);
    leaf.cycleOffset = 0.25F;
    leaf.mirror = true;
    Build({{leaf}}, {2.0F});
    ASSERT_EQ(Evaluate(0), 1u);
    EXPECT_FLOAT_EQ(Leaf(0).m_LeafWeight, 1);
    EXPECT_EQ(Leaf(0).m_LeafClipID, 42u);
    EXPECT_FALSE(Leaf(0).m_LeafReverse);
    EXPECT_TRUE(Leaf(0).m_LeafMirror);
    EXPECT_FLOAT_EQ(Leaf(0).m_LeafCycleOffset, 0.25F);
    // The clip record gives 2 seconds and the leaf's factor 1.5 stretches them to 3. The id 42 is
    // only reported back; the record is found by the leaf's position, here 0.
    EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, 3.0F);
    EXPECT_EQ(Leaf(1).m_LeafClipID, kNoBlendTreeClip) << "entries past the count are unused";
}

TEST_F(PalvicBlendTree, LeavesThatAllEndAtWeightZeroGiveNoEntryAndDurationOne)
{
    // The root gives all its weight to an inner node without children.
    Build({{InnerNodeSpec(0, {1, 2}, {0, 1}), InnerNodeSpec(0, {}, {}), palvictest::ClipLeafSpec(5)}}, {2.0F});
    // At 0 the parameter stands on the first threshold, so node 1 takes the whole weight and has
    // no child to pass it to. Leaf 5 gets 0.
    EXPECT_EQ(Evaluate(0), 0u);
    // No entry at all gives the duration 1. A weighted leaf whose record has no clip is a
    // different case and gives 0, as the next test shows.
    EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, 1);
    EXPECT_EQ(Leaf(0).m_LeafClipID, kNoBlendTreeClip);
}

// The sign of the factor gives the direction and its size the duration: -1.5 on a clip of 2
// seconds plays in reverse for 3. Without a clip the leaf keeps its entry and weight, but it is
// not marked reversed and its duration is 0.
TEST_F(PalvicBlendTree, ClipRecordsGiveDurationAndDirection)
{
    struct Case
    {
        float length;
        float factor;
        bool reverse;
        float duration;
    };
    // A negative length marks a record without a clip.
    for (const Case& c : {Case{2, 1.5F, false, 3}, Case{2, -1.5F, true, 3}, Case{-1, -1.5F, false, 0}})
    {
        Build({{palvictest::ClipLeafSpec(9, c.factor)}}, {c.length});
        ASSERT_EQ(Evaluate(0), 1u);
        EXPECT_EQ(Leaf(0).m_LeafReverse, c.reverse) << c.length << " " << c.factor;
        EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, c.duration) << c.length << " " << c.factor;
    }
}

// A clip whose times give no finite length (damaged data; it is not played)
// adds no duration, so the leaf beside it keeps its share of the state's.
TEST_F(PalvicBlendTree, AClipWithoutAFiniteLengthAddsNoDurationAndTheOtherLeavesKeepTheirs)
{
    struct Case
    {
        const char* name;
        float start;
        float stop;
    };
    // Each case fails in the subtraction of start from stop. The last has two valid floats, but
    // 3e38 - (-3e38) is 6e38, past the float maximum of about 3.4e38, so testing the two times
    // alone would let it through.
    const Case cases[] = {
        {"start time NaN", std::numeric_limits<float>::quiet_NaN(), 1},
        {"stop time infinite", 0, std::numeric_limits<float>::infinity()},
        {"finite times whose span overflows", -3e38F, 3e38F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build({{InnerNodeSpec(0, {1, 2}, {0, 1}), palvictest::ClipLeafSpec(1), palvictest::ClipLeafSpec(2)}},
              {2.0F, 4.0F});
        // The set's record points at this element, so changing the times after Build is enough for
        // Evaluate to see them.
        m_Clips[1].m_StartTime = c.start;
        m_Clips[1].m_StopTime = c.stop;
        // The damaged clip still takes its entry and its half of the weight. Only its share of the
        // duration is left out, and the remaining leaf is not scaled up to fill the gap.
        ASSERT_EQ(Evaluate(0.5F), 2u);
        EXPECT_FLOAT_EQ(Leaf(0).m_LeafWeight, 0.5F);
        EXPECT_FALSE(Leaf(1).m_LeafReverse);
        EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, 1.0F) << "half of the first clip's 2 seconds";
    }
}

TEST_F(PalvicBlendTree, WeightedLeavesComeInNodeOrderAndUnweightedOnesStillAdvanceTheClipIndex)
{
    // The five lengths all differ, so the resulting duration tells which records were read.
    Build({palvictest::BlendOverClipsSpec(0, {10, 11, 12})}, {1, 2, 4, 8, 16});
    // Fills the entries with a value that no leaf here uses. The loop after the evaluation can
    // then tell entries that were reset from entries that were never touched.
    for (uint32_t e = 0; e < m_Output->m_LeafCapacity; ++e)
        m_Output->m_LeafArray[e].m_LeafClipID = 77;
    ASSERT_EQ(Evaluate(0.5F), 2u);
    EXPECT_EQ(Leaf(0).m_LeafClipID, 10u);
    EXPECT_EQ(Leaf(1).m_LeafClipID, 11u);
    EXPECT_FLOAT_EQ(Leaf(0).m_LeafWeight, 0.5F);
    // Records 0 and 1 are 1 and 2 seconds long, so two halves give 1.5.
    EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, 0.5F * 1 + 0.5F * 2);
    for (uint32_t e = 2; e < m_Output->m_LeafCapacity; ++e)
        EXPECT_EQ(Leaf(e).m_LeafClipID, kNoBlendTreeClip) << e;

    // Only the third leaf weighs; it reads the third record after the base.
    ASSERT_EQ(Evaluate(2, 0, 0, 2), 1u);
    EXPECT_EQ(Leaf(0).m_LeafClipID, 12u);
    // Base 2 plus leaf position 2 is record 4, which is 16 seconds long. If the two leaves without
    // weight did not advance the index, record 2 would be read and the result would be 4.
    EXPECT_FLOAT_EQ(m_Output->m_WeightedDuration, 16);
}

TEST_F(PalvicBlendTree, AMissingParameterOrUnknownBlendTypeSharesEvenlyInsteadOfReusingTheLastWeights)
{
    // The first variant names a parameter id the controller lacks, the second a blend type that
    // does not exist. Both must end in the same even split.
    for (uint32_t variant = 0; variant < 2; ++variant)
    {
        // The root is weighed first and leaves 0.75 and 0.25 behind as child weights. The inner
        // node takes 0.75 and halves it into 0.375 each; had it used the root's leftover weights,
        // its leaves would have got 0.5625 and 0.1875.
        BlendTreeSpec tree = {InnerNodeSpec(0, {1, 2}, {0, 1}),
                              variant == 0 ? InnerNodeSpec(0, {3, 4}, {0, 1}, 999) : InnerNodeSpec(7, {3, 4}, {0, 1}),
                              palvictest::ClipLeafSpec(20), palvictest::ClipLeafSpec(21),
                              palvictest::ClipLeafSpec(22)};
        Build({tree}, {1, 1, 1});
        ASSERT_EQ(Evaluate(0.25F), 3u) << variant;
        EXPECT_EQ(Leaf(0).m_LeafClipID, 20u);
        EXPECT_FLOAT_EQ(Leaf(0).m_LeafWeight, 0.25F);
        EXPECT_FLOAT_EQ(Leaf(1).m_LeafWeight, 0.375F) << variant;
        EXPECT_FLOAT_EQ(Leaf(2).m_LeafWeight, 0.375F) << variant;
    }
}

// The workspace is shared by the trees and is not cleared between them. Weights left from one tree
// are still there during the next, so a node that no parent lists could pick up a foreign weight;
// that is why binding a controller refuses such trees.
TEST_F(PalvicBlendTree, TheWorkspaceKeepsItsLastWeights)
{
    Build({palvictest::BlendOverClipsSpec(0, {10, 11}), {palvictest::ClipLeafSpec(3)}}, {1, 1, 1});
    Evaluate(0.25F);
    EXPECT_FLOAT_EQ(m_Workspace->m_NodeWeightArray[1], 0.75F);
    EXPECT_FLOAT_EQ(m_Workspace->m_NodeWeightArray[2], 0.25F);
    // The second tree is a single leaf without children, so it has no reason to write node entries
    // 1 and 2 or any child weight.
    Evaluate(0.25F, 0, 1);
    EXPECT_FLOAT_EQ(m_Workspace->m_NodeWeightArray[1], 0.75F) << "a smaller tree leaves the rest alone";
    EXPECT_FLOAT_EQ(m_Workspace->m_ChildWeightArray[1], 0.25F);
}

TEST(PalvicBlendTreeBlocks, EmptySizesGiveNoArraysAndDestroyersAcceptNull)
{
    palvictest::CountingAllocator heap;
    // A capacity of 0 still gives an output object, only without an array. Callers test the array
    // or the capacity, not the object.
    palvic::BlendTreeOutput* output = palvic::CreateBlendTreeOutput(0, heap);
    EXPECT_EQ(output->m_LeafArray, nullptr);
    EXPECT_EQ(output->m_LeafCapacity, 0u);
    palvic::BlendTreeWorkspace* workspace = palvic::CreateBlendTreeWorkspace(0, heap);
    EXPECT_EQ(workspace->m_NodeWeightArray, nullptr);
    EXPECT_EQ(workspace->m_ChildWeightArray, nullptr);
    EXPECT_EQ(workspace->m_ChildMarkArray, nullptr);
    EXPECT_EQ(workspace->m_ChildInputArray, nullptr);
    palvic::BlendTreeInput* input = palvic::CreateBlendTreeInput(heap);
    EXPECT_EQ(input->m_ParameterValues, nullptr);
    palvic::BlendTreeOutput* full = palvic::CreateBlendTreeOutput(3, heap);
    // New entries start zeroed. The id kNoBlendTreeClip in unused entries is written by
    // EvaluateBlendTree, so it cannot be relied on before the first evaluation.
    EXPECT_EQ(full->m_LeafArray[2].m_LeafClipID, 0u);
    EXPECT_FALSE(full->m_LeafArray[2].m_LeafMirror);
    palvic::DestroyBlendTreeOutput(full, heap);
    palvic::DestroyBlendTreeOutput(output, heap);
    palvic::DestroyBlendTreeWorkspace(workspace, heap);
    palvic::DestroyBlendTreeInput(input, heap);
    palvic::DestroyBlendTreeOutput(nullptr, heap);
    palvic::DestroyBlendTreeWorkspace(nullptr, heap);
    palvic::DestroyBlendTreeInput(nullptr, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

TEST_F(PalvicBlendTree, MaxBlendedLeavesCountsNeighboursInOneDimensionAndAllChildrenInTwo)
{
    // The count needs the tree alone, so the set is built without any clip records.
    Build({palvictest::BlendOverClipsSpec(0, {1, 2, 3}), palvictest::BlendOverClipsSpec(1, {1, 2, 3})}, {});
    EXPECT_EQ(palvic::GetBlendTreeMaxBlendedLeaves(Tree(0)), 2u);
    EXPECT_EQ(palvic::GetBlendTreeMaxBlendedLeaves(Tree(1)), 3u);
}

TEST_F(PalvicBlendTree, DamagedTreesAreRefusedByTheChecks)
{
    // Builds the tree and runs the check on it. A refusal counts only if the check also hands back
    // a reason.
    auto refuses = [&](const BlendTreeSpec& tree) {
        Build({tree}, {1, 1});
        const char* reason = nullptr;
        const bool ok = palvic::ValidateBlendTreeConstant(Tree(), reason);
        return !ok && reason != nullptr;
    };
    // Undamaged trees of both kinds come first. They show that the later refusals come from the
    // one change made to each tree, not from the way the builder fills it.
    EXPECT_FALSE(refuses(palvictest::BlendOverClipsSpec(0, {1, 2})));
    EXPECT_FALSE(refuses(palvictest::BlendOverClipsSpec(2, {1, 2})));
    BlendTreeSpec childOutside = palvictest::BlendOverClipsSpec(0, {1, 2});
    // A tree over two clips has nodes 0 to 2, so 9 lies outside it.
    childOutside[0].children[1] = 9;
    EXPECT_TRUE(refuses(childOutside));
    BlendTreeSpec childBefore = palvictest::BlendOverClipsSpec(0, {1, 2});
    // Index 0 is the root, which would make the node its own child.
    childBefore[0].children[0] = 0;
    EXPECT_TRUE(refuses(childBefore));
    BlendTreeSpec fewThresholds = palvictest::BlendOverClipsSpec(0, {1, 2});
    // Two children are left with one threshold; a one-dimensional node needs one for each child.
    fewThresholds[0].thresholds.pop_back();
    EXPECT_TRUE(refuses(fewThresholds));
    BlendTreeSpec noData = palvictest::BlendOverClipsSpec(1, {1, 2});
    noData[0].withBlend2d = false;
    EXPECT_TRUE(refuses(noData));
    BlendTreeSpec badNeighbour = palvictest::BlendOverClipsSpec(3, {1, 2});
    // Neighbours are numbered among the node's children, of which there are two, so 5 names none.
    badNeighbour[0].neighbors[0] = {5};
    EXPECT_TRUE(refuses(badNeighbour));
    BlendTreeSpec shortPairs = palvictest::BlendOverClipsSpec(2, {1, 2});
    // The pair tables hold an entry for each ordered pair of children, laid out n by n as in
    // Freeform. Two children need 4 entries and one is now missing.
    shortPairs[0].pairAvgMagInv.pop_back();
    EXPECT_TRUE(refuses(shortPairs));
}

// The weight functions on blend data built alone.
class PalvicBlendWeights : public ::testing::Test
{
protected:
    // Wraps the spec as node 0 of a real tree and appends one leaf per child, so the child indices
    // in a spec must run from 1 upward. The reference leads into m_Allocator and stays usable
    // while the fixture lives.
    const palvic::BlendTreeNodeConstant& Node(const BlendNodeSpec& spec)
    {
        palvictest::ControllerSpec controller;
        controller.machines.resize(1);
        BlendTreeSpec tree = {spec};
        for (size_t i = 0; i < spec.children.size(); ++i)
            tree.push_back(palvictest::ClipLeafSpec(static_cast<uint32_t>(i)));
        controller.machines[0].states.push_back(palvictest::StatePlayingSpec(1, {tree}));
        palvictest::ControllerConstantBuilder builder(m_Allocator);
        const palvic::ControllerConstant* built = builder.Build(controller);
        return *built->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    }

    std::vector<float> Weights(const BlendNodeSpec& spec, float x, float y)
    {
        const palvic::BlendTreeNodeConstant& node = Node(spec);
        // No weight can be negative, so a child that the function fails to write shows up as -5
        // instead of passing as 0.
        std::vector<float> weights(spec.children.size(), -5.0F);
        palvic::ComputeBlendNodeWeights(node, *m_Workspace, weights.data(), x, y);
        return weights;
    }

    // Gives positions only, which is all that blend type 1 is handed in these tests. Freeform and
    // Directional build on it and add the pair tables.
    static BlendNodeSpec TwoDimensional(uint32_t type, const std::vector<Vector2f>& positions)
    {
        BlendNodeSpec node;
        node.blendType = type;
        node.eventId = kBlendX;
        node.eventYId = kBlendY;
        node.positions = positions;
        for (size_t i = 0; i < positions.size(); ++i)
            node.children.push_back(static_cast<uint32_t>(i + 1));
        return node;
    }

    // Freeform data for the positions: magnitudes, pair vectors p[j] - p[i]
    // (cartesian) with their inverse squared lengths, every child a
    // neighbour of every other.
    static BlendNodeSpec Freeform(uint32_t type, const std::vector<Vector2f>& positions)
    {
        // Row j and column i hold the pair from child i to child j: with three children the pair
        // from 0 to 2 is entry 2 * 3 + 0 = 6. Entries on the diagonal stay zero, as a child is
        // never paired with itself.
        BlendNodeSpec node = TwoDimensional(type, positions);
        const size_t n = positions.size();
        node.pairVectors.resize(n * n);
        node.pairAvgMagInv.resize(n * n);
        node.neighbors.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            node.magnitudes.push_back(Magnitude(positions[i]));
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                const Vector2f pair = positions[j] - positions[i];
                node.pairVectors[j * n + i] = pair;
                // Two children at one position have a squared distance of 0. The inverse is then
                // stored as 0 in place of an infinity.
                node.pairAvgMagInv[j * n + i] = SqrMagnitude(pair) > 0 ? 1.0F / SqrMagnitude(pair) : 0.0F;
                node.neighbors[i].push_back(static_cast<uint32_t>(j));
            }
        }
        return node;
    }

    // Directional freeform data as the asset precomputes it: per pair the
    // signed angle from child i to child j and their magnitude difference
    // over the pair's average magnitude, with that inverse average.
    static BlendNodeSpec Directional(const std::vector<Vector2f>& positions)
    {
        // Freeform supplies magnitudes and neighbours; its cartesian pair entries are all replaced
        // below, apart from the unused diagonal.
        BlendNodeSpec node = Freeform(2, positions);
        const size_t n = positions.size();
        for (size_t i = 0; i < n; ++i)
        {
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                const Vector2f& a = positions[i];
                const Vector2f& b = positions[j];
                const bool atOrigin = SqrMagnitude(a) == 0 || SqrMagnitude(b) == 0;
                // Cross product over dot product gives the signed angle: from (1, 0) to (0, 1) it
                // is atan2(1, 0), a quarter turn to the left. A child at the origin has no
                // direction, so its pairs differ in magnitude only.
                const float angle = atOrigin ? 0.0F : std::atan2(a.x * b.y - a.y * b.x, Dot(a, b));
                // For magnitudes 0 and 1 the inverse average is 2 / 1 = 2 and the magnitude term
                // below becomes (1 - 0) * 2 = 2. At most one position may be the origin, since two
                // would divide by zero.
                const float averageInverse = 2.0F / (Magnitude(a) + Magnitude(b));
                node.pairVectors[j * n + i] = Vector2f(angle, (Magnitude(b) - Magnitude(a)) * averageInverse);
                node.pairAvgMagInv[j * n + i] = averageInverse;
            }
        }
        return node;
    }

    // Directional data for the positions times `scale`, worked out in double
    // from the unscaled positions: angles and magnitude ratios do not change,
    // magnitudes grow and inverse average magnitudes shrink by the scale.
    static BlendNodeSpec ScaledDirectional(const std::vector<Vector2f>& positions, double scale)
    {
        // The pair vectors are kept from the unscaled positions, because angles and relative
        // magnitudes do not depend on the scale. Only positions, magnitudes and inverse averages
        // are replaced.
        BlendNodeSpec node = Directional(positions);
        const size_t n = positions.size();
        // Working in double keeps the test data exact enough at scales where squaring a float
        // would overflow.
        const auto length = [](const Vector2f& p) { return std::hypot(static_cast<double>(p.x), p.y); };
        for (size_t i = 0; i < n; ++i)
        {
            node.positions[i] = Vector2f(static_cast<float>(positions[i].x * scale),
                                         static_cast<float>(positions[i].y * scale));
            node.magnitudes[i] = static_cast<float>(length(positions[i]) * scale);
            for (size_t j = 0; j < n; ++j)
            {
                if (j != i)
                    node.pairAvgMagInv[j * n + i] =
                        static_cast<float>(2.0 / ((length(positions[i]) + length(positions[j])) * scale));
            }
        }
        return node;
    }

    static void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* label)
    {
        // A failed size check leaves this helper before the loop can index past the shorter
        // vector. The calling test itself goes on.
        ASSERT_EQ(actual.size(), expected.size()) << label;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_TRUE(std::isfinite(actual[i])) << label << " child " << i;
            EXPECT_NEAR(actual[i], expected[i], 1e-5F) << label << " child " << i;
        }
    }

    palvic::memory::ChainedAllocator m_Allocator{1 << 16};
    // Must stay declared after m_Allocator: members are initialised in the order of their
    // declaration, and this initialiser already allocates from it. Its size of 8 covers the specs
    // of these tests, which have at most four children.
    palvic::BlendTreeWorkspace* m_Workspace = palvic::CreateBlendTreeWorkspace(8, m_Allocator);
};

// Outside the thresholds the nearest end takes everything. Between them the weight is linear, and
// children on one threshold split it: at 0.5 in {0, 1, 1, 2} the first child gets 0.5 and the two
// at 1 get 0.25 each.
TEST_F(PalvicBlendWeights, OneDimensionalWeightsGoToTheTwoThresholdsAroundTheParameter)
{
    struct Case
    {
        const char* label;
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"middle", {0, 1}, 0.5F, {0.5F, 0.5F}},
        {"below", {0, 1}, -3, {1, 0}},
        {"above", {0, 1}, 7, {0, 1}},
        {"on a threshold", {0, 1, 2}, 1, {0, 1, 0}},
        // Children of one threshold share what one child there would get.
        {"on a tie", {0, 1, 1, 2}, 1, {0, 0.5F, 0.5F, 0}},
        {"below a tie", {0, 1, 1, 2}, 0.5F, {0.5F, 0.25F, 0.25F, 0}},
        {"a tie at the end", {0, 1, 1}, 3, {0, 0.5F, 0.5F}},
    };
    for (const Case& c : cases)
    {
        // The node starts without children and gets one per threshold, numbered from 1 to match
        // the leaves that Node appends.
        BlendNodeSpec node = InnerNodeSpec(0, {}, c.thresholds);
        for (size_t i = 0; i < c.thresholds.size(); ++i)
            node.children.push_back(static_cast<uint32_t>(i + 1));
        ExpectWeights(Weights(node, c.x, 0), c.expected, c.label);
    }
}

// The two children around the input direction are weighed so that their positions add up to the
// input, as 0.5 * (1, 0) + 0.5 * (0, 1) does, and a centre child takes what is left. If no such
// pair exists the centre takes all, or all share evenly without one. Two children at the origin
// leave every weight at 0, so a sum of 1 cannot be assumed there.
TEST_F(PalvicBlendWeights, SimpleDirectionalWeights)
{
    struct Case
    {
        const char* label;
        std::vector<Vector2f> positions;
        Vector2f input;
        std::vector<float> expected;
    };
    const float third = 1.0F / 3;
    const Case cases[] = {
        {"one child", {{2, 3}}, {-4, 1}, {1}},
        {"one child at rest", {{2, 3}}, {0, 0}, {1}},
        {"between right and left", {{1, 0}, {0, 1}, {0, 0}}, {0.5F, 0.5F}, {0.5F, 0.5F, 0}},
        {"at rest on the centre", {{1, 0}, {0, 0}, {0, 1}}, {0, 0}, {0, 1, 0}},
        {"at rest without centre", {{1, 0}, {0, 1}, {-1, 0}}, {0, 0}, {third, third, third}},
        {"two at the origin", {{0, 0}, {1, 0}, {0, 0}}, {1, 1}, {0, 0, 0}},
        {"all on one side, centre", {{1, 0}, {1, 0.1F}, {0, 0}}, {0, -1}, {0, 0, 1}},
        {"all on one side", {{1, 0}, {1, 0.1F}}, {0, -1}, {0.5F, 0.5F}},
        // The two candidates lie on one line through the origin.
        {"collinear candidates", {{1, 0}, {-1, 0}}, {0, 1}, {0.5F, 0.5F}},
        {"collinear with centre", {{1, 0}, {-1, 0}, {0, 0}}, {0, 1}, {third, third, third}},
    };
    for (const Case& c : cases)
        ExpectWeights(Weights(TwoDimensional(1, c.positions), c.input.x, c.input.y), c.expected, c.label);
}

TEST_F(PalvicBlendWeights, FreeformDirectionalWeightsNormaliseAndFallBackToEvenShares)
{
    // Every band bounds both children to 0: the pair vectors carry only a
    // magnitude term, which the far input exceeds.
    BlendNodeSpec allZero = Freeform(2, {{1, 0}, {0, 1}});
    // Both children have magnitude 1 and the input has 5. The difference of 4 lies far past a band
    // of length 1, so 1 - 4 is cut to 0 for each child and the even share has to step in.
    allZero.pairVectors = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    allZero.pairAvgMagInv = {1, 1, 1, 1};
    ExpectWeights(Weights(allZero, 0, 5), {0.5F, 0.5F}, "all zero");

    // Two children at one position have a pair vector of length 0: the
    // pair is skipped, not divided by.
    BlendNodeSpec samePlace = Freeform(2, {{1, 0}, {1, 0}});
    ExpectWeights(Weights(samePlace, 1, 0), {0.5F, 0.5F}, "one position");

    // Type 2 is given the cartesian pairs of Freeform here, not angles, so no exact weights are
    // expected: only that they are finite, not negative and sum to 1. The next test checks values
    // on proper directional data.
    const std::vector<float> general = Weights(Freeform(2, {{0, 0}, {1, 0}, {0, 1}}), 0.4F, 0.3F);
    float sum = 0;
    for (float w : general)
    {
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_GE(w, 0);
        sum += w;
    }
    EXPECT_NEAR(sum, 1, 1e-5F);
}

TEST_F(PalvicBlendWeights, FreeformDirectionalWeightsFollowAngleAndMagnitude)
{
    struct Case
    {
        const char* label;
        std::vector<Vector2f> positions;
        Vector2f input;
        std::vector<float> expected;
    };
    // Puts the input of the halfway case at magnitude 1, the same as both children, so that the
    // angle alone decides.
    const float diagonal = std::sqrt(0.5F);
    // In the quarter case the pair has a magnitude term of 2 and the input reaches 0.25 * 2 = 0.5
    // of it. That is a quarter of the way, so the centre keeps 0.75 and the outer child gets 0.25.
    const Case cases[] = {
        {"on the first child", {{1, 0}, {0, 1}}, {1, 0}, {1, 0}},
        {"on the second child", {{1, 0}, {0, 1}}, {0, 1}, {0, 1}},
        {"halfway round", {{1, 0}, {0, 1}}, {diagonal, diagonal}, {0.5F, 0.5F}},
        {"a quarter out from the centre", {{0, 0}, {1, 0}}, {0.25F, 0}, {0.75F, 0.25F}},
        {"halfway out", {{0, 0}, {1, 0}}, {0.5F, 0}, {0.5F, 0.5F}},
        {"past the outer child", {{0, 0}, {1, 0}}, {2, 0}, {0, 1}},
        {"at rest on the centre", {{0, 0}, {1, 0}, {0, 1}}, {0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectWeights(Weights(Directional(c.positions), c.input.x, c.input.y), c.expected, c.label);
}

// Directional weights depend on angles and magnitude ratios only: positions
// and parameters near the ends of the float range, whose squares pass it,
// weigh as their scaled-down copies do instead of sharing evenly.
TEST_F(PalvicBlendWeights, FreeformDirectionalWeightsNearTheEndsOfTheFloatRangeFollowTheirScaledDownCopies)
{
    struct Case
    {
        const char* label;
        std::vector<Vector2f> positions;
        Vector2f input;
    };
    const Case cases[] = {
        {"a quarter out from the centre", {{0, 0}, {1, 0}}, {0.25F, 0}},
        {"between two directions", {{1, 0}, {0, 1}}, {0.6F, 0.3F}},
        {"around the centre", {{0, 0}, {1, 0}, {0, 1}, {-1, -1}}, {-0.3F, 0.5F}},
        {"past the outer child", {{0, 0}, {1, 0}}, {1.5F, 0}},
    };
    for (const Case& c : cases)
    {
        // The reference goes through the same data builder with scale 1, so a difference can only
        // come from the size of the numbers.
        const std::vector<float> expected = Weights(ScaledDirectional(c.positions, 1), c.input.x, c.input.y);
        // Every position and parameter still fits a float, the largest being 1.5e38, but their
        // squares do not: even 1e20 squared is 1e40.
        for (double scale : {1e20, 1e38})
        {
            const std::string label = std::string(c.label) + " at " + std::to_string(scale);
            ExpectWeights(Weights(ScaledDirectional(c.positions, scale), static_cast<float>(c.input.x * scale),
                                  static_cast<float>(c.input.y * scale)),
                          expected, label.c_str());
        }
    }
}

// Cartesian weights depend on where the parameters stand between the
// positions: positions so far apart that their dot products pass the float
// range, while the inverse squared distances the data holds are still
// floats, weigh as their scaled-down copies do instead of sharing evenly.
TEST_F(PalvicBlendWeights, FreeformCartesianWeightsOfFarApartPositionsFollowTheirScaledDownCopies)
{
    struct Case
    {
        const char* label;
        std::vector<Vector2f> positions;
        Vector2f input;
    };
    const Case cases[] = {
        {"a quarter of the way", {{0, 0}, {1, 0}}, {0.25F, 0}},
        {"inside a triangle", {{0, 0}, {1, 0}, {0, 1}}, {0.2F, 0.3F}},
    };
    // The data of the positions times `scale`, worked out in double.
    const auto scaled = [](const std::vector<Vector2f>& positions, double scale) {
        BlendNodeSpec node = Freeform(3, positions);
        const size_t n = positions.size();
        for (size_t i = 0; i < n; ++i)
        {
            node.positions[i] = Vector2f(static_cast<float>(positions[i].x * scale),
                                         static_cast<float>(positions[i].y * scale));
            for (size_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                // The difference is taken and scaled in double, so neither it nor the squares
                // below overflow before the results are narrowed to float.
                const double dx = (static_cast<double>(positions[j].x) - positions[i].x) * scale;
                const double dy = (static_cast<double>(positions[j].y) - positions[i].y) * scale;
                node.pairVectors[j * n + i] = Vector2f(static_cast<float>(dx), static_cast<float>(dy));
                node.pairAvgMagInv[j * n + i] = static_cast<float>(1.0 / (dx * dx + dy * dy));
            }
        }
        return node;
    };
    for (const Case& c : cases)
    {
        const std::vector<float> expected = Weights(scaled(c.positions, 1), c.input.x, c.input.y);
        // The range is narrow on purpose of the data: 3e19 squared is 9e38, past the float
        // maximum, while its inverse of about 1.1e-39 is still a nonzero float. At the 1e38 of the
        // directional test the inverse squared distance would round to 0 and the data would carry
        // nothing.
        for (double scale : {3e19, 5e19})
        {
            const std::string label = std::string(c.label) + " at " + std::to_string(scale);
            ExpectWeights(Weights(scaled(c.positions, scale), static_cast<float>(c.input.x * scale),
                                  static_cast<float>(c.input.y * scale)),
                          expected, label.c_str());
        }
    }
}

TEST_F(PalvicBlendWeights, FreeformCartesianWeightsNormaliseAndFallBackToEvenShares)
{
    ExpectWeights(Weights(Freeform(3, {{0, 0}, {1, 0}}), 0.25F, 0), {0.75F, 0.25F}, "between");
    BlendNodeSpec far = Freeform(3, {{0, 0}, {1, 0}});
    // With two children entries 1 and 2 are the real pairs and the others the diagonal. The input
    // (5, 5) projects to 10 from the first child and to 9 from the second, both far past 1, so
    // both weights are cut to 0 and the even share applies.
    far.pairVectors = {{0, 0}, {1, 1}, {1, 1}, {0, 0}};
    far.pairAvgMagInv = {0, 1, 1, 0};
    ExpectWeights(Weights(far, 5, 5), {0.5F, 0.5F}, "sum zero");
}

TEST_F(PalvicBlendWeights, AnUnknownBlendTypeSharesEvenly)
{
    // Thresholds and parameter are valid for one dimension and would give the second child
    // everything at 1. Even quarters therefore show that the unknown type is not treated as type
    // 0.
    BlendNodeSpec node = InnerNodeSpec(9, {1, 2, 3, 4}, {0, 1, 2, 3});
    ExpectWeights(Weights(node, 1, 0), {0.25F, 0.25F, 0.25F, 0.25F}, "type 9");
}
} // namespace
