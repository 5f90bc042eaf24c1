/*
 * Takes path strings apart, joins them and cleans them up purely as text, without touching the
 * file system. The small helpers cut at the last '/' or at the last '.' behind it. NormalizePath
 * builds on the rest: PathWithoutDrivePrefix first turns backslashes into '/' and strips Windows
 * prefixes, then SplitAtChar yields the components, and the ones that remain are joined again.
 * That order matters, since the later steps recognise '/' only.
 */
#include "Runtime/Core/Files/PathNameUtility.h"
#include <algorithm>
#include <cstring>

// Only one slash is dropped at the seam: "a/" and "/b" give "a/b", and so do "a" and "b". An empty
// operand adds no slash.
std::string JoinPath(const std::string& a, const std::string& b)
{
    if (b.empty())
        return a;
    if (a.empty())
        return b;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + '/' + b;
}

std::string AddPathExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + '.' + extension;
}

// Index of the last '.' of the last component, or npos.
static size_t LastComponentDot(const std::string& path)
{
    // Scans backwards with an index one past the character, so the unsigned counter can stop at 0
    // without wrapping. Meeting '/' first means the last component has no dot: "dir.d/file" gives
    // npos.
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '/')
            return std::string::npos;
        if (c == '.')
            return i - 1;
    }
    return std::string::npos;
}

std::string PathExtension(const std::string& path)
{
    const size_t dot = LastComponentDot(path);
    // A trailing dot gives an empty extension, just as no dot does, but StripPathExtension still
    // removes that dot. For ".name" the dot at index 0 counts, so the extension is "name" and the
    // stripped path is empty.
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string StripPathExtension(const std::string& path)
{
    const size_t dot = LastComponentDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string PathParent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // For "/file" the slash is at index 0, so the parent is empty and not "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string PathLeafName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> SplitAtChar(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    if (text == nullptr)
        return pieces;
    size_t start = 0;
    // Runs one step past the last character so that the end closes the final piece like a
    // separator; the i == length test comes first, so text[length] is not read. "a//b" gives "a"
    // at i = 1, nothing at i = 2 where i equals start, and "b" at i = 4.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

void ConvertBackslashes(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

// Moves past `count` separators from `start`; stops early when fewer exist.
static size_t SkipPathComponents(const std::string& text, size_t start, int count)
{
    // Clamps the start, so a text shorter than its expected prefix gives a point at its end.
    size_t pos = start < text.size() ? start : text.size();
    for (int i = 0; i < count; ++i)
    {
        const size_t slash = text.find('/', pos);
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return pos;
}

// Keeps the text from the '/' that precedes the point after `count` components.
static void RemoveComponentsPrefix(std::string& text, size_t start, int count)
{
    const size_t point = SkipPathComponents(text, start, count);
    if (point == 0)
        return;
    // Searches from just before the point, which finds the slash that ended the last skipped
    // component and keeps it as the leading '/' of the result.
    const size_t slash = text.rfind('/', point - 1);
    if (slash != std::string::npos)
        text.erase(0, slash);
}

std::string PathWithoutDrivePrefix(const std::string& path)
{
    std::string text = path;
    ConvertBackslashes(text);

    if (text.compare(0, 4, "//?/") == 0)
    {
        // The start lies one character inside the first component after the prefix.
        // "//?/UNC/server/share/dir" starts at 9 and skips the server and the share, giving
        // "/dir".
        const size_t start = text.compare(4, 4, "UNC/") == 0 ? 9 : 5;
        // A colon means a drive, which is a single component: "//?/C:/dir" skips "C:" and gives
        // "/dir". Without one, two components are skipped.
        const int count = text.find(':', 4) != std::string::npos ? 1 : 2;
        RemoveComponentsPrefix(text, start, count);
    }
    else if (text.compare(0, 4, "//./") == 0)
        RemoveComponentsPrefix(text, 5, 1);
    else if (text.compare(0, 2, "//") == 0)
        RemoveComponentsPrefix(text, 3, 2);

    // Handles plain drive paths: "C:/dir" becomes "/dir" and "C:dir" becomes "dir". Everything up
    // to the first colon goes, wherever it stands.
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(0, colon + 1);
    return text;
}

std::string NormalizePath(const std::string& path, int flags)
{
    std::string text = PathWithoutDrivePrefix(path);
    // Runs of '/' become one in a single pass: erasing them one at a time
    // took quadratic time on a downloaded name made of nothing else.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == '/' && b == '/'; }),
               text.end());
    if (text.empty())
        return text;

    const bool relative = (flags & kNormalizePathRelative) != 0;
    // Both slashes are noted now because splitting loses them. A trailing one is restored even for
    // a relative result, a leading one only otherwise.
    const bool leadingSlash = text.front() == '/';
    const bool trailingSlash = text.back() == '/';

    std::vector<std::string> kept;
    for (std::string& piece : SplitAtChar(text.c_str(), text.size(), '/'))
    {
        if (piece == ".")
            continue;
        // Climbing removes the component kept last: "a/b/../c/" keeps a and b, drops b, then adds
        // c, and gives "a/c/".
        if (piece == "..")
        {
            // Nothing left to climb out of: a relative result drops it, so
            // archive entries stay below the folder they are unpacked into.
            if (!kept.empty())
                kept.pop_back();
            else if (!relative)
                kept.push_back(std::move(piece));
            continue;
        }
        kept.push_back(std::move(piece));
    }
    // When everything cancels out, as in "a/..", the result is empty and gets no slash from either
    // end.
    if (kept.empty())
        return std::string();

    std::string result;
    if (leadingSlash && !relative)
        result += '/';
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    if (trailingSlash)
        result += '/';
    return result;
}
