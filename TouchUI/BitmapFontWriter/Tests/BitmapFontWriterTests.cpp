// The writer over the real FreeType and DejaVu Sans: every glyph lies inside
// the atlas and carries coverage there, and the descriptor's counts match
// its lines.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace
{
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The space added to the word keeps similar lines apart: "char" does not count "chars count=95",
// and "kerning" does not count "kernings count=". rfind with position 0 can match only at the
// start of the line.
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
    // No characters were requested, so the default range 32 to 126 applies: 126 - 32 + 1 = 95.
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
        // sscanf returns how many fields it converted, so only char lines reach 5. The "chars
        // count=" line fails at the s, where the format wants "id", and converts nothing.
        if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &x, &y, &w, &h) != 5)
            continue;
        // x + w is the column just past the glyph, so being equal to the atlas width is still
        // inside.
        EXPECT_LE(x + w, output.textureWidth) << line;
        EXPECT_LE(y + h, output.textureHeight) << line;
        if (id != 65)
            continue;
        foundA = true;
        int covered = 0;
        // Counts the pixels more than half covered. The atlas has no row padding, so a pixel lies
        // at row * textureWidth + column.
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                covered += output.atlas[static_cast<size_t>(row * output.textureWidth + column)] > 128 ? 1 : 0;
        // Asks for more than an eighth of the rectangle: one of 16 by 18 pixels would need over 36
        // such pixels. An empty rectangle fails as well, since 0 is not greater than 0.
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
    // kitScale is still at its default of 0 here, which leaves the key out.
    EXPECT_EQ(output.descriptor.find(kKitScaleKey), std::string::npos);
    request.kitScale = -2.0F;
    ASSERT_TRUE(WriteBitmapFont(request, output, error)) << error;
    // The leading space and the closing newline pin the form: a separate field, last on its line,
    // with -2.0 written as "-2" without decimals.
    EXPECT_NE(output.descriptor.find(std::string(" ") + kKitScaleKey + "=-2\n"), std::string::npos);
}

TEST(BitmapFontWriterTest, AMissingFontIsAnError)
{
    BitmapFontRequest request;
    request.fontPath = "/nonexistent/font.ttf";
    BitmapFontOutput output;
    std::string error;
    EXPECT_FALSE(WriteBitmapFont(request, output, error));
    // The message has to carry the path, since that is what tells the user which file failed.
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

// A one-bit bitmap font (BDF) without a family name: 'A' is drawn by the
// rows below, eight pixels wide, one byte of bits per row.
const char kOneBitFont[] = "STARTFONT 2.1\n"
                           "FONT -orvel-probe-medium-r-normal--8-80-72-72-c-80-iso10646-1\n"
                           "SIZE 8 72 72\n"
                           "FONTBOUNDINGBOX 8 8 0 -1\n"
                           "STARTPROPERTIES 4\n"
                           "FONT_ASCENT 7\n"
                           "FONT_DESCENT 1\n"
                           "CHARSET_REGISTRY \"ISO10646\"\n"
                           "CHARSET_ENCODING \"1\"\n"
                           "ENDPROPERTIES\n"
                           "CHARS 1\n"
                           "STARTCHAR A\n"
                           "ENCODING 65\n"
                           "SWIDTH 1000 0\n"
                           "DWIDTH 8 0\n"
                           "BBX 8 8 0 -1\n"
                           "BITMAP\n"
                           "81\n18\n24\n42\n7E\n42\n42\nFF\n"
                           "ENDCHAR\n"
                           "ENDFONT\n";
// The same eight bytes as the BITMAP rows of the font text above, top row first; change both
// together or the pixel comparison fails.
const unsigned kOneBitRows[8] = {0x81, 0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0xFF};

// Returns the path of a new file holding the text, or an empty string when none could be created.
// The caller has to remove the file.
std::string WriteTemporaryFont(const char* text)
{
    // mkstemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/bitmap-font-writer-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    // Only the unique name is wanted from mkstemp; the stream below opens the file again by path.
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Fonts made of one-bit glyphs are read bit by bit (one byte of the row
// holds eight pixels), and a font with no family name still gets a whole
// descriptor.
TEST(BitmapFontWriterTest, OneBitGlyphsOfAFontWithoutAFamilyNameReachTheAtlasPixelForPixel)
{
    const std::string path = WriteTemporaryFont(kOneBitFont);
    ASSERT_FALSE(path.empty());
    BitmapFontRequest request;
    request.fontPath = path;
    request.pixelSize = 8;
    request.characters = {'A'};
    BitmapFontOutput output;
    std::string error;
    const bool written = WriteBitmapFont(request, output, error);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(written) << error;
    ASSERT_EQ(output.charCount, 1);
    // The newline in front proves that this line starts on its own, after whatever the info line
    // holds when there is no family name.
    EXPECT_NE(output.descriptor.find("\nchars count=1\n"), std::string::npos) << output.descriptor;
    EXPECT_NE(output.descriptor.find("\nkernings count=0\n"), std::string::npos) << output.descriptor;
    int x = -1, y = -1, w = 0, h = 0;
    // The space after 65 keeps a longer code such as 650 from matching.
    const size_t line = output.descriptor.find("char id=65 ");
    ASSERT_NE(line, std::string::npos) << output.descriptor;
    ASSERT_EQ(std::sscanf(output.descriptor.c_str() + line, "char id=65 x=%d y=%d width=%d height=%d", &x, &y, &w, &h), 4);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
        {
            // The highest bit is the leftmost pixel, so column 0 reads bit 7. Row 1 is 0x18,
            // binary 00011000: columns 3 and 4 are set and the other six are clear.
            const bool set = ((kOneBitRows[row] >> (7 - column)) & 1U) != 0;
            // A one-bit glyph has no greys, so a set pixel must be exactly 255 and a clear one
            // exactly 0.
            EXPECT_EQ(output.atlas[static_cast<size_t>((y + row) * output.textureWidth + x + column)], set ? 255 : 0)
                << "row " << row << " column " << column;
        }
}
} // namespace
