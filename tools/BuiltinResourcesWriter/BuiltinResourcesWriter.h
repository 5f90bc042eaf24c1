#pragma once
// Writes the built-in resource file: each row of the built-in resource table
// becomes an object of its class at the row's path id, with the class's
// default field values and, for an asset, the row's name. The classes come
// from the class registry of the running engine; a row whose class is not
// registered or cannot be made is logged and left out, and a script
// behaviour (the GUI skin) is written without its script, with a warning.
#include <span>
#include <string>
#include "Runtime/Streaming/BuiltinResourceRows.h"

class SerializedFileWriter;

// The font file the default font ("Arial.ttf", a dynamic font named "Arial")
// carries: DejaVu Sans of the fonts-dejavu-core package.
extern const char* const kDefaultFontDataPath;

// The number of rows added.
int AddBuiltinResourceObjects(SerializedFileWriter& writer, std::span<const BuiltinResourceRow> rows);

// The file of every built-in row at the path. False, with a logged error,
// when it cannot be written.
bool WriteBuiltinResourcesFile(const std::string& path);
