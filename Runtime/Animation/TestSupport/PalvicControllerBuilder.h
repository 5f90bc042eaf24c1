/*
 * Turns a controller described as nested plain structs into a palvic::ControllerConstant and the
 * constants it links to, with memory taken from the allocator the builder was given. The free
 * functions fill in common specs (a clip leaf, a blend tree, a state, a large controller), and a
 * test may change the result before passing it to ControllerConstantBuilder::Build. Build walks
 * the spec from the top down: children reached through links are made one by one, while plain
 * values are copied as one block. Indices and ids are copied without a check, so the spec has to
 * be consistent in itself. Nothing built refers back to the spec, which may go away after Build.
 */
#pragma once
// Controller constants for tests, described as plain values and built into
// a palvic allocator as the controller's read would lay them out: layers,
// state machines, states with transitions and conditions, blend trees,
// parameters with their defaults.
#include <cstdint>
#include <new>
#include <vector>
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Core/Math.h"

namespace palvictest
{
// Specs of this kind are also filled by position, as in {3, 7, 0.5F, 0} for mode, eventId,
// threshold and exitTime. Reordering the fields would change such lists without a compile error,
// because the numbers convert.
struct ConditionSpec
{
    uint32_t mode = 1;
    uint32_t eventId = 0;
    float threshold = 0;
    float exitTime = 0;
};

struct TransitionSpec
{
    // Position of the target state in the states of the same machine, not its nameId.
    uint32_t destination = 0;
    uint32_t id = 0;
    uint32_t userId = 0;
    float duration = 0;
    float offset = 0;
    bool atomic = true;
    bool canTransitionToSelf = false;
    std::vector<ConditionSpec> conditions;
};

// A node; a leaf when clipId is not palvic::kNoBlendTreeClip. Without the
// blend flags the node's blend links stay null (as if never stored).
struct BlendNodeSpec
{
    uint32_t blendType = 0;
    uint32_t eventId = palvic::kNoBlendTreeClip;
    uint32_t eventYId = palvic::kNoBlendTreeClip;
    // Positions in the tree's own node list, where the root built by BlendOverClipsSpec is 0 and
    // its first leaf is 1.
    std::vector<uint32_t> children;
    // True with no thresholds still makes the 1D data, only with an empty array; false is the way
    // to get a null link. withBlend2d works the same way.
    bool withBlend1d = true;
    std::vector<float> thresholds;
    bool withBlend2d = true;
    std::vector<Vector2f> positions;
    std::vector<float> magnitudes;
    // One entry per ordered pair of children when filled by BlendOverClipsSpec, so three children
    // have nine; pairAvgMagInv matches it in length.
    std::vector<Vector2f> pairVectors;
    std::vector<float> pairAvgMagInv;
    // One list per child. BlendOverClipsSpec counts children from 0 here, unlike `children`, which
    // holds node positions: three clips give children 1, 2, 3 and neighbors {1}, {2}, {0}.
    std::vector<std::vector<uint32_t>> neighbors;
    uint32_t clipId = palvic::kNoBlendTreeClip;
    uint32_t clipIndex = palvic::kNoBlendTreeClip;
    float duration = 0;
    float cycleOffset = 0;
    bool mirror = false;
};

typedef std::vector<BlendNodeSpec> BlendTreeSpec;

// The clips of one motion set's tree. indexOffset is the number of leaf ids in the sets before it,
// so the ids of all sets can be numbered in one run.
struct LeafInfoSpec
{
    std::vector<uint32_t> ids;
    uint32_t indexOffset = 0;
};

struct StateSpec
{
    std::vector<TransitionSpec> transitions;
    // One entry per motion set, in both arrays.
    std::vector<int32_t> treeIndices;
    // Has to be as long as treeIndices: the built state stores a single motion set count, taken
    // from treeIndices, and none for this array.
    std::vector<LeafInfoSpec> leafInfos;
    // Addressed through treeIndices, so its length may differ from the number of motion sets, and
    // two sets may name the same tree.
    std::vector<BlendTreeSpec> trees;
    uint32_t nameId = 0;
    uint32_t pathId = 0;
    uint32_t tagId = 0;
    float speed = 1;
    float cycleOffset = 0;
    bool ikOnFeet = true;
    bool loop = false;
    bool mirror = false;
};

struct StateMachineSpec
{
    std::vector<StateSpec> states;
    std::vector<TransitionSpec> anyStateTransitions;
    uint32_t defaultState = 0;
    // Copied as given and not worked out from the states; a machine whose states play two trees
    // each has to set 2 here.
    uint32_t motionSetCount = 1;
};

struct LayerSpec
{
    // Position in ControllerSpec::machines. Several layers may name the same machine.
    uint32_t stateMachineIndex = 0;
    uint32_t motionSetIndex = 0;
    uint32_t bodyMask[2] = {0, 0};
    // True with an empty skeletonMask gives a mask of no elements, which is a different case from
    // a layer whose mask is never set.
    bool withSkeletonMask = true;
    std::vector<palvic::SkeletonMaskElement> skeletonMask;
    uint32_t binding = 0;
    int32_t blendingMode = 0;
    float defaultWeight = 1;
    bool ikPass = true;
    bool syncedLayerAffectsTiming = false;
};

// A parameter and its default; bool and trigger parameters take the bool
// default, int the int one, float the float one.
struct ParameterSpec
{
    uint32_t id = 0;
    uint32_t type = palvic::kFloatType;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0;
};

struct ControllerSpec
{
    std::vector<LayerSpec> layers;
    std::vector<StateMachineSpec> machines;
    std::vector<ParameterSpec> parameters;
    // Without it the two value links stay null (a constant never read).
    bool withValues = true;
};

// A leaf playing `clipId` with the given duration factor.
inline BlendNodeSpec ClipLeafSpec(uint32_t clipId, float duration = 1)
{
    BlendNodeSpec leaf;
    leaf.clipId = clipId;
    // Id and index get the same number; a test that needs them to differ changes clipIndex
    // afterwards.
    leaf.clipIndex = clipId;
    leaf.duration = duration;
    return leaf;
}

// A root of `blendType` over one clip leaf per id (thresholds 0, 1, 2 ...).
inline BlendTreeSpec BlendOverClipsSpec(uint32_t blendType, const std::vector<uint32_t>& clipIds, uint32_t eventId = 7)
{
    // The root has to be node 0, as the child positions below start at 1.
    BlendTreeSpec tree(1);
    tree[0].blendType = blendType;
    tree[0].eventId = eventId;
    // Only blend type 0 does without a second parameter. For other types the Y parameter is the
    // next id, so the default 7 is paired with 8.
    tree[0].eventYId = blendType == 0 ? palvic::kNoBlendTreeClip : eventId + 1;
    for (size_t i = 0; i < clipIds.size(); ++i)
    {
        tree[0].children.push_back(static_cast<uint32_t>(i + 1));
        tree[0].thresholds.push_back(static_cast<float>(i));
        tree[0].positions.push_back(Vector2f(static_cast<float>(i), -static_cast<float>(i)));
        tree[0].magnitudes.push_back(static_cast<float>(i) * 1.5F);
        // The last child wraps round to child 0, and a single clip becomes its own neighbor. With
        // no clips the loop body never runs, so there is no modulo by zero.
        tree[0].neighbors.push_back({static_cast<uint32_t>((i + 1) % clipIds.size())});
        // Adding a leaf may move the nodes in memory, which is why the root is reached as tree[0]
        // each time and not through a reference kept across the loop.
        tree.push_back(ClipLeafSpec(clipIds[i]));
    }
    // Running over n * n entries gives each pair a value of its own: entry 4 has the vector (2, 1)
    // and the factor 1.
    for (size_t i = 0; i < clipIds.size() * clipIds.size(); ++i)
    {
        tree[0].pairVectors.push_back(Vector2f(0.5F * static_cast<float>(i), 1));
        tree[0].pairAvgMagInv.push_back(0.25F * static_cast<float>(i));
    }
    return tree;
}

// A state playing one tree per motion set.
inline StateSpec StatePlayingSpec(uint32_t nameId, const std::vector<BlendTreeSpec>& trees)
{
    StateSpec state;
    state.nameId = nameId;
    // Keeps the path id apart from the name id, so that mixing them up shows: name 1 has path
    // 1001.
    state.pathId = nameId + 1000;
    uint32_t offset = 0;
    for (size_t t = 0; t < trees.size(); ++t)
    {
        state.treeIndices.push_back(static_cast<int32_t>(t));
        LeafInfoSpec info;
        // Taken before this tree's leaves are added: trees with 3 and 2 leaves get the offsets 0
        // and 3.
        info.indexOffset = offset;
        for (const BlendNodeSpec& node : trees[t])
        {
            // Inner nodes carry no clip and are passed over. Ids stay in node order, and a clip
            // used by two leaves is listed twice.
            if (node.clipId != palvic::kNoBlendTreeClip)
                info.ids.push_back(node.clipId);
        }
        offset += static_cast<uint32_t>(info.ids.size());
        state.leafInfos.push_back(info);
    }
    state.trees = trees;
    return state;
}

// Holds nothing but the allocator reference, so one builder can make several controllers. The
// allocator has to outlive the builder, and the constants live in its memory; the builder frees
// none of them.
class ControllerConstantBuilder
{
public:
    explicit ControllerConstantBuilder(palvic::memory::Allocator& allocator) : m_Allocator(allocator) {}

