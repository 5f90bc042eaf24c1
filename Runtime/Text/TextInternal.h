#pragma once
// What the text code of this module (the layout builder and cache, the text
// generator and text meshes) shares.
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Text/Font.h"

// The hide flags of the meshes the text code makes for itself: hidden and
// never saved (HideAndDontSave).
constexpr int kTextMeshHideFlags = 13;

// Halves round up: pixel-correct positions and sizes.
inline float RoundHalfUp(float value)
{
    return std::floor(value + 0.5F);
}

// The built-in default font (FindBuiltinDefaultFont), looked up again only when
// the font `cachedFont` names is gone. `cachedFont` is the caller's own slot,
// 0 until the first lookup.
inline Font* BuiltinDefaultFontCachedIn(InstanceID& cachedFont)
{
    if (cachedFont != 0)
    {
        if (Font* font = PPtr<Font>(cachedFont).Get())
            return font;
    }
    Font* font = FindBuiltinDefaultFont();
    cachedFont = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}
