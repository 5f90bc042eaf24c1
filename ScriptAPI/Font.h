#pragma once
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
namespace Detail
{
struct FontRebuildCallbackName : EngineDelegateNamespace
{
    static constexpr const char* kName = "FontRebuildCallback";
};
} // namespace Detail

// OrvelEngine.FontRebuildCallback: told that one font rebuilt its texture.
using FontRebuildCallback = Durnex::Delegate<void(), Detail::FontRebuildCallbackName>;

// OrvelEngine.Font: a font asset as scripts see it. A dynamic font that
// rebuilt its texture tells every handler of its static rebuild event, then
// its own rebuild callback.
class Font : public Object
{
public:
    using TextureRebuiltHandler = Durnex::Delegate<void(Ref<Font>)>;

    Ref<Material> get_material();
    bool HasCharacter(char16_t character);
    bool get_dynamic();
    int32_t get_fontSize();

    static void add_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    static void remove_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    // Called by the engine with the font whose texture was rebuilt.
    static void InvokeTextureRebuilt_Internal(Ref<Font> font);

    static Ref<TextureRebuiltHandler> s_TextureRebuilt;
    // Null unless set.
    Ref<FontRebuildCallback> m_FontTextureRebuildCallback;
};

void RegisterFontClass(Durnex::Image* image);
} // namespace OrvelEngine
