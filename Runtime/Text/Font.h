#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/FontFaceCache.h"

class Material;
class Texture;
class Texture2D;
struct FormatChange;
enum class GlyphRenderResult;

// One glyph of a font: where its pixels lie in the font texture and where its
// quad lies relative to the pen (on the top edge of the line, y up).
struct CharacterInfo
{
    // Character code after case conversion minus the ASCII start offset; -1 = not assigned yet.
    int32_t index = -1;
    Rectf uv;
    Rectf vert;
    // Pen advance in pixels.
    float width = 0.0F;
    // Pixel size rendered at; 0 = the font's own size.
    int32_t size = 0;
    int32_t style = 0;
    int32_t lastUsedFrame = 0;
    // Pixels stored rotated (a glyph wider than tall).
    bool flipped = false;

    static const char* TypeName() { return "CharacterInfo"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 41;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Kerning of a character pair (previous, current), kept as one array in the
// order the file gives (the layout's binary search relies on that order).
struct KerningEntry
{
    uint16_t first = 0;
    uint16_t second = 0;
    float offset = 0.0F;
};

struct KerningTable
{
    std::vector<KerningEntry> entries;

    static const char* TypeName() { return "map"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferRemapPPtrs(ReferenceRemapTransfer&) {}
    void TransferTypeTree(TypeTreeBuilder& builder);
};

// Advanced by one at the end of every player loop frame; tells which glyphs
// the current frame has used.
int32_t GetFontFrameCounter();
void AdvanceFontFrameCounter();

// Collects every live TextMesh and asks each to rebuild its mesh.
void RefreshAllTextMeshes();
// The TextMesh code installs its rebuild; null removes it.
typedef void (*TextMeshRefresher)(Object& textMesh);
void SetTextMeshRefresher(TextMeshRefresher refresher);

// What is called when a dynamic font rebuilt its texture. By default the
// script method OrvelEngine.Font::InvokeTextureRebuilt_Internal is called
// with the font's script object; null puts that back.
typedef void (*FontTextureRebuiltHandler)(class Font& font);
void SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler);

// Where a glyph no face of the font has is looked for last: the built-in
// "Arial.ttf" font, found through the built-in resources the streaming code
// registers here. Null removes the finder.
typedef Object* (*BuiltinFontFinder)(ClassID classId, const char* name);
void SetBuiltinFontFinder(BuiltinFontFinder finder);
// The built-in "Arial.ttf" through that finder; null without one.
class Font* FindBuiltinDefaultFont();

// The font's pixels of one rendered glyph: 8-bit coverage, `pitch` bytes a row.
struct RenderedGlyph
{
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t rows = 0;
    uint32_t pitch = 0;
    Rectf vert;
    float advance = 0.0F;
};

// The font asset. A bitmap font has its glyph records baked in; a dynamic font
// (m_ConvertCase -2) carries a font file in m_FontData and renders glyphs on
// demand into its single-channel texture through FreeType faces.
class Font : public NamedObject
{
    ORVEL_OBJECT_CLASS(Font, NamedObject, 128)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int32_t kDynamicFont = -2;
    static constexpr int32_t kMaxDynamicTextureSize = 4096;

    typedef std::vector<CharacterInfo, LabelledAllocator<CharacterInfo, kMemFont>> CharacterInfos;
    typedef std::vector<char, LabelledAllocator<char, kMemFont>> FontData;
    typedef std::vector<std::string, LabelledAllocator<std::string, kMemFont>> FontNames;
    typedef std::vector<PPtr<Font>, LabelledAllocator<PPtr<Font>, kMemFont>> FallbackFonts;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Lookups of the text layout.
    int32_t CharacterToIndex(uint16_t character) const;
    bool IsGlyphCached(uint16_t character, int32_t size, int32_t style);
    bool HasCharacter(uint16_t character, int32_t size, int32_t style);
    void LookupGlyphQuad(uint16_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped);
    float GlyphAdvance(uint16_t character, int32_t size, int32_t style);
    float GetLineSpacing(int32_t size) const;
    float SizeForLineHeight(float height) const;
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    // The kerning pair of (first, second), or null. The array is ordered by
    // the low byte of first read as a signed byte, then that of second: codes
    // that differ only in their high bytes find the same pair.
    const KerningEntry* FindKerning(uint16_t first, uint16_t second) const;

    void RebuildCharacterCache();
    void StoreGlyphRecord(const CharacterInfo& record);
    Texture2D* GetTexture2D() const;
    void InvokeTextureRebuilt();

    // Dynamic glyphs: make sure every printable character of the text is in
    // the texture at the size and style its format changes give.
    bool RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                           const std::vector<FormatChange>& formats);
    bool RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, int32_t style);
    bool RenderAndPackGlyph(uint16_t character, int32_t size, int32_t style);
    bool ResetGlyphTexture();
    void GrowTexture(int32_t largestSize);
    uint16_t* AppendCharactersUsedThisFrame(const uint16_t* characters, int32_t& count, int32_t*& sizes, int32_t*& styles);
    void AppendGlyphRecord(const Rectf& uv, const Rectf& vert, uint16_t character, bool flipped, int32_t size,
                           int32_t style, float advance);
    void ResetPacking();
    bool RectFitsInBlock(int32_t x, int32_t y, int32_t width, int32_t height) const;

