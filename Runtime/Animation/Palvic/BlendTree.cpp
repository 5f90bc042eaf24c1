#include "Runtime/Animation/Palvic/BlendTree.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/RecordArrays.h"
#include "Runtime/Animation/Palvic/ValueArrayConstant.h"

namespace palvic
{
namespace blendtree
{
uint32_t NodeCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeArray.Data() != nullptr ? tree.m_NodeArray.Size() : 0;
}

uint32_t ChildCount(const BlendTreeNodeConstant& node)
{
    return node.m_ChildIndices.Data() != nullptr ? node.m_ChildIndices.Size() : 0;
}

void EvenWeights(float* weights, uint32_t count)
{
    if (count == 0)
        return;
    const float share = 1.0F / static_cast<float>(count);
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = share;
}

bool AtOrigin(const Vector2f& p) { return p.x == 0 && p.y == 0; }


// The float value of parameter `id`, when the definitions have it as a float
// and its slot lies inside the float group. The slot of a parameter of
// another type is a slot of its own group: in the float group it would name
// some other parameter.
bool ReadBlendParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    const int32_t index = FindValueIndex(input.m_ParameterConstant, id);
    if (index < 0 || input.m_ParameterValues == nullptr)
        return false;
    const ValueConstant& parameter = input.m_ParameterConstant->m_ValueArray[static_cast<uint32_t>(index)];
    if (parameter.m_Type != kFloatType)
        return false;
    const uint32_t slot = parameter.m_Index;
    if (slot >= input.m_ParameterValues->m_FloatCount || input.m_ParameterValues->m_FloatValues.IsNull())
        return false;
    value = input.m_ParameterValues->m_FloatValues[slot];
    return true;
}

// The freeform weights: each child starts at its bound and is lowered to the
// band weight of every neighbour it lists; a band that `cuts` leaves the
// child nothing. The weights are then made to sum to 1, or shared evenly
// when none is left. A band of +infinity (a pair at one position, or a
// child listed as its own neighbour) bounds nothing.
template<class Start, class Band, class Cuts>
void BandWeights(const Blend2dDataConstant& data, float* weights, uint32_t n, Start start, Band band, Cuts cuts)
{
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        float weight = start(i);
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < LinkedCount(list.m_NeighborArray); ++k)
        {
            const float h = band(i, list.m_NeighborArray[k]);
            if (cuts(h))
            {
                weight = 0;
                break;
            }
            weight = std::min(weight, h);
        }
        weights[i] = weight;
        sum += weight;
    }
    if (sum > 0)
    {
        const float scale = 1.0F / sum;
        for (uint32_t i = 0; i < n; ++i)
            weights[i] *= scale;
    }
    else
        EvenWeights(weights, n);
}

// (x - b) / (t - b) for x between the neighbouring thresholds b and t.
// Thresholds further apart than the float range (both near its ends) are
// measured in double: in float their distance is infinite, and the share
// would be 0 or no number instead of the fraction of the way to t.
float ThresholdShare(float x, float t, float b)
{
    const float span = t - b;
    if (std::isfinite(span))
        return (x - b) / span;
    return static_cast<float>((static_cast<double>(x) - b) / (static_cast<double>(t) - b));
}

