#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Whole-file operations; every path is resolved with MakeAbsolutePath.
// They read regular files only: a directory counts as a file that cannot be
// opened, a pipe or device is refused with a logged error.

// The size in bytes; 0 when the file cannot be opened.
int64_t FileSizeOfPath(const std::string& path);
// True when the file has at least `count` bytes and the first `count` were read.
bool ReadFilePrefix(const std::string& path, void* buffer, size_t count);
// True when the whole file was read into `out`. On failure `out` is left
// untouched when the file could not be opened or is too large for the memory
// (logged), and emptied after a short read.
bool ReadWholeFileToString(std::string& out, const std::string& path);
// Creates or truncates the file and writes the buffer; true only when every
// byte reached the file.
bool WriteBufferToNewFile(const void* buffer, size_t length, const std::string& path);

bool RegularFileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
