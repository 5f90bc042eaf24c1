/*
 * Turns a UTF-16 string and its rich-text tags into four vertices a character, with pen positions,
 * advances, line starts and triangle indices. Init stores the settings, Prepare parses tags,
 * requests glyphs and sizes the lists, and Run walks the characters, so they must be called in
 * that order. Run places characters at m_Pen, whose y grows from line to line. A line's height and
 * alignment are known when it closes, so characters already written are shifted then. Tag
 * characters, spaces and line ends take a quad too, which keeps the vertices of character i at i x
 * 4.
 */
#include "Runtime/Text/TextLayoutBuilder.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternal.h"

namespace
{
constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kSpace = 32;
const uint16_t kSpaceText[1] = {kSpace};
const char* const kNonFiniteQuadWarning =
    "The width of a quad tag's image is not a finite number; it is drawn with no width.";
const char* const kNonFiniteQuadTextureWarning =
    "The texture rectangle of a quad tag's image is not finite; it is drawn with the whole texture.";
const char* const kGlyphOutOfRangeWarning =
    "A glyph's metrics carry the text past the float range; it is drawn as a point with no width.";
const char* const kLineHeightOutOfRangeWarning =
    "The line spacing gives lines too high to lay out (or not a number); they are kept within 1e30 pixels.";
// Every line of the character limit at this height still leaves the pen, and
// the quads on it, well inside the float range.
constexpr float kMaxLineHeight = 1.0e30F;

// Both corners, not just the fields: two huge finite values can add up past the float range.
bool QuadTextureRectIsFinite(const FormatChange& change)
{
    return std::isfinite(change.x) && std::isfinite(change.y) && std::isfinite(change.x + change.width) &&
           std::isfinite(change.y + change.height);
}
// A coordinate moved by a line's alignment or drop. A glyph reaching far
// from its pen (a huge finite offset or height a font was given) moved by a
// huge line drop passes the float range: it stays at the range's end.
float ShiftedCoordinate(float value, float delta)
{
    const float moved = value + delta;
    // A value or delta that was not finite to begin with passes through unchanged. Two finite
    // operands whose sum overflows, such as 3e38 + 1e38, end at the largest float with the sum's
    // sign.
    if (std::isfinite(moved) || !std::isfinite(value) || !std::isfinite(delta))
        return moved;
    return std::copysign(std::numeric_limits<float>::max(), moved);
}
} // namespace

// Clears what an earlier layout left, so one builder can be used again. The font and the output
// list are held by address and must stay alive through Run. m_BaseLineHeight is not set here but
// in Prepare, which Run therefore depends on.
void TextLayoutBuilder::Init(const UTF16String& text, Font& font, const Settings& settings, DynamicArray<UIVertex>& output)
{
    m_Text.Assign(text);
    m_Font = &font;
    m_FontLost = false;
    m_Output = &output;
    m_Color = settings.color;
    m_Extents = settings.extents;
    m_RichText = settings.richText;
    m_Style = settings.style;
    m_ScaleFactor = settings.scaleFactor;
    m_LineSpacing = settings.lineSpacing;
    m_SizeMultiplier = settings.sizeMultiplier;
    m_Alignment = settings.alignment;
    m_TabWidth = settings.tabSize;
    m_PixelCorrect = settings.pixelCorrect;
    m_Overflow = settings.overflow;
    m_FormatChanges.clear();
    for (DynamicArray<uint16_t>& indices : m_Indices)
        indices.Clear();
    m_Positions.Clear();
    m_Advances.Clear();
    m_LineStarts.Clear();
    m_LineHeights.Clear();
    m_LineHeightAt.clear();
    m_NextFormatChange = 0;
    m_WordStart = 0;
    m_LineStart = 0;
    // -1 means no character has been placed yet, so the first one looks up no kerning pair.
    m_PreviousCharacter = -1;
    m_LineHeight = 0.0F;
    m_LineWidth = 0.0F;
    m_WordWidth = 0.0F;
    m_WhitespaceStartX = 0.0F;
    m_WordStartX = 0.0F;
    m_TrailingWidth = 0.0F;
    m_TrailingCount = 0;
    m_Widest = 0.0F;
    m_Pen = Vector3f(0.0F, 0.0F, 0.0F);
    m_Fits = true;
    m_LineHeightClamped = false;
    m_GlyphOutOfRangeWarned = false;
    m_WriteQuad = 0;
    m_CharacterLimit = 0;
    m_MaterialCount = 1;

    // Size 0 stands for the font's own size. The multiplier is applied before rounding: 13 at a
    // multiplier of 0.75 is 9.75, which becomes 10.
    const int32_t baseSize = settings.size != 0 ? settings.size : font.GetFontSize();
    m_PixelSize = SaturatingTruncate(RoundHalfUp(static_cast<float>(baseSize) * m_SizeMultiplier));
    m_FormatStack.Init(m_Color, m_PixelSize, m_Style);
}

