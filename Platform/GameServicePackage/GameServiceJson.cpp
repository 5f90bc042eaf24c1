/*
 * Reads JSON text into a tree of JsonValue and writes such a tree back as compact text. ParseJson
 * runs a recursive-descent Parser: Document calls Value, which picks a reader by the first
 * character, and Array and Object call Value again one level deeper. A failure stops the whole
 * parse and reports the first reason with a byte offset. Numbers keep their source text beside the
 * double, so that Write can give large whole numbers back digit for digit.
 */
#include "Platform/GameServicePackage/GameServiceJson.h"
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

// Searches in stored order, so with duplicate keys, which the parser keeps, the first one wins.
// The pointer leads into this value's own members and may dangle once they are changed. A value
// without members gives null.
const JsonValue* JsonValue::Find(const std::string& key) const
{
    for (const auto& member : members)
    {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

JsonValue JsonValue::String(std::string value)
{
    JsonValue result;
    result.type = kString;
    result.text = std::move(value);
    return result;
}

// Fills both forms, because Write looks at text first: 5 gets the text "5" and is written from it.
// A NaN or infinity keeps its number but gets the text "0".
JsonValue JsonValue::Number(double value)
{
    JsonValue result;
    result.type = kNumber;
    result.number = value;
    result.text = JsonNumberText(value);
    return result;
}

JsonValue JsonValue::Bool(bool value)
{
    JsonValue result;
    result.type = kBool;
    result.boolean = value;
    return result;
}

// The whole text must be a number: "12x", an empty text and one out of a double's range give false
// and leave *out alone.
bool ParseInvariantNumber(const std::string& text, double* out)
{
    // from_chars reads the invariant form only; it never consults the locale.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end)
        return false;
    *out = value;
    return true;
}

// Whole numbers keep their digits: 64-bit ids and scores pass above 2^53,
// where a double would round them.
static bool IsWholeNumberText(const std::string& text)
{
    // Up to 20 digits pass, enough for the largest unsigned 64-bit value, 18446744073709551615. A
    // leading zero fails unless it is the only digit: "0" and "-0" pass, "007" does not and is
    // then written from its double as 7.
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == start || text.size() > start + 20 || (text[start] == '0' && text.size() > start + 1))
        return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::string JsonNumberText(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Plain decimals for the usual magnitudes (dates, percents), exponents
    // only beyond them; both the shortest text that reads back the same.
    char buffer[400];
    // Zero needs its own test, as it lies below 1e-6 too. 0.000001 comes out as "0.000001" and
    // 1e20 as "1e+20".
    std::chars_format format = std::fabs(value) < 1e15 && (value == 0 || std::fabs(value) >= 1e-6) ? std::chars_format::fixed
                                                                                                     : std::chars_format::general;
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, format);
    return ec == std::errc() ? std::string(buffer, ptr) : "0";
}

namespace
{
// Deep enough for any payload the package writes; deeper input is refused
// rather than recursed into.
constexpr int kMaxDepth = 64;

// The value of a well-formed number text that a double cannot hold: an
// infinity when its magnitude is too large, a zero when it is too small.
// Which one follows from the power of ten of its first significant digit.
double OutOfRangeNumber(const std::string& text)
{
    // For "0.00123e-400" power starts at -1, falls to -3 over the two zeros, stays there from the
    // 1 on and ends at -403: zero. For "12e400" it reaches 1 and then 401: infinity.
    const bool negative = text[0] == '-';
    size_t at = negative ? 1 : 0;
    bool significant = false;
    // Whole digits from the first significant one: 10^(count - 1).
    int64_t power = -1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        significant = significant || text[at] != '0';
        power += significant ? 1 : 0;
    }
    // Without any, each zero after the point lowers it by one.
    if (at < text.size() && text[at] == '.')
    {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        {
            significant = significant || text[at] != '0';
            power -= significant ? 0 : 1;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        int64_t exponent = 0;
        // Capping at 2^40 keeps the next exponent * 10 + digit inside int64_t however many digits
        // follow, and is still far beyond a double's range.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), int64_t(1) << 40);
        power += negativeExponent ? -exponent : exponent;
    }
    const double magnitude = power >= 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

// Reads one text once: m_Pos is never reset, and m_Text is a reference, so the string must outlive
// the parser. Value and the readers it calls start with m_Pos on their first character and, on
// success, leave it just past their last.
class Parser
{
public:
    explicit Parser(const std::string& text) : m_Text(text) {}

    bool Document(JsonValue* out, std::string* error)
    {
        SkipSpace();
        if (!Value(out, 0))
        {
            Fail(error);
            return false;
        }
        SkipSpace();
        // Value stops at the end of the first value, so "1 2" or "nullx" gets this far and is
        // refused here.
        if (m_Pos != m_Text.size())
        {
            m_Reason = "text after the document";
            Fail(error);
            return false;
        }
        return true;
    }

private:
    // The offset is where reading stopped, which may be one past the offending character: "[1;2]"
    // reports offset 3, as the ';' at 2 was already taken.
    void Fail(std::string* error) const
    {
        if (error != nullptr)
            *error = m_Reason + " at offset " + std::to_string(m_Pos);
    }
    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t' || m_Text[m_Pos] == '\n' || m_Text[m_Pos] == '\r'))
            ++m_Pos;
    }
    bool Literal(const char* word)
    {
        size_t length = std::char_traits<char>::length(word);
        // compare cuts the range at the end of the text, so a short rest such as "tr" is unequal,
        // not an overrun.
        if (m_Text.compare(m_Pos, length, word) != 0)
            return Error("unknown literal");
        m_Pos += length;
        return true;
    }
    bool Error(const char* reason)
    {
        if (m_Reason.empty())
            m_Reason = reason;
        return false;
    }
    // out must be a fresh value: Array and Object append to items and members without clearing
    // them.
    bool Value(JsonValue* out, int depth)
    {
        // The outermost value has depth 0, so values down to depth 64 are read and one at 65 is
        // refused.
        if (depth > kMaxDepth)
            return Error("nesting too deep");
        if (m_Pos >= m_Text.size())
            return Error("unexpected end");
        char c = m_Text[m_Pos];
        switch (c)
        {
        case '{': return Object(out, depth);
        case '[': return Array(out, depth);
        case '"':
            out->type = JsonValue::kString;
            return String(&out->text);
        case 't':
            out->type = JsonValue::kBool;
            out->boolean = true;
            return Literal("true");
        case 'f':
            out->type = JsonValue::kBool;
            out->boolean = false;
            return Literal("false");
        case 'n':
            out->type = JsonValue::kNull;
            return Literal("null");
        default: return Number(out);
        }
    }
    bool Number(JsonValue* out)
    {
        // The scan checks the form itself because from_chars would also take texts such as "1." or
        // "inf", which JSON does not allow.
        size_t start = m_Pos;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '-')
            ++m_Pos;
        size_t digits = m_Pos;
        while (m_Pos < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos])))
            ++m_Pos;
        if (m_Pos == digits)
            return Error("unexpected character");
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '.')
        {
            ++m_Pos;
            size_t fraction = m_Pos;
            while (m_Pos < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos])))
                ++m_Pos;
            if (m_Pos == fraction)
                return Error("bad number");
        }
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == 'e' || m_Text[m_Pos] == 'E'))
        {
            ++m_Pos;
            if (m_Pos < m_Text.size() && (m_Text[m_Pos] == '+' || m_Text[m_Pos] == '-'))
                ++m_Pos;
            size_t exponent = m_Pos;
            while (m_Pos < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos])))
                ++m_Pos;
            if (m_Pos == exponent)
                return Error("bad number");
        }
        out->type = JsonValue::kNumber;
        out->text = m_Text.substr(start, m_Pos - start);
        // After the scan the text is well formed, so a failure here can only mean out of range:
        // 1e400 becomes infinity.
        if (!ParseInvariantNumber(out->text, &out->number))
            out->number = OutOfRangeNumber(out->text);
        return true;
    }
    // code must be no surrogate and at most 0x10FFFF, which String ensures. U+20AC gives E2 82 AC:
    // the top 4 bits, then two groups of 6.
    static void AppendUtf8(std::string* out, uint32_t code)
    {
        if (code < 0x80)
            out->push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    bool Hex4(uint32_t* out)
    {
        if (m_Pos + 4 > m_Text.size())
            return Error("bad escape");
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            char c = m_Text[m_Pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                return Error("bad escape");
        }
        *out = value;
        return true;
    }
    bool String(std::string* out)
    {
        ++m_Pos; // opening quote
        out->clear();
        while (m_Pos < m_Text.size())
        {
            char c = m_Text[m_Pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Error("control character in string");
            if (c != '\\')
            {
                out->push_back(c);
                continue;
            }
            // This break leaves the while loop, so a text ending in a lone backslash is reported
            // as unterminated.
            if (m_Pos >= m_Text.size())
                break;
            char e = m_Text[m_Pos++];
            switch (e)
            {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case '/': out->push_back('/'); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u':
            {
                uint32_t code = 0;
                if (!Hex4(&code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00 && m_Text.compare(m_Pos, 2, "\\u") == 0)
                {
                    m_Pos += 2;
                    uint32_t low = 0;
                    if (!Hex4(&low))
                        return false;
                    if (low >= 0xDC00 && low < 0xE000)
                    {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    else
                    {
                        // A half without its partner: the escape after it is
                        // a character of its own, read again next.
                        code = 0xFFFD;
                        m_Pos -= 6;
                    }
                }
                else if (code >= 0xD800 && code < 0xE000)
                    code = 0xFFFD;
                AppendUtf8(out, code);
                break;
            }
            default: return Error("bad escape");
            }
        }
        return Error("unterminated string");
    }
    bool Array(JsonValue* out, int depth)
    {
        ++m_Pos;
        out->type = JsonValue::kArray;
        SkipSpace();
        // An empty array is accepted only here, so in "[1,]" the ']' reaches Value and fails as an
        // unexpected character.
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']')
        {
            ++m_Pos;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            // The element is added first and filled in place. The pointer stays valid, as reading
            // it grows only the element's own vectors, not this one.
            out->items.emplace_back();
            if (!Value(&out->items.back(), depth + 1))
                return false;
            SkipSpace();
            if (m_Pos >= m_Text.size())
                return Error("unterminated array");
            char c = m_Text[m_Pos++];
            if (c == ']')
                return true;
            if (c != ',')
                return Error("expected ',' or ']'");
        }
    }
    bool Object(JsonValue* out, int depth)
    {
        ++m_Pos;
        out->type = JsonValue::kObject;
        SkipSpace();
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}')
        {
            ++m_Pos;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
                return Error("expected a key");
            std::string key;
            if (!String(&key))
                return false;
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != ':')
                return Error("expected ':'");
            ++m_Pos;
            SkipSpace();
            out->members.emplace_back(std::move(key), JsonValue());
            if (!Value(&out->members.back().second, depth + 1))
                return false;
            SkipSpace();
            if (m_Pos >= m_Text.size())
                return Error("unterminated object");
            char c = m_Text[m_Pos++];
            if (c == '}')
                return true;
            if (c != ',')
                return Error("expected ',' or '}'");
        }
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
    std::string m_Reason;
};

void WriteString(const std::string& text, std::string* out)
{
    out->push_back('"');
    for (char c : text)
    {
        switch (c)
        {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
                *out += escape;
            }
            else
                out->push_back(c);
        }
    }
    out->push_back('"');
}

