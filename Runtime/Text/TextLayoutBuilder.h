#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/FormatStack.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Text/UTF16String.h"

class Font;

// Lays one text out into glyph quads, once. Layout space: x to the right,
// y down from the top of the first line, in font pixels. Text index i owns
// vertices 4i to 4i + 3 of the output list; indices that draw nothing get a
// degenerate quad (four times the pen position) that no index refers to.
//
// Use: Init, Prepare, Run (Prepare's answer may be ignored), then read the
// results, then let the builder go.
class TextLayoutBuilder
{
public:
    static constexpr int kMaxMaterials = 8;
    // Every vertex number stays below 65,536 for 16-bit indices.
    static constexpr int32_t kMaxCharacters = 16382;

    struct Settings
    {
        PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255);
        // 0: the font's own size.
        int32_t size = 0;
        // Width 0 or less: no word wrap.
        Vector2f extents;
        bool richText = false;
        int32_t style = 0;
        float scaleFactor = 1.0F;
        float lineSpacing = 1.0F;
        float sizeMultiplier = 1.0F;
        // 0 left, 1 centre, 2 right; anything else leaves lines where they are.
        int32_t alignment = 0;
        // In space advances.
        int32_t tabSize = 4;
        bool pixelCorrect = false;
        bool overflow = false;
    };

    void Init(const UTF16String& text, Font& font, const Settings& settings, DynamicArray<UIVertex>& output);
    // True when the first line fits the height.
    bool Prepare();
    // False when a line left the height and layout stopped there.
    bool Run();
    Rectf GetTextRect() const;

    // Results.
    const DynamicArray<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    DynamicArray<uint16_t>& GetIndicesForWriting(int material) { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    int32_t GetPixelSize() const { return m_PixelSize; }
    int32_t GetTabWidth() const { return m_TabWidth; }
    float GetBaseLineHeight() const { return m_BaseLineHeight; }
    float GetLineHeight() const { return m_LineHeight; }
    // Quads written: the output's first GetQuadCount() * 4 vertices hold the text.
    int32_t GetQuadCount() const { return m_WriteQuad; }
    // The font was destroyed while its glyphs were requested (a texture-rebuilt
    // event may destroy it): nothing was laid out and the font must not be used.
    bool FontLost() const { return m_FontLost; }
    const DynamicArray<Vector2f>& GetPositions() const { return m_Positions; }
    const DynamicArray<float>& GetAdvances() const { return m_Advances; }
    const DynamicArray<int32_t>& GetLineStarts() const { return m_LineStarts; }
    const DynamicArray<float>& GetLineHeights() const { return m_LineHeights; }
    const std::vector<FormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    int32_t ApplyFormatChangesAt(int32_t index);
    bool PlaceCharacter(uint16_t character, int32_t index);
    void PlaceSpace(int32_t index);
    bool PlaceTab(int32_t index);
    bool BreakLine(int32_t index);
    // Steps shared by a line feed and a tab that breaks the line: align,
    // drop, record and move down a line. The next line's fit is returned.
    bool CloseLine(int32_t index);
    void ResetLine(int32_t index);
    void AlignLine(int32_t first, int32_t count, float width);
    float LineDrop(float height) const;
    bool ImageWidthRepresentable(float width) const;
    // False when the glyph's quad, texture rectangle or advance would leave the float range at the pen.
    bool GlyphRepresentable(const Rectf& vert, const Rectf& uv, float advance) const;
    // Warns once per layout of a glyph drawn as a point for that.
    void WarnGlyphOutOfRange();
    void ShiftCharacters(int32_t first, int32_t count, Vector2f delta);
    void WriteDegenerateQuad();
    UIVertex* CurrentQuad();
    // The font's line spacing at `size` times the settings', rounded; kept
    // within a finite bound (warned once per layout).
    float ScaledLineHeight(int32_t size);
    float LineHeightAt(int32_t index) const;
    float MaxLineHeight(int32_t first, int32_t last) const;
    float Round(float value) const;
    void AddQuadIndices(int material, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5);

    std::vector<FormatChange> m_FormatChanges;
    DynamicArray<uint16_t> m_Indices[kMaxMaterials];
    DynamicArray<UIVertex>* m_Output = nullptr;
    Font* m_Font = nullptr;
    bool m_FontLost = false;
    int32_t m_PixelSize = 0;
    float m_ScaleFactor = 1.0F;
    UTF16String m_Text;
    int32_t m_Alignment = 0;
    Vector2f m_Extents;
    bool m_RichText = false;
    bool m_PixelCorrect = false;
    int32_t m_Style = 0;
    int32_t m_TabWidth = 0;
    float m_LineSpacing = 1.0F;
    float m_SizeMultiplier = 1.0F;
    bool m_Overflow = false;
    size_t m_NextFormatChange = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    int32_t m_CharacterLimit = 0;
    int32_t m_MaterialCount = 1;
    float m_LineHeight = 0.0F;
    float m_LineWidth = 0.0F;
    float m_WordWidth = 0.0F;
    float m_WhitespaceStartX = 0.0F;
    float m_WordStartX = 0.0F;
    float m_TrailingWidth = 0.0F;
    int32_t m_TrailingCount = 0;
    float m_Widest = 0.0F;
    Vector3f m_Pen = Vector3f(0.0F, 0.0F, 0.0F);
    FormatStack m_FormatStack;
    PackedColorRGBA m_Color;
    float m_BaseLineHeight = 0.0F;
    bool m_LineHeightClamped = false;
    bool m_GlyphOutOfRangeWarned = false;
    std::vector<float> m_LineHeightAt;
    bool m_Fits = true;
    DynamicArray<Vector2f> m_Positions;
    DynamicArray<int32_t> m_LineStarts;
    DynamicArray<float> m_LineHeights;
    DynamicArray<float> m_Advances;
    // Next quad to write, counted in quads from the first output vertex.
    int32_t m_WriteQuad = 0;
};

