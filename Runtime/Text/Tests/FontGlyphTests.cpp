/*
 * Checks how a dynamic font renders requested characters, packs them into its texture, rebuilds or
 * enlarges that texture on overflow, and announces the rebuild. A request calls the stub
 * rasterizer, the font uploads the pixels to a fake device, and the tests read back the canvas,
 * the glyph quads and the recorded calls. The stub, the event counts and the object marked for
 * destruction are function-local statics that outlive a test, so the fixtures reset them in SetUp.
 * Many rebuild tests rest on one sum: sixteen 60 x 60 glyphs fill a 256 x 256 texture, so two
 * texts of ten overflow it. Later fixtures destroy a chosen object during the rebuilt event and
 * check that the layout, text mesh and GUI code copes.
 */
#include <algorithm>
#include <map>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

using namespace fonttest;

namespace
{
// Glyphs of known sizes in place of FreeType: each character renders as a
// rectangle whose pixel at (column i, row j) is 1 + (j * width + i) % 250.
struct StubGlyph
{
    uint32_t width;
    uint32_t rows;
};

struct StubRasterizer
{
    // A character without an entry here gets otherGlyph, so a test lists just the characters whose
    // size matters to it.
    std::map<uint16_t, StubGlyph> glyphs;
    StubGlyph otherGlyph{12, 12};
    // Looked up before the sizes, so a character listed here fails even if glyphs also holds it.
    std::vector<uint16_t> failing;
    // Character and size of each call in order, failed ones included. The style is not recorded.
    std::vector<std::pair<uint16_t, int32_t>> calls;
    // Backing store of the last rendered glyph. The next call overwrites it, so the pixels handed
    // out must be used before then.
    std::vector<uint8_t> pixels;
};

StubRasterizer& Stub()
{
    static StubRasterizer stub;
    return stub;
}

// Values run from 1 to 250, so a written texel never reads as 0, the value of a cleared one. In a
// glyph of up to 250 pixels no value repeats: 20 x 10 gives 1 to 200, so a swapped row or column
// shows.
uint8_t StubPixel(uint32_t i, uint32_t j, uint32_t width)
{
    return static_cast<uint8_t>(1 + (j * width + i) % 250);
}

// Installed as the font's glyph rasterizer. It logs the call first, so that failures are counted
// too, then either fails with an empty result or lends out the stub's own pixel buffer.
GlyphRenderResult RasterizeStub(Font&, uint16_t character, int32_t size, int32_t style, RenderedGlyph& out)
{
    StubRasterizer& stub = Stub();
    stub.calls.push_back({character, size});
    out = RenderedGlyph();
    if (std::find(stub.failing.begin(), stub.failing.end(), character) != stub.failing.end())
        return GlyphRenderResult::kFailed;
    const auto found = stub.glyphs.find(character);
    const StubGlyph glyph = found != stub.glyphs.end() ? found->second : stub.otherGlyph;
    // Rows padded to a pitch of width + 3, as FreeType's may be.
    const uint32_t pitch = glyph.width + 3;
    // The three filler bytes of each row are not 0, so a filler byte uploaded by mistake stands
    // out against cleared texels. A 0 x 0 glyph leaves the buffer empty, and its data pointer may
    // then be null although the result is kRendered.
    stub.pixels.assign(static_cast<size_t>(pitch) * glyph.rows, 0xEE);
    for (uint32_t j = 0; j < glyph.rows; ++j)
        for (uint32_t i = 0; i < glyph.width; ++i)
            stub.pixels[static_cast<size_t>(j) * pitch + i] = StubPixel(i, j, glyph.width);
    out.pixels = stub.pixels.data();
    out.width = glyph.width;
    out.rows = glyph.rows;
    out.pitch = pitch;
    // The negative height makes the quad run downwards from its top edge: a 20 x 10 glyph gives
    // (1, 10, 20, -10).
    out.vert = Rectf(1.0F, static_cast<float>(glyph.rows), static_cast<float>(glyph.width), -static_cast<float>(glyph.rows));
    // A blank glyph of width 0 still advances by 1, which tells it apart from a failed one, whose
    // advance is 0.
    out.advance = static_cast<float>(glyph.width + 1);
    return GlyphRenderResult::kRendered;
}

// The glyph's top-left texel in the texture (padding included).
struct Placement
{
    int x, y, width, height;
    bool flipped;
};

// Consecutive codes from the first one. The cast wraps beyond 0xFFFF, so first + count must stay
// within 16 bits. The starts used by the tests lie at least 0x100 apart, which keeps texts of ten
// or twenty characters from sharing glyphs.
std::vector<uint16_t> Characters(int count, uint16_t first = 0x4E00)
{
    std::vector<uint16_t> characters;
    for (int i = 0; i < count; ++i)
        characters.push_back(static_cast<uint16_t>(first + i));
    return characters;
}

// Counts of the rebuilt event by font address. Reading a font that had no event inserts and
// returns 0, so tests can compare without looking the key up first.
std::map<Font*, int>& RebuildEvents()
{
    static std::map<Font*, int> events;
    return events;
}
} // namespace

