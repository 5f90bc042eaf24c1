// The bitmap font and its cache over descriptions held by the engine's text
// assets, read through their script twins: one written by our font writer
// from DejaVu Sans, and small hand-made ones that each show one rule of the
// reader. Errors are read from the engine's log.
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace BitmapFontTests
{
namespace
{
void RegisterBitmapFontEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}
// StatedRunMode keeps a pointer to one of these two, so they live at namespace scope and outlast
// the tests that set them.
constexpr KitScriptApi::RunMode kBitmapFontPlaying{true, false};
constexpr KitScriptApi::RunMode kBitmapFontEditing{false, true};

// One test renders from this file. If the writer can't produce a font from it, that test fails at
// its first assertion and is not skipped.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Three characters on a 256 x 128 texture, one pair (A then V) of -3.
const char kSmallFont[] =
    "info face=\"Test Face\" size=-20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=24 base=19 scaleW=256 scaleH=128 pages=1 packed=0\n"
    "page id=0 file=\"test.png\"\n"
    "chars count=3\n"
    "char id=65 x=10 y=20 width=12 height=16 xoffset=1 yoffset=3 xadvance=14 page=0 chnl=15\n"
    "char id=86 x=30 y=20 width=13 height=16 xoffset=0 yoffset=3 xadvance=13 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=19 xadvance=6 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-3\n";

// Changes the first match alone, so patterns carry enough of the line to be unambiguous:
// "xadvance=13 page=0 chnl=15" reaches V's line, while "page=0 chnl=15" would hit A's. Text
// without a match comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The table holds one entry more than the chars count, so its size alone doesn't tell how many
// glyphs were read. With three char lines and count=3 it has 4 entries, 3 of them not null.
int NonNullEntries(const BitmapFont& font)
{
    int count = 0;
    for (const auto& glyph : font.get_glyphTable())
        count += glyph != nullptr ? 1 : 0;
    return count;
}

class BitmapFontTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterBitmapFontEngineImage, kTouchUIImageName, &RegisterTouchUIScriptImage);
        FontCache::Clear();
        // Errors logged while the scripts start must not count against the test, so the mark is
        // set after start-up.
        ForgetErrors();
    }
    void TearDown() override
    {
        // The stated mode is shared state outside the fixture. Left set, it would carry playing or
        // editing over into the next test.
        KitScriptApi::StatedRunMode() = nullptr;
        // Fonts are dropped before the assets that key them in the cache, and both before the
        // scene and the script runtime.
        FontCache::Clear();
        for (auto& made : m_Assets)
            DeleteObject(made.second);
        // Memory of the engine's allocators goes back before they do.
        std::map<OrvelEngine::TextAsset*, TextAsset*>().swap(m_Assets);
        DeleteSceneObjects();
        StopScripts();
    }

    // An engine text asset holding `text`; answers its script twin.
    OrvelEngine::TextAsset* NewAsset(const std::string& name, const std::string& text)
    {
        TextAsset* asset = Make<TextAsset>();
        asset->SetName(name.c_str());
        asset->SetScriptText(EngineString(text.data(), text.size()));
        auto* twin = reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset));
        // Keyed by the twin, because tests hold only the twin: Edit looks up the engine object
        // through it, and TearDown deletes whatever the map holds.
        m_Assets[twin] = asset;
        return twin;
    }
    // Changes the text in place, so the twin, and with it the cache key, stays the same. A twin
    // that NewAsset didn't make throws std::out_of_range from at().
    void Edit(OrvelEngine::TextAsset* twin, const std::string& text)
    {
        m_Assets.at(twin)->SetScriptText(EngineString(text.data(), text.size()));
    }
    // Makes a new asset on each call, so two calls with the same text are two separate requests to
    // the cache. Tests about sharing call NewAsset once and then GetFont repeatedly.
    std::shared_ptr<BitmapFont> Read(const std::string& text, const std::string& name = "Test Font")
    {
        return FontCache::GetFont(NewAsset(name, text));
    }
    // The errors the engine logged since the last ForgetErrors.
    std::vector<std::string> Errors() const
    {
        const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
        std::vector<std::string> errors;
        for (size_t i = m_ErrorsSeen; i < entries.size(); ++i)
            if (entries[i].kind == kLogKindError)
                errors.push_back(entries[i].message);
        return errors;
    }
    // Moves the mark to the end of the log and erases nothing; Errors() starts reading from there.
    void ForgetErrors() { m_ErrorsSeen = m_Log->Entries().size(); }

    std::map<OrvelEngine::TextAsset*, TextAsset*> m_Assets;
    size_t m_ErrorsSeen = 0;
};

