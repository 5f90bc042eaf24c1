// WriteBitmapFont <font file> <pixel size> <output base> [kit scale]
// writes <output base>.fnt (the descriptor) and <output base>.png (the atlas).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace
{
const char kUsage[] = "usage: WriteBitmapFont <font file> <pixel size> <output base> [kit scale]\n";

// The whole argument must be the number: "16x" is no pixel size.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value)
{
    // from_chars stops at the first character that cannot belong to the number and still reports
    // success, so the end pointer has to be compared too. Empty text and a value outside the range
    // of Number come back as a failure code.
    const char* end = text.data() + text.size();
    const auto [last, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && last == end;
}

// Returns the exit status so that main can refuse and leave in one statement: 2 stands for bad
// arguments, 1 for a font that could not be made or saved.
int RefuseArgument(const char* what, const char* text, const char* kind)
{
    std::fprintf(stderr, "WriteBitmapFont: the %s \"%s\" is not %s\n%s", what, text, kind, kUsage);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
    {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    BitmapFontRequest request;
    request.fontPath = argv[1];
    if (!ParseWhole(argv[2], request.pixelSize))
        return RefuseArgument("pixel size", argv[2], "a whole number");
    const std::string base = argv[3];
    // from_chars accepts "nan" and "inf" for a float, hence the extra finite test.
    if (argc == 5 && (!ParseWhole(argv[4], request.kitScale) || !std::isfinite(request.kitScale)))
        return RefuseArgument("kit scale", argv[4], "a finite number");
    // The page line names the atlas without its folder: base "out/font" gives "font.png", which
    // lies beside the descriptor.
    const size_t slash = base.find_last_of('/');
    request.pageFile = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".png";

    BitmapFontOutput output;
    std::string error;
    if (!WriteBitmapFont(request, output, error) || !SaveBitmapFont(output, base, error))
    {
        std::fprintf(stderr, "WriteBitmapFont: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d characters, %d kerning pairs, %dx%d atlas\n", output.charCount, output.kerningCount, output.textureWidth,
                output.textureHeight);
    return 0;
}
