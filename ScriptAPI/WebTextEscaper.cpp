/*
 * Escapes bytes for URL-encoded forms and for header words, and tests whether bytes are printable
 * ASCII. The URL, header and caller-defined forms share one routine, Escape, and differ only in
 * the escape byte, blank byte, must-escape set and digits handed to it. Text is first turned into
 * bytes by the caller's encoding and comes back as an ASCII string, while byte input comes back as
 * a new array. Escaping writes to a native buffer, and CopyOut makes the script array once the
 * final length is known. No state is kept between calls.
 */
#include "ScriptAPI/WebTextEscaper.h"
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
namespace
{
constexpr uint8_t kUrlEscape = '%';
constexpr uint8_t kUrlBlank = '+';
constexpr uint8_t kHeaderEscape = '=';
constexpr uint8_t kHeaderBlank = '_';
constexpr const char* kUrlDigits = "0123456789ABCDEF";
constexpr const char* kHeaderDigits = "0123456789ABCDEF";
// Form URL encoding keeps letters, digits and "*-._" only.
constexpr const char* kUrlMustEscape = "!\"#$%&'()+,/:;<=>?@[\\]^`{|}~";
// An encoded word in a phrase keeps letters, digits and "!*+-/" only.
constexpr const char* kHeaderMustEscape = "\"#$%&'(),.:;<=>?@[\\]^_`{|}~";

// The tables are ASCII texts, so their bytes in the separator encoding are
// the texts' own bytes: they are read in place.
struct Table
{
    // Borrowed, not owned: the literal or script array behind it has to outlive the table.
    const uint8_t* bytes;
    size_t length;
};
Table Bytes(const char* text)
{
    return Table{reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

// One pass over the input with the must-escape set looked up in a byte
// table built per call (as cheap as a few searches of the set).
std::vector<uint8_t> Escape(const uint8_t* data, int32_t count, uint8_t escape, uint8_t blank, Table mustEscape, const uint8_t* digits)
{
    bool escaped[256] = {};
    // This range and the one from 0x7F up are escaped whatever set is passed, so the sets list
    // printable characters only, and every byte of a multi-byte UTF-8 character gets escaped.
    for (int b = 0; b < 0x20; ++b)
        escaped[b] = true;
    for (int b = 0x7F; b < 256; ++b)
        escaped[b] = true;
    for (size_t i = 0; i < mustEscape.length; ++i)
        escaped[mustEscape.bytes[i]] = true;
    escaped[0x20] = false;

    // Sized for the worst case, three bytes out for each byte in, because the loop writes through
    // a raw pointer with no bounds check. The count is widened before multiplying so that the
    // product can't overflow 32 bits.
    std::vector<uint8_t> buffer(static_cast<size_t>(count) * 3);
    uint8_t* out = buffer.data();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t b = data[i];
        // The blank is tested before the table, so listing it in the set has no effect. In the URL
        // form "a b&" becomes "a+%26": 0x26 gives digits[2] and digits[6].
        if (b == 0x20)
            *out++ = blank;
        else if (escaped[b])
        {
            *out++ = escape;
            *out++ = digits[b >> 4];
            *out++ = digits[b & 15];
        }
        else
            *out++ = b;
    }
    buffer.resize(static_cast<size_t>(out - buffer.data()));
    return buffer;
}

Ref<ByteArray> CopyOut(const std::vector<uint8_t>& buffer)
{
    // Every escaped byte takes three: a large input's result may not fit an
    // array's length, and a cut length would leave the copy running past it.
    if (buffer.size() > static_cast<size_t>(INT32_MAX))
        Durnex::ThrowOutOfMemoryException();
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(buffer.size()));
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!buffer.empty())
        std::memcpy(result->Data(), buffer.data(), buffer.size());
    return result;
}

Ref<System::String> Escaped(Ref<System::String> text, Ref<System::Text::Encoding> encoding, bool header)
{
    if (encoding == nullptr)
        Durnex::ThrowNullReferenceException("encoding");
    Ref<ByteArray> bytes = encoding->GetBytes(text);
    const std::vector<uint8_t> escaped =
        header ? Escape(bytes->Data(), bytes->Length(), kHeaderEscape, kHeaderBlank, Bytes(kHeaderMustEscape), Bytes(kHeaderDigits).bytes)
               : Escape(bytes->Data(), bytes->Length(), kUrlEscape, kUrlBlank, Bytes(kUrlMustEscape), Bytes(kUrlDigits).bytes);
    // ASCII loses nothing here: bytes above 126 were escaped, and the escape, blank and digit
    // bytes of both forms are ASCII themselves.
    return System::Text::Encoding::get_ASCII()->GetString(CopyOut(escaped));
}
} // namespace