    // Keeps the metrics read from a file (the kerning factor, line spacing,
    // ascent, glyph records and kerning pairs) within a million pixels, with
    // one error for each kind clamped.
    void ClampMetrics();

    // Faces.
    void LoadFontDataFaces();
    // The glyph's pixels through FreeType, valid until the next render.
    GlyphRenderResult RenderGlyph(uint16_t character, int32_t size, int32_t style, RenderedGlyph& out);
    FontFaceCache& GetFaceCache() { return m_FaceCache; }

    // Serialized fields.
    int32_t GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int32_t value) { m_AsciiStartOffset = value; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float value) { m_Kerning = value; }
    float GetLineSpacingField() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    int32_t GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int32_t value) { m_CharacterSpacing = value; }
    int32_t GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int32_t value) { m_CharacterPadding = value; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t value) { m_FontSize = value; }
    int32_t GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int32_t value) { m_ConvertCase = value; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float value) { m_PixelScale = value; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float value) { m_Ascent = value; }
    uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(uint32_t value) { m_DefaultStyle = value; }
    int32_t GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int32_t value) { m_FontRenderingMode = value; }
    CharacterInfos& GetCharacterRects() { return m_CharacterRects; }
    std::vector<KerningEntry>& GetKerningValues() { return m_KerningValues.entries; }
    FontData& GetFontData() { return m_FontData; }
    FontNames& GetFontNames() { return m_FontNames; }
    FallbackFonts& GetFallbackFonts() { return m_FallbackFonts; }

    // Packing state.
    uint32_t GetTextureWidth() const { return m_TexWidth; }
    uint32_t GetTextureHeight() const { return m_TexHeight; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBlockCounter() const { return m_BlockCounter; }

private:
    struct PackedRect
    {
        int32_t x, y, width, height;
    };
    struct Corner
    {
        int32_t x, y;
    };
    struct CornerOrder
    {
        bool operator()(const Corner& a, const Corner& b) const
        {
            const int64_t sumA = static_cast<int64_t>(a.x) + a.y;
            const int64_t sumB = static_cast<int64_t>(b.x) + b.y;
            if (sumA != sumB)
                return sumA < sumB;
            if (a.x != b.x)
                return a.x < b.x;
            return a.y < b.y;
        }
    };
    typedef std::set<Corner, CornerOrder, LabelledAllocator<Corner, kMemFont>> CornerSet;

    void NormalizeSizeAndStyle(int32_t& size, int32_t& style) const;
    // IsGlyphCached with the size and style normalised already.
    bool IsNormalizedGlyphCached(uint16_t character, int32_t size, int32_t style);
    CharacterInfo* FindGlyphRecord(int32_t index, int32_t size, int32_t style);
    CharacterInfo* FindCachedGlyph(int32_t index, int32_t size, int32_t style);
    // Position in the glyph cache, or the cache's size when the key is absent.
    size_t FindCachedGlyphAt(int32_t index, int32_t size, int32_t style) const;
    // Caches a copy of the record; `slot` is its place in m_CharacterRects, -1 for none.
    void CacheGlyphRecord(const CharacterInfo& record, int32_t slot);
    // False when a script handler of its error destroyed the font.
    bool ConvertOlderLayout();
    // Places a W x H rectangle in the current block; false when the block has no room.
    bool PlaceInBlock(int32_t width, int32_t height, int32_t& x, int32_t& y);
    bool ClearTexture(Texture2D& texture);

    KerningTable m_KerningValues;
    float m_Kerning = 1.0F;
    float m_LineSpacing = 0.1F;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_FontSize = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale = 0.1F;
    CharacterInfos m_CharacterRects;
    std::vector<CharacterInfo> m_GlyphCache;
    CharacterInfos m_AsciiTable;
    // Where each cached copy's record lies in m_CharacterRects (-1: none): a
    // lookup marks the record too, as that is what a texture rebuild reads.
    std::vector<int32_t> m_GlyphCacheSlots;
    std::vector<int32_t, LabelledAllocator<int32_t, kMemFont>> m_AsciiSlots;
    FontData m_FontData;
    FontNames m_FontNames;
    FallbackFonts m_FallbackFonts;
    std::vector<PackedRect, LabelledAllocator<PackedRect, kMemFont>> m_UsedRects;
    CornerSet m_Corners;
    CornerSet::iterator m_SavedCorner;
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_BlockSize = 1;
    uint32_t m_BlockCounter = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0F;
    int32_t m_FontRenderingMode = 0;
    FontFaceCache m_FaceCache;
};
