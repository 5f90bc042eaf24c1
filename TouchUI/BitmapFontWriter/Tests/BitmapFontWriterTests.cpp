// The writer over the real FreeType and DejaVu Sans: every glyph lies inside
// the atlas and carries coverage there, and the descriptor's counts match
// its lines.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace
{
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int CountLinesStartingWith(const std::string& text, const std::string& word)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(word + " ", 0) == 0)
            ++count;
    return count;
}

TEST(BitmapFontWriterTest, GlyphsOfDejaVuSansLieInsideTheAtlasAndTheCountsMatchTheLines)
{
    BitmapFontRequest request;
    request.fontPath = kDejaVuSans;
    request.pixelSize = 24;
    BitmapFontOutput output;
    std::string error;
    ASSERT_TRUE(WriteBitmapFont(request, output, error)) << error;
    EXPECT_EQ(output.charCount, 95);
    EXPECT_GT(output.kerningCount, 0);
    EXPECT_EQ(CountLinesStartingWith(output.descriptor, "char"), output.charCount);
    EXPECT_EQ(CountLinesStartingWith(output.descriptor, "kerning"), output.kerningCount);
    EXPECT_NE(output.descriptor.find("chars count=95\n"), std::string::npos);
    EXPECT_EQ(output.atlas.size(), static_cast<size_t>(output.textureWidth * output.textureHeight));

    // 'A' (65) carries coverage inside its rectangle.
    std::istringstream lines(output.descriptor);
    bool foundA = false;
    for (std::string line; std::getline(lines, line);)
    {
        int id = 0, x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &x, &y, &w, &h) != 5)
            continue;
        EXPECT_LE(x + w, output.textureWidth) << line;
        EXPECT_LE(y + h, output.textureHeight) << line;
        if (id != 65)
            continue;
        foundA = true;
        int covered = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                covered += output.atlas[static_cast<size_t>(row * output.textureWidth + column)] > 128 ? 1 : 0;
        EXPECT_GT(covered, w * h / 8);
    }
    EXPECT_TRUE(foundA);
}

TEST(BitmapFontWriterTest, TheKitScaleKeyIsWrittenOnlyWhenAsked)
{
    BitmapFontRequest request;
    request.fontPath = kDejaVuSans;
    request.characters = {'A', 'V'};
    BitmapFontOutput output;
    std::string error;
    ASSERT_TRUE(WriteBitmapFont(request, output, error)) << error;
    EXPECT_EQ(output.descriptor.find(kKitScaleKey), std::string::npos);
    request.kitScale = -2.0F;
    ASSERT_TRUE(WriteBitmapFont(request, output, error)) << error;
    EXPECT_NE(output.descriptor.find(std::string(" ") + kKitScaleKey + "=-2\n"), std::string::npos);
}

TEST(BitmapFontWriterTest, AMissingFontIsAnError)
{
    BitmapFontRequest request;
    request.fontPath = "/nonexistent/font.ttf";
    BitmapFontOutput output;
    std::string error;
    EXPECT_FALSE(WriteBitmapFont(request, output, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}
} // namespace
