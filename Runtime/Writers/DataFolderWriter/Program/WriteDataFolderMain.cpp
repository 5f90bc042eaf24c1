// WriteDataFolder <folder>: writes the demo data folder (two scenes, a few
// game objects, one resource path) into an existing folder.
#include <cstdio>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RuntimeInitialize();
    // The classes of the managers, scenes and built-in rows.
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterTextClasses();
    RegisterStreamingClasses();
    CallAllClassRegistrations();
    InitManagerSlots();
    const bool written = WriteDataFolder(argv[1], MakeDemoDataFolder());
    RuntimeCleanupAtExit();
    return written ? 0 : 1;
}