float TextLayoutBuilder::Round(float value) const
{
    return m_PixelCorrect ? RoundHalfUp(value) : value;
}

// Returns whether the first line fits the height. It must run once for each Init, because it
// rewrites m_TabWidth and the tag sizes in place from the values it finds there.
bool TextLayoutBuilder::Prepare()
{
    const int32_t length = m_Text.Length();
    if (m_RichText)
        ParseRichText(m_Text.Characters(), length, m_FormatChanges);

    m_MaterialCount = 1;
    int32_t smallestSize = m_PixelSize;
    for (FormatChange& change : m_FormatChanges)
    {
        if ((change.flags & FormatChange::kSize) != 0)
        {
            // A size written in the tag takes both factors: 20 with a scale of 2 and a multiplier
            // of 0.5 stays 20. Size 0 falls back to m_PixelSize, which already holds the
            // multiplier.
            change.size = change.size != 0
                              ? SaturatingTruncate(static_cast<float>(change.size) * m_ScaleFactor * m_SizeMultiplier)
                              : SaturatingTruncate(static_cast<float>(m_PixelSize) * m_ScaleFactor);
            smallestSize = std::min(smallestSize, change.size);
        }
        if ((change.flags & (FormatChange::kMaterial | FormatChange::kQuad)) != 0)
        {
            // The cast turns a negative index into a huge one, so a single comparison rejects both
            // ends. The index later selects a list in m_Indices, so an excess one is replaced by 0
            // here.
            if (static_cast<uint32_t>(change.materialIndex) >= kMaxMaterials)
            {
                const std::string message = FormatString("Only %d materials are allowed per TextMesh.", kMaxMaterials);
                LogMessage(message.c_str(), 0, "", 0, kLogModeWarning, 0, 0);
                change.materialIndex = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.materialIndex + 1);
        }
    }

    // A rebuilt texture raises a script event, which may destroy the font.
    const ObjectLifeCheck fontLife(*m_Font);
    // The space is requested on its own because the tab width below needs its advance even when
    // the text contains no space.
    m_Font->RequestCharacters(kSpaceText, 1, m_PixelSize, m_Style);
    m_Font->RequestCharacters(m_Text.Characters(), length, m_PixelSize, m_Style, m_FormatChanges);
    // Without its font the builder must not touch m_Font again. The pointer is nulled, which makes
    // Run return false at once, and one zeroed position and advance remain for the end of the
    // text.
    if (!fontLife.IsAlive())
    {
        m_Font = nullptr;
        m_FontLost = true;
        m_FormatChanges.clear();
        m_CharacterLimit = 0;
        m_Positions.ResizeInitialized(1, Vector2f());
        m_Advances.ResizeInitialized(1, 0.0F);
        m_Fits = false;
        return false;
    }

    float spaceAdvance = m_Font->GlyphAdvance(kSpace, m_PixelSize, m_Style);
    if (spaceAdvance == 0.0F)
        spaceAdvance = 4.0F;
    // m_TabWidth arrives as a number of spaces and becomes a distance: 4 spaces with an advance of
    // 5 give tab stops 20 apart.
    m_TabWidth = SaturatingTruncate(spaceAdvance * static_cast<float>(m_TabWidth));

    // The smallest size in use sets the minimum line height, so a line holding just small text can
    // be lower. Larger text raises its own line through m_LineHeightAt.
    m_BaseLineHeight = ScaledLineHeight(smallestSize);
    m_LineHeight = m_BaseLineHeight;
    m_LineHeightAt.clear();
    m_Pen = Vector3f(0.0F, 0.0F, 0.0F);

    // Triangle indices are 16-bit, so the vertex count has to stay below 65536. The closing line
    // end takes four vertices as well: 16382 characters need 65532 and pass, while 16383 need
    // 65536 and are cut to kMaxCharacters.
    m_CharacterLimit = static_cast<int64_t>(length) * 4 + 4 >= 65536 ? kMaxCharacters : length;
    const size_t entries = static_cast<size_t>(m_CharacterLimit) + 1;
    m_Positions.ResizeInitialized(entries, Vector2f());
    m_Advances.ResizeInitialized(entries, 0.0F);
    m_LineHeightAt.reserve(entries);
    // Slots already in the caller's list keep what they hold.
    m_Output->ResizeInitialized(entries * 4, UIVertex());
    m_WriteQuad = 0;
    m_Fits = m_BaseLineHeight <= m_Extents.y;
    return m_Fits;
}

