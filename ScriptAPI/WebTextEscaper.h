#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptText.h"

namespace OrvelEngine
{
using Durnex::Ref;
typedef Durnex::Array<uint8_t> ByteArray;

// OrvelEngine.WebTextEscaper: the byte escaper of web forms and URLs, in a
// URL form ('%' escapes, '+' for a blank) and a header form ('=' escapes,
// '_' for a blank, the Q encoding of encoded words).
struct WebTextEscaper
{
    static Ref<ByteArray> EscapeUrlBytes(Ref<ByteArray> bytes);
    static Ref<System::String> EscapeUrlText(Ref<System::String> text, Ref<System::Text::Encoding> encoding);
    static Ref<System::String> EscapeHeaderText(Ref<System::String> text, Ref<System::Text::Encoding> encoding);
    // Every byte in 32..126; an empty array counts as printable.
    static bool IsPrintableAscii(Ref<ByteArray> bytes);
    static bool IsPrintableAscii(Ref<System::String> text, Ref<System::Text::Encoding> encoding);

    // Blanks become `blank`; control bytes, bytes above 126 and bytes of
    // `mustEscape` become `escape` and two digits of `digits`.
    static Ref<ByteArray> EscapeBytes(Ref<ByteArray> input, uint8_t escape, uint8_t blank, Ref<ByteArray> mustEscape,
                                      Ref<ByteArray> digits);
    static Ref<ByteArray> HexPair(uint8_t value, Ref<ByteArray> digits);
    static bool ContainsByte(Ref<ByteArray> set, uint8_t value);
};

void RegisterWebTextEscaperClass(Durnex::Image* image);
} // namespace OrvelEngine
