#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Formatted texts are built in a 10,240-byte buffer: longer output is cut
// at 10,239 characters, or before the UTF-8 letter that cut would split.
enum { kFormatStringBufferSize = 10240 };

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// Where a cut at `cut` bytes falls inside a UTF-8 letter, the length up to
// that letter's first byte; otherwise `cut`. A letter longer than the whole
// cut, or malformed text, keeps the byte cut so a line is never empty.
// Reads text[cut] and at most the three bytes before it.
size_t Utf8LetterBoundary(const char* text, size_t cut);

std::string JoinCStrings(const char* a, const char* b);
std::string StringPlusCString(const std::string& text, const char* suffix);

std::string FormatInt(int32_t value);
long ParseInt(const char* text);
// Reads [+-]digits[.digits] (no exponent); `outCount`, when given, receives
// the number of characters used. No digits gives 0.
float ParseFloatPrefix(const char* text, int* outCount = nullptr);

bool HasPrefix(const char* text, const char* prefix);
inline bool HasPrefix(const std::string& text, const char* prefix) { return HasPrefix(text.c_str(), prefix); }

// 0 when equal, else the difference of the first differing bytes as signed chars.
int CompareCString(const char* a, const char* b);
// The same after folding ASCII 'A'-'Z' to lower case.
int CompareCaseInsensitive(const char* a, const char* b);
// The text with A-Z lowered; every other byte as it is.
std::string ToLowerAscii(std::string_view text);

// Two characters per byte, high nibble first, without validation.
void HexToBytes(const char* text, size_t byteCount, uint8_t* out);
// Two lower-case digits per byte; `out` receives 2 * count characters (no terminator).
void BytesToHex(const uint8_t* bytes, size_t count, char* out);
std::string BytesToHexString(const void* bytes, size_t count);
