// The controller constant as streamed: a built controller written and read
// back byte for byte, its type tree against the bytes it describes, the
// shared count of a state, the padding after bools, the links a read or a
// write fills in, the creation values, and counts that do not fit.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace palvic;
using namespace palvictest;

namespace
{
// The record is not const because writing can change it: a null link to a single record is given
// an empty one, allocated from the allocator passed as user data. That allocator has to be set
// before Transfer and must outlive the record.
template<class T>
std::vector<uint8_t> ControllerRecordBytes(T& record, memory::Allocator& allocator)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.SetUserData(&allocator);
        transfer.Transfer(record);
    });
}

// Returns false when the bytes are refused. Arrays and linked records are allocated from the given
// allocator, so the record that was read is valid no longer than that allocator.
template<class T>
bool ReadControllerRecord(const std::vector<uint8_t>& bytes, T& record, memory::Allocator& allocator)
{
    return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
        transfer.SetUserData(&allocator);
        transfer.Transfer(record);
    });
}

// Runs the same transfer over the record with a tree builder in place of a stream, so the tree
// comes from the code that also reads and writes the bytes.
template<class T>
TypeTree ControllerRecordTree(T& record, memory::Allocator& allocator, const char* name)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &record, sizeof(T), [&](TypeTreeBuilder& builder) {
        builder.SetUserData(&allocator);
        builder.Transfer(record, name);
    });
    return tree;
}

// memcpy, because the position in the byte vector need not be aligned for an int32_t. The caller
// must leave four bytes from the position on; nothing is checked here.
int32_t ControllerWordAt(const std::vector<uint8_t>& bytes, size_t position)
{
    int32_t word = 0;
    std::memcpy(&word, bytes.data() + position, 4);
    return word;
}

// Two layers (the second without a state machine), one machine of two states
// with transitions and conditions, a one- and a two-dimensional blend tree,
// an any-state transition and parameters of every kind.
ControllerSpec RichControllerSpec()
{
    ControllerSpec spec;
    LayerSpec base;
    base.bodyMask[0] = 0xFFFFFFFF;
    base.bodyMask[1] = 0x07FFFFFF;
    base.skeletonMask = {{11, 1.0F}, {12, 0.25F}};
    base.defaultWeight = 1;
    LayerSpec additive;
    additive.stateMachineIndex = kNoStateMachine;
    additive.blendingMode = 1;
    additive.defaultWeight = 0.5F;
    // Several flags in this controller are the opposite of what a new record starts with: ikPass,
    // ikOnFeet and atomic are turned off, while loop, mirror and canTransitionToSelf are turned
    // on. A field lost in the transfer would fall back to its creation value and be noticed.
    additive.ikPass = false;
    additive.syncedLayerAffectsTiming = true;
    spec.layers = {base, additive};

    StateMachineSpec machine;
    machine.motionSetCount = 2;
    // One blend tree for each of the two motion sets: the first blends clips 1 to 3 in one
    // dimension, the second clips 4 and 5 in two. The leaf offsets checked below follow from these
    // sizes.
    StateSpec walk = StatePlayingSpec(21, {BlendOverClipsSpec(0, {1, 2, 3}), BlendOverClipsSpec(2, {4, 5})});
    walk.speed = -1.5F;
    walk.loop = true;
    TransitionSpec toRun;
    toRun.destination = 1;
    toRun.id = 77;
    toRun.duration = 0.3F;
    toRun.atomic = false;
    toRun.conditions = {{3, 7, 0.5F, 0}, {5, 0, 0, 0.95F}, {1, 8, 0, 0}};
    walk.transitions = {toRun};
    StateSpec run = StatePlayingSpec(22, {{ClipLeafSpec(6, -1)}});
    run.mirror = true;
    run.ikOnFeet = false;
    machine.states = {walk, run};
    TransitionSpec anyToWalk;
    anyToWalk.canTransitionToSelf = true;
    machine.anyStateTransitions = {anyToWalk};
    spec.machines = {machine};
    // The trigger is stored among the bools, so the bool defaults are true, false, true, false,
    // true in parameter order. Five of them also leave the array in need of padding. The int -4 is
    // the fourth parameter but the first int value.
    spec.parameters = {{7, kFloatType, false, 0, 0.25F}, {8, kBoolType, true}, {9, kTriggerType},
                       {10, kIntType, false, -4}, {11, kBoolType, true}, {12, kBoolType},
                       {13, kBoolType, true}};
    return spec;
}
} // namespace