class FontGlyphs : public FontTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        FontTest::RegisterExtraClassCallbacks();
        TextMesh::RegisterClassCallbacks();
    }
    // The base fixture is set up first; then the statics left over from an earlier test are
    // cleared before the rasterizer and handler that write to them are installed.
    void SetUp() override
    {
        FontTest::SetUp();
        Stub() = StubRasterizer();
        RebuildEvents().clear();
        SetGlyphRasterizer(&RasterizeStub);
        SetFontTextureRebuiltHandler([](Font& font) { ++RebuildEvents()[&font]; });
    }

    // A dynamic font without data: the stub renders its glyphs.
    Font& NewStubFont(int32_t fontSize, int32_t padding = 0)
    {
        Font& font = NewFont();
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(fontSize);
        font.SetCharacterPadding(padding);
        font.GetFontNames().push_back("Stub");
        font.SetTexture(PPtr<Texture>(&NewTexture()));
        // The awake comes after the mode, size, names and texture are set. It raises no rebuilt
        // event for a font made from code, so the event counts of a new stub font start at 0.
        font.AwakeAfterLoad(kAwakeFromCode);
        return font;
    }
    // Turns the texture coordinates of a cached glyph back into whole texels. The uv rectangle has
    // a negative height and starts at the glyph's far edge, so the top row is uv.y minus the
    // height. Adding 0.5 before the cast rounds to the nearest texel, as the products may fall
    // just under a whole number.
    Placement PlacementOf(Font& font, uint16_t character)
    {
        Rectf vert, uv;
        bool flipped = false;
        font.LookupGlyphQuad(character, 0, 0, vert, uv, flipped);
        const float w = static_cast<float>(font.GetTextureWidth());
        const float h = static_cast<float>(font.GetTextureHeight());
        const int height = static_cast<int>(-uv.height * h + 0.5F);
        return {static_cast<int>(uv.x * w + 0.5F), static_cast<int>(uv.y * h + 0.5F) - height,
                static_cast<int>(uv.width * w + 0.5F), height, flipped};
    }
    // Size 0 stands for the font's own size: with a font of size 16 the rasterizer is called with
    // 16, while the glyph is looked up under 0.
    bool Request(Font& font, const std::vector<uint16_t>& characters, int32_t size = 0, int32_t style = 0)
    {
        return font.RequestCharacters(characters.data(), static_cast<int32_t>(characters.size()), size, style);
    }
    const FakeFontTextureDevice::Canvas& CanvasOf(Font& font) { return m_Device.CanvasOf(font.GetTexture2D()->GetTextureID()); }
};

TEST_F(FontGlyphs, AFreshTextureOfSize16HasFourBlocksOf128)
{
    Font& font = NewStubFont(16);
    EXPECT_EQ(font.GetTextureWidth(), 256u);
    EXPECT_EQ(font.GetTextureHeight(), 256u);
    // 256 / 128 = 2 blocks along each side, hence four in all.
    EXPECT_EQ(font.GetBlockSize(), 128u);
    EXPECT_EQ(font.GetTexture2D()->GetDataWidth(), 256);
    EXPECT_TRUE(font.GetTexture2D()->IsGPUCopyOnly());
    EXPECT_TRUE(CanvasOf(font).pixels.size() == 256u * 256u) << "cleared as a whole";
}

// Each placed glyph opens one free corner to its right and one below, and the one with the smaller
// x + y is taken. After a 6 x 10 glyph with one texel of spacing these are (7, 0) and (0, 11), so
// 7 wins over 11.
TEST_F(FontGlyphs, TheSecondGlyphGoesRightOfATallFirstAndBelowASquareOne)
{
    Stub().glyphs = {{'a', {6, 10}}, {'b', {6, 10}}, {'c', {8, 8}}, {'d', {8, 8}}};
    Font& tall = NewStubFont(16);
    ASSERT_TRUE(Request(tall, {'a', 'b'}));
    const Placement a = PlacementOf(tall, 'a');
    const Placement b = PlacementOf(tall, 'b');
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 7) << "one texel of spacing after the 6 wide glyph";
    EXPECT_EQ(b.y, 0);

    // An 8 x 8 glyph opens (9, 0) and (0, 9), whose sums are equal, so this pair tests the tie
    // rule. A second font gives it a texture with nothing else in it.
    Font& square = NewStubFont(16);
    ASSERT_TRUE(Request(square, {'c', 'd'}));
    const Placement d = PlacementOf(square, 'd');
    EXPECT_EQ(d.x, 0) << "equal x + y: the smaller x first";
    EXPECT_EQ(d.y, 9);
}

TEST_F(FontGlyphs, AWideGlyphIsStoredRotatedAndFlipped)
{
    Stub().glyphs = {{'w', {20, 10}}};
    Font& font = NewStubFont(16, 2);
    ASSERT_TRUE(Request(font, {'w'}));
    const Placement w = PlacementOf(font, 'w');
    EXPECT_TRUE(w.flipped);
    // The sides are swapped in the texture: the 20 x 10 glyph takes 10 columns and 20 rows, plus 2
    // texels of padding on either side, which makes 14 x 24.
    EXPECT_EQ(w.width, 10 + 2 * 2);
    EXPECT_EQ(w.height, 20 + 2 * 2);
    // Destination (row 19 - i, column 9 - j) holds source (row j, column i).
    const FakeFontTextureDevice::Canvas& canvas = CanvasOf(font);
    // Steps over the padding to the first texel of the glyph itself. From there the source's first
    // pixel, value 1, lands at column 9, row 19, and its last, value 200, at column 0, row 0.
    const int left = w.x + 2;
    const int top = w.y + 2;
    for (uint32_t j = 0; j < 10; ++j)
        for (uint32_t i = 0; i < 20; ++i)
            ASSERT_EQ(canvas.At(left + static_cast<int>(9 - j), top + static_cast<int>(19 - i)), StubPixel(i, j, 20))
                << i << "," << j;
    // The padding stays clear.
    EXPECT_EQ(canvas.At(w.x, w.y), 0);
    Rectf vert, uv;
    bool flipped = false;
    font.LookupGlyphQuad('w', 0, 0, vert, uv, flipped);
    // The unpadded quad is (1, 10, 20, -10); a padding of 2 moves its corner out by 2 and adds 4
    // to each extent, giving (-1, 12, 24, -14). The quad keeps the upright shape although the
    // texels are rotated.
    EXPECT_EQ(vert, Rectf(1.0F - 2.0F, 10.0F + 2.0F, 20.0F + 4.0F, -10.0F - 4.0F)) << "the quad grows by the padding";
}

// The stub's rows are 8 bytes apart for a width of 5. Reading them as if they were packed would
// shift each row after the first, and uploading whole rows would leave filler at column 5.
TEST_F(FontGlyphs, PaddedRowsArePackedTightly)
{
    Stub().glyphs = {{'p', {5, 7}}};
    Font& font = NewStubFont(16);
    ASSERT_TRUE(Request(font, {'p'}));
    const Placement p = PlacementOf(font, 'p');
    const FakeFontTextureDevice::Canvas& canvas = CanvasOf(font);
    for (uint32_t j = 0; j < 7; ++j)
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_EQ(canvas.At(p.x + static_cast<int>(i), p.y + static_cast<int>(j)), StubPixel(i, j, 5));
    EXPECT_EQ(canvas.At(p.x + 5, p.y), 0) << "no pitch padding uploaded";
}

