/*
 * Passes a font's queries to the engine through script calls and keeps the static list of handlers
 * told about rebuilt font textures. When the engine reports a rebuild, the static handlers run
 * first and the font's own callback after them.
 */
#include "ScriptAPI/Font.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
typedef System::Object* ObjectPtr;
} // namespace

namespace FontCalls
{
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_GetMaterial("OrvelEngine.Font::get_material()");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr, char16_t)> s_HasCharacter("OrvelEngine.Font::HasCharacter(System.Char)");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_GetDynamic("OrvelEngine.Font::get_dynamic()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetFontSize("OrvelEngine.Font::get_fontSize()");
} // namespace FontCalls

Ref<Font::TextureRebuiltHandler> Font::s_TextureRebuilt;

Ref<Material> Font::get_material() { return Ref<Material>(static_cast<Material*>(FontCalls::s_GetMaterial(this))); }
bool Font::HasCharacter(char16_t character) { return FontCalls::s_HasCharacter(this, character); }
bool Font::get_dynamic() { return FontCalls::s_GetDynamic(this); }
int32_t Font::get_fontSize() { return FontCalls::s_GetFontSize(this); }

void Font::add_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    // Combine hands back the joined handler instead of changing the old one, so the result has to
    // be stored again.
    s_TextureRebuilt = TextureRebuiltHandler::Combine(s_TextureRebuilt, handler);
}

void Font::remove_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    s_TextureRebuilt = TextureRebuiltHandler::Remove(s_TextureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    // The local reference holds the handlers being run. A handler that adds or removes one
    // replaces the static field, and that takes effect at the next rebuild.
    Ref<TextureRebuiltHandler> handlers = s_TextureRebuilt;
    if (handlers.Get() != nullptr)
        handlers->Invoke(font);
    // The listeners hear of a missing font before it raises.
    if (font.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // Read after the static handlers have run, so a callback that one of them sets on this font is
    // invoked for the same rebuild.
    Ref<FontRebuildCallback> callback = font->m_FontTextureRebuildCallback;
    if (callback.Get() != nullptr)
        callback->Invoke();
}

void RegisterFontClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The returned class is dropped. The call stands ahead of the builder because a field below
    // has this delegate type.
    ClassOf<FontRebuildCallback>();
    ClassBuilder<Font>(image, "OrvelEngine", "Font")
        .Parent<Object>()
        .StaticField("s_TextureRebuilt", &Font::s_TextureRebuilt, {.flags = kFieldPrivate})
        .Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, {.flags = kFieldPrivate})
        .Method<&Font::get_material>("get_material")
        .Method<&Font::HasCharacter>("HasCharacter")
        .Method<&Font::get_dynamic>("get_dynamic")
        .Method<&Font::get_fontSize>("get_fontSize")
        .Method<&Font::add_textureRebuilt>("add_textureRebuilt")
        .Method<&Font::remove_textureRebuilt>("remove_textureRebuilt")
        .Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
