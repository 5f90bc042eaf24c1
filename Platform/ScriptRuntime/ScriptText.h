#pragma once
// The class library's text encodings and line reader.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace System
{
namespace Text
{
// A character encoding: UTF-8 (code page 65001), ASCII (20127), Latin-1
// (28591) or little-endian UTF-16 (1200). Encoding replaces what the
// target cannot hold with '?'; decoding replaces malformed input with
// U+FFFD (UTF-8, UTF-16) or '?' (ASCII bytes above 127).
class Encoding : public Object
{
public:
    int32_t m_CodePage;

    static Durnex::Ref<Encoding> get_UTF8();
    static Durnex::Ref<Encoding> get_ASCII();
    static Durnex::Ref<Encoding> get_Unicode();
    // By name, ignoring case: "utf-8", "us-ascii", "iso-8859-1", "utf-16"
    // and their common aliases. Any other name raises ArgumentException.
    static Durnex::Ref<Encoding> GetEncoding(Durnex::Ref<String> name);
    // By code page; an unknown one raises NotSupportedException.
    static Durnex::Ref<Encoding> GetEncoding(int32_t codePage);

    int32_t get_CodePage() const { return m_CodePage; }
    // The name a charset parameter carries.
    Durnex::Ref<String> get_WebName() const;
    Durnex::Ref<Durnex::Array<uint8_t>> GetBytes(Durnex::Ref<String> s) const;
    Durnex::Ref<String> GetString(Durnex::Ref<Durnex::Array<uint8_t>> bytes) const;
    Durnex::Ref<String> GetString(Durnex::Ref<Durnex::Array<uint8_t>> bytes, int32_t index, int32_t count) const;

    bool Equals(Object* other) override;
    int32_t GetHashCode() override { return m_CodePage; }
};
} // namespace Text

namespace IO
{
// Reads a text line by line; a line ends at LF, CR LF or CR.
class StringReader : public Object
{
public:
    Durnex::Ref<String> _s;
    int32_t _pos;

    void ctor(Durnex::Ref<String> s);
    // The next line without its break, or null at the end.
    Durnex::Ref<String> ReadLine();
};
} // namespace IO
} // namespace System
