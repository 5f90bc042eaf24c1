// Number and composite formatting of the class library (invariant culture).
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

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

bool AllZeroDigits(const std::string& text)
{
    for (char c : text)
    {
        if (c >= '1' && c <= '9')
            return false;
    }
    return true;
}

// "-0.00" and the like lose their sign, as the class library prints them.
std::string DropNegativeZero(std::string text)
{
    if (!text.empty() && text[0] == '-' && AllZeroDigits(text))
        text.erase(0, 1);
    return text;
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
std::string Numbered(double value, int decimals)
{
    std::string fixed = DropNegativeZero(Printf("%.*f", decimals, value));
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
std::string Custom(double value, const std::string& format)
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
    if (percent)
        value *= 100.0;
    std::string fixed = DropNegativeZero(Printf("%.*f", decimalPlaces, value));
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
        return Custom(value, text);
    const bool hasPrecision = text.size() > 1;
    const int precision = hasPrecision ? std::atoi(text.c_str() + 1) : -1;
    switch (letter)
    {
        case 'F':
        case 'f':
            return DropNegativeZero(Printf("%.*f", hasPrecision ? precision : 2, value));
        case 'N':
        case 'n':
            return Numbered(value, hasPrecision ? precision : 2);
        case 'P':
        case 'p':
            return Numbered(value * 100.0, hasPrecision ? precision : 2) + " %";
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

std::string ArgumentText(const System::Object* argument, const std::string& format)
{
    if (argument == nullptr)
        return std::string();
    System::Object* object = const_cast<System::Object*>(argument);
    const Class* klass = ObjectClass(object);
    if (!format.empty() && klass == Defaults().single)
    {
        float value;
        std::memcpy(&value, UnboxData(object), sizeof(value));
        return FormatSingle(value, format.c_str());
    }
    if (!format.empty() && klass == Defaults().doubleClass)
    {
        double value;
        std::memcpy(&value, UnboxData(object), sizeof(value));
        return FormatDouble(value, format.c_str());
    }
    return StringToUtf8(object->ToString());
}

int ParseNumber(const char* format, size_t& i, bool& any)
{
    int value = 0;
    any = false;
    while (format[i] >= '0' && format[i] <= '9')
    {
        if (value < 1000000)
            value = value * 10 + (format[i] - '0');
        any = true;
        ++i;
    }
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
    std::string out;
    size_t i = 0;
    while (format[i] != '\0')
    {
        const char c = format[i];
        if (c == '}')
        {
            if (format[i + 1] != '}')
                ThrowFormatException("Input string was not in a correct format.");
            out += '}';
            i += 2;
            continue;
        }
        if (c != '{')
        {
            out += c;
            ++i;
            continue;
        }
        if (format[i + 1] == '{')
        {
            out += '{';
            i += 2;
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
        if (index >= count)
            ThrowFormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::string text = ArgumentText(arguments[index], itemFormat);
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (text.size() < width)
        {
            const std::string padding(width - text.size(), ' ');
            text = alignment > 0 ? padding + text : text + padding;
        }
        out += text;
    }
    return NewString(out.c_str());
}
} // namespace Durnex
