#include "ScriptAPI/Sprite.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
ScriptCall<void(System::Object*, Bounds*)> s_GetBounds("OrvelEngine.Sprite::INTERNAL_get_bounds(OrvelEngine.Sprite,OrvelEngine.Bounds&)");
ScriptCall<void(System::Object*, Rect*)> s_GetRect("OrvelEngine.Sprite::INTERNAL_get_rect(OrvelEngine.Sprite,OrvelEngine.Rect&)");
ScriptCall<void(System::Object*, Rect*)> s_GetTextureRect(
    "OrvelEngine.Sprite::INTERNAL_get_textureRect(OrvelEngine.Sprite,OrvelEngine.Rect&)");
ScriptCall<void(System::Object*, Vector4*)> s_GetBorder("OrvelEngine.Sprite::INTERNAL_get_border(OrvelEngine.Sprite,OrvelEngine.Vector4&)");
ScriptCall<float(System::Object*)> s_GetPixelsPerUnit("OrvelEngine.Sprite::get_pixelsPerUnit()");
ScriptCall<System::Object*(System::Object*)> s_GetTexture("OrvelEngine.Sprite::get_texture()");
ScriptCall<Vector4(System::Object*)> s_GetOuterUV("OrvelEngine.Sprites.DataUtility::GetOuterUV(OrvelEngine.Sprite)");
ScriptCall<Vector4(System::Object*)> s_GetInnerUV("OrvelEngine.Sprites.DataUtility::GetInnerUV(OrvelEngine.Sprite)");
ScriptCall<Vector4(System::Object*)> s_GetPadding("OrvelEngine.Sprites.DataUtility::GetPadding(OrvelEngine.Sprite)");
ScriptCall<void(System::Object*, Vector2*)> s_GetMinSize(
    "OrvelEngine.Sprites.DataUtility::Internal_GetMinSize(OrvelEngine.Sprite,OrvelEngine.Vector2&)");

// The by-value getters hand the call a zeroed local and return it.
template<class Value>
Value Zeroed()
{
    Value value;
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
    return value;
}
} // namespace

void Sprite::INTERNAL_get_bounds(Ref<Sprite> self, Bounds& value) { s_GetBounds(self.Get(), &value); }
void Sprite::INTERNAL_get_rect(Ref<Sprite> self, Rect& value) { s_GetRect(self.Get(), &value); }
void Sprite::INTERNAL_get_textureRect(Ref<Sprite> self, Rect& value) { s_GetTextureRect(self.Get(), &value); }
void Sprite::INTERNAL_get_border(Ref<Sprite> self, Vector4& value) { s_GetBorder(self.Get(), &value); }

Bounds Sprite::get_bounds()
{
    Bounds value = Zeroed<Bounds>();
    INTERNAL_get_bounds(Ref<Sprite>(this), value);
    return value;
}
Rect Sprite::get_rect()
{
    Rect value = Zeroed<Rect>();
    INTERNAL_get_rect(Ref<Sprite>(this), value);
    return value;
}
Rect Sprite::get_textureRect()
{
    Rect value = Zeroed<Rect>();
    INTERNAL_get_textureRect(Ref<Sprite>(this), value);
    return value;
}
Vector4 Sprite::get_border()
{
    Vector4 value = Zeroed<Vector4>();
    INTERNAL_get_border(Ref<Sprite>(this), value);
    return value;
}
float Sprite::get_pixelsPerUnit() { return s_GetPixelsPerUnit(this); }
Ref<Texture> Sprite::get_texture() { return Ref<Texture>(static_cast<Texture*>(s_GetTexture(this))); }

namespace Sprites
{
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite) { return s_GetOuterUV(sprite.Get()); }
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite) { return s_GetInnerUV(sprite.Get()); }
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite) { return s_GetPadding(sprite.Get()); }
void DataUtility::Internal_GetMinSize(Ref<Sprite> sprite, Vector2& output) { s_GetMinSize(sprite.Get(), &output); }
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    Vector2 value = Zeroed<Vector2>();
    Internal_GetMinSize(sprite, value);
    return value;
}
} // namespace Sprites

void RegisterSpriteClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<Sprite>(image, "OrvelEngine", "Sprite")
        .Parent<Object>()
        .Method<&Sprite::get_bounds>("get_bounds")
        .Method<&Sprite::get_rect>("get_rect")
        .Method<&Sprite::get_textureRect>("get_textureRect")
        .Method<&Sprite::get_border>("get_border")
        .Method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit")
        .Method<&Sprite::get_texture>("get_texture")
        .Method<&Sprite::INTERNAL_get_bounds>("INTERNAL_get_bounds", internal)
        .Method<&Sprite::INTERNAL_get_rect>("INTERNAL_get_rect", internal)
        .Method<&Sprite::INTERNAL_get_textureRect>("INTERNAL_get_textureRect", internal)
        .Method<&Sprite::INTERNAL_get_border>("INTERNAL_get_border", internal)
        .Build();
    ClassBuilder<Sprites::DataUtility>(image, "OrvelEngine.Sprites", "DataUtility")
        .Method<&Sprites::DataUtility::GetOuterUV>("GetOuterUV")
        .Method<&Sprites::DataUtility::GetInnerUV>("GetInnerUV")
        .Method<&Sprites::DataUtility::GetPadding>("GetPadding")
        .Method<&Sprites::DataUtility::GetMinSize>("GetMinSize")
        .Method<&Sprites::DataUtility::Internal_GetMinSize>("Internal_GetMinSize", internal)
        .Build();
}
} // namespace OrvelEngine