TEST_F(BitmapFontTest, AFontWrittenFromDejaVuSansGivesEveryCharacterAndEveryPairOnItsSecondCharacter)
{
    // The descriptor goes two ways, through a small sscanf parser here and through the kit's
    // reader, and the results are compared. Expected values thus come from the written text and
    // not from the reader being tested.
    BitmapFontRequest request;
    request.fontPath = kDejaVuSans;
    request.pixelSize = 28;
    BitmapFontOutput written;
    std::string error;
    ASSERT_TRUE(WriteBitmapFont(request, written, error)) << error;

    // The counts of the description's own lines, read here independently.
    struct Glyph
    {
        int id, x, y, w, h, xoffset, yoffset, xadvance;
    };
    struct Pair
    {
        int first, second, amount;
    };
    std::vector<Glyph> glyphs;
    std::vector<Pair> pairs;
    int scaleW = 0, scaleH = 0;
    std::istringstream lines(written.descriptor);
    // A line counts as a glyph or a pair only if every field converts. "chars count=" and
    // "kernings count=" match neither pattern, since the letter s stands where "id" or "first"
    // must begin. Other lines are tried as the common line, where %*d skips lineHeight and base;
    // lines that don't match leave the two sizes as they are.
    for (std::string line; std::getline(lines, line);)
    {
        Glyph g{};
        Pair p{};
        if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d", &g.id, &g.x, &g.y, &g.w, &g.h,
                        &g.xoffset, &g.yoffset, &g.xadvance) == 8)
            glyphs.push_back(g);
        else if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &p.first, &p.second, &p.amount) == 3)
            pairs.push_back(p);
        else
            std::sscanf(line.c_str(), "common lineHeight=%*d base=%*d scaleW=%d scaleH=%d", &scaleW, &scaleH);
    }
    // Without these two checks a parser that matched nothing would leave both lists empty, and the
    // loops below would pass without comparing anything.
    ASSERT_EQ(glyphs.size(), 95U);
    ASSERT_GT(pairs.size(), 10U);

    std::shared_ptr<BitmapFont> font = Read(written.descriptor, "DejaVu Sans 28");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(font->get_glyphTable().size(), glyphs.size() + 1);
    EXPECT_EQ(NonNullEntries(*font), static_cast<int>(glyphs.size()));
    EXPECT_EQ(font->get_kerningPairCount(), static_cast<int>(pairs.size()));
    // The face ends at its first space, the same rule that turns "Test Face" into "Test" in the
    // small font.
    EXPECT_EQ(font->get_face(), "DejaVu");
    EXPECT_EQ(font->get_pixelSize(), 28);
    EXPECT_EQ(font->get_textureWidth(), scaleW);
    EXPECT_EQ(font->get_textureHeight(), scaleH);

    const float W = static_cast<float>(scaleW), H = static_cast<float>(scaleH);
    for (const Glyph& g : glyphs)
    {
        const BitmapFontChar* c = font->GetChar(g.id);
        ASSERT_NE(c, nullptr) << g.id;
        EXPECT_FLOAT_EQ(c->uv.x, g.x / W) << g.id;
        // The description measures y from the top of the texture and the uv rectangle from the
        // bottom, so the glyph's lower edge is subtracted from 1. For A of the small font, y=20
        // and height=16 on 128 give 1 - 36/128 = 0.71875.
        EXPECT_FLOAT_EQ(c->uv.y, 1.0F - (g.y + g.h) / H) << g.id;
        EXPECT_FLOAT_EQ(c->uv.width, g.w / W) << g.id;
        EXPECT_FLOAT_EQ(c->uv.height, g.h / H) << g.id;
        // The sign turns around: a yoffset of 3 in the description is kept as -3.
        EXPECT_EQ(c->yOffset, -static_cast<float>(g.yoffset)) << g.id;
        EXPECT_EQ(c->xOffset, static_cast<float>(g.xoffset)) << g.id;
        EXPECT_EQ(c->xAdvance, static_cast<float>(g.xadvance)) << g.id;
    }
    // A glyph that is never second in a pair may have no kerning table, hence the null check.
    // Equal totals show that no pair was lost or stored on two glyphs.
    size_t stored = 0;
    for (const auto& c : font->get_glyphTable())
        if (c != nullptr && c->scaledKernings != nullptr)
            stored += c->scaledKernings->size();
    EXPECT_EQ(stored, pairs.size());
    for (const Pair& p : pairs)
    {
        // Kerning is asked of the second character with the first as key, whereas GetAdvance takes
        // the two in reading order. For A then V of the small font, that is
        // GetChar(86)->GetKerning(65), and GetAdvance(65, 86) = 13 - 3 = 10.
        EXPECT_EQ(font->GetChar(p.second)->GetKerning(p.first), static_cast<float>(p.amount)) << p.first << "," << p.second;
        EXPECT_EQ(font->GetAdvance(p.first, p.second), font->GetAdvance(p.second) + static_cast<float>(p.amount));
    }
}