// A number of 60 x 60 glyphs asked for at once, and the texture size they must end in.
struct GrowthCase
{
    int glyphs;
    uint32_t width;
    uint32_t height;
};

class FontTextureGrowth : public FontGlyphs, public ::testing::WithParamInterface<GrowthCase>
{
};

// With spacing a glyph takes 61 texels, so two fit along a block's 128 and four in a block. One
// request may enlarge the texture several times, yet it must keep all its glyphs and raise a
// single event.
TEST_P(FontTextureGrowth, OverflowReRendersThenDoublesTheHeightFirst)
{
    // 60 x 60 glyphs: four to a block of 128, sixteen to a 256 x 256 texture.
    Stub().otherGlyph = {60, 60};
    Font& font = NewStubFont(16);
    const std::vector<uint16_t> text = Characters(GetParam().glyphs);
    ASSERT_TRUE(Request(font, text));
    EXPECT_EQ(font.GetTextureWidth(), GetParam().width);
    EXPECT_EQ(font.GetTextureHeight(), GetParam().height);
    EXPECT_EQ(font.GetTexture2D()->GetDataHeight(), static_cast<int>(GetParam().height));
    for (uint16_t character : text)
        EXPECT_TRUE(font.IsGlyphCached(character, 0, 0));
    EXPECT_EQ(RebuildEvents()[&font], GetParam().glyphs > 16 ? 1 : 0) << "one event per rebuilding request";
}

// The capacities are 16, 32, 64 and 128 glyphs, so 17, 33 and 65 are the first counts that need
// the next size. The height doubles first, then the width, in turn.
INSTANTIATE_TEST_SUITE_P(Cases, FontTextureGrowth,
                         ::testing::Values(GrowthCase{16, 256, 256}, GrowthCase{17, 256, 512},
                                           GrowthCase{33, 512, 512}, GrowthCase{65, 512, 1024}));

TEST_F(FontGlyphs, AFullTextureFirstReRendersOnlyThisFramesGlyphs)
{
    Stub().otherGlyph = {60, 60};
    Font& font = NewStubFont(16);
    // Sixteen glyphs fill the texture exactly, so any further glyph needs a rebuild.
    ASSERT_TRUE(Request(font, Characters(16)));
    AdvanceFontFrameCounter();
    // A new frame uses other glyphs: the old ones are dropped, no growth.
    ASSERT_TRUE(Request(font, Characters(10, 0x5000)));
    EXPECT_EQ(font.GetTextureHeight(), 256u);
    EXPECT_EQ(RebuildEvents()[&font], 1);
    EXPECT_FALSE(font.IsGlyphCached(0x4E00, 0, 0));
    EXPECT_TRUE(font.IsGlyphCached(0x5000, 0, 0));
}

// A cache hit has to mark a glyph as used in the current frame. Otherwise the rebuild caused by
// the second text would drop the first one, although it is already laid out for this frame.
TEST_F(FontGlyphs, GlyphsFoundInTheCacheThisFrameSurviveTheRebuild)
{
    // Ten 60 x 60 glyphs each: one text fits a 256 x 256 texture, both do not.
    Stub().otherGlyph = {60, 60};
    Font& font = NewStubFont(16);
    const std::vector<uint16_t> first = Characters(10);
    const std::vector<uint16_t> second = Characters(10, 0x5000);
    ASSERT_TRUE(Request(font, first));
    AdvanceFontFrameCounter();
    // This frame draws the first text again, all of it from the cache, then the second.
    ASSERT_TRUE(Request(font, first));
    // Ten cached glyphs and ten new ones make 20, over the 16 that fit. None may be dropped, so
    // re-rendering alone does not help and the height doubles.
    ASSERT_TRUE(Request(font, second));
    EXPECT_EQ(font.GetTextureHeight(), 512u) << "both texts are this frame's: the texture grows";
    for (const std::vector<uint16_t>* text : {&first, &second})
        for (uint16_t character : *text)
            EXPECT_TRUE(font.IsGlyphCached(character, 0, 0)) << character;

    // The frames after draw both again without rebuilding.
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceFontFrameCounter();
        ASSERT_TRUE(Request(font, first));
        ASSERT_TRUE(Request(font, second));
    }
    // The one event is from the growth; 256 x 512 holds 32 glyphs, so the 20 stay cached in the
    // later frames.
    EXPECT_EQ(RebuildEvents()[&font], 1);
}

TEST_F(FontGlyphs, ATexturePastTheDeviceLimitFailsWithTheMessage)
{
    GetGraphicsCaps().maxTextureSize = 512;
    Stub().otherGlyph = {60, 60};
    Font& font = NewStubFont(16);
    // 512 x 512 holds 64 glyphs, so the 65th needs a height of 1024, over the limit set above.
    EXPECT_FALSE(Request(font, Characters(65)));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(),
              "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
              "texture. Try using less text or a smaller font size.");
    EXPECT_EQ(font.GetTextureWidth(), 512u);
    EXPECT_EQ(font.GetTextureHeight(), 512u);
    // The texture did grow on the way to the limit, but a request that fails raises no event.
    EXPECT_EQ(RebuildEvents()[&font], 0);
}

// A device allowing more still stops the font texture at 4096 x 4096: 4096
// glyphs of 60 x 60 fill it, one more would need 4096 x 8192.
TEST_F(FontGlyphs, ATexturePast4096FailsWithTheMessageEvenWhenTheDeviceAllowsMore)
{
    GetGraphicsCaps().maxTextureSize = 8192;
    Stub().otherGlyph = {60, 60};
    Font& font = NewStubFont(16);
    // 4096 / 128 = 32 blocks a side, 1024 blocks of four glyphs each, 4096 glyphs. One more than
    // that must fail by the font's own limit, since the device would still allow 8192.
    EXPECT_FALSE(Request(font, Characters(4097)));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(),
              "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
              "texture. Try using less text or a smaller font size.");
    EXPECT_EQ(font.GetTextureWidth(), 4096u);
    EXPECT_EQ(font.GetTextureHeight(), 4096u);
}

