// Number and composite formatting of the class library (invariant culture).
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"

namespace Durnex
{
namespace
{
std::string Printf(const char* format, int precision, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, precision, value);
    return buffer;
}

// The class library formats a float from its shortest decimal form of 7
// significant digits (15 for a double), then rounds that decimal text half
// away from zero: 0.25 with one decimal gives 0.3, 1.04 gives 1.0.
struct DecimalDigits
{
    bool negative = false;
    std::string digits; // significant digits, no leading zeros ("" for zero)
    int point = 0;      // the decimal point sits after this many digits
};

// `shift` moves the decimal point right: a percentage scales its digits,
// as multiplying the largest doubles by 100 would give infinity.
DecimalDigits ToDigits(double value, bool single, int shift)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    const int significant = single ? 7 : 15;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*e", significant - 1, std::fabs(value));
    // "d.dddddde+XX"
    std::string mantissa;
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e'; ++p)
    {
        if (*p != '.')
            mantissa += *p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.empty() || mantissa == "0")
        return DecimalDigits{d.negative, std::string(), 0};
    d.digits = mantissa;
    d.point = exponent + 1 + shift;
    return d;
}

// Rounds the digits so that `decimals` digits follow the point, half away
// from zero, and writes the fixed text (without sign).
std::string FixedText(DecimalDigits d, int decimals, bool& allZero)
{
    const int keep = d.point + decimals; // digits kept
    if (keep < 0)
        d.digits.clear();
    else if (static_cast<int>(d.digits.size()) > keep)
    {
        const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up)
        {
            int i = keep - 1;
            for (; i >= 0; --i)
            {
                if (d.digits[static_cast<size_t>(i)] == '9')
                    d.digits[static_cast<size_t>(i)] = '0';
                else
                {
                    ++d.digits[static_cast<size_t>(i)];
                    break;
                }
            }
            if (i < 0)
            {
                d.digits.insert(0, "1");
                ++d.point;
            }
        }
    }
    std::string integer, fraction;
    for (int i = 0; i < d.point; ++i)
        integer += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
    if (integer.empty())
        integer = "0";
    for (int i = 0; i < decimals; ++i)
    {
        const int index = d.point + i;
        fraction += index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
    }
    allZero = d.digits.find_first_not_of('0') == std::string::npos;
    return decimals > 0 ? integer + "." + fraction : integer;
}

// Fixed notation; a value that rounds to zero loses its sign.
std::string Fixed(double value, int decimals, bool single, int shift = 0)
{
    const DecimalDigits d = ToDigits(value, single, shift);
    bool allZero = false;
    const std::string text = FixedText(d, decimals, allZero);
    return d.negative && !allZero ? "-" + text : text;
}

