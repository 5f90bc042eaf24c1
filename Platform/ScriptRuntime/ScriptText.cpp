// Text encodings and the line reader of the class library.
#include "Platform/ScriptRuntime/ScriptText.h"
#include <cstring>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace System
{
namespace Text
{
namespace
{
constexpr int32_t kUtf8 = 65001;
constexpr int32_t kAscii = 20127;
constexpr int32_t kLatin1 = 28591;
constexpr int32_t kUtf16 = 1200;
constexpr char16_t kReplacement = 0xFFFD;

// Names are written in lower case, because the lookup lowers only the text it is given.
struct Known
{
    const char* name;
    int32_t codePage;
};
// The first name of each code page is its web name.
constexpr Known kNames[] = {
    {"utf-8", kUtf8},           {"utf8", kUtf8},          {"unicode-1-1-utf-8", kUtf8},
    {"us-ascii", kAscii},       {"ascii", kAscii},        {"ansi_x3.4-1968", kAscii},
    {"iso-8859-1", kLatin1},    {"latin1", kLatin1},      {"iso_8859-1", kLatin1},  {"l1", kLatin1},
    {"utf-16", kUtf16},         {"utf-16le", kUtf16},     {"unicode", kUtf16},
};

// Each call makes a new object, so two encodings of one kind differ by address; Encoding::Equals
// compares code pages for that reason.
Durnex::Ref<Encoding> Make(int32_t codePage)
{
    Durnex::Ref<Encoding> encoding = Durnex::New<Encoding>();
    encoding->m_CodePage = codePage;
    return encoding;
}

// Lowers only `a`, so `b` must already be lower case: "UTF-8" matches "utf-8". Bytes outside A to
// Z are compared as they are.
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Expects a character up to 0x10FFFF that is not a surrogate, which Encode makes sure of. 0xE9
// gives C3 A9, 0x20AC gives E2 82 AC and 0x1F600 gives F0 9F 98 80.
void AppendUtf8(std::vector<uint8_t>& out, uint32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<uint8_t>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

std::vector<uint8_t> Encode(int32_t codePage, const char16_t* chars, int32_t length)
{
    std::vector<uint8_t> out;
    // Room for the worst case, so the vector does not grow in the loop. For UTF-8 that is three
    // bytes a unit, as a pair takes four for two units. The length is widened first to keep the
    // product from overflowing.
    out.reserve(static_cast<size_t>(length) * (codePage == kUtf8 ? 3 : codePage == kUtf16 ? 2 : 1));
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t c = chars[i];
        // Units go out low byte first and unchecked, so lone surrogates are kept and no byte order
        // mark is added: 0x20AC gives AC 20.
        if (codePage == kUtf16)
        {
            out.push_back(static_cast<uint8_t>(c & 0xFF));
            out.push_back(static_cast<uint8_t>(c >> 8));
            continue;
        }
        // A surrogate pair is one character; a lone surrogate is none.
        bool lone = false;
        // The `++i` uses up the low half; without it the next turn would see that half as a lone
        // surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            lone = true;
        // A character the target lacks becomes one '?', also when it was a surrogate pair. Only
        // UTF-8 can carry the replacement character for a lone surrogate.
        if (codePage == kUtf8)
            AppendUtf8(out, lone ? kReplacement : c);
        else
            out.push_back(!lone && c < (codePage == kAscii ? 0x80u : 0x100u) ? static_cast<uint8_t>(c) : uint8_t('?'));
    }
    return out;
}

// Malformed input gives one U+FFFD per maximal subpart of a sequence, as
// the Unicode standard recommends (so "\xED\xA0\x80", an encoded surrogate,
// gives three).
std::vector<char16_t> DecodeUtf8(const uint8_t* bytes, int32_t count)
{
    std::vector<char16_t> out;
    // Enough for any input, as no byte yields more than one unit: four bytes make at most two.
    out.reserve(static_cast<size_t>(count));
    int32_t i = 0;
    while (i < count)
    {
        const uint8_t lead = bytes[i++];
        if (lead < 0x80)
        {
            out.push_back(lead);
            continue;
        }
        int32_t needed;
        uint32_t c;
        // Bounds for the next continuation byte. Some leads narrow them for the second byte, which
        // rejects bad sequences early: E0 and F0 would otherwise allow overlong forms, ED
        // surrogates, and F4 values above 0x10FFFF.
        uint8_t lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            needed = 1;
            c = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            needed = 2;
            c = lead & 0x0Fu;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            needed = 3;
            c = lead & 0x07u;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            // Stray continuation bytes end up here, as do C0, C1 and F5 to FF, which cannot begin
            // a valid sequence. Each is replaced by itself.
            out.push_back(kReplacement);
            continue;
        }
        bool complete = true;
        for (int32_t k = 0; k < needed; ++k)
        {
            // The byte that breaks a sequence is not consumed, so it is read again as a lead: E2
            // 82 41 gives one U+FFFD and then 'A'. For ED A0 80, A0 is above the limit 9F, so ED
            // is replaced alone, and A0 and 80 follow as stray bytes.
            if (i >= count || bytes[i] < lower || bytes[i] > upper)
            {
                complete = false;
                break;
            }
            c = (c << 6) | (bytes[i++] & 0x3Fu);
            // The narrowed range holds for the second byte only.
            lower = 0x80;
            upper = 0xBF;
        }
        if (!complete)
        {
            out.push_back(kReplacement);
            continue;
        }
        if (c >= 0x10000)
        {
            // Splits the remaining 20 bits into two halves: 0x1F600 leaves 0xF600, whose upper
            // part 0x3D gives D83D and lower part 0x200 gives DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::vector<char16_t> Decode(int32_t codePage, const uint8_t* bytes, int32_t count)
{
    if (codePage == kUtf8)
        return DecodeUtf8(bytes, count);
    std::vector<char16_t> out;
    if (codePage == kUtf16)
    {
        out.reserve(static_cast<size_t>(count / 2 + 1));
        // Reads the low byte first and passes surrogates on without checking that they pair up.
        // The bound leaves out a last odd byte, which becomes U+FFFD below.
        for (int32_t i = 0; i + 1 < count; i += 2)
            out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        if (count % 2 != 0)
            out.push_back(kReplacement);
        return out;
    }
    out.reserve(static_cast<size_t>(count));
    // A Latin-1 byte has the same value as its character, so it is only widened; ASCII replaces
    // bytes above 0x7F with '?'.
    for (int32_t i = 0; i < count; ++i)
        out.push_back(codePage == kAscii && bytes[i] > 0x7F ? u'?' : static_cast<char16_t>(bytes[i]));
    return out;
}
} // namespace

Durnex::Ref<Encoding> Encoding::get_UTF8() { return Make(kUtf8); }
Durnex::Ref<Encoding> Encoding::get_ASCII() { return Make(kAscii); }
Durnex::Ref<Encoding> Encoding::get_Unicode() { return Make(kUtf16); }

Durnex::Ref<Encoding> Encoding::GetEncoding(Durnex::Ref<String> name)
{
    if (name == nullptr)
        Durnex::ThrowArgumentNullException("name");
    const std::string text = Durnex::StringToUtf8(name);
    for (const Known& known : kNames)
        if (EqualsIgnoringAsciiCase(text, known.name))
            return Make(known.codePage);
    Durnex::ThrowArgumentException("'%s' is not a supported encoding name.", text.c_str());
}

// Accepts only code pages listed in kNames, so an encoding obtained here also has a web name.
Durnex::Ref<Encoding> Encoding::GetEncoding(int32_t codePage)
{
    for (const Known& known : kNames)
        if (known.codePage == codePage)
            return Make(codePage);
    Durnex::ThrowNotSupportedException("No data is available for encoding %d.", codePage);
}

Durnex::Ref<String> Encoding::get_WebName() const
{
    // Takes the first match, so the order of kNames matters: UTF-8 answers "utf-8", not "utf8".
    for (const Known& known : kNames)
        if (known.codePage == m_CodePage)
            return Durnex::NewString(known.name);
    return Durnex::NewString("");
}

Durnex::Ref<Durnex::Array<uint8_t>> Encoding::GetBytes(Durnex::Ref<String> s) const
{
    if (s == nullptr)
        Durnex::ThrowArgumentNullException("s");
    const std::vector<uint8_t> bytes = Encode(m_CodePage, s->Chars(), s->get_Length());
    // Up to three bytes a unit: a long string's bytes may not fit an array.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        Durnex::ThrowOutOfMemoryException();
    Durnex::Ref<Durnex::Array<uint8_t>> array = Durnex::Array<uint8_t>::New(static_cast<int32_t>(bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

Durnex::Ref<String> Encoding::GetString(Durnex::Ref<Durnex::Array<uint8_t>> bytes) const
{
    if (bytes == nullptr)
        Durnex::ThrowArgumentNullException("bytes");
    return GetString(bytes, 0, bytes->Length());
}

Durnex::Ref<String> Encoding::GetString(Durnex::Ref<Durnex::Array<uint8_t>> bytes, int32_t index, int32_t count) const
{
    if (bytes == nullptr)
        Durnex::ThrowArgumentNullException("bytes");
    if (index < 0 || index > bytes->Length())
        Durnex::ThrowArgumentOutOfRangeException("index");
    // Checked against the bytes left after `index`, as index + count could overflow. An index
    // equal to the length is valid with count 0.
    if (count < 0 || count > bytes->Length() - index)
        Durnex::ThrowArgumentOutOfRangeException("count");
    // The single-byte and UTF-16 encodings tell the length beforehand: a
    // string too long for the heap raises before the text is decoded.
    const int32_t knownUnits = m_CodePage == kUtf16 ? count / 2 + count % 2 : count;
    // Five UTF-16 bytes make 2 + 1 = 3 units, the last one for the odd byte. The length of UTF-8
    // text depends on its content, so NewStringUtf16 checks it after decoding.
    if (m_CodePage != kUtf8 && knownUnits > String::kMaxLength)
        Durnex::ThrowOutOfMemoryException();
    const std::vector<char16_t> units = Decode(m_CodePage, bytes->Data() + index, count);
    // The cast cannot overflow: decoding never gives more units than there were bytes.
    return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

bool Encoding::Equals(Object* other)
{
    // The checked cast gives null for an object of another class, which then counts as unequal.
    auto* encoding = Durnex::As<Encoding>(Durnex::Ref<Object>(other)).Get();
    return encoding != nullptr && encoding->m_CodePage == m_CodePage;
}
} // namespace Text

namespace IO
{
void StringReader::ctor(Durnex::Ref<String> s)
{
    if (s == nullptr)
        Durnex::ThrowArgumentNullException("s");
    _s = s;
    _pos = 0;
}

// Returns the text up to the next line end, without it, and null once all is read, so an empty
// line stays distinct from the end. "a\n\nb\n" gives "a", "", "b" and then null: a final line end
// does not start another line.
Durnex::Ref<String> StringReader::ReadLine()
{
    const int32_t length = _s->get_Length();
    if (_pos >= length)
        return nullptr;
    const char16_t* chars = _s->Chars();
    int32_t end = _pos;
    while (end < length && chars[end] != u'\n' && chars[end] != u'\r')
        ++end;
    Durnex::Ref<String> line = Durnex::NewStringUtf16(chars + _pos, end - _pos);
    _pos = end;
    // Testing \r and then \n takes "\r\n" as one line end, while either alone also ends a line.
    // With "\n\r" the \r is left and gives an empty line of its own.
    if (_pos < length && chars[_pos] == u'\r')
        ++_pos;
    if (_pos < length && chars[_pos] == u'\n')
        ++_pos;
    return line;
}
} // namespace IO
} // namespace System

namespace Durnex
{
void RegisterCorlibText(Image* corlib)
{
    using System::Text::Encoding;
    using NamedEncoding = Ref<Encoding> (*)(Ref<System::String>);
    using PagedEncoding = Ref<Encoding> (*)(int32_t);
    using WholeString = Ref<System::String> (Encoding::*)(Ref<Durnex::Array<uint8_t>>) const;
    using PartString = Ref<System::String> (Encoding::*)(Ref<Durnex::Array<uint8_t>>, int32_t, int32_t) const;
    // GetEncoding and GetString are overloaded, so each needs a cast to one exact signature before
    // it can be a template argument; the aliases above name those signatures.
    ClassBuilder<Encoding>(corlib, "System.Text", "Encoding")
        .Serializable()
        .Field("m_CodePage", &Encoding::m_CodePage, {.flags = kFieldPrivate})
        .Method<&Encoding::get_UTF8>("get_UTF8")
        .Method<&Encoding::get_ASCII>("get_ASCII")
        .Method<&Encoding::get_Unicode>("get_Unicode")
        .Method<static_cast<NamedEncoding>(&Encoding::GetEncoding)>("GetEncoding")
        .Method<static_cast<PagedEncoding>(&Encoding::GetEncoding)>("GetEncoding")
        .Method<&Encoding::get_CodePage>("get_CodePage")
        .Method<&Encoding::get_WebName>("get_WebName")
        .Method<&Encoding::GetBytes>("GetBytes")
        .Method<static_cast<WholeString>(&Encoding::GetString)>("GetString")
        .Method<static_cast<PartString>(&Encoding::GetString)>("GetString")
        .Build();
    ClassBuilder<System::StringComparer>(corlib, "System", "StringComparer")
        .Serializable()
        .Field("m_IgnoreCase", &System::StringComparer::m_IgnoreCase, {.flags = kFieldPrivate})
        .Method<&System::StringComparer::get_Ordinal>("get_Ordinal")
        .Method<&System::StringComparer::get_OrdinalIgnoreCase>("get_OrdinalIgnoreCase")
        .Build();
    using System::IO::StringReader;
    ClassBuilder<StringReader>(corlib, "System.IO", "StringReader")
        .Field("_s", &StringReader::_s, {.flags = kFieldPrivate})
        .Field("_pos", &StringReader::_pos, {.flags = kFieldPrivate})
        .Constructor<&StringReader::ctor>()
        .Method<&StringReader::ReadLine>("ReadLine")
        .Build();
}
} // namespace Durnex
