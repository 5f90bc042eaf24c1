/*
 * Builds, converts, compares and serialises the nested value tree. Each factory starts from a
 * default null value and fills the one field its kind uses, so the other fields stay empty. The
 * conversions switch on the kind and fall back to an empty text, 0 or false. ToJSON walks the tree
 * recursively and appends to a single string, while ParseJSON runs a recursive-descent reader that
 * moves one cursor through the text and builds the tree through the same factories and Set.
 */
#include "Platform/Foundation/PayloadValue.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

PayloadValue PayloadValue::Bool(bool value)
{
    PayloadValue v;
    v.m_Kind = kBool;
    v.m_Bool = value;
    return v;
}

PayloadValue PayloadValue::Integer(int64_t value)
{
    PayloadValue v;
    v.m_Kind = kInteger;
    v.m_Integer = value;
    return v;
}

PayloadValue PayloadValue::Double(double value)
{
    PayloadValue v;
    v.m_Kind = kDouble;
    v.m_Double = value;
    return v;
}

PayloadValue PayloadValue::String(std::string value)
{
    PayloadValue v;
    v.m_Kind = kString;
    v.m_Text = std::move(value);
    return v;
}

PayloadValue PayloadValue::Data(DataBuffer value)
{
    PayloadValue v;
    v.m_Kind = kData;
    v.m_Data = std::move(value);
    return v;
}

PayloadValue PayloadValue::Array()
{
    return Array(std::vector<PayloadValue>());
}

PayloadValue PayloadValue::Dictionary()
{
    return Dictionary(std::vector<Entry>());
}

PayloadValue PayloadValue::Array(std::vector<PayloadValue> elements)
{
    PayloadValue v;
    v.m_Kind = kArray;
    v.m_Elements = std::move(elements);
    return v;
}

PayloadValue PayloadValue::Dictionary(std::vector<Entry> entries)
{
    // Set before the loop so that an empty list still yields a dictionary and Set does not have to
    // replace the value. The entries a=1, b=2, a=3 end up as a=3, b=2.
    PayloadValue v;
    v.m_Kind = kDictionary;
    // A key given twice keeps its first place and its last value.
    for (Entry& entry : entries)
        v.Set(std::move(entry.key), std::move(entry.value));
    return v;
}