TEST_F(FontGlyphs, AwakeningTellsTheScriptsOrRefreshesTheTextMeshesByTheModeAndKind)
{
    GameObject& holder = Keep(MakeGameObject("Text"));
    TextMesh& mesh = Make<TextMesh>();
    holder.AddComponentInternal(&mesh);
    // Static because the refresher is a lambda without captures and can reach nothing local to the
    // test.
    static int s_Refreshes = 0;
    SetTextMeshRefresher([](Object&) { ++s_Refreshes; });
    struct Case
    {
        const char* what;
        bool dynamic;
        AwakeMode mode;
        int events;
        int refreshes;
    };
    const Case cases[] = {
        {"a dynamic font read from a file tells the scripts only", true, kAwakeLoadedFromFile, 1, 0},
        {"a dynamic font integrated after a load tells the scripts only", true, kAwakeIntegrated, 1, 0},
        {"a dynamic font made from code refreshes the text meshes only", true, kAwakeFromCode, 0, 1},
        {"a cloned dynamic font refreshes the text meshes only", true, kAwakeInstantiated, 0, 1},
        {"a bitmap font read from a file does neither", false, kAwakeIntegrated, 0, 0},
        {"a bitmap font made from code refreshes the text meshes", false, kAwakeFromCode, 0, 1},
    };
    for (const Case& c : cases)
    {
        Font& font = NewFont();
        // A font left as NewFont makes it is the bitmap kind; the dynamic one also needs a size, a
        // name and a texture before it awakes.
        if (c.dynamic)
        {
            font.SetConvertCase(Font::kDynamicFont);
            font.SetFontSize(16);
            font.GetFontNames().push_back("Stub");
            font.SetTexture(PPtr<Texture>(&NewTexture()));
        }
        s_Refreshes = 0;
        font.AwakeAfterLoad(c.mode);
        EXPECT_EQ(RebuildEvents()[&font], c.events) << c.what;
        EXPECT_EQ(s_Refreshes, c.refreshes) << c.what;
    }
}

// The outer font's rebuild refreshes the text meshes, and that refresh overflows the inner font.
// The inner rebuild happens inside the outer one and must stay silent.
TEST_F(FontGlyphs, ARebuildDuringAnotherRebuildsTextMeshRefreshRaisesNoEventOfItsOwn)
{
    Stub().otherGlyph = {60, 60};
    Font& outer = NewStubFont(16);
    Font& inner = NewStubFont(16);
    GameObject& holder = Keep(MakeGameObject("Text"));
    TextMesh& mesh = Make<TextMesh>();
    holder.AddComponentInternal(&mesh);
    static Font* s_Inner = nullptr;
    static int s_Refreshes = 0;
    // Assigned here and not in the declarations, because a static's initializer runs just once
    // while the test may be repeated in one process.
    s_Inner = &inner;
    s_Refreshes = 0;
    SetTextMeshRefresher([](Object&) {
        ++s_Refreshes;
        const std::vector<uint16_t> text = Characters(20, 0x6000);
        s_Inner->RequestCharacters(text.data(), 20, 0, 0);
    });
    ASSERT_TRUE(Request(outer, Characters(20)));
    EXPECT_EQ(RebuildEvents()[&outer], 1);
    EXPECT_EQ(RebuildEvents()[&inner], 0);
    // At least one, not exactly one: the test leaves open whether the inner rebuild refreshes the
    // text meshes as well.
    EXPECT_GE(s_Refreshes, 1);
    SetTextMeshRefresher(nullptr);
    // The inner font holds 20 glyphs of this same frame in a 256 x 512 texture. Twenty more make
    // 40, over its 32, so this request rebuilds with no other rebuild around it.
    EXPECT_TRUE(Request(inner, Characters(20, 0x7000)));
    EXPECT_EQ(RebuildEvents()[&inner], 1) << "on its own, the inner font raises its event";
}

namespace
{
// A handler of the texture-rebuilt event that lays out, in a new frame, text
// that no longer fits the texture: each of its first `rebuilding` calls
// rebuilds the texture again.
struct RebuildingHandler
{
    Font* font = nullptr;
    // How many calls, counted from the first, rebuild again. With 0 the handler just counts.
    int rebuilding = 0;
    int calls = 0;
    int depth = 0;
    // The highest depth reached: 1 when the calls follow one another, 2 or more when an event is
    // raised from inside the handler.
    int deepest = 0;
};

RebuildingHandler& TheRebuildingHandler()
{
    static RebuildingHandler handler;
    return handler;
}

void RebuildAgainOnRebuild(Font& font)
{
    RebuildingHandler& handler = TheRebuildingHandler();
    ++RebuildEvents()[&font];
    ++handler.calls;
    // The depth rises on entry and falls on the way out, so a nested call is seen here before it
    // returns.
    handler.deepest = std::max(handler.deepest, ++handler.depth);
    if (&font == handler.font && handler.calls <= handler.rebuilding)
    {
        // The new frame makes the glyphs of the previous text droppable. Without it both texts
        // would count as this frame's and the texture would grow, ending the overflows.
        AdvanceFontFrameCounter();
        // Ten 60 x 60 glyphs fill more than half the texture: the other ten overflow it.
        const std::vector<uint16_t> text = Characters(10, handler.calls % 2 != 0 ? 0x5000 : 0x4E00);
        EXPECT_TRUE(font.RequestCharacters(text.data(), 10, 0, 0));
    }
    --handler.depth;
}
} // namespace

