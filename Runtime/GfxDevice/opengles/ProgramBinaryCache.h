#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Linked GL programs stored as driver binaries in the caches folder
// ("<caches>/OrvelShaderCache/<key>": a 32-bit binary format, then the
// binary), so later runs load them instead of compiling.

// Whether program binaries are usable; sets up the folder. The current
// extension table must be loaded.
bool InitProgramBinaryCache();
// The caches folder the cache goes below (tests give their own; empty:
// the application's caches folder).
void SetProgramBinaryCacheBaseFolder(const std::string& folder);
// The folder, "/"-terminated; empty before set-up.
const std::string& GetProgramBinaryCachePath();

// 32 hexadecimal digits: the MD5 of the renderer and version texts, the fog
// mode and both stage texts, so a driver update or another text never
// loads a binary made for something else.
std::string ProgramBinaryCacheKey(int fogMode, const std::string& vertexText, const std::string& fragmentText);

// The stored format and binary of a key; false when there is no usable file.
bool ReadCachedProgramBinary(const std::string& key, uint32_t& format, std::vector<uint8_t>& binary);
// Loads a binary into the program; true when it then reports linked.
bool LoadProgramBinary(unsigned program, uint32_t format, const std::vector<uint8_t>& binary);
// Writes the linked program's binary to the key's file (silently skipped
// when the file cannot be written).
void StoreProgramBinary(unsigned program, const std::string& key);
