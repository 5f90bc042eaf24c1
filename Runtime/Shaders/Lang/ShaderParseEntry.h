#pragma once
#include <cstddef>
#include <string>

class ShaderErrors;
namespace Teolin
{
struct ParserShader;
}

// Parses a shader description for a platform (the active device's renderer
// type): sub-programs whose name lacks the platform's key are left out.
// Returns the tree (owned by the caller) or null; every message goes to
// errors. One parse at a time, main thread.
Teolin::ParserShader* ParseShaderSource(const char* text, size_t length, int platformValue, ShaderErrors& errors);

// The key a sub-program name must contain for a platform; null when the
// platform has none (then nothing is skipped).
const char* PlatformProgramKey(int platformValue);
bool PlatformExcludesSubProgram(int platformValue, const char* subProgramName);

// The name of the shader being processed, set by the parser.
std::string& CurrentShaderName();
