#pragma once
#include <string>

// Relative paths of every file call are taken relative to one process-wide
// base directory, set at start-up to the application's data folder and
// cleared at shutdown. It is written on the main thread only, while no
// other thread uses files.
void SetBaseDirectory(const std::string& directory);
void ClearBaseDirectory();
const std::string& GetBaseDirectory();

// The path unchanged when it starts with '/'; otherwise joined to the base
// directory (the base directory itself for an empty path).
std::string MakeAbsolutePath(const std::string& path);
