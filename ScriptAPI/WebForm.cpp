#include "ScriptAPI/WebForm.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Core/Utilities/BlockCopy.h"
#include "ScriptAPI/BoundaryScanner.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace
{
using System::String;
using System::Text::Encoding;

constexpr int32_t kBoundaryLength = 40;
constexpr int64_t kMostPiecesSizedAtOnce = int64_t{1} << 16;

// The separators of a multipart/form-data body and of an encoded word.
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kDelimiterPrefix = "--";
constexpr const char* kContentTypeHeader = "Content-Type: ";
constexpr const char* kDispositionPrefix = "Content-disposition: form-data; name=\"";
constexpr const char* kClosingQuote = "\"";
constexpr const char* kFileNamePrefix = "; filename=\"";
constexpr const char* kEncodedWordOpener = "=?";
constexpr const char* kEncodedWordMiddle = "?Q?";
constexpr const char* kEncodedWordClosing = "?=";
// The separators of a URL-encoded body.
constexpr const char* kPairSeparator = "&";
constexpr const char* kUrlNameValueSeparator = "=";
// Content types and file names given to parts.
constexpr const char* kTextContentTypePrefix = "text/plain; charset=\"";
constexpr const char* kImageFileSuffix = ".png";
constexpr const char* kDataFileSuffix = ".dat";
constexpr const char* kImageContentType = "image/png";
constexpr const char* kDataContentType = "application/octet-stream";
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// A separator's bytes, straight from the constant: every one is ASCII, whose
// encoding is the byte for each character (no script string is made first).
Ref<ByteArray> SeparatorBytes(const char* separator)
{
    const size_t length = std::strlen(separator);
    Ref<ByteArray> bytes = ByteArray::NewToFill(static_cast<int32_t>(length));
    std::memcpy(bytes->Data(), separator, length);
    return bytes;
}

bool IsPngImage(const Ref<ByteArray>& bytes)
{
    return bytes->Length() > 8 && std::memcmp(bytes->Data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

// A name or file name as the multipart body writes it: as it is when it is
// printable ASCII without the encoded-word opener, else an encoded word. It
// stands between quotes, so a quote or a backslash (which some readers take
// as an escape) also makes an encoded word: either could end the quoted
// text early and let the rest pass for further parameters.
Ref<String> HeaderForm(const Ref<String>& text)
{
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    if (WebTextEscaper::IsPrintableAscii(text, utf8) && text->IndexOf(LiteralText(kEncodedWordOpener).Get()) < 0 &&
        text->IndexOf(u'"') < 0 && text->IndexOf(u'\\') < 0)
        return text;
    Ref<String> word = String::Concat(LiteralText(kEncodedWordOpener).Get(), utf8->get_WebName().Get());
    word = String::Concat(word.Get(), LiteralText(kEncodedWordMiddle).Get());
    word = String::Concat(word.Get(), WebTextEscaper::EscapeHeaderText(text, utf8).Get());
    return String::Concat(word.Get(), LiteralText(kEncodedWordClosing).Get());
}

Ref<ByteArray> NewBoundary()
{
    Ref<ByteArray> boundary = ByteArray::New(kBoundaryLength);
    for (int32_t i = 0; i < kBoundaryLength; ++i)
    {
        // 48..57 are digits, 58..83 become 'A'..'Z', 84..109 'a'..'z'.
        int32_t r = Random::RangeInt(48, 110);
        if (r >= 58)
            r += 7;
        if (r > 90)
            r += 6;
        boundary->Data()[i] = static_cast<uint8_t>(r);
    }
    return boundary;
}
} // namespace

// A body is put together once: its pieces are kept, in order, while their
// lengths add up, then copied into a result of exactly that length, so every
// header piece is made once and a large part is copied once. They are kept
// in a script list, where the collector sees them: the result's allocation
// may start a collection, and nothing else holds a separator or an encoded
// name by then.
class BodyWriter
{
public:
    explicit BodyWriter(int32_t expectedPieces) : m_Pieces(Durnex::New<List<Ref<ByteArray>>>(expectedPieces)) {}

    // A part's own bytes are searched for the boundary as they are copied.
    void Append(const Ref<ByteArray>& bytes, bool partBytes = false)
    {
        if (bytes == nullptr || bytes->Length() == 0)
            return;
        // One array holds the body: its length must stay an array's length.
        if (bytes->Length() > INT32_MAX - m_Length)
            Durnex::ThrowException(nullptr, "System", "OutOfMemoryException",
                                   "The form's body would be longer than %d bytes, the most an array holds.",
                                   INT32_MAX);
        if (partBytes)
            m_PartPieces.push_back(m_Pieces->get_Count());
        m_Pieces->Add(bytes);
        m_Length += bytes->Length();
    }
    // The result array, left unzeroed because the pieces fill every byte of
    // it (an array's length never changes); null when a part's bytes hold
    // the boundary (null: none is looked for).
    Ref<ByteArray> Write(const Ref<ByteArray>& boundary) const
    {
        Ref<ByteArray> target = ByteArray::NewToFill(m_Length);
        int32_t offset = 0;
        const int32_t count = m_Pieces->get_Count();
        size_t nextPart = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<ByteArray> piece = m_Pieces->get_Item(i);
            const bool search = boundary != nullptr && nextPart < m_PartPieces.size() && m_PartPieces[nextPart] == i;
            nextPart += search ? 1 : 0;
            if (search ? !CopyAndSearch(target->Data() + offset, *piece, boundary)
                       : (CopyIntoFreshBlock(target->Data() + offset, piece->Data(), static_cast<size_t>(piece->Length())),
                          false))
                return nullptr;
            offset += piece->Length();
        }
        return target;
    }

private:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    // A part's bytes are copied a page at a time, and each page is searched
    // right after its copy: the search's reads of the page, in the nearest
    // cache by then, run while the copy's stores drain, so the search costs
    // little beyond the copy. The copy is the fresh block's (a large body's
    // block comes back from the collector out of cache); where it asks
    // ahead, it asks for the next page's lines while this one is searched.
    // True when the boundary
    // is nowhere in it: a body holding it would hold a delimiter the form
    // did not write.
    static bool CopyAndSearch(uint8_t* target, const ByteArray& piece, const Ref<ByteArray>& boundary)
    {
        constexpr size_t kSlice = size_t{4} << 10;
        const uint8_t* source = piece.Data();
        const size_t length = static_cast<size_t>(piece.Length());
        BoundaryScanner scanner(boundary->Data(), static_cast<size_t>(boundary->Length()));
        FreshBlockFiller filler(target, length);
        for (size_t at = 0; at < length; at += kSlice)
        {
            const size_t slice = std::min(kSlice, length - at);
            filler.Copy(at, source + at, slice);
            if (scanner.HoldsUpTo(source, at + slice))
                return false;
        }
        return true;
    }

    Ref<List<Ref<ByteArray>>> m_Pieces;
    // The places of the parts' own bytes among the pieces, in order.
    std::vector<int32_t> m_PartPieces;
    int32_t m_Length = 0;
};

void WebForm::ctor()
{
    m_PartBodies = Durnex::New<List<Ref<ByteArray>>>();
    m_PartNames = Durnex::New<List<Ref<String>>>();
    m_PartFileNames = Durnex::New<List<Ref<String>>>();
    m_PartContentTypes = Durnex::New<List<Ref<String>>>();
    m_HasBinaryParts = false;
    m_Boundary = NewBoundary();
}

void WebForm::AddTextPart(Ref<String> name, Ref<String> value)
{
    AddTextPart(name, value, Encoding::get_UTF8());
}

void WebForm::AddTextPart(Ref<String> name, Ref<String> value, Ref<Encoding> encoding)
{
    if (encoding == nullptr)
        Durnex::ThrowNullReferenceException("encoding");
    // A part without a name could never be written; it is refused here, while
    // the form's lists are still in step, rather than in every later body.
    if (name == nullptr)
        Durnex::ThrowArgumentNullException("name");
    // Everything that may raise comes before the lists grow.
    Ref<ByteArray> bytes = encoding->GetBytes(value);
    Ref<String> contentType = String::Concat(LiteralText(kTextContentTypePrefix).Get(), encoding->get_WebName().Get());
    contentType = String::Concat(contentType.Get(), LiteralText(kClosingQuote).Get());
    m_PartNames->Add(name);
    m_PartFileNames->Add(nullptr);
    m_PartBodies->Add(bytes);
    m_PartContentTypes->Add(contentType);
}

void WebForm::AddBinaryPart(Ref<String> name, Ref<ByteArray> bytes)
{
    AddBinaryPart(name, bytes, nullptr, nullptr);
}

void WebForm::AddBinaryPart(Ref<String> name, Ref<ByteArray> bytes, Ref<String> fileName, Ref<String> contentType)
{
    if (bytes == nullptr)
        Durnex::ThrowNullReferenceException("bytes");
    if (name == nullptr)
        Durnex::ThrowArgumentNullException("name");
    // The content type is written into the part's headers as given: a line
    // break in it would start headers (or a part) of the caller's making.
    if (contentType != nullptr && (contentType->IndexOf(u'\r') >= 0 || contentType->IndexOf(u'\n') >= 0))
        Durnex::ThrowArgumentException("The content type of the form part \"%s\" holds a line break; the part was not "
                                       "added.", Durnex::StringToUtf8(name.Get()).c_str());
    m_HasBinaryParts = true;
    const bool image = IsPngImage(bytes);
    if (fileName == nullptr)
        fileName = String::Concat(name.Get(), LiteralText(image ? kImageFileSuffix : kDataFileSuffix).Get());
    if (contentType == nullptr)
        contentType = LiteralText(image ? kImageContentType : kDataContentType);
    m_PartNames->Add(name);
    m_PartFileNames->Add(fileName);
    m_PartBodies->Add(bytes);
    m_PartContentTypes->Add(contentType);
}

Ref<ByteArray> WebForm::get_body()
{
    // At most sixteen pieces a multipart part and five to close, four an
    // encoded pair: the list is sized once (a form of very many parts grows it).
    const int64_t count = m_PartNames->get_Count();
    const int64_t pieces = m_HasBinaryParts ? 16 * count + 5 : 4 * count;
    // Bytes a part brings along may hold the boundary (a body of this very
    // form, say): the body is then written again with a boundary that no part
    // holds, which the form keeps.
    for (;;)
    {
        BodyWriter body(static_cast<int32_t>(std::min<int64_t>(pieces, kMostPiecesSizedAtOnce)));
        WriteBody(body);
        if (Ref<ByteArray> written = body.Write(m_HasBinaryParts ? m_Boundary : Ref<ByteArray>()))
            return written;
        m_Boundary = NewBoundary();
    }
}

void WebForm::WriteBody(BodyWriter& body)
{
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    const int32_t count = m_PartNames->get_Count();
    if (m_HasBinaryParts)
    {
        Ref<ByteArray> lineBreak = SeparatorBytes(kLineBreak);
        Ref<ByteArray> delimiter = SeparatorBytes(kDelimiterPrefix);
        Ref<ByteArray> contentTypeHeader = SeparatorBytes(kContentTypeHeader);
        Ref<ByteArray> disposition = SeparatorBytes(kDispositionPrefix);
        Ref<ByteArray> closingQuote = SeparatorBytes(kClosingQuote);
        Ref<ByteArray> fileNamePrefix = SeparatorBytes(kFileNamePrefix);
        for (int32_t i = 0; i < count; ++i)
        {
            body.Append(lineBreak);
            body.Append(delimiter);
            body.Append(m_Boundary);
            body.Append(lineBreak);
            body.Append(contentTypeHeader);
            body.Append(utf8->GetBytes(m_PartContentTypes->get_Item(i)));
            body.Append(lineBreak);
            body.Append(disposition);
            body.Append(utf8->GetBytes(HeaderForm(m_PartNames->get_Item(i))));
            body.Append(closingQuote);
            Ref<String> fileName = m_PartFileNames->get_Item(i);
            if (fileName != nullptr)
            {
                body.Append(fileNamePrefix);
                body.Append(utf8->GetBytes(HeaderForm(fileName)));
                body.Append(closingQuote);
            }
            body.Append(lineBreak);
            body.Append(lineBreak);
            body.Append(m_PartBodies->get_Item(i), true);
        }
        body.Append(lineBreak);
        body.Append(delimiter);
        body.Append(m_Boundary);
        body.Append(delimiter);
        body.Append(lineBreak);
        return;
    }

    Ref<ByteArray> pairSeparator = SeparatorBytes(kPairSeparator);
    Ref<ByteArray> nameValueSeparator = SeparatorBytes(kUrlNameValueSeparator);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ByteArray> name = WebTextEscaper::EscapeUrlBytes(utf8->GetBytes(m_PartNames->get_Item(i)));
        Ref<ByteArray> value = WebTextEscaper::EscapeUrlBytes(m_PartBodies->get_Item(i));
        if (i > 0)
            body.Append(pairSeparator);
        body.Append(name);
        body.Append(nameValueSeparator);
        body.Append(value);
    }
}

