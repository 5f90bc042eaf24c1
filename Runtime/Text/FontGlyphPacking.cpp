/*
 * Makes sure a dynamic font's texture holds the glyphs a text needs. RequestCharacters walks the
 * text with a FormatStack, and a glyph missing from the cache goes through RenderAndPackGlyph,
 * which rasterises it, finds room with PlaceInBlock, uploads the pixels and appends a record. The
 * texture is filled one square block at a time, with m_BlockCounter naming the block and m_Corners
 * and m_UsedRects describing what is taken inside it. When a glyph finds no room, the records are
 * dropped and the walk starts again, first at the same texture size, later in a grown one.
 */
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/FormatStack.h"
#include "Runtime/Text/GlyphRasterizer.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
const char* const kTextureTooLargeMessage =
    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. "
    "Try using less text or a smaller font size.";
// Zero buffers below this size live on the stack.
constexpr size_t kStackClearBytes = 2000;

// Main thread only.
int32_t s_RebuildNesting = 0;
// Null selects RasterizeGlyphWithFreeType.
GlyphRasterizer s_Rasterizer = nullptr;

// The smallest power of two not below the value; 0 for 0 or less. Sizes come
// from data and typed text, so the product is taken in 64 bits.
uint32_t NextPowerOfTwoAtLeast(int64_t value)
{
    if (value <= 0)
        return 0;
    uint64_t power = 1;
    // 8 * 13 = 104 gives 128, and 128 stays 128. The cap at 2^31 keeps the result within 32 bits.
    while (power < static_cast<uint64_t>(value) && power < (1ULL << 31))
        power <<= 1;
    return static_cast<uint32_t>(power);
}

// The texture's own colour space counts only when the project's is 1; otherwise 0 is passed.
int ColorSpaceForUpload(const Texture2D& texture)
{
    return ProjectColorSpace() == 1 ? texture.GetColorSpace() : 0;
}

void UploadGlyphPixels(Texture2D& texture, const uint8_t* pixels, int x, int y, int width, int height)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // Alpha8 is one byte a pixel, so the byte count is width * height and the rows must be tightly
    // packed.
    device->UploadTextureSubData2D(texture.GetTextureID(), pixels, width * height, 0, x, y, width, height, Alpha8,
                                   ColorSpaceForUpload(texture));
}

// Owned by one request: the characters of the rebuilt texture with their
// sizes and styles (-1: the format stack decides).
struct ExtendedRequest
{
    uint16_t* characters = nullptr;
    int32_t* sizes = nullptr;
    int32_t* styles = nullptr;
    // Frees the arrays on every way out of RequestCharacters, the early failures included.
    ~ExtendedRequest()
    {
        delete[] characters;
        delete[] sizes;
        delete[] styles;
    }
};

const std::vector<FormatChange>& NoFormatChanges()
{
    static const std::vector<FormatChange> none;
    return none;
}
} // namespace

// Must run before Top or Apply, as there is no entry to read at depth 0. RequestCharacters calls
// it again for each pass, so what the last pass left in m_Deeper is dropped first.
void FormatStack::Init(PackedColorRGBA color, int32_t size, int32_t style)
{
    m_Deeper.clear();
    Entry base;
    base.color = color;
    base.size = size;
    base.style = style;
    m_Inline[0] = base;
    m_Depth = 1;
}

void FormatStack::Apply(const FormatChange& change)
{
    if ((change.flags & FormatChange::kClosing) != 0)
    {
        // The base entry stays, whatever the list holds.
        if (m_Depth <= 1)
            return;
        // From the ninth entry on they live in m_Deeper: at depth 9 one is popped there, at depth
        // 8 lowering the count is enough.
        if (m_Depth > kInlineDepth)
            m_Deeper.pop_back();
        --m_Depth;
        return;
    }
    // A copy, not a reference, since push_back below may move the entries of m_Deeper. Styles add
    // up on the way in: italic inside bold gives 1 | 2 = 3, and the closing tag brings back 1.
    Entry entry = Top();
    if ((change.flags & FormatChange::kBold) != 0)
        entry.style |= 1;
    if ((change.flags & FormatChange::kItalic) != 0)
        entry.style |= 2;
    if ((change.flags & FormatChange::kColor) != 0)
        entry.color = change.color;
    if ((change.flags & FormatChange::kSize) != 0)
        entry.size = change.size;
    if ((change.flags & FormatChange::kMaterial) != 0)
        entry.materialIndex = change.materialIndex;
    if (m_Depth < kInlineDepth)
        m_Inline[m_Depth] = entry;
    else
        m_Deeper.push_back(entry);
    ++m_Depth;
}

