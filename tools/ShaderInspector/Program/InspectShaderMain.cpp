// InspectShader <file> [platform]: prints the subshaders, passes and messages
// of a shader description as the given platform (gles20, gles30, metal or a
// renderer number; metal when omitted) would load it. Exit status 0 when the
// shader is usable, 1 when it has errors, 2 on a usage or file problem.
#include <cstdio>
#include <optional>
#include <string>
#include "tools/ShaderInspector/ShaderInspector.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s <shader file> [gles20|gles30|metal|renderer number]\n", argv[0]);
        return 2;
    }
    const int platform = argc == 3 ? PlatformValueFromArgument(argv[2]) : 16;
    if (platform < 0)
    {
        std::fprintf(stderr, "unknown platform '%s'\n", argv[2]);
        return 2;
    }
    const std::optional<std::string> text = ReadShaderFile(argv[1]);
    if (!text)
    {
        std::fprintf(stderr, "cannot read '%s'\n", argv[1]);
        return 2;
    }
    const ShaderInspection inspection = InspectShaderSource(*text, platform);
    std::fputs(inspection.report.c_str(), stdout);
    return inspection.parsed && !inspection.hasErrors ? 0 : 1;
}
