#pragma once
// A bitmap font read from the text form of a BMFont descriptor (info,
// common, chars, char, kernings and kerning lines of key=value fields; page
// lines and other keys are ignored), plus the kit's own optional scale key
// on the info line. It answers the text mesh's questions: where a glyph
// lies, how far to advance, how much a pair kerns, how wide a string is and
// which characters the font can draw. Characters are UTF-16 code units, as
// script strings hold them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "TouchUI/Animation/BitmapFontChar.h"

namespace OrvelEngine
{
class TextAsset;
} // namespace OrvelEngine

class BitmapFont
{
public:
    // Reads the description at once; IsLoaded tells whether it could.
    explicit BitmapFont(OrvelEngine::TextAsset* asset);
    // Reads a description given as text; `assetName` names it in errors.
    BitmapFont(std::string_view description, const std::string& assetName);

    bool IsLoaded() const { return m_Loaded; }
    OrvelEngine::TextAsset* get_sourceAsset() const { return m_SourceAsset; }
    // The engine's instance id of the asset read (0 for text given directly).
    int32_t get_sourceInstanceId() const { return m_SourceInstanceId; }

    int32_t get_lineHeight() const { return m_LineHeight; }
    void set_lineHeight(int32_t value) { m_LineHeight = value; }
    int32_t get_baseline() const { return m_Baseline; }
    int32_t get_pixelSize() const { return m_PixelSize; }
    float get_sizeScale() const { return m_SizeScale; }
    void set_sizeScale(float value) { SetSizeScale(value); }
    int32_t get_textureWidth() const { return m_TextureWidth; }
    int32_t get_textureHeight() const { return m_TextureHeight; }
    const std::string& get_face() const { return m_Face; }
    int32_t get_kerningPairCount() const { return m_KerningPairCount; }
    // The table the character lines fill: the chars count plus one entries,
    // null where no line was read.
    const std::vector<std::unique_ptr<BitmapFontChar>>& get_glyphTable() const { return m_GlyphTable; }

    const BitmapFontChar* GetChar(int32_t c) const;
    bool ContainsChar(int32_t c) const { return GetChar(c) != nullptr; }

    float GetAdvance(int32_t c) const;
    float GetAdvance(int32_t previous, int32_t c) const;

    // The first character counts its glyph's width in texture pixels (not
    // its advance, and not scaled by the factor); each following one the
    // font has adds (advance + kerning after the one before) x factor.
    float GetWidth(std::u16string_view s) const { return GetWidth(s, 1.0F); }
    float GetWidth(std::u16string_view s, float factor) const;
    // The same over the characters from `start` to `end` (clamped to the
    // string); 0 when end < start or start is not in the string.
    float GetWidth(std::u16string_view s, int32_t start, int32_t end) const { return GetWidth(s, start, end, 1.0F); }
    float GetWidth(std::u16string_view s, int32_t start, int32_t end, float factor) const;

    // Keeps the characters the font has, and line feed, tab, #, [, ], (, )
    // and comma always (the text mesh's markup and layout need them). Null
    // gives "".
    std::u16string StripMissingCharacters(const char16_t* s) const;
    std::u16string StripMissingCharacters(std::u16string_view s) const;

    // Advances and kerning amounts become the file's times `s`.
    void SetSizeScale(float s);

    // Second names of four members (see TouchUI/KitAliases.h).
    const BitmapFontChar* GetGlyph(int32_t c) const { return GetChar(c); }
    bool HasGlyph(int32_t c) const { return ContainsChar(c); }
    float GetKerning(const BitmapFontChar* glyph, int32_t previous) const { return glyph != nullptr ? glyph->GetKerning(previous) : 0.0F; }
    std::u16string FilterDrawable(const char16_t* s) const { return StripMissingCharacters(s); }
    std::u16string FilterDrawable(std::u16string_view s) const { return StripMissingCharacters(s); }

private:
    bool Load(std::string_view text);
    int32_t IndexOf(int32_t c) const;
    void MapCode(int32_t c, int32_t index);

    OrvelEngine::TextAsset* m_SourceAsset = nullptr;
    int32_t m_SourceInstanceId = 0;
    std::string m_AssetName;
    bool m_Loaded = false;
    // Character code -> index in the glyph table: a direct table for the
    // common codes, a hash map for the rest.
    std::array<int32_t, 256> m_LowCodeToIndex;
    std::unordered_map<int32_t, int32_t> m_CodeToIndex;
    std::vector<std::unique_ptr<BitmapFontChar>> m_GlyphTable;
    int32_t m_LineHeight = 0;
    int32_t m_Baseline = 0;
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    std::string m_Face;
    int32_t m_PixelSize = 0;
    float m_SizeScale = 1.0F;
    int32_t m_KerningPairCount = 0;

    friend class BitmapFontReader;
};
