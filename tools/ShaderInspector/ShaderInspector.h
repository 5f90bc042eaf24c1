#pragma once
#include <optional>
#include <string>

// A readable account of a shader description as one platform would load it:
// subshaders with their passes (state, stages and the programs kept for the
// platform), fallback, and every message with its line.
struct ShaderInspection
{
    bool parsed = false;     // the text was accepted
    bool hasErrors = false;  // an error entry exists (the shader would not be used)
    std::string report;
};

ShaderInspection InspectShaderSource(const std::string& text, int platformValue);

// "gles20", "gles30", "metal" or a renderer number; -1 when not understood.
int PlatformValueFromArgument(const std::string& argument);

// The whole text of a shader file; nullopt when it cannot be opened or read
// to its end (a missing file, a folder, a read error).
std::optional<std::string> ReadShaderFile(const std::string& path);