TEST(PalvicControllerConstant, ABuiltControllerIsWrittenAndReadBackByteForByte)
{
    memory::ChainedAllocator built(1 << 16);
    ControllerConstant* controller = ControllerConstantBuilder(built).Build(RichControllerSpec());
    const std::vector<uint8_t> bytes = ControllerRecordBytes(*controller, built);

    memory::ChainedAllocator readAllocator(4096);
    ControllerConstant* back = readAllocator.Construct<ControllerConstant>(8);
    ASSERT_TRUE(ReadControllerRecord(bytes, *back, readAllocator));
    // Equal bytes show that whatever is written survives a read. A field left out of both
    // directions would go unnoticed here, which is why single fields are checked as well.
    EXPECT_EQ(ControllerRecordBytes(*back, readAllocator), bytes);

    ASSERT_EQ(back->m_LayerArray.Size(), 2u);
    EXPECT_EQ(back->m_LayerArray[1]->m_StateMachineIndex, kNoStateMachine);
    EXPECT_EQ(back->m_LayerArray[1]->m_LayerBlendingMode, 1);
    EXPECT_TRUE(back->m_LayerArray[1]->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(back->m_LayerArray[0]->m_BodyMask.m_Words[1], 0x07FFFFFFu);
    ASSERT_EQ(back->m_LayerArray[0]->m_SkeletonMask->m_Data.Size(), 2u);
    EXPECT_FLOAT_EQ(back->m_LayerArray[0]->m_SkeletonMask->m_Data[1].m_Weight, 0.25F);
    const StateConstant& walk = *back->m_StateMachineArray[0]->m_StateConstantArray[0];
    EXPECT_EQ(walk.m_MotionSetCount, 2u) << "one shared count for the index and leaf arrays";
    EXPECT_EQ(walk.m_BlendTreeConstantIndexArray[1], 1);
    ASSERT_EQ(walk.m_LeafInfoArray[1].m_IDArray.Size(), 2u);
    // The first motion set's tree has three clips, so the leaves of the second begin at 3 in the
    // state's running order.
    EXPECT_EQ(walk.m_LeafInfoArray[1].m_IndexOffset, 3u);
    EXPECT_FLOAT_EQ(walk.m_Speed, -1.5F);
    const TransitionConstant& toRun = *walk.m_TransitionConstantArray[0];
    EXPECT_FALSE(toRun.m_Atomic);
    ASSERT_EQ(toRun.m_ConditionConstantArray.Size(), 3u);
    EXPECT_FLOAT_EQ(toRun.m_ConditionConstantArray[1]->m_ExitTime, 0.95F);
    const BlendTreeNodeConstant& root2d = *walk.m_BlendTreeConstantArray[1]->m_NodeArray[0];
    EXPECT_EQ(root2d.m_BlendType, 2u);
    // The pair vectors form a full table, children x children: 2 x 2 = 4 entries for the two
    // clips, so index 3 is the last of them.
    ASSERT_EQ(root2d.m_Blend2dData->m_ChildPairVectorArray.Size(), 4u);
    EXPECT_FLOAT_EQ(root2d.m_Blend2dData->m_ChildPairVectorArray[3].x, 1.5F);
    EXPECT_EQ(root2d.m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[0], 0u);
    EXPECT_TRUE(back->m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_CanTransitionToSelf);
    const ValueArray& defaults = *back->m_DefaultValues;
    // Four bool parameters and the trigger. Entry 1 is the trigger, which has no default of its
    // own and reads false.
    ASSERT_EQ(defaults.m_BoolCount, 5u);
    EXPECT_TRUE(defaults.m_BoolValues[0]);
    EXPECT_FALSE(defaults.m_BoolValues[1]);
    EXPECT_TRUE(defaults.m_BoolValues[4]);
    EXPECT_EQ(defaults.m_IntValues[0], -4);
    EXPECT_EQ(back->m_Values->m_ValueArray[3].m_Type, static_cast<uint32_t>(kIntType));
}

TEST(PalvicControllerConstant, TheTypeTreeDescribesExactlyTheWrittenBytes)
{
    memory::ChainedAllocator allocator(1 << 16);
    ControllerConstant* controller = ControllerConstantBuilder(allocator).Build(RichControllerSpec());
    const std::vector<uint8_t> bytes = ControllerRecordBytes(*controller, allocator);
    const TypeTree tree = ControllerRecordTree(*controller, allocator, "m_Controller");
    // Walks the bytes using just the tree. Ending exactly at the last byte means that the tree
    // neither misses a written field nor describes one that is not there, padding included.
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    EXPECT_EQ(walk.end, bytes.size());

    struct Expected
    {
        const char* path;
        const char* type;
    };
    // Each link adds a data level to the path. Layers, states and nodes are arrays of links and
    // show as Array.data.data, while leaf infos are stored inline and have a single data. The text
    // (int&) is part of the field's name, so a lookup has to include it.
    const Expected expected[] = {
        {"m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode", "int"},
        {"m_LayerArray.Array.data.data.m_BodyMask.word1", "unsigned int"},
        {"m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data."
         "data.m_NodeArray.Array.data.data.m_Blend1dData.data",
         "Blend2dDataConstant"},
        {"m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_LeafInfoArray.Array.data",
         "LeafInfoConstant"},
        {"m_DefaultValues.data.m_PositionValues", "vector"},
    };
    for (const Expected& entry : expected)
    {
        const WalkedField* field = walk.Find(entry.path);
        ASSERT_NE(field, nullptr) << entry.path;
        EXPECT_STREQ(field->node->m_Type.c_str(), entry.type) << entry.path;
    }
    const WalkedField* oneDimensional = walk.Find(expected[2].path);
    // The one-dimensional record carries the type name Blend2dDataConstant too, so the type alone
    // cannot tell the two apart and the list of fields has to. The pointer is known to be valid
    // from the loop above, which relies on this entry staying third in the table.
    ASSERT_EQ(oneDimensional->node->m_Children.size(), 1u) << "the one-dimensional record has its one field";
    EXPECT_STREQ(oneDimensional->node->m_Children.front().m_Name.c_str(), "m_ChildThresholdArray");

    const std::string oneDimensionalPath = expected[2].path;
    // Cuts the link's name off the path to get the enclosing node, from which the two-dimensional
    // sibling is reached.
    const std::string node = oneDimensionalPath.substr(0, oneDimensionalPath.size() - std::string(".m_Blend1dData.data").size());
    const WalkedField* position = walk.Find(node + ".m_Blend2dData.data.m_ChildPositionArray.Array.data");
    ASSERT_NE(position, nullptr);
    EXPECT_STREQ(position->node->m_Type.c_str(), "Vector2f");
    EXPECT_NE(position->node->m_MetaFlag & 0x200000, 0u);
    for (const TypeTree& component : position->node->m_Children)
        EXPECT_NE(component.m_MetaFlag & 0x200000, 0u) << "inherited by " << component.m_Name.c_str();
    const WalkedField* nodeRecord = walk.Find(node);
    ASSERT_NE(nodeRecord, nullptr);
    EXPECT_STREQ(nodeRecord->node->m_Type.c_str(), "BlendTreeNodeConstant");
    EXPECT_EQ(nodeRecord->node->m_Version, 2);
    EXPECT_EQ(tree.m_Version, 1);

    const WalkedField* bools = walk.Find("m_DefaultValues.data.m_BoolValues");
    ASSERT_NE(bools, nullptr);
    EXPECT_NE(bools->node->m_MetaFlag & kAlignBytesFlag, 0u);
    // The first child of the vector node is its Array node. The align flag has to be on both,
    // while the flag tested last tells that something below the vector is aligned.
    const TypeTree& boolArray = *std::next(bools->node->m_Children.begin(), 0);
    EXPECT_STREQ(boolArray.m_Name.c_str(), "Array");
    EXPECT_NE(boolArray.m_MetaFlag & kAlignBytesFlag, 0u) << "marked on the array node too";
    EXPECT_NE(bools->node->m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u);
}

TEST(PalvicControllerConstant, AStateStoresItsSharedCountWithBothArraysAndReadsOneCount)
{
    memory::ChainedAllocator allocator(1 << 16);
    StateMachineSpec machine;
    // Two motion sets of one clip each, clips 1 and 2, so that the shared count is 2 and either
    // array can be recognised by its content.
    machine.states = {StatePlayingSpec(5, {{ClipLeafSpec(1)}, {ClipLeafSpec(2)}})};
    ControllerSpec spec;
    spec.machines = {machine};
    ControllerConstant* controller = ControllerConstantBuilder(allocator).Build(spec);
    StateConstant& state = *controller->m_StateMachineArray[0]->m_StateConstantArray[0];
    std::vector<uint8_t> bytes = ControllerRecordBytes(state, allocator);
    const TypeTree tree = ControllerRecordTree(state, allocator, "state");
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    const WalkedField* indexCount = walk.Find("m_BlendTreeConstantIndexArray.Array.size");
    const WalkedField* leafCount = walk.Find("m_LeafInfoArray.Array.size");
    ASSERT_TRUE(indexCount != nullptr && leafCount != nullptr);
    // Memory holds one count for both arrays, yet the stream repeats it in front of each. The two
    // copies can therefore disagree in damaged data, which the second half of the test provokes.
    EXPECT_EQ(ControllerWordAt(bytes, indexCount->begin), 2);
    EXPECT_EQ(ControllerWordAt(bytes, leafCount->begin), 2);

    memory::ChainedAllocator readAllocator(4096);
    StateConstant* back = CreateStateConstant(readAllocator, 8);
    ASSERT_TRUE(ReadControllerRecord(bytes, *back, readAllocator));
    EXPECT_EQ(back->m_MotionSetCount, 2u);
    EXPECT_EQ(back->m_LeafInfoArray[1].m_IDArray[0], 2u);

    // Stored with different counts, the smaller stands for both, reported as damage.
    std::vector<uint8_t> uneven(bytes.begin(), bytes.begin() + static_cast<long>(leafCount->begin));
    // A leaf array of one element: count 1, then a leaf with one ID, the ID 2 and an offset of 0.
    // It takes 16 bytes in place of the 28 for two leaves, and as both are multiples of 4 the
    // alignment of what follows is kept.
    const std::vector<uint8_t> oneLeaf = Int32Words({1, 1, 2, 0});
    uneven.insert(uneven.end(), oneLeaf.begin(), oneLeaf.end());
    // The blend trees directly follow the leaf array, so their start is where the replaced part
    // ends and the untouched rest is appended.
    const size_t leafEnd = walk.Find("m_BlendTreeConstantArray")->begin;
    uneven.insert(uneven.end(), bytes.begin() + static_cast<long>(leafEnd), bytes.end());
    TestSupport::LogCapture log;
    StateConstant* damaged = CreateStateConstant(readAllocator, 8);
    ASSERT_TRUE(ReadControllerRecord(uneven, *damaged, readAllocator));
    // The smaller of 2 and 1. Taking the larger would let code index a second leaf that was never
    // read.
    EXPECT_EQ(damaged->m_MotionSetCount, 1u);
    EXPECT_EQ(damaged->m_LeafInfoArray[0].m_IDArray[0], 2u);
    // This array has its own count and keeps both trees. It can only be found if the read consumed
    // both stored indices, although just one of them is kept.
    EXPECT_EQ(damaged->m_BlendTreeConstantArray.Size(), 2u) << "the fields after it are read in place";
    EXPECT_EQ(log.CountContaining("Two arrays of one count stored with 2 and 1 elements"), 1u);
}

TEST(PalvicControllerConstant, BoolDefaultsArePaddedToFourBytes)
{
    struct Case
    {
        uint32_t bools;
        size_t padding;
    };
    // The padding fills up to the next multiple of 4: 5 bools need 3 bytes to reach 8, 1 needs 3
    // to reach 4, and 0, 4 and 8 need none.
    const Case cases[] = {{4, 0}, {5, 3}, {0, 0}, {1, 3}, {8, 0}};
    for (const Case& c : cases)
    {
        memory::ChainedAllocator allocator(4096);
        ValueArray values;
        values.m_BoolCount = c.bools;
        // One more than needed, so that the case without bools does not ask for 0 bytes. Its link
        // is then set to null, the normal state of an empty array.
        bool* flags = static_cast<bool*>(allocator.Allocate(c.bools + 1, 1));
        for (uint32_t i = 0; i < c.bools; ++i)
            flags[i] = i % 2 == 0;
        values.m_BoolValues.Set(c.bools != 0 ? flags : nullptr);
        const std::vector<uint8_t> bytes = ControllerRecordBytes(values, allocator);
        // The bool count, the bools, the padding and the counts of five further empty arrays. For
        // 5 bools that is 4 + 5 + 3 + 20 = 32 bytes.
        EXPECT_EQ(bytes.size(), 4 + c.bools + c.padding + 5 * 4) << c.bools << " bools";
        for (size_t i = 0; i < c.padding; ++i)
            EXPECT_EQ(bytes[4 + c.bools + i], 0) << "zero padding";
        ValueArray back;
        ASSERT_TRUE(ReadControllerRecord(bytes, back, allocator));
        ASSERT_EQ(back.m_BoolCount, c.bools);
        for (uint32_t i = 0; i < c.bools; ++i)
            EXPECT_EQ(back.m_BoolValues[i], i % 2 == 0);
        EXPECT_EQ(back.m_IntCount, 0u) << "the next array is read after the padding";
    }
}

TEST(PalvicControllerConstant, SingleRecordLinksAreNeverNullAfterAReadOrAWrite)
{
    memory::ChainedAllocator allocator(1 << 16);
    ControllerSpec spec;
    LayerSpec layer;
    // This and the switches below leave links null in the built controller: the skeleton mask,
    // both blend records of the leaf, and the values with their defaults.
    layer.withSkeletonMask = false;
    spec.layers = {layer};
    BlendTreeSpec tree = {ClipLeafSpec(3)};
    tree[0].withBlend1d = false;
    tree[0].withBlend2d = false;
    StateMachineSpec machine;
    machine.states = {StatePlayingSpec(1, {tree})};
    spec.machines = {machine};
    spec.withValues = false;
    ControllerConstant* controller = ControllerConstantBuilder(allocator).Build(spec);
    const std::vector<uint8_t> bytes = ControllerRecordBytes(*controller, allocator);
    // Writing has a side effect on the source: the missing record is created in place and then
    // written as empty. The stream therefore has no notion of a null link.
    EXPECT_FALSE(controller->m_Values.IsNull()) << "the write gave the null link a record";
    EXPECT_FALSE(controller->m_LayerArray[0]->m_SkeletonMask.IsNull());

    memory::ChainedAllocator readAllocator(4096);
    ControllerConstant* back = readAllocator.Construct<ControllerConstant>(8);
    ASSERT_TRUE(ReadControllerRecord(bytes, *back, readAllocator));
    ASSERT_FALSE(back->m_Values.IsNull());
    ASSERT_FALSE(back->m_DefaultValues.IsNull());
    EXPECT_EQ(back->m_Values->m_ValueArray.Size(), 0u);
    EXPECT_EQ(back->m_DefaultValues->m_BoolCount + back->m_DefaultValues->m_FloatCount, 0u);
    ASSERT_FALSE(back->m_LayerArray[0]->m_SkeletonMask.IsNull());
    EXPECT_EQ(back->m_LayerArray[0]->m_SkeletonMask->m_Data.Size(), 0u);
    const BlendTreeNodeConstant& leaf = *back->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    ASSERT_FALSE(leaf.m_Blend1dData.IsNull());
    ASSERT_FALSE(leaf.m_Blend2dData.IsNull());
    EXPECT_EQ(leaf.m_Blend1dData->m_ChildThresholdArray.Size(), 0u);
    // Links to single records can be followed after a read, but an empty array inside such a
    // record still has a null data pointer. Code must go by Size() before it touches the elements.
    EXPECT_TRUE(leaf.m_Blend1dData->m_ChildThresholdArray.m_Data.IsNull());
    EXPECT_EQ(leaf.m_Blend2dData->m_ChildPositionArray.Size(), 0u);

    // A constant never read: no layers, no machines, empty values and defaults.
    ControllerConstant* empty = readAllocator.Construct<ControllerConstant>(8);
    // Nine counts of zero: layers, machines and values, then the six arrays of the default values,
    // of which the bools come first.
    EXPECT_EQ(ControllerRecordBytes(*empty, readAllocator), Int32Words({0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PalvicControllerConstant, RecordsCreatedUnreadCarryTheirCreationValues)
{
    memory::ChainedAllocator allocator(4096);
    const LayerConstant* layer = CreateLayerConstant(allocator, 8);
    EXPECT_TRUE(layer->m_IKPass);
    EXPECT_FALSE(layer->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(layer->m_LayerBlendingMode, 0);
    EXPECT_TRUE(layer->m_SkeletonMask.IsNull());
    EXPECT_EQ(layer->m_BodyMask.m_Words[0] | layer->m_BodyMask.m_Words[1], 0u);
    const StateConstant* state = CreateStateConstant(allocator, 8);
    // Speed starts at 1 and IK on feet is on, so cleared memory is not a valid new state. States
    // have to be made through CreateStateConstant, which sets these values.
    EXPECT_FLOAT_EQ(state->m_Speed, 1.0F);
    EXPECT_TRUE(state->m_IKOnFeet);
    EXPECT_FALSE(state->m_Loop || state->m_Mirror);
    EXPECT_EQ(state->m_MotionSetCount + state->m_TransitionConstantArray.Size() + state->m_NameID, 0u);
    const BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(allocator, 8);
    // These four start with all bits set, not at 0. Zeroed memory would make a new node refer to
    // ID 0 and clip 0.
    for (uint32_t id : {node->m_BlendEventID, node->m_BlendEventYID, node->m_ClipID, node->m_ClipIndex})
        EXPECT_EQ(id, 0xFFFFFFFFu);
    EXPECT_EQ(node->m_BlendType, 0u);
    EXPECT_TRUE(node->m_Blend1dData.IsNull() && node->m_Blend2dData.IsNull());

    // What a read creates for an element before its fields arrive.
    OffsetPtr<TransitionConstant> transition;
    OffsetPtr<ConditionConstant> condition;
    // Takes the allocator as the same pointer that a transfer carries as user data. The links
    // start out null and each receives a new record, set to its creation values.
    ASSERT_NE(CreateLinkedTarget(transition, &allocator), nullptr);
    ASSERT_NE(CreateLinkedTarget(condition, &allocator), nullptr);
    EXPECT_TRUE(transition->m_Atomic);
    EXPECT_FALSE(transition->m_CanTransitionToSelf);
    EXPECT_EQ(condition->m_ConditionMode, 1u);
    EXPECT_EQ(ValueConstant().m_Type, 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(layer) % 8, 0u);
}

TEST(PalvicControllerConstant, CountsTheBytesCannotHoldAreRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The words are the counts of layers, machines, values and bools in stream order, and in each
    // case the count that is too large follows zeros. 0x40000000 machines at four bytes each would
    // be 2^32 bytes, which is 0 in 32 bits, so a size computed that way would look as if it
    // fitted.
    const Case cases[] = {
        {"layers", Int32Words({1000000, 0, 0})},
        {"machines", Int32Words({0, 0x40000000, 0})},
        {"values", Int32Words({0, 0, 500000, 1})},
        {"bools", Int32Words({0, 0, 0, 0x7FFFFFF0, 0})},
    };
    for (const Case& c : cases)
    {
        // New for each case, as are the log and the controller, so the bytes and messages counted
        // belong to that case alone.
        CountingAllocator counting;
        TestSupport::LogCapture log;
        ControllerConstant controller;
        EXPECT_FALSE(ReadControllerRecord(c.bytes, controller, counting)) << c.what;
        // Not 0, because small records may be created on the way to the bad count, such as the one
        // that holds the defaults. The smallest array asked for, 500000 values, would far exceed
        // the limit.
        EXPECT_LT(counting.BytesAsked(), 1024u) << c.what << ": nothing sized by the count";
        // At least one message is required, so the number of reports for one refusal is left open.
        EXPECT_GE(log.CountContaining("is corrupted"), 1u) << c.what;
    }
}
