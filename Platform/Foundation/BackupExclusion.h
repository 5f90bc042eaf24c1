#pragma once
#include <string>

// Marks a file or folder so that device backups leave it out: the extended
// attribute "com.apple.MobileBackup" (in the user namespace) set to the
// single byte 1. 0 on success, else -1 with errno set (EINVAL for a path
// holding a NUL byte, which names no file).
int SetExcludedFromBackup(const std::string& path);
// Whether the attribute is present and holds 1.
bool IsExcludedFromBackup(const std::string& path);