// A rebuild made by a handler of the event is told once that handler has
// returned, never from inside it; a handler that rebuilds the texture at every
// call is told a bounded number of times, with one error naming the font.
TEST_F(FontGlyphs, ARebuildByAHandlerOfTheRebuiltEventIsToldAfterItReturnsAndBounded)
{
    struct Case
    {
        int rebuilding;
        int events;
        std::vector<std::string> errors;
    };
    // Each handler call that rebuilds adds one event to the first: 0 gives 1, 1 gives 2, 5 gives
    // 6. The last case would never end by itself, so it stops at 17 events and logs the error; the
    // rebuild made by the 17th call is not announced.
    const Case cases[] = {
        {0, 1, {}},
        {1, 2, {}},
        {5, 6, {}},
        {1000000, 17,
         {"Font 'Restless': the handlers of its texture-rebuilt event rebuilt the texture again each time it was "
          "raised, 17 times in a row; the last rebuild raises no event."}},
    };
    Stub().otherGlyph = {60, 60};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rebuilding);
        Font& font = NewStubFont(16);
        font.SetName("Restless");
        TheRebuildingHandler() = RebuildingHandler{&font, c.rebuilding};
        SetFontTextureRebuiltHandler(&RebuildAgainOnRebuild);
        // The log is emptied for each case, as the errors are compared as a whole list.
        m_Log.Clear();
        AdvanceFontFrameCounter();
        // Ten glyphs fit, so no event yet. The ten others below overflow the texture in a new
        // frame and start the chain.
        ASSERT_TRUE(Request(font, Characters(10)));
        AdvanceFontFrameCounter();
        ASSERT_TRUE(Request(font, Characters(10, 0x4F00)));
        EXPECT_EQ(RebuildEvents()[&font], c.events);
        EXPECT_EQ(TheRebuildingHandler().deepest, 1) << "no event from inside a handler";
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_EQ(font.GetTextureHeight(), 256u) << "each text fits on its own";

        // The font goes on as before: the next rebuild is told once.
        TheRebuildingHandler().rebuilding = 0;
        RebuildEvents()[&font] = 0;
        AdvanceFontFrameCounter();
        ASSERT_TRUE(Request(font, Characters(10, 0x6000)));
        EXPECT_EQ(RebuildEvents()[&font], 1);
        EXPECT_TRUE(font.IsGlyphCached(0x6000, 0, 0));
    }
}

// The handler of one font's event rebuilds another font and then destroys it:
// the destroyed font's deferred event is not raised.
TEST_F(FontGlyphs, AFontDestroyedBeforeItsDeferredRebuiltEventIsNotTold)
{
    Stub().otherGlyph = {60, 60};
    Font& outer = NewStubFont(16);
    Font& other = NewStubFont(16);
    // The handler destroys this font, so the fixture must not do it again. The font has to be in
    // the list, since erasing the end iterator is undefined.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &other));
    static Font* s_Other = nullptr;
    static InstanceID s_OtherId = 0;
    static int s_OtherEvents = 0;
    s_Other = &other;
    // Kept as an id because the pointer is of no use once the font is destroyed; the id can still
    // be looked up and compared.
    s_OtherId = other.GetInstanceID();
    s_OtherEvents = 0;
    SetFontTextureRebuiltHandler([](Font& font) {
        if (font.GetInstanceID() == s_OtherId)
        {
            ++s_OtherEvents;
            return;
        }
        ++RebuildEvents()[&font];
        if (s_Other == nullptr)
            return;
        Font* other = s_Other;
        // Cleared before the request, so that another event for the outer font would not touch the
        // destroyed font.
        s_Other = nullptr;
        const std::vector<uint16_t> text = Characters(20, 0x6000);
        EXPECT_TRUE(other->RequestCharacters(text.data(), 20, 0, 0));
        // The rebuild just made is still waiting to be announced, because this handler has not
        // returned. Destroying the font now must cancel that event.
        DestroyObjectImmediate(other);
    });
    ASSERT_TRUE(Request(outer, Characters(20)));
    EXPECT_EQ(RebuildEvents()[&outer], 1);
    EXPECT_EQ(FindLiveObject(s_OtherId), nullptr);
    EXPECT_EQ(s_OtherEvents, 0);
    EXPECT_TRUE(Errors().empty());
}

// A failed ASCII character is tried again on the next request and is not served from the cache,
// while the rendered one is. A failure does not fail the request.
TEST_F(FontGlyphs, AMissingAsciiGlyphIsRenderedAgainAtEachRequest)
{
    Stub().failing = {'Q'};
    Font& font = NewStubFont(16, 1);
    ASSERT_TRUE(Request(font, {'Q', 'R'}));
    ASSERT_TRUE(Request(font, {'Q', 'R'}));
    const auto rendersOf = [](uint16_t character) {
        return std::count_if(Stub().calls.begin(), Stub().calls.end(),
                             [&](const auto& call) { return call.first == character; });
    };
    EXPECT_EQ(rendersOf('Q'), 2);
    EXPECT_EQ(rendersOf('R'), 1);
    EXPECT_FLOAT_EQ(font.GlyphAdvance('Q', 0, 0), 0.0F);
    // The failed glyph took an empty rectangle of spacing plus padding.
    const Placement r = PlacementOf(font, 'R');
    // An empty glyph takes 0 + 2 x 1 padding + 1 spacing = 3 texels a side. Its free corners are
    // (3, 0) and (0, 3), and the sum is 3 for either, so the check does not depend on which is
    // taken.
    EXPECT_EQ(r.x + r.y, 3) << "next to the 3 x 3 empty rectangle";
}

struct EmptyGlyphCase
{
    const char* name;
    uint16_t character;
    // True for a 0 x 0 glyph that renders, false for one that fails; both end up with no pixels.
    bool renders;
    float advance;
};

class FontEmptyGlyphWithoutSpacing : public FontGlyphs, public ::testing::WithParamInterface<EmptyGlyphCase>
{
};

