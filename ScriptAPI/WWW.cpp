/*
 * Implements the script-side web request as a thin layer over engine calls, plus the parsing of
 * what comes back. A constructor flattens the headers and starts the request; the caller then
 * polls get_isDone before asking for the header table or the text. Decoding the text runs through
 * the whole chain: raw header string, header table, content type, charset, encoding. The object
 * caches no results here, so each getter asks the engine again.
 */
#include "ScriptAPI/WWW.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/OrvelException.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace
{
using System::String;
using System::Text::Encoding;
using StringArray = Durnex::Array<Ref<String>>;

// Each slot ties a C++ signature to an engine function by its name. The object itself goes first
// as a bare pointer, and the C++ types must agree with the signature in the string.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, String*, ByteArray*, StringArray*)> s_InitWWW(
    "OrvelEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_DestroyWWW("OrvelEngine.WWW::DestroyWWW(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_IsDone("OrvelEngine.WWW::get_isDone()");
SCRIPT_CALL_SLOT ScriptCall<String*(System::Object*)> s_ResponseHeadersString("OrvelEngine.WWW::get_responseHeadersString()");
SCRIPT_CALL_SLOT ScriptCall<ByteArray*(System::Object*)> s_Bytes("OrvelEngine.WWW::get_bytes()");
SCRIPT_CALL_SLOT ScriptCall<String*(System::Object*)> s_Error("OrvelEngine.WWW::get_error()");

// The header parser's names: the status line's start and key, the content
// type and its charset parameter, and the name/value separator the engine
// writes between a header's name and its value.
constexpr const char* kStatusLinePrefix = "HTTP/";
constexpr const char* kStatusKey = "STATUS";
// Must stay in upper case: BuildHeaderTable converts the keys it stores to upper case, and
// PickTextEncoding looks this one up as written.
constexpr const char* kContentTypeKey = "CONTENT-TYPE";
constexpr const char* kCharsetParameter = "charset";
constexpr const char* kHeaderNameValueSeparator = ": ";
constexpr const char* kUnknownCharsetPrefix = "Unsupported charset \"";
constexpr const char* kUnknownCharsetSuffix = "\" in the response: the text is decoded as UTF-8.";
constexpr const char* kHeadersNotFinished = "The response headers are not available before the request has finished.";
constexpr const char* kTextNotFinished = "The body text is not available before the request has finished.";

// Being noreturn, it lets the getters carry on after their check without an else branch.
[[noreturn]] void RaiseNotFinished(const char* message)
{
    Durnex::RaiseRef(Durnex::New<OrvelException>(LiteralText(message)));
}
} // namespace

void WWW::ctor(Ref<String> url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::ctor(Ref<String> url, Ref<ByteArray> postData, Ref<HeaderTable> headers)
{
    // Flattening comes before the engine call, so a header without a value raises while no request
    // exists yet.
    Ref<StringArray> flat = FlattenHeaders(headers);
    InitWWW(url, postData, flat);
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

void WWW::Finalize()
{
    DestroyWWW(false);
}

bool WWW::get_isDone()
{
    return s_IsDone(this);
}

Ref<String> WWW::get_responseHeadersString()
{
    return Ref<String>(s_ResponseHeadersString(this));
}

Ref<ByteArray> WWW::get_bytes()
{
    return Ref<ByteArray>(s_Bytes(this));
}

Ref<String> WWW::get_error()
{
    return Ref<String>(s_Error(this));
}

// Parses the header string anew on every call, so a caller may change the returned table without
// affecting later calls. Code that reads several headers should keep the table.
Ref<WWW::HeaderTable> WWW::get_responseHeaderTable()
{
    if (!get_isDone())
        RaiseNotFinished(kHeadersNotFinished);
    return BuildHeaderTable(get_responseHeadersString());
}

Ref<String> WWW::get_bodyText()
{
    if (!get_isDone())
        RaiseNotFinished(kTextNotFinished);
    Ref<ByteArray> bytes = get_bytes();
    // No body array gives a null text, and the headers are then not parsed at all.
    if (bytes == nullptr)
        return nullptr;
    // PickTextEncoding builds the header table through get_responseHeaderTable, which checks for
    // completion once more.
    return PickTextEncoding()->GetString(bytes);
}

Ref<String> WWW::EscapeForUrl(Ref<String> text)
{
    return EscapeForUrl(text, Encoding::get_UTF8());
}

Ref<String> WWW::EscapeForUrl(Ref<String> text, Ref<Encoding> encoding)
{
    if (text == nullptr)
        return nullptr;
    // Empty text is returned before the encoding is looked at, so it succeeds even with a null
    // encoding. Text with content and a null encoding gives null, not an exception.
    if (text->get_Length() == 0)
        return text;
    if (encoding == nullptr)
        return nullptr;
    return WebTextEscaper::EscapeUrlText(text, encoding);
}

Ref<Encoding> WWW::get_separatorEncoding()
{
    return Encoding::get_ASCII();
}

Ref<StringArray> WWW::FlattenHeaders(Ref<HeaderTable> headers)
{
    if (headers == nullptr)
        return nullptr;
    // Two slots per header, name then value: a table of A=1 and B=2 becomes the four strings A, 1,
    // B, 2. A null table stays null rather than becoming an empty array.
    Ref<StringArray> flat = StringArray::New(headers->get_Count() * 2);
    int32_t i = 0;
    for (const auto& entry : *headers)
    {
        // A null value cannot be sent: the request is not started.
        if (entry.value == nullptr)
            Durnex::ThrowNullReferenceException("The header \"%s\" has no value.", Durnex::StringToUtf8(entry.key).c_str());
        flat->Data()[i++] = entry.key;
        flat->Data()[i++] = entry.value;
    }
    return flat;
}

Ref<WWW::HeaderTable> WWW::BuildHeaderTable(Ref<String> headerText)
{
    if (headerText == nullptr)
        Durnex::ThrowArgumentNullException("headerText");
    Ref<HeaderTable> table = Durnex::New<HeaderTable>();
    Ref<System::IO::StringReader> reader = Durnex::New<System::IO::StringReader>(headerText);
    Ref<String> statusPrefix = LiteralText(kStatusLinePrefix);
    Ref<String> separator = LiteralText(kHeaderNameValueSeparator);
    // Counts the lines read, including skipped ones, because the loop header increments it even
    // after a continue. Only the very first line can therefore be taken as the status line.
    int32_t number = 0;
    for (Ref<String> line = reader->ReadLine(); line != nullptr; line = reader->ReadLine(), ++number)
    {
        if (number == 0 && line->StartsWith(statusPrefix.Get()))
        {
            // The line is stored whole, so "HTTP/1.1 200 OK" is the value, not just 200.
            table->set_Item(LiteralText(kStatusKey), line);
            continue;
        }
        // The first separator splits the line, so "X: a: b" has the value "a: b". A line without
        // one is skipped.
        const int32_t at = line->IndexOf(separator.Get());
        if (at < 0)
            continue;
        Ref<String> key = line->Substring(0, at)->ToUpperInvariant();
        // For "Content-Type: text/html" the separator is at 12, the value starts at 14, and 23 -
        // 14 leaves its 9 characters.
        const int32_t valueStart = at + separator->get_Length();
        // Assigning through set_Item replaces an earlier entry, so of several headers with the
        // same name the last one remains; adding would raise on the second.
        table->set_Item(key, line->Substring(valueStart, line->get_Length() - valueStart));
    }
    return table;
}

Ref<Encoding> WWW::PickTextEncoding()
{
    Ref<HeaderTable> headers = get_responseHeaderTable();
    Ref<String> contentType;
    // A missing content type is a normal case and falls back to UTF-8 silently, as do a missing
    // charset and a charset without an equals sign.
    if (!headers->TryGetValue(LiteralText(kContentTypeKey), contentType) || contentType == nullptr)
        return Encoding::get_UTF8();
    const int32_t parameter = contentType->IndexOf(LiteralText(kCharsetParameter).Get(), true);
    if (parameter < 0)
        return Encoding::get_UTF8();
    // Cutting at the parameter first makes the search below find its own equals sign. In "a/b;
    // boundary=x; charset=utf-8" a search from the start would stop at the boundary's.
    Ref<String> rest = contentType->Substring(parameter, contentType->get_Length() - parameter);
    const int32_t equals = rest->IndexOf(u'=');
    if (equals < 0)
        return Encoding::get_UTF8();
    // The value ends at a ';' that starts a further parameter; only then are
    // blanks and quotes trimmed, so "'name'; x=y" gives the quoted name.
    Ref<String> name = rest->Substring(equals + 1, rest->get_Length() - equals - 1);
    const int32_t semicolon = name->IndexOf(u';');
    if (semicolon >= 0)
        name = name->Substring(0, semicolon);
    static constexpr char16_t kQuotes[] = {u'\'', u'"'};
    // Three trims, from the outside in: blanks around the quotes, the quotes, then blanks inside
    // them. With one trim fewer, a value such as "' utf-8 '" would keep its inner blanks.
    name = name->Trim()->Trim(kQuotes, 2)->Trim();
    try
    {
        // The name comes from the server, so a failed lookup must not cost the caller the text:
        // the exception is caught, the name logged, and UTF-8 used instead.
        return Encoding::GetEncoding(name);
    }
    catch (const DurnexExceptionWrapper&)
    {
        Ref<String> message = String::Concat(LiteralText(kUnknownCharsetPrefix).Get(), name.Get());
        Debug::WriteLog(Ref<System::Object>(String::Concat(message.Get(), LiteralText(kUnknownCharsetSuffix).Get()).Get()));
        return Encoding::get_UTF8();
    }
}

void WWW::InitWWW(Ref<String> url, Ref<ByteArray> postData, Ref<StringArray> headers)
{
    s_InitWWW(this, url.Get(), postData.Get(), headers.Get());
}

void WWW::DestroyWWW(bool cancel)
{
    s_DestroyWWW(this, cancel);
}

void RegisterWWWClass(Durnex::Image* image)
{
    using namespace Durnex;
    using UrlOnly = void (WWW::*)(Ref<String>);
    using WithPost = void (WWW::*)(Ref<String>, Ref<ByteArray>, Ref<WWW::HeaderTable>);
    using Escape = Ref<String> (*)(Ref<String>);
    using EscapeWith = Ref<String> (*)(Ref<String>, Ref<Encoding>);
    // The casts select among overloaded constructors and EscapeForUrl variants. m_Ptr, InitWWW and
    // DestroyWWW are public in C++ but registered as private, and Dispose is marked virtual to go
    // with the IDisposable interface.
    ClassBuilder<WWW>(image, "OrvelEngine", "WWW")
        .Sealed()
        .Implements(FindClass(FindOpenImage("mscorlib.dll"), "System", "IDisposable"))
        .Field("m_Ptr", &WWW::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<static_cast<UrlOnly>(&WWW::ctor)>()
        .Constructor<static_cast<WithPost>(&WWW::ctor)>()
        .Method<&WWW::Dispose>("Dispose", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&WWW::get_isDone>("get_isDone")
        .Method<&WWW::get_responseHeadersString>("get_responseHeadersString")
        .Method<&WWW::get_bytes>("get_bytes")
        .Method<&WWW::get_error>("get_error")
        .Method<&WWW::get_responseHeaderTable>("get_responseHeaderTable")
        .Method<&WWW::get_bodyText>("get_bodyText")
        .Method<static_cast<Escape>(&WWW::EscapeForUrl)>("EscapeForUrl")
        .Method<static_cast<EscapeWith>(&WWW::EscapeForUrl)>("EscapeForUrl")
        .Method<&WWW::get_separatorEncoding>("get_separatorEncoding")
        .Method<&WWW::FlattenHeaders>("FlattenHeaders")
        .Method<&WWW::BuildHeaderTable>("BuildHeaderTable")
        .Method<&WWW::PickTextEncoding>("PickTextEncoding")
        .Method<&WWW::InitWWW>("InitWWW", {.flags = kMethodPrivate})
        .Method<&WWW::DestroyWWW>("DestroyWWW", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
