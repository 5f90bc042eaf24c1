#pragma once
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.Font: a font asset as scripts see it. A dynamic font that
// rebuilt its texture tells every handler of its static rebuild event.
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
};

void RegisterFontClass(Durnex::Image* image);
} // namespace OrvelEngine
