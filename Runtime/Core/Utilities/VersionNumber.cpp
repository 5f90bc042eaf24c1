/*
 * Turns a version text into eight four-bit fields of one 32-bit number, reading left to right with
 * a single pointer that each step moves on. A text that ends early leaves through Pack with the
 * parts read so far, so all non-empty texts share one layout. Null or empty text gives 0.
 */
#include "Runtime/Core/Utilities/VersionNumber.h"

namespace
{
constexpr uint32_t kFinalTypeCode = 8;

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters are used as digit values without checks, as the packer always did.
inline uint32_t DigitValue(char c)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(c) - '0');
}

uint32_t TypeCode(char c)
{
    switch (c)
    {
        case 'd': case 'D': return 2;
        case 'a': case 'A': return 4;
        case 'b': case 'B': return 6;
        case 'f': case 'F': return 8;
        case 'r': case 'R': return 8;
        case 'p': case 'P': return 10;
        default: return 0;
    }
}

uint32_t Pack(uint32_t major, uint32_t minor, uint32_t fix, uint32_t type, uint32_t build)
{
    // "2.6.1f3" becomes 0x02618003: major 02, minor 6, fix 1, type 8, build 003. The masks keep an
    // out-of-range value from spilling into its neighbours.
    return ((major / 10) & 0xF) << 28 | (major % 10 & 0xF) << 24 | (minor % 10 & 0xF) << 20 | (fix % 10 & 0xF) << 16 |
           (type & 0xF) << 12 | ((build / 100) & 0xF) << 8 | ((build / 10) % 10 & 0xF) << 4 | (build % 10 & 0xF);
}

// Reads ".N": false (and nothing consumed) without a '.'; a '.' at the end
// stops the whole text.
enum class Part { kRead, kAbsent, kEnd };
Part ReadDottedDigit(const char*& p, uint32_t& value)
{
    if (*p != '.')
        return Part::kAbsent;
    if (p[1] == '\0')
        return Part::kEnd;
    value = DigitValue(p[1]);
    p += 2;
    return Part::kRead;
}
} // namespace

uint32_t VersionStringToNumber(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;

    const char* p = text;
    uint32_t major = DigitValue(*p++);
    if (IsDigit(*p))
        major = major * 10 + DigitValue(*p++);

    uint32_t minor = 0;
    uint32_t fix = 0;
    // An absent part is not an end: "3f2" keeps minor and fix at 0 and goes on to the type letter,
    // giving 0x03008002.
    if (ReadDottedDigit(p, minor) == Part::kEnd)
        return Pack(major, 0, 0, kFinalTypeCode, 0);
    if (ReadDottedDigit(p, fix) == Part::kEnd)
        return Pack(major, minor, 0, kFinalTypeCode, 0);

    // Without a type letter the version counts as final, so "2.6" equals "2.6.0f0".
    if (*p == '\0')
        return Pack(major, minor, fix, kFinalTypeCode, 0);
    const uint32_t type = TypeCode(*p++);

    uint32_t build = 0;
    for (int digits = 0; digits < 3 && *p != '\0'; ++digits)
        build = build * 10 + DigitValue(*p++);
    return Pack(major, minor, fix, type, build);
}
