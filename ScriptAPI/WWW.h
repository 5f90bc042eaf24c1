#pragma once
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/WebTextEscaper.h"

namespace OrvelEngine
{
// OrvelEngine.WWW: one HTTP request. It starts in the constructor and runs
// in the engine; the object polls it and reads its results. Disposal
// cancels a running request, finalization only lets it go.
class WWW : public System::Object
{
public:
    typedef System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>> HeaderTable;

    void* m_Ptr; // the engine's request; null before the start and after disposal

    void ctor(Ref<System::String> url);
    // Null or empty post bytes make a GET, others a POST.
    void ctor(Ref<System::String> url, Ref<ByteArray> postData, Ref<HeaderTable> headers);
    void Dispose();
    void Finalize() override;

    bool get_isDone();
    Ref<System::String> get_responseHeadersString();
    // A copy of the body on every call; an empty array before the end.
    Ref<ByteArray> get_bytes();
    Ref<System::String> get_error();

    // Keys in upper case; the status line under "STATUS". Raises
    // OrvelException before the request has finished.
    Ref<HeaderTable> get_responseHeaderTable();
    // The body decoded in the response's charset (UTF-8 by default).
    // Raises OrvelException before the request has finished.
    Ref<System::String> get_bodyText();
    static Ref<System::String> EscapeForUrl(Ref<System::String> text);
    static Ref<System::String> EscapeForUrl(Ref<System::String> text, Ref<System::Text::Encoding> encoding);
    static Ref<System::Text::Encoding> get_separatorEncoding();

    static Ref<Durnex::Array<Ref<System::String>>> FlattenHeaders(Ref<HeaderTable> headers);
    static Ref<HeaderTable> BuildHeaderTable(Ref<System::String> headerText);
    Ref<System::Text::Encoding> PickTextEncoding();

    // The script calls behind the members above.
    void InitWWW(Ref<System::String> url, Ref<ByteArray> postData, Ref<Durnex::Array<Ref<System::String>>> headers);
    void DestroyWWW(bool cancel);
};

void RegisterWWWClass(Durnex::Image* image);
} // namespace OrvelEngine
