#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace TestSupport
{
// Channel assignments that feed only the vertex position channel.
inline ChannelAssigns PositionAssigns()
{
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    return assigns;
}
} // namespace TestSupport