bool TextLayoutBuilder::Run()
{
    if (m_Font == nullptr)
        return false;
    const uint16_t* text = m_Text.Characters();
    // The loop goes one past the last character, where a line feed is made up to close the last
    // line. Empty text therefore still yields one line.
    for (int32_t i = 0; i <= m_CharacterLimit; ++i)
    {
        // Tags are skipped here and i moves to the first character after them. That may be
        // m_CharacterLimit itself, which is why the character is read after this call.
        i = ApplyFormatChangesAt(i);
        const uint16_t c = i == m_CharacterLimit ? kLineFeed : text[i];
        m_Positions[static_cast<size_t>(i)] = Vector2f(m_Pen.x, m_Pen.y);
        switch (c)
        {
            case kTab:
                if (!PlaceTab(i))
                    return false;
                break;
            case kSpace:
                PlaceSpace(i);
                break;
            case kLineFeed:
                // With m_Overflow set, a line that does not fit leaves m_Fits false but the layout
                // goes on, so the caller gets the complete text and still learns that it was too
                // high.
                if (!BreakLine(i))
                {
                    // The closing line end has no next line to fit.
                    m_Fits = m_Fits && i == m_CharacterLimit;
                    if (!m_Overflow)
                        return m_Fits;
                }
                break;
            default:
                if (!PlaceCharacter(c, i))
                    return false;
                break;
        }
    }
    return m_Fits;
}

UIVertex* TextLayoutBuilder::CurrentQuad()
{
    const size_t first = static_cast<size_t>(m_WriteQuad) * 4;
    // A null result means the output list has no room for this quad. Callers then skip the
    // vertices but still advance m_WriteQuad, so the count stays in step with the characters.
    if (first + 4 > m_Output->Size())
        return nullptr;
    return m_Output->Data() + first;
}

// Gives a character with nothing to draw four vertices at the pen. Positions alone are written;
// colours and texture coordinates keep what the slot held.
void TextLayoutBuilder::WriteDegenerateQuad()
{
    if (UIVertex* quad = CurrentQuad())
    {
        for (int k = 0; k < 4; ++k)
            quad[k].position = m_Pen;
    }
    ++m_WriteQuad;
}

float TextLayoutBuilder::ScaledLineHeight(int32_t size)
{
    const float height = m_Font->GetLineSpacing(size) * m_LineSpacing;
    // NaN fails this comparison too, so it reaches the fallback below, where it becomes 0. An
    // infinite height becomes 1e30 with its sign kept, and the warning is given once for each
    // Init.
    if (std::fabs(height) <= kMaxLineHeight)
        return Round(height);
    // A huge spacing (or a font's) would carry the pen past the float range
    // within a line or two, and every later vertex with it.
    if (!m_LineHeightClamped)
    {
        m_LineHeightClamped = true;
        LogMessage(kLineHeightOutOfRangeWarning, 0, "", 0, kLogModeWarning, 0, 0);
    }
    return std::isnan(height) ? 0.0F : std::copysign(kMaxLineHeight, height);
}

// Index k holds the height wanted by the format at character k. An index outside the list gets the
// base height, so callers need no bounds check.
float TextLayoutBuilder::LineHeightAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_LineHeightAt.size())
        return m_BaseLineHeight;
    return m_LineHeightAt[static_cast<size_t>(index)];
}

// The range includes both ends. When `last` is below `first` the result is the height at `first`.
float TextLayoutBuilder::MaxLineHeight(int32_t first, int32_t last) const
{
    float height = LineHeightAt(first);
    for (int32_t k = first + 1; k <= last; ++k)
        height = std::max(height, LineHeightAt(k));
    return height;
}

void TextLayoutBuilder::AddQuadIndices(int material, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5)
{
    DynamicArray<uint16_t>& indices = m_Indices[material];
    const int32_t values[6] = {v0, v1, v2, v3, v4, v5};
    // Room for six indices is secured before the first is added. If the list cannot grow, the
    // whole quad is left out, so the list never ends inside a triangle.
    if (indices.Size() + 6 > indices.Capacity() && !indices.Reserve(std::max<size_t>(indices.Capacity() * 2, indices.Size() + 6)))
        return;
    for (int32_t value : values)
        indices.PushBack(static_cast<uint16_t>(value));
}