// With neither spacing nor padding an empty glyph needs a 0 x 0 rectangle. That must count as
// placed: taken for a lack of room, it would set off a needless rebuild. The glyph is cached even
// when it failed.
TEST_P(FontEmptyGlyphWithoutSpacing, TakesAZeroRectangleAndNeedsNoRebuild)
{
    const EmptyGlyphCase& param = GetParam();
    if (param.renders)
        Stub().glyphs = {{param.character, {0, 0}}};
    else
        Stub().failing = {param.character};
    Font& font = NewStubFont(16);
    font.SetCharacterSpacing(0);
    ASSERT_TRUE(Request(font, {param.character, 'R'}));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(font.GetTextureWidth(), 256u);
    EXPECT_EQ(font.GetTextureHeight(), 256u);
    EXPECT_EQ(RebuildEvents()[&font], 0);
    EXPECT_TRUE(font.IsGlyphCached(param.character, 0, 0));
    EXPECT_FLOAT_EQ(font.GlyphAdvance(param.character, 0, 0), param.advance);
    const Placement r = PlacementOf(font, 'R');
    EXPECT_EQ(r.x, 0) << "the empty glyph takes no room";
    EXPECT_EQ(r.y, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontEmptyGlyphWithoutSpacing,
                         ::testing::Values(EmptyGlyphCase{"Unrenderable", 0x4E00, false, 0.0F},
                                           EmptyGlyphCase{"Blank", 0x00A0, true, 1.0F}),
                         [](const ::testing::TestParamInfo<EmptyGlyphCase>& info) { return info.param.name; });

TEST_F(FontGlyphs, ControlCharactersAreNeverRendered)
{
    Font& font = NewStubFont(16);
    // Tab, newline and 31 lie below the space, 32, which is the first character passed to the
    // rasterizer. The request still succeeds.
    ASSERT_TRUE(Request(font, {'\t', '\n', 31, ' '}));
    ASSERT_EQ(Stub().calls.size(), 1u);
    EXPECT_EQ(Stub().calls[0].first, ' ');
}

TEST_F(FontGlyphs, FormatChangesChooseTheSizeAndStyleOfEachGlyph)
{
    Font& font = NewStubFont(16);
    const std::u16string text = u"a<size=30>b</size><b>c</b>";
    std::vector<FormatChange> changes;
    ParseRichText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), changes);
    // One change for each tag, opening or closing.
    ASSERT_EQ(changes.size(), 4u);
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                                       0, 0, changes));
    EXPECT_EQ(Stub().calls, (std::vector<std::pair<uint16_t, int32_t>>{{'a', 16}, {'b', 30}, {'c', 16}}));
    EXPECT_TRUE(font.IsGlyphCached('b', 30, 0));
    // The bold tag gives style 1. The size stays 0, as the size tag was closed before it.
    EXPECT_TRUE(font.IsGlyphCached('c', 0, 1));
    EXPECT_FALSE(font.IsGlyphCached('<', 0, 0)) << "tag characters are skipped";
}

// A bitmap font accepts the request without calling the rasterizer. A dynamic font has to render,
// so without a texture to put the glyph in it fails.
TEST_F(FontGlyphs, ABitmapFontNeedsNothingRendered)
{
    Font& font = NewFont();
    EXPECT_TRUE(Request(font, {'a'}));
    EXPECT_TRUE(Stub().calls.empty());
    Font& untextured = NewFont();
    untextured.SetConvertCase(Font::kDynamicFont);
    untextured.GetFontNames().push_back("Stub");
    EXPECT_FALSE(Request(untextured, {'a'})) << "a dynamic font without a texture";
}

// Dynamic fonts whose texture is another kind of texture.
class FontGlyphTextures : public FontGlyphs
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        FontGlyphs::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
};

TEST_F(FontGlyphTextures, ADynamicFontWhoseTextureIsNoTexture2DFailsItsRequestsAndUploadsNothing)
{
    RenderTexture& target = Keep(Make<RenderTexture>());
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(16);
    font.GetFontNames().push_back("Stub");
    font.SetTexture(PPtr<Texture>(&target));
    font.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(font.GetTexture2D(), nullptr);
    EXPECT_FALSE(Request(font, {'a', 'b'}));
    // The request has to fail before anything is placed or uploaded, so no rectangle and no cached
    // glyph may remain that would refer to the wrong kind of texture.
    EXPECT_TRUE(font.GetCharacterRects().empty());
    EXPECT_FALSE(font.IsGlyphCached('a', 0, 0));
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_EQ(RebuildEvents()[&font], 0);
    EXPECT_TRUE(Errors().empty()) << "no texture to grow: the request fails at once";
}

namespace
{
// The texture-rebuilt event runs scripts, which may destroy what the text
// being laid out is made of.
Object*& DestroyedByEvent()
{
    static Object* object = nullptr;
    return object;
}

void DestroyOnRebuild(Font&)
{
    if (Object* object = DestroyedByEvent())
    {
        // Cleared before the object is destroyed, so the handler acts once: a later or nested
        // event finds null and does not destroy it twice.
        DestroyedByEvent() = nullptr;
        DestroyObjectImmediate(object);
    }
}

// Twenty glyphs of 60 x 60 overflow a fresh texture: the request rebuilds it.
std::string OverflowingText()
{
    std::string utf8;
    for (uint16_t c : Characters(20))
    {
        // The three-byte form of UTF-8, right for codes from 0x800 to 0xFFFF, which the characters
        // used here are. 0x4E00 becomes E4 B8 80.
        utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return utf8;
}
} // namespace

class FontRebuildEvents : public FontGlyphs
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        FontGlyphs::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
    }
    // Runs after the parent's SetUp, which resets the stub's glyph size and installs the counting
    // handler that is replaced here. RebuildEvents therefore stays empty unless a test's own
    // handler counts.
    void SetUp() override
    {
        FontGlyphs::SetUp();
        Stub().otherGlyph = {60, 60};
        DestroyedByEvent() = nullptr;
        SetFontTextureRebuiltHandler(&DestroyOnRebuild);
    }
    void TearDown() override
    {
        TextLayoutCache::Clear();
        FontGlyphs::TearDown();
    }
    // A stub font that the event destroys: the fixture does not destroy it again.
    Font& FontDestroyedByItsEvent()
    {
        Font& font = NewStubFont(16);
        // Ownership passes to the event: if a test never raises it, nothing here destroys the
        // font.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
        DestroyedByEvent() = &font;
        return font;
    }
};

