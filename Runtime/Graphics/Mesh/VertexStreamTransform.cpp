/*
 * Packs the vertex channels that have a source address into one transformed, interleaved output.
 * TransformVertexStreams looks at which channels are present and either picks a kernel from
 * StreamTransformTable or hands over to the generic loop, which goes vertex by vertex and channel
 * by channel. The generic loop and GetTransformedVertexStride share one size table, so the caller
 * must supply vertexCount times that stride in bytes at out.
 */
#include "Runtime/Graphics/Mesh/VertexStreamTransform.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math.h"

namespace
{
// Indexed by channel number, so the entries must stay in channel order. Position, normal and first
// texture coordinates give 12 + 12 + 8 = 32 bytes per vertex.
const int kOutputSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

bool Has(const VertexStreamSources& sources, int channel)
{
    return sources.channels[channel].address != nullptr;
}
} // namespace

int GetTransformedVertexStride(const VertexStreamSources& sources)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (Has(sources, c))
            stride += kOutputSizes[c];
    }
    return stride;
}

void TransformVertexStreamsGeneric(const VertexStreamSources& sources, void* out, const Matrix4x4f& matrix, uint32_t vertexCount)
{
    Matrix3x3f rotation(matrix);
    const float axisLength = std::sqrt(matrix[0] * matrix[0] + matrix[1] * matrix[1] + matrix[2] * matrix[2]);
    // A uniform scale of 2 gives an x axis of length 2, and multiplying by 0.5 brings directions
    // back to their old length. A nearly zero axis skips this, which avoids dividing by zero.
    if (axisLength > 1e-6F)
    {
        const float inverse = 1.0F / axisLength;
        for (int i = 0; i < 9; ++i)
            rotation.GetPtr()[i] *= inverse;
    }
    auto* write = static_cast<uint8_t*>(out);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!Has(sources, c))
                continue;
            const uint8_t* in = &sources.channels[c][v];
            switch (c)
            {
            case kShaderChannelVertex:
            case kShaderChannelNormal:
            {
                Vector3f value;
                std::memcpy(&value, in, sizeof(value));
                value = c == kShaderChannelVertex ? matrix.MultiplyPoint3(value) : rotation.MultiplyVector3(value);
                std::memcpy(write, &value, sizeof(value));
                break;
            }
            case kShaderChannelTangent:
            {
                float tangent[4];
                std::memcpy(tangent, in, sizeof(tangent));
                // Only xyz is a direction to rotate; the fourth component passes through
                // unchanged.
                const Vector3f xyz = rotation.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
                const float result[4] = {xyz.x, xyz.y, xyz.z, tangent[3]};
                std::memcpy(write, result, sizeof(result));
                break;
            }
            default:
                std::memcpy(write, in, static_cast<size_t>(kOutputSizes[c]));
                break;
            }
            write += kOutputSizes[c];
        }
    }
}

void TransformVertexStreams(const VertexStreamSources& sources, void* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                            bool multiStream)
{
    const bool normal = Has(sources, kShaderChannelNormal);
    const bool tangent = Has(sources, kShaderChannelTangent);
    const bool colour = Has(sources, kShaderChannelColor);
    const bool uv0 = Has(sources, kShaderChannelTexCoord0);
    const bool uv1 = Has(sources, kShaderChannelTexCoord1);
    // A kernel gets a single stride, so its sources must share a stream. A tangent without a
    // normal would select the position-only row and be lost. Colour with only the second set would
    // give index 1 + 2 = 3, the same as colour with the first set.
    if (multiStream || (tangent && !normal) || (colour && uv1 && !uv0) || !Has(sources, kShaderChannelVertex))
    {
        TransformVertexStreamsGeneric(sources, out, matrix, vertexCount);
        return;
    }
    const int extras = (colour ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0);
    const int row = !normal ? kStreamTransformPosition : !tangent ? kStreamTransformPositionNormal : kStreamTransformPositionNormalTangent;
    const int firstExtra = colour ? kShaderChannelColor : uv0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
    const StridedPointer<const uint8_t>& position = sources.channels[kShaderChannelVertex];
    const uint8_t* extra = extras != 0 ? sources.channels[firstExtra].address : nullptr;
    const uint8_t* tangents = tangent ? sources.channels[kShaderChannelTangent].address : nullptr;
    // The end address is one stride past the last vertex, so a count of zero gives an empty range.
    // Widening the count first keeps the product from wrapping at 32 bits.
    StreamTransformTable[row][extras](position.address, position.address + static_cast<size_t>(vertexCount) * position.stride, extra,
                                      matrix, out, static_cast<int>(position.stride), tangents);
}
