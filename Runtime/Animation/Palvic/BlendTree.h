#pragma once
#include <cstdint>
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/BlendTreeConstant.h"
#include "Runtime/Core/Math.h"

// Evaluating a blend tree: the current parameter values turn into a list of
// weighted leaves (clip id, weight, direction, mirror, cycle offset) and the
// weight-averaged duration of their clips. The three blocks below belong to
// one Animator's state machine, one triple per motion set.
namespace palvic
{
struct AnimationSet;
struct ValueArray;
struct ValueArrayConstant;

// Set by the caller before every evaluation.
struct BlendTreeInput
{
    const ValueArrayConstant* m_ParameterConstant = nullptr;
    const ValueArray* m_ParameterValues = nullptr;
};

// One weighted leaf; m_LeafClipID kNoBlendTreeClip marks an unused entry
// (the used ones come first).
struct BlendTreeLeafOutput
{
    float m_LeafWeight = 0;
    uint32_t m_LeafClipID = 0;
    bool m_LeafReverse = false;
    bool m_LeafMirror = false;
    float m_LeafCycleOffset = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* m_LeafArray = nullptr;
    uint32_t m_LeafCapacity = 0;
    float m_WeightedDuration = 0;
};

// Scratch sized for the largest tree (node count) and child count it serves.
// The weights keep the values of the last evaluation.
struct BlendTreeWorkspace
{
    uint32_t m_Size = 0;
    float* m_NodeWeightArray = nullptr;
    float* m_ChildWeightArray = nullptr;
    // Allocated for the layout; no step reads or writes it.
    uint32_t* m_ChildMarkArray = nullptr;
    // Per child: the input vector of the freeform weight functions.
    Vector2f* m_ChildInputArray = nullptr;
};

// Creators give null when the main block cannot be had; destroyers accept null.
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
// Every leaf zeroed; capacity 0 gives no leaf array.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t size, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Fills the output with the weighted leaves in node order and returns their
// count; with none (no nodes, or every leaf at weight 0) the weighted
// duration is 1. `leafIndexBase` is the place of the tree's first leaf in the
// animation set's clip list. The tree must have passed
// ValidateBlendTreeConstant; leaves past the output capacity are dropped.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSet& animationSet, uint32_t leafIndexBase);

// The blend tree checks made once when an Animator's controller runtime is
// built: every child index above its node and inside the tree, every node
// below the root the child of some inner node, every inner node with
// children carrying the blend data its type reads, sized for its children,
// neighbour indices among its children, and the durations, offsets,
// thresholds, positions and magnitudes it reads finite numbers.
// `reason` gets a short description of the first fault.
bool ValidateBlendTreeConstant(const BlendTreeConstant& tree, const char*& reason);
// The number of leaves of the tree (0 for none).
uint32_t CountBlendTreeLeafNodes(const BlendTreeConstant& tree);
// The most children of any node of the tree.
uint32_t LargestBlendTreeChildCount(const BlendTreeConstant& tree);

// Weight functions: one weight per child into `weights`. Every result is a
// weight in [0, 1]; where the formulas would divide by zero the children
// share the weight evenly (1/n), and an unknown blend type gives 1/n.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                             float y);
void ComputeBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x);
void ComputeBlend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y);
void ComputeBlend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights,
                                              BlendTreeWorkspace& workspace, float x, float y);
void ComputeBlend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights,
                                            BlendTreeWorkspace& workspace, float x, float y);
// The weight of child i at the clamped parameter x over ascending
// thresholds; children with one equal threshold share their weight.
float Blend1dChildWeight(const float* thresholds, uint32_t count, uint32_t i, float x);
// The band weight of child i against neighbour j; `inputs` holds (angle,
// magnitude difference) per child. Not finite when the pair sits at one
// position (the caller skips such a pair).
float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, const Vector2f* inputs, uint32_t i, uint32_t j,
                                    float x, float y);
} // namespace palvic
