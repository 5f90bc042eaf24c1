/*
 * Turns the text description of a bitmap font into a glyph table and answers lookups and width
 * measurements from it. The reader goes through the lines once, in the order info, common, chars,
 * char lines, kernings, and writes straight into the font it is given. The order matters: glyph
 * rectangles need the texture size, and kerning pairs need the glyphs. Character codes lead to
 * table indices through an array for low codes and a map for the others. Each glyph keeps its
 * advance and kernings both as read and scaled, so the scale can change at any time without a new
 * load.
 */
#include "TouchUI/Animation/BitmapFont.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cmath>
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"

namespace
{
// Characters kept by StripMissingCharacters even when the font lacks them:
// line feed, tab, #, [, ], (, ) and comma.
bool IsAlwaysKept(char16_t c)
{
    return c == 10 || c == 9 || c == 35 || c == 91 || c == 93 || c == 40 || c == 41 || c == 44;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Cuts a view into the same characters without copying; text of nothing but white space becomes
// empty.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A prefix test only: a keyword also matches a longer word that begins with it. substr stops at
// the end of the line, so a line shorter than the keyword is simply no match.
bool StartsWith(std::string_view line, std::string_view keyword)
{
    return line.substr(0, keyword.size()) == keyword;
}

// Numbers as the C locale writes them, white space allowed around them.
bool ParseInt(std::string_view text, int32_t& value)
{
    text = Trim(text);
    // from_chars refuses a leading plus, so one is taken off: "+7" reads as 7. For "+-7" and a
    // lone "+" it stays on, which makes them fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole piece has to be a number: "12px" stops before the end and is refused, as are an
    // empty piece and a value outside 32 bits.
    return error == std::errc() && stop == end && !text.empty();
}

bool ParseFloat(std::string_view text, float& value)
{
    text = Trim(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // "inf" and "nan" parse, but would put glyphs nowhere.
    return error == std::errc() && stop == end && !text.empty() && std::isfinite(value);
}

// A line cut at every space and equals sign, empty pieces kept.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    // "id=65 x=2" becomes id, 65, x, 2, so a value is the piece right after its key. Columns
    // padded with several spaces add empty pieces between a value and the next key, which the key
    // search passes over.
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Runs one step past the last character so that the final piece, which no separator follows,
    // is added too.
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == ' ' || line[i] == '=')
        {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return fields;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    // Lines keep a carriage return at their end. It does no harm to numbers, as the parsers trim
    // their text, and the keyword search trims whole lines.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n')
        {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return lines;
}

void LogError(const std::string& text)
{
    KitScriptApi::LogError(text);
}
} // namespace

// Reads one description into a font; every step answers false once the load
// has failed (the error is logged where it is found).
class BitmapFontReader
{
public:
    // The lines are views into the text, which must therefore outlive the reader.
    BitmapFontReader(BitmapFont& font, std::string_view text) : m_Font(font), m_Lines(SplitLines(text)) {}

    bool Read()
    {
        // Index of the next line to look at, carried from one section to the next, so the sections
        // must come in this order in the text. A missing info or common line is not reported by
        // itself: the search runs to the end, the chars line is then not found either, and the
        // load fails there.
        size_t next = 0;
        bool found = false;
        if (!NextLineWith(KitLiterals::kFontInfoLine, next, found, [this](std::string_view line) { return ReadInfoLine(line); }))
            return false;
        if (!NextLineWith(KitLiterals::kFontCommonLine, next, found, [this](std::string_view line) { return ReadCommonLine(line); }))
            return false;
        if (!NextLineWith(KitLiterals::kFontCharsLine, next, found, [this](std::string_view line) { return ReadCharCountLine(line); }))
            return false;
        if (!found)
            return CharsCountError();

        // Character lines follow the chars line until one is not a char
        // line or the table is full.
        size_t line = next;
        // The char line loop often stops on the kernings line itself, so the next search must
        // start at the last line looked at, not after it.
        size_t lastLooked = next;
        for (int32_t i = 0; line < m_Lines.size() && i < static_cast<int32_t>(m_Font.m_GlyphTable.size()); ++i, ++line)
        {
            lastLooked = line;
            bool isCharLine = false;
            if (!ReadCharLine(m_Lines[line], i, isCharLine))
                return false;
            if (!isCharLine)
                break;
        }

        next = lastLooked;
        if (!NextLineWith(KitLiterals::kFontKerningsLine, next, found, [this](std::string_view text) { return ReadKerningCountLine(text); }))
            return false;
        if (found)
        {
            // Counts kerning lines up to the announced number. Other lines in between are passed
            // over without counting, and running out of lines early is no error.
            int32_t accepted = 0;
            for (size_t k = next; k < m_Lines.size() && accepted < m_Font.m_KerningPairCount; ++k)
            {
                bool counted = false;
                if (!ReadKerningLine(m_Lines[k], counted))
                    return false;
                accepted += counted ? 1 : 0;
            }
        }

        // The glyphs hold unscaled values at this point. SetSizeScale returns at once when the
        // scale is unchanged, so the member is first set to 0 to make it go through the table.
        // With a scale of 0.5, an advance of 20 in the file becomes 10.
        const float scale = m_Font.m_SizeScale;
        m_Font.m_SizeScale = 0.0F;
        m_Font.SetSizeScale(scale);
        return true;
    }

private:
    // From line `next` on, the first line that trimmed starts with the
    // keyword goes (trimmed) to the handler; `next` becomes the index after
    // it, or the line count when none matches.
    template<class Handler>
    bool NextLineWith(const char* keyword, size_t& next, bool& found, Handler handler)
    {
        found = false;
        for (size_t i = next; i < m_Lines.size(); ++i)
        {
            const std::string_view trimmed = Trim(m_Lines[i]);
            if (!trimmed.empty() && StartsWith(trimmed, keyword))
            {
                next = i + 1;
                found = true;
                // The handler's answer is passed on, so false here means a line that was found but
                // refused.
                return handler(trimmed);
            }
        }
        // Not finding the line still answers true; callers for whom it matters look at found.
        next = m_Lines.size();
        return true;
    }

    // The piece after `key`, searched from `start`; `index` becomes the
    // key's index. A key missing or ending the line is the missing-key error.
    bool Value(const std::vector<std::string_view>& fields, const char* key, size_t& index, std::string_view& value, bool required = true)
    {
        // The search never goes back before index, so the keys of a line must be asked for in the
        // order they are written. For "id=65 x=2", id is found at 0 and x, searched from there, at
        // 2.
        for (size_t i = index; i < fields.size(); ++i)
            if (fields[i] == key)
            {
                if (i + 1 >= fields.size())
                    break;
                index = i;
                value = fields[i + 1];
                return true;
            }
        if (required)
            LogError(std::string(KitLiterals::kFontMissingKeyBefore) + key + KitLiterals::kFontMissingKeyMiddle + m_Font.m_AssetName +
                     KitLiterals::kFontMissingKeyAfter);
        return false;
    }
    // Always answers false, so that the callers can write "parsed or report the bad number" as one
    // expression.
    bool BadNumber(const char* key)
    {
        LogError(std::string(KitLiterals::kFontBadNumberBefore) + key + KitLiterals::kFontBadNumberMiddle + m_Font.m_AssetName +
                 KitLiterals::kFontBadNumberAfter);
        return false;
    }
    bool IntValue(const std::vector<std::string_view>& fields, const char* key, size_t& index, int32_t& out)
    {
        std::string_view value;
        if (!Value(fields, key, index, value))
            return false;
        return ParseInt(value, out) || BadNumber(key);
    }
    bool FloatValue(const std::vector<std::string_view>& fields, const char* key, size_t& index, float& out)
    {
        std::string_view value;
        if (!Value(fields, key, index, value))
            return false;
        return ParseFloat(value, out) || BadNumber(key);
    }

    bool ReadInfoLine(std::string_view line)
    {
        const std::vector<std::string_view> fields = SplitFields(line);
        size_t index = 0;
        std::string_view face;
        if (!Value(fields, KitLiterals::kFontKeyFace, index, face))
            return false;
        while (!face.empty() && face.front() == '"')
            face.remove_prefix(1);
        while (!face.empty() && face.back() == '"')
            face.remove_suffix(1);
        m_Font.m_Face = std::string(face);
        int32_t size = 0;
        if (!IntValue(fields, KitLiterals::kFontKeySize, index, size))
            return false;
        // Text scales its glyphs by the height over this size.
        if (size == 0)
        {
            LogError(std::string(KitLiterals::kFontZeroSizeBefore) + m_Font.m_AssetName + KitLiterals::kFontZeroSizeAfter);
            return false;
        }
        // The sign of the size is dropped, so -32 counts as 32. The lowest 32-bit value has no
        // positive counterpart and becomes the highest one.
        m_Font.m_PixelSize = size == INT32_MIN ? INT32_MAX : std::abs(size);
        // The kit's scale key is optional; when present it needs a value.
        for (size_t i = index; i < fields.size(); ++i)
            if (fields[i] == KitLiterals::kFontKeyScale)
            {
                // The loop has already found the key, so from here on a missing or unreadable
                // value is an error and fails the load. The key is looked for only after the size.
                float scale = 0.0F;
                if (!FloatValue(fields, KitLiterals::kFontKeyScale, index, scale))
                    return false;
                m_Font.m_SizeScale = std::fabs(scale);
                break;
            }
        return true;
    }

    bool ReadCommonLine(std::string_view line)
    {
        const std::vector<std::string_view> fields = SplitFields(line);
        size_t index = 0;
        int32_t pages = 0;
        // Each call continues from the index the last one left, and the first failure ends the
        // chain, so a single error is logged.
        if (!IntValue(fields, KitLiterals::kFontKeyLineHeight, index, m_Font.m_LineHeight) ||
            !IntValue(fields, KitLiterals::kFontKeyBase, index, m_Font.m_Baseline) ||
            !IntValue(fields, KitLiterals::kFontKeyScaleW, index, m_Font.m_TextureWidth) ||
            !IntValue(fields, KitLiterals::kFontKeyScaleH, index, m_Font.m_TextureHeight) ||
            !IntValue(fields, KitLiterals::kFontKeyPages, index, pages))
            return false;
        // Glyph rectangles are divided by the texture size: without one
        // every glyph would lie at infinity.
        if (m_Font.m_TextureWidth <= 0 || m_Font.m_TextureHeight <= 0)
        {
            LogError(std::string(KitLiterals::kFontTextureSizeBefore) + m_Font.m_AssetName + KitLiterals::kFontTextureSizeAfter);
            return false;
        }
        // Only a message: loading goes on, and every glyph is placed as if on a single texture.
        if (pages >= 2)
            LogError(std::string(KitLiterals::kFontMultiPageBefore) + m_Font.m_Face + KitLiterals::kFontMultiPageAfter);
        return true;
    }

    bool CharsCountError()
    {
        LogError(std::string(KitLiterals::kFontCharsCountBefore) + m_Font.m_AssetName + KitLiterals::kFontCharsCountAfter);
        return false;
    }

    // The count is the piece after the equals sign; the table holds one
    // entry more. A count outside 0 .. 65536 is refused rather than
    // allocated.
    bool ReadCharCountLine(std::string_view line)
    {
        const size_t equals = line.find('=');
        int32_t count = 0;
        // The number runs up to a second equals sign or the end of the line. "count=95" gives 95,
        // whereas "count=95 more=1" gives "95 more", which is no number and is refused.
        if (equals == std::string_view::npos || !ParseInt(line.substr(equals + 1, line.find('=', equals + 1) - equals - 1), count) ||
            count < 0 || count > 65536)
            return CharsCountError();
        m_Font.m_GlyphTable.clear();
        // All entries start out null and are filled from index 0 by the char lines. With a count
        // of 3 the table has 4 entries, so the loop in Read can look at a fourth line, normally
        // the one that ends the list.
        m_Font.m_GlyphTable.resize(static_cast<size_t>(count) + 1);
        return true;
    }

    // `isCharLine` false: the untrimmed line is no char line (ends the loop).
    bool ReadCharLine(std::string_view line, int32_t i, bool& isCharLine)
    {
        // Tested without trimming, so an indented line ends the character list.
        isCharLine = StartsWith(line, KitLiterals::kFontCharLine);
        if (!isCharLine)
            return true;
        const std::vector<std::string_view> fields = SplitFields(line);
        size_t index = 0;
        int32_t id = 0, xAdvance = 0;
        float x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0;
        if (!IntValue(fields, KitLiterals::kFontKeyId, index, id) || !FloatValue(fields, KitLiterals::kFontKeyX, index, x) ||
            !FloatValue(fields, KitLiterals::kFontKeyY, index, y) || !FloatValue(fields, KitLiterals::kFontKeyWidth, index, width) ||
            !FloatValue(fields, KitLiterals::kFontKeyHeight, index, height) ||
            !FloatValue(fields, KitLiterals::kFontKeyXOffset, index, xOffset) ||
            !FloatValue(fields, KitLiterals::kFontKeyYOffset, index, yOffset) ||
            !IntValue(fields, KitLiterals::kFontKeyXAdvance, index, xAdvance))
            return false;
        auto glyph = std::make_unique<BitmapFontChar>();
        glyph->id = id;
        glyph->xOffset = xOffset;
        // The sign is turned because the file measures the offset downwards.
        glyph->yOffset = -yOffset;
        // Kept unscaled as the base from which SetSizeScale works out xAdvance.
        glyph->fileAdvance = static_cast<float>(xAdvance);
        glyph->xAdvance = glyph->fileAdvance;
        const float w = static_cast<float>(m_Font.m_TextureWidth);
        const float h = static_cast<float>(m_Font.m_TextureHeight);
        // Pixels become fractions of the texture, with the vertical axis turned to start at the
        // bottom. On a 256 by 256 texture, a glyph at x 64, y 32, 16 wide and 32 high gets x 0.25,
        // y 1 - 64 / 256 = 0.75, width 0.0625 and height 0.125.
        glyph->uv = OrvelEngine::Rect{x / w, 1.0F - (y + height) / h, width / w, height / h};
        m_Font.m_GlyphTable[static_cast<size_t>(i)] = std::move(glyph);
        // When an id appears twice, the later line wins: the earlier glyph stays in the table but
        // its code no longer leads to it.
        m_Font.MapCode(id, i);
        return true;
    }

    bool ReadKerningCountLine(std::string_view line)
    {
        const size_t equals = line.find('=');
        int32_t count = 0;
        // No upper limit is needed here, as nothing is allocated from this count; it only bounds
        // how many lines are read.
        if (equals == std::string_view::npos || !ParseInt(line.substr(equals + 1, line.find('=', equals + 1) - equals - 1), count) ||
            count < 0)
        {
            LogError(std::string(KitLiterals::kFontKerningsCountBefore) + m_Font.m_AssetName + KitLiterals::kFontKerningsCountAfter);
            return false;
        }
        m_Font.m_KerningPairCount = count;
        return true;
    }

    bool ReadKerningLine(std::string_view line, bool& counted)
    {
        counted = StartsWith(line, KitLiterals::kFontKerningLine);
        if (!counted)
            return true;
        const std::vector<std::string_view> fields = SplitFields(line);
        size_t index = 0;
        int32_t first = 0, second = 0, amount = 0;
        if (!IntValue(fields, KitLiterals::kFontKeyFirst, index, first) || !IntValue(fields, KitLiterals::kFontKeySecond, index, second) ||
            !IntValue(fields, KitLiterals::kFontKeyAmount, index, amount))
            return false;
        // A pair is stored with its second character under the code of the first, because
        // measuring asks a glyph for its kerning to the previous character. A pair whose second
        // character the font lacks is dropped but still counts as read.
        const int32_t at = m_Font.IndexOf(second);
        if (at < 0)
            return true;
        BitmapFontChar& glyph = *m_Font.m_GlyphTable[static_cast<size_t>(at)];
        // Both maps are made together and get the same keys. SetSizeScale tests only the scaled
        // one before it reads the other.
        if (glyph.scaledKernings == nullptr)
        {
            glyph.scaledKernings = std::make_unique<std::unordered_map<int32_t, float>>();
            glyph.fileKernings = std::make_unique<std::unordered_map<int32_t, float>>();
        }
        (*glyph.scaledKernings)[first] = static_cast<float>(amount);
        (*glyph.fileKernings)[first] = static_cast<float>(amount);
        return true;
    }

    BitmapFont& m_Font;
    std::vector<std::string_view> m_Lines;
};

BitmapFont::BitmapFont(OrvelEngine::TextAsset* asset)
{
    // Index 0 is a real glyph, so an unmapped code has to be -1. This must precede Load, which
    // writes the mappings.
    m_LowCodeToIndex.fill(-1);
    m_SourceAsset = asset;
    if (asset == nullptr)
        return;
    // The engine object's instance id: the cache tells assets apart by it,
    // as a script object's address may be reused once it is collected.
    m_SourceInstanceId = asset->get_instanceIdValue();
    // Set before Load, whose error messages name the asset.
    m_AssetName = KitScriptApi::Utf8(asset->get_name());
    m_Loaded = Load(KitScriptApi::Utf8(asset->get_text()));
}

BitmapFont::BitmapFont(std::string_view description, const std::string& assetName) : m_AssetName(assetName)
{
    m_LowCodeToIndex.fill(-1);
    m_Loaded = Load(description);
}

// On failure the font keeps whatever was read up to that point, so the loaded flag set from this
// answer is what tells a usable font.
bool BitmapFont::Load(std::string_view text)
{
    BitmapFontReader reader(*this, text);
    return reader.Read();
}

// Low codes go into a flat array, which makes the common lookup a plain index; negative and higher
// codes go into the map. IndexOf must split the codes in the same way.
void BitmapFont::MapCode(int32_t c, int32_t index)
{
    if (c >= 0 && c < static_cast<int32_t>(m_LowCodeToIndex.size()))
        m_LowCodeToIndex[static_cast<size_t>(c)] = index;
    else
        m_CodeToIndex[c] = index;
}

int32_t BitmapFont::IndexOf(int32_t c) const
{
    if (c >= 0 && c < static_cast<int32_t>(m_LowCodeToIndex.size()))
        return m_LowCodeToIndex[static_cast<size_t>(c)];
    auto found = m_CodeToIndex.find(c);
    return found != m_CodeToIndex.end() ? found->second : -1;
}

// The glyph belongs to the font's table, so the pointer must not be kept beyond the font. Null
// means the font lacks the character.
const BitmapFontChar* BitmapFont::GetChar(int32_t c) const
{
    const int32_t index = IndexOf(c);
    return index >= 0 ? m_GlyphTable[static_cast<size_t>(index)].get() : nullptr;
}

float BitmapFont::GetAdvance(int32_t c) const
{
    const BitmapFontChar* glyph = GetChar(c);
    return glyph != nullptr ? glyph->xAdvance : 0.0F;
}

// The kerning comes from the glyph of c, looked up by the code before it, so swapping the
// arguments asks for a different pair.
float BitmapFont::GetAdvance(int32_t previous, int32_t c) const
{
    const BitmapFontChar* glyph = GetChar(c);
    return glyph != nullptr ? glyph->xAdvance + glyph->GetKerning(previous) : 0.0F;
}

float BitmapFont::GetWidth(std::u16string_view s, float factor) const
{
    if (s.empty())
        return 0.0F;
    const BitmapFontChar* first = GetChar(s[0]);
    // The rectangle's width is a fraction of the texture, so multiplying by the texture width
    // gives back the pixels from the file: 0.0625 * 256 = 16.
    float width = first != nullptr ? first->uv.width * static_cast<float>(m_TextureWidth) : 0.0F;
    // Every later character adds its advance and its kerning to the one before. With a first glyph
    // 16 wide, then an advance of 18 with a kerning of -2 and a factor of 1, the width is 32. A
    // character the font lacks adds nothing.
    for (size_t b = 1; b < s.size(); ++b)
        if (const BitmapFontChar* glyph = GetChar(s[b]))
            width += (glyph->xAdvance + glyph->GetKerning(s[b - 1])) * factor;
    return width;
}

float BitmapFont::GetWidth(std::u16string_view s, int32_t start, int32_t end, float factor) const
{
    const int32_t length = static_cast<int32_t>(s.size());
    // Both ends are inclusive, so start equal to end measures one character. An empty string also
    // ends here, as any start is then at or past its length.
    if (end < start || start < 0 || start >= length)
        return 0.0F;
    // An end past the text is pulled back to the last character: with 5 characters, start 1 and
    // end 9 measure 1 to 4.
    end = std::min(std::max(end, 0), length - 1);
    const BitmapFontChar* first = GetChar(s[static_cast<size_t>(start)]);
    float width = first != nullptr ? first->uv.width * static_cast<float>(m_TextureWidth) : 0.0F;
    for (int32_t b = start + 1; b <= end; ++b)
        if (const BitmapFontChar* glyph = GetChar(s[static_cast<size_t>(b)]))
            width += (glyph->xAdvance + glyph->GetKerning(s[static_cast<size_t>(b - 1)])) * factor;
    return width;
}

std::u16string BitmapFont::StripMissingCharacters(const char16_t* s) const
{
    // A null pointer gives an empty string and must not reach the view, which would read it up to
    // its terminator.
    return s != nullptr ? StripMissingCharacters(std::u16string_view(s)) : std::u16string();
}

std::u16string BitmapFont::StripMissingCharacters(std::u16string_view s) const
{
    std::u16string kept;
    kept.reserve(s.size());
    for (char16_t c : s)
        if (IsAlwaysKept(c) || ContainsChar(c))
            kept.push_back(c);
    return kept;
}

void BitmapFont::SetSizeScale(float s)
{
    // An exact comparison that saves going through the table when the same scale is set again.
    if (s == m_SizeScale)
        return;
    m_SizeScale = s;
    // The table always ends in empty slots (it holds one entry more than
    // the count): they are skipped.
    for (const std::unique_ptr<BitmapFontChar>& glyph : m_GlyphTable)
    {
        if (glyph == nullptr)
            continue;
        // Always worked out from the value in the file and not from the current one, so repeated
        // changes do not add up: 0.5 and then 1 brings back the original advance.
        glyph->xAdvance = glyph->fileAdvance * s;
        if (glyph->scaledKernings != nullptr)
            for (auto& [previous, amount] : *glyph->fileKernings)
                (*glyph->scaledKernings)[previous] = amount * s;
    }
}