// Consumes the tags that start at or before `index`, including several in a row, and returns the
// index of the next character to lay out. On return m_LineHeightAt has an entry for that index and
// the ones before it, which the line height lookups rely on.
int32_t TextLayoutBuilder::ApplyFormatChangesAt(int32_t index)
{
    while (m_NextFormatChange < m_FormatChanges.size() && m_FormatChanges[m_NextFormatChange].start <= index)
    {
        const FormatChange& change = m_FormatChanges[m_NextFormatChange++];
        const int32_t tagStart = index;
        index += std::max(0, change.length);
        if (index > m_CharacterLimit)
        {
            // A tag cut by the character limit: nothing after it is laid out.
            index = m_CharacterLimit;
            m_NextFormatChange = m_FormatChanges.size();
            // The skipped characters still need a height, because the closing line end looks up
            // the entry at m_CharacterLimit.
            while (m_LineHeightAt.size() <= static_cast<size_t>(m_CharacterLimit))
                m_LineHeightAt.push_back(m_LineHeight);
            return index;
        }
        // The tag's own characters are invisible: each sits at the pen with no advance and a quad
        // of no size. They keep the line height from before the tag, as the tag is applied after
        // this loop.
        for (int32_t k = tagStart; k < index; ++k)
        {
            m_Positions[static_cast<size_t>(k)] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[static_cast<size_t>(k)] = 0.0F;
            WriteDegenerateQuad();
            m_LineHeightAt.push_back(m_LineHeight);
        }
        m_FormatStack.Apply(change);
        if ((change.flags & FormatChange::kQuad) != 0 && (change.flags & FormatChange::kClosing) == 0)
        {
            // The image takes the vertex slots of the tag's last character.
            --m_WriteQuad;
            // The image's height is the font's ascent scaled to the current text size. With ascent
            // 15, font size 16 and a current size of 32, it is 32 / 16 x 15 = 30.
            const int32_t fontSize = m_Font->GetFontSize();
            const float ascent = m_Font->GetAscent();
            const int32_t stackSize = m_FormatStack.Top().size;
            float h = ascent;
            // A font without a size of its own draws images at its ascent.
            if (fontSize != 0)
                h = static_cast<float>(stackSize != 0 ? stackSize : fontSize) / static_cast<float>(fontSize) * ascent;
            // As y grows towards later lines, `top` is the edge nearer the next line and `top - h`
            // the one further from it.
            float top = m_Pen.y + ascent;
            if (!std::isfinite(h) || !std::isfinite(top) || !std::isfinite(top - h))
            {
                // A font's ascent set past the float range (or to no number), or scaled there by a size
                // tag: the image has no height, and so no width, at the pen.
                WarnGlyphOutOfRange();
                h = 0.0F;
                top = m_Pen.y;
            }
            // The tag's width and height act as a ratio: a width of 2 and a height of 1 with h at
            // 30 give 60. A height of 0 would divide by zero, so the image gets no width.
            float w = change.height != 0.0F ? h * (change.width / change.height) : 0.0F;
            // Typed attributes may be "nan", "inf" or a ratio past the float range: such a width would carry
            // into the pen and every position after the image.
            const bool widthFinite = ImageWidthRepresentable(w);
            if (!widthFinite)
            {
                LogMessage(kNonFiniteQuadWarning, 0, "", 0, kLogModeWarning, 0, 0);
                w = 0.0F;
            }
            Rectf texture(change.x, change.y, change.width, change.height);
            if (!QuadTextureRectIsFinite(change))
            {
                // An image drawn with no width shows none of its texture: its width is the one fault told.
                if (widthFinite)
                    LogMessage(kNonFiniteQuadTextureWarning, 0, "", 0, kLogModeWarning, 0, 0);
                texture = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
            }
            if (UIVertex* quad = CurrentQuad())
            {
                quad[0].position = Vector3f(m_Pen.x, top - h, m_Pen.z);
                quad[1].position = Vector3f(m_Pen.x + w, top - h, m_Pen.z);
                quad[2].position = Vector3f(m_Pen.x + w, top, m_Pen.z);
                quad[3].position = Vector3f(m_Pen.x, top, m_Pen.z);
                quad[0].uv0 = Vector2f(texture.x, texture.y + texture.height);
                quad[1].uv0 = Vector2f(texture.x + texture.width, texture.y + texture.height);
                quad[2].uv0 = Vector2f(texture.x + texture.width, texture.y);
                quad[3].uv0 = Vector2f(texture.x, texture.y);
                for (int k = 0; k < 4; ++k)
                    quad[k].color = m_FormatStack.Top().color;
            }
            ++m_WriteQuad;
            m_Pen.x += Round(w);
            m_LineWidth = m_Pen.x;
            if (m_LineHeight < w)
                m_LineHeight = w;
            // `index` is already past the tag, so the image's vertices are the four before v. For
            // a tag that ends just before character 10, v is 40 and the triangles are 37, 38, 36
            // and 38, 39, 36.
            const int32_t v = index * 4;
            AddQuadIndices(m_FormatStack.Top().materialIndex, v - 3, v - 2, v - 4, v - 2, v - 1, v - 4);
        }
    }
    // One entry is added for the character at `index`, using the format left after the tags in
    // front of it.
    m_LineHeightAt.push_back(ScaledLineHeight(m_FormatStack.Top().size));
    return index;
}

