/*
 * Keeps the map from vertex inputs to the mesh channels that feed them, and turns channel names
 * into channel values. Bind and Unbind also maintain a flag telling whether the bound pairs are
 * the natural ones.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include <cstring>

namespace
{
// The order matters: a name's position here is returned as its channel value.
const char* const kChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};

// The input each channel feeds when nothing is remapped (the tangent travels
// in texture coordinates 2).
const VertexComponent kNaturalTarget[kShaderChannelCount] = {
    kVertexCompVertex, kVertexCompNormal, kVertexCompColor, kVertexCompTexCoord0, kVertexCompTexCoord1, kVertexCompTexCoord2,
};

bool IsNaturalPair(int source, int target)
{
    return source >= 0 && source < kShaderChannelCount && kNaturalTarget[source] == target;
}
} // namespace

// Ignores the case of ASCII letters, so "TexCoord1" finds TEXCOORD1. Names of 32 or more
// characters are rejected, as they would not fit the buffer with their terminator.
ShaderChannel ShaderChannelFromName(const char* name)
{
    char upper[32];
    size_t length = std::strlen(name);
    if (length >= sizeof(upper))
        return kShaderChannelNone;
    for (size_t i = 0; i <= length; ++i)
    {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (std::strcmp(upper, kChannelNames[i]) == 0)
            return static_cast<ShaderChannel>(i);
    }
    return kShaderChannelNone;
}

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0), m_DirectlyWired(true)
{
    // 0xFF marks an input with no channel; Unbind tests for it and operator== compares these bytes
    // directly.
    std::memset(m_Channels, 0xFF, sizeof(m_Channels));
}

void ChannelAssigns::Bind(ShaderChannel source, VertexComponent target)
{
    // An unknown channel name (-1) or input binds nothing.
    if (source < 0 || source >= kShaderChannelCount || target < 0 || target >= kVertexCompCount)
        return;
    if (target != kVertexCompNone)
    {
        m_Channels[target] = static_cast<uint8_t>(source);
        m_TargetMap |= 1u << target;
    }
    m_SourceMap |= 1u << source;
    // One unnatural pair clears the flag, and later natural ones do not set it again.
    if (m_DirectlyWired)
        m_DirectlyWired = IsNaturalPair(source, target);
}

void ChannelAssigns::Unbind(VertexComponent target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = 0xFF;
    // Worked out afresh from the remaining inputs, since the one just removed may have been the
    // only unnatural pair.
    m_DirectlyWired = true;
    for (int t = 0; t < kVertexCompCount; ++t)
    {
        if (m_Channels[t] != 0xFF && !IsNaturalPair(m_Channels[t], t))
        {
            m_DirectlyWired = false;
            break;
        }
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           std::memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}