// Digits of the integer part in groups of three.
std::string Group(const std::string& digits)
{
    std::string out;
    const size_t count = digits.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0 && (count - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Fixed notation with separators: the sign, grouped integer digits, decimals.
std::string Numbered(double value, int decimals, bool single, int shift = 0)
{
    std::string fixed = Fixed(value, decimals, single, shift);
    std::string sign;
    if (!fixed.empty() && fixed[0] == '-')
    {
        sign = "-";
        fixed.erase(0, 1);
    }
    const size_t dot = fixed.find('.');
    const std::string integer = fixed.substr(0, dot);
    const std::string fraction = dot != std::string::npos ? fixed.substr(dot) : std::string();
    return sign + Group(integer) + fraction;
}

// printf writes at least two exponent digits; the class library's "E"
// format writes at least three.
std::string Exponential(double value, int decimals, char letter)
{
    std::string text = Printf(letter == 'e' ? "%.*e" : "%.*E", decimals, value);
    const size_t e = text.find(letter);
    if (e == std::string::npos || e + 2 > text.size())
        return text;
    std::string exponent = text.substr(e + 2);
    while (exponent.size() < 3)
        exponent.insert(0, "0");
    return text.substr(0, e + 2) + exponent;
}

// The shortest of the general forms that reads back as the same value.
std::string RoundTrip(double value, bool single)
{
    const int shortest = single ? 7 : 15;
    const int longest = single ? 9 : 17;
    for (int digits = shortest; digits < longest; ++digits)
    {
        std::string text = Printf("%.*G", digits, value);
        const double back = std::strtod(text.c_str(), nullptr);
        if (single ? static_cast<float>(back) == static_cast<float>(value) : back == value)
            return text;
    }
    return Printf("%.*G", longest, value);
}

// Custom patterns: literal text, then digit places ('0' always written, '#'
// written when significant) with an optional '.' and ',' grouping, then
// literal text; '%' anywhere multiplies by 100.
std::string Custom(double value, const std::string& format, bool single)
{
    std::string prefix, suffix;
    int integerZeros = 0, decimalZeros = 0, decimalPlaces = 0;
    bool seenDigit = false, seenDot = false, grouping = false, percent = false, afterDigits = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        char c = format[i];
        const bool place = c == '0' || c == '#';
        if ((place || c == '.' || (c == ',' && seenDigit)) && !afterDigits)
        {
            if (c == '.')
                seenDot = true;
            else if (c == ',')
                grouping = grouping || !seenDot;
            else
            {
                seenDigit = true;
                if (seenDot)
                {
                    ++decimalPlaces;
                    if (c == '0')
                        decimalZeros = decimalPlaces;
                }
                else if (c == '0')
                    ++integerZeros;
            }
            continue;
        }
        if (c == '\\' && i + 1 < format.size())
            c = format[++i];
        else if (c == '\'' || c == '"')
        {
            const size_t end = format.find(c, i + 1);
            const std::string literal = format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            (seenDigit || seenDot ? suffix : prefix) += literal;
            if (seenDigit || seenDot)
                afterDigits = true;
            i = end == std::string::npos ? format.size() : end;
            continue;
        }
        else if (c == '%')
            percent = true;
        if (seenDigit || seenDot)
        {
            afterDigits = true;
            suffix += c;
        }
        else
            prefix += c;
    }
    std::string fixed = Fixed(value, decimalPlaces, single, percent ? 2 : 0);
    std::string sign;
    if (!fixed.empty() && fixed[0] == '-')
    {
        sign = "-";
        fixed.erase(0, 1);
    }
    const size_t dot = fixed.find('.');
    std::string integer = fixed.substr(0, dot);
    std::string fraction = dot != std::string::npos ? fixed.substr(dot + 1) : std::string();
    while (static_cast<int>(fraction.size()) > decimalZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Leading zeros beyond the '0' places go; "#" patterns drop a lone 0.
    while (integer.size() > 1 && integer[0] == '0' && static_cast<int>(integer.size()) > integerZeros)
        integer.erase(0, 1);
    if (integer == "0" && integerZeros == 0)
        integer.clear();
    while (static_cast<int>(integer.size()) < integerZeros)
        integer.insert(0, "0");
    if (grouping)
        integer = Group(integer);
    std::string number = integer + (fraction.empty() ? std::string() : "." + fraction);
    if (number.empty())
        number = "0";
    return sign + prefix + number + suffix;
}

std::string FormatReal(double value, const char* format, bool single)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    const std::string text = format != nullptr ? format : "";
    if (text.empty())
        return Printf("%.*G", single ? 7 : 15, value);

    // A standard format: one letter and at most two digits of precision.
    const char letter = text[0];
    bool standard = std::isalpha(static_cast<unsigned char>(letter)) != 0 && text.size() <= 3;
    for (size_t i = 1; standard && i < text.size(); ++i)
        standard = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!standard)
        return Custom(value, text, single);
    const bool hasPrecision = text.size() > 1;
    const int precision = hasPrecision ? std::atoi(text.c_str() + 1) : -1;
    switch (letter)
    {
        case 'F':
        case 'f':
            return Fixed(value, hasPrecision ? precision : 2, single);
        case 'N':
        case 'n':
            return Numbered(value, hasPrecision ? precision : 2, single);
        case 'P':
        case 'p':
            return Numbered(value, hasPrecision ? precision : 2, single, 2) + " %";
        case 'E':
        case 'e':
            return Exponential(value, hasPrecision ? precision : 6, letter);
        case 'G':
        case 'g':
        {
            const int digits = precision > 0 ? precision : (single ? 7 : 15);
            return Printf(letter == 'g' ? "%.*g" : "%.*G", digits, value);
        }
        case 'R':
        case 'r':
            return RoundTrip(value, single);
        default:
            ThrowFormatException("Format specifier was invalid: %s", text.c_str());
    }
}

// The formatted number texts are ASCII.
std::u16string Widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// An argument's text unit for unit: a string holding a NUL or a lone
// surrogate is kept whole, and widths count its characters.
std::u16string ArgumentText(const System::Object* argument, const std::string& format)
{
    if (argument == nullptr)
        return std::u16string();
    System::Object* object = const_cast<System::Object*>(argument);
    const Class* klass = ObjectClass(object);
    if (!format.empty() && klass == Defaults().single)
    {
        float value;
        std::memcpy(&value, UnboxData(object), sizeof(value));
        return Widened(FormatSingle(value, format.c_str()));
    }
    if (!format.empty() && klass == Defaults().doubleClass)
    {
        double value;
        std::memcpy(&value, UnboxData(object), sizeof(value));
        return Widened(FormatDouble(value, format.c_str()));
    }
    const Ref<System::String> text = object->ToString();
    const int32_t length = StringLength(text.Get());
    return length > 0 ? std::u16string(StringChars(text.Get()), static_cast<size_t>(length)) : std::u16string();
}

