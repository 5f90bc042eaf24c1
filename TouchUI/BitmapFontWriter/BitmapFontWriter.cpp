/*
 * Turns a font file into a bitmap font: an atlas of glyph coverage plus a text descriptor that
 * tells where each glyph lies and how it is spaced. WriteBitmapFont does the work in memory,
 * loading glyphs through FreeType, packing them in rows and writing the descriptor from the packed
 * positions. SaveBitmapFont then puts that output on disk as a PNG and a .fnt file, so it needs an
 * output that WriteBitmapFont has filled. Failures come back as false with a message in the error
 * string, and a file that was opened but not finished is removed.
 */
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>

namespace
{
// A rendered glyph with its own copy of the pixels. The offsets, advance and size are known after
// rendering; x and y stay 0 until the packing loop places the glyph in the atlas.
struct PlacedGlyph
{
    uint32_t code = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t xOffset = 0, yOffset = 0, xAdvance = 0;
    std::vector<uint8_t> pixels;
};

// Lets unique_ptr release FreeType's handles on every early return of WriteBitmapFont.
struct LibraryCloser
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Doubles from 1 until the value fits: 65 gives 128, 64 stays 64, and 0 gives 1.
int32_t NextPowerOfTwo(int32_t value)
{
    int32_t result = 1;
    while (result < value)
        result *= 2;
    return result;
}

// One byte of coverage per pixel, rows from the top. Embedded and bitmap-only
// fonts hand over one-bit glyphs (eight pixels a byte), and a negative pitch
// means the rows are stored bottom up.
bool CopyCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& pixels)
{
    const bool oneBit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!oneBit && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return false;
    const size_t width = bitmap.width, rows = bitmap.rows;
    // The pitch is the byte distance between rows and can exceed the width because of padding, so
    // rows are stepped by its magnitude and not by the width.
    const size_t stride = static_cast<size_t>(bitmap.pitch < 0 ? -static_cast<long>(bitmap.pitch) : bitmap.pitch);
    pixels.assign(width * rows, 0);
    for (size_t row = 0; row < rows; ++row)
    {
        const unsigned char* line = bitmap.buffer + (bitmap.pitch < 0 ? rows - 1 - row : row) * stride;
        // The leftmost pixel is the highest bit of a one-bit row: column 10 is read from byte 1,
        // shifted right by 5. Set bits become 255, so both formats end up on the same 0 to 255
        // scale.
        for (size_t column = 0; column < width; ++column)
            pixels[row * width + column] = oneBit ? (((line[column / 8] >> (7 - column % 8)) & 1U) != 0 ? 255 : 0) : line[column];
    }
    return true;
}

// Only a regular file goes: a device the output was pointed at is not ours
// to delete.
void RemoveCutFile(const std::string& path)
{
    // The error_code overloads keep a failed lookup or removal from throwing; the caller already
    // has its own error to report.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
        std::filesystem::remove(path, ignored);
}

bool SaveDescriptor(const BitmapFontOutput& output, const std::string& path, std::string& error)
{
    std::ofstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        error = "cannot write " + path;
        return false;
    }
    file << output.descriptor;
    // The last bytes go out when the file closes, so only then is the write known to be whole.
    file.close();
    if (!file)
    {
        RemoveCutFile(path);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string FormatScale(float scale)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot, whatever global locale the program has
    // set.
    text.imbue(std::locale::classic());
    text << scale;
    return text.str();
}
} // namespace