void Write(const JsonValue& value, std::string* out)
{
    switch (value.type)
    {
    case JsonValue::kNull: *out += "null"; break;
    case JsonValue::kBool: *out += value.boolean ? "true" : "false"; break;
    // A whole-number text wins over the double, so 9007199254740993, which a double rounds to
    // 9007199254740992, is written as read. Code that changes number must change text with it, or
    // the old digits are written.
    case JsonValue::kNumber: *out += IsWholeNumberText(value.text) ? value.text : JsonNumberText(value.number); break;
    case JsonValue::kString: WriteString(value.text, out); break;
    case JsonValue::kArray:
        out->push_back('[');
        for (size_t i = 0; i < value.items.size(); ++i)
        {
            if (i > 0)
                out->push_back(',');
            Write(value.items[i], out);
        }
        out->push_back(']');
        break;
    case JsonValue::kObject:
        out->push_back('{');
        for (size_t i = 0; i < value.members.size(); ++i)
        {
            if (i > 0)
                out->push_back(',');
            WriteString(value.members[i].first, out);
            out->push_back(':');
            Write(value.members[i].second, out);
        }
        out->push_back('}');
        break;
    }
}
} // namespace

bool ParseJson(const std::string& text, JsonValue* out, std::string* error)
{
    // Parsing fills a local value, so on failure *out keeps what it held while *error, if given,
    // gets the reason. On success *error is not touched.
    JsonValue parsed;
    Parser parser(text);
    if (!parser.Document(&parsed, error))
        return false;
    *out = std::move(parsed);
    return true;
}

// No spaces or line breaks are added, and members come out in stored order.
std::string WriteJson(const JsonValue& value)
{
    std::string out;
    Write(value, &out);
    return out;
}
