// Blend-shape weights turned into frame factors, and the weighted frame
// offsets added to interleaved vertices.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"

namespace
{
const float kNegligibleFactor = 0.0001F;

void AddScaled(uint8_t* at, const Vector3f& delta, float factor)
{
    // Copied through memcpy because the byte offsets and stride do not promise float alignment.
    float value[3];
    std::memcpy(value, at, sizeof(value));
    value[0] += delta.x * factor;
    value[1] += delta.y * factor;
    value[2] += delta.z * factor;
    std::memcpy(at, value, sizeof(value));
}
} // namespace

// Picks at most two frames and returns how many entries of out it wrote. With full weights 50 and
// 100, weight 25 gives frame 0 at 0.5, weight 75 gives both frames at 0.5, and weight 120 gives
// frame 1 at 1.
int ComputeBlendShapeFrameFactors(float weight, const float* fullWeights, int frameCount, BlendShapeFrameFactor out[2])
{
    if (frameCount <= 0 || fullWeights == nullptr)
        return 0;
    BlendShapeFrameFactor candidates[2];
    int count = 0;
    // Below the first full weight the factor ramps up from zero. A single frame also lands here
    // and can exceed 1, which the cap below cuts. A full weight of zero gives 1 instead of a
    // division by zero.
    if (weight < fullWeights[0] || frameCount == 1)
        candidates[count++] = {0, fullWeights[0] != 0.0F ? weight / fullWeights[0] : 1.0F};
    else
    {
        // Frames after the first whose full weight the weight has passed.
        int passed = 0;
        // Strictly less, so a weight equal to frame 1's full weight stays in the first span with t
        // = 1, and frame 0's zero factor is dropped below.
        while (passed < frameCount - 1 && fullWeights[passed + 1] < weight)
            ++passed;
        if (passed < frameCount - 1)
        {
            const float span = fullWeights[passed + 1] - fullWeights[passed];
            // Equal neighbouring full weights would divide by zero; the later frame then counts in
            // full.
            const float t = span > 0.0F ? (weight - fullWeights[passed]) / span : 1.0F;
            candidates[count++] = {passed, 1.0F - t};
            candidates[count++] = {passed + 1, t};
        }
        else
            candidates[count++] = {frameCount - 1, 1.0F};
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // Not-a-number factors (full weights from damaged data) count as negligible.
        if (!(candidates[i].factor > kNegligibleFactor))
            continue;
        out[kept].frame = candidates[i].frame;
        out[kept].factor = std::min(candidates[i].factor, 1.0F);
        ++kept;
    }
    return kept;
}

// Adds to the vertices in place, so offsets of several channels sum up and a second call on the
// same buffer would add them again. The position sits at the start of the vertex; normals and
// tangents are not renormalised here.
void ApplyBlendShapes(const BlendShapeData& shapes, const float* weights, int channelCount, uint8_t* vertices, int stride,
                      int vertexCount, int normalOffset, int tangentOffset, bool hasNormals, bool hasTangents)
{
    const int channels = std::min(channelCount, static_cast<int>(shapes.channels.size()));
    for (int c = 0; c < channels; ++c)
    {
        const float weight = weights[c];
        if (!(weight > kNegligibleFactor))
            continue;
        const MeshBlendShapeChannel& channel = shapes.channels[static_cast<size_t>(c)];
        // Frames outside the arrays are left out rather than read past the end.
        if (channel.frameIndex < 0 || channel.frameCount <= 0 ||
            static_cast<size_t>(channel.frameIndex) + static_cast<size_t>(channel.frameCount) > shapes.shapes.size() ||
            static_cast<size_t>(channel.frameIndex) + static_cast<size_t>(channel.frameCount) > shapes.fullWeights.size())
            continue;
        // From here the channel's whole frame range lies inside both arrays, so the pointer and
        // frame index below need no further check.
        BlendShapeFrameFactor factors[2];
        const int count = ComputeBlendShapeFrameFactors(weight, &shapes.fullWeights[static_cast<size_t>(channel.frameIndex)],
                                                        channel.frameCount, factors);
        for (int f = 0; f < count; ++f)
        {
            const MeshBlendShape& frame = shapes.shapes[static_cast<size_t>(channel.frameIndex + factors[f].frame)];
            const float factor = factors[f].factor;
            const bool normals = hasNormals && frame.hasNormals;
            const bool tangents = hasTangents && frame.hasNormals && frame.hasTangents;
            // Clamped to the shared offset array; a frame starting past its end runs no iteration.
            const size_t end = std::min(static_cast<size_t>(frame.firstVertex) + frame.vertexCount, shapes.vertices.size());
            for (size_t d = frame.firstVertex; d < end; ++d)
            {
                const BlendShapeVertex& delta = shapes.vertices[d];
                if (delta.index >= static_cast<uint32_t>(vertexCount))
                    continue;
                uint8_t* vertex = vertices + static_cast<size_t>(delta.index) * static_cast<size_t>(stride);
                AddScaled(vertex, delta.vertex, factor);
                if (normals)
                    AddScaled(vertex + normalOffset, delta.normal, factor);
                if (tangents)
                    AddScaled(vertex + tangentOffset, delta.tangent, factor);
            }
        }
    }
}
