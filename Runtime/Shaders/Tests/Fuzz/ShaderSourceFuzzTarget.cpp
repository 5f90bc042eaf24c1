// Fuzz entry point of the shader language front end: any bytes go through
// ParseShaderSource for the OpenGL ES 2.0 platform (sub-programs of other
// platforms skipped) and for Metal (none skipped). Bad text must give
// messages in the error list only: no crash, no leak.
#include <cstddef>
#include <cstdint>
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int platform : {8, 16})
    {
        ShaderErrors errors;
        Teolin::ParserShader* shader =
            ParseShaderSource(reinterpret_cast<const char*>(data), size, platform, errors);
        // A tree comes back exactly when the parser accepted the text.
        if (shader == nullptr && !errors.HasErrors())
            __builtin_trap();
        delete shader;
    }
    return 0;
}