// The layout holds a font pointer while its request raises the event that destroys the font. Both
// the cache and the generator must notice this and give nothing back.
TEST_F(FontRebuildEvents, AFontDestroyedByItsEventWhileLaidOutGivesNoLayout)
{
    UTF16String text;
    text.FromUtf8(OverflowingText().c_str());
    const PackedColorRGBA white(255, 255, 255, 255);
    {
        Font& font = FontDestroyedByItsEvent();
        const InstanceID id = font.GetInstanceID();
        EXPECT_EQ(TextLayoutCache::Get(text, &font, 0, 0, false, false, white, 0, 0.0F, 4.0F, 1.0F, 0), nullptr);
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // A failed layout must not stay in the cache either, where it would be tied to a font that
        // is gone.
        EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
    }
    {
        Font& font = FontDestroyedByItsEvent();
        TextGeneratorData generator;
        TextGenerationRequest request;
        request.font = &font;
        request.extents = Vector2f(1000.0F, 1000.0F);
        // Best fit lays the text out again with the same font after the first try.
        request.bestFit = true;
        // The upper bound equals the font size, so the first try is already at 16 and overflows
        // the texture. The font is gone before any smaller size could be tried.
        request.fontSize = 16;
        request.bestFitMinSize = 4;
        request.bestFitMaxSize = 16;
        EXPECT_FALSE(generator.Populate(OverflowingText().c_str(), request));
        EXPECT_EQ(generator.vertexCount, 0);
    }
    text.Release();
}

TEST_F(FontRebuildEvents, TextMeshesDestroyedDuringTheRefreshAreNotRefreshed)
{
    static std::vector<Object*> s_Refreshed;
    static std::vector<Object*> s_Others;
    s_Refreshed.clear();
    s_Others.clear();
    for (int i = 0; i < 3; ++i)
        s_Others.push_back(&Make<TextMesh>());
    // The first refresh destroys the text meshes still to come, as a script
    // behind the event of a texture it rebuilt may.
    SetTextMeshRefresher([](Object& textMesh) {
        s_Refreshed.push_back(&textMesh);
        // If a destroyed text mesh were refreshed after all, the list would grow past 1 and fail
        // the check below, without destroying the others a second time.
        if (s_Refreshed.size() > 1)
            return;
        for (Object* other : s_Others)
        {
            if (other != &textMesh)
                DestroyObjectImmediate(other);
        }
    });
    RefreshAllTextMeshes();
    ASSERT_EQ(s_Refreshed.size(), 1u);
    // The survivor is whichever mesh came first, so the test does not assume an order; it destroys
    // that one itself.
    DestroyObjectImmediate(s_Refreshed[0]);
}

TEST_F(FontRebuildEvents, ATextMeshDestroyedByTheEventOfItsOwnLayoutLeavesTheRendererAlone)
{
    Font& font = NewStubFont(16);
    GameObject& holder = Keep(MakeGameObject("Text"));
    auto& renderer = Make<MeshRenderer>();
    holder.AddComponentInternal(&renderer);
    auto& textMesh = Make<TextMesh>();
    holder.AddComponentInternal(&textMesh);
    textMesh.SetFont(PPtr<Font>(&font));
    textMesh.SetText(OverflowingText().c_str());
    static MeshRenderer* s_Renderer = nullptr;
    static InstanceID s_Marker = 0;
    s_Renderer = &renderer;
    // A mesh id that stands in for whatever the renderer is given once the text mesh is gone. If
    // ApplyToMesh went on after the event and set a mesh of its own, the id would no longer match.
    s_Marker = Keep(Make<Mesh>()).GetInstanceID();
    DestroyedByEvent() = &textMesh;
    SetFontTextureRebuiltHandler([](Font& rebuilt) {
        DestroyOnRebuild(rebuilt);
        s_Renderer->SetSharedMesh(s_Marker);
    });
    const InstanceID id = textMesh.GetInstanceID();
    textMesh.ApplyToMesh();
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_EQ(renderer.GetSharedMeshInstanceID(), s_Marker) << "the destroyed text mesh handed out no mesh";
}

// GUI texts on a camera's GUI layer whose layout rebuilds a font texture: the
// event's script destroys one object of the scene while the layer draws or
// hit-tests. The first text, at z 0, lays out the overflowing text with its
// own font; the second, at z 1, shows "Z" in another font.
class GUIRebuildEvents : public FontRebuildEvents
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        FontRebuildEvents::RegisterExtraClassCallbacks();
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUILayer::RegisterClassCallbacks();
        GUIText::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        FontRebuildEvents::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        // The scene goes before the parent destroys its objects, since the texts in it use the
        // fixture's fonts and materials.
        ClearScene();
        FontRebuildEvents::TearDown();
    }

    // A fresh camera with its GUI layer, and no texts.
    void ResetScene()
    {
        ClearScene();
        GameObject& cameraObject = Made(MakeGameObject("Camera", false));
        m_Camera = &AddComponent<Camera>(cameraObject);
        m_Layer = &AddComponent<GUILayer>(cameraObject);
        // Activated once both components are attached, so that they come alive together.
        cameraObject.Activate();
    }
    void ClearScene()
    {
        // What the event destroyed is gone already.
        for (InstanceID id : m_Made)
        {
            // Ids are kept instead of pointers, because an event may have destroyed some of the
            // objects; those are no longer found and are skipped.
            if (auto* gameObject = static_cast<GameObject*>(FindLiveObject(id)))
            {
                gameObject->Deactivate(kDeactivateWithGameObject);
                DeleteGameObjectForTest(*gameObject);
            }
        }
        m_Made.clear();
        // The element count is read after the pending changes are applied, so it shows whether a
        // destroyed text left an entry behind in the layer.
        GUILayer::ApplyPendingChanges();
        EXPECT_EQ(GUILayer::GetElementCount(), 0u);
        TextLayoutCache::Clear();
        DestroyedByEvent() = nullptr;
    }

    GameObject& Made(GameObject& gameObject)
    {
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    GUIText& MakeText(const char* name, const std::string& text, float z)
    {
        GameObject& gameObject = Made(MakeGameObject(name, false));
        TransformOf(gameObject).SetLocalPosition(Vector3f(0, 0, z));
        GUIText& element = AddComponent<GUIText>(gameObject);
        element.SetText(text);
        element.SetPixelOffset(Vector2f(100, 400));
        // Each text gets its own font, so the overflow of one texture cannot rebuild the other
        // text's font, and destroying one font leaves the other text drawable.
        Font& font = NewStubFont(16);
        font.SetLineSpacing(16.0F);
        font.SetMaterial(PPtr<Material>(&Keep(Make<Material>())));
        element.SetFont(PPtr<Font>(&font));
        gameObject.Activate();
        return element;
    }
    // The object the event destroys, no longer the fixture's to destroy.
    void DestroyedOnRebuild(Object& object)
    {
        // Fonts and kept materials are in the fixture's list, while the texts, the layer and the
        // game objects may not be, hence the check before erasing.
        const auto kept = std::find(m_Objects.begin(), m_Objects.end(), &object);
        if (kept != m_Objects.end())
            m_Objects.erase(kept);
        DestroyedByEvent() = &object;
    }
    static bool Requested(uint16_t character)
    {
        const auto& calls = Stub().calls;
        return std::any_of(calls.begin(), calls.end(),
                           [character](const auto& call) { return call.first == character; });
    }

    std::vector<InstanceID> m_Made;
    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};