void SetGlyphRasterizer(GlyphRasterizer rasterizer)
{
    s_Rasterizer = rasterizer;
}

bool Font::RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, int32_t style)
{
    return RequestCharacters(characters, count, size, style, NoFormatChanges());
}

// Each pass starts at the first character, because a reset also throws away the glyphs placed
// before the failing one. The first failure adds the characters used this frame and retries at the
// same size, as dropping stale glyphs may free enough room. Each later failure doubles one side,
// until everything fits or ResetGlyphTexture refuses the size.
bool Font::RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                             const std::vector<FormatChange>& formats)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.Get() == nullptr && !ResetGlyphTexture())
        return false;
    int32_t largestSize = 0;
    ExtendedRequest extended;
    const uint16_t* current = characters;
    int32_t currentCount = count;
    FormatStack stack;
    bool passDone = false;
    while (!passDone)
    {
        stack.Init(PackedColorRGBA(255, 255, 255, 255), size, style);
        size_t nextChange = 0;
        int32_t e = 0;
        passDone = true;
        // The format in force, normalised once per change rather than per character.
        int32_t stackSize = 0;
        int32_t stackStyle = 0;
        int32_t stackLookupSize = 0;
        bool formatChanged = true;
        while (e < currentCount)
        {
            // The characters of a tag are skipped, not rendered: start 3 and length 3 move e from
            // 3 to 6. A change that starts right there is applied in the same loop. The list must
            // be ordered by start.
            while (nextChange < formats.size() && formats[nextChange].start <= e)
            {
                stack.Apply(formats[nextChange]);
                e += std::max(0, formats[nextChange].length);
                ++nextChange;
                formatChanged = true;
            }
            if (e >= currentCount)
                break;
            if (formatChanged)
            {
                stackSize = stack.Top().size != 0 ? stack.Top().size : m_FontSize;
                stackStyle = stack.Top().style;
                // Records store the font's own size as 0, so a request for m_FontSize has to be
                // looked up as 0 to be found.
                stackLookupSize = stackSize == m_FontSize ? 0 : stackSize;
                largestSize = std::max(largestSize, stackSize);
                formatChanged = false;
            }
            int32_t glyphSize = stackSize;
            int32_t glyphStyle = stackStyle;
            int32_t lookupSize = stackLookupSize;
            // Appended characters bring the size and style of their old records and ignore the
            // stack.
            if (extended.sizes != nullptr && extended.sizes[e] != -1)
            {
                glyphSize = extended.sizes[e] != 0 ? extended.sizes[e] : m_FontSize;
                glyphStyle = extended.styles[e];
                lookupSize = glyphSize == m_FontSize ? 0 : glyphSize;
                largestSize = std::max(largestSize, glyphSize);
            }
            const uint16_t character = current[e];
            if (IsRenderableCharacter(character) && !IsNormalizedGlyphCached(character, lookupSize, glyphStyle) &&
                !RenderAndPackGlyph(character, glyphSize, glyphStyle))
            {
                if (extended.characters == nullptr)
                {
                    // Must come before ResetGlyphTexture, which clears the records read here.
                    // Texts that used these characters earlier in the frame need them in the new
                    // texture too.
                    extended.characters = AppendCharactersUsedThisFrame(current, currentCount, extended.sizes, extended.styles);
                    current = extended.characters;
                }
                else
                    GrowTexture(largestSize);
                if (!ResetGlyphTexture())
                    return false;
                passDone = false;
                break;
            }
            ++e;
        }
    }
    if (extended.characters == nullptr)
        return true;
    // The glyphs have moved, so layouts made before this point are out of date. If refreshing the
    // meshes causes another rebuild, the nested call still counts 1 after its decrement and leaves
    // the notice to the outermost call.
    ++s_RebuildNesting;
    TextLayoutCache::Clear();
    RefreshAllTextMeshes();
    --s_RebuildNesting;
    if (s_RebuildNesting == 0)
        InvokeTextureRebuilt();
    return true;
}

