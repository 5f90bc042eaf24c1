#pragma once
// The engine started headless for the font fuzz entry points: texture and
// font classes registered, a null device active, textures of at most 1024
// pixels a side.
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"

namespace FontFuzz
{
inline void StartEngine()
{
    FuzzSupport::StartObjectModel({&Texture::RegisterClassCallbacks,
                                   &Texture2D::RegisterClassCallbacks,
                                   &Font::RegisterClassCallbacks});
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    GetGraphicsCaps().maxTextureSize = 1024;
}
} // namespace FontFuzz
