#pragma once
#include <cstddef>
#include <set>
#include <string>

// Directory operations; every path is resolved with MakeAbsolutePath.
// They report failure through their results and never log.

// False when a regular file of that name exists; true when the directory
// exists already; otherwise creates it (0755).
bool MakeDirectory(const std::string& path);
// Creates the missing directories of the path; true when it exists afterwards.
// A path of PATH_MAX characters or more makes nothing and gives false.
bool CreateDirectoryRecursive(const std::string& path);

// The listing's skip rule: empty and hidden names, "CVS", backups ending in
// '~' and ".tmp" files (names compared ignoring ASCII case).
bool IsSkippedDirectoryEntry(const char* name, size_t length);
// Adds JoinPath(path, name) of every entry that is not skipped; false when
// the directory cannot be opened.
bool ListDirectory(const std::string& path, std::set<std::string>& entries);

// Deletes a file, a link (never what it points to) or a whole tree.
bool RemoveFileOrTree(const std::string& path);
bool RenamePath(const std::string& oldPath, const std::string& newPath);

// True when another process holds an advisory lock on the file, or on any
// file below the directory.
bool IsPathLockedByOtherProcess(const std::string& path);
