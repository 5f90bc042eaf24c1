#pragma once
#include <cstdint>

// Mesh source channels; a channel mask has bit c for channel c.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
    kShaderChannelCount,
};

// Shader vertex inputs. Of a fixed type, so a number read from data that
// names no input is still a value the range checks can refuse.
enum VertexComponent : int
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    kVertexCompTexCoord = 4,
    kVertexCompTexCoord0 = 5,
    kVertexCompTexCoord1 = 6,
    kVertexCompTexCoord2 = 7,
    kVertexCompTexCoord3 = 8,
    kVertexCompTexCoord7 = 12,
    kVertexCompAttrib0 = 13,
    kVertexCompCount = 29,
};

// The channel of a name ("VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1", "TANGENT"), ignoring ASCII case; -1 when none matches.
ShaderChannel ShaderChannelFromName(const char* name);

// Which mesh channel feeds each shader vertex input.
class ChannelAssigns
{
public:
    ChannelAssigns();

    void Bind(ShaderChannel source, VertexComponent target);
    void Unbind(VertexComponent target);

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    // kShaderChannelNone when the input is unbound.
    ShaderChannel GetSourceForTarget(VertexComponent target) const
    {
        return m_Channels[target] == 0xFF ? kShaderChannelNone : static_cast<ShaderChannel>(m_Channels[target]);
    }
    // True while every bound input holds its natural channel.
    bool IsDirectlyWired() const { return m_DirectlyWired; }

    bool operator==(const ChannelAssigns& other) const;

private:
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    uint8_t m_Channels[kVertexCompCount];
    bool m_DirectlyWired;
};
