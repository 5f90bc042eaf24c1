/*
 * Gives scripts access to the properties of sprites and sprite renderers. Each body has SpriteOf
 * or SpriteRendererOf turn the script object into the native one, then forwards to a getter or
 * setter there; no state is kept in between. RegisterSpriteInternalCalls ties the bodies to the
 * names scripts call them by.
 */
#include "Runtime/Graphics/SpriteScriptCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/GraphicsScriptCallBinding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// A null or destroyed sprite raises the script null reference.
Sprite& SpriteOf(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Sprite>(self);
}

// Passes the same ComputeBounds arguments as SpriteRenderer::ComputeLocalBounds, so script and
// renderer start from the same box.
void Sprite_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    *bounds = SpriteOf(self).ComputeBounds(0.0F, 0.0F);
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* rect)
{
    *rect = SpriteOf(self).GetRect();
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return SpriteOf(self).GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    Texture2D* texture = SpriteOf(self).GetTexture();
    // A sprite whose texture is null reads as script null, and no script object is asked for.
    return texture != nullptr ? GetOrCreateScriptObject(texture) : nullptr;
}

// A tightly packed sprite has no rectangle in its texture: the caller's
// value is left as it was and the script gets the engine's exception.
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* rect)
{
    // Filled as a local and copied out only after the check, because the caller's rectangle must
    // not change on failure.
    Rectf textureRect;
    if (!SpriteOf(self).GetTextureRect(textureRect))
        ThrowOrvelException("%s", kSpriteNotRectanglePackedMessage);
    *rect = textureRect;
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* border)
{
    *border = SpriteOf(self).GetBorder();
}

// The three UV and padding calls return their Vector4f by value, while the border and minimum size
// are written through a pointer. The script declaration has to use the same form as the body.
Vector4f DataUtility_GetOuterUV(ScriptingObjectPtr sprite)
{
    return SpriteOf(sprite).GetOuterUV();
}

Vector4f DataUtility_GetInnerUV(ScriptingObjectPtr sprite)
{
    return SpriteOf(sprite).GetInnerUV();
}

Vector4f DataUtility_GetPadding(ScriptingObjectPtr sprite)
{
    return SpriteOf(sprite).GetPadding();
}

void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* size)
{
    *size = SpriteOf(sprite).GetMinSize();
}

// Raises the script exception as SpriteOf does, so the callers below use the reference without a
// null check.
SpriteRenderer& SpriteRendererOf(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<SpriteRenderer>(self);
}

ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    // A stored id that does not resolve to a sprite reads as null, just like no sprite at all.
    Sprite* sprite = SpriteRendererOf(self).GetSprite();
    return sprite != nullptr ? GetOrCreateScriptObject(sprite) : nullptr;
}

void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // Only the id is handed over, with script null as id 0. SetSprite returns early for an
    // unchanged id, so assigning the same sprite again recomputes nothing.
    SpriteRendererOf(self).SetSprite(sprite != nullptr ? GetScriptObjectInstanceId(sprite) : 0);
}

void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* color)
{
    *color = SpriteRendererOf(self).GetColor();
}

void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* color)
{
    // Stored as given. Conversion to linear space and packing wait until GetPackedColor at draw
    // time, so the colour getter returns exactly what was set.
    SpriteRendererOf(self).SetColor(*color);
}
} // namespace

void RegisterSpriteInternalCalls()
{
    // Scripts find a body by this string: renaming the C++ function does not affect them, changing
    // the string does.
    BindGraphicsScriptCall("OrvelEngine.Sprite::INTERNAL_get_bounds", &Sprite_INTERNAL_get_bounds);
    BindGraphicsScriptCall("OrvelEngine.Sprite::INTERNAL_get_rect", &Sprite_INTERNAL_get_rect);
    BindGraphicsScriptCall("OrvelEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    BindGraphicsScriptCall("OrvelEngine.Sprite::get_texture", &Sprite_get_texture);
    BindGraphicsScriptCall("OrvelEngine.Sprite::INTERNAL_get_textureRect", &Sprite_INTERNAL_get_textureRect);
    BindGraphicsScriptCall("OrvelEngine.Sprite::INTERNAL_get_border", &Sprite_INTERNAL_get_border);
    BindGraphicsScriptCall("OrvelEngine.Sprites.DataUtility::GetOuterUV", &DataUtility_GetOuterUV);
    BindGraphicsScriptCall("OrvelEngine.Sprites.DataUtility::GetInnerUV", &DataUtility_GetInnerUV);
    BindGraphicsScriptCall("OrvelEngine.Sprites.DataUtility::GetPadding", &DataUtility_GetPadding);
    BindGraphicsScriptCall("OrvelEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtility_Internal_GetMinSize);
    BindGraphicsScriptCall("OrvelEngine.SpriteRenderer::GetSprite_INTERNAL", &SpriteRenderer_GetSprite_INTERNAL);
    BindGraphicsScriptCall("OrvelEngine.SpriteRenderer::SetSprite_INTERNAL", &SpriteRenderer_SetSprite_INTERNAL);
    BindGraphicsScriptCall("OrvelEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRenderer_INTERNAL_get_color);
    BindGraphicsScriptCall("OrvelEngine.SpriteRenderer::INTERNAL_set_color", &SpriteRenderer_INTERNAL_set_color);
}
