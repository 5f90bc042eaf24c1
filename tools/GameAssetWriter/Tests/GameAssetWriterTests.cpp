// The generated assets read back the way the game reads them: sheets and
// font pages decoded by libpng, the font's descriptor by the kit's bitmap
// font, the clips by the engine's audio clip over the audio kit; and every
// writer gives the same bytes twice.
#include <gtest/gtest.h>
#include <png.h>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "tools/GameAssetWriter/GameAssetWriter.h"

namespace
{
// A failed read leaves the sides at 0 and `rgba` empty, so the tests assert the sides before they
// index a pixel.
struct DecodedImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // rows from the top
};

// Decodes in libpng's two steps: the begin call reads the header and so the sides, the finish call
// fills the buffer sized from them. A failure is recorded as a test failure instead of being
// returned, so a caller learns of it only through the empty image.
DecodedImage DecodePNG(const std::vector<uint8_t>& bytes)
{
    DecodedImage image;
    // libpng's simplified reader wants the struct zeroed and its version set before the begin
    // call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0)
    {
        ADD_FAILURE() << "libpng cannot read the file: " << png.message;
        return image;
    }
    // Set between the two calls: the begin call fills in the file's own format, and PNG_IMAGE_SIZE
    // below works from whatever format stands here. RGBA makes it four bytes a pixel, the layout
    // PixelFromBottom counts on.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // Row stride 0 means tightly packed rows, top row first. No background colour is needed
    // because the alpha channel is kept.
    EXPECT_NE(png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr), 0) << png.message;
    return image;
}