// Drawing the first text raises the event in the middle of the layer's loop. Losing that text, its
// font or its material must not stop the second text; losing the second text, the layer or the
// camera must end its drawing.
TEST_F(GUIRebuildEvents, TheLayerDrawsOnlyWhatTheEventOfATextsLayoutLeaves)
{
    enum Target
    {
        kFirstText,
        kFirstFont,
        kFirstFontsMaterial,
        kSecondText,
        kSecondGameObject,
        kLayer,
        kCameraGameObject,
    };
    const struct
    {
        Target target;
        const char* name;
        bool secondDrawn;
    } cases[] = {
        {kFirstText, "the text laid out", true},
        {kFirstFont, "its font", true},
        {kFirstFontsMaterial, "its font's material", true},
        {kSecondText, "the text still to draw", false},
        {kSecondGameObject, "the game object of the text still to draw", false},
        {kLayer, "the GUI layer", false},
        {kCameraGameObject, "the camera's game object", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetScene();
        GUIText& first = MakeText("First", OverflowingText(), 0);
        GUIText& second = MakeText("Second", "Z", 1);
        ASSERT_EQ(m_Layer->ElementsToDraw(), (std::vector<GUIElement*>{&first, &second}));
        // Indexed by Target, so the entries must keep the order of the enum.
        Object* targets[] = {&first, first.GetFont().Get(), first.GetFont()->GetMaterial().Get(), &second,
                             second.GetGameObjectPtr(), m_Layer, m_Camera->GetGameObjectPtr()};
        Object& target = *targets[c.target];
        // Read before drawing, as the reference dangles once the event has destroyed the object.
        const InstanceID targetId = target.GetInstanceID();
        DestroyedOnRebuild(target);
        // Drops the calls made while the scene was built, so that a 'Z' found afterwards was
        // rendered by this draw.
        Stub().calls.clear();
        GUILayer::RenderForCamera(*m_Camera);
        EXPECT_EQ(FindLiveObject(targetId), nullptr) << "the first text's layout raised the event";
        EXPECT_EQ(Requested('Z'), c.secondDrawn) << "the second text laid out for drawing";
    }
}

// The top text is already the best hit when measuring the second one raises the event. The layer
// must then drop the hit if its text was destroyed, or keep it if just the measured text was lost.
TEST_F(GUIRebuildEvents, TheHitTestHitsOnlyWhatTheEventOfATextsMeasureLeaves)
{
    // The top text, met first, is measured without an event; the second
    // one's measure raises it. Both lie under the point.
    enum Target
    {
        kNothingOfTheScene,
        kTopText,
        kMeasuredText,
        kMeasuredGameObject,
        kMeasuredFont,
    };
    const struct
    {
        Target target;
        const char* name;
        bool hitTop;
    } cases[] = {
        {kNothingOfTheScene, "a material of nothing", true},
        {kTopText, "the text hit before", false},
        {kMeasuredText, "the text measured", true},
        {kMeasuredGameObject, "the game object of the text measured", true},
        {kMeasuredFont, "the font of the text measured", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetScene();
        GUIText* first = &MakeText("Top", "ab", 1);
        GUIText* second = &MakeText("Measured", OverflowingText(), 0);
        // The hit test meets the elements in ascending id.
        if (second->GetInstanceID() < first->GetInstanceID())
        {
            // After the swap both texts and depths are set again, so the element met first is
            // still the short one at z 1 and the overflowing one is at z 0.
            std::swap(first, second);
            first->SetText("ab");
            TransformOf(first->GetGameObject()).SetLocalPosition(Vector3f(0, 0, 1));
            second->SetText(OverflowingText());
            TransformOf(second->GetGameObject()).SetLocalPosition(Vector3f(0, 0, 0));
        }
        GUIText& top = *first;
        GUIText& measured = *second;
        m_Layer->ElementsToDraw();
        // Done before the event is armed. The two small glyphs of "ab" do not overflow the
        // texture, so this measure raises no event.
        const Rectf rect = top.ComputeScreenRect(Rectf(0, 0, 640, 480));
        ASSERT_GT(rect.width, 0.0F);
        ASSERT_GT(rect.height, 0.0F);
        const Vector2f point(rect.x + rect.width / 2, rect.y + rect.height / 2);
        // The first entry is a material that nothing in the scene uses: the event still fires and
        // destroys something, but the expected hit is the ordinary one, the text with the higher
        // z. The order follows the enum.
        Object* targets[] = {&Keep(Make<Material>()), &top, &measured, measured.GetGameObjectPtr(),
                             measured.GetFont().Get()};
        Object& target = *targets[c.target];
        const InstanceID targetId = target.GetInstanceID();
        DestroyedOnRebuild(target);
        // Taken while both texts are alive. Only when the top text itself is destroyed does the
        // measured one become the hit.
        const InstanceID expected = c.hitTop ? top.GetInstanceID() : measured.GetInstanceID();
        const Object* hit = m_Layer->HitTest(point);
        EXPECT_EQ(FindLiveObject(targetId), nullptr) << "the measure raised the event";
        // Needed besides the next check, which would also pass if the hit and the lookup were both
        // null.
        EXPECT_NE(hit, nullptr);
        EXPECT_EQ(hit, FindLiveObject(expected)) << (c.hitTop ? "the top text" : "the text measured");
    }
}
