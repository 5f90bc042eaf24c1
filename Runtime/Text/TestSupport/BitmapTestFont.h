#pragma once
// A bitmap font whose metrics are easy to reason about. Every printable
// ASCII character advances 10 pixels and draws an 8 x 10 quad from the top
// of the line; 'W' advances 20, 'i' 5 and the space 2.5 (never rounded); the
// carriage return (13) has a glyph of its own. Line spacing 16 at the font's
// size 16, ascent 12.
#include "Runtime/Core/Math.h"
#include "Runtime/Text/Font.h"

namespace texttest
{
constexpr float kLineHeight = 16.0F;
constexpr float kAscent = 12.0F;

inline float AdvanceOf(char c)
{
    switch (c)
    {
        case 'W': return 20.0F;
        case 'i': return 5.0F;
        case ' ': return 2.5F;
        default: return 10.0F;
    }
}

// Fills a fresh font with those glyphs.
inline Font& FillBitmapTestFont(Font& font)
{
    font.SetFontSize(16);
    font.SetLineSpacing(kLineHeight);
    font.SetAscent(kAscent);
    font.SetKerning(1.0F);
    Font::CharacterInfos& records = font.GetCharacterRects();
    records.resize(128);
    for (int code = 0; code < 128; ++code)
    {
        CharacterInfo& record = records[static_cast<size_t>(code)];
        record.index = code;
        const bool drawn = code >= 32 || code == 13;
        record.width = drawn ? AdvanceOf(static_cast<char>(code)) : 0.0F;
        record.vert = drawn && code != ' ' ? Rectf(0.0F, 0.0F, 8.0F, -10.0F) : Rectf();
        record.uv = Rectf(static_cast<float>(code) / 128.0F, 0.0F, 1.0F / 128.0F, 1.0F);
    }
    font.RebuildCharacterCache();
    return font;
}
} // namespace texttest