// The simple directional weights in the precision of R, written to
// `weights` (zeroed by the caller). False, with nothing written, when a
// float step overflowed (positions or parameters near the ends of the
// float range): the caller then works them out in double, so that they
// are the weights the directions give instead of 0 or no number.
template<class R>
bool SimpleDirectionalWeights(const Vector2f* p, uint32_t n, float* weights, R x, R y)
{
    const auto overflowed = [](R v) { return !std::isfinite(v); };
    // A weight of the double pass is brought back into the float range first.
    const auto narrow = [](R v) {
        constexpr R kLargest = std::numeric_limits<float>::max();
        return static_cast<float>(std::clamp<R>(v, -kLargest, kLargest));
    };
    int32_t right = -1;
    int32_t left = -1;
    int32_t centre = -1;
    R bestRight = -100000.0F;
    R bestLeft = -100000.0F;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (AtOrigin(p[i]))
        {
            if (centre != -1)
                return true;
            centre = static_cast<int32_t>(i);
            continue;
        }
        const R px = p[i].x;
        const R py = p[i].y;
        const R length = std::sqrt(px * px + py * py);
        const R ux = px / length;
        const R uy = py / length;
        const R dot = ux * x + uy * y;
        const R cross = ux * y - uy * x;
        if (overflowed(length) || overflowed(dot) || overflowed(cross))
            return false;
        if (cross > 0)
        {
            if (dot > bestRight)
            {
                bestRight = dot;
                right = static_cast<int32_t>(i);
            }
        }
        else if (dot > bestLeft)
        {
            bestLeft = dot;
            left = static_cast<int32_t>(i);
        }
    }
    R centreWeight = 1;
    if (right >= 0 && left >= 0)
    {
        const R rx = p[right].x;
        const R ry = p[right].y;
        const R lx = p[left].x;
        const R ly = p[left].y;
        const R det = rx * ly - ry * lx;
        if (overflowed(det))
            return false;
        if (det == 0)
        {
            // The two candidates lie on one line through the origin: they
            // span no triangle with it, so no child is preferred.
            EvenWeights(weights, n);
            return true;
        }
        R wr = (ly * x - lx * y) / det;
        R wl = (rx * y - ry * x) / det;
        if (overflowed(wr) || overflowed(wl))
            return false;
        centreWeight = 1 - wr - wl;
        if (centreWeight < 0)
        {
            centreWeight = 0;
            const R sum = wr + wl;
            if (overflowed(sum))
                return false;
            wr /= sum;
            wl /= sum;
        }
        else if (centreWeight > 1)
        {
            centreWeight = 1;
            wr = 0;
            wl = 0;
        }
        weights[right] = narrow(wr);
        weights[left] = narrow(wl);
    }
    if (centre >= 0)
        weights[centre] = narrow(centreWeight);
    else
    {
        const float share = narrow(centreWeight) / static_cast<float>(n);
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += share;
    }
    return true;
}

// The length of (x, y). Where its square passes the float range (a
// parameter near the largest float) the length is worked out in double; one
// past the float range is the largest float.
float DirectionalLength(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    if (std::isfinite(length) || !std::isfinite(x) || !std::isfinite(y))
        return length;
    const double exact = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    return static_cast<float>(std::min(exact, static_cast<double>(std::numeric_limits<float>::max())));
}

// The signed angle from the child's direction p to the parameters' (x, y),
// whose length is `inputLength`. Where a float step passes the float range
// (positions and parameters whose squares or products pass it) the angle is
// worked out in double, so that it is the angle between the directions
// instead of 0 or no number.
float DirectionalAngle(const Vector2f& p, float x, float y, float inputLength)
{
    const float childLength = std::sqrt(p.x * p.x + p.y * p.y);
    const float dot = p.x * x + p.y * y;
    const float lengths = inputLength * childLength;
    const float cross = p.x * y - p.y * x;
    const bool overflowed = !std::isfinite(dot) || !std::isfinite(lengths) || !std::isfinite(cross);
    if (!overflowed || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(x) || !std::isfinite(y))
    {
        float cosine = dot / lengths;
        cosine = std::min(1.0F, std::max(-1.0F, cosine));
        const float angle = std::acos(cosine);
        return cross < 0 ? -angle : angle;
    }
    const double px = p.x;
    const double py = p.y;
    const double inputExact = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    const double cosine = (px * x + py * y) / (std::sqrt(px * px + py * py) * inputExact);
    const float angle = static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)));
    return px * y - py * x < 0 ? -angle : angle;
}

