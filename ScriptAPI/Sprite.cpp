#include "ScriptAPI/Sprite.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace SpriteCalls
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Bounds*)> s_GetBounds("OrvelEngine.Sprite::INTERNAL_get_bounds(OrvelEngine.Sprite,OrvelEngine.Bounds&)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Rect*)> s_GetRect("OrvelEngine.Sprite::INTERNAL_get_rect(OrvelEngine.Sprite,OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*)> s_GetPixelsPerUnit("OrvelEngine.Sprite::get_pixelsPerUnit()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetTexture("OrvelEngine.Sprite::get_texture()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Rect*)> s_GetTextureRect(
    "OrvelEngine.Sprite::INTERNAL_get_textureRect(OrvelEngine.Sprite,OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Vector4*)> s_GetBorder("OrvelEngine.Sprite::INTERNAL_get_border(OrvelEngine.Sprite,OrvelEngine.Vector4&)");
SCRIPT_CALL_SLOT ScriptCall<Vector4(System::Object*)> s_GetOuterUV("OrvelEngine.Sprites.DataUtility::GetOuterUV(OrvelEngine.Sprite)");
SCRIPT_CALL_SLOT ScriptCall<Vector4(System::Object*)> s_GetInnerUV("OrvelEngine.Sprites.DataUtility::GetInnerUV(OrvelEngine.Sprite)");
SCRIPT_CALL_SLOT ScriptCall<Vector4(System::Object*)> s_GetPadding("OrvelEngine.Sprites.DataUtility::GetPadding(OrvelEngine.Sprite)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Vector2*)> s_GetMinSize(
    "OrvelEngine.Sprites.DataUtility::Internal_GetMinSize(OrvelEngine.Sprite,OrvelEngine.Vector2&)");

SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetDisplayedSprite("OrvelEngine.SpriteRenderer::GetSprite_INTERNAL()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetDisplayedSprite(
    "OrvelEngine.SpriteRenderer::SetSprite_INTERNAL(OrvelEngine.Sprite)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Color*)> s_GetColor(
    "OrvelEngine.SpriteRenderer::INTERNAL_get_color(OrvelEngine.SpriteRenderer,OrvelEngine.Color&)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Color*)> s_SetColor(
    "OrvelEngine.SpriteRenderer::INTERNAL_set_color(OrvelEngine.SpriteRenderer,OrvelEngine.Color&)");
} // namespace SpriteCalls

namespace
{
System::Object* AsObject(const Ref<Sprite>& sprite)
{
    return static_cast<System::Object*>(sprite.Get());
}
} // namespace

Bounds Sprite::get_bounds() { return CallValueGetter(SpriteCalls::s_GetBounds, static_cast<System::Object*>(this)); }
Rect Sprite::get_rect() { return CallValueGetter(SpriteCalls::s_GetRect, static_cast<System::Object*>(this)); }
float Sprite::get_pixelsPerUnit() { return SpriteCalls::s_GetPixelsPerUnit(this); }

Ref<Texture2D> Sprite::get_texture()
{
    return Ref<Texture2D>(static_cast<Texture2D*>(SpriteCalls::s_GetTexture(this)));
}

Rect Sprite::get_textureRect() { return CallValueGetter(SpriteCalls::s_GetTextureRect, static_cast<System::Object*>(this)); }
Vector4 Sprite::get_border() { return CallValueGetter(SpriteCalls::s_GetBorder, static_cast<System::Object*>(this)); }

Ref<Sprite> SpriteRenderer::get_displayedSprite()
{
    return Ref<Sprite>(static_cast<Sprite*>(SpriteCalls::s_GetDisplayedSprite(this)));
}
void SpriteRenderer::set_displayedSprite(Ref<Sprite> sprite) { SpriteCalls::s_SetDisplayedSprite(this, AsObject(sprite)); }
Color SpriteRenderer::get_color() { return CallValueGetter(SpriteCalls::s_GetColor, static_cast<System::Object*>(this)); }
void SpriteRenderer::set_color(Color color) { CallValueSetter(SpriteCalls::s_SetColor, static_cast<System::Object*>(this), color); }

namespace Sprites
{
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite) { return SpriteCalls::s_GetOuterUV(AsObject(sprite)); }
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite) { return SpriteCalls::s_GetInnerUV(AsObject(sprite)); }
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite) { return SpriteCalls::s_GetPadding(AsObject(sprite)); }
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite) { return CallValueGetter(SpriteCalls::s_GetMinSize, AsObject(sprite)); }
} // namespace Sprites

void RegisterSpriteClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Sprite>(image, "OrvelEngine", "Sprite")
        .Parent<Object>()
        .Method<&Sprite::get_bounds>("get_bounds")
        .Method<&Sprite::get_rect>("get_rect")
        .Method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit")
        .Method<&Sprite::get_texture>("get_texture")
        .Method<&Sprite::get_textureRect>("get_textureRect")
        .Method<&Sprite::get_border>("get_border")
        .Build();
    ClassBuilder<SpriteRenderer>(image, "OrvelEngine", "SpriteRenderer")
        .Parent<Renderer>()
        .Method<&SpriteRenderer::get_displayedSprite>("get_displayedSprite")
        .Method<&SpriteRenderer::set_displayedSprite>("set_displayedSprite")
        .Method<&SpriteRenderer::get_color>("get_color")
        .Method<&SpriteRenderer::set_color>("set_color")
        .Build();
    ClassBuilder<Sprites::DataUtility>(image, "OrvelEngine.Sprites", "DataUtility")
        .Method<&Sprites::DataUtility::GetOuterUV>("GetOuterUV")
        .Method<&Sprites::DataUtility::GetInnerUV>("GetInnerUV")
        .Method<&Sprites::DataUtility::GetPadding>("GetPadding")
        .Method<&Sprites::DataUtility::GetMinSize>("GetMinSize")
        .Build();
}
} // namespace OrvelEngine