// Appends a run of the format's own UTF-8 text; false when it is not UTF-8.
// A run that a brace ends is converted with its brace, so a sequence the
// brace cuts off is refused as it is inside one string.
bool AppendFormatText(std::u16string& out, const char* run, size_t byteCount, bool endsAtBrace)
{
    if (byteCount == 0)
        return true;
    const size_t converted = byteCount + (endsAtBrace ? 1 : 0);
    // UTF-16 never needs more units than UTF-8 has bytes.
    const size_t start = out.size();
    out.resize(start + converted);
    size_t unitCount = 0;
    const bool convertedWhole = Utf8ToUtf16(run, converted, reinterpret_cast<UTF16*>(out.data() + start), unitCount);
    // A sequence the brace cuts off ends the conversion before the brace.
    const bool wellFormed =
        convertedWhole && (!endsAtBrace || (unitCount > 0 && out[start + unitCount - 1] == static_cast<char16_t>(run[byteCount])));
    if (wellFormed && endsAtBrace)
        --unitCount;
    out.resize(start + (wellFormed ? unitCount : 0));
    return wellFormed;
}

// An item's index or width; a million or more is refused, as the class
// library does (a short format would otherwise pad into gigabytes).
int ParseNumber(const char* format, size_t& i, bool& any)
{
    constexpr int kLimit = 1000000;
    int value = 0;
    any = false;
    while (format[i] >= '0' && format[i] <= '9')
    {
        if (value < kLimit)
            value = value * 10 + (format[i] - '0');
        any = true;
        ++i;
    }
    if (value >= kLimit)
        ThrowFormatException("Input string was not in a correct format.");
    return value;
}
} // namespace

std::string FormatSingle(float value, const char* format)
{
    return FormatReal(static_cast<double>(value), format, true);
}

std::string FormatDouble(double value, const char* format)
{
    return FormatReal(value, format, false);
}

Ref<System::String> SingleToString(float value, const System::String* format)
{
    return NewString(FormatSingle(value, StringToUtf8(format).c_str()).c_str());
}

Ref<System::String> FormatComposite(const char* format, std::initializer_list<System::Object*> arguments)
{
    return FormatComposite(format, arguments.begin(), static_cast<int32_t>(arguments.size()));
}

Ref<System::String> FormatComposite(const char* format, const System::Object* const* arguments, int32_t count)
{
    if (format == nullptr)
        ThrowArgumentNullException("format");
    // Built in UTF-16: the arguments' texts go in as they are.
    std::u16string out;
    bool formatIsUtf8 = true;
    size_t runStart = 0;
    size_t i = 0;
    while (format[i] != '\0')
    {
        const char c = format[i];
        if (c != '{' && c != '}')
        {
            ++i;
            continue;
        }
        formatIsUtf8 = AppendFormatText(out, format + runStart, i - runStart, true) && formatIsUtf8;
        if (c == '}')
        {
            if (format[i + 1] != '}')
                ThrowFormatException("Input string was not in a correct format.");
            out += u'}';
            i += 2;
            runStart = i;
            continue;
        }
        if (format[i + 1] == '{')
        {
            out += u'{';
            i += 2;
            runStart = i;
            continue;
        }
        ++i;
        bool any = false;
        const int index = ParseNumber(format, i, any);
        if (!any)
            ThrowFormatException("Input string was not in a correct format.");
        int alignment = 0;
        if (format[i] == ',')
        {
            ++i;
            const bool negative = format[i] == '-';
            if (negative)
                ++i;
            alignment = ParseNumber(format, i, any);
            if (!any)
                ThrowFormatException("Input string was not in a correct format.");
            alignment = negative ? -alignment : alignment;
        }
        std::string itemFormat;
        if (format[i] == ':')
        {
            ++i;
            while (format[i] != '\0' && format[i] != '}')
                itemFormat += format[i++];
        }
        if (format[i] != '}')
            ThrowFormatException("Input string was not in a correct format.");
        ++i;
        runStart = i;
        if (index >= count)
            ThrowFormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::u16string text = ArgumentText(arguments[index], itemFormat);
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (text.size() < width)
        {
            const std::u16string padding(width - text.size(), u' ');
            text = alignment > 0 ? padding + text : text + padding;
        }
        out += text;
    }
    formatIsUtf8 = AppendFormatText(out, format + runStart, i - runStart, false) && formatIsUtf8;
    if (!formatIsUtf8)
    {
        ErrorString("A script string was made from invalid UTF-8; it is empty");
        return NewStringUtf16(nullptr, 0);
    }
    if (out.size() > static_cast<size_t>(INT32_MAX))
        ThrowOutOfMemoryException();
    return NewStringUtf16(out.data(), static_cast<int32_t>(out.size()));
}
} // namespace Durnex