bool WriteBitmapFont(const BitmapFontRequest& request, BitmapFontOutput& output, std::string& error)
{
    // Cleared first, and filled only after the last check that can fail, so a false return leaves
    // an empty output.
    output = BitmapFontOutput{};
    if (request.pixelSize <= 0 || request.textureWidth <= 0 || request.spacing < 0)
    {
        error = "the pixel size and texture width must be positive";
        return false;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        error = "FreeType could not start";
        return false;
    }
    // Declared before the face, so it is destroyed after it: FT_Done_FreeType also frees the
    // library's faces, and closing a face after that would free it twice.
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, request.fontPath.c_str(), 0, &rawFace) != 0)
    {
        error = "cannot read the font " + request.fontPath;
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, static_cast<FT_UInt>(request.pixelSize)) != 0)
    {
        error = "the font has no size " + std::to_string(request.pixelSize);
        return false;
    }

    std::vector<uint32_t> codes = request.characters;
    // With no characters requested, the printable ASCII codes 32 to 126 are taken.
    if (codes.empty())
        for (uint32_t c = 32; c < 127; ++c)
            codes.push_back(c);

    // FreeType's metrics are in 1/64 pixel, so the shift by 6 gives whole pixels: 1216 becomes 19.
    const int32_t baseline = static_cast<int32_t>(rawFace->size->metrics.ascender >> 6);
    const int32_t lineHeight = static_cast<int32_t>(rawFace->size->metrics.height >> 6);

    // Render every glyph, then pack them row by row (a shelf packer).
    std::vector<PlacedGlyph> glyphs;
    for (uint32_t code : codes)
    {
        const FT_UInt index = FT_Get_Char_Index(rawFace, code);
        // Index 0 means the font lacks the character. Such codes, and glyphs that fail to load,
        // are skipped without an error, so charCount can be lower than the number requested.
        if (index == 0 || FT_Load_Glyph(rawFace, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
            continue;
        const FT_GlyphSlot slot = rawFace->glyph;
        PlacedGlyph glyph;
        glyph.code = code;
        glyph.width = static_cast<int32_t>(slot->bitmap.width);
        glyph.height = static_cast<int32_t>(slot->bitmap.rows);
        glyph.xOffset = slot->bitmap_left;
        // Measured downwards from the top of the line to the top of the glyph: with a baseline of
        // 19 and a bitmap top of 14 it is 5. It is negative for a glyph that rises above the
        // ascender.
        glyph.yOffset = baseline - slot->bitmap_top;
        // Adding 32, half a pixel in 1/64 units, rounds to the nearest pixel: 608 (9.5 pixels)
        // gives 10.
        glyph.xAdvance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        // This guarantees that a glyph fits in an empty row, which the packing loop relies on, as
        // it does not check again after starting a new row.
        if (glyph.width > request.textureWidth - 2 * request.spacing)
        {
            error = "a glyph is wider than the texture";
            return false;
        }
        // The pixels must be copied now, because the next FT_Load_Glyph reuses the face's single
        // glyph slot.
        if (!CopyCoverage(slot->bitmap, glyph.pixels))
        {
            error = "a glyph of " + request.fontPath + " is in a pixel format the writer cannot read";
            return false;
        }
        glyphs.push_back(std::move(glyph));
    }

    int32_t penX = request.spacing, penY = request.spacing, rowHeight = 0;
    for (PlacedGlyph& glyph : glyphs)
    {
        // With a width of 64, spacing 1 and glyphs 20 wide, the pen goes 1, 22, 43; the third
        // glyph ends exactly at 64 with its spacing, and the fourth starts a new row.
        if (penX + glyph.width + request.spacing > request.textureWidth)
        {
            penX = request.spacing;
            penY += rowHeight + request.spacing;
            rowHeight = 0;
        }
        glyph.x = penX;
        glyph.y = penY;
        penX += glyph.width + request.spacing;
        rowHeight = std::max(rowHeight, glyph.height);
    }
    output.textureWidth = request.textureWidth;
    output.textureHeight = NextPowerOfTwo(penY + rowHeight + request.spacing);
    // Zero filled, so the spacing between glyphs stays fully transparent.
    output.atlas.assign(static_cast<size_t>(output.textureWidth) * static_cast<size_t>(output.textureHeight), 0);
    for (const PlacedGlyph& glyph : glyphs)
        for (int32_t row = 0; row < glyph.height; ++row)
            for (int32_t column = 0; column < glyph.width; ++column)
                output.atlas[static_cast<size_t>((glyph.y + row) * output.textureWidth + glyph.x + column)] =
                    glyph.pixels[static_cast<size_t>(row * glyph.width + column)];

    // Kerning pairs from the font's kerning table, in pixels.
    std::vector<std::string> kerningLines;
    if (FT_HAS_KERNING(rawFace))
        for (const PlacedGlyph& first : glyphs)
            for (const PlacedGlyph& second : glyphs)
            {
                FT_Vector delta{};
                if (FT_Get_Kerning(rawFace, FT_Get_Char_Index(rawFace, first.code), FT_Get_Char_Index(rawFace, second.code),
                                   FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                // The sign is taken out before rounding so that halves round away from zero both
                // ways: 32 gives 1 and -32 gives -1.
                const long amount = delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6);
                if (amount != 0)
                    kerningLines.push_back("kerning first=" + std::to_string(first.code) + " second=" + std::to_string(second.code) +
                                           " amount=" + std::to_string(amount));
            }

    std::ostringstream text;
    text.imbue(std::locale::classic());
    // A font may have no family name (null): the face is then left empty.
    text << "info face=\"" << (rawFace->family_name != nullptr ? rawFace->family_name : "") << "\" size=" << request.pixelSize
         << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << request.spacing << ","
         << request.spacing;
    // A scale of 0 means none was given, and the key is left out of the info line.
    if (request.kitScale != 0.0F)
        text << " " << kKitScaleKey << "=" << FormatScale(request.kitScale);
    text << "\n";
    text << "common lineHeight=" << lineHeight << " base=" << baseline << " scaleW=" << output.textureWidth << " scaleH=" << output.textureHeight
         << " pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4\n";
    text << "page id=0 file=\"" << request.pageFile << "\"\n";
    text << "chars count=" << glyphs.size() << "\n";
    for (const PlacedGlyph& glyph : glyphs)
        text << "char id=" << glyph.code << " x=" << glyph.x << " y=" << glyph.y << " width=" << glyph.width << " height=" << glyph.height
             << " xoffset=" << glyph.xOffset << " yoffset=" << glyph.yOffset << " xadvance=" << glyph.xAdvance << " page=0 chnl=15\n";
    text << "kernings count=" << kerningLines.size() << "\n";
    for (const std::string& line : kerningLines)
        text << line << "\n";

    output.descriptor = text.str();
    output.charCount = static_cast<int32_t>(glyphs.size());
    output.kerningCount = static_cast<int32_t>(kerningLines.size());
    return true;
}

bool SaveBitmapFontAtlas(const BitmapFontOutput& output, const std::string& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    // Made before setjmp: a write error jumps back past anything made after it.
    std::vector<uint8_t> row(static_cast<size_t>(output.textureWidth) * 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // With no error callback set, libpng reports a write error by jumping back to this setjmp with
    // a non-zero value, so this branch cleans up after failures in the png calls below as well.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        RemoveCutFile(path);
        error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(output.textureWidth), static_cast<png_uint_32>(output.textureHeight), 8,
                 PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < output.textureHeight; ++y)
    {
        for (int32_t x = 0; x < output.textureWidth; ++x)
        {
            // Every pixel is white and the coverage goes into alpha, so glyph edges blend without
            // a dark fringe and can be tinted.
            row[static_cast<size_t>(x) * 2] = 255;
            row[static_cast<size_t>(x) * 2 + 1] = output.atlas[static_cast<size_t>(y * output.textureWidth + x)];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(file) != 0)
    {
        RemoveCutFile(path);
        error = "cannot finish " + path;
        return false;
    }
    return true;
}

bool SaveBitmapFont(const BitmapFontOutput& output, const std::string& base, std::string& error)
{
    // The descriptor names its page by the request's pageFile, not by this path, so the two must
    // agree for a reader to find the atlas.
    const std::string atlas = base + ".png";
    if (!SaveBitmapFontAtlas(output, atlas, error))
        return false;
    if (!SaveDescriptor(output, base + ".fnt", error))
    {
        // The two files are only useful together, so the finished atlas goes too when the
        // descriptor fails.
        RemoveCutFile(atlas);
        return false;
    }
    return true;
}
