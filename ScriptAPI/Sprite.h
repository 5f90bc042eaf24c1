#pragma once
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
// OrvelEngine.Sprite: a rectangle of a texture drawn as 2D geometry. Every
// member is a script call on the engine sprite; a null or destroyed receiver
// raises the null-reference exception.
class Sprite : public Object
{
public:
    // Centre and extents in world units around the pivot (z extent 0.1).
    Bounds get_bounds();
    // The sprite's rectangle in its source texture, in pixels.
    Rect get_rect();
    float get_pixelsPerUnit();
    Ref<Texture2D> get_texture();
    // The rectangle the sprite occupies in its texture; a sprite packed
    // tightly into an atlas has none and raises OrvelEngine.OrvelException.
    Rect get_textureRect();
    // Nine-slice border: left, bottom, right, top in pixels.
    Vector4 get_border();
};

// OrvelEngine.SpriteRenderer: the renderer that draws one sprite, tinted by
// its colour.
class SpriteRenderer : public Renderer
{
public:
    // Null when it shows none; setting null clears it.
    Ref<Sprite> get_displayedSprite();
    void set_displayedSprite(Ref<Sprite> sprite);
    Color get_color();
    void set_color(Color color);
};

namespace Sprites
{
// OrvelEngine.Sprites.DataUtility: the texture coordinates and sizes that
// nine-slice drawing needs. A null sprite raises the null reference.
class DataUtility
{
public:
    // (min u, min v, max u, max v) of the whole sprite and of its inside.
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    // The trimmed margins: left, bottom, right, top in pixels.
    static Vector4 GetPadding(Ref<Sprite> sprite);
    // The border's width and height together.
    static Vector2 GetMinSize(Ref<Sprite> sprite);
};
} // namespace Sprites

// Sprite, SpriteRenderer and Sprites.DataUtility (after the texture, camera
// and renderer classes).
void RegisterSpriteClasses(Durnex::Image* image);
} // namespace OrvelEngine