// Returns new arrays that the caller must delete[], and raises count to their length. With 5
// characters and 3 records used this frame they have 8 entries, the first 5 with size and style
// -1. A character that appears twice costs nothing more, as the second one is found in the cache.
uint16_t* Font::AppendCharactersUsedThisFrame(const uint16_t* characters, int32_t& count, int32_t*& sizes,
                                              int32_t*& styles)
{
    const int32_t frame = GetFontFrameCounter();
    int32_t used = 0;
    for (const CharacterInfo& record : m_CharacterRects)
    {
        if (record.lastUsedFrame == frame)
            ++used;
    }
    const size_t total = static_cast<size_t>(count) + static_cast<size_t>(used);
    uint16_t* extended = new uint16_t[total];
    sizes = new int32_t[total];
    styles = new int32_t[total];
    for (int32_t i = 0; i < count; ++i)
    {
        extended[i] = characters[i];
        sizes[i] = -1;
        styles[i] = -1;
    }
    size_t at = static_cast<size_t>(count);
    for (const CharacterInfo& record : m_CharacterRects)
    {
        if (record.lastUsedFrame != frame)
            continue;
        extended[at] = static_cast<uint16_t>(record.index);
        sizes[at] = record.size;
        styles[at] = record.style;
        ++at;
    }
    count = static_cast<int32_t>(total);
    return extended;
}

// Rectangles are half open, so two that share an edge do not overlap: one at x 0 with width 10
// leaves x 10 free.
bool Font::RectFitsInBlock(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    const int64_t block = m_BlockSize;
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + width > block || static_cast<int64_t>(y) + height > block)
        return false;
    for (const PackedRect& used : m_UsedRects)
    {
        if (x < used.x + used.width && used.x < x + width && y < used.y + used.height && used.y < y + height)
            return false;
    }
    return true;
}

// A fresh block has one candidate corner, its origin. m_SavedCorner must be set again here because
// clearing the set invalidates the old iterator.
void Font::ResetPacking()
{
    m_Corners.clear();
    m_UsedRects.clear();
    m_SavedCorner = m_Corners.insert(Corner{0, 0}).first;
}

// Tries the corners from m_SavedCorner to the end, then once more from the beginning; a failed
// search that began at the beginning has seen them all. x and y are written only on success.
bool Font::PlaceInBlock(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    for (;;)
    {
        for (auto corner = m_SavedCorner; corner != m_Corners.end(); ++corner)
        {
            if (!RectFitsInBlock(corner->x, corner->y, width, height))
                continue;
            x = corner->x;
            y = corner->y;
            // Slides the rectangle towards the origin, first in x and then in y, to close gaps
            // beside its neighbours.
            while (x > 0 && RectFitsInBlock(x - 1, y, width, height))
                --x;
            while (y > 0 && RectFitsInBlock(x, y - 1, width, height))
                --y;
            m_UsedRects.push_back(PackedRect{x, y, width, height});
            // Taken before the erase, which invalidates the iterator to the used corner. A 10 x 12
            // rectangle at (0, 0) then adds the corners (10, 0) and (0, 12).
            m_SavedCorner = std::next(corner);
            m_Corners.erase(corner);
            m_Corners.insert(Corner{x + width, y});
            m_Corners.insert(Corner{x, y + height});
            return true;
        }
        if (m_SavedCorner == m_Corners.begin())
            return false;
        m_SavedCorner = m_Corners.begin();
    }
}

