// WriteBuiltinResources <file>: writes the built-in resource file that the
// player reads from "Data/orvel default resources" in its bundle. The
// engine's script image runs while it writes, so the GUI skin row carries
// its GUISkin script, the default font and its named styles, as in the
// file the game's bundle writer makes.
#include <cstdio>
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    WriterScriptStartup engine;
    if (!engine.Start())
        return 1;
    const bool written = WriteBuiltinResourcesFile(argv[1]);
    engine.Stop();
    return written ? 0 : 1;
}
