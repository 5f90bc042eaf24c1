#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Text operations on '/'-separated paths. '/' is the only separator and a
// '.' starts an extension only inside the last component.

// a and b with exactly one '/' between them (when each has at most one at
// the seam); a when b is empty, b when a is empty.
std::string JoinPath(const std::string& a, const std::string& b);
// path + "." + extension; the path unchanged when the extension is empty.
std::string AddPathExtension(const std::string& path, const std::string& extension);
// The text after the last '.' of the last component; empty when it has none.
std::string PathExtension(const std::string& path);
// The path without its extension (the last component's last '.' and after).
std::string StripPathExtension(const std::string& path);
// The text before the last '/'; empty when there is none.
std::string PathParent(const std::string& path);
// The text after the last '/'; the whole path when there is none.
std::string PathLeafName(const std::string& path);

// The pieces between separators, in order, empty pieces left out.
std::vector<std::string> SplitAtChar(const char* text, size_t length, char separator);

void ConvertBackslashes(std::string& path);
// Removes Windows long-path, device, server and drive prefixes, as they
// occur in downloaded archives: C:\dir and \\server\share\dir give /dir.
std::string PathWithoutDrivePrefix(const std::string& path);

enum NormalizePathFlags
{
    kNormalizePathNone = 0,
    // The result is relative and can never climb above its start: every
    // ".." that would leave it is dropped.
    kNormalizePathRelative = 1,
};
// Removes prefixes, doubled '/', "." and resolvable "..".
std::string NormalizePath(const std::string& path, int flags);
