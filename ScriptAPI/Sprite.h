#pragma once
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
// OrvelEngine.Sprite: a rectangle of a texture drawn as 2D geometry.
class Sprite : public Object
{
public:
    // World-space box of the sprite at the origin (z half-extent 0.1).
    Bounds get_bounds();
    // Its rectangle in the source texture, in pixels.
    Rect get_rect();
    // Its rectangle in the texture it draws from; a tightly packed sprite
    // has none and raises OrvelException.
    Rect get_textureRect();
    // Nine-slice border in pixels: left, bottom, right, top.
    Vector4 get_border();
    float get_pixelsPerUnit();
    Ref<Texture> get_texture();

    static void INTERNAL_get_bounds(Ref<Sprite> self, Bounds& value);
    static void INTERNAL_get_rect(Ref<Sprite> self, Rect& value);
    static void INTERNAL_get_textureRect(Ref<Sprite> self, Rect& value);
    static void INTERNAL_get_border(Ref<Sprite> self, Vector4& value);
};

namespace Sprites
{
// OrvelEngine.Sprites.DataUtility: the figures the UI builds sprite meshes
// from. Without a texture both UV rectangles are (0, 0, 1, 1).
class DataUtility : public System::Object
{
public:
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    static Vector4 GetPadding(Ref<Sprite> sprite);
    // Border left + right, bottom + top.
    static Vector2 GetMinSize(Ref<Sprite> sprite);
    static void Internal_GetMinSize(Ref<Sprite> sprite, Vector2& output);
};
} // namespace Sprites

// Sprite and Sprites.DataUtility (after Object and Texture).
void RegisterSpriteClasses(Durnex::Image* image);
} // namespace OrvelEngine
