#include "Runtime/Core/Files/Directory.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in a directory but "." and ".."; false when it cannot be opened.
bool ReadDirectoryNames(const std::string& path, std::vector<std::string>& names)
{
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (!IsDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

// 0 on success, else the failing call's result. Depth first, but without
// recursion and with one directory open at a time: a tree as deep as a path
// can name (downloaded folder names decide it) would otherwise take a stack
// frame and a directory handle per level, more than a 512 KB thread stack
// or the process's open-file limit holds.
int RemoveTreeAbsolute(const std::string& root)
{
    struct Level
    {
        std::string path;
        std::vector<std::string> names;
        size_t next = 0;
    };
    struct stat info;
    if (lstat(root.c_str(), &info) != 0)
        return -1;
    if (!S_ISDIR(info.st_mode))
        return unlink(root.c_str());

    std::vector<Level> levels(1);
    levels.back().path = root;
    if (!ReadDirectoryNames(root, levels.back().names))
        return -1;
    while (!levels.empty())
    {
        Level& level = levels.back();
        if (level.next == level.names.size())
        {
            const int result = rmdir(level.path.c_str());
            if (result != 0)
                return result;
            levels.pop_back();
            continue;
        }
        std::string path = JoinPath(level.path, level.names[level.next++]);
        if (lstat(path.c_str(), &info) != 0)
            return -1;
        if (!S_ISDIR(info.st_mode))
        {
            const int result = unlink(path.c_str());
            if (result != 0)
                return result;
            continue;
        }
        Level below;
        below.path = std::move(path);
        if (!ReadDirectoryNames(below.path, below.names))
            return -1;
        levels.push_back(std::move(below));
    }
    return 0;
}

bool IsFileLockedByOtherProcess(const std::string& path)
{
    FILE* stream = OpenStdioFile(path, kFileRead);
    if (stream == nullptr)
    {
        const int error = errno;
        ErrorString("Failed to open file at path: " + path);
        // A file we may not read (or that just vanished) is not evidence of
        // a lock; anything else that stops us opening it may well be one.
        return error != EACCES && error != EPERM && error != ENOENT;
    }
    bool locked = false;
    if (flock(fileno(stream), LOCK_EX | LOCK_NB) != 0)
        locked = errno == EWOULDBLOCK;
    else
        flock(fileno(stream), LOCK_UN);
    std::fclose(stream);
    return locked;
}

// Links inside the tree are followed, so a link back to a folder above would
// list the same folders again and again: each folder is listed only once.
bool IsPathLockedBelow(const std::string& path, std::set<std::pair<dev_t, ino_t>>& visited)
{
    struct stat info;
    if (stat(MakeAbsolutePath(path).c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
    {
        if (!visited.insert({info.st_dev, info.st_ino}).second)
            return false;
        std::set<std::string> entries;
        if (!ListDirectory(path, entries))
            return false;
        for (const std::string& entry : entries)
            if (IsPathLockedBelow(entry, visited))
                return true;
        return false;
    }
    if (S_ISREG(info.st_mode))
        return IsFileLockedByOtherProcess(path);
    return false;
}
} // namespace

bool MakeDirectory(const std::string& path)
{
    if (RegularFileExists(path))
        return false;
    if (DirectoryExists(path))
        return true;
    return mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

namespace
{
// The level above `path` that must exist first: the root for "/name".
std::string DirectoryParent(const std::string& path)
{
    std::string parent = PathParent(path);
    if (parent.empty() && !path.empty() && path.front() == '/')
        parent.push_back('/');
    return parent;
}

// With its parent in place: true when `path` is, or has now become, a directory.
bool MakeDirectoryLevel(const std::string& path)
{
    if (DirectoryExists(path))
        return true;
    if (RegularFileExists(path))
        return false;
    return MakeDirectory(path);
}
} // namespace

bool CreateDirectoryRecursive(const std::string& path)
{
    // The system refuses such a path anyway; refusing it before the first
    // level is made leaves no half-built tree, and a downloaded entry name
    // of many thousand levels costs no more than a short one.
    if (path.size() >= PATH_MAX)
        return false;
    // Every level is a prefix of the path: walk up to the first one whose
    // parent exists, then make the levels back down.
    std::vector<size_t> levels;
    size_t length = path.size();
    for (;;)
    {
        const std::string level = path.substr(0, length);
        const std::string parent = DirectoryParent(level);
        levels.push_back(length);
        if (DirectoryExists(parent))
            break;
        if (level.find('/') == std::string::npos || parent == level)
            return false;
        length = parent.size();
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    {
        if (!MakeDirectoryLevel(path.substr(0, *level)))
            return false;
    }
    return true;
}

bool IsSkippedDirectoryEntry(const char* name, size_t length)
{
    if (name == nullptr || length == 0 || name[0] == '.')
        return true;
    const std::string text(name, length);
    if (CompareCaseInsensitive(text.c_str(), "cvs") == 0)
        return true;
    if (text.back() == '~')
        return true;
    return length >= 4 && CompareCaseInsensitive(text.c_str() + length - 4, ".tmp") == 0;
}

bool ListDirectory(const std::string& path, std::set<std::string>& entries)
{
    DIR* dir = opendir(MakeAbsolutePath(path).c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        if (IsSkippedDirectoryEntry(entry->d_name, std::strlen(entry->d_name)))
            continue;
        entries.insert(JoinPath(path, entry->d_name));
    }
    closedir(dir);
    return true;
}

bool RemoveFileOrTree(const std::string& path)
{
    return RemoveTreeAbsolute(MakeAbsolutePath(path)) == 0;
}

bool RenamePath(const std::string& oldPath, const std::string& newPath)
{
    return std::rename(MakeAbsolutePath(oldPath).c_str(), MakeAbsolutePath(newPath).c_str()) == 0;
}

bool IsPathLockedByOtherProcess(const std::string& path)
{
    std::set<std::pair<dev_t, ino_t>> visited;
    return IsPathLockedBelow(path, visited);
}