// False means lack of room and makes RequestCharacters rebuild the texture. A glyph that cannot be
// rendered is not a failure here: it is packed and recorded as a default RenderedGlyph.
bool Font::RenderAndPackGlyph(uint16_t character, int32_t size, int32_t style)
{
    RenderedGlyph glyph;
    const GlyphRasterizer rasterize = s_Rasterizer != nullptr ? s_Rasterizer : &RasterizeGlyphWithFreeType;
    // The default style only changes the drawing. The record below keeps the requested style,
    // which is the one lookups ask for.
    const GlyphRenderResult result = rasterize(*this, character, size, style | static_cast<int32_t>(m_DefaultStyle), glyph);
    if (result == GlyphRenderResult::kTooLarge)
        return false;
    if (result != GlyphRenderResult::kRendered || (glyph.pixels == nullptr && glyph.width * glyph.rows != 0))
        glyph = RenderedGlyph();

    // Tightly packed, never wider than tall.
    uint32_t width = glyph.width;
    uint32_t rows = glyph.rows;
    bool flipped = false;
    const uint8_t* pixels = glyph.pixels;
    uint8_t* packed = nullptr;
    const size_t bytes = static_cast<size_t>(width) * rows;
    if (pixels != nullptr && width > rows)
    {
        // Source column i becomes row width - 1 - i, and source row j becomes column rows - 1 - j.
        // For a 3 x 2 glyph the first pixel lands at index 2 * 2 + 1 = 5 and the last one at 0.
        packed = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, bytes));
        for (uint32_t j = 0; j < rows; ++j)
            for (uint32_t i = 0; i < width; ++i)
                packed[static_cast<size_t>(width - 1 - i) * rows + (rows - 1 - j)] =
                    pixels[static_cast<size_t>(j) * glyph.pitch + i];
        std::swap(width, rows);
        flipped = true;
        pixels = packed;
    }
    else if (pixels != nullptr && width < glyph.pitch)
    {
        // Drops the bytes between the end of a row and the next, because the upload takes no
        // pitch.
        packed = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, bytes));
        for (uint32_t j = 0; j < rows; ++j)
            std::memcpy(packed + static_cast<size_t>(j) * width, pixels + static_cast<size_t>(j) * glyph.pitch, width);
        pixels = packed;
    }

    const int32_t padding = m_CharacterPadding;
    Rectf vert = glyph.vert;
    // The height from RenderGlyph is negative, so padding is subtracted to enlarge it: padding 1
    // turns y 8 and height -10 into 9 and -12.
    vert.x -= static_cast<float>(padding);
    vert.y += static_cast<float>(padding);
    vert.width += static_cast<float>(2 * padding);
    vert.height -= static_cast<float>(2 * padding);

    // Padding counts on both sides, spacing once: width 10, spacing 1 and padding 2 take 10 + 1 +
    // 4 = 15 pixels.
    const int64_t placedWidth = static_cast<int64_t>(width) + m_CharacterSpacing + 2 * static_cast<int64_t>(padding);
    const int64_t placedHeight = static_cast<int64_t>(rows) + m_CharacterSpacing + 2 * static_cast<int64_t>(padding);
    bool placed = false;
    int32_t x = 0;
    int32_t y = 0;
    // An empty glyph of a font without spacing or padding is a 0 x 0 rectangle: it fits at any corner.
    if (placedWidth >= 0 && placedHeight >= 0 && placedWidth <= m_BlockSize && placedHeight <= m_BlockSize)
    {
        // A texture 512 wide and 256 high with blocks of 128 has 2 * 4 = 8 blocks.
        const uint64_t blocks = static_cast<uint64_t>(m_TexHeight / m_BlockSize) * (m_TexWidth / m_BlockSize);
        for (;;)
        {
            if (PlaceInBlock(static_cast<int32_t>(placedWidth), static_cast<int32_t>(placedHeight), x, y))
            {
                placed = true;
                break;
            }
            // Moving on is final until the next reset: room left in an earlier block is not
            // searched again.
            if (static_cast<uint64_t>(m_BlockCounter) + 1 >= blocks)
                break;
            ++m_BlockCounter;
            ResetPacking();
        }
    }
    if (!placed)
    {
        ORVEL_FREE(kMemTempAlloc, packed);
        return false;
    }

    // Turns the block number into pixels. Block 5 of size 128 in a texture 256 wide starts at 640,
    // which gives x 640 % 256 = 128 and y 128 * (640 / 256) = 256.
    const uint64_t blockStart = static_cast<uint64_t>(m_BlockCounter) * m_BlockSize;
    const int32_t tx = x + static_cast<int32_t>(blockStart % m_TexWidth);
    const int32_t ty = y + static_cast<int32_t>(m_BlockSize * (blockStart / m_TexWidth));
    Texture2D* texture = GetTexture2D();
    // The pixels go inside the padding, whose border keeps the zeros written by ClearTexture.
    if (pixels != nullptr && texture != nullptr)
        UploadGlyphPixels(*texture, pixels, tx + padding, ty + padding, static_cast<int>(width), static_cast<int>(rows));
    ORVEL_FREE(kMemTempAlloc, packed);

    const float textureWidth = static_cast<float>(m_TexWidth);
    const float textureHeight = static_cast<float>(m_TexHeight);
    // Covers the glyph and its padding but not the spacing, to match vert. It starts at the far
    // edge and has a negative height: ty 0, 10 rows and padding 1 in a texture 256 high give
    // 12/256 and -12/256. For a flipped glyph, width and rows are already swapped.
    const Rectf uv(static_cast<float>(tx) / textureWidth,
                   static_cast<float>(ty + static_cast<int32_t>(rows) + 2 * padding) / textureHeight,
                   static_cast<float>(static_cast<int32_t>(width) + 2 * padding) / textureWidth,
                   -static_cast<float>(static_cast<int32_t>(rows) + 2 * padding) / textureHeight);
    AppendGlyphRecord(uv, vert, character, flipped, size, style, glyph.advance);
    return true;
}