// 1 - inverse · (input · pair): the cartesian band of a child against a
// neighbour. Where the dot product passes the float range although its
// factors are finite (positions some 1e19 and more apart, whose inverse
// squared distance is still a float) the band is worked out in double, so
// that it cuts where the positions say instead of at every such pair.
float CartesianBand(const Vector2f& input, const Vector2f& pair, float inverse)
{
    const float dot = Dot(input, pair);
    if (std::isfinite(dot) || !std::isfinite(input.x) || !std::isfinite(input.y) || !std::isfinite(pair.x) ||
        !std::isfinite(pair.y) || !std::isfinite(inverse))
        return 1 - inverse * dot;
    const double exact = static_cast<double>(input.x) * pair.x + static_cast<double>(input.y) * pair.y;
    return static_cast<float>(1 - static_cast<double>(inverse) * exact);
}
} // namespace blendtree
using namespace blendtree;

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    return allocator.Construct<BlendTreeInput>(8);
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    FreeRecordBlock(allocator, input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator)
{
    BlendTreeOutput* output = allocator.Construct<BlendTreeOutput>(8);
    if (output == nullptr)
        return nullptr;
    bool failed = false;
    output->m_LeafArray = AllocateRecordArray(allocator, capacity, BlendTreeLeafOutput(), 4, failed);
    output->m_LeafCapacity = output->m_LeafArray != nullptr ? capacity : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    FreeRecordBlock(allocator, output->m_LeafArray);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t size, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = allocator.Construct<BlendTreeWorkspace>(8);
    if (workspace == nullptr)
        return nullptr;
    bool failed = false;
    workspace->m_NodeWeightArray = AllocateRecordArray(allocator, size, 0.0F, 4, failed);
    workspace->m_ChildWeightArray = AllocateRecordArray(allocator, size, 0.0F, 4, failed);
    workspace->m_ChildMarkArray = AllocateRecordArray<uint32_t>(allocator, size, 0, 4, failed);
    workspace->m_ChildInputArray = AllocateRecordArray(allocator, size, Vector2f(), 4, failed);
    // Without every array the workspace serves no tree at all.
    workspace->m_Size = failed ? 0 : size;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    FreeRecordBlock(allocator, workspace->m_NodeWeightArray);
    FreeRecordBlock(allocator, workspace->m_ChildWeightArray);
    FreeRecordBlock(allocator, workspace->m_ChildMarkArray);
    FreeRecordBlock(allocator, workspace->m_ChildInputArray);
    allocator.Deallocate(workspace);
}

uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                           BlendTreeWorkspace& workspace, const AnimationSet& animationSet, uint32_t leafIndexBase)
{
    for (uint32_t e = 0; e < output.m_LeafCapacity; ++e)
        output.m_LeafArray[e].m_LeafClipID = kNoBlendTreeClip;
    output.m_WeightedDuration = 0;
    const uint32_t nodeCount = NodeCount(tree);
    uint32_t written = 0;
    if (nodeCount > 0 && nodeCount <= workspace.m_Size)
    {
        float* nodeWeights = workspace.m_NodeWeightArray;
        float* childWeights = workspace.m_ChildWeightArray;
        nodeWeights[0] = 1;
        uint32_t leaf = 0;
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
            if (node.m_ClipID != kNoBlendTreeClip)
            {
                const float weight = nodeWeights[i];
                if (weight > 0)
                {
                    const uint32_t record = leaf + leafIndexBase;
                    const ClipMuscleConstant* clip =
                        record < animationSet.m_ClipCount ? animationSet.m_Clips[record].m_Clip : nullptr;
                    // Times that give no finite length (damaged data; the clip is not
                    // played) add none, or no leaf of the tree would keep its duration.
                    const float span = clip != nullptr ? clip->m_StopTime - clip->m_StartTime : 0.0F;
                    const float length = std::isfinite(span) ? span : 0.0F;
                    const float duration = length * node.m_Duration;
                    if (written < output.m_LeafCapacity)
                    {
                        BlendTreeLeafOutput& entry = output.m_LeafArray[written];
                        entry.m_LeafWeight = weight;
                        entry.m_LeafClipID = node.m_ClipID;
                        entry.m_LeafReverse = duration < 0;
                        entry.m_LeafCycleOffset = node.m_CycleOffset;
                        entry.m_LeafMirror = node.m_Mirror;
                        output.m_WeightedDuration += std::fabs(duration) * weight;
                        ++written;
                    }
                }
                ++leaf;
                continue;
            }
            const uint32_t childCount = std::min(ChildCount(node), workspace.m_Size);
            if (childCount == 0)
                continue;
            float x = 0;
            float y = 0;
            const bool found = ReadBlendParameter(input, node.m_BlendEventID, x) &&
                               (node.m_BlendType == 0 || ReadBlendParameter(input, node.m_BlendEventYID, y));
            if (found)
                ComputeBlendNodeWeights(node, workspace, childWeights, x, y);
            else
                EvenWeights(childWeights, childCount);
            for (uint32_t c = 0; c < childCount; ++c)
            {
                const uint32_t child = node.m_ChildIndices[c];
                if (child > i && child < nodeCount)
                    nodeWeights[child] = childWeights[c] * nodeWeights[i];
            }
        }
    }
    if (written > 0)
        return written;
    output.m_WeightedDuration = 1;
    return 0;
}

