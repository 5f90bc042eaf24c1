/*
 * Checks and repairs UTF-8, and converts between UTF-8 and UTF-16. The UTF-8 readers share one
 * step: ContinuationCount takes the length from the lead byte, the reader checks that so many
 * bytes remain, and then IsWellFormedSequence inspects them. That order matters, since
 * IsWellFormedSequence has no end pointer of its own. The readers differ in what a bad byte does:
 * end with false, or become U+FFFD. Utf16ToUtf8 can write a lone surrogate half as three bytes,
 * which the functions handling such halves recognise by their ED lead.
 */
#include "Runtime/Core/Strings/Unicode.h"

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Continuation bytes that follow a lead byte.
inline int ContinuationCount(uint8_t lead)
{
    // Stray continuation bytes (80..BF) land here too; the lead check in IsWellFormedSequence
    // rejects them.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// The Unicode Standard's table of well-formed byte sequences.
bool IsWellFormedSequence(const uint8_t* s, int continuationCount)
{
    // Five- and six-byte forms are refused before any byte is read.
    if (continuationCount > 3)
        return false;
    const uint8_t lead = s[0];
    // C0 and C1 could only start overlong forms of code points below 0x80; leads above F4 would
    // pass U+10FFFF.
    if ((lead >= 0x80 && lead <= 0xC1) || lead > 0xF4)
        return false;
    for (int i = 1; i <= continuationCount; ++i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    if (continuationCount == 0)
        return true;
    const uint8_t first = s[1];
    // Four leads narrow the range of the second byte: after E0 and F0 a lower one would be
    // overlong, after ED a higher one would encode a surrogate, and after F4 a higher one would
    // pass U+10FFFF.
    switch (lead)
    {
        case 0xE0: return first >= 0xA0;
        case 0xED: return first <= 0x9F;
        case 0xF0: return first >= 0x90;
        case 0xF4: return first <= 0x8F;
        default: return true;
    }
}
} // namespace

bool IsWellFormedUtf8(const char* bytes, size_t byteCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = s + byteCount;
    while (s < end)
    {
        const int extra = ContinuationCount(*s);
        // The count leaves out the lead, so equality already means a cut: E2 82 at the end has
        // extra 2 with 2 bytes left.
        if (extra >= end - s || !IsWellFormedSequence(s, extra))
            return false;
        s += extra + 1;
    }
    return true;
}

std::string ReplaceIllFormedUtf8(std::string_view text, bool& replaced)
{
    replaced = false;
    std::string out;
    out.reserve(text.size());
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = s + text.size();
    while (s < end)
    {
        const int extra = ContinuationCount(*s);
        if (extra < end - s && IsWellFormedSequence(s, extra))
        {
            out.append(reinterpret_cast<const char*>(s), static_cast<size_t>(extra) + 1);
            s += extra + 1;
            continue;
        }
        out += "\xEF\xBF\xBD";
        replaced = true;
        // Only one byte is skipped, so good text right after a broken lead survives: E2 41 42
        // gives U+FFFD, then "AB".
        ++s;
    }
    return out;
}

std::u16string Utf8ToUtf16KeepingSurrogateHalves(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = s + text.size();
    while (s < end)
    {
        const int extra = ContinuationCount(*s);
        // The length test comes before the reads of s[1] and s[2], which could otherwise pass the
        // end.
        const bool surrogateHalf = extra == 2 && extra < end - s && s[0] == 0xED && s[1] >= 0xA0 && s[1] <= 0xBF
                                   && s[2] >= 0x80 && s[2] <= 0xBF;
        if (!surrogateHalf && (extra >= end - s || !IsWellFormedSequence(s, extra)))
        {
            units.push_back(static_cast<char16_t>(kReplacementCharacter));
            ++s;
            continue;
        }
        // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, and c goes 0x2, 0x82,
        // 0x20AC. ASCII is taken whole because 0x3F would drop bit 6 and turn 0x41 into 0x01.
        uint32_t c = extra == 0 ? *s : (*s & (0x3F >> extra));
        for (int i = 1; i <= extra; ++i)
            c = (c << 6) | (s[i] & 0x3F);
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(c));
        }
        s += extra + 1;
    }
    return units;
}

bool Utf8ToUtf16(const char* bytes, size_t byteCount, UTF16* output, size_t& outputCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* const end = s + byteCount;
    UTF16* out = output;
    while (s < end)
    {
        const int extra = ContinuationCount(*s);
        if (extra >= end - s)
            break; // cut off by the end of the input: keep what came before
        if (!IsWellFormedSequence(s, extra))
        {
            // Units converted before the bad byte remain in the output; the zero count tells the
            // caller to ignore them.
            outputCount = 0;
            return false;
        }
        uint32_t c = extra == 0 ? *s : (*s & (0x3F >> extra));
        for (int i = 1; i <= extra; ++i)
            c = (c << 6) | (s[i] & 0x3F);
        s += extra + 1;

        if (c < 0x10000)
            *out++ = static_cast<UTF16>((c >= 0xD800 && c <= 0xDFFF) ? kReplacementCharacter : c);
        else if (c <= kMaxCodePoint)
        {
            c -= 0x10000;
            *out++ = static_cast<UTF16>(0xD800 + (c >> 10));
            *out++ = static_cast<UTF16>(0xDC00 + (c & 0x3FF));
        }
        else
            *out++ = static_cast<UTF16>(kReplacementCharacter);
    }
    outputCount = static_cast<size_t>(out - output);
    return true;
}

bool Utf16ToUtf8(const UTF16* units, size_t unitCount, char* output, size_t& outputByteCount)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(output);
    for (size_t i = 0; i < unitCount; ++i)
    {
        // Runs of ASCII, the common case of names and paths, copy a unit a byte.
        while (i < unitCount && units[i] < 0x80)
            *out++ = static_cast<uint8_t>(units[i++]);
        // The ASCII run may have used up the input, and units[i] would then lie past the end.
        if (i == unitCount)
            break;
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600. An unpaired half skips this and
            // takes the three-byte branch below.
            c = ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00) + 0x10000;
            ++i;
        }
        if (c < 0x80)
            *out++ = static_cast<uint8_t>(c);
        else if (c < 0x800)
        {
            *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
            *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        else
        {
            *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
    }
    outputByteCount = static_cast<size_t>(out - reinterpret_cast<uint8_t*>(output));
    return true;
}

namespace
{
bool IsLoneSurrogateHalfAt(std::string_view text, size_t at)
{
    // The size test comes first because size() - 3 would wrap around for shorter text.
    if (text.size() < 3 || at > text.size() - 3)
        return false;
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return lead == 0xED && second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF;
}
constexpr char kReplacementBytes[] = "\xEF\xBF\xBD";
} // namespace

void ReplaceLoneSurrogateHalves(std::string& text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i)
    {
        if (IsLoneSurrogateHalfAt(text, i))
        {
            text.replace(i, 3, kReplacementBytes, 3);
            // Together with the loop's own step this passes the three bytes just written.
            i += 2;
        }
    }
}

// Other ill-formed bytes are copied as they are; only NULs and surrogate halves change. Each NUL
// makes the result one byte longer than the input.
std::string LogLineText(std::string_view utf8)
{
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '\0')
        {
            text += "\\0";
        }
        else if (IsLoneSurrogateHalfAt(utf8, i))
        {
            text.append(kReplacementBytes, 3);
            i += 2;
        }
        else
        {
            text += utf8[i];
        }
    }
    return text;
}
