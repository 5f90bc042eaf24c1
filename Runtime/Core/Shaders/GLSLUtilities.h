#pragma once
#include <cstddef>
#include <string_view>
#include "Runtime/Core/Strings/EngineString.h"

// Small scanners over GLSL source text. White space is the characters 9 to
// 13 and the space.

// The number of a leading "#version" directive at or after `start` (white
// space allowed around the '#'), or 0.
int GetGLSLVersion(std::string_view source, size_t start);
// The index of the first character at or after `start` that is neither white
// space nor part of a preprocessor line; the text's size when there is none.
size_t FindFirstCodeLine(std::string_view source, size_t start);
// Moves past the next ';' and the line breaks after it. True while the new
// position is still inside the text.
bool SkipToNextStatement(std::string_view source, size_t& position);
// Replaces every occurrence at or after `start`, going on after each
// replacement.
void ReplaceAllFrom(EngineString& text, std::string_view search, std::string_view replacement, size_t start);

// Whether a uniform the driver reports is an array: its size is above 1 or
// its name (of `length` characters) ends with "[0]", which *endsWithIndex
// tells when given.
bool IsUniformArray(const char* name, int length, int arraySize, bool* endsWithIndex);
