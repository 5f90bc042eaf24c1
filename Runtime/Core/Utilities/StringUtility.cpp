/*
 * Formats, compares, parses and converts texts, with no state kept between calls. Formatting goes
 * through one fixed stack buffer in FormatStringV, and Utf8LetterBoundary decides where an
 * overlong result is cut. Case-insensitive work folds through FoldAsciiCase and hex output through
 * BytesToHex, so a change to either reaches its callers. The C-string helpers expect non-null,
 * terminated texts.
 */
#include "Runtime/Core/Utilities/StringUtility.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

size_t Utf8LetterBoundary(const char* text, size_t cut)
{
    const auto isContinuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (!isContinuation(static_cast<unsigned char>(text[cut])))
        return cut;
    size_t start = cut;
    // Backs up to the letter's first byte, three steps at most since a UTF-8 letter has at most
    // four bytes. With "abcd" followed by E2 82 AC, a cut at 5 lands on 82, start moves to 4, and
    // 4 + 3 > 5 makes 4 the answer.
    while (start > 0 && cut - start < 3 && isContinuation(static_cast<unsigned char>(text[start])))
        --start;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const size_t letterLength = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xC0 && lead < 0xE0 ? 2 : 0;
    // A letter that ends at or before the cut means the byte at the cut is a stray continuation,
    // so there is no letter to keep whole.
    if (start == 0 || letterLength == 0 || start + letterLength <= cut)
        return cut;
    return start;
}

std::string FormatStringV(const char* format, va_list args)
{
    // One byte beyond the kept length shows whether the cut splits a letter.
    char buffer[kFormatStringBufferSize + 1];
    va_list copy;
    // vsnprintf uses up the list it is given, so it gets a copy and the caller's args stay usable.
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (written < 0)
        return std::string();
    std::string result(buffer);
    const size_t kept = kFormatStringBufferSize - 1;
    // Only a text of 10,240 characters gets here, so buffer[kept] is a real character and not the
    // terminator.
    if (result.size() > kept)
        result.resize(Utf8LetterBoundary(buffer, kept));
    return result;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string JoinCStrings(const char* a, const char* b)
{
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    std::string result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA).append(b, lengthB);
    return result;
}

std::string StringPlusCString(const std::string& text, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    std::string result;
    result.reserve(text.size() + suffixLength);
    result.append(text).append(suffix, suffixLength);
    return result;
}

std::string FormatInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return std::string(buffer);
}

long ParseInt(const char* text)
{
    return std::atol(text);
}

float ParseFloatPrefix(const char* text, int* outCount)
{
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }
    // Digits add up in double and are narrowed to float once, at the end. "-2.5x" gives 2, then 2
    // + 5 * 0.1, returns -2.5 and counts 4 characters.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    if (outCount != nullptr)
        *outCount = static_cast<int>(p - text);
    return static_cast<float>(sign * value);
}

bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int CompareCString(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // Bytes from 0x80 up count as negative, so 0xC3 (-61) sorts before every ASCII character,
    // unlike with strcmp.
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

static inline signed char FoldAsciiCase(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    return static_cast<signed char>(c);
}

int CompareCaseInsensitive(const char* a, const char* b)
{
    while (*a != '\0' && FoldAsciiCase(*a) == FoldAsciiCase(*b))
    {
        ++a;
        ++b;
    }
    return FoldAsciiCase(*a) - FoldAsciiCase(*b);
}

std::string ToLowerAscii(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(FoldAsciiCase(c));
    return lowered;
}

static inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // 55 is 'A' - 10 and 87 is 'a' - 10, so 'F' and 'f' both give 15.
    if (c >= 'A' && c <= 'Z')
        return c - 55;
    return c - 87;
}

void HexToBytes(const char* text, size_t byteCount, uint8_t* out)
{
    for (size_t i = 0; i < byteCount; ++i)
        out[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
}

void BytesToHex(const uint8_t* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result(count * 2, '\0');
    BytesToHex(static_cast<const uint8_t*>(bytes), count, result.data());
    return result;
}