TEST_F(BitmapFontTest, ACountBelowTheCharLinesKeepsCountPlusOneEntriesAndStillFindsTheKernings)
{
    const std::string text = Replace(kSmallFont, "chars count=3", "chars count=1");
    std::shared_ptr<BitmapFont> font = Read(text);
    ASSERT_NE(font, nullptr);
    // With count=1 the table has two entries and both are filled, by A and V. The space on the
    // third char line has no room, yet the reader still gets past it to the kerning lines.
    EXPECT_EQ(font->get_glyphTable().size(), 2U);
    EXPECT_TRUE(font->ContainsChar(65));
    EXPECT_TRUE(font->ContainsChar(86));
    EXPECT_FALSE(font->ContainsChar(32)) << "the third char line is not read";
    EXPECT_EQ(font->GetChar(86)->GetKerning(65), -3.0F);
}

TEST_F(BitmapFontTest, LayoutVariantsOfTheLinesReadTheSame)
{
    struct Variant
    {
        const char* label;
        std::string text;
    };
    // Puts a carriage return before each line feed, so the last value on every line is followed by
    // \r.
    const std::string crlf = [] {
        std::string s;
        for (char c : std::string(kSmallFont))
            s += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return s;
    }();
    // Spacing and unknown keys don't matter as long as the known keys keep their order: "letter=A"
    // between id and x is passed over. Swapping known keys is refused, as the next test shows.
    const Variant variants[] = {
        {"extra spaces between fields",
         Replace(kSmallFont, "char id=65 x=10 y=20", "char   id=65    x=10  y=20   ")},
        {"CRLF line ends", crlf},
        {"other keys between the read ones", Replace(kSmallFont, "id=65 x=10", "id=65 letter=A x=10")},
        {"numbers padded with white space", Replace(kSmallFont, "scaleW=256", "scaleW=256\t")},
    };
    std::shared_ptr<BitmapFont> plain = Read(kSmallFont, "plain");
    ASSERT_NE(plain, nullptr);
    for (const Variant& v : variants)
    {
        SCOPED_TRACE(v.label);
        std::shared_ptr<BitmapFont> font = Read(v.text, v.label);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(NonNullEntries(*font), 3);
        for (int id : {65, 86, 32})
        {
            const BitmapFontChar* a = plain->GetChar(id);
            const BitmapFontChar* b = font->GetChar(id);
            ASSERT_NE(b, nullptr) << id;
            // Exact comparison is right here: both fonts are computed from the same numbers, so
            // even rounding must agree.
            EXPECT_EQ(a->uv.x, b->uv.x);
            EXPECT_EQ(a->uv.y, b->uv.y);
            EXPECT_EQ(a->uv.width, b->uv.width);
            EXPECT_EQ(a->uv.height, b->uv.height);
            EXPECT_EQ(a->xAdvance, b->xAdvance);
            EXPECT_EQ(a->yOffset, b->yOffset);
        }
        EXPECT_EQ(font->GetChar(86)->GetKerning(65), -3.0F);
    }
    // Looks at the whole run at once: neither the plain font nor any variant may have logged an
    // error.
    EXPECT_TRUE(Errors().empty());
}