bool TextLayoutBuilder::ImageWidthRepresentable(float width) const
{
    if (!std::isfinite(width))
        return false;
    // A huge finite width can still carry the pen, the line's height or its drop past the float range,
    // alone or added to the images before it.
    const float lineHeight = std::max(m_LineHeight, width);
    // The drop is tested along with the pen because closing the line shifts its characters by this
    // amount.
    const float drop = LineDrop(lineHeight);
    return std::isfinite(m_Pen.x + width) && std::isfinite(m_Pen.x + Round(width)) &&
           std::isfinite(m_Pen.y + lineHeight + std::fabs(drop));
}

bool TextLayoutBuilder::GlyphRepresentable(const Rectf& vert, const Rectf& uv, float advance) const
{
    // A font's glyph records come from its file: huge finite metrics (or an
    // advance times the font's kerning) can still pass the float range at
    // the pen, alone or added to the glyphs before them.
    const float left = m_Pen.x + vert.x;
    // These are the sums PlaceCharacter forms for the corners, the texture coordinates and the
    // next pen position. A change to that arithmetic has to be made here too, or an infinite value
    // could reach the vertices.
    return std::isfinite(m_Pen.x + advance) && std::isfinite(left) && std::isfinite(left + vert.width) &&
           std::isfinite(m_Pen.y - vert.y) && std::isfinite(m_Pen.y - (vert.y + vert.height)) &&
           std::isfinite(uv.x + uv.width) && std::isfinite(uv.y + uv.height);
}

void TextLayoutBuilder::WarnGlyphOutOfRange()
{
    if (m_GlyphOutOfRangeWarned)
        return;
    m_GlyphOutOfRangeWarned = true;
    LogMessage(kGlyphOutOfRangeWarning, 0, "", 0, kLogModeWarning, 0, 0);
}

