#pragma once
// A 4 x 4 RGBA texture whose left column is red and the rest green, point
// filtered and clamped: drawn with a one-texel left border, the red column
// keeps its size while the green middle stretches.
#include <cstdint>
#include <cstring>
#include "Runtime/Graphics/Texture2D.h"

inline bool FillRedColumnTestTexture(Texture2D& texture)
{
    if (!texture.InitTexture(4, 4, RGBA32, 0, 1))
        return false;
    for (int texel = 0; texel < 16; ++texel)
    {
        const bool left = texel % 4 == 0;
        const uint8_t rgba[4] = {static_cast<uint8_t>(left ? 255 : 0), static_cast<uint8_t>(left ? 0 : 255), 0, 255};
        std::memcpy(texture.GetRawImageData() + texel * 4, rgba, 4);
    }
    texture.SetFilterMode(0);
    texture.SetWrapMode(1);
    return true;
}