// Descriptions the reader refuses: each logs one error naming what is
// wrong (and the asset), and nothing reaches the cache.
TEST_F(BitmapFontTest, RefusedDescriptionsLogTheirErrorAndStayOutOfTheCache)
{
    struct Refusal
    {
        const char* label;
        std::string text;
        // Every fragment must appear in the same single error.
        std::vector<std::string> inError;
    };
    // With keys out of order the error names the key that can no longer be found after the one
    // before it: in "y=20 x=30" x is found, and then no y follows. The counts test both sides of
    // the limit: 65537 is the first one refused, and 2147483647 would overflow a 32-bit int once
    // one is added for the table size.
    const Refusal refusals[] = {
        {"char keys out of order", Replace(kSmallFont, "char id=86 x=30 y=20", "char id=86 y=20 x=30"), {"\"y\"", "Broken Font"}},
        {"common keys out of order", Replace(kSmallFont, "scaleW=256 scaleH=128", "scaleH=128 scaleW=256"), {"\"scaleH\"", "Broken Font"}},
        {"info without face", Replace(kSmallFont, "face=", "name="), {"\"face\"", "Broken Font"}},
        {"key ending the line without a value", Replace(kSmallFont, "xadvance=13 page=0 chnl=15", "xadvance"), {"\"xadvance\"", "Broken Font"}},
        {"key ending a CRLF line without a value", Replace(kSmallFont, "xadvance=13 page=0 chnl=15\n", "xadvance\r\n"), {"\"xadvance\""}},
        {"a value that is no number", Replace(kSmallFont, "x=30", "x=thirty"), {"\"x\"", "Broken Font"}},
        {"a negative chars count", Replace(kSmallFont, "chars count=3", "chars count=-1"), {"chars line", "Broken Font"}},
        {"a chars count above 65536", Replace(kSmallFont, "chars count=3", "chars count=65537"), {"chars line", "Broken Font"}},
        {"a chars count of 2^31 - 1", Replace(kSmallFont, "chars count=3", "chars count=2147483647"), {"chars line"}},
        {"a chars line without a count", Replace(kSmallFont, "chars count=3", "chars count"), {"chars line", "Broken Font"}},
        {"no chars line", Replace(kSmallFont, "chars count=3", "glyphs count=3"), {"chars line"}},
        {"a kernings line without a count", Replace(kSmallFont, "kernings count=1", "kernings count"), {"kernings line", "Broken Font"}},
        {"a kerning line without its amount", Replace(kSmallFont, "amount=-3", "by=-3"), {"\"amount\""}},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.label);
        ForgetErrors();
        EXPECT_EQ(Read(r.text, "Broken Font"), nullptr);
        const std::vector<std::string> errors = Errors();
        // An ASSERT because errors[0] is read next. The cache isn't cleared between cases, so a
        // font stored by any of them would show in the check below.
        ASSERT_EQ(errors.size(), 1U);
        for (const std::string& part : r.inError)
            EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
        EXPECT_TRUE(FontCache::get_fonts().empty());
    }
    // A count of exactly 65536 is still accepted.
    ForgetErrors();
    // Only three char lines follow this count, so a count above the number of lines is no error in
    // itself.
    EXPECT_NE(Read(Replace(kSmallFont, "chars count=3", "chars count=65536")), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BitmapFontTest, TheKitScaleKeyMultipliesAdvancesAndKerningsExactlyOnce)
{
    // The key is added at the end of the info line. Its value is -2 and the scale comes out as 2,
    // so the sign is dropped, as it is for the pixel size.
    const std::string scaled =
        Replace(kSmallFont, "spacing=1,1\n", std::string("spacing=1,1 ") + KitLiterals::kFontKeyScale + "=-2\n");
    std::shared_ptr<BitmapFont> font = Read(scaled);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->get_sizeScale(), 2.0F);
    EXPECT_EQ(font->GetAdvance(65), 28.0F);
    EXPECT_EQ(font->GetAdvance(86), 26.0F);
    EXPECT_EQ(font->GetAdvance(32), 12.0F);
    EXPECT_EQ(font->GetChar(86)->GetKerning(65), -6.0F);
    // V's advance and the pair's amount are each doubled once: 26 - 6 = 20. Scaling the kerning
    // twice would give 26 - 12 = 14.
    EXPECT_EQ(font->GetAdvance(65, 86), 20.0F);
    // The file's amounts stay; a later scale starts from them again.
    EXPECT_EQ(font->GetChar(86)->fileKernings->at(65), -3.0F);
    // Starting from the file's -3 gives -9; starting from the already scaled -6 would give -18.
    // The advance likewise returns to 14 before it is tripled to 42.
    font->set_sizeScale(3.0F);
    EXPECT_EQ(font->GetAdvance(65), 42.0F);
    EXPECT_EQ(font->GetChar(86)->GetKerning(65), -9.0F);
    // Our writer's key is the one the kit reads.
    EXPECT_STREQ(KitLiterals::kFontKeyScale, kKitScaleKey);
}

