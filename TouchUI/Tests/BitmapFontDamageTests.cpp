// Damaged font descriptions whose numbers parse but cannot place or scale a
// glyph: a pixel size of 0, a texture size of zero (or below) and non-finite
// values. Each is refused with one logged error naming the asset, and
// nothing reaches the cache.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"

namespace BitmapFontDamageTests
{
namespace
{
// Passed to StartScripts as a function pointer, so both registrations happen while the scripts
// start and not when a test runs.
void RegisterDamagedFontEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

// The numbers differ between the two glyph lines so that a short pattern can pick one of them:
// x=30 is found on V's line (86), and "yoffset=3 xadvance=14" on A's line (65).
const char kDamageBaseFont[] =
    "info face=\"Damage\" size=20\n"
    "common lineHeight=24 base=19 scaleW=256 scaleH=128 pages=1\n"
    "chars count=2\n"
    "char id=65 x=10 y=20 width=12 height=16 xoffset=1 yoffset=3 xadvance=14\n"
    "char id=86 x=30 y=20 width=13 height=16 xoffset=0 yoffset=3 xadvance=13\n";

// Changes the first match alone. A pattern that isn't found leaves the text as it was, so the font
// would read normally and the refusal checks would fail.
std::string DamageReplace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class BitmapFontDamageTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterDamagedFontEngineImage, kTouchUIImageName, &RegisterTouchUIScriptImage);
        FontCache::Clear();
    }
    // The cached fonts go first, then the assets they were read from, then the scene, and the
    // script runtime last, because the earlier steps still work with script-bound objects.
    void TearDown() override
    {
        FontCache::Clear();
        for (TextAsset* asset : m_Assets)
            DeleteObject(asset);
        // Swapping with an empty vector gives the storage back now; clear() could keep the
        // capacity until the fixture is destroyed, after StopScripts.
        std::vector<TextAsset*>().swap(m_Assets);
        DeleteSceneObjects();
        StopScripts();
    }

    // The asset is recorded before the font is requested, so TearDown deletes it whether or not
    // the reader accepts the text.
    std::shared_ptr<BitmapFont> ReadDamaged(const std::string& text, const std::string& name)
    {
        TextAsset* asset = Make<TextAsset>();
        asset->SetName(name.c_str());
        asset->SetScriptText(EngineString(text.data(), text.size()));
        m_Assets.push_back(asset);
        return FontCache::GetFont(reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset)));
    }
    // `seen` is the number of log entries before the step under test and serves as the index of
    // the first new one. Warnings and plain messages after it are skipped.
    std::vector<std::string> ErrorsSince(size_t seen) const
    {
        const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
        std::vector<std::string> errors;
        for (size_t i = seen; i < entries.size(); ++i)
            if (entries[i].kind == kLogKindError)
                errors.push_back(entries[i].message);
        return errors;
    }

    std::vector<TextAsset*> m_Assets;
};

TEST_F(BitmapFontDamageTest, NumbersThatCannotPlaceAGlyphAreRefusedWithOneError)
{
    struct Damage
    {
        const char* label;
        std::string text;
        // A fragment the one logged error must contain. For glyph values it is the key in quotes,
        // which ties the error to the damaged field.
        const char* inError;
    };
    // Each case changes one number of the base font. "height=16 xoffset=0" is needed to reach V,
    // since A has the same height but xoffset=1.
    const Damage damages[] = {
        {"a pixel size of 0", DamageReplace(kDamageBaseFont, "size=20", "size=0"), "size of 0"},
        {"zero texture width", DamageReplace(kDamageBaseFont, "scaleW=256", "scaleW=0"), "scaleW"},
        {"zero texture height", DamageReplace(kDamageBaseFont, "scaleH=128", "scaleH=0"), "scaleH"},
        {"negative texture width", DamageReplace(kDamageBaseFont, "scaleW=256", "scaleW=-256"), "scaleW"},
        {"an infinite glyph x", DamageReplace(kDamageBaseFont, "x=30", "x=inf"), "\"x\""},
        {"a glyph height that is not a number", DamageReplace(kDamageBaseFont, "height=16 xoffset=0", "height=nan xoffset=0"),
         "\"height\""},
        {"an infinite y offset", DamageReplace(kDamageBaseFont, "yoffset=3 xadvance=14", "yoffset=-infinity xadvance=14"),
         "\"yoffset\""},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.label);
        const size_t seen = m_Log->Entries().size();
        EXPECT_EQ(ReadDamaged(d.text, "Damaged Font"), nullptr);
        const std::vector<std::string> errors = ErrorsSince(seen);
        // Not an ASSERT, so the remaining cases still run; that is why the index into `errors`
        // below is guarded.
        EXPECT_EQ(errors.size(), 1U);
        if (!errors.empty())
        {
            EXPECT_NE(errors[0].find(d.inError), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("Damaged Font"), std::string::npos) << errors[0];
        }
        EXPECT_TRUE(FontCache::get_fonts().empty());
        // Keeps the cases apart: a font cached by one failing case would otherwise fail the
        // empty-cache check of those after it.
        FontCache::Clear();
    }
    // The undamaged description still reads, with finite glyph rectangles.
    const size_t seen = m_Log->Entries().size();
    std::shared_ptr<BitmapFont> font = ReadDamaged(kDamageBaseFont, "Sound Font");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(ErrorsSince(seen).empty());
    // V starts at x=30 on a 256 wide texture, which gives 0.1171875. The width of "A" is its pixel
    // width 12, not its advance 14.
    EXPECT_FLOAT_EQ(font->GetChar(86)->uv.x, 30.0F / 256.0F);
    EXPECT_FLOAT_EQ(font->GetWidth(u"A"), 12.0F);
}
} // namespace
} // namespace BitmapFontDamageTests
