/*
 * Turns the markup in UTF-16 text into a flat list of format changes. ParseRichText walks the text
 * once, asking ScanTag at each unit whether a tag starts there, and the attribute helpers then
 * read its value. These helpers share one cursor, `position`, which each moves forward for the
 * next, so their order matters: the name scan stops on the '=' where the value scan must begin. A
 * final balance check decides for the whole list, so one badly nested tag discards every change.
 */
#include "Runtime/Text/RichText.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// The order is a contract: the index is the tag number that ScanTag returns, the switch in
// ParseQuadAttributes and the comparisons in ParseRichText use as literals. Names must be lower
// case, because only the text is folded before comparing.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int32_t kTagCount = 10;
constexpr int32_t kQuadTag = 5;
// Indexed by tag number, 0 to kQuadTag only; the four rectangle names after it have no entry, so
// callers must check the range first.
const int32_t kTagKindBits[] = {FormatChange::kBold, FormatChange::kItalic, FormatChange::kColor,
                                FormatChange::kSize, FormatChange::kMaterial, FormatChange::kQuad};

const NamedRichTextColor kNamedColors[] = {
    {"red", PackedColorRGBA(255, 0, 0, 255)},         {"cyan", PackedColorRGBA(0, 255, 255, 255)},
    {"blue", PackedColorRGBA(0, 0, 255, 255)},        {"darkblue", PackedColorRGBA(0, 0, 160, 255)},
    {"lightblue", PackedColorRGBA(173, 216, 230, 255)}, {"purple", PackedColorRGBA(128, 0, 128, 255)},
    {"yellow", PackedColorRGBA(255, 255, 0, 255)},    {"lime", PackedColorRGBA(0, 255, 0, 255)},
    {"fuchsia", PackedColorRGBA(255, 0, 255, 255)},   {"white", PackedColorRGBA(255, 255, 255, 255)},
    {"silver", PackedColorRGBA(192, 192, 192, 255)},  {"grey", PackedColorRGBA(128, 128, 128, 255)},
    {"black", PackedColorRGBA(0, 0, 0, 255)},         {"orange", PackedColorRGBA(255, 165, 0, 255)},
    {"brown", PackedColorRGBA(165, 42, 42, 255)},     {"maroon", PackedColorRGBA(128, 0, 0, 255)},
    {"green", PackedColorRGBA(0, 128, 0, 255)},       {"olive", PackedColorRGBA(128, 128, 0, 255)},
    {"navy", PackedColorRGBA(0, 0, 128, 255)},        {"teal", PackedColorRGBA(0, 128, 128, 255)},
    {"aqua", PackedColorRGBA(0, 255, 255, 255)},      {"magenta", PackedColorRGBA(255, 0, 255, 255)},
};
const PackedColorRGBA kWhite(255, 255, 255, 255);

// Units outside 'A' to 'Z', including accented letters, come back unchanged, so matching does not
// depend on the locale.
uint16_t FoldUpperAscii(uint16_t unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<uint16_t>(unit + 32) : unit;
}

// The lower-case name matches the text at `position`; false when the text
// ends inside the name.
bool NameMatches(const uint16_t* text, int32_t length, int32_t position, const char* name, int32_t& end)
{
    int32_t p = position;
    for (const char* c = name; *c != '\0'; ++c, ++p)
    {
        if (p >= length || FoldUpperAscii(text[p]) != static_cast<uint16_t>(*c))
            return false;
    }
    end = p;
    return true;
}