TEST_F(BitmapFontTest, ATwoPageFontLogsOneErrorAndReadsOn)
{
    // Unlike the refused descriptions, this one logs its error and still yields a complete font
    // with glyphs and kerning.
    std::shared_ptr<BitmapFont> font = Read(Replace(kSmallFont, "pages=1", "pages=2"));
    ASSERT_NE(font, nullptr);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("Test"), std::string::npos) << "names the face";
    EXPECT_EQ(NonNullEntries(*font), 3);
    EXPECT_EQ(font->GetChar(86)->GetKerning(65), -3.0F);
}

TEST_F(BitmapFontTest, FaceSizeAndRepeatedIdsAreKeptAsTheDescriptionHasThem)
{
    // Turns the space's line into a second line for id 65, with width 0 and advance 6, so the two
    // entries can be told apart by their advance.
    const std::string text = Replace(kSmallFont, "char id=32 x=0", "char id=65 x=0");
    std::shared_ptr<BitmapFont> font = Read(text);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->get_face(), "Test") << "only the text before the first space";
    EXPECT_EQ(font->get_pixelSize(), 20) << "absolute value";
    EXPECT_EQ(font->get_lineHeight(), 24);
    EXPECT_EQ(font->get_baseline(), 19);
    // The later line with id 65 takes the mapping; the earlier entry stays.
    EXPECT_EQ(font->GetAdvance(65), 6.0F);
    // Entries stand in the order of the char lines, so index 0 is still the first A with advance
    // 14, although GetChar(65) no longer leads to it. Both are counted, which makes three.
    ASSERT_NE(font->get_glyphTable()[0], nullptr);
    EXPECT_EQ(font->get_glyphTable()[0]->xAdvance, 14.0F);
    EXPECT_EQ(NonNullEntries(*font), 3);
}

TEST_F(BitmapFontTest, WidthsStartWithTheFirstGlyphsPixelWidth)
{
    std::shared_ptr<BitmapFont> font = Read(kSmallFont);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetWidth(u"A"), 12.0F) << "pixel width, not the advance 14";
    EXPECT_FLOAT_EQ(font->GetWidth(u"A", 5.0F), 12.0F) << "the factor leaves the first glyph alone";
    EXPECT_EQ(font->GetWidth(u""), 0.0F);
    // V after A: its advance 13 and the pair's -3, times the factor.
    EXPECT_FLOAT_EQ(font->GetWidth(u"AV"), 12.0F + 10.0F);
    // The factor applies to what follows the first glyph: 12 + (13 - 3) * 2 = 32.
    EXPECT_FLOAT_EQ(font->GetWidth(u"AV", 2.0F), 12.0F + 20.0F);
    // Missing characters add nothing (and count for nobody's kerning).
    EXPECT_FLOAT_EQ(font->GetWidth(u"AxV"), 12.0F + 13.0F);
    // The missing x uses up the first position, so A counts as a later glyph and adds its advance
    // 14 instead of its pixel width 12.
    EXPECT_FLOAT_EQ(font->GetWidth(u"xA"), 14.0F);

    struct Range
    {
        int start, end;
        float width;
    };
    // Both ends are included. An end past the text is cut to it, so 0..99 covers all three
    // characters: 12 + 10 + 6 = 28. A negative start, a start past the text or a start after the
    // end gives 0. The range begins afresh, so V alone at 1..1 is 13 wide, with no kerning against
    // the A before it.
    const Range ranges[] = {
        {0, 1, 22.0F}, {1, 2, 13.0F + 6.0F}, {0, 99, 12.0F + 10.0F + 6.0F}, {2, 1, 0.0F}, {3, 5, 0.0F}, {-1, 1, 0.0F}, {1, 1, 13.0F},
    };
    for (const Range& r : ranges)
        EXPECT_FLOAT_EQ(font->GetWidth(u"AV ", r.start, r.end), r.width) << r.start << ".." << r.end;
    EXPECT_FLOAT_EQ(font->GetWidth(u"AV", 0, 1, 2.0F), 32.0F);
}

