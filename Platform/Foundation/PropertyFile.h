#pragma once
#include <cstddef>
#include <map>
#include <string>
#include "Platform/Foundation/PropertyValue.h"

typedef std::map<std::string, PropertyValue> PropertyDictionary;

// The text form of a property dictionary: a header line, then one line per
// entry, "<kind> <key> <value>". Keys and texts are percent-escaped (every
// byte outside printable ASCII, the space and '%'), so no key or value can
// start another line or entry whatever bytes it holds. Numbers use exact
// forms (floats in hexadecimal), so values come back bit for bit.
std::string EncodePropertyDictionary(const PropertyDictionary& dictionary);

// Fills `dictionary` with the entries of `text`. Lines that cannot be read
// are left out and counted in `badLines`; false when the header is wrong
// (then nothing is read) or any line was bad.
bool DecodePropertyDictionary(const std::string& text, PropertyDictionary& dictionary, size_t& badLines);

// Reads a whole regular file. false with `error` set when it cannot be read
// (also a pipe, device or directory, or a file too large for the memory);
// a missing file sets `missing` and gives false with an empty error. A path
// holding a NUL byte names no file (here and for the writer below): false
// with `error` set, nothing opened.
bool ReadWholeFile(const std::string& path, std::string& contents, bool& missing, std::string& error);

// Replaces the file at `path` with `contents` so that any reader, also after
// a crash or power loss at any moment, finds either the old file or the
// complete new one: the bytes go to a temporary file beside it, are flushed
// to the disk, and the temporary file is renamed over the old one. Creates
// missing parent folders. false with `error` set when it failed (the old
// file is then untouched; also for "" or a path ending in '/', which name
// no file). Threads may save the same path at once: the
// saves take turns, and the file ends up as one of them wrote it.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);
// Deletes what atomic writes of `path` left beside it, "<name>.tmp-<pid>",
// when the writer is this process or no longer runs. Every atomic write does
// this first.
void RemoveLeftoverTemporaries(const std::string& path);

// Called after each chunk the atomic writer has written, with the bytes
// written so far; lets a test stop a writer in the middle of a save.
typedef void (*AtomicWriteProgressHook)(size_t bytesWritten);
void SetAtomicWriteProgressHook(AtomicWriteProgressHook hook);