    palvic::ControllerConstant* Build(const ControllerSpec& spec)
    {
        using namespace palvic;
        ControllerConstant* controller = New<ControllerConstant>();
        Records(controller->m_LayerArray, spec.layers, [&](const LayerSpec& layer) { return Layer(layer); });
        Records(controller->m_StateMachineArray, spec.machines,
                [&](const StateMachineSpec& machine) { return Machine(machine); });
        // An empty parameter list still gets both objects, with counts of 0; only withValues =
        // false leaves the links unset.
        if (spec.withValues)
        {
            controller->m_Values.Set(Values(spec.parameters));
            // Has to get the same list as Values, because the indices made there point into the
            // arrays made here.
            controller->m_DefaultValues.Set(Defaults(spec.parameters));
        }
        return controller;
    }

private:
    template<class T>
    T* New()
    {
        return m_Allocator.Construct<T>();
    }

    // Copies the values into one block and returns its start, or null without allocating when
    // there are none. The allocator hands out raw memory, so each element is constructed in place
    // from its source value.
    template<class T, class Source>
    T* Array(const std::vector<Source>& values)
    {
        if (values.empty())
            return nullptr;
        T* elements = static_cast<T*>(m_Allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
        for (size_t i = 0; i < values.size(); ++i)
            new (elements + i) T(values[i]);
        return elements;
    }

    // Count and data link are set together, so an empty list ends as count 0 with a null link.
    template<class T, class Source>
    void Inline(palvic::OffsetArray<T>& array, const std::vector<Source>& values)
    {
        array.m_Count = static_cast<uint32_t>(values.size());
        array.m_Data.Set(Array<T>(values));
    }

    // `count` elements made in place, each filled by fill(element, index); null for 0.
    template<class T, class Fill>
    T* InlineRecords(size_t count, Fill&& fill)
    {
        if (count == 0)
            return nullptr;
        // The alignment is fixed at 8, unlike in Array, so T must not need more. Elements are
        // filled where they stay, which means that arrays inside them are linked at their final
        // address.
        T* elements = static_cast<T*>(m_Allocator.Allocate(sizeof(T) * count, 8));
        for (size_t i = 0; i < count; ++i)
            fill(*new (elements + i) T(), i);
        return elements;
    }

    // Builds an array of links, each to a child that `make` creates separately. The calls nest: a
    // machine's states, a state's trees and a tree's nodes all pass through here. Order is kept,
    // and indices stored elsewhere in the spec depend on that.
    template<class T, class Spec, class Make>
    void Records(palvic::OffsetArray<palvic::OffsetPtr<T>>& array, const std::vector<Spec>& specs, Make&& make)
    {
        array.m_Count = static_cast<uint32_t>(specs.size());
        // Returns with the data link untouched, so an empty list costs no allocation.
        if (specs.empty())
            return;
        palvic::OffsetPtr<T>* links = static_cast<palvic::OffsetPtr<T>*>(
            m_Allocator.Allocate(sizeof(palvic::OffsetPtr<T>) * specs.size(), 8));
        for (size_t i = 0; i < specs.size(); ++i)
        {
            // The slot is raw memory until the link is constructed, so this has to come before
            // Set.
            new (links + i) palvic::OffsetPtr<T>();
            links[i].Set(make(specs[i]));
        }
        array.m_Data.Set(links);
    }

    palvic::LayerConstant* Layer(const LayerSpec& spec)
    {
        palvic::LayerConstant* layer = palvic::CreateLayerConstant(m_Allocator, 8);
        layer->m_StateMachineIndex = spec.stateMachineIndex;
        layer->m_StateMachineMotionSetIndex = spec.motionSetIndex;
        layer->m_BodyMask.m_Words[0] = spec.bodyMask[0];
        layer->m_BodyMask.m_Words[1] = spec.bodyMask[1];
        if (spec.withSkeletonMask)
        {
            palvic::SkeletonMask* mask = New<palvic::SkeletonMask>();
            Inline(mask->m_Data, spec.skeletonMask);
            layer->m_SkeletonMask.Set(mask);
        }
        layer->m_Binding = spec.binding;
        layer->m_LayerBlendingMode = spec.blendingMode;
        layer->m_DefaultWeight = spec.defaultWeight;
        layer->m_IKPass = spec.ikPass;
        layer->m_SyncedLayerAffectsTiming = spec.syncedLayerAffectsTiming;
        return layer;
    }

    palvic::TransitionConstant* Transition(const TransitionSpec& spec)
    {
        palvic::TransitionConstant* transition = New<palvic::TransitionConstant>();
        Records(transition->m_ConditionConstantArray, spec.conditions, [&](const ConditionSpec& c) {
            palvic::ConditionConstant* condition = New<palvic::ConditionConstant>();
            condition->m_ConditionMode = c.mode;
            condition->m_EventID = c.eventId;
            condition->m_EventThreshold = c.threshold;
            condition->m_ExitTime = c.exitTime;
            return condition;
        });
        transition->m_DestinationState = spec.destination;
        transition->m_ID = spec.id;
        transition->m_UserID = spec.userId;
        transition->m_TransitionDuration = spec.duration;
        transition->m_TransitionOffset = spec.offset;
        transition->m_Atomic = spec.atomic;
        transition->m_CanTransitionToSelf = spec.canTransitionToSelf;
        return transition;
    }

    // Children are stored as positions and not as links, so a node can be built before the nodes
    // it names.
    palvic::BlendTreeNodeConstant* Node(const BlendNodeSpec& spec)
    {
        palvic::BlendTreeNodeConstant* node = palvic::CreateBlendTreeNodeConstant(m_Allocator, 8);
        node->m_BlendType = spec.blendType;
        node->m_BlendEventID = spec.eventId;
        node->m_BlendEventYID = spec.eventYId;
        Inline(node->m_ChildIndices, spec.children);
        // The flag alone decides, not the blend type: a node left at its defaults, leaves
        // included, gets both the 1D and the 2D data.
        if (spec.withBlend1d)
        {
            palvic::Blend1dDataConstant* data = New<palvic::Blend1dDataConstant>();
            Inline(data->m_ChildThresholdArray, spec.thresholds);
            node->m_Blend1dData.Set(data);
        }
        if (spec.withBlend2d)
        {
            palvic::Blend2dDataConstant* data = New<palvic::Blend2dDataConstant>();
            Inline(data->m_ChildPositionArray, spec.positions);
            Inline(data->m_ChildMagnitudeArray, spec.magnitudes);
            Inline(data->m_ChildPairVectorArray, spec.pairVectors);
            Inline(data->m_ChildPairAvgMagInvArray, spec.pairAvgMagInv);
            // Inline cannot copy a list of lists, so the count is set by hand and each element
            // fills its own inner array.
            data->m_ChildNeighborListArray.m_Count = static_cast<uint32_t>(spec.neighbors.size());
            data->m_ChildNeighborListArray.m_Data.Set(InlineRecords<palvic::MotionNeighborList>(
                spec.neighbors.size(),
                [&](palvic::MotionNeighborList& list, size_t i) { Inline(list.m_NeighborArray, spec.neighbors[i]); }));
            node->m_Blend2dData.Set(data);
        }
        node->m_ClipID = spec.clipId;
        node->m_ClipIndex = spec.clipIndex;
        node->m_Duration = spec.duration;
        node->m_CycleOffset = spec.cycleOffset;
        node->m_Mirror = spec.mirror;
        return node;
    }

    palvic::StateConstant* State(const StateSpec& spec)
    {
        palvic::StateConstant* state = palvic::CreateStateConstant(m_Allocator, 8);
        Records(state->m_TransitionConstantArray, spec.transitions,
                [&](const TransitionSpec& transition) { return Transition(transition); });
        // This count serves both the index array and the leaf info array below.
        state->m_MotionSetCount = static_cast<uint32_t>(spec.treeIndices.size());
        state->m_BlendTreeConstantIndexArray.Set(Array<int32_t>(spec.treeIndices));
        state->m_LeafInfoArray.Set(InlineRecords<palvic::LeafInfoConstant>(
            spec.leafInfos.size(), [&](palvic::LeafInfoConstant& info, size_t i) {
                Inline(info.m_IDArray, spec.leafInfos[i].ids);
                info.m_IndexOffset = spec.leafInfos[i].indexOffset;
            }));
        Records(state->m_BlendTreeConstantArray, spec.trees, [&](const BlendTreeSpec& treeSpec) {
            palvic::BlendTreeConstant* tree = New<palvic::BlendTreeConstant>();
            Records(tree->m_NodeArray, treeSpec, [&](const BlendNodeSpec& node) { return Node(node); });
            return tree;
        });
        state->m_NameID = spec.nameId;
        state->m_PathID = spec.pathId;
        state->m_TagID = spec.tagId;
        state->m_Speed = spec.speed;
        state->m_CycleOffset = spec.cycleOffset;
        state->m_IKOnFeet = spec.ikOnFeet;
        state->m_Loop = spec.loop;
        state->m_Mirror = spec.mirror;
        return state;
    }

    palvic::StateMachineConstant* Machine(const StateMachineSpec& spec)
    {
        palvic::StateMachineConstant* machine = New<palvic::StateMachineConstant>();
        Records(machine->m_StateConstantArray, spec.states, [&](const StateSpec& state) { return State(state); });
        Records(machine->m_AnyStateTransitionConstantArray, spec.anyStateTransitions,
                [&](const TransitionSpec& transition) { return Transition(transition); });
        machine->m_DefaultState = spec.defaultState;
        machine->m_MotionSetCount = spec.motionSetCount;
        return machine;
    }

    // Each parameter's index is its place among the parameters of its group.
    palvic::ValueArrayConstant* Values(const std::vector<ParameterSpec>& parameters)
    {
        std::vector<palvic::ValueConstant> values;
        uint32_t bools = 0, ints = 0, floats = 0;
        // Bools and triggers share one counter, and any type that is neither these nor int counts
        // as float. A float, a bool and an int in a row each get index 0; a trigger after them
        // gets 1.
        for (const ParameterSpec& parameter : parameters)
        {
            palvic::ValueConstant value;
            value.m_ID = parameter.id;
            value.m_TypeID = parameter.type;
            value.m_Type = parameter.type;
            const bool isBool = parameter.type == palvic::kBoolType || parameter.type == palvic::kTriggerType;
            value.m_Index = isBool ? bools++ : (parameter.type == palvic::kIntType ? ints++ : floats++);
            values.push_back(value);
        }
        palvic::ValueArrayConstant* constant = New<palvic::ValueArrayConstant>();
        Inline(constant->m_ValueArray, values);
        return constant;
    }

    // Sorts the defaults into three arrays by the same tests as Values, in the same order.
    // Changing the grouping in one method alone would make an index lead to another parameter's
    // default.
    palvic::ValueArray* Defaults(const std::vector<ParameterSpec>& parameters)
    {
        std::vector<bool> boolDefaults;
        std::vector<int32_t> ints;
        std::vector<float> floats;
        for (const ParameterSpec& parameter : parameters)
        {
            if (parameter.type == palvic::kBoolType || parameter.type == palvic::kTriggerType)
                boolDefaults.push_back(parameter.boolValue);
            else if (parameter.type == palvic::kIntType)
                ints.push_back(parameter.intValue);
            else
                floats.push_back(parameter.floatValue);
        }
        palvic::ValueArray* defaults = New<palvic::ValueArray>();
        // std::vector<bool> has no plain bool elements to copy as a block, so the flags go through
        // chars and are written one by one.
        std::vector<char> bools(boolDefaults.begin(), boolDefaults.end());
        defaults->m_BoolCount = static_cast<uint32_t>(bools.size());
        if (!bools.empty())
        {
            // Asks for one byte per flag, which relies on sizeof(bool) being 1.
            bool* flags = static_cast<bool*>(m_Allocator.Allocate(bools.size(), 1));
            for (size_t i = 0; i < bools.size(); ++i)
                flags[i] = bools[i] != 0;
            defaults->m_BoolValues.Set(flags);
        }
        defaults->m_IntCount = static_cast<uint32_t>(ints.size());
        defaults->m_IntValues.Set(Array<int32_t>(ints));
        defaults->m_FloatCount = static_cast<uint32_t>(floats.size());
        defaults->m_FloatValues.Set(Array<float>(floats));
        return defaults;
    }

    palvic::memory::Allocator& m_Allocator;
};

// A controller of `machines` state machines, each with `states` states of
// one 1D blend tree over `clipsPerTree` clips, two transitions each with two
// conditions, a layer per machine and a few parameters: for measuring.
inline ControllerSpec LargeControllerSpec(int machines, int states, int clipsPerTree)
{
    ControllerSpec spec;
    for (int m = 0; m < machines; ++m)
    {
        LayerSpec layer;
        // Layer m runs machine m, so both lists grow together.
        layer.stateMachineIndex = static_cast<uint32_t>(m);
        layer.skeletonMask = {{1, 1.0F}, {2, 0.5F}};
        spec.layers.push_back(layer);
        StateMachineSpec machine;
        for (int s = 0; s < states; ++s)
        {
            std::vector<uint32_t> clips;
            // Ids do not repeat between the states of a machine: with 3 clips per tree, state 2
            // plays 106, 107 and 108. Each machine starts again at 100, so machines share clips.
            for (int c = 0; c < clipsPerTree; ++c)
                clips.push_back(static_cast<uint32_t>(100 + s * clipsPerTree + c));
            // The tree keeps the default event id 7, which is the float parameter declared at the
            // end.
            StateSpec state = StatePlayingSpec(static_cast<uint32_t>(s + 1), {BlendOverClipsSpec(0, clips)});
            for (int t = 0; t < 2; ++t)
            {
                TransitionSpec transition;
                // Leads to the next two states, wrapping round: of 3 states, the last goes to 0
                // and 1. With one or two states some transitions lead back to their own state,
                // while canTransitionToSelf stays false.
                transition.destination = static_cast<uint32_t>((s + t + 1) % states);
                transition.duration = 0.25F;
                // The first condition names the float parameter 7 with a threshold of 0.5; the
                // second sets only an exit time, 0.9.
                transition.conditions = {{3, 7, 0.5F, 0}, {5, 0, 0, 0.9F}};
                state.transitions.push_back(transition);
            }
            machine.states.push_back(state);
        }
        spec.machines.push_back(machine);
    }
    // Filled by position as id, type, bool, int and float default; fields left out keep their
    // defaults.
    spec.parameters = {{7, palvic::kFloatType, false, 0, 0.5F}, {8, palvic::kBoolType, true}, {9, palvic::kIntType, false, 3}};
    return spec;
}
} // namespace palvictest
