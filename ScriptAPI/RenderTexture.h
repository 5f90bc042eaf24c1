#pragma once
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.Texture and OrvelEngine.RenderTexture as a camera names its
// target; scripts reach nothing of them here beyond the members of Object.
class Texture : public Object
{
};

class RenderTexture : public Texture
{
};
} // namespace OrvelEngine
