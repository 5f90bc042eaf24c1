// WriteBuiltinResources <file>: writes the built-in resource file that the
// player reads from "Data/orvel default resources" in its bundle.
#include <cstdio>
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    RuntimeInitialize();
    // The classes of the table's rows.
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterTextClasses();
    CallAllClassRegistrations();
    const bool written = WriteBuiltinResourcesFile(argv[1]);
    RuntimeCleanupAtExit();
    return written ? 0 : 1;
}