// Writes the glyph at the pen first and tests the width afterwards. If the line is too long, the
// current word, this glyph included, moves to the next line. Returns false just when that next
// line does not fit the height and m_Overflow is off, which ends the layout.
bool TextLayoutBuilder::PlaceCharacter(uint16_t character, int32_t index)
{
    const FormatStack::Entry& format = m_FormatStack.Top();
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    m_Font->LookupGlyphQuad(character, format.size, format.style, vert, uv, flipped);
    float advance = Round(m_Font->GlyphAdvance(character, format.size, format.style));
    if (m_PixelCorrect)
    {
        vert.y = RoundHalfUp(vert.y);
        vert.x = RoundHalfUp(vert.x);
        vert.width = RoundHalfUp(vert.width);
        vert.height = RoundHalfUp(vert.height);
    }

    if (m_PreviousCharacter != -1 && !m_Font->GetKerningValues().empty())
    {
        if (const KerningEntry* pair = m_Font->FindKerning(static_cast<uint16_t>(m_PreviousCharacter), character))
        {
            // The pair's offset is in units of the font's own size. An offset of -1 in a font of
            // size 16 drawn at 32 moves the pen by -2.
            float kerning = pair->offset;
            // A font without a size of its own has nothing to scale the pair by.
            if (m_PixelSize != 0 && m_Font->GetFontSize() != 0)
                kerning = Round(kerning * static_cast<float>(m_PixelSize) / static_cast<float>(m_Font->GetFontSize()));
            if (std::isfinite(m_Pen.x + kerning))
                m_Pen.x += kerning;
            else
                WarnGlyphOutOfRange();
        }
    }
    if (!GlyphRepresentable(vert, uv, advance))
    {
        WarnGlyphOutOfRange();
        vert = Rectf(0.0F, 0.0F, 0.0F, 0.0F);
        uv = Rectf(0.0F, 0.0F, 0.0F, 0.0F);
        advance = 0.0F;
    }
    m_Advances[static_cast<size_t>(index)] = advance;

    if (UIVertex* quad = CurrentQuad())
    {
        const float left = m_Pen.x + vert.x;
        const float right = left + vert.width;
        // vert.y is measured against the pen's direction, so it is subtracted. With the pen at 20,
        // a vert.y of 12 and a height of -14 give edges at 8 and 22.
        const float top = m_Pen.y - vert.y;
        const float bottom = m_Pen.y - (vert.y + vert.height);
        quad[0].position = Vector3f(left, top, m_Pen.z);
        quad[1].position = Vector3f(right, top, m_Pen.z);
        quad[2].position = Vector3f(right, bottom, m_Pen.z);
        quad[3].position = Vector3f(left, bottom, m_Pen.z);
        if (!flipped)
        {
            quad[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
            quad[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
            quad[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
            quad[3].uv0 = Vector2f(uv.x, uv.y);
        }
        else
        {
            // A flipped glyph lies turned in the texture: going from left to right across the quad
            // changes v rather than u.
            quad[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
            quad[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
            quad[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
            quad[3].uv0 = Vector2f(uv.x, uv.y);
        }
        for (int k = 0; k < 4; ++k)
            quad[k].color = format.color;
    }
    ++m_WriteQuad;
    const int32_t v = index * 4;
    // Two triangles share the corners v and v + 2. Character 3 starts at vertex 12 and adds 13,
    // 14, 12 and 14, 15, 12.
    AddQuadIndices(format.materialIndex, v + 1, v + 2, v, v + 2, v + 3, v);

    m_LineHeight = std::max(m_LineHeight, LineHeightAt(index));

    // A width of 0 or less turns wrapping off.
    if (m_Extents.x > 0.0F && m_Pen.x + advance > m_Extents.x)
    {
        if (m_WordStart == m_LineStart)
        {
            // No break point on this line: the word breaks before this character.
            m_WordStart = index;
            m_WordWidth = 0.0F;
            m_WordStartX = m_Pen.x;
            m_WhitespaceStartX = m_Pen.x;
        }
        // The closed line is as high as the tallest character staying on it. When nothing stays
        // because the break comes at the line's first character, that character's height is used.
        float closedHeight = m_WordStart > m_LineStart ? MaxLineHeight(m_LineStart, m_WordStart - 1) : LineHeightAt(m_LineStart);
        // The height so far included the word that now moves down, so the new line's height is
        // worked out again from the base and that word alone.
        m_LineHeight = std::max(m_BaseLineHeight, MaxLineHeight(m_WordStart, index));
        bool stopping = false;
        // Both the closed line and the new one must fit. With the pen at 20, two heights of 20
        // reach 60, so a box 50 high fails.
        if (m_Pen.y + closedHeight + m_LineHeight > m_Extents.y)
        {
            m_Fits = false;
            if (!m_Overflow)
            {
                // Layout ends here, so the word is not carried down: its characters before `index`
                // stay on this line and count towards its height.
                stopping = true;
                if (index > m_WordStart)
                    closedHeight = std::max(closedHeight, MaxLineHeight(m_WordStart, index - 1));
            }
        }
        const float drop = LineDrop(closedHeight);
        if (drop != 0.0F)
            ShiftCharacters(m_LineStart, (stopping ? index : m_WordStart) - m_LineStart, Vector2f(0.0F, drop));
        m_LineStarts.PushBack(m_LineStart);
        m_LineHeights.PushBack(closedHeight);
        if (stopping)
        {
            // The quad of the character that does not fit goes again.
            --m_WriteQuad;
            // Spaces directly before the refused character are left out of both the count and the
            // width, so they do not push the line off its alignment.
            AlignLine(m_LineStart, index - m_LineStart - m_TrailingCount, m_Pen.x - m_TrailingWidth);
            m_Widest = std::max(m_Widest, m_Pen.x);
            // GetTextRect reports m_Pen.y as the text's height, so the last line is added even
            // though layout stops.
            m_Pen.y += closedHeight;
            return false;
        }
        // The width ends where the spaces before the word began, so centred and right-aligned
        // lines ignore them. This has to happen before m_LineStart changes below.
        AlignLine(m_LineStart, m_WordStart - m_LineStart, m_WhitespaceStartX);
        m_Widest = std::max(m_Widest, m_WordStartX);
        m_Pen.y += closedHeight;
        // Moves the word to x 0 on the next line. A word that started at 90 with the pen at 120
        // leaves the pen at 30. The count includes the current character, whose quad and position
        // are already written.
        ShiftCharacters(m_WordStart, index - m_WordStart + 1, Vector2f(-m_WordStartX, closedHeight));
        m_Pen.x -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        m_WordStartX = 0.0F;
    }

    m_WordWidth += advance;
    m_Pen.x += advance;
    // Spaces join the line's width once a character follows them. On an unbroken line, advances
    // 10, 10 and a space of 5 measure 20; another character of 10 makes it 35.
    m_LineWidth += advance + m_TrailingWidth;
    m_TrailingWidth = 0.0F;
    m_TrailingCount = 0;
    m_PreviousCharacter = character;
    return true;
}

// A space never wraps the line itself, so a run of spaces may go past the width. It marks the next
// character as the place where a line may break.
void TextLayoutBuilder::PlaceSpace(int32_t index)
{
    WriteDegenerateQuad();
    const FormatStack::Entry& format = m_FormatStack.Top();
    float advance = m_Font->GlyphAdvance(kSpace, format.size, format.style);
    if (!std::isfinite(m_Pen.x + advance))
    {
        WarnGlyphOutOfRange();
        advance = 0.0F;
    }
    m_Advances[static_cast<size_t>(index)] = advance;
    // The first space of a run records where the visible text ends, which is the width used to
    // align the line if it breaks here.
    if (m_TrailingWidth == 0.0F)
        m_WhitespaceStartX = m_Pen.x;
    m_TrailingWidth += advance;
    ++m_TrailingCount;
    m_WordStart = index + 1;
    m_WordWidth = 0.0F;
    m_Pen.x += advance;
    m_WordStartX = m_Pen.x;
}

bool TextLayoutBuilder::PlaceTab(int32_t index)
{
    if (m_TrailingWidth == 0.0F)
        m_WhitespaceStartX = m_Pen.x;
    m_TrailingWidth = 0.0F;
    m_TrailingCount = 0;
    // Without a tab width there is no next stop: the pen goes back to the line's start.
    const float tabWidth = static_cast<float>(m_TabWidth);
    // The stop lies strictly after the pen: with a tab width of 20, a pen at 20 or at 25 goes to
    // 40.
    const float stop = m_TabWidth != 0 ? tabWidth * (std::floor(m_Pen.x / tabWidth) + 1.0F) : 0.0F;
    if (m_Extents.x <= 0.0F || stop <= m_Extents.x)
    {
        m_Advances[static_cast<size_t>(index)] = stop - m_Pen.x;
        m_Pen.x = stop;
        m_LineWidth = stop;
        WriteDegenerateQuad();
        m_WordStart = index + 1;
        m_WordWidth = 0.0F;
        m_WordStartX = m_Pen.x;
        return true;
    }
    // The next stop is past the width, so the tab acts as a line end: it closes its line with no
    // advance, and the next character starts the new one.
    WriteDegenerateQuad();
    m_Advances[static_cast<size_t>(index)] = 0.0F;
    if (!CloseLine(index))
    {
        m_Fits = false;
        if (!m_Overflow)
            return false;
    }
    ResetLine(index);
    return true;
}

// Returns whether another line fits. With m_Overflow set the next line is started even when it
// does not.
bool TextLayoutBuilder::BreakLine(int32_t index)
{
    WriteDegenerateQuad();
    m_Advances[static_cast<size_t>(index)] = 0.0F;
    const bool nextFits = CloseLine(index);
    if (!nextFits && !m_Overflow)
        return false;
    ResetLine(index);
    return nextFits;
}

// Aligns, drops and records the line from m_LineStart through `index`, then moves the pen down.
// The result estimates the next line by the height at `index`; reaching the box's edge exactly
// still fits.
bool TextLayoutBuilder::CloseLine(int32_t index)
{
    const int32_t count = index - m_LineStart + 1;
    AlignLine(m_LineStart, count, m_LineWidth);
    const float drop = LineDrop(m_LineHeight);
    if (drop != 0.0F)
        ShiftCharacters(m_LineStart, count, Vector2f(0.0F, drop));
    m_LineStarts.PushBack(m_LineStart);
    m_LineHeights.PushBack(m_LineHeight);
    m_Widest = std::max(m_Widest, m_LineWidth);
    m_Pen.y += m_LineHeight;
    return m_Pen.y + LineHeightAt(index) <= m_Extents.y;
}

void TextLayoutBuilder::ResetLine(int32_t index)
{
    m_LineHeight = m_BaseLineHeight;
    m_Pen.x = 0.0F;
    m_LineWidth = 0.0F;
    m_TrailingWidth = 0.0F;
    m_TrailingCount = 0;
    // Equal word and line starts mean that the line has no break point yet, which is what
    // PlaceCharacter tests before it splits a word.
    m_WordStart = index + 1;
    m_LineStart = index + 1;
}

void TextLayoutBuilder::AlignLine(int32_t first, int32_t count, float width)
{
    // Lines are placed around x 0: centred text straddles it and right-aligned text ends at it. A
    // width of 31 moves by -15 when centred with pixel rounding and by -31 when right-aligned.
    float dx = 0.0F;
    if (m_Alignment == 1)
        dx = Round(-width * 0.5F);
    else if (m_Alignment == 2)
        dx = -width;
    else
        return;
    ShiftCharacters(first, count, Vector2f(dx, 0.0F));
}

// How far a line's characters move down to make room for its largest text. A font that is not
// dynamic uses the height beyond the base: 30 over a base of 20 drops by 10.
float TextLayoutBuilder::LineDrop(float height) const
{
    if (!m_Font->IsDynamic())
        return height - m_BaseLineHeight;
    const int32_t fontSize = m_Font->GetFontSize();
    // ScaledLineHeight multiplied by the line spacing, so it is divided out before asking the font
    // for a size: 30 at a spacing of 1.5 is 20. Zero or negative spacing is not divided.
    const float lineHeight = m_LineSpacing > 0.0F ? height / m_LineSpacing : height;
    // Without a size of its own a font has no larger glyphs to make room for.
    if (fontSize == 0 || m_Font->GetLineSpacingField() == 0.0F)
        return 0.0F;
    // With ascent 15 and font size 16, a line height that corresponds to size 32 drops the line by
    // 15 x (32 / 16 - 1) = 15.
    const float drop =
        Round(m_Font->GetAscent() * (m_Font->SizeForLineHeight(lineHeight) / static_cast<float>(fontSize) - 1.0F));
    // An ascent past the float range (or no number) gives no drop that a
    // line can take: none for no number, the range's end (where the shift
    // saturates) otherwise.
    if (std::isnan(drop))
        return 0.0F;
    return std::clamp(drop, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

void TextLayoutBuilder::ShiftCharacters(int32_t first, int32_t count, Vector2f delta)
{
    if (count <= 0 || first < 0)
        return;
    // Characters 5 to 7 own vertices 20 to 31. The end is cut to the list, which may hold fewer
    // quads than the text asks for.
    const size_t vertexEnd = std::min(m_Output->Size(), static_cast<size_t>(first + count) * 4);
    UIVertex* vertices = m_Output->Data();
    for (size_t v = static_cast<size_t>(first) * 4; v < vertexEnd; ++v)
    {
        vertices[v].position.x = ShiftedCoordinate(vertices[v].position.x, delta.x);
        vertices[v].position.y = ShiftedCoordinate(vertices[v].position.y, delta.y);
    }
    // The recorded pen positions move with the vertices, so the two keep describing the same
    // place.
    const size_t positionEnd = std::min(m_Positions.Size(), static_cast<size_t>(first + count));
    for (size_t k = static_cast<size_t>(first); k < positionEnd; ++k)
    {
        m_Positions[k].x = ShiftedCoordinate(m_Positions[k].x, delta.x);
        m_Positions[k].y = ShiftedCoordinate(m_Positions[k].y, delta.y);
    }
}

// The x matches what AlignLine did: 0 for left, minus half the width for centred and minus the
// width for right. The height is the sum of the closed lines.
Rectf TextLayoutBuilder::GetTextRect() const
{
    const float width = m_PixelCorrect ? RoundHalfUp(m_Widest) : m_Widest;
    const float height = m_Pen.y;
    switch (m_Alignment)
    {
        case 0: return Rectf(0.0F, 0.0F, width, height);
        case 1: return Rectf(m_PixelCorrect ? -RoundHalfUp(m_Widest * 0.5F) : -m_Widest * 0.5F, 0.0F, width, height);
        case 2: return Rectf(-width, 0.0F, width > -0.0F ? width : -width, height);
        default: return Rectf(0.0F, 0.0F, 0.0F, height);
    }
}