Ref<ByteArray> WebTextEscaper::EscapeUrlBytes(Ref<ByteArray> bytes)
{
    if (bytes == nullptr)
        Durnex::ThrowNullReferenceException("bytes");
    return CopyOut(Escape(bytes->Data(), bytes->Length(), kUrlEscape, kUrlBlank, Bytes(kUrlMustEscape), Bytes(kUrlDigits).bytes));
}

Ref<System::String> WebTextEscaper::EscapeUrlText(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    return Escaped(text, encoding, false);
}

Ref<System::String> WebTextEscaper::EscapeHeaderText(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    return Escaped(text, encoding, true);
}

bool WebTextEscaper::IsPrintableAscii(Ref<ByteArray> bytes)
{
    if (bytes == nullptr)
        Durnex::ThrowNullReferenceException("bytes");
    const uint8_t* data = bytes->Data();
    for (int32_t i = 0; i < bytes->Length(); ++i)
        if (data[i] < 32 || data[i] > 126)
            return false;
    return true;
}

bool WebTextEscaper::IsPrintableAscii(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    if (encoding == nullptr)
        Durnex::ThrowNullReferenceException("encoding");
    // The answer depends on the encoding, since its bytes are tested and not the characters: "é"
    // in UTF-8 is 0xC3 0xA9, both above 126, so it fails.
    return IsPrintableAscii(encoding->GetBytes(text));
}

Ref<ByteArray> WebTextEscaper::EscapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t blank, Ref<ByteArray> mustEscape,
                                           Ref<ByteArray> digits)
{
    if (input == nullptr)
        Durnex::ThrowNullReferenceException("input");
    // A nibble indexes up to entry 15, so a shorter table would be read past its end. Entries
    // after the sixteenth are ignored.
    if (digits == nullptr || digits->Length() < 16)
        Durnex::ThrowArgumentException("The digit table needs 16 entries.");
    // A null set means an empty one. The escape byte itself is then copied unchanged, so a caller
    // who wants reversible output has to list it, and the blank byte too.
    const Table set = mustEscape != nullptr ? Table{mustEscape->Data(), static_cast<size_t>(mustEscape->Length())} : Table{nullptr, 0};
    return CopyOut(Escape(input->Data(), input->Length(), escape, blank, set, digits->Data()));
}

Ref<ByteArray> WebTextEscaper::HexPair(uint8_t value, Ref<ByteArray> digits)
{
    if (digits == nullptr || digits->Length() < 16)
        Durnex::ThrowArgumentException("The digit table needs 16 entries.");
    Ref<ByteArray> pair = ByteArray::New(2);
    // High nibble first: 0x2F takes entries 2 and 15.
    pair->Data()[0] = digits->Data()[value >> 4];
    pair->Data()[1] = digits->Data()[value & 15];
    return pair;
}

bool WebTextEscaper::ContainsByte(Ref<ByteArray> set, uint8_t value)
{
    return set != nullptr && std::memchr(set->Data(), value, static_cast<size_t>(set->Length())) != nullptr;
}

void RegisterWebTextEscaperClass(Durnex::Image* image)
{
    using namespace Durnex;
    using BytesPrintable = bool (*)(Ref<ByteArray>);
    using TextPrintable = bool (*)(Ref<System::String>, Ref<System::Text::Encoding>);
    // The casts pick one overload each, as the bare name is ambiguous as a template argument. Both
    // go under the same script name and differ by parameters.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "WebTextEscaper")
        .Method<&WebTextEscaper::EscapeUrlBytes>("EscapeUrlBytes")
        .Method<&WebTextEscaper::EscapeUrlText>("EscapeUrlText")
        .Method<&WebTextEscaper::EscapeHeaderText>("EscapeHeaderText")
        .Method<static_cast<BytesPrintable>(&WebTextEscaper::IsPrintableAscii)>("IsPrintableAscii")
        .Method<static_cast<TextPrintable>(&WebTextEscaper::IsPrintableAscii)>("IsPrintableAscii")
        .Method<&WebTextEscaper::EscapeBytes>("EscapeBytes")
        .Method<&WebTextEscaper::HexPair>("HexPair")
        .Method<&WebTextEscaper::ContainsByte>("ContainsByte")
        .Build();
}
} // namespace OrvelEngine
