#include "Runtime/Graphics/SpriteScriptCalls.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Script values cross by address in the engine's own layout.
static_assert(sizeof(AABB) == 24, "script Bounds is centre and extents");
static_assert(sizeof(Rectf) == 16, "script Rect is x, y, width, height");
static_assert(sizeof(Vector4f) == 16, "script Vector4 is four floats");
static_assert(sizeof(Vector2f) == 8, "script Vector2 is two floats");

const Sprite& Self(ScriptingObjectPtr sprite)
{
    return *ScriptObjectToNativeOrThrow<Sprite>(sprite);
}

void Sprite_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    *bounds = Self(self).ComputeBounds(0.0F, 0.0F);
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* rect)
{
    *rect = Self(self).GetRect();
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return Self(self).GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    Texture2D* texture = Self(self).GetTexture();
    return texture != nullptr ? GetOrCreateScriptObject(texture) : nullptr;
}

// Tightly packed sprites have no rectangle of their own in the atlas: the
// caller's value stays as it was.
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* rect)
{
    const SpriteRenderData& data = Self(self).GetRenderData();
    if ((data.settingsRaw & (kSpritePacked | kSpritePackedRectangle)) == kSpritePacked)
        ThrowOrvelException("%s", kSpriteNotRectanglePackedMessage);
    *rect = data.textureRect;
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* border)
{
    *border = Self(self).GetBorder();
}

Vector4f DataUtility_GetOuterUV(ScriptingObjectPtr sprite)
{
    return Self(sprite).GetOuterUV();
}

Vector4f DataUtility_GetInnerUV(ScriptingObjectPtr sprite)
{
    return Self(sprite).GetInnerUV();
}

Vector4f DataUtility_GetPadding(ScriptingObjectPtr sprite)
{
    return Self(sprite).GetPadding();
}

void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* size)
{
    const Vector4f& border = Self(sprite).GetBorder();
    *size = Vector2f(border.x + border.z, border.y + border.w);
}

template<class Function>
void Bind(const char* name, Function* function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}
} // namespace

void RegisterSpriteScriptCalls()
{
    Bind("OrvelEngine.Sprite::INTERNAL_get_bounds", &Sprite_INTERNAL_get_bounds);
    Bind("OrvelEngine.Sprite::INTERNAL_get_rect", &Sprite_INTERNAL_get_rect);
    Bind("OrvelEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    Bind("OrvelEngine.Sprite::get_texture", &Sprite_get_texture);
    Bind("OrvelEngine.Sprite::INTERNAL_get_textureRect", &Sprite_INTERNAL_get_textureRect);
    Bind("OrvelEngine.Sprite::INTERNAL_get_border", &Sprite_INTERNAL_get_border);
    Bind("OrvelEngine.Sprites.DataUtility::GetOuterUV", &DataUtility_GetOuterUV);
    Bind("OrvelEngine.Sprites.DataUtility::GetInnerUV", &DataUtility_GetInnerUV);
    Bind("OrvelEngine.Sprites.DataUtility::GetPadding", &DataUtility_GetPadding);
    Bind("OrvelEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtility_Internal_GetMinSize);
}
