// WriteGameData [--probe] [--first-area] [--start-scene <scene>] [--scripts-disabled] [--target-graphics <api>]
// [--sprite-blend-check] [--canvas-check] [--terrain-check] [--event-check] [--controls-check] [--layout-check]
// [--input-field-check] [--anti-aliasing <samples>]
// <bundle folder>:
// writes the game's bundle (run by the build). --probe adds the probe image's FrameProbe to the level, for
// tests that read the player's log; --first-area puts FirstArea_1 first in
// the scene list (the player starts there), before the start-up, intro and
// menu scenes; --start-scene does the same for the named scene;
// --scripts-disabled writes every script component disabled
// (for measuring what the game's scripts cost a frame; not a playable game);
// --target-graphics caps the rendering API the player may choose (2 gives
// OpenGL ES 2.0, 3 ES 3.0, -1 no cap); --sprite-blend-check starts in a check
// scene of a half-transparent sprite over an opaque one and a turned one;
// --canvas-check starts in a check scene of a nine-sliced image, a raw image
// and a shadowed text on an overlay canvas;
// --terrain-check starts in a check scene of a flat one-layer terrain seen from above;
// --event-check starts in a check scene of a button image whose click hides a lamp image;
// --controls-check starts in a check scene of a button whose click hides a panel and a scroll view;
// --layout-check starts in a check scene of a column of 20 rows under a screen-relative canvas scaler;
// --input-field-check starts in a check scene of an input field whose submitted text the probe logs;
// --anti-aliasing sets the screen's multisample count (0, 2, 4 or 8).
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
        else if (std::strcmp(argv[i], "--start-scene") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
            options.startScene = argv[++i];
        else if (std::strcmp(argv[i], "--sprite-blend-check") == 0)
            options.spriteBlendCheck = true;
        else if (std::strcmp(argv[i], "--canvas-check") == 0)
            options.canvasCheck = true;
        else if (std::strcmp(argv[i], "--terrain-check") == 0)
            options.terrainCheck = true;
        else if (std::strcmp(argv[i], "--event-check") == 0)
            options.eventCheck = true;
        else if (std::strcmp(argv[i], "--controls-check") == 0)
            options.controlsCheck = true;
        else if (std::strcmp(argv[i], "--layout-check") == 0)
            options.layoutCheck = true;
        else if (std::strcmp(argv[i], "--input-field-check") == 0)
            options.inputFieldCheck = true;
        else if (std::strcmp(argv[i], "--anti-aliasing") == 0 && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (value == "0" || value == "2" || value == "4" || value == "8")
                options.antiAliasing = std::stoi(value);
            else
                usable = false;
        }
        else if (std::strcmp(argv[i], "--scripts-disabled") == 0)
            options.scriptsDisabled = true;
        else if (std::strcmp(argv[i], "--target-graphics") == 0 && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (value == "-1" || value == "2" || value == "3" || value == "4")
                options.targetGraphics = std::stoi(value);
            else
                usable = false;
        }
        else if (bundle.empty() && argv[i][0] != '-' && argv[i][0] != '\0')
            bundle = argv[i];
        else
            usable = false;
    }
    if (!usable || bundle.empty())
    {
        std::fprintf(stderr, "usage: %s [--probe] [--first-area] [--start-scene <scene>] [--scripts-disabled]"
                     " [--target-graphics <-1|2|3|4>] [--sprite-blend-check] [--canvas-check] [--terrain-check] [--event-check]"
                     " [--controls-check] [--layout-check] [--input-field-check] [--anti-aliasing <0|2|4|8>]"
                     " <bundle folder>\n",
                     argv[0]);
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
