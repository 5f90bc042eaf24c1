// WriteGameData [--probe] [--first-area] <bundle folder>: writes the game's bundle (run by
// the build). --probe adds the probe image's FrameProbe to the level, for
// tests that read the player's log; --first-area puts FirstArea_1 first in
// the scene list (the player starts there), before the start-up, intro and
// menu scenes; --first-scene <name> puts the named scene first instead.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include "tools/GameDataWriter/GameBundleWriter.h"
#include "tools/GameDataWriter/WriterScriptStartup.h"

int main(int argc, char** argv)
{
    GameBundleOptions options;
    std::string bundle;
    bool usable = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--probe") == 0)
            options.probe = true;
        else if (std::strcmp(argv[i], "--first-area") == 0)
            options.firstAreaFirst = true;
        else if (std::strcmp(argv[i], "--first-scene") == 0 && i + 1 < argc)
            options.firstScene = argv[++i];
        else if (bundle.empty() && argv[i][0] != '-' && argv[i][0] != '\0')
            bundle = argv[i];
        else
            usable = false;
    }
    if (!usable || bundle.empty())
    {
        std::fprintf(stderr, "usage: %s [--probe] [--first-area] [--first-scene <scene>] <bundle folder>\n", argv[0]);
        return 2;
    }
    // The engine's folder functions take whole paths.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(bundle, error);
    if (!error)
        bundle = whole.lexically_normal().string();
    bool written = false;
    {
        WriterScriptStartup engine;
        written = engine.Start() && WriteGameBundle(bundle, options);
    }
    if (!written)
        std::fprintf(stderr, "WriteGameData: the bundle %s was not written whole\n", bundle.c_str());
    return written ? 0 : 1;
}
