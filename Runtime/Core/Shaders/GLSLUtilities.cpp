/*
 * Finds positions in GLSL text and replaces words in it by scanning characters, without a parser.
 * The scanners take a start index and report a missing result through their return value, so a
 * caller can chain them: find where code begins, insert there, then look for the next statement.
 * The last function works on a uniform's reported name and size instead of source text.
 */
#include "Runtime/Core/Shaders/GLSLUtilities.h"
#include <cstring>

namespace
{
inline bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

inline size_t SkipWhiteSpace(std::string_view source, size_t position)
{
    while (position < source.size() && IsWhiteSpace(source[position]))
        ++position;
    return position;
}
} // namespace

int GetGLSLVersion(std::string_view source, size_t start)
{
    size_t position = SkipWhiteSpace(source, start);
    if (position >= source.size() || source[position] != '#')
        return 0;
    position = SkipWhiteSpace(source, position + 1);
    const std::string_view keyword = "version";
    // `position` is at most the text's size here, where substr still yields an empty view, so a
    // lone '#' gives 0.
    if (source.substr(position, keyword.size()) != keyword)
        return 0;
    position = SkipWhiteSpace(source, position + keyword.size());
    // Leading digits as a decimal number, as atoi reads them.
    int version = 0;
    // The bound stops the loop at nine significant digits, 999999999 at most, so the int cannot
    // overflow.
    while (position < source.size() && source[position] >= '0' && source[position] <= '9' && version < 100000000)
        version = version * 10 + (source[position++] - '0');
    return version;
}

size_t FindFirstCodeLine(std::string_view source, size_t start)
{
    size_t position = start;
    for (;;)
    {
        position = SkipWhiteSpace(source, position);
        if (position >= source.size() || source[position] != '#')
            return position < source.size() ? position : source.size();
        // The line break itself is left for the white space skip of the next round.
        while (position < source.size() && source[position] != '\n' && source[position] != '\r')
            ++position;
    }
}

bool SkipToNextStatement(std::string_view source, size_t& position)
{
    const size_t semicolon = source.find(';', position);
    if (semicolon != std::string_view::npos)
        position = semicolon + 1;
    // Spaces are not skipped, so text inserted here goes ahead of the next line's indentation.
    while (position < source.size() && (source[position] == '\n' || source[position] == '\r'))
        ++position;
    return position < source.size();
}

void ReplaceAllFrom(EngineString& text, std::string_view search, std::string_view replacement, size_t start)
{
    if (search.empty())
        return;
    // Searched and replaced through a copy: the search text may point into `text`.
    const EngineString what(search);
    // Going on behind the replacement keeps the loop finite when it contains the search text: "a"
    // to "aa" turns "aba" into "aabaa".
    for (size_t found = text.find(what, start); found != EngineString::npos; found = text.find(what, found + replacement.size()))
    {
        text.erase(found, what.size());
        text.insert(found, replacement);
    }
}

bool IsUniformArray(const char* name, int length, int arraySize, bool* endsWithIndex)
{
    // A length of 4 is the shortest name with "[0]" behind at least one character.
    const bool indexed = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithIndex != nullptr)
        *endsWithIndex = indexed;
    return indexed || arraySize > 1;
}