void Font::AppendGlyphRecord(const Rectf& uv, const Rectf& vert, uint16_t character, bool flipped, int32_t size,
                             int32_t style, float advance)
{
    CharacterInfo record;
    record.index = static_cast<int32_t>(character) - m_AsciiStartOffset;
    record.uv = uv;
    record.vert = vert;
    record.width = advance;
    record.flipped = flipped;
    record.size = size == m_FontSize ? 0 : size;
    record.style = style;
    record.lastUsedFrame = GetFontFrameCounter();
    // The cache is given the record's index, so the record has to be in the vector first.
    m_CharacterRects.push_back(record);
    CacheGlyphRecord(record, static_cast<int32_t>(m_CharacterRects.size() - 1));
}

bool Font::ClearTexture(Texture2D& texture)
{
    const size_t bytes = static_cast<size_t>(m_TexWidth) * m_TexHeight;
    uint8_t stackBuffer[kStackClearBytes];
    uint8_t* zeros = stackBuffer;
    // Up to 1984 bytes stay on the stack: 32 x 32 needs 1024, while 64 x 64 takes its 4096 from
    // the heap.
    if (bytes + 15 >= kStackClearBytes)
        zeros = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, bytes));
    std::memset(zeros, 0, bytes);
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr)
        device->UploadTextureSubData2D(texture.GetTextureID(), zeros, static_cast<int>(bytes), 0, 0, 0,
                                       static_cast<int>(m_TexWidth), static_cast<int>(m_TexHeight), Alpha8,
                                       ColorSpaceForUpload(texture));
    if (zeros != stackBuffer)
        ORVEL_FREE(kMemTempAlloc, zeros);
    return true;
}

// Empties the records, the cache, the pixels and the packing for a new pass, at the size now in
// m_TexWidth and m_TexHeight. The records are gone even when it returns false.
bool Font::ResetGlyphTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterCache();
    const uint32_t limit = static_cast<uint32_t>(
        std::min(kMaxDynamicTextureSize, std::max(1, GetGraphicsCaps().maxTextureSize)));
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        // Mended before the error: a script log handler may destroy the font.
        m_TexWidth = limit;
        m_TexHeight = limit;
        ErrorStringObject(kTextureTooLargeMessage, GetInstanceID());
        return false;
    }
    Texture2D* texture = GetTexture2D();
    if (texture == nullptr)
        return false;
    texture->SetGPUCopyOnly(true);
    // Storage is made again only for a new size or a texture not yet uploaded; otherwise clearing
    // the pixels is enough.
    if (texture->GetDataWidth() != static_cast<int>(m_TexWidth) || texture->GetDataHeight() != static_cast<int>(m_TexHeight) ||
        !texture->IsUploaded())
    {
        if (!texture->InitTexture(static_cast<int>(m_TexWidth), static_cast<int>(m_TexHeight), Alpha8, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    ClearTexture(*texture);
    ResetPacking();
    m_BlockCounter = 0;
    // A block should span at least eight times the font size, so size 16 asks for 128. It keeps a
    // larger earlier value, but cannot exceed the texture's width.
    const uint32_t wanted = std::max(m_BlockSize, NextPowerOfTwoAtLeast(8 * static_cast<int64_t>(m_FontSize)));
    m_BlockSize = std::min(m_TexWidth, wanted);
    return true;
}

// Doubles the width if it is the smaller side, otherwise the height: 256 x 256, 256 x 512, 512 x
// 512. Only the numbers change here, and ResetGlyphTexture must follow to apply them.
void Font::GrowTexture(int32_t largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Large text needs larger blocks, as a glyph cannot cross a block's edge: size 100 asks for
    // 400 and gets 512.
    const uint32_t wanted = std::max(m_BlockSize, NextPowerOfTwoAtLeast(4 * static_cast<int64_t>(largestSize)));
    m_BlockSize = std::min(m_TexWidth, wanted);
}
