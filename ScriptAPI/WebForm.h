#pragma once
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/WebTextEscaper.h"

namespace OrvelEngine
{
class BodyWriter;

// OrvelEngine.WebForm: a request body built from named text and binary
// parts, URL-encoded while every part is text and multipart/form-data (with
// a random 40-character boundary) from the first binary part on.
class WebForm : public System::Object
{
public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    Ref<List<Ref<ByteArray>>> m_PartBodies;
    Ref<List<Ref<System::String>>> m_PartNames;
    Ref<List<Ref<System::String>>> m_PartFileNames; // null for a text part
    Ref<List<Ref<System::String>>> m_PartContentTypes;
    Ref<ByteArray> m_Boundary;
    bool m_HasBinaryParts;

    void ctor();
    void AddTextPart(Ref<System::String> name, Ref<System::String> value);
    void AddTextPart(Ref<System::String> name, Ref<System::String> value, Ref<System::Text::Encoding> encoding);
    void AddBinaryPart(Ref<System::String> name, Ref<ByteArray> bytes);
    void AddBinaryPart(Ref<System::String> name, Ref<ByteArray> bytes, Ref<System::String> fileName, Ref<System::String> contentType);
    // A new array on every call.
    Ref<ByteArray> get_body();

private:
    void WriteBody(BodyWriter& body);
};

void RegisterWebFormClass(Durnex::Image* image);
} // namespace OrvelEngine