bool ValidateBlendTreeConstant(const BlendTreeConstant& tree, const char*& reason)
{
    const uint32_t nodeCount = NodeCount(tree);
    // A node below the root that no blend node lists gets no weight of its
    // own: it would read whatever another tree sharing the workspace left.
    std::vector<bool> parented(nodeCount, false);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
        {
            reason = "a blend tree node is missing";
            return false;
        }
        if (node->m_ClipID != kNoBlendTreeClip)
        {
            // The duration enters the state's duration, the offset the clip time.
            if (!std::isfinite(node->m_Duration) || !std::isfinite(node->m_CycleOffset))
            {
                reason = "a blend tree leaf's duration or cycle offset is not a finite number";
                return false;
            }
            continue;
        }
        const uint32_t n = ChildCount(*node);
        for (uint32_t c = 0; c < n; ++c)
        {
            const uint32_t child = node->m_ChildIndices[c];
            if (child <= i || child >= nodeCount)
            {
                reason = "a blend tree child index is outside the tree or not after its node";
                return false;
            }
            parented[child] = true;
        }
        if (n == 0 || node->m_BlendType > 3)
            continue;
        if (node->m_BlendType == 0)
        {
            const Blend1dDataConstant* data = node->m_Blend1dData.Get();
            if (data == nullptr || LinkedCount(data->m_ChildThresholdArray) != n)
            {
                reason = "a 1D blend node has not one threshold per child";
                return false;
            }
            const float* thresholds = data->m_ChildThresholdArray.Data();
            if (!std::all_of(thresholds, thresholds + n, [](float t) { return std::isfinite(t); }))
            {
                reason = "a 1D blend node's threshold is not a finite number";
                return false;
            }
            continue;
        }
        const Blend2dDataConstant* data = node->m_Blend2dData.Get();
        if (data == nullptr || LinkedCount(data->m_ChildPositionArray) != n)
        {
            reason = "a 2D blend node has not one position per child";
            return false;
        }
        // A child placed nowhere gets no band or direction that ever cuts
        // it: it would take weight wherever the parameters stand.
        const Vector2f* positions = data->m_ChildPositionArray.Data();
        const bool placed = std::all_of(positions, positions + n, [](const Vector2f& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        });
        const float* magnitudes = data->m_ChildMagnitudeArray.Data();
        const bool measured = node->m_BlendType != 2 || LinkedCount(data->m_ChildMagnitudeArray) != n ||
                              std::all_of(magnitudes, magnitudes + n, [](float m) { return std::isfinite(m); });
        if (!placed || !measured)
        {
            reason = "a 2D blend node's child position or magnitude is not a finite number";
            return false;
        }
        if (node->m_BlendType == 1)
            continue;
        // The pair count in 64 bits: for 65536 children and more n * n wraps.
        const uint64_t pairs = static_cast<uint64_t>(n) * n;
        if ((node->m_BlendType == 2 && LinkedCount(data->m_ChildMagnitudeArray) != n) ||
            LinkedCount(data->m_ChildPairVectorArray) != pairs || LinkedCount(data->m_ChildPairAvgMagInvArray) != pairs ||
            LinkedCount(data->m_ChildNeighborListArray) != n)
        {
            reason = "a freeform blend node's tables are not sized for its children";
            return false;
        }
        for (uint32_t c = 0; c < n; ++c)
        {
            const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
            for (uint32_t k = 0; k < LinkedCount(list.m_NeighborArray); ++k)
            {
                if (list.m_NeighborArray[k] >= n)
                {
                    reason = "a freeform blend node names a neighbour it does not have";
                    return false;
                }
            }
        }
    }
    if (std::find(parented.begin() + std::min<uint32_t>(nodeCount, 1), parented.end(), false) != parented.end())
    {
        reason = "a blend tree node is no child of any blend node";
        return false;
    }
    return true;
}