const PayloadValue* PayloadValue::Find(std::string_view key) const
{
    if (m_Kind != kDictionary)
        return nullptr;
    // A linear scan in insertion order. The returned pointer refers into m_Entries, so a later Set
    // that appends a key may leave it dangling.
    for (const Entry& entry : m_Entries)
    {
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

void PayloadValue::Set(std::string key, PayloadValue value)
{
    // Assigning a whole fresh value also clears the text, bytes or elements of the former kind.
    // The arguments are held by value, so they survive this even when they were copied from this
    // object.
    if (m_Kind != kDictionary)
        *this = Dictionary();
    for (Entry& entry : m_Entries)
    {
        if (entry.key == key)
        {
            entry.value = std::move(value);
            return;
        }
    }
    m_Entries.push_back(Entry{std::move(key), std::move(value)});
}

namespace
{
std::string FormatDouble(double value)
{
    // JSON has no spelling for infinity or NaN, and ToJSON prints doubles through here, so both
    // become 0.
    if (!std::isfinite(value))
        return "0";
    char buffer[40];
    // Seventeen significant digits are enough to restore any IEEE double, which makes this the
    // fallback when no shorter form reads back equal.
    std::snprintf(buffer, sizeof(buffer), "%.17g", value);
    // The shortest text that reads back the same value.
    for (int precision = 1; precision < 17; ++precision)
    {
        char shorter[40];
        std::snprintf(shorter, sizeof(shorter), "%.*g", precision, value);
        // 0.1 already matches at precision 1 and prints as "0.1". The first match wins whatever
        // its form: 2.0 gives "2", which ParseJSON reads back as an integer, and 100.0 gives
        // "1e+02".
        if (std::strtod(shorter, nullptr) == value)
            return shorter;
    }
    return buffer;
}

int64_t ClampToInt64(double value)
{
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // As a double this literal rounds up to 2^63, one past the int64 maximum, so >= is needed to
    // keep 2^63 itself away from the cast. The largest double below it, 2^63 - 1024, converts
    // exactly.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

size_t SkipSpaces(const std::string& text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}
} // namespace

std::string PayloadValue::TextValue() const
{
    switch (m_Kind)
    {
    case kString:
        return m_Text;
    case kBool:
        return m_Bool ? "1" : "0";
    case kInteger:
        return std::to_string(m_Integer);
    case kDouble:
        return FormatDouble(m_Double);
    default:
        return std::string();
    }
}

int64_t PayloadValue::IntegerValue() const
{
    switch (m_Kind)
    {
    case kBool:
        return m_Bool ? 1 : 0;
    case kInteger:
        return m_Integer;
    case kDouble:
        // Truncation drops the fraction toward zero, so -2.7 gives -2; NaN passes through trunc
        // and becomes 0 in the clamp.
        return ClampToInt64(std::trunc(m_Double));
    case kString:
    {
        size_t at = SkipSpaces(m_Text, 0);
        bool negative = false;
        // The sign is consumed here whichever it is, so "+5" and "5" agree. With no digit after it
        // the loop does not run and the result is 0.
        if (at < m_Text.size() && (m_Text[at] == '+' || m_Text[at] == '-'))
            negative = m_Text[at++] == '-';
        // Accumulated negatively so that the int64 minimum fits; saturates.
        int64_t value = 0;
        const int64_t limit = std::numeric_limits<int64_t>::min();
        for (; at < m_Text.size() && m_Text[at] >= '0' && m_Text[at] <= '9'; ++at)
        {
            const int digit = m_Text[at] - '0';
            // Tests whether value * 10 - digit would fall below the minimum, without computing it.
            // For digit 8 the bound is -922337203685477580, so that value may still take an 8 and
            // lands exactly on the minimum; for digit 9 the bound is one higher and the same value
            // saturates.
            if (value < (limit + digit) / 10)
            {
                value = limit;
                break;
            }
            value = value * 10 - digit;
        }
        if (negative)
            return value;
        // The minimum has no positive counterpart, and negating it would overflow. Both
        // "9223372036854775808" and longer positive numbers therefore give the int64 maximum.
        return value == limit ? std::numeric_limits<int64_t>::max() : -value;
    }
    default:
        return 0;
    }
}

bool PayloadValue::BoolValue() const
{
    switch (m_Kind)
    {
    case kBool:
        return m_Bool;
    case kInteger:
        return m_Integer != 0;
    case kDouble:
        // NaN compares unequal to zero and so counts as true, although IntegerValue gives 0 for
        // it.
        return m_Double != 0.0;
    case kString:
    {
        size_t at = SkipSpaces(m_Text, 0);
        if (at < m_Text.size() && (m_Text[at] == '+' || m_Text[at] == '-'))
            ++at;
        // Skipping the zeros lets the first significant character decide: "-007" stops at '7' and
        // is true, "000" runs out and is false, and "0.5" stops at '.' and is false.
        while (at < m_Text.size() && m_Text[at] == '0')
            ++at;
        if (at >= m_Text.size())
            return false;
        const char c = m_Text[at];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return false;
    }
}

namespace
{
void AppendJSONString(std::string& out, const std::string& text)
{
    out.push_back('"');
    // Iterating as unsigned char keeps bytes from 0x80 up above the 0x20 test, so UTF-8 sequences
    // are copied unchanged instead of being taken for control characters.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            }
            else
                out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

// Appends to one shared string, so nested values need no temporary texts of their own to be
// joined.
void AppendJSON(std::string& out, const PayloadValue& value)
{
    switch (value.GetKind())
    {
    case PayloadValue::kNull: out += "null"; break;
    case PayloadValue::kBool: out += value.BoolValue() ? "true" : "false"; break;
    case PayloadValue::kInteger:
    case PayloadValue::kDouble: out += value.TextValue(); break;
    case PayloadValue::kString: AppendJSONString(out, value.StringPart()); break;
    // Bytes leave as an ordinary JSON string, so parsing the output gives a kString value there,
    // not kData.
    case PayloadValue::kData: AppendJSONString(out, value.DataPart().HexString()); break;
    case PayloadValue::kArray:
    {
        out.push_back('[');
        bool first = true;
        for (const PayloadValue& element : value.Elements())
        {
            if (!first)
                out.push_back(',');
            first = false;
            AppendJSON(out, element);
        }
        out.push_back(']');
        break;
    }
    case PayloadValue::kDictionary:
    {
        out.push_back('{');
        bool first = true;
        for (const PayloadValue::Entry& entry : value.Entries())
        {
            if (!first)
                out.push_back(',');
            first = false;
            AppendJSONString(out, entry.key);
            out.push_back(':');
            AppendJSON(out, entry.value);
        }
        out.push_back('}');
        break;
    }
    }
}

// Holds a view of the caller's text, which must outlive the reader. Each Read method starts with
// the cursor on the first character of its item, leaves it just past the item on success, and
// returns nullopt after recording an error on failure, so callers simply pass the failure up.
class JSONReader
{
public:
    explicit JSONReader(std::string_view text) : m_Text(text) {}

    std::optional<PayloadValue> ReadDocument(std::string* error)
    {
        std::optional<PayloadValue> value = ReadValue(0);
        if (value)
        {
            SkipSpaces();
            // ReadValue stops after one complete value, so input such as "1 2" is refused only by
            // this test.
            if (m_At != m_Text.size())
            {
                Fail("unexpected text after the value");
                value.reset();
            }
        }
        // The message is written on failure alone; on success the caller's string keeps whatever
        // it held.
        if (!value && error != nullptr)
            *error = m_Error;
        return value;
    }

private:
    // Bounds the recursion between ReadValue, ReadObject and ReadArray, and with it the stack used
    // by hostile or broken input. The outermost value has depth 0; one at depth 512 is still read,
    // one at 513 fails.
    static constexpr int kMaxDepth = 512;

    void Fail(const char* what)
    {
        // The first failure wins. The offset is where the cursor stands at that moment, which can
        // be past the offending character: a string holding the bad escape \x right after its
        // opening quote at offset 0 reports offset 3.
        if (m_Error.empty())
            m_Error = std::string(what) + " at offset " + std::to_string(m_At);
    }

    void SkipSpaces()
    {
        while (m_At < m_Text.size() && (m_Text[m_At] == ' ' || m_Text[m_At] == '\t' || m_Text[m_At] == '\n' || m_Text[m_At] == '\r'))
            ++m_At;
    }

    bool Literal(std::string_view word)
    {
        // substr shortens its count at the end of the text, so a cut-off "tru" just fails to
        // match. What follows the word is not looked at here: in "truex" the x is left for the
        // caller to refuse.
        if (m_Text.substr(m_At, word.size()) != word)
            return false;
        m_At += word.size();
        return true;
    }

    std::optional<PayloadValue> ReadValue(int depth)
    {
        if (depth > kMaxDepth)
        {
            Fail("nesting too deep");
            return std::nullopt;
        }
        SkipSpaces();
        if (m_At >= m_Text.size())
        {
            Fail("value expected");
            return std::nullopt;
        }
        const char c = m_Text[m_At];
        if (c == '{')
            return ReadObject(depth);
        if (c == '[')
            return ReadArray(depth);
        if (c == '"')
        {
            std::optional<std::string> text = ReadString();
            if (!text)
                return std::nullopt;
            return PayloadValue::String(std::move(*text));
        }
        if (Literal("true"))
            return PayloadValue::Bool(true);
        if (Literal("false"))
            return PayloadValue::Bool(false);
        if (Literal("null"))
            return PayloadValue();
        if (c == '-' || (c >= '0' && c <= '9'))
            return ReadNumber();
        Fail("value expected");
        return std::nullopt;
    }

    std::optional<PayloadValue> ReadObject(int depth)
    {
        ++m_At; // '{'
        PayloadValue object = PayloadValue::Dictionary();
        SkipSpaces();
        // The empty object is handled before the loop, because past this point a key is required.
        // That is what makes a trailing comma, as in {"a":1,}, fail with "key expected".
        if (m_At < m_Text.size() && m_Text[m_At] == '}')
        {
            ++m_At;
            return object;
        }
        for (;;)
        {
            SkipSpaces();
            if (m_At >= m_Text.size() || m_Text[m_At] != '"')
            {
                Fail("key expected");
                return std::nullopt;
            }
            std::optional<std::string> key = ReadString();
            if (!key)
                return std::nullopt;
            SkipSpaces();
            if (m_At >= m_Text.size() || m_Text[m_At] != ':')
            {
                Fail("':' expected");
                return std::nullopt;
            }
            ++m_At;
            std::optional<PayloadValue> value = ReadValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key goes through Set as well, so it keeps its first position and takes
            // the last value.
            object.Set(std::move(*key), std::move(*value));
            SkipSpaces();
            if (m_At < m_Text.size() && m_Text[m_At] == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At < m_Text.size() && m_Text[m_At] == '}')
            {
                ++m_At;
                return object;
            }
            Fail("',' or '}' expected");
            return std::nullopt;
        }
    }

    std::optional<PayloadValue> ReadArray(int depth)
    {
        ++m_At; // '['
        std::vector<PayloadValue> elements;
        SkipSpaces();
        // As with objects, only an empty array may close here; after a comma ReadValue must find
        // an element, so [1,] fails with "value expected".
        if (m_At < m_Text.size() && m_Text[m_At] == ']')
        {
            ++m_At;
            return PayloadValue::Array();
        }
        for (;;)
        {
            std::optional<PayloadValue> value = ReadValue(depth + 1);
            if (!value)
                return std::nullopt;
            elements.push_back(std::move(*value));
            SkipSpaces();
            if (m_At < m_Text.size() && m_Text[m_At] == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At < m_Text.size() && m_Text[m_At] == ']')
            {
                ++m_At;
                return PayloadValue::Array(std::move(elements));
            }
            Fail("',' or ']' expected");
            return std::nullopt;
        }
    }

    // Reads exactly four digits of either case into a value from 0 to 0xFFFF. On a bad digit the
    // cursor has already moved past it, so a caller that wants to carry on must restore the
    // position itself.
    bool ReadHex4(uint32_t& out)
    {
        if (m_At + 4 > m_Text.size())
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = m_Text[m_At++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Expects a code point up to 0x10FFFF that is not a surrogate, which ReadString ensures. For
    // example 0xE9 takes the two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
    static void AppendUtf8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    std::optional<std::string> ReadString()
    {
        ++m_At; // opening quote
        std::string text;
        while (m_At < m_Text.size())
        {
            const unsigned char c = static_cast<unsigned char>(m_Text[m_At]);
            if (c == '"')
            {
                ++m_At;
                return text;
            }
            // JSON requires control characters inside strings to be escaped, so a raw line break
            // or tab ends the parse. Bytes from 0x80 up are copied as they are, without a check
            // that they form valid UTF-8.
            if (c < 0x20)
            {
                Fail("control character in a string");
                return std::nullopt;
            }
            if (c != '\\')
            {
                text.push_back(static_cast<char>(c));
                ++m_At;
                continue;
            }
            ++m_At;
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (m_At >= m_Text.size())
                break;
            const char escape = m_Text[m_At++];
            switch (escape)
            {
            case '"': text.push_back('"'); break;
            case '\\': text.push_back('\\'); break;
            case '/': text.push_back('/'); break;
            case 'b': text.push_back('\b'); break;
            case 'f': text.push_back('\f'); break;
            case 'n': text.push_back('\n'); break;
            case 'r': text.push_back('\r'); break;
            case 't': text.push_back('\t'); break;
            case 'u':
            {
                uint32_t unit = 0;
                if (!ReadHex4(unit))
                {
                    Fail("bad \\u escape");
                    return std::nullopt;
                }
                // A surrogate pair makes one code point; a lone half becomes U+FFFD.
                if (unit >= 0xD800 && unit <= 0xDBFF && m_Text.substr(m_At, 2) == "\\u")
                {
                    const size_t mark = m_At;
                    m_At += 2;
                    uint32_t low = 0;
                    if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_At = mark;
                }
                if (unit >= 0xD800 && unit <= 0xDFFF)
                    unit = 0xFFFD;
                AppendUtf8(text, unit);
                break;
            }
            default:
                Fail("bad escape");
                return std::nullopt;
            }
        }
        Fail("unterminated string");
        return std::nullopt;
    }

    std::optional<PayloadValue> ReadNumber()
    {
        const size_t start = m_At;
        bool integral = true;
        if (m_Text[m_At] == '-')
            ++m_At;
        const size_t digits = m_At;
        while (m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9')
            ++m_At;
        // The test for no digits must come first, since a lone '-' at the end of the text leaves
        // nothing to index. A single 0 passes, but 01 and -012 are refused as JSON demands.
        if (m_At == digits || (m_Text[digits] == '0' && m_At - digits > 1))
        {
            Fail("bad number");
            return std::nullopt;
        }
        if (m_At < m_Text.size() && m_Text[m_At] == '.')
        {
            // A fraction or an exponent makes the number a double even when its value is whole:
            // both 1.0 and 1e2 are stored as kDouble.
            integral = false;
            const size_t fraction = ++m_At;
            while (m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9')
                ++m_At;
            if (m_At == fraction)
            {
                Fail("bad number");
                return std::nullopt;
            }
        }
        if (m_At < m_Text.size() && (m_Text[m_At] == 'e' || m_Text[m_At] == 'E'))
        {
            integral = false;
            ++m_At;
            if (m_At < m_Text.size() && (m_Text[m_At] == '+' || m_Text[m_At] == '-'))
                ++m_At;
            const size_t exponent = m_At;
            while (m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9')
                ++m_At;
            if (m_At == exponent)
            {
                Fail("bad number");
                return std::nullopt;
            }
        }
        // The C conversion functions need a terminating NUL, which a view into the middle of the
        // text does not provide.
        const std::string number(m_Text.substr(start, m_At - start));
        if (integral)
        {
            // strtoll reports overflow through errno but does not reset it on success, so a stale
            // value would wrongly send a fitting integer to the double path.
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(number.c_str(), &end, 10);
            if (errno == 0)
                return PayloadValue::Integer(value);
        }
        // Also takes whole numbers beyond int64: 9223372036854775808 fails above with ERANGE and
        // is kept as the double 2^63.
        return PayloadValue::Double(std::strtod(number.c_str(), nullptr));
    }

    std::string_view m_Text;
    size_t m_At = 0;
    std::string m_Error;
};
} // namespace

std::string PayloadValue::ToJSON() const
{
    std::string out;
    AppendJSON(out, *this);
    return out;
}

std::optional<PayloadValue> PayloadValue::ParseJSON(std::string_view text, std::string* error)
{
    // The reader is a temporary that lives until the end of this statement; the returned tree
    // holds its own copies of the strings, so it does not depend on the text afterwards.
    return JSONReader(text).ReadDocument(error);
}

bool PayloadValue::operator==(const PayloadValue& other) const
{
    // Kinds are compared without conversion, so Integer(1) differs from both Double(1.0) and
    // Bool(true).
    if (m_Kind != other.m_Kind)
        return false;
    switch (m_Kind)
    {
    case kNull: return true;
    case kBool: return m_Bool == other.m_Bool;
    case kInteger: return m_Integer == other.m_Integer;
    // Ordinary floating-point equality: a NaN value is unequal even to itself, and 0.0 equals
    // -0.0.
    case kDouble: return m_Double == other.m_Double;
    case kString: return m_Text == other.m_Text;
    case kData: return m_Data == other.m_Data;
    case kArray: return m_Elements == other.m_Elements;
    // Entries are compared position by position, so two dictionaries with the same pairs in a
    // different order are unequal.
    case kDictionary: return m_Entries == other.m_Entries;
    }
    return false;
}
