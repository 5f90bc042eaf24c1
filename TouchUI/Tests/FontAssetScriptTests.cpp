// Fonts read the way the running game reads them: an engine text asset
// holding a description our font writer made from DejaVu Sans, reached
// through its script twin and the engine's script calls (its text, name and
// instance id), with errors in the engine's log.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace FontAssetScriptTests
{
namespace
{
void RegisterEngineImage(Durnex::Image* image)
{
    // The engine's image takes the test calls as well, so one registration function can be handed
    // to StartScripts.
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

class FontAssetScriptTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&RegisterEngineImage, kTouchUIImageName, &RegisterTouchUIScriptImage);
        // The cache is static and outlives a test. A font left in it would upset the tests that
        // count its entries or expect none.
        FontCache::Clear();
    }
    void TearDown() override
    {
        // The cache goes first because its fonts refer to the assets deleted next. The script
        // runtime stops last, after the engine objects with script twins are gone.
        FontCache::Clear();
        for (TextAsset* asset : m_Assets)
            DeleteObject(asset);
        // Memory of the engine's allocators goes back before they do.
        std::vector<TextAsset*>().swap(m_Assets);
        DeleteSceneObjects();
        StopScripts();
    }

    // Returns the script twin, while the engine object stays in m_Assets for TearDown to delete;
    // callers must not free either.
    OrvelEngine::TextAsset* NewTextAsset(const char* name, const std::string& text)
    {
        TextAsset* asset = Make<TextAsset>();
        asset->SetName(name);
        asset->SetScriptText(EngineString(text.data(), text.size()));
        m_Assets.push_back(asset);
        return reinterpret_cast<OrvelEngine::TextAsset*>(GetOrCreateScriptObject(asset));
    }

    // Kept in order of creation, so a test can reach the engine side of its first asset as
    // m_Assets[0].
    std::vector<TextAsset*> m_Assets;
};

TEST_F(FontAssetScriptTest, AWrittenFontIsReadFromAnEngineTextAssetThroughItsScriptTwin)
{
    BitmapFontRequest request;
    // The test needs this font file on the machine; without it the writer fails and the assertion
    // prints its error.
    request.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 20;
    BitmapFontOutput written;
    std::string error;
    ASSERT_TRUE(WriteBitmapFont(request, written, error)) << error;

    OrvelEngine::TextAsset* asset = NewTextAsset("DejaVu Sans 20", written.descriptor);
    ASSERT_NE(asset, nullptr);
    std::shared_ptr<BitmapFont> font = FontCache::GetFont(asset);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->get_sourceAsset(), asset);
    EXPECT_EQ(font->get_sourceInstanceId(), m_Assets[0]->GetInstanceID());
    // The table holds one entry more than the characters the writer counted.
    EXPECT_EQ(font->get_glyphTable().size(), static_cast<size_t>(written.charCount) + 1);
    EXPECT_EQ(font->get_kerningPairCount(), written.kerningCount);
    EXPECT_TRUE(font->ContainsChar(u'A'));
    EXPECT_GT(font->GetWidth(u"Orvel"), font->GetWidth(u"O"));
    EXPECT_EQ(FontCache::get_fonts().size(), 1U);
    // Loading may succeed and still log an exception, so each logged one fails the test with its
    // own text.
    for (const auto& logged : ScriptComponentTest::LoggedExceptions())
        ADD_FAILURE() << logged.message;
}

TEST_F(FontAssetScriptTest, ABrokenDescriptionIsLoggedByTheEngineWithTheAssetsName)
{
    // The common line has no scaleW, the key the logged error must name. The description itself
    // still reaches the parser as ordinary text.
    OrvelEngine::TextAsset* asset = NewTextAsset("Broken Font", "info face=\"X\" size=10\ncommon lineHeight=12 base=10\nchars count=1\n");
    EXPECT_EQ(FontCache::GetFont(asset), nullptr);
    EXPECT_TRUE(FontCache::get_fonts().empty());
    bool logged = false;
    // Both the missing key and the asset's name must stand in the same message; two messages with
    // one each would not do.
    for (const std::string& message : m_Log->Messages())
        logged = logged || (message.find("\"scaleW\"") != std::string::npos && message.find("Broken Font") != std::string::npos);
    EXPECT_TRUE(logged);
}
} // namespace
} // namespace FontAssetScriptTests
