#pragma once
#include <cstdint>
#include "Runtime/Text/Font.h"

// The outcome of rasterising one glyph.
enum class GlyphRenderResult
{
    kRendered,
    // No face has the glyph, or FreeType failed: packed as an empty glyph.
    kFailed,
    // Larger than any texture the font may have: counts as not fitting and
    // is never rasterised.
    kTooLarge,
};

// The rasteriser of a dynamic font's glyphs: FreeType through Font::RenderGlyph
// unless replaced. Tests and benchmarks replace it to pack known rectangles;
// null puts FreeType back.
typedef GlyphRenderResult (*GlyphRasterizer)(Font& font, uint16_t character, int32_t size, int32_t style,
                                             RenderedGlyph& out);
void SetGlyphRasterizer(GlyphRasterizer rasterizer);

// FreeType's rasterising with the size check.
GlyphRenderResult RasterizeGlyphWithFreeType(Font& font, uint16_t character, int32_t size, int32_t style,
                                             RenderedGlyph& out);

// FreeType load flags of a rendering mode (0-3); others log "Unknown font
// rendering mode." and render without hinting.
int32_t FontRenderingModeToLoadFlags(int32_t mode);

// Character codes below 32 are never rendered.
inline bool IsRenderableCharacter(uint16_t character)
{
    return character >= 32;
}
