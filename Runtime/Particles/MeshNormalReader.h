#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

// The normal channel in whichever form the mesh keeps it: floats, or the
// halves and bytes of stream-compressed meshes (decoded as the vertex data
// widens them). Absent for any other form or fewer than three components.
class MeshNormalReader
{
public:
    MeshNormalReader() = default;

    explicit MeshNormalReader(const VertexData& data)
    {
        if (data.GetDataPtr() == nullptr || !data.HasChannel(kShaderChannelNormal))
            return;
        const ChannelInfo& channel = data.GetChannel(kShaderChannelNormal);
        if (channel.dimension < 3 || (channel.format != kVertexFormatFloat && channel.format != kVertexFormatHalf &&
                                      channel.format != kVertexFormatByte))
            return;
        const StridedPointer<uint8_t> pointer = data.ChannelPointer<uint8_t>(kShaderChannelNormal);
        m_Pointer.address = pointer.address;
        m_Pointer.stride = pointer.stride;
        m_Format = channel.format;
    }

    explicit operator bool() const { return static_cast<bool>(m_Pointer); }

    Vector3f operator[](size_t v) const
    {
        const uint8_t* in = &m_Pointer[v];
        if (m_Format == kVertexFormatFloat)
        {
            Vector3f n;
            std::memcpy(&n.x, in, sizeof(float));
            std::memcpy(&n.y, in + 4, sizeof(float));
            std::memcpy(&n.z, in + 8, sizeof(float));
            return n;
        }
        if (m_Format == kVertexFormatHalf)
        {
            uint16_t h[3];
            std::memcpy(h, in, sizeof(h));
            return Vector3f(HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2]));
        }
        const auto unpack = [](uint8_t b) { return static_cast<float>(b) / 255.0F * 2.0F - 1.0F; };
        return Vector3f(unpack(in[0]), unpack(in[1]), unpack(in[2]));
    }

private:
    StridedPointer<const uint8_t> m_Pointer;
    uint8_t m_Format = kVertexFormatFloat;
};
