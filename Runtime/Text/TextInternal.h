#pragma once
// What the text code of this module (the layout builder and cache, the text
// generator and text meshes) shares.
#include <cmath>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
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

// A float setting read from a file that is infinite or NaN becomes the
// object's default, with an error naming the object: a NaN line height
// would otherwise lose every line after the first. The value is mended
// before the error, as a script log handler may destroy the object then;
// false when it did, and the caller touches nothing of it again.
inline bool ReplaceNonFiniteSetting(float& value, float replacement, const char* field, const Object& object)
{
    if (std::isfinite(value))
        return true;
    const std::string message = FormatString("%s %s is not a finite number (%g); %g is used instead.",
                                             object.GetClassName(), field, static_cast<double>(value),
                                             static_cast<double>(replacement));
    value = replacement;
    const ObjectLifeCheck life(object);
    ErrorStringObject(message, object.GetInstanceID());
    return life.IsAlive();
}