// Decimal integer with the C library's atol rules: leading white space, an
// optional sign, digits up to the first other character. Typed text may hold
// any number of digits: the value stops at the int range.
int32_t ParseTagInteger(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    int64_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        result = result * 10 + (value[i] - '0');
        // Clamping to 2147483648 at each digit keeps the next multiplication far inside 64 bits.
        // The extra one above the int maximum lets "-99999999999" end at -2147483648, while the
        // positive case is cut to 2147483647 below.
        if (result > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            result = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        result = -result;
    if (result > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(result);
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // Going through uint8_t keeps a char above 127 from being sign-extended to a large 16-bit
        // unit.
        if (FoldUpperAscii(static_cast<uint8_t>(a[i])) != FoldUpperAscii(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

// Expects one hexadecimal digit and does not check it: '7' is 55 - 48 = 7, 'B' is 66 - 55 = 11 and
// 'b' is 98 - 87 = 11.
uint8_t HexValue(uint8_t code)
{
    if (code < 58)
        return static_cast<uint8_t>(code - 48);
    if (code <= 90)
        return static_cast<uint8_t>(code - 55);
    return static_cast<uint8_t>(code - 87);
}

// Reads the characters at `at` and `at + 1`, so the caller must have checked the length. "A5"
// gives 10 * 16 = 160, then 160 | 5 = 165.
uint8_t HexPair(const std::string& text, size_t at)
{
    const uint8_t high = static_cast<uint8_t>(HexValue(static_cast<uint8_t>(text[at])) * 16);
    return static_cast<uint8_t>(high | HexValue(static_cast<uint8_t>(text[at + 1])));
}
} // namespace

// The table has static storage: callers must not free it, and the pointer stays valid.
const NamedRichTextColor* GetNamedRichTextColors(int32_t& count)
{
    count = static_cast<int32_t>(sizeof(kNamedColors) / sizeof(kNamedColors[0]));
    return kNamedColors;
}

// On -1 `position` is unchanged, but `closing` may already have been written, so it means
// something only after a match.
int32_t ScanTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing)
{
    const int32_t p = position;
    if (p < 0 || p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    closing = text[p + 1] == '/';
    const int32_t nameStart = closing ? p + 2 : p + 1;
    for (int32_t tag = 0; tag < kTagCount; ++tag)
    {
        int32_t end = 0;
        // A name running up to the end of the text is no tag, since the unit after it has to be
        // read to decide.
        if (!NameMatches(text, length, nameStart, kTagNames[tag], end) || end >= length)
            continue;
        const uint16_t next = text[end];
        // The following unit rejects longer words: "<bold>" matches "b" but is followed by 'o'.
        // Only an opening tag may carry '=', and only quad may be followed by a space, which
        // starts its attribute list.
        const bool matches = (!closing && next == '=') || (tag == kQuadTag && next == ' ') || next == '>';
        if (!matches)
            continue;
        position = end;
        return tag;
    }
    return -1;
}

// Succeeds only when '=' directly follows the name, and leaves `position` on that '=', where
// ScanAttributeValue expects it. On -1 the position does not move.
int32_t ScanAttributeName(const uint16_t* text, int32_t length, int32_t& position)
{
    for (int32_t name = 0; name < kTagCount; ++name)
    {
        int32_t end = 0;
        if (NameMatches(text, length, position, kTagNames[name], end) && end < length && text[end] == '=')
        {
            position = end;
            return name;
        }
    }
    return -1;
}

// Without '=' at `position` the value is empty and nothing is consumed, as for "<color>".
// Otherwise the cursor ends on the '>' or space that stopped it, or at the text's end. Quad
// attributes stop at spaces because several share one tag.
std::string ScanAttributeValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && (text[position] != ' ' || !stopAtSpace))
    {
        // Only the low byte of each unit is kept, so the value is a byte string, not UTF-8.
        value.push_back(static_cast<char>(text[position] & 0xFF));
        ++position;
    }
    // Needs at least three characters, so a pair of quotes with nothing between them stays as it
    // is.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

// Every round moves the cursor, past a value, onto an '=' or over one unknown unit, which is what
// ends the loop. Flags for colour, size and material are added to the quad's own bit; attributes
// left out keep the defaults of FormatChange.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, FormatChange& change)
{
    while (position < length && text[position] != '>')
    {
        const int32_t name = ScanAttributeName(text, length, position);
        switch (name)
        {
            case 2:
                change.flags |= FormatChange::kColor;
                change.color = ParseRichTextColor(ScanAttributeValue(text, length, position, true));
                break;
            case 3:
                change.flags |= FormatChange::kSize;
                change.size = ParseTagInteger(ScanAttributeValue(text, length, position, true));
                break;
            case 4:
                change.flags |= FormatChange::kMaterial;
                change.materialIndex = ParseTagInteger(ScanAttributeValue(text, length, position, true));
                break;
            case 6:
            case 7:
            case 8:
            case 9:
            {
                float* fields[] = {&change.x, &change.y, &change.width, &change.height};
                const std::string value = ScanAttributeValue(text, length, position, true);
                float parsed = 0.0F;
                // Text that is not a number leaves the field alone, so a bad width stays 1. Names
                // 6 to 9 map to slots 0 to 3 of `fields`.
                if (std::sscanf(value.c_str(), "%f", &parsed) == 1)
                    *fields[name - 6] = parsed;
                break;
            }
            case -1:
                ++position;
                break;
            default:
                // "b", "i" and "quad" carry nothing here; the '=' is stepped
                // over as an unknown unit on the next round.
                break;
        }
    }
}

// Never fails: an unknown name, an empty value or a '#' form of the wrong length gives opaque
// white.
PackedColorRGBA ParseRichTextColor(const std::string& value)
{
    if (value.empty() || value[0] != '#')
    {
        for (const NamedRichTextColor& named : kNamedColors)
        {
            if (EqualsIgnoringAsciiCase(value, named.name))
                return named.color;
        }
        return kWhite;
    }
    std::string digits = value;
    // Short forms double each digit: "#f80" becomes "#ff8800", or 255, 136, 0. A fourth digit is
    // alpha, so "#f808" also gets alpha 136.
    if (value.size() == 4 || value.size() == 5)
    {
        digits = "#";
        for (size_t i = 1; i < value.size(); ++i)
        {
            digits.push_back(value[i]);
            digits.push_back(value[i]);
        }
    }
    if (digits.size() != 7 && digits.size() != 9)
        return kWhite;
    PackedColorRGBA color(HexPair(digits, 1), HexPair(digits, 3), HexPair(digits, 5), 255);
    if (digits.size() == 9)
        color.a = HexPair(digits, 7);
    return color;
}

// Keeps a stack of the open tags' flags; a closing tag must equal the innermost one exactly.
// "<b><i></b></i>" fails at "</b>", because italic is on top. Tags still open at the end fail too,
// and an empty list passes.
bool FormatChangesBalanced(const std::vector<FormatChange>& changes)
{
    std::vector<int32_t> open;
    for (const FormatChange& change : changes)
    {
        if ((change.flags & FormatChange::kClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~FormatChange::kClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

// Appends without clearing first, and the balance check covers the entire list, so pass an empty
// one. For "<b>Hi</b>" it records start 0, length 3 and start 5, length 4.
void ParseRichText(const uint16_t* text, int32_t length, std::vector<FormatChange>& changes)
{
    int32_t a = 0;
    while (a < length)
    {
        int32_t position = a;
        bool closing = false;
        const int32_t tag = ScanTag(text, length, position, closing);
        if (tag < 0)
        {
            // A '<' that starts no known tag is ordinary text; the scan resumes at the next unit.
            ++a;
            continue;
        }
        FormatChange change;
        change.start = a;
        // Tags 6 to 9 are valid only inside a quad. On their own they get the closing bit with no
        // kind, which matches no open tag, so the balance check rejects the list.
        if (tag <= kQuadTag)
            change.flags = kTagKindBits[tag] | (closing ? FormatChange::kClosing : 0);
        else
            change.flags = FormatChange::kClosing;
        if (!closing)
        {
            if (tag == 2)
                change.color = ParseRichTextColor(ScanAttributeValue(text, length, position, false));
            else if (tag == 3)
                change.size = ParseTagInteger(ScanAttributeValue(text, length, position, false));
            else if (tag == 4)
                change.materialIndex = ParseTagInteger(ScanAttributeValue(text, length, position, false));
            else if (tag == kQuadTag)
                ParseQuadAttributes(text, length, position, change);
        }
        const int32_t end = position;
        change.length = end - a + 1;
        changes.push_back(change);
        if (tag == kQuadTag)
        {
            // A quad encloses no text, so it closes itself at once. The copy keeps the flags its
            // attributes added, which the exact comparison needs, and has length 0 so the tag's
            // characters count once.
            FormatChange closer = change;
            closer.flags |= FormatChange::kClosing;
            closer.length = 0;
            changes.push_back(closer);
        }
        a = end + 1;
    }
    if (!FormatChangesBalanced(changes))
        changes.clear();
}