uint32_t CountBlendTreeLeafNodes(const BlendTreeConstant& tree)
{
    uint32_t leaves = 0;
    for (uint32_t i = 0; i < NodeCount(tree); ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node != nullptr && node->m_ClipID != kNoBlendTreeClip)
            ++leaves;
    }
    return leaves;
}

uint32_t LargestBlendTreeChildCount(const BlendTreeConstant& tree)
{
    uint32_t most = 0;
    for (uint32_t i = 0; i < NodeCount(tree); ++i)
    {
        if (const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get())
            most = std::max(most, ChildCount(*node));
    }
    return most;
}

void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                             float y)
{
    const uint32_t n = ChildCount(node);
    const Blend2dDataConstant* data2d = node.m_Blend2dData.Get();
    switch (node.m_BlendType)
    {
        case 0:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                return ComputeBlend1dWeights(*data, weights, x);
            break;
        case 1:
            if (data2d != nullptr)
                return ComputeBlend2dSimpleDirectionalWeights(*data2d, weights, x, y);
            break;
        case 2:
            if (data2d != nullptr)
                return ComputeBlend2dFreeformDirectionalWeights(*data2d, weights, workspace, x, y);
            break;
        case 3:
            if (data2d != nullptr)
                return ComputeBlend2dFreeformCartesianWeights(*data2d, weights, workspace, x, y);
            break;
        default:
            break;
    }
    // A blend this runtime does not know (or without its data) shares evenly.
    EvenWeights(weights, n);
}

float Blend1dChildWeight(const float* thresholds, uint32_t count, uint32_t i, float x)
{
    // Children with one threshold count as one child whose weight they
    // share; the neighbours of the run are the thresholds around it, which
    // differ from it, so no division is by zero.
    uint32_t first = i;
    while (first > 0 && thresholds[first - 1] == thresholds[i])
        --first;
    uint32_t last = i;
    while (last + 1 < count && thresholds[last + 1] == thresholds[i])
        ++last;
    const float share = 1.0F / static_cast<float>(last - first + 1);
    const float t = thresholds[i];
    float weight;
    if (x >= t)
    {
        if (last + 1 == count)
            weight = 1;
        else
        {
            const float b = thresholds[last + 1];
            weight = b < x ? 0.0F : ThresholdShare(x, t, b);
        }
    }
    else
    {
        if (first == 0)
            weight = 1;
        else
        {
            const float b = thresholds[first - 1];
            weight = b > x ? 0.0F : ThresholdShare(x, t, b);
        }
    }
    return weight * share;
}

void ComputeBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = LinkedCount(data.m_ChildThresholdArray);
    if (n == 0 || weights == nullptr)
        return;
    const float* t = data.m_ChildThresholdArray.Data();
    const float clamped = std::min(t[n - 1], std::max(x, t[0]));
    // A run of equal thresholds gets one weight for all of its children,
    // worked out once: per child the run's search would cost its length.
    for (uint32_t first = 0; first < n;)
    {
        uint32_t end = first + 1;
        while (end < n && t[end] == t[first])
            ++end;
        std::fill(weights + first, weights + end, Blend1dChildWeight(t, n, first, clamped));
        first = end;
    }
}

void ComputeBlend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = LinkedCount(data.m_ChildPositionArray);
    if (weights == nullptr || n == 0)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Data();
    std::fill_n(weights, n, 0.0F);
    if (n == 1)
    {
        weights[0] = 1;
        return;
    }
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (AtOrigin(p[i]))
            {
                weights[i] = 1;
                return;
            }
        }
        EvenWeights(weights, n);
        return;
    }
    if (!SimpleDirectionalWeights<float>(p, n, weights, x, y))
        SimpleDirectionalWeights<double>(p, n, weights, x, y);
}

float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, const Vector2f* inputs, uint32_t i, uint32_t j,
                                    float x, float y)
{
    const uint32_t n = LinkedCount(data.m_ChildPositionArray);
    const uint32_t k = j * n + i;
    const Vector2f pair = data.m_ChildPairVectorArray[k];
    float va = pair.x;
    const float vm = pair.y;
    float ai = inputs[i].x;
    const float mi = data.m_ChildPairAvgMagInvArray[k] * inputs[i].y;
    if (AtOrigin(data.m_ChildPositionArray[i]))
        va = inputs[j].x;
    else if (AtOrigin(data.m_ChildPositionArray[j]))
        va = ai;
    else if (va == 0 || (x == 0 && y == 0))
        ai = va;
    const float length = va * va + vm * vm;
    if (length == 0)
        return std::numeric_limits<float>::infinity();
    return 1 - (va * ai + vm * mi) / length;
}

void ComputeBlend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights,
                                              BlendTreeWorkspace& workspace, float x, float y)
{
    const uint32_t n = LinkedCount(data.m_ChildPositionArray);
    if (weights == nullptr || n == 0 || n > workspace.m_Size)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Data();
    Vector2f* inputs = workspace.m_ChildInputArray;
    const float inputLength = DirectionalLength(x, y);
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0;
        if (inputLength != 0 && !AtOrigin(p[i]))
            angle = DirectionalAngle(p[i], x, y, inputLength);
        inputs[i] = Vector2f(angle, inputLength - data.m_ChildMagnitudeArray[i]);
    }
    BandWeights(
        data, weights, n,
        [&](uint32_t i) { return -0.31830987F * std::trunc(std::fabs(inputs[i].x)) + 1.0F; },
        [&](uint32_t i, uint32_t j) { return FreeformDirectionalPairWeight(data, inputs, i, j, x, y); },
        [](float h) { return h <= 0; });
}

void ComputeBlend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights,
                                            BlendTreeWorkspace& workspace, float x, float y)
{
    const uint32_t n = LinkedCount(data.m_ChildPositionArray);
    if (weights == nullptr || n == 0 || n > workspace.m_Size)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Data();
    Vector2f* inputs = workspace.m_ChildInputArray;
    for (uint32_t i = 0; i < n; ++i)
        inputs[i] = Vector2f(x - p[i].x, y - p[i].y);
    BandWeights(
        data, weights, n, [](uint32_t) { return 1.0F; },
        [&](uint32_t i, uint32_t j) {
            if (j == i)
                return std::numeric_limits<float>::infinity();
            const uint32_t pair = j * n + i;
            return CartesianBand(inputs[i], data.m_ChildPairVectorArray[pair], data.m_ChildPairAvgMagInvArray[pair]);
        },
        [](float h) { return h < 0; });
}
} // namespace palvic
