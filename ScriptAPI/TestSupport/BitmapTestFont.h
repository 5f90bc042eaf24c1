#pragma once
// A bitmap font for the text tests and benchmarks: size 16, printable ASCII
// characters advancing 10 pixels, lines 16 high, as the engine's font
// class and its script object.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Text/Font.h"
#include "ScriptAPI/Font.h"

inline Durnex::Ref<OrvelEngine::Font> MakeBitmapTestFont()
{
    auto& font = *static_cast<::Font*>(CreateObjectOfClass(::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font.ResetToDefaults();
    font.SetFontSize(16);
    font.SetLineSpacing(16.0F);
    font.SetAscent(12.0F);
    ::Font::CharacterInfos& records = font.GetCharacterRects();
    records.resize(128);
    for (int code = 32; code < 128; ++code)
    {
        CharacterInfo& record = records[static_cast<size_t>(code)];
        record.index = code;
        record.width = 10.0F;
        record.vert = Rectf(0.0F, 0.0F, 8.0F, -10.0F);
        record.uv = Rectf(0.0F, 0.0F, 0.1F, 0.1F);
    }
    font.AwakeAfterLoad(kAwakeFromCode);
    return Durnex::Ref<OrvelEngine::Font>(static_cast<OrvelEngine::Font*>(GetOrCreateScriptObject(&font)));
}
