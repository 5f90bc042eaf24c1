#pragma once
// Bitmap fonts made from an outline font: FreeType renders each character
// unhinted at a pixel size, the glyphs are packed in rows into one alpha
// atlas, and a text descriptor (info, common, page, chars, char, kernings
// and kerning lines of key=value fields) tells where each glyph lies, how
// it sits on the baseline, how far it advances and how pairs kern.
#include <cstdint>
#include <string>
#include <vector>

struct BitmapFontRequest
{
    std::string fontPath;
    int32_t pixelSize = 32;
    // Character codes to render; empty = printable ASCII (32 to 126).
    std::vector<uint32_t> characters;
    int32_t textureWidth = 256;
    // Free pixels around each glyph in the atlas.
    int32_t spacing = 1;
    // The kit's own scale key written on the info line; 0 leaves it out.
    float kitScale = 0.0F;
    // File name the page line names.
    std::string pageFile = "font.png";
};

struct BitmapFontOutput
{
    std::string descriptor;
    // One byte of coverage per pixel, rows from the top.
    std::vector<uint8_t> atlas;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t charCount = 0;
    int32_t kerningCount = 0;
};

// The name the kit's bitmap font reads its optional scale from.
inline constexpr const char kKitScaleKey[] = "kitScale";

// Renders the font; false with `error` set when the font cannot be read.
bool WriteBitmapFont(const BitmapFontRequest& request, BitmapFontOutput& output, std::string& error);
// Saves the atlas as a grey-and-alpha PNG (white, coverage as alpha). A
// write that fails leaves no cut file at `path`.
bool SaveBitmapFontAtlas(const BitmapFontOutput& output, const std::string& path, std::string& error);
// Saves the atlas as <base>.png and the descriptor as <base>.fnt. When either
// fails, neither is left behind: half a font would read as a whole one.
bool SaveBitmapFont(const BitmapFontOutput& output, const std::string& base, std::string& error);