void RegisterWebFormClass(Durnex::Image* image)
{
    using namespace Durnex;
    using TextPart = void (WebForm::*)(Ref<String>, Ref<String>);
    using EncodedTextPart = void (WebForm::*)(Ref<String>, Ref<String>, Ref<Encoding>);
    using BinaryPart = void (WebForm::*)(Ref<String>, Ref<ByteArray>);
    using NamedBinaryPart = void (WebForm::*)(Ref<String>, Ref<ByteArray>, Ref<String>, Ref<String>);
    ClassBuilder<WebForm>(image, "OrvelEngine", "WebForm")
        .Sealed()
        .Field("m_PartBodies", &WebForm::m_PartBodies, {.flags = kFieldPrivate})
        .Field("m_PartNames", &WebForm::m_PartNames, {.flags = kFieldPrivate})
        .Field("m_PartFileNames", &WebForm::m_PartFileNames, {.flags = kFieldPrivate})
        .Field("m_PartContentTypes", &WebForm::m_PartContentTypes, {.flags = kFieldPrivate})
        .Field("m_Boundary", &WebForm::m_Boundary, {.flags = kFieldPrivate})
        .Field("m_HasBinaryParts", &WebForm::m_HasBinaryParts, {.flags = kFieldPrivate})
        .Constructor<&WebForm::ctor>()
        .Method<static_cast<TextPart>(&WebForm::AddTextPart)>("AddTextPart")
        .Method<static_cast<EncodedTextPart>(&WebForm::AddTextPart)>("AddTextPart")
        .Method<static_cast<BinaryPart>(&WebForm::AddBinaryPart)>("AddBinaryPart")
        .Method<static_cast<NamedBinaryPart>(&WebForm::AddBinaryPart)>("AddBinaryPart")
        .Method<&WebForm::get_body>("get_body")
        .Build();
}
} // namespace OrvelEngine
