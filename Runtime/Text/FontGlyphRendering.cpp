/*
 * Turns one character into a bitmap of one byte a pixel with FreeType. RenderGlyph picks a face,
 * from the font's own cache or the built-in font's, sets the size and any synthetic style on it,
 * loads and renders the glyph, and converts the bitmap where needed. Sizes are checked before
 * loading, before rendering and on the finished bitmap, so that an oversized request ends as
 * kTooLarge. RasterizeGlyphWithFreeType offers the same work as a free function.
 */
#include <algorithm>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/GlyphRasterizer.h"

namespace
{
constexpr ClassID kFontClassID = 128;

// Main thread only.
BuiltinFontFinder s_BuiltinFontFinder = nullptr;

FT_Fixed ToFixed(float value)
{
    // 16.16 fixed point: 1.25 becomes 81920.
    return static_cast<FT_Fixed>(value * 65536.0F);
}

// The largest side a glyph of this font may have: the largest texture it may get.
int64_t GlyphSideLimit()
{
    return std::min<int64_t>(Font::kMaxDynamicTextureSize, std::max(1, GetGraphicsCaps().maxTextureSize));
}

// The bitmap side a loaded outline will need, from its control box.
bool OutlineTooLarge(FT_GlyphSlot slot)
{
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The box is in 1/64 pixel, and 2 pixels allow for rounding at both edges: 640 units give 10 +
    // 2 = 12.
    const int64_t width = (static_cast<int64_t>(box.xMax) - box.xMin) / 64 + 2;
    const int64_t height = (static_cast<int64_t>(box.yMax) - box.yMin) / 64 + 2;
    const int64_t limit = GlyphSideLimit();
    return width > limit || height > limit;
}
} // namespace

void SetBuiltinFontFinder(BuiltinFontFinder finder)
{
    s_BuiltinFontFinder = finder;
}

Font* FindBuiltinDefaultFont()
{
    Object* builtin = s_BuiltinFontFinder != nullptr ? s_BuiltinFontFinder(kFontClassID, "Arial.ttf") : nullptr;
    return dynamic_cast<Font*>(builtin);
}

// The flags also carry the render mode, which RenderGlyph reads back from bits 16 to 19.
// FT_LOAD_TARGET_MONO sets it there; the other flags used here leave it 0, normal grey rendering.
int32_t FontRenderingModeToLoadFlags(int32_t mode)
{
    switch (mode)
    {
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        case 3: return FT_LOAD_NO_HINTING;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

// On success out.pixels points into the face's glyph slot or the shared scratch bitmap. The caller
// must not free it and must be done with it before the next glyph is rendered.
GlyphRenderResult Font::RenderGlyph(uint16_t character, int32_t size, int32_t style, RenderedGlyph& out)
{
    out = RenderedGlyph();
    if (size == 0)
        size = m_FontSize;
    FT_Face face = FindFaceForCharacter(m_FaceCache, m_FontNames, m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        Object* builtin = s_BuiltinFontFinder != nullptr ? s_BuiltinFontFinder(kFontClassID, "Arial.ttf") : nullptr;
        Font* builtinFont = dynamic_cast<Font*>(builtin);
        if (builtinFont == nullptr)
            return GlyphRenderResult::kFailed;
        // The second try keeps this font's names but uses the built-in font's face cache and
        // fallbacks.
        face = FindFaceForCharacter(builtinFont->GetFaceCache(), m_FontNames, builtinFont->GetFallbackFonts(), style,
                                    character);
        if (face == nullptr)
            return GlyphRenderResult::kFailed;
    }
    // A size from typed text may be anything: beyond the texture it cannot fit.
    if (size <= 0)
        return GlyphRenderResult::kFailed;
    if (size > GlyphSideLimit())
        return GlyphRenderResult::kTooLarge;

    // Synthetic styles for faces without the requested one.
    FT_Matrix transform;
    const bool syntheticBold = (style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    const bool syntheticItalic = (style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    transform.xx = ToFixed(syntheticBold ? 1.25F : 1.0F);
    transform.xy = ToFixed(syntheticItalic ? 0.25F : 0.0F);
    transform.yx = 0;
    transform.yy = ToFixed(1.0F);
    // The transform stays on the face, so it is set for plain glyphs too; otherwise an earlier
    // slant or widening would carry over. FT_Load_Glyph applies it.
    FT_Set_Transform(face, &transform, nullptr);
    // At 72 dpi a point is a pixel, so size 16 is passed as 1024 units of 1/64. Width 0 means the
    // same as the height.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) != 0)
        return GlyphRenderResult::kFailed;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    // Index 0 is the face's missing-glyph entry, not a real match.
    if (glyphIndex == 0)
        return GlyphRenderResult::kFailed;
    const int32_t loadFlags = FontRenderingModeToLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return GlyphRenderResult::kFailed;
    FT_GlyphSlot slot = face->glyph;
    if (OutlineTooLarge(slot))
        return GlyphRenderResult::kTooLarge;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15)) != 0)
        return GlyphRenderResult::kFailed;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (static_cast<int64_t>(bitmap->width) > GlyphSideLimit() || static_cast<int64_t>(bitmap->rows) > GlyphSideLimit())
        return GlyphRenderResult::kTooLarge;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->pitch < 0)
    {
        FT_Bitmap* scratch = GetFreeTypeScratchBitmap();
        if (FT_Bitmap_Convert(GetFreeTypeLibrary(), bitmap, scratch, 4) != 0)
            return GlyphRenderResult::kFailed;
        if (scratch->num_grays != 256 && scratch->num_grays > 1)
        {
            // Stretches the grey levels to 0..255: with two levels, 1 becomes 255. A single level
            // is excluded above, as it would divide by zero.
            const float scale = 1.0F / static_cast<float>(scratch->num_grays - 1);
            const size_t bytes = static_cast<size_t>(scratch->rows) * static_cast<size_t>(std::abs(scratch->pitch));
            for (size_t i = 0; i < bytes; ++i)
                scratch->buffer[i] = static_cast<unsigned char>(static_cast<int>(scratch->buffer[i] * scale * 255.0F));
        }
        bitmap = scratch;
    }
    out.width = bitmap->width;
    out.rows = bitmap->rows;
    out.pitch = static_cast<uint32_t>(std::abs(bitmap->pitch));
    // bitmap_top counts upwards from the baseline; taking off the ascent measures it from the top
    // of the line instead. The negative height runs downwards from there.
    out.vert = Rectf(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - m_Ascent,
                     static_cast<float>(bitmap->width), -static_cast<float>(bitmap->rows));
    // Rounds 1/64 pixels to whole ones, halves upwards: 672 is 10.5 and gives 11.
    out.advance = std::floor(static_cast<float>(slot->advance.x) / 64.0F + 0.5F);
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return GlyphRenderResult::kRendered;
}

GlyphRenderResult RasterizeGlyphWithFreeType(Font& font, uint16_t character, int32_t size, int32_t style,
                                             RenderedGlyph& out)
{
    return font.RenderGlyph(character, size, style, out);
}
