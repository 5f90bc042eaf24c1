// WriteBitmapFont <font file> <pixel size> <output base> [kit scale]
// writes <output base>.fnt (the descriptor) and <output base>.png (the atlas).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
    {
        std::fprintf(stderr, "usage: WriteBitmapFont <font file> <pixel size> <output base> [kit scale]\n");
        return 2;
    }
    BitmapFontRequest request;
    request.fontPath = argv[1];
    request.pixelSize = std::atoi(argv[2]);
    const std::string base = argv[3];
    if (argc == 5)
        request.kitScale = std::strtof(argv[4], nullptr);
    const size_t slash = base.find_last_of('/');
    request.pageFile = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".png";

    BitmapFontOutput output;
    std::string error;
    if (!WriteBitmapFont(request, output, error) || !SaveBitmapFontAtlas(output, base + ".png", error))
    {
        std::fprintf(stderr, "WriteBitmapFont: %s\n", error.c_str());
        return 1;
    }
    std::ofstream descriptor(base + ".fnt", std::ios::binary);
    descriptor << output.descriptor;
    if (!descriptor.good())
    {
        std::fprintf(stderr, "WriteBitmapFont: cannot write %s.fnt\n", base.c_str());
        return 1;
    }
    std::printf("%d characters, %d kerning pairs, %dx%d atlas\n", output.charCount, output.kerningCount, output.textureWidth,
                output.textureHeight);
    return 0;
}