// Turns the bottom-up coordinates of sprite rectangles and glyphs into the buffer's top-down rows:
// in an image 32 high, y 0 is row 31 and y 31 is row 0. There is no bounds check, so callers keep
// x and y inside the image, and the pointer holds only as long as the image's buffer does.
const uint8_t* PixelFromBottom(const DecodedImage& image, int32_t x, int32_t yFromBottom)
{
    const int32_t row = image.height - 1 - yFromBottom;
    return &image.rgba[(static_cast<size_t>(row) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
}

// Three cells in two columns take two rows, so 40 x 24 pixels are used, and a margin of 2 leaves
// each body 16 x 8. The last colour is translucent, which shows that alpha reaches the file
// unchanged. Each call gives a fresh request, so a test can spoil one field without touching the
// others.
SpriteSheetRequest ThreeCells()
{
    SpriteSheetRequest request;
    request.cellWidth = 20;
    request.cellHeight = 12;
    request.columns = 2;
    request.margin = 2;
    request.cells = {{"Hero", {255, 0, 255, 255}}, {"Coin", {255, 210, 0, 255}}, {"Walker", {40, 160, 60, 200}}};
    return request;
}
} // namespace

TEST(SpriteSheetWriterTest, EachCellIsItsFlatColourInsideATransparentMarginAtItsRectangle)
{
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(WriteSpriteSheet(ThreeCells(), sheet, error)) << error;
    EXPECT_EQ(sheet.width, 64) << "40 rounded up to a power of two";
    EXPECT_EQ(sheet.height, 32) << "24 rounded up";
    const DecodedImage image = DecodePNG(sheet.png);
    ASSERT_EQ(image.width, sheet.width);
    ASSERT_EQ(image.height, sheet.height);
    // Both buffers hold RGBA rows from the top, so they compare directly without a flip.
    EXPECT_EQ(image.rgba, sheet.pixels);
    const SpriteSheetRequest request = ThreeCells();
    ASSERT_EQ(sheet.cells.size(), 3u);
    for (size_t i = 0; i < sheet.cells.size(); ++i)
    {
        const SpriteCellRect& cell = sheet.cells[i];
        SCOPED_TRACE(cell.name);
        EXPECT_EQ(cell.name, request.cells[i].name);
        EXPECT_EQ(cell.width, 16);
        EXPECT_EQ(cell.height, 8);
        // Every body pixel has the colour; the ring just outside is clear.
        for (int32_t y = cell.y; y < cell.y + cell.height; ++y)
            for (int32_t x = cell.x; x < cell.x + cell.width; ++x)
                ASSERT_EQ(std::vector<uint8_t>(PixelFromBottom(image, x, y), PixelFromBottom(image, x, y) + 4),
                          std::vector<uint8_t>(request.cells[i].colour, request.cells[i].colour + 4)) << x << "," << y;
        // The ring is sampled at one pixel on each side, level with the body's lower left corner.
        // The margin of 2 keeps these coordinates inside the sheet.
        EXPECT_EQ(PixelFromBottom(image, cell.x - 1, cell.y)[3], 0);
        EXPECT_EQ(PixelFromBottom(image, cell.x + cell.width, cell.y)[3], 0);
        EXPECT_EQ(PixelFromBottom(image, cell.x, cell.y - 1)[3], 0);
        EXPECT_EQ(PixelFromBottom(image, cell.x, cell.y + cell.height)[3], 0);
    }
    // The first row is the top of the sheet: the hero's cell at the top left.
    EXPECT_EQ(sheet.cells[0].x, 2);
    // Measured from the bottom: the height less the top margin and the body, 32 - 2 - 8 = 22. A
    // row further down takes off another cell height of 12, giving 10.
    EXPECT_EQ(sheet.cells[0].y, 32 - 2 - 8);
    EXPECT_EQ(sheet.cells[2].y, 32 - 12 - 2 - 8) << "the third cell starts the second row";
    // Column 63 lies past the 40 used and the bottom row past the 24 used, so this corner belongs
    // to no cell.
    EXPECT_EQ(PixelFromBottom(image, 63, 0)[3], 0) << "the padding is clear";

    SpriteSheet again;
    ASSERT_TRUE(WriteSpriteSheet(ThreeCells(), again, error)) << error;
    EXPECT_EQ(again.png, sheet.png) << "two runs write the same bytes";
}

// Each request breaks one rule and is otherwise the valid one, so a refusal can be traced to that
// field.
TEST(SpriteSheetWriterTest, RequestsWithoutRoomForASpriteAreRefused)
{
    SpriteSheetRequest none = ThreeCells();
    none.cells.clear();
    SpriteSheetRequest noBody = ThreeCells();
    // Six pixels above and below use up the height of 12, though the width of 20 would still leave
    // 8.
    noBody.margin = 6;
    SpriteSheetRequest flat = ThreeCells();
    flat.cellHeight = 0;
    SpriteSheetRequest huge = ThreeCells();
    // One cell is within the limit of 8192, but two columns of 5000 make 10000.
    huge.cellWidth = 5000;
    for (const SpriteSheetRequest* request : {&none, &noBody, &flat, &huge})
    {
        SpriteSheet sheet;
        std::string error;
        EXPECT_FALSE(WriteSpriteSheet(*request, sheet, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(sheet.png.empty());
    }
}

TEST(FontPageWriterTest, TheKitsBitmapFontReadsTheDescriptorAndItsGlyphsCoverThePage)
{
    FontPageRequest request;
    request.pixelSize = 28;
    request.pageFile = "GameFont.png";
    FontPage page;
    std::string error;
    ASSERT_TRUE(WriteFontPage(request, page, error)) << error;
    // The request names no characters, so it gets printable ASCII, codes 32 to 126, which is 95.
    EXPECT_EQ(page.charCount, 95);
    EXPECT_NE(page.descriptor.find("file=\"GameFont.png\""), std::string::npos);

    // The font is built from the descriptor's text alone, so the matching sizes below show that
    // the text and the PNG describe the same page.
    const BitmapFont font(page.descriptor, "GameFont");
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.get_textureWidth(), page.textureWidth);
    EXPECT_EQ(font.get_textureHeight(), page.textureHeight);
    const DecodedImage image = DecodePNG(page.png);
    ASSERT_EQ(image.width, page.textureWidth);
    ASSERT_EQ(image.height, page.textureHeight);
    for (char16_t c : std::u16string(u"AHP09"))
    {
        SCOPED_TRACE(static_cast<int>(c));
        const BitmapFontChar* glyph = font.GetChar(c);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->xAdvance, 0.0F);
        // The glyph's rectangle lies inside the page and holds ink.
        ASSERT_GE(glyph->uv.x, 0.0F);
        ASSERT_GE(glyph->uv.y, 0.0F);
        ASSERT_LE(glyph->uv.x + glyph->uv.width, 1.0F);
        ASSERT_LE(glyph->uv.y + glyph->uv.height, 1.0F);
        // The rectangle is in fractions of the page, measured from the bottom. Rounding matters: a
        // product that lands just under a whole number would lose a pixel if it were truncated.
        const int32_t left = static_cast<int32_t>(std::lround(glyph->uv.x * image.width));
        const int32_t bottom = static_cast<int32_t>(std::lround(glyph->uv.y * image.height));
        const int32_t width = static_cast<int32_t>(std::lround(glyph->uv.width * image.width));
        const int32_t height = static_cast<int32_t>(std::lround(glyph->uv.height * image.height));
        int inked = 0;
        for (int32_t y = bottom; y < bottom + height; ++y)
            for (int32_t x = left; x < left + width; ++x)
                inked += PixelFromBottom(image, x, y)[3] > 128 ? 1 : 0;
        // More than a tenth of the rectangle must be over half opaque: an 18 x 20 glyph needs at
        // least 37 such pixels. The strict comparison also fails an empty rectangle, where both
        // sides are 0.
        EXPECT_GT(inked, width * height / 10);
    }
    EXPECT_GT(font.GetWidth(u"HP 100"), font.GetWidth(u"HP"));

    FontPage again;
    ASSERT_TRUE(WriteFontPage(request, again, error)) << error;
    EXPECT_EQ(again.png, page.png) << "two runs write the same page";
    EXPECT_EQ(again.descriptor, page.descriptor);

    FontPageRequest missing = request;
    missing.fontPath = "/nonexistent/font.ttf";
    EXPECT_FALSE(WriteFontPage(missing, page, error));
    EXPECT_FALSE(error.empty());
}

namespace
{
// The engine's audio: the manager in its slot on the kit's capture sink,
// clips made from bytes as downloads and loaded assets are.
class ToneClipTest : public ManagerFixture
{
protected:
    // The output is a static setting, so it is chosen before the manager is made, and the manager
    // is in its slot before it awakes. If the creation assert fails, TearDown still runs, hence
    // its null check.
    void SetUp() override
    {
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        StartEngine({kAudioManagerSlot}, {&AudioManager::RegisterClassCallbacks, &AudioClip::RegisterClassCallbacks});
        m_Manager = static_cast<AudioManager*>(manager_test::Create(AudioManager::kClassID));
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInContext(kAudioManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // Clips go first, while their manager is still in its slot. The slot is then cleared
        // before the manager is deleted, so it never holds a dangling pointer.
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        if (m_Manager != nullptr)
        {
            SetManagerInContext(kAudioManagerSlot, nullptr);
            DeleteObject(m_Manager);
        }
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    }
    // The fixture keeps the clip and deletes it in TearDown. The list stores pointers, so the
    // returned reference stays good when later clips make it grow.
    AudioClip& NewClip()
    {
        m_Clips.push_back(static_cast<AudioClip*>(manager_test::Create(AudioClip::kClassID)));
        return *m_Clips.back();
    }

    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
};
} // namespace

TEST_F(ToneClipTest, TheEnginesDecodedLengthIsTheAskedLength)
{
    // Steady, rising and falling tones, silence, and both channel counts. The last case is not a
    // whole number of samples: 0.0125 x 11025 = 137.8125, which must come out as 138.
    const struct
    {
        double seconds;
        int32_t rate;
        int32_t channels;
        double from, to;
    } cases[] = {
        {0.05, 44100, 1, 880.0, 880.0},  {0.25, 44100, 1, 440.0, 1320.0}, {1.0, 22050, 2, 220.0, 110.0},
        {2.5, 48000, 1, 0.0, 0.0},       {0.0125, 11025, 2, 660.0, 660.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate));
        ToneClipRequest request;
        request.seconds = c.seconds;
        request.sampleRate = c.rate;
        request.channels = c.channels;
        request.startFrequency = c.from;
        request.endFrequency = c.to;
        std::vector<uint8_t> ogg;
        std::string error;
        ASSERT_TRUE(WriteToneClip(request, ogg, error)) << error;
        // The same bytes are loaded both ways, since the reported length must not depend on when
        // the clip is decoded.
        for (int32_t loadType : {AudioClip::kDecompressOnLoad, AudioClip::kCompressedInMemory})
        {
            AudioClip& clip = NewClip();
            ASSERT_TRUE(clip.InitFromMemory(ogg.data(), ogg.size(), false, false, loadType, 0, 0));
            EXPECT_EQ(clip.GetType(), kAudioKitSoundTypeOggVorbis);
            EXPECT_EQ(clip.GetChannels(), c.channels);
            EXPECT_EQ(clip.GetFrequency(), c.rate);
            EXPECT_NEAR(clip.GetLength(), c.seconds, 0.010);
            // The strict check: the 10 ms allowed above would let hundreds of samples slip by at
            // 44100 Hz.
            EXPECT_EQ(clip.GetLengthSamples(), static_cast<uint32_t>(std::llround(c.seconds * c.rate)));
        }
        std::vector<uint8_t> again;
        ASSERT_TRUE(WriteToneClip(request, again, error)) << error;
        EXPECT_EQ(again, ogg) << "two runs write the same bytes";
    }
}

TEST(ToneClipWriterTest, ImpossibleClipsAreRefused)
{
    // True only if the writer returns false, gives a reason and leaves no bytes. Starting from the
    // defaults makes the one changed field the cause.
    const auto refused = [](void (*change)(ToneClipRequest&)) {
        ToneClipRequest request;
        change(request);
        std::vector<uint8_t> ogg;
        std::string error;
        return !WriteToneClip(request, ogg, error) && !error.empty() && ogg.empty();
    };
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.seconds = 0.0; }));
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.seconds = -1.0; }));
    // NaN compares false with every bound, so a check that only looks for values too low or too
    // high would let it through.
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.seconds = std::nan(""); }));
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.seconds = 601.0; }));
    // Positive, but 0.000001 x 44100 is about 0.04, which rounds to no samples at all.
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.seconds = 1e-6; }));
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.sampleRate = 4000; }));
    EXPECT_TRUE(refused([](ToneClipRequest& r) { r.channels = 3; }));
    // The control case: without it, a writer that refused everything would pass the checks above.
    EXPECT_FALSE(refused([](ToneClipRequest&) {})) << "the defaults make a clip";
}