TEST_F(BitmapFontTest, StrippingKeepsTheLayoutCharactersEvenWhenTheFontLacksThem)
{
    std::shared_ptr<BitmapFont> font = Read(kSmallFont);
    ASSERT_NE(font, nullptr);
    // The font has only A, V and the space. Line feed, tab, #, brackets, parentheses and comma
    // stay regardless, while b, x, y, z and ! are dropped.
    EXPECT_EQ(font->StripMissingCharacters(u"A\nb\tV#[x](y),z!"), u"A\n\tV#[](),");
    // The cast gives the null a character pointer type; the call must answer an empty string and
    // not read through it.
    EXPECT_EQ(font->StripMissingCharacters(static_cast<const char16_t*>(nullptr)), u"");
    EXPECT_EQ(font->StripMissingCharacters(u""), u"");
    // The text mesh's names for the same questions.
    EXPECT_EQ(font->FilterDrawable(u"A!(V)"), u"A(V)");
    EXPECT_EQ(font->GetGlyph(65), font->GetChar(65));
    EXPECT_TRUE(font->HasGlyph(86));
    EXPECT_FALSE(font->HasGlyph(66));
    EXPECT_EQ(font->GetKerning(font->GetGlyph(86), 65), -3.0F);
    // A null glyph is allowed and has no kerning, so callers can pass on the result of a failed
    // lookup.
    EXPECT_EQ(font->GetKerning(nullptr, 65), 0.0F);
}

TEST_F(BitmapFontTest, TheCacheSharesOneFontWhilePlayingAndRereadsWhileEditing)
{
    OrvelEngine::TextAsset* asset = NewAsset("Shared", kSmallFont);
    OrvelEngine::TextAsset* other = NewAsset("Other", kSmallFont);
    // No asset means no font, and this must hold before any run mode is stated.
    EXPECT_EQ(FontCache::GetFont(nullptr), nullptr);

    KitScriptApi::StatedRunMode() = &kBitmapFontPlaying;
    std::shared_ptr<BitmapFont> first = FontCache::GetFont(asset);
    ASSERT_NE(first, nullptr);
    // While playing the asset is read once: a later change of its text is
    // not seen.
    Edit(asset, Replace(kSmallFont, "xadvance=14", "xadvance=30"));
    EXPECT_EQ(FontCache::GetFont(asset), first);
    EXPECT_EQ(first->GetAdvance(65), 14.0F);
    // The cache goes by asset and not by text: both assets hold the same description, yet each
    // gets its own font.
    EXPECT_NE(FontCache::GetFont(other), first);
    EXPECT_EQ(FontCache::get_fonts().size(), 2U);

    // While editing, an edit of the asset shows at the next request.
    KitScriptApi::StatedRunMode() = &kBitmapFontEditing;
    Edit(asset, Replace(kSmallFont, "xadvance=14", "xadvance=40"));
    std::shared_ptr<BitmapFont> reread = FontCache::GetFont(asset);
    ASSERT_NE(reread, nullptr);
    // `first` is still held here, so its address can't be reused and different pointers really
    // mean a newly read font.
    EXPECT_NE(reread, first);
    EXPECT_EQ(reread->GetAdvance(65), 40.0F);
    // The reread replaces the cache's entry and leaves the old object alone; the shared pointer
    // keeps it alive with its advance of 14.
    EXPECT_EQ(first->GetAdvance(65), 14.0F) << "a text holding the old font keeps it";
    // Still two, because the new font took the place of the old one under the same asset.
    EXPECT_EQ(FontCache::get_fonts().size(), 2U);
    // An edit that breaks the description keeps the last good font.
    ForgetErrors();
    Edit(asset, Replace(kSmallFont, "scaleW=256", ""));
    // With an earlier good font in the cache, a refused text answers that font instead of null,
    // but its error is still logged once.
    EXPECT_EQ(FontCache::GetFont(asset), reread);
    EXPECT_EQ(Errors().size(), 1U);
}
} // namespace
} // namespace BitmapFontTests
