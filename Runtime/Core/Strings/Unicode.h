#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "Runtime/Core/Memory/MemoryLabels.h"

typedef uint16_t UTF16;

template<class T> class DynamicArray;
template<MemoryLabel Label> class BasicEngineString;
typedef BasicEngineString<kMemString> EngineString;

// UTF-8 to UTF-16 in the lenient mode: surrogates encoded in UTF-8 and code
// points above U+10FFFF are ill-formed input; a sequence cut off by the end
// of the input ends the conversion successfully. `output` must hold
// `byteCount` units (always enough). Returns false with `outputCount` 0 when
// the input is ill-formed, else true with the number of units written.
bool Utf8ToUtf16(const char* bytes, size_t byteCount, UTF16* output, size_t& outputCount);

// True when every byte belongs to a well-formed UTF-8 sequence and none is
// cut off by the end: no stray or overlong bytes, no encoded surrogates,
// nothing above U+10FFFF.
bool IsWellFormedUtf8(const char* bytes, size_t byteCount);

// The text with each byte that starts no well-formed sequence (a stray or
// overlong byte, an encoded surrogate, a code point above U+10FFFF, a
// sequence cut off by the end) replaced by U+FFFD: one such byte costs one
// character, where a conversion refusing the text would lose all of it.
// Well-formed text comes back unchanged. Sets `replaced` when any byte was.
std::string ReplaceIllFormedUtf8(std::string_view text, bool& replaced);

// UTF-8 to UTF-16 for text put together from UTF-16 that may hold a lone
// half of a surrogate pair: such a half encoded on its own (ED A0..BF xx)
// converts back to its unit, so the text reads back unit for unit; each byte
// that starts no other well-formed sequence (a stray or overlong byte, a code
// point above U+10FFFF, a sequence cut off by the end) becomes U+FFFD.
std::u16string Utf8ToUtf16KeepingSurrogateHalves(std::string_view text);

// A lone half of a UTF-16 surrogate pair converts to three bytes that are no
// UTF-8 (ED A0..BF xx): text kept with them would not convert back to a
// script string and would read back empty. Each such sequence becomes U+FFFD,
// which has the same length.
void ReplaceLoneSurrogateHalves(std::string& text);

// Text for a log line, which whatever hears it reads as a C string: each NUL
// is written as the two characters "\0" (backslashes stay as they are, so
// text without NULs reads as it was written) and each lone surrogate half as
// U+FFFD.
std::string LogLineText(std::string_view utf8);

// UTF-16 to UTF-8; a surrogate without its partner is encoded on its own
// (three bytes). `output` must hold 4 bytes per unit. Always succeeds.
bool Utf16ToUtf8(const UTF16* units, size_t unitCount, char* output, size_t& outputByteCount);

// Converts an engine string into `array`, sized to the units written (0 when
// the text is ill-formed or the array cannot hold it). Returns the result of
// the conversion.
bool Utf8ToUtf16Array(const EngineString& text, DynamicArray<UTF16>& array);
